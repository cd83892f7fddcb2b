#pragma once
// Kinds of the session summaries that the web interface shows and the session dataset fills: the
// per-player figures of an exercise part and the kinds of the event list.

#include <cstdint>

namespace yuf {

// The per-player figures of an exercise part.
enum TyufSummaryValuesEnum : std::uint8_t {
    soeNone = 0,
    soeDistance,
    soeHID,
    soeNumberSprints,
    soeNumberAccelerations,
    soeNumberDecelerations,
    soeSpeedIntensity,
    soeAccelIntensity,
    soeDecelIntensity,
    soeAverageMaxAccelSprint,
    soeHeartbeatRelative,
    soeHeartbeatAbsolute,
    soeHIHBTime,
    soeHMLD,
    soeHeartbeatIndex,
    soeNumberShifts,
    soeAvgTIOShift,
    soeMIPPeakOutput,
    soeMIPStamina,
    soeSpeedMax,
    soeHeartbeatMax,
};
inline constexpr int cSummaryValueCount = soeHeartbeatMax + 1;

// Kinds of the entries of the event list.
enum TyufEventTypes : std::uint8_t {
    evtNone = 0,
    evtMarker,
    evtStartGame,
    evtStartExercise,
    evtEndGame,
    evtEndExercise,
};

} // namespace yuf
