#!/usr/bin/env python3
"""Independent check of the desktop-client datagram layouts: runs the sample writer, cuts its
output into datagrams by their 8-byte headers and decodes every payload with struct from the
documented layouts, comparing the field values with those the writer was given."""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model", "dataset"))
import make_record_fixtures  # noqa: E402  (the session records' layouts, written independently)


class Payload:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.pos)
        self.pos += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def string(self):
        n = self.take("H")
        text = self.data[self.pos:self.pos + 2 * n].decode("utf-16-le")
        self.pos += 2 * n
        return text

    def words(self):
        n = self.take("B")
        return list(self.take(f"{n}H")) if n > 1 else ([self.take("H")] if n == 1 else [])

    def stream_string(self):
        n = self.take("I")
        assert n & 0x80000000, "stream string without the UTF-16 flag"
        n &= 0x7FFFFFFF
        text = self.data[self.pos:self.pos + 2 * n].decode("utf-16-le")
        self.pos += 2 * n
        return text

    def tail(self):
        data = self.data[self.pos:]
        self.pos = len(self.data)
        return data

    def rest(self):
        return len(self.data) - self.pos


GUID = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"


def sample(p):
    return p.take("IHHiiiiHhBBH")


def camera(p, with_rtsp):
    cam = [p.take("B"), p.words(), p.take("B"), p.string(), p.take("B"), p.take("B")]
    cam.append([p.string() for _ in range(p.take("B"))])
    cam += [p.string(), p.take("i"), p.string(), p.string()]
    if with_rtsp:
        cam += [p.string(), p.string()]
    return cam


def event(p, remark):
    e = [p.take("b"), p.take("3s"), p.take("d"), p.string(), p.take("I"), p.string(), p.take("i")]
    if remark:
        e.append(p.string())
    return e


# Per code: (name, decoder, expected values). Values as ProtocolSamples.cpp writes them.
EXPECTED = {
    1: ("ActivateMeasurement", lambda p: p.take("ii"), (7, 1234)),
    2: ("ActivateMeasurementResponse", lambda p: p.take("i"), 3),
    3: ("Logout", lambda p: None, None),
    4: ("CurrentStatus", lambda p: (p.take("iiii"), p.string()),
        ((7, 1234, 2, 5400000), "Hub not reachable: \u00fc\u20ac")),
    5: ("MeasurementStateChanged", lambda p: p.take("ii"), (3, -1)),
    6: ("AuthenticatedUser", lambda p: (p.string(), p.take("i")), ("Trainer \u00d6", 21)),
    7: ("Reconnected", lambda p: p.take("I"), 4000000000),
    8: ("GetLastSendJEPTimestamp", lambda p: None, None),
    9: ("LastSendJEPTimestamp", lambda p: p.take("I"), 123456789),
    10: ("Update", lambda p: [sample(p) for _ in range(p.take("i"))],
         [(600000, 101, 3, -52500, 34000, 1100, 250000, 7200, -1500, 252, 0, 171),
          (600400, 16383, 3, 0, -1, 1100, 250000, 7200, -1500, 252, 0, 171)]),
    11: ("LiveData", lambda p: p.take("i"), 2),
    # Pan, tilt and zoom as three 4-byte fields, each starting at the next value.
    12: ("CamPosition", lambda p: (p.take("BI"), p.take("6H"), p.words()),
         ((3, 3000000000), (1, 2, 2, 3, 3, 0), [101, 16383])),
    15: ("StartRecording", lambda p: p.take("iB3s"), (90, 1, b"\0\0\0")),
    16: ("StopRecording", lambda p: None, None),
    17: ("VideoRecording", lambda p: p.take("B"), 1),
    18: ("CameraGetCount", lambda p: None, None),
    19: ("CameraSetup", lambda p: [camera(p, True) for _ in range(p.take("B"))],
         [[1, [101, 102], 40, "192.168.1.64", 4, 2, ["Goal left", "Centre"], "Dome", -1, "operator", "s3cret",
           "rtsp://192.168.1.64/stream1", "cam-a"],
          [2, [], 0, "", 1, 4, [], "", 0, "", "", "", ""]]),
    20: ("CameraFollow", lambda p: (p.take("B"), p.words()), (2, [5, 6, 7])),
    21: ("CameraFollowing", lambda p: (p.take("B"), p.words(), p.take("B")), (2, [5], 2)),
    22: ("CameraZoom", lambda p: p.take("BB"), (1, 200)),
    23: ("CameraGetPositions", lambda p: None, None),
    24: ("CameraPositions", lambda p: (p.take("B"), [p.string() for _ in range(p.take("B"))]),
         (4, ["Goal left", "Centre"])),
    25: ("CameraGotoPos", lambda p: (p.take("B"), p.string()), (4, "Centre")),
    26: ("CameraManual", lambda p: p.take("B"), 4),
    27: ("CameraZoomed", lambda p: p.take("BB"), (4, 17)),
    28: ("CameraPTZSpeed", lambda p: p.take("Biii"), (1, -30, 15, 100)),
    29: ("CameraRecording", lambda p: (p.take("BB"), p.string(), p.take("i")), ((2, 4), "cam2_0815.mp4", 12345)),
    40: ("EventFromWeb", lambda p: event(p, False), [-1, b"\0\0\0", 45293.5, "Corner", 987654, GUID, 12]),
    41: ("EventToClients", lambda p: event(p, True),
         [1, b"\0\0\0", 45293.5, "Drill 3", 987654, GUID, 12, "Second half"]),
    42: ("PlayListItem", lambda p: p.take("BHiiiii"), (1, 16383, 1000, 2000, 3, 4, 5)),
    43: ("ClipCreated", lambda p: (p.string(), p.take("Hiii")), ("clip.mp4", (42, 777, 2, 9))),
    44: ("ChangeAthletesVest", lambda p: (p.string(), p.string()), ("V12", "V34")),
    50: ("BalltrackingPostProcessFile", lambda p: p.string(), "ball.csv"),
    60: ("MainClientRequest", lambda p: None, None),
    61: ("MainClientReply", lambda p: p.take("B"), 1),
    # Version, present, first-sample time, then the game record with complete teams.
    71: ("GameInfoToClients", lambda p: (p.take("BBi"), p.tail()),
         ((170, 1, 36000000), make_record_fixtures.client_game_record())),
    80: ("GameOnGUIDAssigned", lambda p: p.string(), "{0A1B2C3D-0000-4000-8000-00000000ABCD}"),
    98: ("EventMessage", lambda p: (p.take("i"), p.string()), (2, "Battery low")),
    99: ("ProtocolVersion", lambda p: p.take("i"), 21),
}


