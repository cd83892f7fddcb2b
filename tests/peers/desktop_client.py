#!/usr/bin/env python3
"""A desktop client of the live server, written from the datagram layouts with socket and struct
(not the server's codec). It starts the host program given as its argument (a live server that
prints its port and stores four positions every 2 ms), then:

1. connects: the first datagram is the protocol version 21;
2. authenticates, gets exactly one current status, switches live data on (state 1);
3. checks every sample of the stream: fields as the host derives them, and per antenna no gap;
4. disconnects, waits, reconnects and resumes with the time stamp of the last sample it got:
   the stream starts again at that sample, so nothing is lost across the reconnect;
5. asks for the last time stamp sent and gets the one of the last sample it received.
Exits non-zero with a message on the first fault."""
import socket
import struct
import subprocess
import sys
import time

HEADER = struct.Struct("<II")
SAMPLE = struct.Struct("<IHHiiiiHhBBH")
MSG_CURRENT_STATUS, MSG_AUTHENTICATED_USER, MSG_RECONNECTED = 4, 6, 7
MSG_GET_LAST, MSG_LAST, MSG_UPDATE, MSG_LIVE_DATA, MSG_PROTOCOL_VERSION = 8, 9, 10, 11, 99


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def datagram(code, payload=b""):
    return HEADER.pack(code, 8 + len(payload)) + payload


def utf16(text):
    units = text.encode("utf-16-le")
    return struct.pack("<H", len(units) // 2) + units


def crc(kind, data):
    c = 0
    for b in (kind, data >> 8, data & 0xFF):
        c = (b ^ c ^ (b << 1)) & 0xFF
    return c


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.buf = b""

    def send(self, code, payload=b""):
        self.sock.sendall(datagram(code, payload))

    def receive(self):
        """The next datagram as (code, payload)."""
        while True:
            if len(self.buf) >= 8:
                code, length = HEADER.unpack_from(self.buf)
                if length < 8:
                    fail(f"datagram length {length}")
                if len(self.buf) >= length:
                    payload = self.buf[8:length]
                    self.buf = self.buf[length:]
                    return code & 0xFF, payload
            chunk = self.sock.recv(65536)
            if not chunk:
                fail("server closed the connection")
            self.buf += chunk

    def close(self):
        self.sock.close()


def check_sample(fields):
    ts, antenna, quality, x, y, z, dist, speed, accel, kind, check, data = fields
    n = ts // 10
    expected = (n * 10, antenna, 100 + antenna, n, -n, antenna, 2 * n, n % 65536, -(n % 1000), 0x10,
                crc(0x10, antenna), antenna)
    if not 1 <= antenna <= 4 or fields != expected:
        fail(f"sample {fields} differs from {expected}")


def updates(client, last, want, resumed=False):
    """Reads msg_Update datagrams until `want` samples came; checks every sample and that each
    antenna's stream goes on from last[antenna] without a gap (after a resume an antenna may
    first repeat rounds it already had). Returns the last time stamp."""
    catching_up = set(last) if resumed else set()
    got = 0
    newest = 0
    while got < want:
        code, payload = client.receive()
        if code != MSG_UPDATE:
            fail(f"unexpected message {code} in the live stream")
        (count,) = struct.unpack_from("<i", payload)
        if count <= 0 or len(payload) != 4 + SAMPLE.size * count:
            fail(f"update with count {count} and {len(payload)} bytes")
        for i in range(count):
            fields = SAMPLE.unpack_from(payload, 4 + i * SAMPLE.size)
            check_sample(fields)
            ts, antenna = fields[0], fields[1]
            previous = last.get(antenna)
            newest = ts
            if previous is not None and antenna in catching_up and ts <= previous:
                continue
            catching_up.discard(antenna)
            if previous is not None and ts != previous + 10:
                fail(f"antenna {antenna}: {ts} after {previous}")
            last[antenna] = ts
        got += count
    return newest


def connect(port, user):
    c = Client(port)
    code, payload = c.receive()
    if code != MSG_PROTOCOL_VERSION or struct.unpack("<i", payload)[0] != 21:
        fail(f"first datagram {code} {payload!r}, expected the protocol version 21")
    c.send(MSG_AUTHENTICATED_USER, utf16(user) + struct.pack("<i", 21))
    code, payload = c.receive()
    if code != MSG_CURRENT_STATUS or len(payload) < 18:
        fail(f"expected the current status, got {code}")
    return c


def main():
    host = subprocess.Popen([sys.argv[1], "60"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        port = int(host.stdout.readline())
        c = connect(port, "python")
        c.send(MSG_LIVE_DATA, struct.pack("<i", 1))
        last = {}
        newest = updates(c, last, 2000)
        c.close()

        time.sleep(0.3)  # the server keeps storing meanwhile
        c = connect(port, "python")
        c.send(MSG_RECONNECTED, struct.pack("<I", newest))
        code, payload = c.receive()
        if code != MSG_UPDATE:
            fail(f"expected the resumed stream, got {code}")
        first = SAMPLE.unpack_from(payload, 4)[0]
        if first != newest:
            fail(f"resumed at {first}, expected {newest}")
        c.buf = datagram(code, payload) + c.buf
        newest = updates(c, last, 2000, resumed=True)

        c.send(MSG_GET_LAST)
        while True:
            code, payload = c.receive()
            if code == MSG_LAST:
                break
            if code == MSG_UPDATE:
                count = struct.unpack_from("<i", payload)[0]
                newest = SAMPLE.unpack_from(payload, 4 + (count - 1) * SAMPLE.size)[0]
        if struct.unpack("<I", payload)[0] != newest:
            fail(f"last sent time stamp {struct.unpack('<I', payload)[0]}, last received {newest}")
        c.close()
        print("desktop client: stream, resume and last time stamp checked")
    finally:
        host.stdin.close()
        host.wait(timeout=10)


if __name__ == "__main__":
    main()
