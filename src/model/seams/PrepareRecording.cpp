/*
 * Searches the lists of a prepared recording from front to back; the first match wins, and nullptr
 * means no match. The returned pointers refer to the list elements themselves, not to copies.
 */
#include "model/seams/DatasetTables.h"

#include <algorithm>

namespace yuf {

std::int32_t RyufPrepareRecording::GetMaxTransponderID() const
{
    // Starting at 0 makes an empty list give 0, and negative ids never win.
    std::int32_t result = 0;
    for (const auto& t : Transponders)
        result = std::max(result, t.TPid);
    return result;
}

RyufPrepareTransponder* RyufPrepareRecording::TransponderByAntenna(std::uint16_t antennaID)
{
    // Without this test, antenna 0 would match a transponder whose Antenna1ID is 0.
    if (antennaID == 0)
        return nullptr;
    for (auto& t : Transponders)
        if (t.Antenna1ID == antennaID)
            return &t;
    return nullptr;
}

RyufPrepareTransponder* RyufPrepareRecording::TransponderByVest(const QString& vestID)
{
    for (auto& t : Transponders)
        if (t.VestID == vestID)
            return &t;
    return nullptr;
}

const RyufPrepareCamera* RyufPrepareRecording::CameraByIndex(std::int32_t cameraIndex) const
{
    for (const auto& c : Cameras)
        if (c.CameraIndex == cameraIndex)
            return &c;
    return nullptr;
}

} // namespace yuf
