#!/usr/bin/env python3
"""Independent check of the packed 20-byte position sample.

Runs the dump program, decodes every sample from the documented bit layout with struct and
compares the fields with the inputs the program packed; checks the status rules on the stored
nibble. Exit code 0 when everything matches."""
import struct
import subprocess
import sys


def signed(value, bits):
    value &= (1 << bits) - 1
    return value - (1 << bits) if value & (1 << (bits - 1)) else value


def decode(raw):
    v1, v2, v3, v4, v5 = struct.unpack('<5I', raw)
    status = v1 & 0xF
    x = signed(v2 >> 12, 20)
    y = signed(v3 >> 12, 20)
    return {
        'status': status,
        'time': 0 if status == 10 else (v1 >> 4) // 10,
        'x': x,
        'y': y,
        'z': (((v2 & 0xFF) << 8) | (v3 & 0xFF)) * 10,
        'antenna': (v2 >> 8) & 0xF,
        'stations': (v3 >> 8) & 0xF,
        'speed': v4 & 0xFFFF,
        'accel': signed(v4 >> 16, 16),
        'distance': v5,
        'reads_status': 5 if status == 0 and x == 0 and y == 0 else status,
    }


def expected(t, x, y, z, antenna, quality, distance, speed, accel):
    zcm = int(z / 10) & 0xFFFF  # truncated toward zero, low 16 bits kept
    return {
        'status': 0,
        'time': t,
        'x': signed(x, 20),
        'y': signed(y, 20),
        'z': zcm * 10,
        'antenna': antenna & 3,
        'stations': (quality & 0x7800) >> 11,
        'speed': speed & 0xFFFF,
        'accel': signed(accel, 16),
        'distance': distance & 0x0FFFFFFF,
    }


def expected_status(stored, value):
    if value == 0:
        return stored if stored <= 3 else 0
    if value <= 3 or 1 <= stored <= 3:
        return stored
    return stored | value


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    failures = 0
    samples = statuses = 0
    for line in out.splitlines():
        parts = line.split()
        raw = bytes.fromhex(parts[-1])
        if len(raw) != 20:
            print('wrong size:', line)
            failures += 1
            continue
        got = decode(raw)
        if parts[0] == 'sample':
            samples += 1
            want = expected(*[int(p) for p in parts[1:10]])
            for key, value in want.items():
                if got[key] != value:
                    print(f'{line}: {key} is {got[key]}, expected {value}')
                    failures += 1
            if got['time'] * 160 != struct.unpack('<I', raw[:4])[0]:
                print(f'{line}: val1 is not ms x 160')
                failures += 1
        elif parts[0] == 'status':
            statuses += 1
            stored, value = int(parts[1]), int(parts[2])
            want = expected_status(stored, value)
            if got['status'] != want or (struct.unpack('<I', raw[:4])[0] >> 4) != 5000:
                print(f'{line}: status {got["status"]}, expected {want}')
                failures += 1
    if samples != 6 or statuses != 176:
        print(f'unexpected dump: {samples} samples, {statuses} status lines')
        failures += 1
    print(f'{samples} samples and {statuses} status cases checked, {failures} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
