/*
 * Records where a camera pointed over time and which wall-clock time belongs to each session time,
 * and saves and restores both. Camera reports are appended as entries, with their antenna ids
 * turned into TPids through the dataset, and are later found by binary search on a shifted time.
 * The wall-clock table interpolates between its entries instead. Both look-ups rely on entries
 * being added in ascending time order, since nothing here sorts them. Reading takes the file
 * version and follows the layout of that version, so reader and writer must change together.
 */
#include "model/dataset/CameraTrack.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"
#include "shared/stream/StreamStrings.h"
#include "shared/types/MathSupport.h"

namespace yuf {

// ---- camera track -------------------------------------------------------------------------------

TyufCamera::TyufCamera(TyufDataset* aDataSet, std::uint8_t aCameraIndex) : FDataSet(aDataSet), FCameraIndex(aCameraIndex)
{
}

void TyufCamera::AddRecord(std::int32_t aTimeInMS, const RyufCamPosCommunication& aReport)
{
    // The new entry is filled in the slot just past the count, so the capacity has to grow before
    // that slot is touched.
    const std::int32_t n = FPositionData.count();
    if (n >= FPositionData.capacity())
        FPositionData.setCapacity(FPositionData.capacity() + cGrowStep);
    TyufCameraPosition& entry = FPositionData.at(n);
    entry.Timestamp = aTimeInMS;
    entry.PanInRad = aReport.PanInRad;
    entry.Tilt = aReport.Tilt;
    entry.Zoom = aReport.Zoom;
    // The set is emptied first because ids are only ever included below; without a dataset it
    // stays empty.
    entry.Transponders.clear();
    if (FDataSet) {
        // Antennas are resolved with the map as it is now, so mapping an antenna differently later
        // does not alter this entry.
        const TyufTransponderIdSet followed = FDataSet->ArrayOfAntennaIDsToTransponderSet(aReport.Antennas);
        for (std::int32_t id = 0; id < cMaxTransponderID; ++id)
            if (followed.contains(id))
                entry.Transponders.include(id);
    }
    // Raising the count last means the entry is counted only once it is complete.
    FPositionData.setCount(n + 1);
}

// Finds the last entry whose shifted time is not after the given time. With shifted times 100, 200
// and 300, time 250 gives the second entry, 300 or later the third, and 50 a default position.
// Among equal times the last one wins.
TyufCameraPosition TyufCamera::GetPosition(std::int32_t aTimeInMS, std::int32_t anOffsetInMS) const
{
    const std::int32_t n = FPositionData.count();
    std::int32_t lo = 0, hi = n - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const TyufCameraPosition& e = FPositionData.get(mid);
        if (aTimeInMS < e.TimeStampInMS(anOffsetInMS)) {
            hi = mid - 1;
        } else if (mid == n - 1 || aTimeInMS < FPositionData.get(mid + 1).TimeStampInMS(anOffsetInMS)) {
            return e;
        } else {
            lo = mid + 1;
        }
    }
    return {};
}

void TyufCamera::writeToStream(BinaryWriter& w)
{
    // Drops the spare growth capacity, which is why writing is not const.
    FPositionData.setCapacity(FPositionData.count());
    w.u8(FCameraIndex);
    w.i32(FCamPosX);
    w.i32(FCamPosY);
    w.i32(FCamPosZ);
    w.i32(FPanOffset);
    writeStringToStream(w, FAutoFollowStartLine);
    writeStringToStream(w, FAutoFollowFinishLine);
    w.i32(FFollowOrder);
    w.i32(FSectionID);
    const std::int32_t n = FPositionData.count();
    w.i32(n);
    for (std::int32_t i = 0; i < n; ++i)
        FPositionData.get(i).writeTo(w);
}

