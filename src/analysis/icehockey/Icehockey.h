#pragma once
// Ice hockey: skating actions (bursts that start above a speed with a strong acceleration and end
// when the player slows down, brakes hard or the action lasts too long) and shifts (periods on the
// ice, on the bench and in the penalty box from the player's place relative to the rink's boards,
// with hysteresis bands and a minimum transition time). The shifts answer whether a player was on
// the ice at a time; the calculation asks them in a game with game-clock data.
//
// Both lists grow without moving (readers on other threads see each record whole, up to the count
// they read); the open action is kept apart until it counts, the current shift under a lock.

#include "analysis/core/CalculationObject.h"
#include "analysis/core/FigureList.h"
#include "model/seams/Calculation.h"
#include "shared/types/MathSupport.h"

#include <cstdint>
#include <mutex>

namespace yuf {

// One skating action.
struct RyufIcehockeyAction {
    double MaxSpeedMS = 0;
    double MaxAccelerationMS2 = 0;
    double LastSpeed = 0;                 // stored, not computed
    std::int32_t StartTimeInMS = -1;      // -1: no action open
    std::int32_t EndTimeInMS = -1;        // the last step of the action
    double ActionDistanceInMM = 0;        // with the game clock running
    std::int32_t AccelStartTimeInMS = 0;  // stored, not computed
    std::int32_t ActionCategory = 0;      // stored, not computed
    bool InitClockRunning = false;
    std::int32_t OnFieldTime = 0;
    std::int32_t EffectiveTime = 0;       // on the field with the game clock running

    // End - start (held within 32 bits for records read from a file).
    std::int32_t DurationInMS() const { return RoundClamped<std::int32_t>(double(EndTimeInMS) - StartTimeInMS); }
    // Every field but AccelStartTimeInMS and ActionCategory.
    void Clear();
};

class TyufIcehockeyActions final : public TyufCalculationObject {
public:
    explicit TyufIcehockeyActions(TyufCalculationCore* aCalculation);

    TyufFigureKind Kind() const override { return fkIceHockeyActions; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    void Finalize() override;
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    // The finished actions (any thread).
    std::int32_t ActionCount() const { return FActions.Count(); }
    RyufIcehockeyAction GetIcehockeyAction(std::int32_t anIndex) const { return FActions.Get(anIndex); }
    // The action being built (stepping thread).
    const RyufIcehockeyAction& OpenAction() const { return FOpen; }
    // The open action was kept by Finalize (long enough, but not closed).
    bool KeptOpenAction() const { return FKeptOpen; }

private:
    TyufFigureList<RyufIcehockeyAction> FActions;
    RyufIcehockeyAction FOpen;
    bool FKeptOpen = false;
};

// One period of a player: on the ice, on the bench or in the penalty box.
struct RyufIcehockeyShift {
    std::int32_t ShiftNumber = -1; // of the last on-ice shift for bench and penalty periods
    TyufIceHockeyDirection Direction = ihdIn;
    std::int32_t BeginTimeMS = 0;
    std::int32_t EndTimeMS = 0;
    std::int32_t EffectiveDurationInMS = 0;
    std::int32_t AbsolutDurationInMS = 0; // set when the shift is closed
    std::int32_t GameTimeInMS = 0;        // game clock at the start, whole seconds
};

class TyufIcehockeyShifts final : public TyufCalculationObject, public IyufIcehockeyShifts {
public:
    explicit TyufIcehockeyShifts(TyufCalculationCore* aCalculation);

    TyufFigureKind Kind() const override { return fkIceHockeyShifts; }
    bool Init() override;
    void ProcessTimeFrame(const TyufCalculationParam& aParam) override;
    void Finalize() override;
    void ReadFromStream(BinaryReader& aStream, std::int32_t aVersion) override;
    void writeToStream(BinaryWriter& aStream) const override;

    // IyufIcehockeyShifts (any thread)
    bool OnIce(std::int32_t t, double xInM, double yInM) const override;
    std::int32_t ShiftCount() const override;
    RIcehockeyShift GetIcehockeyShift(std::int32_t anIndex) const override;
    // Shift i, the last one as it stands (std::out_of_range for a bad index).
    RyufIcehockeyShift Shift(std::int32_t anIndex) const;

    // Inside the rink's box shrunk by anOffsetInMM (enlarged when negative), edges outside; true
    // without a transponder or a field.
    bool TransponderIsOnIce(const RyufCalculatedPosition& aPos, std::int32_t anOffsetInMM) const;

private:
    // Closes the current shift into the list and makes aShift the current one.
    void append(const RyufIcehockeyShift& aShift);
    RyufIcehockeyShift current() const;
    void setCurrent(const RyufIcehockeyShift& aShift);

    // The closed shifts, and the current one apart (it changes every step) under the lock.
    TyufFigureList<RyufIcehockeyShift> FShifts;
    mutable std::mutex FCurrentLock;
    RyufIcehockeyShift FCurrent;
    bool FHasCurrent = false;
    bool FStarted = false; // the first step was taken (the last state is known)
    TyufIceHockeyDirection FLastState = ihdIn;
    std::int32_t FShiftNumber = 0;
    std::int32_t FTransitionBeginTimeMS = 0;
    std::int32_t FTransitionEffectiveTimeMS = 0;
};

} // namespace yuf
