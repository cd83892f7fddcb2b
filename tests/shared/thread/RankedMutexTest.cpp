// Lock ranks: locks taken in rank order pass, a lock taken while a lock of the same or a higher
// rank is held is reported before the thread waits, re-entering a recursive lock is always fine,
// and the bookkeeping follows each thread apart.

#include "shared/thread/RankedMutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace yuf {
namespace {

std::vector<std::string> gReports;

class RankedLocks : public testing::Test {
protected:
    void SetUp() override
    {
        gReports.clear();
        TyufLockRanks::SetViolationHandler([](const char* taking, int, const char* holding, int) {
            gReports.push_back(std::string(taking) + " under " + holding);
        });
    }
    // Back to the test programs' own handler, which fails the test.
    void TearDown() override { TyufLockRanks::SetViolationHandler(previous); }

    static void failing(const char* taking, int, const char* holding, int)
    {
        ADD_FAILURE() << taking << " under " << holding;
    }
    TyufLockRanks::ViolationHandler previous = &failing;

    TyufRankedMutex outer{{10, "outer"}};
    TyufRankedMutex inner{{20, "inner"}};
    TyufRankedMutex innerToo{{20, "inner too"}};
    TyufRankedRecursiveMutex recursive{{15, "recursive"}};
};

TEST_F(RankedLocks, InOrderPassesAndOutOfOrderIsReported)
{
    ASSERT_TRUE(TyufLockRanks::Checking());
    {
        std::lock_guard a(outer);
        std::lock_guard b(inner);
        EXPECT_EQ(TyufLockRanks::HeldByThisThread(), (1u << 10) | (1u << 20));
    }
    EXPECT_EQ(TyufLockRanks::HeldByThisThread(), 0u);
    EXPECT_TRUE(gReports.empty());

    {
        std::lock_guard b(inner);
        std::lock_guard a(outer); // the wrong way round
    }
    {
        std::lock_guard b(inner);
        std::lock_guard c(innerToo); // two locks of one rank are unordered too
    }
    EXPECT_EQ(gReports, (std::vector<std::string>{"outer under inner", "inner too under inner"}));
    EXPECT_EQ(TyufLockRanks::HeldByThisThread(), 0u);
}

TEST_F(RankedLocks, RecursiveLocksReenterAndCountOnce)
{
    {
        std::lock_guard a(recursive);
        std::lock_guard b(recursive);
        std::lock_guard c(inner);
        EXPECT_EQ(TyufLockRanks::HeldByThisThread(), (1u << 15) | (1u << 20));
    }
    EXPECT_EQ(TyufLockRanks::HeldByThisThread(), 0u);
    EXPECT_TRUE(gReports.empty());
    {
        std::lock_guard c(inner);
        std::lock_guard a(recursive);
    }
    EXPECT_EQ(gReports, (std::vector<std::string>{"recursive under inner"}));
}

TEST_F(RankedLocks, EveryThreadKeepsItsOwnOrder)
{
    std::lock_guard b(inner);
    // Another thread holds nothing, so it may take the outer lock.
    std::thread other([this] {
        std::lock_guard a(outer);
        EXPECT_EQ(TyufLockRanks::HeldByThisThread(), 1u << 10);
    });
    other.join();
    EXPECT_TRUE(gReports.empty());
}

} // namespace
} // namespace yuf
