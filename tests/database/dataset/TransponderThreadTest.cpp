// Transponder rows saved by a recording thread on its own connection while the main thread reads
// the table on its own.
#include "database/support/ScratchDatabase.h"

#include "database/dataset/Transponders.h"

#include <atomic>
#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

using TransponderThreadTest = DatabaseTest;

} // namespace

TEST_P(TransponderThreadTest, ARecordingThreadSavesRowsOnItsOwnConnection)
{
    constexpr int cRows = 100;
    std::atomic<int> saved{0};
    std::atomic<bool> done{false};
    std::string failure;
    std::thread recorder([&] {
        try {
            std::unique_ptr<TyufDatabase> own = Scratch().OpenAnother();  // the thread's own connection
            TyufdbTransponders table(own.get());
            for (int tp = 1; tp <= cRows; ++tp) {
                auto row = table.NewObject();
                IyufdbTransponder& seam = *row;
                seam.SetDtsID(3);
                seam.SetTpID(tp);
                seam.SetAthleteName(QStringLiteral("tp %1").arg(tp));
                seam.SetMaxSpeed(7.5);
                static_cast<IyufdbTransponders&>(table).Save(seam);
                saved.store(tp);
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
        done = true;
    });
    // the main thread reads on its own connection meanwhile; what it sees only grows
    TyufdbTransponders reader(Db());
    int seen = 0;
    int rounds = 0;
    while (!done.load()) {
        const int before = saved.load();
        reader.Find(3);
        EXPECT_GE(reader.Count(), before);
        EXPECT_GE(reader.Count(), seen);
        seen = reader.Count();
        ++rounds;
    }
    recorder.join();
    ASSERT_EQ(failure, "");
    reader.Find(3);
    ASSERT_EQ(reader.Count(), cRows);
    EXPECT_EQ(reader.Locate(cRows)->AthleteName(), QStringLiteral("tp %1").arg(cRows));
    EXPECT_GT(rounds, 0);
}

YUF_DATABASE_BACKENDS(TransponderThreadTest);
