#!/usr/bin/env python3
"""Transponder records of older session versions, written from the record layouts.

Every record holds the same transponder: properties, five position samples, a 100 ms index of
five slots, three heart-rate samples, two accelerometer samples (from version 37), laps and
sectors (from version 60) and the further blocks as the version has them. The fields that a
version does not hold are simply not written.

  make_fixtures.py OUTDIR          writes recNNN.bin for every version below
  make_fixtures.py --check DIR     regenerates into a temporary folder and compares with DIR

Version numbers stay plain here; the C++ code names them TyufTransponderData::cRecordVersion...
"""
import os
import struct
import sys
import tempfile

VERSIONS = [1, 17, 20, 25, 50, 60, 87, 100, 125, 133, 145, 149, 150, 156, 165, 170]

# Sample times (ms) and positions (mm); the Z of every sample is 1230 mm (123 cm).
TIMES = [0, 100, 250, 300, 480]
XS = [1000, 1100, -1200, 1300, 1400]
YS = [2000, -2100, 2200, 2300, 2400]
Z_CM = 123


def i8(v): return struct.pack('<b', v)
def u8(v): return struct.pack('<B', v)
def i16(v): return struct.pack('<h', v)
def u16(v): return struct.pack('<H', v)
def i32(v): return struct.pack('<i', v)
def u32(v): return struct.pack('<I', v)
def f64(v): return struct.pack('<d', v)


