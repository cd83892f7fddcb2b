#!/usr/bin/env python3
"""Independent check of the energy figure's metabolic power per step.

The power comes from the published equivalent-slope model of accelerated running, written once
for the data core's check (tests/model/figures/metabolic_power_check.py, reused here), with the
athlete's flat energy cost and the field's power factor, and is limited to the dataset's largest
power.

Usage: engine_energy_check.py DUMP_PROGRAM
"""
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model", "figures"))
from metabolic_power_check import power  # noqa: E402


def main():
    program = sys.argv[1]
    bad = 0
    capped = 0
    for cost, factor, limit in ((4.5, 1.05, 50.0), (3.6, 1.29, 30.0), (4.0, 1.0, 1000.0)):
        out = subprocess.run([program, repr(cost), repr(factor), repr(limit)], check=True, capture_output=True,
                             text=True).stdout
        rows = [tuple(float(x) for x in line.split()) for line in out.splitlines() if line.strip()]
        assert len(rows) == 96, "expected 96 rows, got %d" % len(rows)
        for v, a, got in rows:
            model = power(v, a, cost, factor)
            want = min(model, limit)
            capped += model > limit
            if not math.isclose(got, want, rel_tol=1e-12, abs_tol=1e-12):
                print(f"cost {cost} factor {factor} limit {limit}: v={v} a={a}: figure {got!r}, model {want!r}")
                bad += 1
    if capped == 0:
        print("no step reached the limit")
        bad += 1
    print(f"{bad} mismatches")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
