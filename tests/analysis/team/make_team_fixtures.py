#!/usr/bin/env python3
"""Writes team calculation records of session versions 149 and 150 (the layout of the group
record's team calculation, written by the group fixtures' writer) into fixtures/.

Run: python3 make_team_fixtures.py [--check] [folder]

Version numbers stay plain here; the C++ code names them cGroupVersion... (GroupTypes.h).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'model', 'group'))
import make_group_fixtures as g  # noqa: E402

def build():
    return {'team_calc_v%d.bin' % v: g.team_calculation(v) for v in (149, 150)}

if __name__ == '__main__':
    sys.exit(g.run(build(), sys.argv[1:]))
