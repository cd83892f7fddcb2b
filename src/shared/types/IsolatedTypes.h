/*
 * Gathers constants and one-byte enumerations for shared use, plus a small record with a binary
 * stream form. The three game-speed tables are parallel: one index picks a duration and its two
 * column names, so index 2 gives 15000 ms, TGS_15_SEC and PGS_15_SEC. Each enumeration is followed
 * by a range declaration naming its first and last enumerator. RyufBinZoneSample writes and reads
 * its two counters in the same order.
 */
#pragma once
// Small values that depend on no other part of the system: game-speed periods, colour constants
// (0x00BBGGRR), and enumerations of zones, sports, camera movements and ball possession.

#include "shared/stream/BinaryStream.h"
#include "shared/types/EnumSupport.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace yuf {

// Sizes the period tables and TyufMIPDistValue alike. If it grows without new table entries the
// arrays still compile, with 0 ms and empty names in the extra slots, so extend all three tables
// together.
inline constexpr int cMaxGameSpeedPeriodes = 10;
inline constexpr int cBMLQItemsCount = 16;

// Length in ms of each game-speed period and the database columns of its game-speed and
// metabolic-power values.
inline constexpr std::array<std::int32_t, cMaxGameSpeedPeriodes> cGameSpeedPeriodesMS{
    5000, 10000, 15000, 30000, 60000, 90000, 120000, 180000, 300000, 600000};
inline constexpr std::array<std::string_view, cMaxGameSpeedPeriodes> cGameSpeedFieldNames{
    "TGS_5_SEC", "TGS_10_SEC", "TGS_15_SEC", "TGS_30_SEC", "TGS_60_SEC",
    "TGS_90_SEC", "TGS_2_MIN", "TGS_3_MIN", "TGS_5_MIN", "TGS_10_MIN"};
inline constexpr std::array<std::string_view, cMaxGameSpeedPeriodes> cMIPFieldNames{
    "PGS_5_SEC", "PGS_10_SEC", "PGS_15_SEC", "PGS_30_SEC", "PGS_60_SEC",
    "PGS_90_SEC", "PGS_2_MIN", "PGS_3_MIN", "PGS_5_MIN", "PGS_10_MIN"};

using TyufMIPDistValue = std::array<std::int32_t, cMaxGameSpeedPeriodes>;

struct TyufMIPRecord {
    QString Description;
    bool Visible = false;
};

// Colours as 0x00BBGGRR.
using TColor = std::int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
// Red sits in the low byte, the reverse of the web order RRGGBB, where 0x0000FF is blue.
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
// Needs more than 24 bits, so it equals no real colour. Compare before masking: its low 24 bits
// alone read as white, those of clDefault as black.
inline constexpr TColor clNone = 0x1FFFFFFF;    // no colour
inline constexpr TColor clDefault = 0x20000000; // the default colour

enum TyufCopyfileOnAttach : std::uint8_t { coaAttachOnly = 0, coaCopyFiles, coaMoveFiles };
// Names the last enumerator explicitly, so a value appended to the enumeration has to be entered
// here too.
YUF_ENUM_RANGE(TyufCopyfileOnAttach, coaAttachOnly, coaMoveFiles);

enum TyufGameSpeedTypes : std::uint8_t { gstNone = 0, gstDistance, gstHid, gstHeartRate, gstAccelDecel };
YUF_ENUM_RANGE(TyufGameSpeedTypes, gstNone, gstAccelDecel);

enum TyufPTZMovements : std::uint8_t {
    ptzNone = 0, ptzXMove, ptzYMove, ptzZMove, ptzXRoll, ptzYPitch, ptzZYaw
};
YUF_ENUM_RANGE(TyufPTZMovements, ptzNone, ptzZYaw);

// Signed to hold -1. A zero-initialised value is zoneAbsolute, not zoneNone.
enum TyufZoneClass : std::int8_t { zoneNone = -1, zoneAbsolute = 0, zoneRelative, zoneBoth };
YUF_ENUM_RANGE(TyufZoneClass, zoneNone, zoneBoth);

enum TyufBinKind : std::uint8_t {
    binNone = 0, binSpeed, binHeartbeat, binAcceleration, binDeceleration, binPower
};
YUF_ENUM_RANGE(TyufBinKind, binNone, binPower);

// Ball possession: none, home, away, change away to home, change home to away.
enum TBallPossesion : std::uint8_t { bpNone = 0, bpHome, bpAway, bpA2H, bpH2A };
YUF_ENUM_RANGE(TBallPossesion, bpNone, bpH2A);

enum TyufSports : std::uint8_t {
    sportGeneric = 0, sportSoccer, sportSpeedskating, sportHandball, sportHockey, sportShortTrack,
    sportIceHockey, sportTrack, sportEquestrian, sportFigureSkate, sportTennis, sportUniHockey,
    sportBasketBall, sportBadminton, sportVolleyball, sportAmericanFootball, sportSkiJumping,
    sportWhiteWater, sportBlastFurnaces
};
YUF_ENUM_RANGE(TyufSports, sportGeneric, sportBlastFurnaces);

// One entry of a zone-bin table.
struct RyufBinZoneSample {
    // 32 bits of millimetres reach about 2147 km; the time below reaches about 24.8 days.
    std::int32_t CumDistanceInMM = 0;
    std::int32_t CumTimeInMS = 0;

    static constexpr std::size_t cSize = 8;
    void writeTo(BinaryWriter& w) const
    {
        w.i32(CumDistanceInMM);
        w.i32(CumTimeInMS);
    }
    void readFrom(BinaryReader& r)
    {
        // Checked before the first assignment, so if this raises, the sample keeps its old values.
        r.need(cSize, "zone-bin sample");
        CumDistanceInMM = r.i32();
        CumTimeInMS = r.i32();
    }
    bool operator==(const RyufBinZoneSample&) const = default;
};
using TyufArrayBinZoneSamples = std::vector<RyufBinZoneSample>;

} // namespace yuf
