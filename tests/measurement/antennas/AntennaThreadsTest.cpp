// An output thread (as NMEA and PosiStageNet do) reads live entries while the main thread enters
// reports, clears the list and changes what a follow item holds. Every report read must be whole:
// each report written carries one counter in all of its fields. Run it in a ThreadSanitizer build
// (-DYUF_SANITIZE=thread) as well.

#include "measurement/antennas/FollowData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace yuf;

namespace {

RyufPositionRec stamped(std::uint16_t id, std::int32_t n)
{
    RyufPositionRec p;
    p.AntennaID = id;
    p.TimeStampInMS = n;
    p.XinMM = n;
    p.YinMM = -n;
    p.ZinMM = 3 * n;
    p.DistanceInMM = n;
    p.Latitude = n;
    p.Longitude = -n;
    p.Valid = true;
    return p;
}

bool whole(const RyufPositionRec& p)
{
    if (p == RyufPositionRec{})
        return true; // a cleared report (nothing known)
    const std::int32_t n = p.TimeStampInMS;
    return p.XinMM == n && p.YinMM == -n && p.ZinMM == 3 * n && p.DistanceInMM == n && p.Latitude == n &&
           p.Longitude == -n;
}

} // namespace

TEST(AntennaThreadsTest, OutputThreadsReadWholeReportsWhileTheMainThreadWrites)
{
    FakeClock clock;
    TyufAntennaList list(nullptr, &clock);
    const std::int32_t nmeaRow = list.AddCamera(-1, -1);
    list.AddAntenna(nullptr, 20, 1, 0);
    auto follow = std::make_unique<TyufFollowAntenna>(*list.ItemByAntennaID(20), nmeaRow);

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            for (std::uint16_t id = 20; id < 30; ++id) {
                if (auto entry = list.SharedItemByAntennaID(id)) {
                    const TyufAntennaData::Snapshot s = entry->GetSnapshot();
                    if (!whole(s.LastKnown) || !whole(s.FirstKnown) || !whole(s.LastValidPos))
                        ++torn;
                    if (!whole(entry->LastKnown()) || !whole(entry->LastValidPos()))
                        ++torn;
                }
            }
            if (!whole(follow->LastKnown()) || !whole(follow->FirstKnown()) || !whole(follow->LastValidPos()))
                ++torn;
            ++reads;
        }
    });

    for (std::int32_t n = 1; n <= 600000; ++n) {
        clock.setTick(static_cast<std::uint32_t>(n));
        list.AddData(nullptr, stamped(static_cast<std::uint16_t>(20 + n % 10), n), static_cast<std::uint32_t>(n));
        if (n % 150000 == 0)
            list.Clear(); // the follow item keeps its (now detached) entry
        if (n == 450000)
            follow->ClearAntennaData();
    }
    while (reads.load() < 100)
        std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
