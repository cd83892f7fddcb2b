#!/usr/bin/env python3
"""Independent check of a transponder's metabolic power.

Written from the published equivalent-slope model of accelerated running: a forward acceleration a
on flat ground costs what running up the slope ES = a/g costs, with the body weighing
EM = sqrt(a^2 + g^2)/g times more, and the energy cost of slope running is the polynomial
EC = 155.4 ES^5 - 30.4 ES^4 - 43.3 ES^3 + 46.3 ES^2 + 19.5 ES + C (J/kg/m). Power (W/kg) is
EC x EM x KT x v. With C = 3.6 and the terrain factor KT = 1.29 this is the 2010 model for field
sports. The acceleration is limited to -4.8 .. 6.2 m/s^2 first.

Usage: metabolic_power_check.py DUMP_PROGRAM
"""
import math
import subprocess
import sys

G = 9.81


def power(v, a, cost, factor):
    a = max(-4.8, min(6.2, a))
    es = a / G
    em = math.sqrt(a * a + G * G) / G
    ec = 155.4 * es ** 5 - 30.4 * es ** 4 - 43.3 * es ** 3 + 46.3 * es ** 2 + 19.5 * es + cost
    return ec * em * factor * v


# Reference values of the 2010 model (C = 3.6, KT = 1.29), three decimals.
PUBLISHED = {(4, 0): 18.576, (4, 2): 48.108, (4, -2): 9.524, (2, 3): 34.546, (5, 4): 119.979, (3, -4): 15.423}


def check(program, cost, factor):
    out = subprocess.run([program, repr(cost), repr(factor)], check=True, capture_output=True, text=True).stdout
    rows = [tuple(float(x) for x in line.split()) for line in out.splitlines() if line.strip()]
    assert len(rows) > 50, "too few rows"
    bad = 0
    for v, a, got in rows:
        want = power(v, a, cost, factor)
        if not math.isclose(got, want, rel_tol=1e-12, abs_tol=1e-12):
            print(f"cost {cost} factor {factor}: v={v} a={a}: program {got!r}, model {want!r}")
            bad += 1
    return rows, bad


def main():
    program = sys.argv[1]
    bad = 0
    for (v, a), want in PUBLISHED.items():
        got = round(power(v, a, 3.6, 1.29), 3)
        if got != want:
            print(f"model itself: ({v}, {a}) gives {got}, published {want}")
            bad += 1
    rows, b = check(program, 3.6, 1.29)
    bad += b
    table = {(v, a): p for v, a, p in rows}
    for (v, a), want in PUBLISHED.items():
        if round(table[(float(v), float(a))], 3) != want:
            print(f"program at 2010 constants: ({v}, {a}) gives {table[(float(v), float(a))]}, published {want}")
            bad += 1
    # The server's own constants: flat cost 4.0 and the default power factor 1.05.
    rows, b = check(program, 4.0, 1.05)
    bad += b
    table = {(v, a): p for v, a, p in rows}
    if not math.isclose(table[(5.0, 0.0)], 21.0, rel_tol=1e-12):
        print(f"(5, 0) at 4.0 / 1.05 gives {table[(5.0, 0.0)]}, expected 21.0")
        bad += 1
    if table[(0.0, 0.0)] != 0.0:
        print("standing still must cost nothing")
        bad += 1
    for v in (0.5, 2.0, 3.0, 4.0, 5.0, 7.5):
        if table[(v, 10.0)] != table[(v, 6.2)] or table[(v, -10.0)] != table[(v, -4.8)]:
            print(f"acceleration not limited at v={v}")
            bad += 1
    print(f"{bad} mismatches")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