def string(text, version):
    """UTF-16 with the top bit of the length set; the oldest files wrote single bytes (cp1252)."""
    if version < 100:
        data = text.encode('cp1252')
        return i32(len(data)) + data
    data = text.encode('utf-16-le')
    return u32((len(data) // 2) | 0x80000000) + data


def is_ball(v):
    return v == 50


def properties(v):
    out = b''
    if v >= 77:
        out += i32(7) + string('V7', v) + u16(1001) + u16(1002) + u16(1003) + u16(1004)
    if v >= 2:
        if v >= 16:
            out += u8(1 if is_ball(v) else 0)          # role
        if v >= 55:
            out += i32(3)                               # player role
        out += string('Runner %d' % v, v)               # name
        if v >= 27:
            out += string('Cat', v)                     # category
        out += i32(0x00FF00)                            # colour
        if v >= 6:
            out += u8(0)                                # visible in 3D
        if v >= 12:
            out += i32(190)                             # maximum heart rate
        if v >= 22:
            out += f64(9.5)                             # maximum speed
        if v >= 25:
            out += f64(4.5)                             # maximum acceleration
        if v >= 88:
            out += f64(5.5)                             # maximum deceleration
        if v >= 13:
            out += i32(10)                              # shirt number
        if v >= 23:
            out += f64(72.5) + f64(1.83)                # weight, height
        if v >= 78:
            out += f64(3.5)                             # Recon
        if v >= 27:
            out += f64(250.0) + i32(600)                # FTP, FTP time
        if v >= 70:
            out += i32(1)                               # preferred arm
        if v >= 148:
            out += string('SYS', v)
        if v >= 138:
            out += string('EXT', v)
        if v >= 39:
            out += string('note', v)
    if v >= 163:
        out += i32(1)                                   # data source
    if v <= 75:
        out += b'\xAA\xBB\xCC\xDD'                      # four bytes nothing reads
    if v >= 109:
        out += u8(1) + u8(0) + u8(0)                    # bad data, bad heart rate, properties only
    if v >= 165:
        out += i32(0)                                   # device type setting: 0 = the dataset's
    if v >= 164:
        out += i32(300) + i32(5) + i32(3) + u8(1) + i32(400)
    return out


def samples(v):
    out = i32(len(TIMES))
    for k, t in enumerate(TIMES):
        antenna = k % 4 + 1
        if v <= 20:
            status = (t << 8) | (antenna & 3)
            out += u32(status) + i16(XS[k] // 10) + i16(YS[k] // 10)
            continue
        z = Z_CM * 10 if (is_ball(v) and v <= 71) else Z_CM   # old ball files hold Z x 10
        val1 = t * 160
        val2 = ((XS[k] & 0xFFFFF) << 12) | ((antenna & 3) << 8) | ((z >> 8) & 0xFF)
        val3 = ((YS[k] & 0xFFFFF) << 12) | (5 << 8) | (z & 0xFF)
        out += u32(val1) + u32(val2) + u32(val3)
        if v >= 149:
            speed, accel, dist = 1500 + k, -250 - k, 10000 + 100 * k
            out += u32(((accel & 0xFFFF) << 16) | speed) + u32(dist)
    return out


def slot(v, n):
    """Slot n of the index in the layout of version v."""
    status, link = (1 if n != 2 else 3), n
    dist_m = 1.5 * n + 0.0004   # mm = round(x 1000)
    energy = 2.6 * n            # rounded on reading
    if v <= 20:
        return i32(link) + f64(dist_m)
    if v <= 25:
        return u32(status) + i32(link) + f64(dist_m)
    if v <= 79:
        return u32(status) + i32(link) + f64(dist_m) + f64(energy) + f64(99.0)
    if v <= 122:
        return u32(status) + i32(link) + f64(dist_m) + f64(energy) + f64(1.0) + f64(2.0) + f64(3.0) + f64(4.0)
    if v <= 124:
        return (u32(status) + i32(link) + f64(1.0) + f64(2.0) + f64(0.0) + u16(1000) + i16(-5) + u16(12000)
                + f64(dist_m) + f64(energy) + f64(1.0) + f64(2.0) + f64(3.0) + f64(4.0) + i32(777))
    common = (u32(status) + i32(link) + i32(100 * n) + i32(-200 * n) + i32(0) + u16(1000 + n) + i16(-5 * n)
              + u16(12000 + n) + i32(1500 * n))
    if v <= 132:
        return (common + i32(3 * n) + i32(11 * n) + i32(12 * n) + i32(13 * n) + i32(14 * n) + i32(40 * n)
                + i32(50 * n))
    return (common + i32(700 * n) + i32(3 * n) + i32(11 * n) + i32(12 * n) + i32(13 * n) + i32(14 * n)
            + i32(40 * n) + i32(50 * n) + u16(9000 + n) + u16(8000 + n))


def index(v):
    if v <= 17:
        return b''
    return i32(5) + b''.join(slot(v, n) for n in range(5))


def bin_index(kind, zone_class):
    out = i32(2) + i32(2) + u8(kind) + i8(zone_class)
    for s in range(2):
        for z in range(2):
            out += i32(1000 * s + z) + i32(2000 * s + z)
    return out


def heart_rate(v):
    # type 60: beat interval in 1/1024 s (512 -> 120 bpm)
    out = i32(3)
    for k, t in enumerate([0, 1000, 2000]):
        out += i32(t) + u8(60) + u8(0) + u16(512 + k)
    if v > 44:
        out += u8(1)                                    # already filtered
    return out


def accelerometer(v):
    if v < 37:
        return b''
    out = i32(2)
    if v >= 44:
        out += u8(124 if v <= 105 else 0)              # type byte: 124 marks 8 g in old files
    out += u32(150) + i8(10) + i8(-20) + i8(56)
    out += u32(420) + i8(11) + i8(-21) + i8(57)
    if v >= 64:
        out += i32(3) + i32(0) + i32(0) + i32(0)       # stored index, repaired on reading
    return out


def motion_unit(v):
    if v < 168:
        return b''
    out = b''
    for sensor in (1, 2, 3):
        out += i32(1) + u32((sensor << 29) | 200) + i8(1) + i8(2) + i8(3)
        out += i32(3) + i32(-1) + i32(-1) + i32(0)
    return out


def record(v):
    out = properties(v)
    out += samples(v)
    out += index(v)
    if v >= 150:
        out += i32(1) + b''.join(i32(10 * k) for k in range(10))
    if v >= 156:
        for kind in (1, 2, 3, 4, 5):
            out += bin_index(kind, 0) + bin_index(kind, 1)
    if v >= 80:
        out += u8(0)                                    # no calculation record
    out += heart_rate(v)
    out += accelerometer(v)
    out += motion_unit(v)
    if v >= 104:
        out += i32(1) + i32(900) + u8(101) + u16(3700) + u8(0x5A)
    if v == 1:
        out += i32(2) + b'\x01' * 16
    if v >= 60:
        out += i32(1) + i32(1) + i32(100) + i32(400)   # lap: number, entry, exit
        out += i32(1)
        if v != 60:
            out += i32(1)                               # sector number
        out += i32(0) + i32(2) + i32(120) + i32(380)   # lap index, sector index, entry, exit
    if 93 <= v <= 108:
        out += u8(1)                                    # bad data at the end
    if 97 <= v <= 108:
        out += u8(1)                                    # bad heart rate at the end
    if v >= 169:
        out += i32(2) + string('ax', v) + string('ay', v)
        out += i32(1) + i32(300) + i32(2) + f64(0.5) + f64(-0.25)
    return out


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    for v in VERSIONS:
        with open(os.path.join(folder, 'rec%03d.bin' % v), 'wb') as f:
            f.write(record(v))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--check':
        with tempfile.TemporaryDirectory() as tmp:
            write_all(tmp)
            bad = []
            for v in VERSIONS:
                name = 'rec%03d.bin' % v
                with open(os.path.join(tmp, name), 'rb') as a:
                    want = a.read()
                try:
                    with open(os.path.join(sys.argv[2], name), 'rb') as b:
                        have = b.read()
                except OSError:
                    have = None
                if have != want:
                    bad.append(name)
            if bad:
                print('fixtures differ from the generator:', ', '.join(bad))
                return 1
            print('%d fixtures match the generator' % len(VERSIONS))
            return 0
    if len(sys.argv) == 2:
        write_all(sys.argv[1])
        return 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main())
