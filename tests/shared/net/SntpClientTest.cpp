// The SNTP client against a time server on the loopback interface.
#include "peers/sntp/SntpResponder.h"
#include "shared/net/SntpClient.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace yuf {
namespace {

using test::SntpResponder;

TEST(SntpClient, TimeStampsRoundTripThroughTheNtpEpoch)
{
    for (std::int64_t ms : {-31536000000LL, 0LL, 1LL, 999LL, 2085978495999LL, 2085978496000LL, 1700000000123LL, 4102444800000LL})
        EXPECT_EQ(MsFromNtpTimestamp(NtpTimestampFromMs(ms)), ms);
    EXPECT_EQ(NtpTimestampFromMs(0) >> 32, 2208988800ULL);
}

TEST(SntpClient, DifferenceIsLocalClockMinusServerClock)
{
    for (std::int64_t offset : {0LL, 1500LL, -2000LL, 86400000LL}) {
        SntpResponder server(SntpResponder::Mode::Answer, offset);
        TyufSntpAnswer answer;
        QElapsedTimer query;
        query.start();
        ASSERT_TRUE(QuerySntpTime(server.server(), 60000, answer)) << offset; // the answer ends the wait
        // The client takes the ways there and back as equally long, so it is off by at most half
        // the time the query took (plus the rounding to milliseconds); the server's time is read
        // at the answer's arrival, at most the whole time measured before now.
        EXPECT_NEAR(answer.LocalMinusServerMs, double(-offset), double(query.elapsed()) / 2.0 + 2.0) << offset;
        const qint64 serverNow = QDateTime::currentMSecsSinceEpoch() + offset;
        EXPECT_NEAR(double(answer.ServerTime.toMSecsSinceEpoch()), double(serverNow), double(query.elapsed()) + 2.0);
        EXPECT_EQ(server.requests(), 1);
    }
}

TEST(SntpClient, AnswersThatAreNoAnswerToThisRequestAreNotTaken)
{
    for (auto mode : {SntpResponder::Mode::Silent, SntpResponder::Mode::Short,
                      SntpResponder::Mode::WrongOriginate}) {
        SntpResponder server(mode, 5000);
        TyufSntpAnswer answer;
        answer.LocalMinusServerMs = 7;
        EXPECT_FALSE(QuerySntpTime(server.server(), 300, answer)) << int(mode);
        EXPECT_EQ(answer.LocalMinusServerMs, 7);
        EXPECT_TRUE(test::waitUntil([&] { return server.requests() == 1; }, 20000));
    }
}

TEST(SntpClient, ServerNamesThatCannotBeAskedFailAtOnce)
{
    TyufSntpAnswer answer;
    for (const char* name : {"", "   ", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:abc"})
        EXPECT_FALSE(QuerySntpTime(QString::fromLatin1(name), 300, answer)) << name;
}

} // namespace
} // namespace yuf
