#pragma once
// Kinds and small records of the session dataset: notice kinds, selection windows, marker kinds,
// the antenna map entry, and the play-rate table of playback.

#include "model/seams/DatasetServices.h" // TyufDatasetItemType
#include "shared/types/EnumSupport.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>

namespace yuf {

// Kind of a dataset notice.
enum TyufDatasetSignalType : std::uint8_t {
    dtssNone = 0, dtssAdded, dtssChanged, dtssDeleting, dtssDeleted, dtssCleared, dtssSelected
};
YUF_ENUM_RANGE(TyufDatasetSignalType, dtssNone, dtssSelected);

// How the selection window is taken.
enum TyufSelectionType : std::int8_t {
    dstNone = -1, dstAroundPlaypos = 0, dstFixedInterval, dstErrorCorrection
};
YUF_ENUM_RANGE(TyufSelectionType, dstNone, dstErrorCorrection);

// Kind of a marker (mktAll only as a filter).
enum TyufMarkerType : std::int8_t {
    mktAll = -1, mktNormal = 0, mktStart, mktStop, mktStatsImport, mktCodaImport, mktEasyTag, mktClockData,
    mktOpta, mktMarvento, mktClockFileData, mktDeltatre
};
YUF_ENUM_RANGE(TyufMarkerType, mktAll, mktDeltatre);

enum TyufMarkerToStringType : std::uint8_t {
    mtsTime = 0, mtsTimeAndDescription, mtsShortTime, mtsShortTimeAndDescription
};
YUF_ENUM_RANGE(TyufMarkerToStringType, mtsTime, mtsShortTimeAndDescription);

// One entry of the antenna map: list index of the transponder (-1 = none) and which of its up to
// four tags the antenna is (1..4; 0 when unmapped).
struct RyufAntennaRec {
    std::int16_t TPIndex = -1;
    std::uint8_t AntennaIndex = 0;
};

// One ball-possession frame: the player with the ball, the team in possession, a transition code
// and whether the ball is alive (one byte each).
struct RyufBallData {
    std::uint8_t TransponderID = 0;
    std::uint8_t TeamID = 0;
    std::uint8_t Transition = 0;
    std::uint8_t BallAlive = 0;

    static constexpr std::size_t cSize = 4;
    void Clear() { *this = RyufBallData{}; }
    void Assign(const RyufBallData& other) { *this = other; }
    bool operator==(const RyufBallData&) const = default;
};

// Antenna ids 0..16383 have an entry in the antenna map.
inline constexpr std::int32_t cAntennaMapSize = 16384;
// Entries of a new dataset's transponder-id table.
inline constexpr std::int32_t cTransponderIDTableSize = 100;

// Playback codes: the id of a changed notice of kind itemPlayPos.
enum TyufPlaybackCode : std::int32_t {
    pbSelectionType = 1, pbSelectionAfter = 2, pbSelectionBefore = 3, pbFixedStart = 4, pbFixedEnd = 5,
    pbPlay = 7, pbPause = 8, pbPlayRate = 9, pbPlayPos = 10, pbNextFrame = 11, pbPreviousFrame = 12
};

// Play rates by index -8..8: sign(i) * 2^(|i| - 4), 0 for index 0.
inline constexpr std::int32_t cMinPlayRateIndex = -8;
inline constexpr std::int32_t cMaxPlayRateIndex = 8;
inline constexpr std::array<double, 17> cPlayRates = {-16, -8, -4, -2, -1, -0.5, -0.25, -0.125, 0,
                                                      0.125, 0.25, 0.5, 1, 2, 4, 8, 16};
inline constexpr double PlayRateOfIndex(std::int32_t index) { return cPlayRates[static_cast<std::size_t>(index + 8)]; }

// One video frame at 29.97 frames per second, ms.
inline constexpr double cFrameDurationMS = 33.366700033366705;

// The order of transponders by vest id when a session file is read: two vest ids that are both
// non-zero numbers by their value, every such number before any other vest id, the others by their
// text (ordinal, case-sensitive). A total order, so any sort can use it ("2, 10, A").
inline bool VestIDLess(const QString& a, const QString& b)
{
    bool okA = false, okB = false;
    const qlonglong na = a.toLongLong(&okA), nb = b.toLongLong(&okB);
    const bool numA = okA && na != 0, numB = okB && nb != 0;
    if (numA != numB)
        return numA;
    if (numA)
        return na != nb ? na < nb : a < b;
    return a < b;
}

// The registry text form of a GUID: braced, upper-case hexadecimal (38 characters).
inline QString GUIDToString(const QUuid& g)
{
    return g.toString(QUuid::WithBraces).toUpper();
}

} // namespace yuf
