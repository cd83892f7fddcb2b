// The session file written while a recording runs: the main thread records 20 s of 25 Hz
// positions of 20 transponders and writes the whole session every 2 s, while the updater thread
// runs the live update (laps on a team-pursuit track handed to the groups' races) every 10 ms.
// Run it in a ThreadSanitizer build as well (label threads).
#include "SessionFileTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace yuf::test {
namespace {

constexpr int cTransponders = 20;
constexpr std::int32_t cSessionMS = 20000;
constexpr std::uint32_t cFirstStamp = 400000000; // 0.1 ms

TEST(SessionFileThreads, WritingWhileTheUpdaterRuns)
{
    TyufDataset ds;
    makeEmptyDatasetOfTheFixture(ds); // a track: the updater closes laps
    RyufPrepareRecording& prep = ds.PrepareRecording();
    for (int k = 0; k < cTransponders; ++k) {
        RyufPrepareTransponder p;
        p.TPid = k + 1;
        p.Antenna1ID = static_cast<std::uint16_t>(1001 + k);
        prep.Transponders.push_back(p);
    }
    ds.SetRecording(true);

    UpdaterThread updater(ds);

    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    bool hung = false;
    ByteBuffer last;
    for (std::int32_t t = 0; t < cSessionMS; t += 40) {
        for (int k = 0; k < cTransponders; ++k) {
            RyufJEPSample s;
            s.AntennaID = static_cast<std::uint16_t>(1001 + k);
            s.Timestamp = cFirstStamp + static_cast<std::uint32_t>(t) * 10;
            s.XinMM = 36000 + static_cast<std::int32_t>(std::lround(6000 * std::sin(t / 1500.0 + k)));
            s.YinMM = -40000 + 300 * k;
            s.Quality = 20;
            ds.recordJEPSample(s);
        }
        if (t % 2000 == 0 && t > 0) {
            // The updater made a round since the last write: both threads work on the dataset.
            hung = hung || !updater.waitForARound(cap);
            if (ds.getGroupCount() == 0) {
                TyufGroup* team = ds.addGroup(nullptr, gtGroup);
                for (int k = 0; k < cTransponders; ++k)
                    team->NewMember(k + 1);
            }
            last = storeToBytes(ds);
        }
    }
    updater.stop();
    ds.SetRecording(false);
    EXPECT_FALSE(hung) << "the updater made no progress";

    TyufDataset back;
    ASSERT_EQ(back.retrieveFromBytes(last, nullptr), rtrLoaded);
    EXPECT_EQ(back.getTransponderCount(), cTransponders);
    EXPECT_GT(back.getTransponder(0)->SampleCount(), 400);
    EXPECT_EQ(back.getGroupCount(), 1);
}

} // namespace
} // namespace yuf::test
