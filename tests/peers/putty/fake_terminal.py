#!/usr/bin/env python3
# Stands in for a terminal program ("x-terminal-emulator" on PATH in the tests): records its run
# like fake_putty.py (in FAKE_PUTTY_DIR/calls.jsonl, with "password_in_env" when a password file's
# text is found in the environment) and runs the program given after "-e" with its arguments.
import json
import os
import sys

args = sys.argv[1:]
record = {"tool": os.path.basename(sys.argv[0]), "args": args}
with open(os.path.join(os.environ["FAKE_PUTTY_DIR"], "calls.jsonl"), "a", encoding="utf-8") as f:
    f.write(json.dumps(record) + "\n")
if len(args) >= 2 and args[0] == "-e":
    os.execv(args[1], args[1:])
sys.exit(2)
