#pragma once
// Helpers of the lap, sector and rebuild tests: a dataset stand-in that records new-sector events
// and holds start markers, a running track whose finish line lies in the middle of the front
// straight, and a runner that records samples along that track.

#include "model/field/Field.h"
#include "model/transponder/TransponderData.h"

#include "model/support/FakeDataset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace yuf::test {

class LapsDataset : public FakeDataset {
public:
    void NewSector(TyufSector*) override { ++newSectors; }
    std::int32_t LastStartMarkerTimeInMS(std::int32_t t) const override
    {
        for (auto it = startMarkers.rbegin(); it != startMarkers.rend(); ++it)
            if (*it < t)
                return *it;
        return -1;
    }

    int newSectors = 0;
    std::vector<std::int32_t> startMarkers; // in marker order (ascending times)
};

// Vertical oval: bend centres (0, +-40 m), measure-line radius 36 m, length 386,194 mm; the
// finish line crosses the front straight (x = 36 m) at y = 0, so the last and first metres of a
// lap lie on the straight and map to whole millimetres.
inline void finishMidStraightTrack(TyufField& f)
{
    f.SetHasTrack(true);
    f.SetTrackOrientation(trackVertical);
    f.TrackDefinition().TrackCorner1 = {0, 40000};
    f.TrackDefinition().TrackCorner2 = {0, -40000};
    f.SetTrackLeftRightRadius(36000);
    f.SetTrackLengthInMM(386194);
    f.TrackFinishLeft() = {36000, 0};
    f.TrackFinishRight() = {42000, 0};
}

// The field point (mm) that lies `along` mm after the finish line on the measure line of
// finishMidStraightTrack (along taken modulo the track length).
inline RyufFieldPosition trackPoint(const TyufField& f, std::int64_t along)
{
    const std::int64_t L = f.TrackLengthInMM();
    const std::int64_t s = 80000;          // straight
    const std::int64_t b = (L - 2 * s) / 2; // bend as the mapping scales it
    const double r = 36000;
    std::int64_t a = ((along + 40000) % L + L) % L; // from the start of the front straight
    auto pt = [](double x, double y) {
        return RyufFieldPosition{static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
    };
    if (a < s)
        return pt(36000, -40000 + static_cast<double>(a));
    if (a < s + b) {
        const double phi = std::numbers::pi * static_cast<double>(a - s) / static_cast<double>(b);
        return pt(r * std::cos(phi), 40000 + r * std::sin(phi));
    }
    if (a < 2 * s + b)
        return pt(-36000, 40000 - static_cast<double>(a - s - b));
    const double phi = std::numbers::pi * static_cast<double>(L - a) / static_cast<double>(b);
    return pt(r * std::cos(phi), -40000 - r * std::sin(phi));
}

// Records 50 Hz samples from..to (inclusive) at alongAt(t) mm after the finish line; with
// setDuration the dataset's duration becomes `to`.
inline void recordTrackPath(TyufTransponderData& tp, FakeDataset& ds, std::int32_t from, std::int32_t to,
                            const std::function<std::int64_t(std::int32_t)>& alongAt, bool setDuration = true)
{
    const TyufField& f = *ds.field;
    for (std::int32_t t = from; t <= to; t += 20) {
        const RyufFieldPosition p = trackPoint(f, alongAt(t));
        ASSERT_TRUE(tp.appendSample(t, p.XinMM, p.YinMM, 0, 1, 0, 0, 0, 0));
    }
    if (setDuration)
        ds.duration = std::max(ds.duration.load(), to);
}

} // namespace yuf::test
