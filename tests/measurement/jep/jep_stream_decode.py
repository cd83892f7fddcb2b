#!/usr/bin/env python3
"""Independent check of the hub's position stream: runs the sample writer, decodes its datagrams
with struct from the record layout (24/56/304/368-byte records, the telemetry word and its check
byte, the hub clock) and compares every report field and the counters with what the server's
stream reported."""
import math
import os
import struct
import subprocess
import sys
import tempfile

KNOWN = (56, 304, 368)
DAY = 86400000


def battery_percent(mv):
    if mv > 4071:
        return 100.0
    if mv < 3617:
        return 0.0 if mv == 0 else 1.0
    v = mv / 1000.0
    return 1063.6 * v ** 3 - 12685.0 * v ** 2 + 50537.0 * v - 67167.0


def check_ok(word):
    b0, b1, b2, b3 = word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24
    c = 0
    for b in (b3, b2, b1):
        c = (c ^ b ^ (b << 1)) & 0xFF
    return c == b0


def signed8(b):
    return b - 256 if b >= 128 else b


class Stream:
    def __init__(self, size, first_tod, three_d, height):
        self.size, self.first_tod, self.three_d, self.height = size, first_tod, three_d, height
        self.buf = b""
        self.first_hub = 0
        self.first_dt = 0
        self.last = 0
        self.last_stamp = 0
        self.wraps = 0
        self.diff = self.notwhole = self.missed = 0
        self.lines = []

    def clock(self, v):
        if self.first_hub == 0 and v != 0:
            self.first_hub = v
            self.first_dt = self.first_tod
        if v + 100 < self.last:
            self.last = v
        if self.last < v:
            if self.last < v - 10:
                self.missed += 1
            self.last = v

    def record(self, rec):
        stamp, ids, quality, tele, x, y, z = struct.unpack_from("<IHHIiii", rec, 0)
        vx = vy = vz = 0
        if len(rec) >= 56:
            vx, vy, vz = struct.unpack_from("<hhh", rec, 24)
        if self.last_stamp >= 0xC0000000 and stamp < 0x40000000:
            self.wraps += 1
        elif self.last_stamp < 0x40000000 and stamp >= 0xC0000000 and self.wraps > 0:
            self.wraps -= 1  # a late record from before the wrap
        self.last_stamp = stamp
        hub = ((self.wraps << 32) + stamp) // 10
        self.clock(hub)
        status = ids >> 14
        if status == 0 and x == 0 and y == 0:
            status = 5
        hb = perc = 0
        bstate = 0xFFFF
        accel = (0, 0, 0, 0)
        t, d = tele >> 24, (tele >> 8) & 0xFFFF
        code = t >> 2
        if code == 25 and check_ok(tele):
            bstate, perc = t & 3, round(battery_percent(d))
        elif code == 21 and check_ok(tele):
            bstate, perc = t & 3, (d & 0x3FF) // 10
        elif code == 15:
            hb = 0 if d == 0 else round(61440 / d)
        elif code == 14:
            hb = d >> 8
        elif code == 31:
            time = self.last & 0x7FFFFFFF
            if t & 3 == 0:
                time |= 0x80000000
            accel = (time, signed8((tele >> 16) & 0xFF), signed8((tele >> 8) & 0xFF), signed8(tele & 0xFF))
        speed = round(math.sqrt(vx * vx + vy * vy + vz * vz))
        tod = (hub + self.first_dt - self.first_hub) % DAY
        self.lines.append(" ".join(str(v) for v in (
            ids & 0x3FFF, status, 1 if status == 0 else 0, x, y, z if self.three_d else self.height, quality,
            vx, vy, vz, speed, "%08x" % tele, hb, perc, bstate, *accel, (quality & 0x7C0) >> 6, tod)))

    def datagram(self, data):
        if self.size == 0 or not data:  # no data format, or nothing received
            return
        r = self.size
        if len(data) % self.size:
            self.diff += 1
            if len(data) in KNOWN:
                r = len(data)
        self.buf += data
        while len(self.buf) >= r:
            self.record(self.buf[:r])
            self.buf = self.buf[r:]
        if self.buf:
            self.notwhole += 1


def main():
    writer = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([writer, folder], check=True)
        data = open(os.path.join(folder, "datagrams.bin"), "rb").read()
        expected = open(os.path.join(folder, "reports.txt")).read().splitlines()
    pos = 0
    lines = []
    runs = 0
    while pos < len(data):
        assert data[pos:pos + 3] == b"RUN", "run marker"
        size, first_tod, three_d, height, count = struct.unpack_from("<iiiii", data, pos + 3)
        pos += 23
        s = Stream(size, first_tod, three_d, height)
        for _ in range(count):
            (n,) = struct.unpack_from("<i", data, pos)
            s.datagram(data[pos + 4:pos + 4 + n])
            pos += 4 + n
        lines.append("run %d" % size)
        lines += s.lines
        lines.append("counters %d %d %d" % (s.diff, s.notwhole, s.missed))
        runs += 1
    assert runs == 4, runs
    reports = sum(1 for l in lines if not l.startswith(("run", "counters")))
    assert reports > 1000, reports
    for i, (got, want) in enumerate(zip(lines, expected)):
        if got != want:
            print("line %d differs:\n python: %s\n server: %s" % (i + 1, got, want))
            return 1
    if len(lines) != len(expected):
        print("line counts differ: python %d, server %d" % (len(lines), len(expected)))
        return 1
    print("%d reports in %d runs agree" % (reports, runs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
