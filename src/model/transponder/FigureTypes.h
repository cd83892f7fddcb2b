#pragma once
// Small types of a transponder's figures: the filtered-data slot and what the peak-output figures
// use of a game part and its group member.
//
// Game parts and groups live in other folders; they implement these interfaces, so the transponder
// store does not depend on them.

#include <cstdint>

namespace yuf {

// One 10 ms slot of filtered data (48 bytes in memory). Speed below 0 means none.
struct RyufDataFiltered {
    std::int32_t TimeStampInMS = 0;
    double XinM = 0;
    double YinM = 0;
    double ZinM = 0;
    std::int32_t CumDistInMM = 0;
    double Speed = -1;
    double Accel = 0;
};

// A live figure rounded to two decimals with halves away from zero (4.567 -> 4.57,
// -1.234 -> -1.23); a value that is not finite gives 0.
double RoundLiveValue(double v);

// The member of a game part's group that holds one athlete's peak output and stamina
// (0 = not computed yet).
class IyufMIPGroupMember {
public:
    virtual ~IyufMIPGroupMember() = default;
    virtual std::int32_t FMIPPeakoutput() const = 0;
    virtual std::int32_t FMIPStamina() const = 0;
    virtual void SetMIPPeakoutput(std::int32_t v) = 0;
    virtual void SetMIPStamina(std::int32_t v) = 0;
};

// A part of a game as the peak-output figures read it.
class IyufMIPGamePart {
public:
    virtual ~IyufMIPGamePart() = default;
    virtual bool FPartIsEnded() const = 0;
    virtual std::int32_t FBeginTimePartInMS() const = 0;
    virtual std::int32_t FEndTimeInMS() const = 0;
    virtual bool HasGroup() const = 0;
    // The part group's member for the transponder id, created in the group when missing; nullptr
    // when the part has no group or no member can be found or created.
    virtual IyufMIPGroupMember* MemberByTransponderID(std::int32_t tpID) = 0;
};

} // namespace yuf