void TyufCamera::readFromStream(BinaryReader& r, std::int32_t v)
{
    // Older files hold the index as 32 bits, of which the low byte is kept.
    FCameraIndex = v >= cSessionFileVersionWithCameraIndexByte ? r.u8() : static_cast<std::uint8_t>(r.i32() & 0xFF);
    FCamPosX = r.i32();
    FCamPosY = r.i32();
    FCamPosZ = r.i32();
    FPanOffset = r.i32();
    // For older files these four fields keep the values they had before the call.
    if (v >= cSessionFileVersionWithCameraAutoFollow) {
        FAutoFollowStartLine = readStringFromStream(r);
        FAutoFollowFinishLine = readStringFromStream(r);
        FFollowOrder = r.i32();
        FSectionID = r.i32();
    }
    const bool old = v < cSessionFileVersionWithCameraPositions;
    const std::int32_t n = r.count32(old ? RyufCamPositionOld::cSize : TyufCameraPosition::cSize, "camera positions");
    FPositionData.clear();
    FPositionData.setCapacity(n);
    for (std::int32_t i = 0; i < n; ++i) {
        TyufCameraPosition& entry = FPositionData.at(i);
        if (!old) {
            entry.readFrom(r);
        } else {
            RyufCamPositionOld o;
            o.readFrom(r);
            entry.Timestamp = static_cast<std::int32_t>(o.TimeStampInMS);
            entry.PanInRad = static_cast<std::uint16_t>(o.PanInRad);
            entry.Tilt = static_cast<std::uint16_t>(o.Tilt);
            entry.Zoom = static_cast<std::uint16_t>(o.Zoom);
            // The old set named transponders by list position + 1.
            const std::int32_t listed = FDataSet ? FDataSet->getTransponderCount() : 0;
            // Bit 3, for example, becomes the TPid of list index 2. The transponder list must
            // already be loaded, as bits beyond its end are dropped.
            for (std::int32_t bit = 1; bit <= 100 && bit <= listed; ++bit)
                if (o.Group.contains(bit))
                    entry.Transponders.include(FDataSet->getTransponder(bit - 1)->TPid());
        }
        FPositionData.setCount(i + 1);
    }
}

// ---- wall-clock table ---------------------------------------------------------------------------

void TyufTimeRecorder::AddTime(std::int32_t aTimeInMS, double aDateTime)
{
    // FTimeLength is the reserved length, not the number of entries, so memory is requested one
    // grow step at a time.
    if (Count() >= FTimeLength) {
        FTimeLength += cGrowStep;
        FTime.reserve(static_cast<std::size_t>(FTimeLength));
    }
    // Days become whole milliseconds: 0.5 is stored as 43200000.
    FTime.push_back({aTimeInMS, Round(aDateTime * 86400000.0)});
}

void TyufTimeRecorder::Finish()
{
    // Matching the length to the count makes a later AddTime reserve a full step again.
    FTimeLength = Count();
    FTime.shrink_to_fit();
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
    // Entries 1000 -> 5000 and 2000 -> 7000 give 6000 for time 1500. The divisor is always
    // positive, because the successor lies strictly after the requested time and this entry does
    // not.
    const double real = e.RealTime + double(n.RealTime - e.RealTime) * (aTimeInMS - e.JEPTime) / double(n.JEPTime - e.JEPTime);
    return real / 86400000.0;
}

void TyufTimeRecorder::writeToStream(BinaryWriter& w) const
{
    // The used entries only: slack beyond them would be bytes nobody wrote.
    w.i32(Count());
    for (const Entry& e : FTime) {
        w.i32(e.JEPTime);
        // Four filler bytes bring an entry to 16 bytes; the reader skips them.
        w.zeros(4);
        w.i64(e.RealTime);
    }
}

void TyufTimeRecorder::readFromStream(BinaryReader& r, std::int32_t v)
{
    // Older files have no such table, so nothing is consumed and the present entries stay.
    if (v < cSessionFileVersionWithWallClockTable)
        return;
    const std::int32_t n = r.count32(cEntrySize, "wall-clock entries");
    FTime.clear();
    FTime.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        Entry e;
        e.JEPTime = r.i32();
        r.skip(4);
        e.RealTime = r.i64();
        FTime.push_back(e);
    }
    FTimeLength = n;
}

} // namespace yuf