def check_transponder(payload):
    """Version 170, present, then the transponder's properties-only record holding its texts."""
    if payload[:2] != bytes([170, 1]) or len(payload) <= 2:
        return f"header {payload[:2].hex()}"
    for text in ("V12", "Ann"):
        needle = struct.pack("<I", 0x80000000 | len(text)) + text.encode("utf-16-le")
        if needle not in payload[2:]:
            return f"record lacks the stream string {text!r}"
    return None


def main():
    writer = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "datagrams.bin")
        subprocess.run([writer, path], check=True)
        data = open(path, "rb").read()

    failures = []
    seen = []
    pos = 0
    while pos < len(data):
        type_word, total = struct.unpack_from("<II", data, pos)
        if total < 8 or pos + total > len(data):
            failures.append(f"bad header at {pos}: length {total}")
            break
        if type_word > 0xFF:
            failures.append(f"type word {type_word:#x} has upper bytes set")
        payload = data[pos + 8:pos + total]
        pos += total
        code = type_word & 0xFF
        seen.append(code)
        if code == 72:
            err = check_transponder(payload)
            if err:
                failures.append(f"TransponderToClients: {err}")
            continue
        if code not in EXPECTED:
            failures.append(f"unexpected code {code}")
            continue
        name, decode, expected = EXPECTED[code]
        p = Payload(payload)
        try:
            got = decode(p)
        except (struct.error, UnicodeDecodeError, AssertionError) as e:
            failures.append(f"{name}: {e}")
            continue
        if isinstance(got, tuple) and isinstance(expected, list):
            got = list(got)
        if got != expected:
            failures.append(f"{name}: decoded {got!r}, expected {expected!r}")
        if p.rest():
            failures.append(f"{name}: {p.rest()} bytes left after the payload")

    missing = sorted((set(EXPECTED) | {72}) - set(seen))
    if missing:
        failures.append(f"no datagram for codes {missing}")
    if seen != sorted(seen):
        failures.append(f"datagrams out of code order: {seen}")
    for f in failures:
        print("FAIL:", f)
    print(f"{len(seen)} datagrams decoded, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
