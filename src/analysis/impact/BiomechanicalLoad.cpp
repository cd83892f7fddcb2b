/*
 * Picks three consecutive inertial channels per joint and has the transponder object reduce them
 * to one load at the end of the range.
 */
#include "analysis/impact/BiomechanicalLoad.h"

#include "model/transponder/TransponderData.h"

namespace yuf {

std::vector<std::int32_t> TyufBiomechanicalLoadQuantification::JointChannels(std::int32_t aJoint)
{
    // Joint 3 gives channels 9, 10 and 11.
    const std::int32_t first = aJoint * 3;
    return {first, first + 1, first + 2};
}

void TyufBiomechanicalLoadQuantification::SetIndexes(const std::vector<std::int32_t>& aChannels)
{
    FLoad = 0;
    FIMUIndexes = aChannels;
}

void TyufBiomechanicalLoadQuantification::Finalize()
{
    // Without a transponder or its data object the load is 0.
    IyufTransponderData* tp = Transponder();
    TyufTransponderData* own = tp ? tp->GetTransponderObject() : nullptr;
    FLoad = own ? own->IMUValue(StartTimeInMS(), EndTimeInMS(), FIMUIndexes) : 0.0;
}

} // namespace yuf
