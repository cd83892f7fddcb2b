#!/usr/bin/env python3
# Stands in for the putty tools "pscp" and "plink" (installed under those names on PATH by the
# tests): records each run and acts on a simulated hub file system.
#
# Environment:
#   FAKE_PUTTY_DIR   runs are appended to calls.jsonl there, one JSON object per line: the tool,
#                    its arguments, and the password file's mode and text; while a file "hold"
#                    exists there the tool waits after recording (a copy that takes its time)
#   FAKE_HUB_ROOT    the hub's "/" ("//jep/logs/data.log" is FAKE_HUB_ROOT/jep/logs/data.log)
#   FAKE_PUTTY_EXIT  when set, the exit code of every run (nothing is copied or removed)
#
# pscp  [options] host:remote local   copies the hub file (exit 1 when it is missing)
# plink [options] host "rm <remote>"  removes the hub file (exit 1 when it is missing)
# Options taking a value: -l -pwfile -hostkey -P; an unknown option or "-pw" exits 2.
import json
import os
import stat
import sys
import time

tool = os.path.basename(sys.argv[0])
args = sys.argv[1:]
record_dir = os.environ["FAKE_PUTTY_DIR"]
hub_root = os.environ.get("FAKE_HUB_ROOT", "/nonexistent")

record = {"tool": tool, "args": args}
options = {}
rest = []
i = 0
while i < len(args):
    a = args[i]
    if a in ("-l", "-pwfile", "-hostkey", "-P"):
        options[a] = args[i + 1]
        i += 2
        continue
    if a in ("-batch", "-ssh"):
        options[a] = True
    elif a.startswith("-"):
        record["error"] = "unknown option " + a
    else:
        rest.append(a)
    i += 1

if "-pwfile" in options:
    path = options["-pwfile"]
    record["pwmode"] = oct(stat.S_IMODE(os.stat(path).st_mode))
    with open(path, encoding="utf-8") as f:
        record["password"] = f.read()
    record["password_in_env"] = bool(record["password"]) and any(record["password"] in v for v in os.environ.values())

with open(os.path.join(record_dir, "calls.jsonl"), "a", encoding="utf-8") as f:
    f.write(json.dumps(record) + "\n")

hold = os.path.join(record_dir, "hold")
deadline = time.monotonic() + 120
while os.path.exists(hold) and time.monotonic() < deadline:
    time.sleep(0.01)

if "error" in record:
    sys.exit(2)
if "FAKE_PUTTY_EXIT" in os.environ:
    sys.exit(int(os.environ["FAKE_PUTTY_EXIT"]))


def hub_path(remote):
    return os.path.join(hub_root, remote.lstrip("/"))


if tool == "pscp":
    if len(rest) != 2 or ":" not in rest[0]:
        sys.exit(2)
    source = hub_path(rest[0].split(":", 1)[1])
    if not os.path.isfile(source):
        sys.exit(1)
    with open(source, "rb") as src, open(rest[1], "wb") as dst:
        dst.write(src.read())
    sys.exit(0)

if tool == "plink":
    if len(rest) != 2 or not rest[1].startswith("rm "):
        sys.exit(2)
    target = hub_path(rest[1][3:])
    if not os.path.isfile(target):
        sys.exit(1)
    os.remove(target)
    sys.exit(0)

sys.exit(2)
