#pragma once
// Helpers of the session-record tests: the fixtures the layout generator writes, and a dataset
// that holds what the fixtures refer to (transponders 3, 7 and 9; teams 1 and 2; part groups
// 1001 to 1003).

#include "DatasetTestSupport.h"

#include "shared/stream/BinaryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace yuf::test {

inline ByteBuffer recordFixture(const std::string& name)
{
    std::ifstream f(std::string(YUF_RECORD_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    return ByteBuffer(std::istreambuf_iterator<char>(f), {});
}

// A transponder standing at (x, y) m from 0 to `to` ms.
inline void standAt(TyufTransponderData* tp, double xInM, double yInM, std::int32_t to = 10000)
{
    const auto x = static_cast<std::int32_t>(std::lround(xInM * 1000));
    const auto y = static_cast<std::int32_t>(std::lround(yInM * 1000));
    for (std::int32_t t = 0; t <= to; t += 100) {
        tp->appendSample(t, x, y, 0, 1, 0, 0, 0, 0);
        tp->growSampleIdx10HzTo(t / 100);
        RyufSampleIdx10Hz& slot = tp->Sample10Hz(t / 100);
        slot.XinMM = x;
        slot.YinMM = y;
    }
    tp->SetLiveUpdateTimestamp(std::max(tp->LiveUpdateTimestamp(), to));
}

struct RecordSession {
    TyufDataset ds;
    TyufTransponderData* p3 = nullptr;
    TyufTransponderData* p7 = nullptr;
    TyufTransponderData* ball = nullptr;
    TyufGroup* blue = nullptr;
    TyufGroup* red = nullptr;

    RecordSession()
    {
        ds.SetDurationInMS(100000);
        p3 = addTransponder(ds, 3, 0x1203, "Anna");
        p7 = addTransponder(ds, 7, 0x1207, "Bram");
        ball = addTransponder(ds, 9, 0x1209, "Ball");
        blue = ds.addGroup(nullptr, gtGame);
        red = ds.addGroup(nullptr, gtGame);
        blue->setGroupName("Blue");
        red->setGroupName("Red");
        blue->NewMember(3);
        red->NewMember(7);
        for (int i = 0; i < 3; ++i)
            ds.addGroup(nullptr, gtPart);
    }
};

} // namespace yuf::test
