#pragma once
// Helpers of the session-record tests: the fixtures the layout generator writes, and a dataset
// that holds what the fixtures refer to (transponders 3, 7 and 9; teams 1 and 2; part groups
// 1001 to 1003).

#include "DatasetTestSupport.h"

#include "model/support/TransponderTracks.h"
#include "shared/stream/BinaryStream.h"

#include <gtest/gtest.h>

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
