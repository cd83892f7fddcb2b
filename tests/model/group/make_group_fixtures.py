#!/usr/bin/env python3
"""Writes group records of several session versions, field by field from the record layouts
(group record, visualisation, member, group lap and team calculation records), into fixtures/.

Every record describes the same group where its version allows: id 12, a match team named
"Blue" (shirt colour 0x00FF0000), visualisations Team and Area, members 3 (keeper) and 7,
two laps. The test reads each file and checks what the version carries.

Run: python3 make_group_fixtures.py [--check] [folder]

Version numbers stay plain here; the C++ code names them cGroupVersion... (GroupTypes.h).
"""
import os
import struct
import sys

def i32(v): return struct.pack('<i', v)
def u16(v): return struct.pack('<H', v)
def u8(v): return struct.pack('<B', v)
def i64(v): return struct.pack('<q', v)
def f64(v): return struct.pack('<d', v)

def ustr(text):
    data = text.encode('utf-16-le')
    return struct.pack('<I', 0x80000000 | (len(data) // 2)) + data

def astr(text):
    data = text.encode('cp1252')
    return struct.pack('<I', len(data)) + data

def member_set(ids):
    b = bytearray(13)
    for i in ids:
        b[i // 8] |= 1 << (i % 8)
    return bytes(b)

GUID = '{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}'
NAME = 'Blue'
COLOUR = 0x00FF0000
SYSTEM_ID = 'sys-7'
EXTERNAL_ID = 'ext-42'
VISUALISATIONS = [(501, 0, 0x0000FF00, 1), (502, 8, 0x000000FF, 0)]  # id, type, colour, visible
MEMBERS = [  # id, role, begin, end, setup, bad data, bad hr, antenna, game team id, mip peak, mip stamina
    (3, 2, 1000, 90000, 1, 0, 1, 0x1203, 12, 0, 0),
    (7, 5, 0, 95000, 9, 1, 0, 0x1207, 12, 0, 0),
]
LAPS = [(100, 20000, 2, 1), (20000, 41000, 2, 2)]

def visualisation(v, rec):
    vid, vtype, colour, visible = rec
    out = b''
    if v >= 94:
        out += i32(vid)
    if v >= 42:
        out += i32(vtype) + i32(colour)
    if v >= 43:
        out += u8(visible)
    return out

def member(v, rec):
    tp, role, begin, end, setup, bad, badhb, antenna, team, peak, stamina = rec
    out = i32(tp) + (i32(role) if v >= 42 else u8(role)) + i32(begin) + i32(end)
    if v >= 62: out += i32(setup)
    if v >= 93: out += u8(bad)
    if v >= 97: out += u8(badhb)
    if v >= 108: out += u16(antenna)
    if v >= 150: out += i32(team)
    if 150 <= v <= 152: out += u8(0)  # no per-transponder calculation stored
    if v >= 153: out += i32(peak) + i32(stamina)
    return out

def section(poss_total, poss_count, opp_total, opp_count):
    return i64(poss_total) + i32(poss_count) + i64(opp_total) + i32(opp_count)

def team_calculation(v):
    out = b''.join(i32(x) for x in (12, 0, 5400000, 1200000, 900000, 77, 5, 0, 0))
    if v >= 150:
        out += b''.join(i32(x) for x in (3000, 45000, 30000, 2000))
    out += u8(1) + section(180000, 100, 0, 0)   # area
    out += u8(0)                                # length
    out += u8(1) + section(3500, 100, 0, 0)     # width
    if v >= 150:
        out += u8(1) + f64(45.0) + i32(2000) + i32(1)
        out += i32(7) + f64(52.5) + i32(61000) + i32(58000) + f64(12.25) + i32(59000) + i32(60000)
        out += u8(0)                            # recalculation needed
    return out

def group_record(v):
    if v <= 4:
        return b''
    s = ustr if v > 35 else astr   # old files hold single-byte strings
    out = b''
    if v > 19: out += i32(12)
    if v > 41: out += i32(3)       # gtGame
    if v >= 151: out += s(GUID)
    out += s(NAME) + i32(COLOUR)
    if v > 137:
        out += s(SYSTEM_ID if v > 147 else EXTERNAL_ID)
        if v > 147: out += s(EXTERNAL_ID)
    if v > 41:
        out += i32(len(VISUALISATIONS)) + b''.join(visualisation(v, r) for r in VISUALISATIONS)
    else:
        out += u8(8) + member_set([3, 7])   # area visualisation, members 3 and 7
    out += u8(1)                       # visible in 3D
    if v >= 31:  # laps to run 2; members to finish stored as 0 (read as 1), in the newest file as 1
        out += i32(2) + i32(1 if v >= 170 else 0)
    if v > 41:
        out += i32(4)                  # score
        out += i32(len(MEMBERS)) + b''.join(member(v, r) for r in MEMBERS)
    if v > 45: out += i32(1)           # left to right
    if v > 59: out += i32(len(LAPS)) + b''.join(i32(a) + i32(b) + i32(c) + i32(d) for a, b, c, d in LAPS)
    if v > 149:
        if v >= 151: out += u8(1)
        out += team_calculation(v)
    return out

def old_team_record(v):
    out = i32(2) + i32(COLOUR) + astr(NAME)
    if v > 35: out += i32(4)
    out += i32(len(MEMBERS)) + b''.join(member(v, r) for r in MEMBERS)
    if v > 39: out += i32(0) + u8(0)
    return out

def build():
    files = {}
    for v in (4, 19, 30, 41, 42, 140, 150, 151, 170):
        files['group_v%d.bin' % v] = group_record(v)
    files['old_team_v41.bin'] = old_team_record(41)
    # A record whose member count runs past the data: readers must refuse it before allocating.
    bad = bytearray(group_record(151))
    count_at = bad.index(i32(len(MEMBERS)) + member(151, MEMBERS[0]))
    bad[count_at:count_at + 4] = i32(0x7FFFFFFF)
    files['group_v151_bad_count.bin'] = bytes(bad)
    return files

def run(files, argv):
    """Writes the files into the folder given (default: fixtures/ beside this script), or with
    --check compares them with what is there; returns the exit code."""
    args = list(argv)
    check = bool(args) and args[0] == '--check'
    if check:
        args = args[1:]
    folder = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), 'fixtures')
    failures = 0
    for name, data in files.items():
        path = os.path.join(folder, name)
        if check:
            try:
                with open(path, 'rb') as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                print('differs from the layout: ' + name)
                failures += 1
        else:
            os.makedirs(folder, exist_ok=True)
            with open(path, 'wb') as f:
                f.write(data)
    print('%d fixtures, %d failures' % (len(files), failures))
    return 1 if failures else 0

def main():
    return run(build(), sys.argv[1:])

if __name__ == '__main__':
    sys.exit(main())
