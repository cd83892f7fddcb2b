/*
 * Adds up an athlete's energy use frame by frame and spreads time, distance and energy over the
 * power zones. Init takes the zones and the ECCRF value from the calculation, after which
 * ProcessTimeFrame is fed each frame and EnergyInJ and PowerWkg read the totals. The two stream
 * methods store and restore that same state, so they must agree on field order.
 */
#include "analysis/power/EnergyConsumption.h"

#include "analysis/core/CalculationCore.h"
#include "shared/stream/StreamStrings.h"
#include "shared/types/ModelInterfaces.h"
#include "shared/zones/Zones.h"

#include <string>

namespace yuf {

bool TyufEnergyConsumption::Init()
{
    // A missing calculation is no failure: the factor is then 0, there are no zones, and only the
    // totals are kept.
    FECCRF = FCalculation ? FCalculation->ECCRF() : 0.0;
    std::vector<RPowerBin> bins;
    if (const TyufZones* zones = FCalculation ? FCalculation->PowerZones() : nullptr) {
        bins.resize(static_cast<std::size_t>(zones->Count()));
        for (int i = 0; i < zones->Count(); ++i) {
            const TyufZone* z = zones->GetZone(i);
            RPowerBin& b = bins[static_cast<std::size_t>(i)];
            b.MinPower = z->Min();
            b.MaxPower = z->Max();
            b.Description = z->Description();
            b.Weight = z->Weight();
            b.Color = static_cast<std::int32_t>(z->Color());
        }
    }
    FBins = std::move(bins);
    FTimeInMS = 0;
    FEnergy = 0.0;
    return true;
}

double TyufEnergyConsumption::StepPower(const TyufCalculationParam& p) const
{
    IyufTransponderData* tp = Transponder();
    if (!tp)
        return 0;
    const double power = tp->calcEnergy(p.Speed, p.Acceleration, FECCRF);
    IyufCalculationSource* ds = FCalculation ? FCalculation->Dataset() : nullptr;
    const double maxPower = ds ? ds->MaxPower() : IyufCalculationSource::cDefaultMaxPower;
    // Limits upwards only, so that a spike in speed or acceleration cannot dominate the sum; lower
    // values pass unchanged.
    return power > maxPower ? maxPower : power;
}

void TyufEnergyConsumption::ProcessTimeFrame(const TyufCalculationParam& p)
{
    const double power = StepPower(p);
    const std::int32_t frame = p.TimeFrameInMS;
    // The sum is power times milliseconds: 20 over 100 ms adds 2000. EnergyInJ therefore divides
    // by 1000, while PowerWkg divides by the time in ms.
    FEnergy += power * frame;
    FTimeInMS += frame;
    for (std::size_t i = 0; i < FBins.size(); ++i) {
        RPowerBin& b = FBins[i];
        // Both limits are inclusive and the first match wins, so a value on a shared border goes
        // to the earlier zone.
        if (b.MinPower <= power && power <= b.MaxPower) {
            b.CumTimeInMS += frame;
            b.CumEnergyInJ_kg += power * frame;
            b.CumDistInMM += p.Distance;
            // Count is the number of entries into a zone, not of frames: frames in zones 1, 1, 2,
            // 1 add 2 to zone 1 and 1 to zone 2. A frame outside every zone leaves FLastBin as it
            // was.
            if (static_cast<std::int32_t>(i) != FLastBin) {
                FLastBin = static_cast<std::int32_t>(i);
                b.Count += 1;
            }
            return;
        }
    }
}

std::int32_t TyufEnergyConsumption::EnergyInJ() const
{
    IyufTransponderData* tp = Transponder();
    const double weight = tp ? tp->GetAthleteWeight() : 0.0;
    // For a sum of 600000 and a weight of 75 the result is 45000. Without a transponder the
    // weight, and so the result, is 0.
    return RoundClamped<std::int32_t>(FEnergy * weight / 1000);
}

double TyufEnergyConsumption::PowerWkg() const
{
    const std::int32_t t = FTimeInMS;
    // Time-weighted mean power, with 0 before the first frame instead of a division by zero.
    return t == 0 ? 0.0 : FEnergy / t;
}

void TyufEnergyConsumption::ReadFromStream(BinaryReader& r, std::int32_t /*aVersion*/)
{
    const std::int32_t n = r.i32();
    // Checked before the cast to unsigned, which would turn -1 into a huge count.
    if (n < 0)
        throw EStreamError("Energy: negative number of power zones in the record");
    std::vector<RPowerBin> bins(r.checkCount(static_cast<std::uint64_t>(n), RPowerBin::cMinStoredSize, "power zones"));
    for (RPowerBin& b : bins) {
        b.MinPower = r.f64();
        b.MaxPower = r.f64();
        b.Description = readStringFromStream(r);
        b.Color = r.i32();
        b.Weight = r.f64();
        b.CumTimeInMS = r.i32();
        b.CumDistInMM = r.f64();
        b.CumEnergyInJ_kg = r.f64();
        b.Count = r.i32();
    }
    const std::int32_t lastBin = r.i32();
    const double energy = r.f64();
    const double eccrf = r.f64();
    const std::int32_t time = r.i32();
    // Members are assigned only after everything has been read, so an exception on a broken record
    // leaves the object as it was.
    FBins = std::move(bins);
    FLastBin = lastBin;
    FEnergy = energy;
    FECCRF = eccrf;
    FTimeInMS = time;
}

void TyufEnergyConsumption::writeToStream(BinaryWriter& w) const
{
    // The count comes first because the reader sizes its vector from it. Any change of order here
    // needs the same change in ReadFromStream; note that Color precedes Weight.
    w.i32(static_cast<std::int32_t>(FBins.size()));
    for (const RPowerBin& b : FBins) {
        w.f64(b.MinPower);
        w.f64(b.MaxPower);
        writeStringToStream(w, b.Description);
        w.i32(b.Color);
        w.f64(b.Weight);
        w.i32(b.CumTimeInMS);
        w.f64(b.CumDistInMM);
        w.f64(b.CumEnergyInJ_kg);
        w.i32(b.Count);
    }
    w.i32(FLastBin);
    w.f64(FEnergy);
    w.f64(FECCRF);
    w.i32(FTimeInMS);
}

} // namespace yuf
