#!/usr/bin/env python3
"""Independent check of the zone-bin index stream and the 8-byte heart-rate sample.

Runs the dump program, decodes each bin index from the documented layout (count, zones, kind
byte, signed class byte, then per sample and zone distance and time as int32) and recomputes the
speed (metres) and heart-rate (seconds) distribution texts over 10000..20000 ms; decodes each
heart-rate sample (int32 time, negative = invalidated; type; spike mark; uint16 data) and
recomputes its heart rate from the telemetry classes. Exit code 0 when everything matches."""
import struct
import subprocess
import sys


def distribution(samples, zones, begin, end, field):
    def sample(t):
        s = int(t / 1000)  # truncated toward zero
        if s >= len(samples):
            s = len(samples) - 1
        return samples[s] if s >= 0 else None
    b, e = sample(begin), sample(end)
    if b is None or e is None:
        return ';'.join('0' for _ in range(zones))
    return ';'.join('%.2f' % ((e[i][field] - b[i][field]) / 1000) for i in range(zones))


def check_bin(hexdata, speed_text, heart_text):
    raw = bytes.fromhex(hexdata)
    count, zones, kind, zclass = struct.unpack_from('<iiBb', raw, 0)
    assert len(raw) == 10 + count * zones * 8, 'length'
    assert kind == 1 and zclass == 0, 'speed, absolute'
    samples = []
    off = 10
    for _ in range(count):
        zs = []
        for _ in range(zones):
            zs.append(struct.unpack_from('<ii', raw, off))
            off += 8
        samples.append(zs)
    got_speed = distribution(samples, zones, 10000, 20000, 0)
    got_heart = distribution(samples, zones, 10000, 20000, 1)
    assert got_speed == speed_text, (got_speed, speed_text)
    assert got_heart == heart_text, (got_heart, heart_text)


def heartbeat(raw, ids, spikes):
    t, typ, mark, data = struct.unpack('<iBBH', raw)
    if t < 0:
        return 0.0
    cls = typ & 0xFC if ids else 60
    if ids and typ == 1:
        cls = 'ms'
    elif cls == 252:
        cls = 'ms'
    if cls not in (60, 56, 'ms'):
        return 0.0
    if not spikes and mark != 0:
        return float(mark)
    if cls == 60:
        return 0.0 if data == 0 else 61440 / data
    if cls == 56:
        return float(data >> 8)
    return 0.0 if data == 0 else 60000 / data


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    bins = beats = 0
    for line in out.splitlines():
        parts = line.split()
        if parts[0] == 'BIN':
            check_bin(parts[1], parts[2], parts[3])
            bins += 1
        elif parts[0] == 'HB':
            want = heartbeat(bytes.fromhex(parts[1]), parts[2] == '1', parts[3] == '1')
            got = float(parts[4])
            assert abs(want - got) < 1e-5, (line, want)
            beats += 1
    assert bins == 40 and beats == 1600, (bins, beats)
    print('checked %d bin indexes and %d heart-rate decodings' % (bins, beats))


if __name__ == '__main__':
    main()
