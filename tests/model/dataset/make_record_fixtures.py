#!/usr/bin/env python3
"""Writes the session records of the dataset's items in several session versions, field by field
from the record layouts, into fixtures/: games (with their parts, handball phases, passes and sum
parts), markers, events with qualifiers, and the match information.

Every record describes the same item where its version allows; the tests read each file and
check what that version carries, and write the newest layout back byte for byte.

Run: python3 make_record_fixtures.py [--check] [folder]

Version numbers stay plain here; the C++ code names them cSessionFileVersion... (SessionFile.h).
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'group'))
import make_group_fixtures as groups  # noqa: E402  (the group, member and old team records)

def i8(v): return struct.pack('<b', v)
def i32(v): return struct.pack('<i', v)
def u8(v): return struct.pack('<B', v)
def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)
def i64(v): return struct.pack('<q', v)
def f64(v): return struct.pack('<d', v)
ustr, astr = groups.ustr, groups.astr

def text(v, s):
    """Files before version 36 hold single-byte strings."""
    return ustr(s) if v > 35 else astr(s)

def guid_bytes(g):
    """A braced GUID as 16 raw bytes in memory layout: uint32, uint16, uint16, 8 bytes."""
    h = g.strip('{}').replace('-', '')
    return struct.pack('<IHH', int(h[0:8], 16), int(h[8:12], 16), int(h[12:16], 16)) + bytes.fromhex(h[16:])

# ---- games -------------------------------------------------------------------------------------

GAME_ID = 4
GAME_NAME = 'Final'
GAME_GUID = '{6A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F0}'
REMARK = 'Cup'
SPORT = 1              # soccer, stored before version 42
TEAM_IDS = [1, 2]      # the first two groups of the reading dataset
FIELD_DIMS = '105x68'
# id, GUID, name, begin, end, class, rest, dimensions, begin GUID, end GUID, group id
PARTS = [
    (0, '{00000000-1111-4222-8333-444444444440}', 'Whole match', 1000, 91000, 0, 0, '105-68',
     '{10000000-1111-4222-8333-444444444441}', '{20000000-1111-4222-8333-444444444442}', 1001),
    (1, '{00000000-1111-4222-8333-444444444450}', 'First half', 1000, 46000, 1, 2000, '105-68',
     '{10000000-1111-4222-8333-444444444451}', '{20000000-1111-4222-8333-444444444452}', 1002),
    (2, '{00000000-1111-4222-8333-444444444460}', 'Second half', 48000, 91000, 1, 0, '105-68',
     '{10000000-1111-4222-8333-444444444461}', '{20000000-1111-4222-8333-444444444462}', 1003),
]
# index, begin, first pass, end, last possession, kind, regained, first tp, last tp, attacking,
# defending, goal attempt, goal, goal time, passes
PHASES = [
    (0, 5000, 6000, 9000, 8500, 5, 1, 3, 7, 1, 2, 1, 1, 8800, 4),
    (1, 20000, 0, 25000, 24000, 2, 2, 7, 0, 2, 0, 0, 0, 0, 1),  # no last player, no defending team
]
# begin, end, sender, receiver, team, start x, start y, end x, end y
PASSES = [(30000, 31500, 3, 7, 1, 10.5, -3.25, 25.0, 4.75), (40000, 40800, 7, 3, 1, -1.0, 2.0, 3.0, -4.0)]
SUM_PARTS = [(1, 'First half'), (2, 'Second half')]

def part_record(v, p):
    pid, guid, name, begin, end, cls, rest, dims, bguid, eguid, group = p
    out = b''
    if v >= 42: out += i32(pid)
    if v >= 151: out += ustr(guid)
    out += text(v, name) + i32(begin) + i32(end)
    if v >= 52: out += i32(cls)
    if v >= 126: out += i32(rest) + ustr(dims)
    if v >= 130: out += guid_bytes(bguid) + guid_bytes(eguid)
    if v >= 150: out += i32(group)
    return out

def phase_record(v, p):
    index, begin, first_pass, end, last_poss, kind, regained, first, last, att, dfn, attempt, goal, goal_time, passes = p
    if v < 66:
        return b''
    out = i32(GAME_ID) + i32(index) + i32(begin)
    if v >= 69: out += i32(first_pass)
    out += i32(end)
    if v >= 67: out += i32(last_poss)
    out += i32(kind) + i32(regained) + i32(first) + i32(last) + i32(att) + i32(dfn)
    return out + u8(attempt) + u8(goal) + i32(goal_time) + i32(passes)

def pass_record(p):
    begin, end, sender, receiver, team, sx, sy, ex, ey = p
    return i32(begin) + i32(end) + i32(sender) + i32(receiver) + i32(team) + f64(sx) + f64(sy) + f64(ex) + f64(ey)

def complete_team():
    """The group of the group fixtures in the newest layout, without its team calculation."""
    full = groups.group_record(170)
    calc = u8(1) + groups.team_calculation(170)
    assert full.endswith(calc)
    return full[:-len(calc)] + u8(0)

def game_record(v, complete=False, parts=None, phases=PHASES):
    if v <= 32:
        return b''
    out = i32(GAME_ID)
    if v >= 42:
        out += i32(2)                    # gameMatch
        if v <= 51: out += i32(77)       # skipped
    out += text(v, GAME_NAME)
    if v < 42:
        out += i32(SPORT) + i32(1000) + i32(91000)
    if v >= 40: out += i32(1 if complete else len(TEAM_IDS))
    if v < 42:
        out += groups.old_team_record(v) + groups.old_team_record(v)
    else:
        if v >= 108: out += u8(1 if complete else 0)
        out += complete_team() if complete else b''.join(i32(t) for t in TEAM_IDS)
    if v >= 40:
        if parts is None:
            parts = PARTS if v >= 42 else PARTS[1:]   # old files kept the whole game apart
        out += i32(len(parts)) + b''.join(part_record(v, p) for p in parts)
    if 75 <= v <= 160: out += i32(88)    # skipped
    if v >= 58: out += text(v, REMARK)
    if v >= 66: out += i32(len(PHASES)) + b''.join(phase_record(v, p) for p in phases)
    if 73 <= v <= 86: out += text(v, '')  # agility test name
    if 75 <= v <= 160: out += i32(99)    # skipped
    if v >= 161: out += i32(5) + i32(6)  # ids of the exercise type and of the exercise row
    if v >= 87: out += u8(3) + i32(0)    # agility block: version 3, no definitions
    if v >= 98: out += i32(9)            # ball
    if v >= 108: out += ustr(GAME_GUID) + u8(0)
    if v >= 113: out += i32(len(PASSES)) + b''.join(pass_record(p) for p in PASSES)
    if v >= 126: out += ustr(FIELD_DIMS)
    if v >= 162: out += i32(105000) + i32(68000)
    if v >= 158: out += u8(0)            # no MIP figures
    if v >= 159:
        out += u8(1) + i32(len(SUM_PARTS)) + b''.join(i32(i) + ustr(n) for i, n in SUM_PARTS)
    return out

def client_game_record():
    """The game as a desktop client decodes and writes it again: complete teams; without a dataset
    its parts have no groups and its phases no players or teams."""
    return game_record(170, complete=True, parts=[p[:-1] + (0,) for p in PARTS],
                       phases=[p[:7] + (0, 0, 0, 0) + p[11:] for p in PHASES])

GAME_VERSIONS = (33, 40, 42, 52, 58, 66, 67, 69, 73, 75, 87, 98, 108, 113, 126, 130, 150, 151, 158, 159, 161,
                 162, 170)

# ---- markers, events, match information --------------------------------------------------------

MARKER = (6, 12345, 'Kick-off', 3, 1)   # id, time, description, symbol, type (start)

def marker_record(v):
    mid, time, desc, symbol, mtype = MARKER
    out = b''
    if v >= 20: out += i32(mid)
    out += i32(time)
    if v >= 3: out += text(v, '  ' + desc + '  ' if v < 170 else desc)   # read trimmed
    if v >= 7: out += i32(symbol)
    if v >= 32: out += i32(mtype)
    return out

QUALIFIERS = [(5, 'Body', 'Head'), (0, 'Zone', '7')]

def event_record(v, labels='a\r\nb\r\n'):
    out = b''
    if v >= 20: out += i32(9)
    out += i32(1000) + i32(2500) + i32(2)
    out += i32(4) if v >= 34 else i8(4)      # source: sports code
    out += i32(3) + i32(7) + f64(12.5) + f64(-3.75)
    out += i32(11) if v >= 134 else i32((1 << 1) | (1 << 11))   # goal; before 134 a set of kinds
    if v >= 135:
        out += i32(2) + i32(len(QUALIFIERS))
        out += b''.join(i32(q) + ustr(d) + ustr(val) for q, d, val in QUALIFIERS)
    out += text(v, labels)
    if v >= 136: out += i32(4) + i32(2) + i32(500) + i32(1)
    return out

MATCH_INFO = ['comp-1', 'NL', 'Eredivisie', 'season-9', '2024/2025', 'sym-3']

def match_info_record():
    return b''.join(ustr(s) for s in MATCH_INFO) + i32(17) + ustr('league') + ustr('match-42')

# ---- camera tracks and the wall-clock table ---------------------------------------------------

CAMERA = dict(index=1, pos=(100, -200, 300), pan_offset=45, start='Start', finish='Finish', order=2, section=7)
# time, pan, tilt, zoom, followed TPids
CAMERA_ENTRIES = [(1000, 11, 22, 33, [3]), (2000, 44, 55, 66, [3, 7]), (3500, 77, 88, 99, [])]
LIST_POSITION = {3: 1, 7: 2}   # old entries name transponders by list position + 1 (3, 7, 9 listed)

def camera_record(v):
    c = CAMERA
    out = u8(c['index']) if v > 82 else i32(0x7700 | c['index'])   # only the low byte counts
    out += b''.join(i32(x) for x in c['pos']) + i32(c['pan_offset'])
    if v > 91:
        out += ustr(c['start']) + ustr(c['finish']) + i32(c['order']) + i32(c['section'])
    out += i32(len(CAMERA_ENTRIES))
    for t, pan, tilt, zoom, tps in CAMERA_ENTRIES:
        if v > 81:
            out += i32(t) + u16(pan) + u16(tilt) + u16(zoom) + groups.member_set(tps)
        else:
            bits = bytearray(32)
            for b in [LIST_POSITION[tp] for tp in tps] + ([0, 50] if tps else []):   # bit 0 and 50 name nobody
                bits[b // 8] |= 1 << (b % 8)
            out += u8(c['index']) + u32(t) + i32(5) + i32(6) + i32(pan) + i32(tilt) + i32(zoom) + i32(8)
            out += i32(9) + i32(10) + bytes(bits)
    return out

CLOCK_START = round(45000.5 * 86400000)
CLOCK_ENTRIES = [(0, CLOCK_START), (1000, CLOCK_START + 1000), (2000, CLOCK_START + 3000)]

def clock_record(v):
    if v < 99:
        return b''
    return i32(len(CLOCK_ENTRIES)) + b''.join(i32(t) + bytes(4) + i64(real) for t, real in CLOCK_ENTRIES)

# ---- video links ---------------------------------------------------------------------------------

def video_stream_record(v):
    out = b''
    if v >= 20: out += i32(3)
    out += text(v, '20240501 1400 dome3.mp4') + text(v, 'Dome 3') + i32(-1500)
    if v >= 53: out += i32(123456)
    if v == 83: out += u8(0xEE)
    if v >= 89: out += i64(5400000)
    if v >= 90: out += u8(5)
    return out

def stitch_file_record():
    return i32(2) + ustr('stitch.mp4') + ustr('Stitched') + i32(100) + i32(200)

# ---- playlists, viewer options, old exercises -----------------------------------------------------

PLAYLIST_ITEMS = [(1, 'Goal', 1, 3, 65000, 125000), (5, 'CamNr:1 | 0:00:00 - 0:00:10', 0, 9, 0, 10000)]

def playlist_record(v):
    out = i32(4)
    if v >= 85: out += i32(3) + i32(2)
    out += text(v, 'Anna') + i32(len(PLAYLIST_ITEMS))
    for iid, desc, custom, video, begin, end in PLAYLIST_ITEMS:
        out += i32(iid)
        if v >= 101: out += ustr(desc)
        if v >= 102: out += u8(custom)
        out += i32(video) + i32(begin) + i32(end)
    return out

def viewer_option_set_record():
    ids = [501, 0, -3, 999]    # 501 is a visualisation of the group fixture; 999 none
    lines = ['Zoom=1.5', 'Trails=1']
    return (i32(2) + ustr('Tactics') + i32(len(ids)) + b''.join(i32(x) for x in ids) + i32(len(lines)) +
            b''.join(ustr(x) for x in lines))

def exercise_record(v):
    out = i32(8) + text(v, 'Warm-up') + i32(1000) + i32(5000) + i32(4) + groups.member_set([3, 7])
    if v >= 30: out += i32(-1)
    return out

def member_with_calculation(v):
    """Two member records of versions 150 to 152; the first carries an 8-byte stand-in for the
    calculation block (the engine's own record, without a length)."""
    first = groups.member(v, groups.MEMBERS[0])
    assert first.endswith(u8(0))
    return first[:-1] + u8(1) + b'CALCDATA' + groups.member(v, groups.MEMBERS[1])

def build():
    files = {}
    for v in (150, 152):
        files['members_v%d_calculation.bin' % v] = member_with_calculation(v)
    for v in GAME_VERSIONS:
        files['game_v%d.bin' % v] = game_record(v)
    files['game_v170_complete.bin'] = client_game_record()
    # Parts stored with ids 2, 0, 1 (read back sorted) and with ids 0, 1, 3 (kept as stored).
    files['game_v170_parts_201.bin'] = game_record(170, parts=[PARTS[2], PARTS[0], PARTS[1]])
    files['game_v170_parts_013.bin'] = game_record(170, parts=[PARTS[0], PARTS[1], (3,) + PARTS[2][1:]])
    bad = bytearray(game_record(170))
    at = bad.index(i32(len(PASSES)) + pass_record(PASSES[0]))
    bad[at:at + 4] = i32(0x10000000)        # more passes than bytes left
    files['game_v170_bad_pass_count.bin'] = bytes(bad)
    for v in (2, 3, 7, 20, 32, 170):
        files['marker_v%d.bin' % v] = marker_record(v)
    for v in (19, 20, 34, 134, 135, 170):
        files['event_v%d.bin' % v] = event_record(v)
    files['event_v120_set_of_kinds.bin'] = event_record(120, 'b\r\na\r\na\r\n')
    files['match_info.bin'] = match_info_record()
    for v in (80, 82, 90, 92, 170):
        files['camera_v%d.bin' % v] = camera_record(v)
    files['clock_v170.bin'] = clock_record(170)
    for v in (19, 20, 53, 83, 84, 89, 90, 170):
        files['video_stream_v%d.bin' % v] = video_stream_record(v)
    files['stitch_file.bin'] = stitch_file_record()
    for v in (84, 85, 100, 101, 102, 170):
        files['playlist_v%d.bin' % v] = playlist_record(v)
    files['viewer_options.bin'] = viewer_option_set_record()
    for v in (24, 30):
        files['exercise_v%d.bin' % v] = exercise_record(v)
    files['group_v170.bin'] = groups.group_record(170)
    return files

def main():
    return groups.run(build(), sys.argv[1:])

if __name__ == '__main__':
    sys.exit(main())
