#pragma once
// The full index rebuild as the record reader and the editing operations call it.

#include <algorithm>
#include <cstdint>

namespace yuf {

// Calls the transponder's full index rebuild (with database access). A transponder type without
// that rebuild gets the sensor indexes and the sample links of the 100 ms index rebuilt here.
template <typename TP>
void rebuildTransponderIndexes(TP& tp)
{
    if constexpr (requires { tp.rebuildIndexes(true); }) {
        tp.rebuildIndexes(true);
    } else {
        tp.rebuildAccelerometerIndexes();
        tp.rebuildMUCOAccelerometerIndexes();
        tp.rebuildMUCOGyrometerIndexes();
        tp.rebuildMUCOMagnetometerIndexes();
        tp.CalcFilteredAccelerometerData(0.8);
        tp.rebuildHeartbeatIndexes();
        const std::int32_t count = tp.SampleCount();
        if (count <= 0) {
            tp.SetSampleIdx10HzCapacity(0);
            tp.SetLiveUpdateTimestamp(0);
            return;
        }
        const std::int32_t slotCount = std::max(0, tp.getLastSampleTime()) / 100 + 1;
        tp.SetSampleIdx10HzCapacity(slotCount);
        for (std::int32_t n = 0; n < slotCount; ++n) {
            tp.Sample10Hz(n).SetOnfield(false);
            tp.Sample10Hz(n).LastSampleIndex = -1;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t n = tp.Sample(i).TimeStampInMS() / 100;
            if (n < slotCount)
                tp.Sample10Hz(n).LastSampleIndex = i;
        }
        tp.SetLiveUpdateTimestamp(slotCount * 100);
        tp.invalidatePositionCache();
    }
}

} // namespace yuf
