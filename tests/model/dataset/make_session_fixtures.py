#!/usr/bin/env python3
"""Writes whole session files, field by field from the file layout, into fixtures/sessions/.

Every file of the version list holds the same session where its version allows: the header
values below, three transponders (two stored with the same id, one antenna id below 20 and one
beyond the antenna map; before 77 in the 100-slot layout), a group, a marker, two old exercises
(24 to 41), an event, a playlist, a video stream, a stitch file, a game, possession frames and
external ones, a camera track, the game clock, viewer options, the wall-clock table and the
GameOn GUID. The items are the records of the record fixtures (make_record_fixtures.py and the
group, transponder and field generators it shares); the test reads each file and checks what its
version carries.

Also written: the file of an empty dataset in the newest layout (golden bytes), and files whose
header claims far more session time than they hold.

Run: python3 make_session_fixtures.py [--check] [folder]

Version numbers stay plain here; the C++ code names them cSessionFileVersion... (SessionFile.h).
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'recstream'))
sys.path.insert(0, os.path.join(HERE, '..', 'field'))
import make_record_fixtures as records  # noqa: E402
import make_fixtures as transponders    # noqa: E402
import make_field_fixtures as fields    # noqa: E402

groups = records.groups
i32, u8, u16, u32, f64, i64 = records.i32, records.u8, records.u16, records.u32, records.f64, records.i64
ustr, astr = records.ustr, records.astr

def text(v, s):
    return ustr(s) if v > 35 else astr(s)

# ---- the session ---------------------------------------------------------------------------------

LAST_EVENT, LAST_GROUP, LAST_MARKER, LAST_VIDEO = 21, 12, 6, 3
LAST_STITCH, LAST_VISUALISATION, LAST_VIEWER = 2, 502, 2
TIMESTAMP = 45000.5                 # 15 March 2023, 12:00
SYNC_JEP, SYNC_NTP = 123456, 45000.25
DATABASE_ID = 4711
GUID = '{1A2B3C4D-5E6F-4A0B-9C1D-2E3F4A5B6C7D}'
FIRST_TICK = 3000000
DURATION = 100000
SPORT_NEW, SPORT_OLD = 6, 4         # ice hockey: ordinal 6, number 4 in 42..58
NAME_REPRESENTING = 4               # last name first
EXTERNAL_ID = 'ext-ds'
DATA_SOURCE = 5                     # ZXY (dscZXY)
ALGORITHM, SENSITIVITY, OLD_SENSITIVITY = 3, 60, 605   # 605 div 10 = 60 before 13
HEARTBEAT_INTERVAL, DISTANCE_INTERVAL, SPEED_FRAME = 4000, 30, 500
RECORDING_TYPE, MAX_POWER = 2, 55.5
TEMPERATURE, HUMIDITY, WIND_SPEED, WIND_DIRECTION, CLOUDS = 18, 65, 4.5, 270, 40
BEGIN_TRAINING, END_TRAINING, WEATHER = 0.5, 0.5625, 'sunny'
ANALYZE_DEF = 9
TEAM_NAME, TEAM_EXTERNAL, TEAM_SYSTEM = 'Ajax', 'team-ext', 'team-sys'
GAMEON_GUID = '{0F1E2D3C-4B5A-4968-8776-655443322110}'
BALL_FRAMES = [(7, 1, 0, 1), (8, 2, 1, 1), (0, 0, 0, 0)]
BALL_FRAME_MS = 40
EXTERNAL_FRAMES = [(3, 12, 0, 1), (3, 12, 2, 0)]
EXTERNAL_RATE = 25

# Transponders of the counted layout: TPid, vest id, antennas (the rest of the record is the
# transponder generator's).
COUNTED = [(7, '10', (1001, 1002, 1003, 1004)), (7, 'A', (15, 0, 0, 0)), (3, '2', (20000, 1103, 0, 0))]
SLOTS = (3, 7)   # slots of the old layout that hold a transponder

def transponder(v, tpid=None, vest=None, antennas=None):
    rec = transponders.record(v)
    if v >= 77 and tpid is not None:
        old = i32(7) + transponders.string('V7', v) + b''.join(u16(a) for a in (1001, 1002, 1003, 1004))
        assert rec.startswith(old)
        rec = i32(tpid) + transponders.string(vest, v) + b''.join(u16(a) for a in antennas) + rec[len(old):]
    return rec

def transponder_section(v):
    if v >= 77:
        return i32(len(COUNTED)) + b''.join(transponder(v, *t) for t in COUNTED)
    out = i32(-5) if v >= 15 else b''   # a stored count that means nothing
    for s in range(100):
        out += u8(1) + transponder(v) if s in SLOTS else u8(0)
    return out

def position_settings(v):
    if v >= 15:
        out = u8(ALGORITHM) + i32(SENSITIVITY)
        if v <= 27:
            out += u8(1) + i32(2) + u8(3) + i32(4)        # read and ignored
        return out + i32(HEARTBEAT_INTERVAL)
    if v == 14:
        return u8(9) + i32(1) + i32(2) + i32(3) + i32(HEARTBEAT_INTERVAL)   # 9 becomes 3
    out = b''
    if v >= 8: out += i32(77)
    if v >= 10: out += i32(HEARTBEAT_INTERVAL)
    if v >= 12: out += i32(OLD_SENSITIVITY)
    return out

def header(v, duration=DURATION):
    out = b'YUFDS' + u8(v)
    if v >= 20: out += i32(LAST_EVENT) + i32(LAST_GROUP) + i32(0) + i32(LAST_MARKER) + i32(LAST_VIDEO)
    if v >= 56: out += i32(LAST_STITCH)
    if v >= 94: out += i32(LAST_VISUALISATION) + i32(LAST_VIEWER)
    out += f64(TIMESTAMP)
    if v >= 129: out += i32(SYNC_JEP) + f64(SYNC_NTP)
    if v >= 107: out += i32(DATABASE_ID)
    if v >= 110: out += ustr(GUID)
    if v >= 74: out += u32(FIRST_TICK)
    out += i32(duration)
    if v >= 41: out += u8(1)
    if v >= 42: out += i32(SPORT_OLD if v <= 58 else SPORT_NEW)
    if v >= 54: out += i32(NAME_REPRESENTING)
    if v >= 141: out += ustr(EXTERNAL_ID)
    if v >= 139: out += i32(DATA_SOURCE)
    out += position_settings(v)
    if v >= 18: out += i32(DISTANCE_INTERVAL)
    if v >= 29: out += i32(SPEED_FRAME)
    if v >= 35: out += u8(1)
    if v >= 58: out += i32(RECORDING_TYPE)
    if v >= 78: out += f64(MAX_POWER)
    if v >= 124: out += u8(1) + i32(TEMPERATURE) + i32(HUMIDITY)
    if v >= 128: out += f64(WIND_SPEED) + i32(WIND_DIRECTION) + i32(CLOUDS)
    if v >= 126: out += f64(BEGIN_TRAINING) + f64(END_TRAINING) + ustr(WEATHER)
    if v >= 145: out += records.match_info_record()
    if v >= 166: out += i32(ANALYZE_DEF)
    if 11 <= v <= 25:
        out += i32(2) + f64(1.0) + f64(2.0) + text(v, 'a') + f64(3.0) + f64(4.0) + text(v, 'b')
    if v >= 80: out += u8(0)         # indexes up to date
    if v >= 86: out += text(v, TEAM_NAME)
    if v >= 147: out += ustr(TEAM_EXTERNAL)
    if v >= 148: out += ustr(TEAM_SYSTEM)
    if v >= 3: out += fields.field_record(27)
    if v >= 87: out += u8(3) + i32(0)   # agility definitions: none
    return out

def old_exercises(v):
    child = i32(9) + text(v, 'Rondo') + i32(2000) + i32(4000) + i32(5) + groups.member_set([3])
    if v >= 30: child += i32(8)     # under exercise 8
    return i32(2) + records.exercise_record(v) + child

def game_clock(v):
    if v >= 154: return i32(7) + i32(1) + i32(1500) + u32(0x00012345)
    if v >= 111: return i32(1) + i32(1500) + u32(0x00012345)
    return i32(3) + u32(0) + u32(0x00012345) + u32(0x00012345)   # one word per 100 ms

def ball_frames(frames):
    return b''.join(bytes(f) for f in frames)

def session(v, duration=DURATION):
    out = header(v, duration)
    out += transponder_section(v)
    out += i32(1) + groups.group_record(v)
    out += i32(1) + records.marker_record(v)
    if 24 <= v <= 41: out += old_exercises(v)
    if v >= 17:
        out += i32(1) + records.event_record(v)
        if v >= 144: out += u8(1)   # events modified
    if v >= 81: out += i32(1) + records.playlist_record(v)
    if v >= 9: out += i32(1) + records.video_stream_record(v)
    if v >= 56: out += i32(1) + records.stitch_file_record()
    if v >= 19: out += i32(0)
    if v >= 33: out += i32(1) + records.game_record(v)
    if v >= 49: out += i32(len(BALL_FRAMES)) + i32(BALL_FRAME_MS) + ball_frames(BALL_FRAMES)
    if v >= 140: out += i32(len(EXTERNAL_FRAMES)) + i32(EXTERNAL_RATE) + ball_frames(EXTERNAL_FRAMES)
    if v >= 51: out += i32(1) + records.camera_record(v)
    if v >= 63: out += game_clock(v)
    if v >= 64: out += u8(0)
    if v >= 94: out += i32(1) + records.viewer_option_set_record()
    if v >= 99: out += records.clock_record(v)
    if v >= 170: out += ustr(GAMEON_GUID)
    return out

# The first version of every header field and section (and the last of the old ones, plus one).
VERSIONS = (1, 3, 8, 9, 10, 11, 12, 14, 15, 17, 18, 19, 20, 24, 26, 28, 29, 30, 32, 33, 35, 41, 42, 49, 51,
            54, 56, 58, 59, 63, 64, 74, 76, 77, 78, 79, 80, 81, 86, 87, 94, 99, 101, 102, 107, 110, 124, 125,
            126, 128, 129, 139, 140, 141, 144, 145, 147, 148, 166, 170)

# ---- the empty dataset ---------------------------------------------------------------------------

EMPTY = dict(timestamp=45001.25, sync_jep=0, sync_ntp=45001.25, database_id=1234567,
             guid='{00112233-4455-4677-8899-AABBCCDDEEFF}', sport=6, name_representing=3)

def empty_sections():
    out = i32(0) * 4 + u8(0)                  # transponders, groups, markers, events + modified
    out += i32(0) * 4                         # playlists, video streams, stitch files, reserved
    out += i32(0)                             # games
    out += i32(0) + i32(10) + i32(0) + i32(0) # possession frames (10 ms), external ones
    out += i32(0)                             # cameras
    return out + i32(7) + i32(0) + u8(0) + i32(0) + i32(0) + ustr('')   # clock, viewer options, wall clock, GUID

def empty_session():
    """A new dataset's values (see the test) with the field of the field fixtures (ice hockey, as the
    field's sport becomes the dataset's)."""
    e = EMPTY
    out = b'YUFDS' + u8(170) + i32(0) * 8
    out += f64(e['timestamp']) + i32(e['sync_jep']) + f64(e['sync_ntp']) + i32(e['database_id']) + ustr(e['guid'])
    out += u32(0) + i32(0)                    # first-sample tick, duration
    out += u8(1) + i32(e['sport']) + i32(e['name_representing']) + ustr('') + i32(1)   # JEP data
    out += u8(0) + i32(0) + i32(5000)         # last known position, sensitivity, heart-rate interval
    out += i32(20) + i32(0) + u8(0) + i32(0) + f64(50.0)
    out += u8(0) + i32(0) + i32(-1)           # weather: none, temperature, humidity
    out += f64(-1.0) + i32(-1) + i32(-1) + f64(0.0) + f64(0.0) + ustr('')
    out += b''.join(ustr('') for _ in range(6)) + i32(0) + ustr('') + ustr('')   # match information
    out += i32(0) + u8(0) + ustr('') + ustr('') + ustr('')
    out += fields.field_record(27) + u8(3) + i32(0)
    return out + empty_sections()

def build():
    files = {}
    for v in VERSIONS:
        files['session_v%03d.yuf' % v] = session(v)
    files['empty_v170.yuf'] = empty_session()
    # Headers that claim 2^31 - 1 ms: the old layout rebuilds every transponder's index over it,
    # and every layout sizes the possession frames by it.
    files['long_duration_v017.yuf'] = session(17, 0x7FFFFFFF)
    files['long_duration_v170.yuf'] = header(170, 0x7FFFFFFF) + empty_sections()
    return files

def main():
    return groups.run(build(), sys.argv[1:])

if __name__ == '__main__':
    sys.exit(main())
