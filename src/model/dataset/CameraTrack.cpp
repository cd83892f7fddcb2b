#include "model/dataset/CameraTrack.h"

#include "model/dataset/Dataset.h"
#include "shared/types/MathSupport.h"

namespace yuf {

TyufCamera::TyufCamera(TyufDataset* aDataSet, std::uint8_t aCameraIndex) : FDataSet(aDataSet), FCameraIndex(aCameraIndex)
{
}

void TyufTimeRecorder::AddTime(std::int32_t aTimeInMS, double aDateTime)
{
    FTime.push_back({aTimeInMS, Round(aDateTime * 86400000.0)});
}

double TyufTimeRecorder::GetDateTime(std::int32_t aTimeInMS) const
{
    // The entry at or before the time whose successor is after it (the last stands for every
    // later time); before the first entry, or without entries, the dataset's start.
    auto it = std::upper_bound(FTime.begin(), FTime.end(), aTimeInMS,
                               [](std::int32_t t, const Entry& e) { return t < e.JEPTime; });
    if (it == FTime.begin())
        return FDataSet ? FDataSet->TimestampDays() : 0.0;
    const Entry& e = *(it - 1);
    if (it == FTime.end())
        return e.RealTime / 86400000.0;
    const Entry& n = *it;
    const double real = e.RealTime + double(n.RealTime - e.RealTime) * (aTimeInMS - e.JEPTime) / double(n.JEPTime - e.JEPTime);
    return real / 86400000.0;
}

} // namespace yuf
