/*
 * Collects the distance, speed and acceleration of an athlete's steps in 100 ms slots and
 * afterwards searches the slots for the strongest window of each period length. Init sizes the
 * slots and asks for the reference distances, ProcessTimeFrame fills the slots, and Finalize
 * scales them into exact window sums and turns the best sums into per-minute or mean values.
 * Reference distances may arrive late from another thread, so both later stages compare the shared
 * reference's generation with the one last seen. FLastIndex marks the newest slot and bounds the
 * windows.
 */
#include "analysis/gamespeed/MIPInfo.h"

#include "analysis/core/CalculationCore.h"
#include "analysis/core/RecordValues.h"
#include "analysis/gamespeed/WindowSums.h"
#include "model/transponder/TransponderData.h"
#include "shared/dyna/DynaValue.h"
#include "shared/geometry/Geometry.h"
#include "shared/types/ModelInterfaces.h"
#include "shared/zones/Zones.h"

#include <cmath>

namespace yuf {

namespace {

double rounded(double v, int digits) { return RoundHalfAwayFromZero(v, digits).value_or(0.0); }

} // namespace

// The three measures of the slots that windows can hold (all but the last slot written).
struct TyufMIPInfo::Windows {
    TyufWindowSums Distance, HID, Acceleration;

    static std::vector<double> measure(const TyufMIPInfo& o, int which)
    {
        // The size is FLastIndex, not FLastIndex + 1, which leaves out the newest slot. Before the
        // first step FLastIndex is -1, hence the clamp to 0.
        std::vector<double> v(static_cast<std::size_t>(std::max(o.FLastIndex, 0)));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const TyufGameSpeedData& s = o.FGameSpeedDataArray[i];
            v[i] = which == 0 ? s.Distance
                 : which == 1 ? (s.Speed > o.FSprintMinHIDSpeed ? s.Distance : 0.0)
                              : std::fabs(s.Acceleration);
        }
        return v;
    }
    explicit Windows(const TyufMIPInfo& o) : Distance(measure(o, 0)), HID(measure(o, 1)), Acceleration(measure(o, 2)) {}
};

TyufMIPInfo::TyufMIPInfo(TyufCalculationCore* aCalculation) : TyufCalculationObject(aCalculation) {}

bool TyufMIPInfo::Init()
{
    prepareSlots();
    requestReferenceValues();
    return true;
}

void TyufMIPInfo::prepareSlots()
{
    const std::int32_t start = StartTimeInMS();
    const std::int32_t end = EndTimeInMS();
    // Both ends count, so a range of 0 to 10000 ms gets 101 slots. The difference is taken in 64
    // bits so that ends far apart cannot overflow. An empty range keeps an earlier capacity, or
    // takes one slot.
    if (start < end)
        FArrayCapacity = static_cast<std::int32_t>((std::int64_t{end} - start) / 100 + 1);
    else if (FArrayCapacity == 0)
        FArrayCapacity = 1;
    FLastPos.Clear();
    FSprintMinHIDSpeed = FCalculation ? FCalculation->Thresholds().SprintMinHIDSpeed : 0.0;
    FHeartbeatZones = FCalculation ? FCalculation->HeartbeatZonesRelative() : nullptr;
    FGameSpeedDataArray.assign(static_cast<std::size_t>(FArrayCapacity), TyufGameSpeedData{});
    FLastIndex = -1;
}

bool TyufMIPInfo::Init(const TyufMIPInfo& anOther)
{
    prepareSlots();
    // Has to follow prepareSlots, which sets this speed from the calculation's own thresholds.
    FSprintMinHIDSpeed = anOther.FSprintMinHIDSpeed;
    for (int i = 0; i < cMaxGameSpeedPeriodes; ++i)
        FResultDistance.SetReferenceValue(i, anOther.FResultDistance.GetReferenceValue(i));
    FResultDistance.SetReferenceValuesLoaded(true);
    // Sharing the reference together with the generation seen lets this figure pick up an answer
    // the other one is still waiting for.
    FReference = anOther.FReference;
    FSeenGeneration = anOther.FSeenGeneration;
    return true;
}

void TyufMIPInfo::requestReferenceValues()
{
    IyufTransponderData* tp = Transponder();
    TyufTransponderData* own = tp ? tp->GetTransponderObject() : nullptr;
    FReference = own ? own->GameSpeedReference() : nullptr;
    FSeenGeneration = FReference ? FReference->Generation() : 0;
    std::shared_ptr<IyufCalculationSource> source = FCalculation ? FCalculation->SharedDataset() : nullptr;
    if (!tp || !source || !source->GetDatabase())
        return;
    const std::int32_t player = tp->GetPlayerID();
    if (player == 0)
        return;
    if (!FReference)
        FReference = std::make_shared<TyufGameSpeedReference>();
    if (source->OnOwnerThread()) {
        FReference->Publish(source->GameSpeedReference(player));
    } else if (FReference->Answered()) {
        FSeenGeneration = 0; // what the owner thread loaded before
    } else if (FReference->TakeRequest()) {
        // The task holds shared pointers and the player number, not this figure, so it can still
        // run after the figure is gone.
        source->RunOnOwnerThread([reference = FReference, source, player] {
            reference->Publish(source->GameSpeedReference(player));
        });
    }
    AdoptReferenceValues();
}

