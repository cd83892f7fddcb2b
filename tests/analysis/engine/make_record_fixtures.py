#!/usr/bin/env python3
"""Writes calculation-record fixtures from the record's layout, independently of the C++ code.

For every session version that adds or drops a field, record_v<N>.bin holds a record as version N
stores it, and record_v<N>.expect the same calculation as the newest layout (version 170) holds it
after a calculation without analysis definition read it: the threshold block of a version below 150
stays at the reading calculation's zeros, AccelMinAccelTimeMS copies AccelMinSpeedTimeMS before
152, RecalculationNeeded is true before 150, and the values that older versions stored as 10-byte
x87 extended numbers (built here from mantissa and exponent) are doubles.

Every record holds the heart-rate, acceleration-zone, acceleration-action and sprint sections with
the fields their version stores (a possession code before 132 reads as a Boolean; fields a version
lacks read as 0), and the covered-area, heat-map, energy, impact, mechanical-work, HML-distance,
turning-load and game-speed sections from the version that stores each (mechanical work as x87
numbers before 157; HML times from 150; game speed from 150, its acceleration values from 160,
which an older record leaves at the reader's empty values).

Every record holds two ice-hockey actions, from 103 three shifts and from 119 four equestrian
items, each with the fields of its version; every record from 87 holds an agility block with two finished runs of two splits each (block
version 2, without decelerations, for 96 .. 119). The fuzz target of the record reader starts
from these records (its seeds: the version byte, then the record).
Run from this folder: python3 make_record_fixtures.py

Version numbers stay plain here; the C++ code names them cCalculationRecordVersion... (RecordValues.h).
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")
SEEDS = os.path.join(HERE, "..", "..", "..", "fuzz", "analysis", "engine", "corpus", "calculation_record")

VERSIONS = [80, 86, 87, 92, 93, 95, 96, 97, 100, 102, 103, 104, 105, 115, 116, 117, 118, 119, 120, 121,
            123, 131, 132, 136, 137, 143, 149, 150, 151, 152, 154, 155, 156, 157, 160, 166, 167, 170]
NEWEST = 170
# Values that older records store as extended numbers: 0.5, -1.25, 1e300, a double denormal
# (an ordinary number in the extended format) and infinity.
SPECIAL = [0.5, -1.25, 1e300, 2.0 ** -1070, math.inf]


def i8(v): return struct.pack("<b", v)
def i32(v): return struct.pack("<i", v)
def f64(v): return struct.pack("<d", v)
def boolean(v): return b"\x01" if v else b"\x00"


def text(s, legacy=False):
    if legacy:  # single-byte characters of the legacy code page, length without the top bit
        data = s.encode("cp1252")
        return i32(len(data)) + data
    data = s.encode("utf-16-le")
    return struct.pack("<I", 0x80000000 | (len(data) // 2)) + data


def extended(v):
    """The 10-byte x87 form: 64-bit mantissa with its integer bit, then sign and 15-bit exponent."""
    sign = 0x8000 if math.copysign(1.0, v) < 0 else 0
    if math.isinf(v):
        return struct.pack("<QH", 1 << 63, sign | 0x7FFF)
    if v == 0:
        return struct.pack("<QH", 0, sign)
    m, e = math.frexp(abs(v))            # v = m * 2**e, 0.5 <= m < 1
    mantissa = int(m * 2 ** 64)          # exact: m has at most 53 significant bits
    return struct.pack("<QH", mantissa, sign | (e - 1 + 16383))


def real(v, version):
    return f64(v) if version >= 157 else extended(v)


class Speed:
    def __init__(self, zone_type, seed):
        self.zone_type = zone_type
        self.total_time = 12340 + seed
        self.max_speed = 7.25
        self.max_fifa = 6.5
        self.distance = 45678.5
        self.prev = 1
        self.athlete_max = 8.5
        self.bins = [(0.0, 4.0, "Langsam", 1.0, 0x00FF00, 10000, 20000.25, 3, [(6000, 12000.5), (4000, 8000.0)]),
                     (4.0, 100.0, "Schnell \u00e9", 2.5, 0x0000FF, 2340, 25678.25, 2, [(2340, 25678.25), (0, 0.0)])]

    def write(self):
        b = i32(self.total_time) + f64(self.max_speed) + f64(self.max_fifa) + f64(self.distance)
        b += i32(self.prev) + i8(self.zone_type) + f64(self.athlete_max)
        b += i32(len(self.bins)) + i32(len(self.bins[0][8]))
        for lo, hi, desc, weight, color, time, dist, count, fatigue in self.bins:
            b += f64(lo) + f64(hi) + text(desc) + f64(weight) + i32(color) + i32(time) + f64(dist) + i32(count)
            for t, d in fatigue:
                b += i32(t) + f64(d)
        return b


class Heart:
    """The heart-rate section: HITimeInMS from version 123."""
    def __init__(self, seed):
        self.total_time = 54321 + seed
        self.average = 141.5
        self.ints = [172, 131, 118, 640000, 700000, 755000, 24, 31, 88, 191, 320000]
        self.bins = [(60.0, 150.0, 0x00FF00, "Ruhe", 1.0, 40000, 80000.5, 4),
                     (150.0, 250.0, 0x0000FF, "Hoch \u00fc", 3.0, 14321, 60000.25, 2)]
        self.hi_time = 4321

    def write(self, version):
        b = i32(self.total_time) + f64(self.average) + b"".join(i32(v) for v in self.ints)
        b += i32(len(self.bins))
        for lo, hi, color, desc, weight, time, dist, count in self.bins:
            b += f64(lo) + f64(hi) + i32(color) + text(desc) + f64(weight) + i32(time) + f64(dist) + i32(count)
        if version >= 123:
            b += i32(self.hi_time)
        return b


def accel_bins(bins):
    b = i32(len(bins))
    for lo, hi, desc, color, weight, time, dist, count in bins:
        b += f64(lo) + f64(hi) + text(desc) + i32(color) + f64(weight) + i32(time) + f64(dist) + i32(count)
    return b


class AccelZones:
    def __init__(self):
        self.accel = [(0.0, 2.0, "Leicht", 0x10, 1.0, 5000, 9000.5, 6), (2.0, 50.0, "Stark", 0x20, 2.0, 700, 1500.0, 3)]
        self.decel = [(0.0, 3.0, "Bremsen", 0x30, 1.5, 2500, 4000.25, 5)]

    def write(self):
        b = boolean(True) + accel_bins(self.accel) + i32(1) + i32(5700) + i32(2500) + f64(4.75)
        return b + accel_bins(self.decel) + i32(-1) + f64(-5.25)


class Action:
    def __init__(self, k):
        self.start, self.end = 10000 * k + 5, 10000 * k + 805
        self.max_accel, self.max_speed, self.min_speed = 2.5 + k, 6.5, 1.25 + k
        self.distance, self.index, self.category = 3456.5 + k, 0.75, k + 1
        self.cum_dist, self.clock, self.on_field, self.effective = 120.5 * k, k % 2 == 0, 800, 790 - k

    def write(self, version):
        b = i32(self.start) + i32(self.end) + f64(self.max_accel) + f64(self.max_speed)
        if version >= 100:
            b += f64(self.min_speed)
        b += f64(self.distance) + f64(self.index) + i32(self.category)
        if version >= 116:
            b += f64(self.cum_dist)
        if version >= 143:
            b += boolean(self.clock) + i32(self.on_field) + i32(self.effective)
        return b

    def as_read(self, version):
        a = Action(0)
        a.__dict__.update(self.__dict__)
        if version < 100:
            a.min_speed = 0.0
        if version < 116:
            a.cum_dist = 0.0
        if version < 143:
            a.clock, a.on_field, a.effective = False, 0, 0
        return a


class AccelActions:
    def __init__(self, seed):
        self.episode = (123400, 124000, -1, 3.25, 5.5, 2222.5)
        self.speed = Speed(0, seed + 7)
        self.accelerations = [Action(1), Action(2)]
        self.decelerations = [Action(3)]

    def write(self, version):
        first, last, accel, max_accel, max_speed, distance = self.episode
        b = i32(first) + i32(last) + i32(accel) + f64(max_accel) + f64(max_speed) + f64(distance)
        b += self.speed.write()
        for actions in (self.accelerations, self.decelerations):
            b += i32(len(actions)) + b"".join(a.write(version) for a in actions)
        return b

    def as_read(self, version):
        r = AccelActions(0)
        r.__dict__.update(self.__dict__)
        r.accelerations = [a.as_read(version) for a in self.accelerations]
        r.decelerations = [a.as_read(version) for a in self.decelerations]
        return r


class Sprint:
    def __init__(self, k):
        self.doubles1 = [7.5 + k, 7.25 + k, 3.5, 2.25]  # max speed, max FIFA speed, max acceleration, last speed
        self.ints1 = [60000 * k + 15, 60000 * k + 4015, 1500 + k]  # start, end, HID time
        self.doubles2 = [25000.5 + k, 9000.25]  # sprint distance, HID distance
        self.ints2 = [2200 + k, 165, 60000 * k - 985]  # sprint time, heart rate, acceleration start
        self.doubles3 = [4.125, 11.5 + k]  # speed index, ETL index
        self.category = 2 + k
        self.start_pos = (-12.5 - k, 3.25)
        self.end_and_direction = (10.5, -4.75, 1.5 - k)
        self.zones = (2 - k, 7 + k, 11)  # play direction, start zone, end zone
        self.cum_dist = 1234.567 * (k + 1)
        self.possession = (1500, 2500)
        self.code = 3 if k == 0 else 2  # possession code of versions 121 .. 131
        self.start_possession = self.code in (1, 3)
        self.clock, self.on_field, self.effective = k == 0, 4000, 3990 - k

    def write(self, version):
        b = b"".join(f64(v) for v in self.doubles1) + b"".join(i32(v) for v in self.ints1)
        b += b"".join(f64(v) for v in self.doubles2) + b"".join(i32(v) for v in self.ints2)
        b += b"".join(f64(v) for v in self.doubles3) + i32(self.category)
        if version >= 115:
            b += f64(self.start_pos[0]) + f64(self.start_pos[1])
        if version >= 131:
            b += b"".join(f64(v) for v in self.end_and_direction)
        if version >= 132:
            b += b"".join(i32(v) for v in self.zones)
        if version >= 116:
            b += f64(self.cum_dist)
        if version >= 121:
            b += i32(self.possession[0]) + i32(self.possession[1])
            b += struct.pack("<B", self.code) if version < 132 else boolean(self.start_possession)
        if version >= 143:
            b += boolean(self.clock) + i32(self.on_field) + i32(self.effective)
        return b

    def as_read(self, version):
        s = Sprint(0)
        s.__dict__.update(self.__dict__)
        if version < 115:
            s.start_pos = (0.0, 0.0)
        if version < 131:
            s.end_and_direction = (0.0, 0.0, 0.0)
        if version < 132:
            s.zones = (0, 0, 0)
        if version < 116:
            s.cum_dist = 0.0
        if version < 121:
            s.possession = (0, 0)
            s.start_possession = False
        if version < 143:
            s.clock, s.on_field, s.effective = False, 0, 0
        return s


class Sprints:
    def __init__(self):
        self.total_distance = 98765.5
        self.sprints = [Sprint(0), Sprint(1)]

    def write(self, version):
        return f64(self.total_distance) + i32(len(self.sprints)) + b"".join(s.write(version) for s in self.sprints)

    def as_read(self, version):
        r = Sprints()
        r.total_distance = self.total_distance
        r.sprints = [s.as_read(version) for s in self.sprints]
        return r


def covered_area():
    return i32(-54000) + i32(-36000) + f64(1234.0) + i32(53000) + i32(60000) + i32(35000)


def heat_map():
    cells = [100, 0, 250, 7, 0, 30010]
    return i32(3) + i32(2) + b"".join(i32(c) for c in cells)


def energy():
    bins = [(0.0, 10.0, "Niedrig", 0x00FF00, 1.0, 40000, 120000.5, 200000.25, 3),
            (10.0, 50.0, "Hoch \u00df", 0x0000FF, 2.5, 5000, 30000.0, 150000.0, 2)]
    b = i32(len(bins))
    for lo, hi, desc, color, weight, time, dist, joules, count in bins:
        b += f64(lo) + f64(hi) + text(desc) + i32(color) + f64(weight) + i32(time) + f64(dist) + f64(joules) + i32(count)
    return b + i32(1) + f64(350000.25) + f64(4.25) + i32(45000)


def impacts():
    b = i32(2)
    for k in range(2):
        b += i32(1000 * k + 10) + i32(1000 * k + 250) + f64(3.5 + k) + f64(6.25) + f64(0.75) + f64(4.5 - k)
        b += f64(0.0) + i32(k + 1)
    return b


class MechanicalWork:
    def __init__(self, k):
        self.accel, self.decel = SPECIAL[(k + 3) % 5], SPECIAL[(k + 4) % 5]
        self.times = (4200, 3900)

    def write(self, version):
        return real(self.accel, version) + i32(self.times[0]) + real(self.decel, version) + i32(self.times[1])


class HML:
    def __init__(self):
        self.doubles = [5.5, 2.75, 11.5, 9.5, 76543.25]
        self.times = (23000, 120)

    def write(self, version):
        b = b"".join(f64(v) for v in self.doubles)
        if version >= 150:
            b += i32(self.times[0]) + i32(self.times[1])
        return b


def turning_load():
    return f64(812.5) + f64(400.25) + f64(412.25)


class GameSpeedValues:
    def __init__(self, seed):
        self.peak, self.stamina = 95.5 + seed, 88.25 + seed
        self.values = [7.5 - 0.5 * i + seed for i in range(10)]
        self.references = [8.0 - 0.5 * i for i in range(10)]
        self.recalculate = seed % 2 == 1

    @staticmethod
    def empty():
        g = GameSpeedValues(0)
        g.peak = g.stamina = 0.0
        g.values = [0.0] * 10
        g.references = [0.0] * 10
        g.recalculate = True
        return g

    def write(self):
        b = f64(self.peak) + f64(self.stamina) + i32(len(self.values))
        b += b"".join(f64(v) for v in self.values) + b"".join(f64(v) for v in self.references)
        return b + boolean(self.recalculate)


class GameSpeed:
    def __init__(self):
        self.sections = [GameSpeedValues(k) for k in range(4)]  # distance, heart rate, HID, acceleration

    def write(self, version):
        return b"".join(g.write() for g in self.sections[:4 if version >= 160 else 3])

    def as_read(self, version):
        r = GameSpeed()
        r.sections = list(self.sections)
        if version < 160:
            r.sections[3] = GameSpeedValues.empty()
        return r


class IceAction:
    """An ice-hockey action: its clock flag and effective time from 142, its time on the field from 143."""
    def __init__(self, k):
        self.doubles = [8.5 + k, 3.25, 6.75]  # max speed, max acceleration, last speed
        self.start, self.end = 5000 * k + 100, 5000 * k + 1300
        self.distance = 9100.5 + k
        self.accel_start, self.category = 5000 * k + 50, k + 2
        self.clock, self.effective, self.on_field = k % 2 == 1, 1100 - k, 1200

    def write(self, version):
        b = b"".join(f64(v) for v in self.doubles) + i32(self.start) + i32(self.end) + f64(self.distance)
        b += i32(self.accel_start) + i32(self.category)
        if version >= 142:
            b += boolean(self.clock) + i32(self.effective)
        if version >= 143:
            b += i32(self.on_field)
        return b

    def as_read(self, version):
        a = IceAction(0)
        a.__dict__.update(self.__dict__)
        if version < 142:
            a.clock, a.effective = True, self.end - self.start
        if version < 143:
            a.on_field = a.effective
        return a


class IceHockey:
    """Actions (a section of every version) and shifts (from 103: 24 bytes each, kind as a byte)."""
    def __init__(self):
        self.actions = [IceAction(0), IceAction(1)]
        self.shifts = [(1, 0, 1000, 50000, 60000, 1000000), (1, 1, 61000, 0, 90000, 1060000),
                       (2, 2, 151000, 45000, 120000, 1120000)]

    def write_actions(self, version):
        return i32(len(self.actions)) + b"".join(a.write(version) for a in self.actions)

    def write_shifts(self):
        b = i32(len(self.shifts))
        for number, kind, begin, effective, absolute, game in self.shifts:
            b += i32(number) + struct.pack("<bBBB", kind, 0, 0, 0) + i32(begin) + i32(effective) + i32(absolute)
            b += i32(game)
        return b

    def as_read(self, version):
        r = IceHockey()
        r.actions = [a.as_read(version) for a in self.actions]
        return r


class Equestrian:
    """Items: kind, peak time and peak (thousandths) from 122, distance to the obstacle from 127."""
    def __init__(self):
        self.items = [(1000, 1250, 0, 1100, 2.75, 0), (1250, 1800, 1, 1800, 0.0, 0), (1800, 2900, 2, 2900, 0.0, 1432),
                      (2900, 3050, 12, 3000, 3.125, 0)]

    def write(self, version):
        b = i32(len(self.items))
        for start, end, kind, peak_time, peak, distance in self.items:
            b += i32(start) + i32(end)
            if version >= 122:
                b += i32(kind) + i32(peak_time) + i32(round(peak * 1000))
            if version >= 127:
                b += i32(distance)
        return b

    def as_read(self, version):
        r = Equestrian()
        if version < 122:
            r.items = [(s, e, 1, 0, 0.0, 0) for s, e, _, _, _, _ in self.items]
        elif version < 127:
            r.items = [i[:5] + (0,) for i in self.items]
        return r


class AgilityRun:
    """A finished agility run with its splits; MaxDecel only in blocks of version 3 and later."""
    def __init__(self, k, definition):
        self.definition = definition
        self.number, self.entry, self.duration = k + 1, 30000 * k + 1234, 8765 + k
        self.doubles = [41.5 + k, 4.75, 7.25, 0.5, 3.125]  # distance, average and max speed, index, max accel
        self.max_decel = -4.5 - k
        self.crossings = [(4.25, 20.5, 2.5, -3.25, 4321, 30000 * k + 1234, 6.5, 30000 * k + 5555, 2),
                          (5.0, 21.0, 1.5, -2.0, 4444, 30000 * k + 5555, 7.0, 30000 * k + 9999, 3)]

    def write(self, block):
        d = self.doubles
        b = i32(self.number) + i32(self.entry) + i32(self.duration) + b"".join(f64(v) for v in d)
        if block > 2:
            b += f64(self.max_decel)
        b += i32(len(self.crossings))
        for avg, dist, acc, dec, dur, entry, top, at, line in self.crossings:
            b += f64(avg) + f64(dist) + f64(acc) + (f64(dec) if block > 2 else b"")
            b += i32(dur) + i32(entry) + f64(top) + i32(at) + i32(line)
        return b

    def as_read(self, block):
        """Read by a calculation without a dataset: no definition, no lines."""
        r = AgilityRun(0, 0)
        r.__dict__.update(self.__dict__)
        r.definition = 0
        r.max_decel = self.max_decel if block > 2 else 0.0
        r.crossings = [c[:3] + ((c[3] if block > 2 else 0.0),) + c[4:8] + (0,) for c in self.crossings]
        return r


class Agility:
    """The agility block: its version (stored from 96, 3 before), then sections of finished runs."""
    def __init__(self, version):
        self.block = 3 if version < 96 or version >= 120 else 2
        self.sections = [[AgilityRun(0, 11), AgilityRun(1, 12)], []] if version >= 87 else []

    def write(self, version):
        b = i32(self.block) if version >= 96 else b""
        b += i32(len(self.sections))
        for runs in self.sections:
            b += i32(len(runs)) + b"".join(i32(run.definition) + run.write(self.block) for run in runs)
        return b

    def as_read(self):
        r = Agility(NEWEST)
        r.sections = [[run.as_read(self.block) for run in runs] for runs in self.sections]
        return r


class Record:
    def __init__(self, version):
        k = VERSIONS.index(version)
        self.version = version
        self.calculation_id = 500 + version
        self.bad_data = version % 2 == 1
        self.bad_hb = True
        self.analyse_id = 3
        self.exercise_id = 0x1A
        self.game_name = "Spiel \u00c4" if version < 100 else "Spiel \u00c4 \u263a"
        self.legacy_text = version < 100
        self.group_id = 5
        self.team_name = "Heim"
        self.part_id = 2
        self.part_name = "2. Halbzeit"
        self.end = 650000
        self.start = 1025
        self.fatigue = 300000
        self.time_frame = 10
        self.zones = (2, 1, 0)  # speed, heart rate, acceleration zone classes
        self.eccrf = 4.25
        self.hr_only_1min = True
        self.hr_before, self.hr_after = 30000, 10000
        self.thresholds = self.threshold_values(version)
        self.speed_abs = Speed(0, version)
        self.speed_rel = Speed(1, version + 1)
        self.etl = (SPECIAL[k % 5], 8000 + version)
        self.distance = (SPECIAL[(k + 1) % 5], 7000 + version, SPECIAL[(k + 2) % 5])
        self.recalculation_needed = False
        self.heart = Heart(version)
        self.accel_zones = AccelZones()
        self.accel_actions = AccelActions(version)
        self.sprints = Sprints()
        self.mechanical = MechanicalWork(k)
        self.hml = HML()
        self.game_speed = GameSpeed()
        self.impacts = self.turning = self.shifts = True
        self.agility = Agility(version)
        self.ice_hockey = IceHockey()
        self.equestrian = Equestrian()

    @staticmethod
    def threshold_values(version):
        # name, type, value: the block in record order (MaxValidAccel twice).
        return [("MaxValidAccel", "d", 9.5), ("MaxValidSpeed", "d", 11.5), ("SprintShowInvalid", "b", True),
                ("AccelMinAccel", "d", 2.5), ("SprintMaxStandingSpeed", "d", 1.5),
                ("SprintMinStandingTimeMS", "i", 1200), ("AccelMinSpeedTimeMS", "i", 300),
                ("AccelMinAccelTimeMS", "i", 450), ("SprintMinSprintTimeMS", "i", 1000),
                ("AccelMinSpeed", "d", 0.5), ("MaxValidAccel", "d", 9.5), ("SprintMinSprintSpeed", "d", 7.0),
                ("IcehockeyActionMinSpeed", "d", 3.0), ("IcehockeyActionMinAccelTime", "i", 200),
                ("IcehockeyActionMinDeltaSpeed", "d", 1.25), ("IcehockeyActionMaxTime", "i", 4000),
                ("IcehockeyActionMinAccel", "d", 2.0), ("IcehockeyActionMinTime", "i", 500),
                ("IcehockeyActionMinDecel", "d", -2.0), ("GallopMinThresholdMS", "i", 80),
                ("GallopMinDurationMS", "i", 2000), ("GallopMinImpact", "d", 1.75),
                ("GallopMinDistObstacleMM", "i", 3000), ("HMLDistMinAccel", "d", 2.75),
                ("HMLDistMinSpeed", "d", 5.5), ("SplitAccelAndDecel", "b", True),
                ("IcehockeyShiftsTransitionDistanceOut", "i", 1500),
                ("IcehockeyShiftsTransitionDistanceIn", "i", 2500), ("IcehockeyShiftsTransitionTime", "i", 1800),
                ("SprintMinHIDSpeed", "d", 5.6), ("SplitDecelBins", "b", True), ("HeatmapResolution", "i", 2)]

    def as_read(self):
        """The same calculation after a definition-less calculation read this version."""
        r = Record(self.version)
        r.__dict__.update(self.__dict__)
        v = self.version
        r.version = NEWEST
        r.legacy_text = False
        if v < 93:
            r.bad_data = False
            r.analyse_id = 0
        if v < 97:
            r.bad_hb = False
        if v < 150:
            r.thresholds = [(n, t, 0 if t != "b" else False) for n, t, _ in self.thresholds]
            r.recalculation_needed = True
        elif v < 152:
            ms = dict((n, val) for n, _, val in self.thresholds)["AccelMinSpeedTimeMS"]
            r.thresholds = [(n, t, ms if n == "AccelMinAccelTimeMS" else val) for n, t, val in self.thresholds]
        if v < 155:
            r.speed_rel = None
        if v < 137:
            r.distance = None
        if v < 123:
            r.heart = Heart(self.version)
            r.heart.hi_time = 0
        r.accel_actions = self.accel_actions.as_read(v)
        r.sprints = self.sprints.as_read(v)
        r.impacts = v >= 105
        r.mechanical = self.mechanical if v >= 117 else None
        if v < 118:
            r.hml = None
        elif v < 150:
            r.hml = HML()
            r.hml.times = (0, 0)
        r.turning = v >= 120
        r.agility = self.agility.as_read()
        r.ice_hockey = self.ice_hockey.as_read(v)
        r.equestrian = self.equestrian.as_read(v) if v >= 119 else None
        r.shifts = v >= 103
        r.game_speed = self.game_speed.as_read(v) if v >= 150 else None
        return r

    def write(self):
        return self.write_head() + self.write_figures()

    def write_head(self):
        """Everything before the sprint count."""
        v = self.version
        b = i32(self.calculation_id)
        if v >= 93:
            b += boolean(self.bad_data)
        if v >= 97:
            b += boolean(self.bad_hb)
        if v >= 93:
            b += i32(self.analyse_id)
        b += i32(self.exercise_id) + text(self.game_name, self.legacy_text)
        b += i32(self.group_id) + text(self.team_name, self.legacy_text)
        b += i32(self.part_id) + text(self.part_name, self.legacy_text)
        b += i32(self.end) + i32(self.start) + i32(self.fatigue) + i32(self.time_frame)
        b += b"".join(i8(z) for z in self.zones)
        if v < 167:
            b += i8(-7)  # the spare byte of older versions
        b += f64(self.eccrf) + boolean(self.hr_only_1min) + i32(self.hr_before) + i32(self.hr_after)
        if v >= 150:
            for name, kind, value in self.thresholds:
                if name == "AccelMinAccelTimeMS" and v < 152:
                    continue
                b += {"d": f64, "i": i32, "b": boolean}[kind](value)
        return b

    def write_figures(self):
        v = self.version
        b = i32(1) + self.sprints.write(v)  # one sprint section
        # speed (absolute), speed (relative) from 155, heart rate, acceleration zones, acceleration
        # actions, ice-hockey actions, ETL, covered area, heat map, energy
        b += boolean(True) + self.speed_abs.write()
        if v >= 155:
            b += boolean(self.speed_rel is not None)
            if self.speed_rel is not None:
                b += self.speed_rel.write()
        b += boolean(True) + self.heart.write(v)
        b += boolean(True) + self.accel_zones.write()
        b += boolean(True) + self.accel_actions.write(v)
        b += boolean(True) + self.ice_hockey.write_actions(v)
        b += boolean(True) + real(self.etl[0], v) + i32(self.etl[1])
        b += boolean(True) + covered_area() + boolean(True) + heat_map() + boolean(True) + energy()
        if v >= 87:
            b += self.agility.write(v)
        if v >= 103:
            b += boolean(self.shifts) + (self.ice_hockey.write_shifts() if self.shifts else b"")
        if v >= 105:
            b += boolean(self.impacts) + (impacts() if self.impacts else b"")
        if v >= 117:
            b += boolean(self.mechanical is not None) + (self.mechanical.write(v) if self.mechanical else b"")
        if v >= 118:
            b += boolean(self.hml is not None) + (self.hml.write(v) if self.hml else b"")
        if v >= 119:
            b += boolean(self.equestrian is not None) + (self.equestrian.write(v) if self.equestrian else b"")
        if v >= 120:
            b += boolean(self.turning) + (turning_load() if self.turning else b"")
        if v >= 137:
            b += boolean(self.distance is not None)
            if self.distance is not None:
                b += real(self.distance[0], v) + i32(self.distance[1])
                b += real(self.distance[2], v)  # possession distance from 132
        if v >= 150:
            b += boolean(self.game_speed is not None) + (self.game_speed.write(v) if self.game_speed else b"")
            b += boolean(self.recalculation_needed)
        return b


def main():
    os.makedirs(OUT, exist_ok=True)
    for v in VERSIONS:
        rec = Record(v)
        with open(os.path.join(OUT, "record_v%d.bin" % v), "wb") as f:
            f.write(rec.write())
        with open(os.path.join(OUT, "record_v%d.expect" % v), "wb") as f:
            f.write(rec.as_read().write())
    os.makedirs(SEEDS, exist_ok=True)
    for name in sorted(os.listdir(OUT)):
        if name.endswith(".bin"):
            version = int(name[len("record_v"):].split("_")[0].split(".")[0])
            with open(os.path.join(OUT, name), "rb") as f, open(os.path.join(SEEDS, name[:-4]), "wb") as seed:
                seed.write(struct.pack("<B", version - 80) + f.read())
    newest = Record(NEWEST).write()
    assert newest.count(f64(9.5)) >= 2, "MaxValidAccel stands twice in the threshold block"


if __name__ == "__main__":
    main()
