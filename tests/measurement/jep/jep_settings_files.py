#!/usr/bin/env python3
"""Independent writer of the hub's system settings files (system.ini and system_wlan.ini) from
their documented layout: Western code page, CR LF after every line, fixed comment blocks, printf
widths. Writes the expected bytes for a few fixtures, runs the server's writer on the same
fixtures and compares byte for byte."""
import os
import subprocess
import sys
import tempfile

STAR = ";" + "*" * 100
DASH = ";" + "-" * 100
HEADER = [STAR, "; System ini file", ";", "; JEP system setup containing hubs, base stations and cells.", ";",
          "; Note: Cells can contain base stations that are already used by other cells!",
          "; Note: Use the semicolon ';' to add comments to this file if necessary.", STAR]
ANTENNA = ["; antDir        [\u00b0] Orientation of the antenna", "; antType       Type of the antenna",
           ";                1 .. H+S 11dB +-90\u00b0", ";                2 .. H+S 11dB +-60\u00b0",
           ";                3 .. Omnidirectional"]
REFERENCE = ["; refID         ID of the reference transponder for the cell",
             "; refX          [mm] x position of the reference transponder",
             "; refY          [mm] y position of the reference transponder",
             "; refZ          [mm] z position of the reference transponder",
             "; syncID        ID of the sync transponder for the cell",
             "; syncX         [mm] x position of the sync transponder",
             "; syncY         [mm] y position of the sync transponder",
             "; syncZ         [mm] z position of the sync transponder"]
POINTS = ["", "[Section:Points]", DASH, "; Points for coordinate transofrmation:", DASH,
          "; point         ID of the point", "; X             [mm] x position of the point",
          "; Y             [mm] y position of the point",
          "; Z             [mm] z position of the point (not used for calculations!)",
          "; lat           [\u00b0] Latitude value in decimal degrees notation (zero value will be ignored)",
          "; lon           [\u00b0] Longitude value in decimal degrees notation (zero value will be ignored)", ";",
          DASH, ";point        X        Y        Z           lat           lon", DASH]


def encode(lines):
    return "".join(l + "\r\n" for l in lines).encode("cp1252")


def system_ini(f):
    out = HEADER + ["[Section:Hubs]", DASH, "; Field descriptions:", ";",
                    "; ID            ID of the hub (coded at hub-main card)", ";               Valid ID range is 1 to 30",
                    ";               The order of the hubs in this file represents how the hubs are connected physically.",
                    ";               This means the hub that is connected to the JEP server needs to be on top of",
                    ";               the list, then comes the hub that is connected to the first one and so on!",
                    "; lowPower      [dB] Threshold for low power level", ";", DASH, ";ID lowPower", DASH]
    out += f["hubs"] or ["%3d       85" % f["hub"]]
    out += ["", "[Section:BaseStations]", DASH, "; Field descriptions:", ";",
            "; hubID         ID of the hub where the base station is connected",
            "; hubPort       Number of the port on the hub where the base station is connected",
            "; x             [mm] x position", "; y             [mm] y position", "; z             [mm] z position"]
    out += ANTENNA
    out += ["; cable         [m] Length of the fiber cable (max. 4000m)",
            "; offset        [mm] Correction value to compensate a fixed base station offset",
            "; master        Use as master base station flag",
            ";               At least one master base station must be defined. The nearest master base station",
            ";               will be used to activate the measurement transponder.",
            ";                0 .. Do not use the base station as master", ";                1 .. Base station can be master",
            ";", DASH, ";hub port        x        y        z antDir antType cable offset master", DASH]
    ports = ""
    for hub, port, x, y, z, cable, master in sorted(f["bs"], key=lambda b: b[1]):
        out.append("%4d %4d %8d %8d %8d   50       2   %5d    0 %6d" % (hub, port, x, y, z, cable, master))
        ports += " %d" % port
    out += ["", "[Section:Cells]", DASH, "; Field descriptions:", DASH] + REFERENCE
    out += ["; hub           ID of the hub where the base stations for this cell are connected",
            "; ports         Ports where the base stations are connected that are used for this cell (max. 20)", ";",
            DASH, ";refId     refX     refY     refZ  syncID    syncX    syncY    syncZ hub  ports", DASH]
    if f["ref"]:
        rid, x, y, z = f["ref"]
        out.append("   %d %8d %8d %8d     %d        0        0        0 %3d %s" % (rid, x, y, z, f["sync"], f["hub"], ports))
    if f["points"]:
        out += POINTS + f["points"]
    return encode(out)


