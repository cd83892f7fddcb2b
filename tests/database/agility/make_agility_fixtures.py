#!/usr/bin/env python3
"""Writes the agility block of the session file in its versions 1, 2 and 3, and a run record
(with its crossings) as records of versions 2 and 3 carry it, field by field from the layouts,
into fixtures/. The tests read every file and write the newest layouts back byte for byte.

Run: python3 make_agility_fixtures.py [--check] [folder]

Version numbers stay plain here; the C++ code names them cAgilityBlockVersion... (Agility.h).
"""
import os
import struct
import sys


def i32(v): return struct.pack('<i', v)
def u8(v): return struct.pack('<B', v)
def f64(v): return struct.pack('<d', v)


def ustr(s):
    """A stream string: the UTF-16 length with the top bit set, then UTF-16LE."""
    data = s.encode('utf-16-le')
    return struct.pack('<I', 0x80000000 | (len(data) // 2)) + data


# description, id, first line x, y, active, max duration, can cross start, min duration,
# decel after finish, lines (name, id, direction, start x, start y, end x, end y)
DEFINITIONS = [
    ('Slalom Ä', 12, -1500, 2500, 1, 60000, 1, 4000, 1,
     [('Start', 1, 1, 0, 0, 0, 5000), ('Gate ß', 2, 2, 10000, -2500, 10000, 2500),
      ('Finish', 3, 0, 20000, 0, 20000, 5000)]),
    ('Sprint 30', 13, 0, 0, 0, 0, 0, 0, 0, []),
]


def definition(version, d):
    desc, aid, x, y, active, maxd, cross, mind, decel, lines = d
    out = ustr(desc) + i32(aid) + i32(x) + i32(y) + u8(active) + i32(maxd) + u8(cross)
    if version >= 2:
        out += i32(mind) + u8(decel)
    out += i32(len(lines))
    for name, lid, direction, sx, sy, ex, ey in lines:
        out += ustr(name) + i32(lid) + i32(direction) + i32(sx) + i32(sy) + i32(ex) + i32(ey)
    return out


def block(version):
    return u8(version) + i32(len(DEFINITIONS)) + b''.join(definition(version, d) for d in DEFINITIONS)


# number, entry, duration, distance, average speed, top speed, speed index, top acceleration,
# top deceleration, crossings (average speed, distance, top acceleration, top deceleration,
# duration, entry, top speed, crossing time, line id)
RUN = (2, 1500, 8200, 31.25, 3.8, 6.5, 12.5, 3.25, -4.5,
       [(3.1, 10.5, 2.5, -1.5, 3000, 1500, 5.5, 4500, 2), (4.2, 20.75, 2.0, -3.5, 5200, 4500, 6.5, 9700, 0)])


def run(version):
    number, entry, duration, dist, avg, top, index, accel, decel, crossings = RUN
    out = i32(number) + i32(entry) + i32(duration) + f64(dist) + f64(avg) + f64(top) + f64(index) + f64(accel)
    if version > 2:
        out += f64(decel)
    out += i32(len(crossings))
    for cavg, cdist, caccel, cdecel, cdur, centry, ctop, ccross, line in crossings:
        out += f64(cavg) + f64(cdist) + f64(caccel)
        if version > 2:
            out += f64(cdecel)
        out += i32(cdur) + i32(centry) + f64(ctop) + i32(ccross) + i32(line)
    return out


FILES = {f'agility_block_v{v}.bin': block(v) for v in (1, 2, 3)}
FILES.update({f'agility_run_v{v}.bin': run(v) for v in (2, 3)})


def main(args):
    check = '--check' in args
    rest = [a for a in args if a != '--check']
    folder = rest[0] if rest else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')
    os.makedirs(folder, exist_ok=True)
    bad = []
    for name, data in FILES.items():
        path = os.path.join(folder, name)
        if check:
            with open(path, 'rb') as f:
                if f.read() != data:
                    bad.append(name)
        else:
            with open(path, 'wb') as f:
                f.write(data)
    if bad:
        print('fixtures differ from the layouts:', ', '.join(bad))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
