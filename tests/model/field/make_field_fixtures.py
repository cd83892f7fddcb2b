#!/usr/bin/env python3
"""Builds field definition records of older and current versions from the record layout.

Written independently of the C++ reader: each item is emitted by the version it first appears
in. Usage: make_field_fixtures.py OUTDIR  (writes field_vNN.fld for the versions below), or
make_field_fixtures.py --check DIR (regenerates and compares with the files in DIR).

Version numbers stay plain here; the C++ code names them TyufField::cFieldVersion... (Field.h).
"""
import struct
import sys
from pathlib import Path

VERSIONS = [1, 2, 4, 6, 7, 9, 14, 18, 21, 25, 26, 27]


def i32(v):
    return struct.pack('<i', v)


def u8(v):
    return struct.pack('<B', v)


def u16(v):
    return struct.pack('<H', v)


def f64(v):
    return struct.pack('<d', v)


def text(s, version):
    """Stream string: the UTF-16 form (length word with bit 31 set) from version 8 on, the older
    single-byte form before (both are valid for every version; the mix exercises both)."""
    if version >= 8:
        data = s.encode('utf-16-le')
        return struct.pack('<I', len(s) | 0x80000000) + data
    data = s.encode('latin-1')
    return struct.pack('<I', len(data)) + data


def pos(x, y):
    return i32(x) + i32(y)


def box(l, t, r, b):
    return pos(l, t) + pos(r, b)


def short32(s):
    data = s.encode('latin-1')
    return u8(len(data)) + data + bytes(32 - len(data))


def base(name, colour, visible, v):
    return text(name, v) + i32(colour) + u8(1 if visible else 0)


def objects(v):
    out = []
    # 0 line: the finish line, its end points on the finish points
    rec = base('Finish', 0xFFFFFF, True, v) + pos(36000, -40000) + pos(42000, -40000)
    if v >= 7:
        rec += i32(1) + i32(3)          # pattern dotted, width 3
    if v >= 18:
        rec += i32(2)                   # crossing direction lcdPositiveY
    if v >= 23:
        rec += i32(1500)                # height
    out.append(u8(0) + rec)
    # 0 line stored without a direction (older records, or -1): computed on reading
    rec = base('Mid', 0xFFFFFF, True, v) + pos(0, 34000) + pos(0, -34000)
    if v >= 7:
        rec += i32(0) + i32(2)
    if v >= 18:
        # -1 (none) in older records; the direction it gets on reading (0) in the current one,
        # so that the current record reads and writes back unchanged
        rec += i32(0 if v >= 27 else -1)
    if v >= 23:
        rec += i32(0)
    out.append(u8(0) + rec)
    # 1 circle
    rec = base('Circle', 0x00FF00, True, v) + pos(100, -200) + i32(9150) + i32(30) + i32(300)
    if v >= 7:
        rec += i32(2) + i32(4)
    out.append(u8(1) + rec)
    # 2 multi-line
    rec = base('Poly', 0x123456, False, v) + i32(3) + pos(1, 2) + pos(3, 4) + pos(5, 6)
    if v >= 7:
        rec += i32(3) + i32(5)
    out.append(u8(2) + rec)
    # 3 plane
    out.append(u8(3) + base('Plane', 0x654321, True, v) + u8(7) + i32(2) + pos(-10, -20) + pos(30, 40))
    # 4 text
    rec = base('Label', 0x0000FF, True, v) + pos(500, 600) + text('Home', v) + i32(45)
    if v >= 16:
        rec += i32(150)
    out.append(u8(4) + rec)
    # 5 free form
    out.append(u8(5) + base('Free', 0x111111, True, v))
    # 6 soccer goal
    rec = base('Goal1', 0xFFFFFF, True, v) + pos(-52500, 0) + i32(0)
    if v >= 6:
        rec += i32(2000) + i32(3000) + u8(1)
    out.append(u8(6) + rec)
    # 7 pylon
    rec = base('pylon1', 0x0000FF, True, v) + pos(700, 800)
    if v >= 6:
        rec += i32(900) + i32(400)
    out.append(u8(7) + rec)
    # 8 basket
    out.append(u8(8) + base('Basket', 0x222222, True, v) + pos(-1000, 0) + i32(90))
    # 9 net
    out.append(u8(9) + base('Net', 0x333333, True, v) + pos(0, 0) + i32(90) + i32(14020) + i32(914)
               + i32(914) + i32(100))
    # 10 pole
    out.append(u8(10) + base('pole1', 0x008000, True, v) + pos(1100, 1200) + i32(2000) + i32(60))
    # 11 rectangle
    out.append(u8(11) + base('Area', 0xFFFFFF, True, v) + box(-5000, 5000, 5000, -5000))
    # 12 camera
    rec = (base('Cam1', 0x0000FF, True, v) + pos(0, -40000) + pos(0, -45000) + i32(12000)
           + text('Cam 1', v) + i32(10) + i32(100) + i32(-5))
    if v >= 21:
        rec += text('Area', v)
    if v >= 22:
        rec += i32(3)
    out.append(u8(12) + rec)
    return out