def system_wlan_ini(f):
    out = HEADER + ["", "[Section:LANBaseStations]", DASH, "; Field descriptions:", ";",
                    "; id            Id of the base station [1...20]", "; IP address    IP address of the base station",
                    "; port          Communication port", "; x             [mm] x position",
                    "; y             [mm] y position", "; z             [mm] z position"]
    out += ANTENNA
    out += ["; master        'Use as master' base station flag", ";               One master base station has to be defined.",
            ";               When more master base stations are defined, the first one accessible is used.",
            ";               The master base station is used to activate the measurement transponder.",
            ";                0 .. Do not use the base station as master", ";                1 .. Base station can be master",
            ";", DASH, "; id     IP address    port        x        y        z antDir antType master", DASH]
    ports = ""
    for hub, port, x, y, z, cable, master in sorted(f["bs"], key=lambda b: b[1]):
        pad = "  " if port < 10 else (" " if port < 100 else "")
        out.append("%5d   192.168.4.%d%s 10001 %8d %8d %8d    50     2     %d" % (port, port, pad, x, y, z, master))
        ports += " %d" % port
    out += ["", "[Section:LANCells]", DASH, "; Field descriptions:", DASH] + REFERENCE
    out += ["; bsIds         IDs of the base stations that are used for this cell (max. 20)", ";", DASH,
            ";refId     refX     refY     refZ  syncID    syncX    syncY    syncZ   bsIds", DASH]
    if f["ref"]:
        _, x, y, z = f["ref"]
        out.append("   266 %8d %8d %8d     100        0        0        0  %s" % (x, y, z, ports))
    out += POINTS + f["points"]
    return encode(out)


FIXTURES = [
    {"hub": 1, "ref": (266, 1000, -2000, 300), "sync": 100, "hubs": [], "points": [],
     "bs": [(1, 10, 52500, 34000, 8000, 150, 1), (1, 2, -1000, -34000, 7500, 120, 0), (1, 1, 1000, -2000, 2500, 120, 1)]},
    {"hub": 3, "ref": None, "sync": 0, "hubs": ["  3       85", "  4       90"],
     "points": ["1   1000   2000   0   52.1   5.1", "2  -1000   2000   0   0   0"],
     "bs": [(3, 105, -123456, 99999999, -5, 4000, 1), (4, 7, 0, 0, 0, 0, 0), (3, 12, 5, 6, 7, 8, 0)]},
]


def fixture_text(f):
    lines = ["hub %d" % f["hub"], "sync %d" % f["sync"]]
    if f["ref"]:
        lines.append("ref %d %d %d %d" % f["ref"])
    lines += ["bs %d %d %d %d %d %d %d" % b for b in f["bs"]]
    lines += ["hubline " + h for h in f["hubs"]] + ["point " + p for p in f["points"]]
    return "\n".join(lines) + "\n"


def main():
    writer = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        for n, f in enumerate(FIXTURES):
            path = os.path.join(d, "fixture%d.txt" % n)
            open(path, "w").write(fixture_text(f))
            ours = os.path.join(d, "system%d.ini" % n)
            wlan = os.path.join(d, "system_wlan%d.ini" % n)
            subprocess.run([writer, path, ours, wlan], check=True)
            for name, got, want in ((ours, open(ours, "rb").read(), system_ini(f)),
                                    (wlan, open(wlan, "rb").read(), system_wlan_ini(f))):
                if got != want:
                    for i, (a, b) in enumerate(zip(got.split(b"\r\n"), want.split(b"\r\n"))):
                        if a != b:
                            print("%s line %d:\n server: %r\n python: %r" % (os.path.basename(name), i + 1, a, b))
                            break
                    else:
                        print("%s: lengths differ (%d, %d)" % (name, len(got), len(want)))
                    return 1
    print("%d fixtures agree byte for byte" % len(FIXTURES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
