#!/usr/bin/env python3
"""A camera's RTSP stream on 127.0.0.1 for the recording tests: GStreamer's RTSP server with an
H.264 test picture (25 frames a second, a key frame every second) and, with --audio, an 8 kHz
A-law (PCMA) tone, as network cameras send them.

    rtsp_server.py <port> [--audio]      serves rtsp://127.0.0.1:<port>/cam

Prints "ready" once it listens and ends when its standard input closes (so it never outlives the
test that started it)."""

import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402


def main():
    port = sys.argv[1]
    audio = "--audio" in sys.argv[2:]
    Gst.init(None)
    launch = ("( videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=25/1 "
              "! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! rtph264pay name=pay0 pt=96")
    if audio:
        launch += (" audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! alawenc "
                   "! rtppcmapay name=pay1 pt=8")
    launch += " )"
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(launch)
    factory.set_shared(True)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(port)
    server.get_mount_points().add_factory("/cam", factory)
    if server.attach(None) == 0:
        print("cannot listen on port " + port, flush=True)
        return 1
    loop = GLib.MainLoop()

    def stdin_closed(_channel, _condition):
        loop.quit()
        return False

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.HUP | GLib.IOCondition.IN | GLib.IOCondition.ERR, stdin_closed)
    print("ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