def field_record(v):
    sport = 6 if v >= 26 else 1                   # ice hockey in the newest records
    r = u16(v)
    r += i32(0x00112233)                          # colour
    r += u8(3)                                    # material matIce
    if v >= 24:
        r += text('Turf', v)
    if v >= 10:
        r += i32(sport)
    r += box(-60000, 40000, 60000, -40000)        # measure box
    if v >= 3:
        r += i32(100) + i32(-200)                 # transpose
    if v >= 13:
        r += u8(1)                                # quarter turns
    r += pos(-1, 2) + pos(3, -4)                  # out-of-bounds box
    r += u8(1)                                    # has track
    if v >= 2:
        r += u8(1)                                # vertical
    r += pos(0, 40000) + pos(0, -40000) + i32(30000) + i32(42000)
    r += i32(0x0000FF)                            # track colour
    r += u8(5)                                    # track material
    if v >= 2:
        r += pos(36000, -40000) + pos(42000, -40000) + i32(386194) + i32(36000)
    if v >= 4:
        r += u8(1)                                # team pursuit
    if v >= 12:
        r += f64(1.25)                            # power factor
    if v >= 2:
        r += i32(2) + i32(36000) + i32(37220) + short32('Lane 1') + i32(37220) + i32(38440) + short32('Lane 2')
        r += i32(1) + i32(1) + i32(0) + i32(100000) + short32('First 100')
    if v >= 4:
        r += i32(1) + i32(7) + box(-10000, 10000, 0, 0) + short32('Left')
    objs = objects(v)
    r += i32(len(objs)) + b''.join(objs)
    if v >= 5:
        r += box(-52500, 34000, 52500, -34000)    # field box
    if v >= 6:
        r += u8(1)                                # draw border
    if v >= 10:
        r += f64(1.5)                             # border height
    if v >= 11:
        # exact name in the current record (so it reads and writes back unchanged); other case
        # in older ones (matched without regard to ASCII case)
        r += text('Finish' if v >= 27 else 'FINISH', v) + text('', v)
    if v == 14:
        r += struct.pack('<f', 1.0)               # the older 4-byte item
    elif v >= 15:
        r += f64(1.0)
    if v >= 25:
        r += f64(52.0) + f64(5.0) + f64(51.9997) + f64(4.9992) + f64(51.9997) + f64(5.0008)
    if v >= 26:
        r += i32(2)                               # penalty side ipaNegY
    if v >= 27:
        r += text('Hybrid grass', v)
    return r


def main():
    args = sys.argv[1:]
    check = False
    if args and args[0] == '--check':
        check = True
        args = args[1:]
    out = Path(args[0] if args else Path(__file__).parent / 'fixtures')
    bad = 0
    for v in VERSIONS:
        data = field_record(v)
        path = out / f'field_v{v:02d}.fld'
        if check:
            if not path.exists() or path.read_bytes() != data:
                print(f'{path} differs from the layout')
                bad += 1
        else:
            out.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