void TyufMIPInfo::AdoptReferenceValues()
{
    if (!FReference || FReference->Generation() == FSeenGeneration)
        return;
    // Generation and values come from one answer, so an answer published in the meantime still
    // shows up as new at the next look. An answer without values counts as seen and leaves the
    // present reference distances alone.
    const TyufGameSpeedReference::RAnswer answer = FReference->Answer();
    FSeenGeneration = answer.Generation;
    if (!answer.Values)
        return;
    for (int i = 0; i < cMaxGameSpeedPeriodes; ++i)
        FResultDistance.SetReferenceValue(i, (*answer.Values)[static_cast<std::size_t>(i)]);
    FResultDistance.SetReferenceValuesLoaded(true);
}

void TyufMIPInfo::ProcessTimeFrame(const TyufCalculationParam& p)
{
    if (FReference && FReference->Generation() != FSeenGeneration)
        AdoptReferenceValues();
    const std::int64_t i = (std::int64_t{p.TimeInMS} - StartTimeInMS()) / 100;
    if (i < 0)
        return;
    if (i >= FArrayCapacity) {
        // Grows by whole blocks: with 101 slots, index 2500 gives 2399 / 1000 + 1 = 3 blocks and
        // 3101 slots.
        const std::int64_t blocks = (i - FArrayCapacity) / cGrowSlots + 1;
        FArrayCapacity = static_cast<std::int32_t>(FArrayCapacity + blocks * cGrowSlots);
        FGameSpeedDataArray.resize(static_cast<std::size_t>(FArrayCapacity));
    }
    FLastIndex = static_cast<std::int32_t>(i);
    TyufGameSpeedData& slot = FGameSpeedDataArray[static_cast<std::size_t>(i)];
    slot.Speed = p.Speed;

    const double maxValid = FCalculation ? FCalculation->Thresholds().MaxValidSpeed : 0.0;
    const std::int32_t frame = p.TimeFrameInMS;
    double d = 0;
    IyufTransponderData* tp = Transponder();
    if (tp && tp->GetUseSensorSpeed()) {
        if (p.OnField && maxValid >= p.Speed)
            d = p.Speed * frame / 1000;
    } else if (FLastPos.OnField && p.Pos.OnField) {
        d = DistanceBetweenPos(FLastPos, p.Pos);
        // The negated comparison also drops a NaN or infinite speed, which a zero frame would
        // give. A move of 1.2 m in 100 ms is 12 m/s and counts only if the limit is at least that.
        if (!(d * 1000 / frame <= maxValid))
            d = 0;
    }
    slot.Distance += d;
    FLastPos = p.Pos;
    slot.Acceleration = p.Acceleration;
}

void TyufMIPInfo::setPeriod(std::int32_t i, const Windows& w)
{
    const std::int32_t period = cGameSpeedPeriodesMS[static_cast<std::size_t>(i)];
    const std::int32_t window = period / 100;
    // The last window start. With FLastIndex 200 and 50 slots per window, n is 150: the 151 starts
    // run from 0 to 150 and the last window covers slots 150 to 199.
    const std::int32_t n = FLastIndex - window;
    double distance = 0, hid = 0, accel = 0;
    if (n > 0) {
        distance = w.Distance.MaxWindowSum(window, n + 1);
        hid = w.HID.MaxWindowSum(window, n + 1);
        accel = w.Acceleration.MaxWindowSum(window, n + 1);
    }
    // Distances are scaled to one minute: a best 5 s window of 25 m gives 25 / 0.0833 = 300. The
    // acceleration sum is divided by the number of slots instead, which makes it a mean.
    const double minutes = period / 60000.0;
    FResultDistance.SetValues(i, rounded(distance / minutes, 2));
    FResultHID.SetValues(i, rounded(hid / minutes, 2));
    FResultAccelDecel.SetValues(i, rounded(accel / window, 3));
}

void TyufMIPInfo::SetPeekItensityPerMinute(std::int32_t i)
{
    setPeriod(i, Windows(*this));
}

void TyufMIPInfo::Finalize()
{
    // The last look for reference distances, which have to be in place before FResultDistance is
    // finalised below.
    AdoptReferenceValues();
    // Built once for all periods, because each build copies and scales every usable slot three
    // times.
    const Windows windows(*this);
    for (std::int32_t i = 0; i < cMaxGameSpeedPeriodes; ++i) {
        FResultDistance.SetValues(i, 0);
        FResultHID.SetValues(i, 0);
        FResultAccelDecel.SetValues(i, 0);
        setPeriod(i, windows);
    }
    FResultDistance.Finalize();
    FResultHID.Finalize();
    FResultAccelDecel.Finalize();
}

void TyufMIPInfo::ReadFromStream(BinaryReader& r, std::int32_t aVersion)
{
    const auto version = static_cast<std::uint8_t>(aVersion);
    // The order has to match writeToStream. Sections that an older record lacks are not read at
    // all, and their results keep the values they had.
    if (aVersion >= cCalculationRecordVersionWithGameSpeedValues) {
        FResultDistance.ReadFromStream(r, version);
        FResultHeartbeat.ReadFromStream(r, version);
        FResultHID.ReadFromStream(r, version);
    }
    if (aVersion >= cCalculationRecordVersionWithAccelDecelGameSpeed)
        FResultAccelDecel.ReadFromStream(r, version);
}

void TyufMIPInfo::writeToStream(BinaryWriter& w) const
{
    FResultDistance.writeToStream(w);
    FResultHeartbeat.writeToStream(w);
    FResultHID.writeToStream(w);
    FResultAccelDecel.writeToStream(w);
}

} // namespace yuf
