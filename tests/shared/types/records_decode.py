#!/usr/bin/env python3
"""Independent check of the record byte layouts: runs the sample writer, then decodes every
record with struct from the documented layouts and compares field values and exact bytes."""
import math
import os
import struct
import subprocess
import sys
import tempfile


def transponder_set(ids, size):
    b = bytearray(size)
    for i in ids:
        b[i // 8] |= 1 << (i % 8)
    return bytes(b)


def telemetry_crc(type_, data):
    c = 0
    for b in (type_, data >> 8, data & 0xFF):
        c = (b ^ c ^ (b << 1)) & 0xFF
    return c


def main():
    writer = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "records.bin")
        subprocess.run([writer, path], check=True)
        data = open(path, "rb").read()

    expected = []  # (name, format, values)
    # Live sample, 32 bytes; bytes 29..31 = Z, X, Y axes as signed bytes.
    expected.append(("live sample", "<IHHiiiiHhBbbb",
                     (4000000000, 16383, 65535, -55000, 37000, 1800, 123456789, 9000, -4500, 198, -100, 50, -1)))
    expected.append(("live sample v1", "<IHHiiiBBH", (10, 7, 300, -1, 2, -3, 252, 0, 172)))
    expected.append(("accelerometer", "<Ibbb", ((1 << 31) | 123456, -128, 127, -56)))
    expected.append(("motion unit", "<Ibbb", ((2 << 29) | 536870911, 1, -2, 3)))
    expected.append(("camera position", "<iHHH13s", (-5, 40000, 2, 3, transponder_set([1, 8, 50, 98, 99], 13))))
    expected.append(("old camera position", "<BIiiiiiiii32s",
                     (200, 3000000000, -10, 20, -30, 40, -50, 60, -70, 80, transponder_set([0, 7, 128, 255], 32))))
    expected.append(("telemetry", "<BHB", (telemetry_crc(0xF3, 0xBEEF), 0xBEEF, 0xF3)))
    expected.append(("calculated position", "<ddddiiiBB", (-52.5, 34.125, 1.75, 3.14159, -1, 2, 99, 1, 1)))
    expected.append(("GPS position", "<iddiiiBd", (99, 52.0907, 5.1214, -1000, 2000, -3000, 1, -0.25)))
    expected.append(("zone-bin sample", "<ii", (1234567, -89)))
    expected.append(("IMU sample", "<iiddd", (77, 3, 1.5, -2.25, 1e-3)))

    sizes = {"live sample": 32, "live sample v1": 24, "accelerometer": 7, "motion unit": 7,
             "camera position": 23, "old camera position": 69, "telemetry": 4, "calculated position": 46,
             "GPS position": 41, "zone-bin sample": 8}
    failures = []
    pos = 0
    for name, fmt, values in expected:
        n = struct.calcsize(fmt)
        if name in sizes and n != sizes[name]:
            failures.append(f"{name}: layout is {n} bytes, expected {sizes[name]}")
        got = struct.unpack_from(fmt, data, pos)
        if got != values:
            failures.append(f"{name}: decoded {got}, expected {values}")
        if data[pos:pos + n] != struct.pack(fmt, *values):
            failures.append(f"{name}: bytes differ: {data[pos:pos + n].hex()}")
        pos += n

    # Accelerometer and motion-unit time words.
    acc_word = struct.unpack_from("<I", data, 32 + 24)[0]
    if acc_word & 0x7FFFFFFF != 123456 or acc_word >> 31 != 1:
        failures.append("accelerometer time word")
    muco_word = struct.unpack_from("<I", data, 32 + 24 + 7)[0]
    if muco_word & 0x1FFFFFFF != 536870911 or muco_word >> 29 != 2:
        failures.append("motion-unit time word")

    # UTF-16 stream string: length word with bit 31, then UTF-16LE.
    text = "Gr\u00fc\u00dfe \u20ac\U0001F600"
    word = struct.unpack_from("<I", data, pos)[0]
    units = len(text.encode("utf-16-le")) // 2
    if word != 0x80000000 | units:
        failures.append(f"string length word {word:#x}")
    pos += 4
    if data[pos:pos + 2 * units].decode("utf-16-le") != text:
        failures.append("UTF-16 string text")
    pos += 2 * units
    # Legacy single-byte string: int32 length without bit 31, CP1252 bytes.
    n = struct.unpack_from("<i", data, pos)[0]
    pos += 4
    if data[pos:pos + n].decode("cp1252") != "Caf\u00e9 \u20ac":
        failures.append("CP1252 string")
    pos += n
    if pos != len(data):
        failures.append(f"{len(data) - pos} trailing bytes")

    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print(f"decoded {pos} bytes: all records match")
    return 0


if __name__ == "__main__":
    sys.exit(main())
