#pragma once
// Session time of live samples.
//
// Live samples carry a 32-bit time stamp in 0.1 ms of the measurement system's clock, which wraps
// after 429,496,729.6 ms (about 4 days 23 h). A session time is the number of milliseconds since
// the session's first sample; a time stamp below the first sample's is taken as wrapped once.
// Stored samples keep their time in 28 bits of 0.1 ms, so a session holds at most
// cMaxSessionTimeInMS (about 7 h 27 min); later times must be refused, never wrapped.

#include <cstdint>

namespace yuf {

// The latest session time that stored samples can hold: (2^28 - 1) / 10 ms.
inline constexpr std::int32_t cMaxSessionTimeInMS = 26843545;
// Milliseconds added to a measurement time that wrapped below the first sample's.
inline constexpr std::uint32_t cTickWrapInMS = 429496730;

// Session time (ms) of a measurement time in ms, given the first sample's measurement time (ms).
// Never negative; may exceed cMaxSessionTimeInMS (check with IsStorableSessionTime).
std::int64_t SessionTimeFromTickMS(std::uint32_t tickInMS, std::uint32_t firstSampleTickInMS);

// Session time (ms) of a live time stamp in 0.1 ms.
inline std::int64_t SessionTimeFromTimestamp(std::uint32_t timestampIn01MS, std::uint32_t firstSampleTickInMS)
{
    return SessionTimeFromTickMS(timestampIn01MS / 10u, firstSampleTickInMS);
}

// Whether a session time can be stored (0 .. cMaxSessionTimeInMS).
constexpr bool IsStorableSessionTime(std::int64_t t)
{
    return t >= 0 && t <= cMaxSessionTimeInMS;
}

} // namespace yuf
