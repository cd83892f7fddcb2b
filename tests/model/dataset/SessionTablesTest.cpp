// The session's database tables: a dataset without a database and on a real SQLite file, and the
// order in which the tables are freed after the items. Only the tables the tests log are overridden;
// the rest are the null tables.
#include "DatasetTestSupport.h"

#include "model/seams/NullServices.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace yuf;
using namespace yuf::test;

namespace {

// ---- tables that remember what the dataset did with them --------------------------------------------

struct TableLog {
    // Filled by destructors, so the order of the names is the order in which the objects were
    // freed.
    std::vector<std::string> freed;
};

// Adds only a logging destructor to a null table, so the table behaves exactly as its base does.
// The override makes the compiler insist on a virtual destructor in Base, without which freeing
// through an interface pointer would not get here.
template <class Base>
class Logged : public Base {
public:
    Logged(TableLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~Logged() override { log_.freed.push_back(name_); }

private:
    // Only a reference is held, so the log must outlive the table that writes to it in its
    // destructor.
    TableLog& log_;
    std::string name_;
};

// Null tables that log when each of them is freed.
class LoggingTables final : public TyufNullDatasetTables {
public:
    // The log lives in the factory, so the factory has to outlive every dataset that took tables
    // from it.
    TableLog log;

    // Like the other create methods, ignores its argument and so works for a dataset without a
    // database. The name given here has to match the expected list of the destruction test letter
    // for letter.
    std::unique_ptr<IyufdbDataset> createDatasetRow(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullDatasetRow>>(log, "DATASETS row");
    }
    std::unique_ptr<IyufdbDatasets> createDatasets(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullDatasets>>(log, "DATASETS table");
    }
    std::unique_ptr<IyufdbPlayers> createPlayers(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullPlayers>>(log, "athletes");
    }
    std::unique_ptr<IyufdbMIPPlayers> createMIPPlayers(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullMIPPlayers>>(log, "game-speed");
    }
    std::unique_ptr<IyufdbTransponders> createTransponders(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullTransponders>>(log, "TRANSPONDERS");
    }
    std::unique_ptr<IyufdbTeams> createTeams(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullTeams>>(log, "teams");
    }
    std::unique_ptr<IyufdbDeviceTypes> createDeviceTypes(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullDeviceTypes>>(log, "data sources");
    }
    std::unique_ptr<IyufdbDeviceTypeSettingsTable> createDeviceTypeSettings(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullDeviceTypeSettings>>(log, "processing settings");
    }
    std::unique_ptr<IyufdbAnalyzeDefinitionsTable> createAnalyzeDefinitions(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullAnalyzeDefinitions>>(log, "analysis definitions");
    }
    std::unique_ptr<IyufdbAgilityDefinitionList> createAgilityDefinitions(TyufDatabaseConnection*) override
    {
        return std::make_unique<Logged<TyufNullAgilityDefinitions>>(log, "agility definitions");
    }
    std::unique_ptr<IyufdbPrepareRecordings> createPrepareRecordings(TyufDatabase*) override
    {
        return std::make_unique<Logged<TyufNullPrepareRecordings>>(log, "prepared-recording tables");
    }
    std::unique_ptr<IyufTransponderPositions> createTransponderPositions(TyufDataset&) override
    {
        return std::make_unique<Logged<TyufNullTransponderPositions>>(log, "live positions");
    }
};

// A transponder that logs when it is freed.
class LoggedTransponder final : public TyufTransponderData {
public:
    LoggedTransponder(TyufDataset* ds, TableLog& log) : TyufTransponderData(ds, false), log_(log) {}
    // Runs before the base destructor, so the entry is made at the start of the transponder's
    // destruction.
    ~LoggedTransponder() override { log_.freed.push_back("transponder"); }

private:
    TableLog& log_;
};

} // namespace

TEST(SessionTables, ConstructsWithoutADatabaseAndOnARealSQLiteDatabase)
{
    TyufDataset none;
    EXPECT_EQ(none.GetDatabase(), nullptr);

    // Declared before the database so that it is destroyed after it: the dataset goes first, then
    // the database, then the directory holding its file.
    TempDir dir;
    TyufDatabase db(nullptr, "client");
    ASSERT_TRUE(db.Initialize(CreateDefaultDatabase(dir.qpath())));
    TyufDataset onDb(&db);
    EXPECT_EQ(onDb.GetDatabase(), &db);
    addTransponder(onDb, 1, 101);
    EXPECT_EQ(onDb.getTransponderCount(), 1);
}

// ---- destruction --------------------------------------------------------------------------------------------

TEST(SessionTables, DestructionFreesTransponderFirstThenTheTablesInOrder)
{
    // Stands outside the inner block because its log is still read after the dataset and the scope
    // are gone.
    LoggingTables tables;
    {
        // Must be in place before the dataset is constructed, so that the dataset takes its tables
        // from this factory.
        ServicesScope scope({&tables, nullptr, nullptr});
        auto ds = std::make_unique<TyufDataset>();
        auto t = std::make_unique<LoggedTransponder>(ds.get(), tables.log);
        t->SetTPid(1);
        // Hands the transponder over to the dataset, whose destruction then has to free it.
        ds->AppendTransponder(std::move(t));
        // Makes sure the prepared-recording tables exist, since the expected list contains them.
        ds->PrepareRecordingTables();
        std::vector<Notice> log;
        NoticeRecorder rec(log);
        ds->subscribeToSignals(&rec);
        // Runs while the dataset is sending the notice, so it sees the log as it is at that
        // moment, which a check after the reset could not.
        rec.onNotice = [&](const Notice& n) {
            if (n.kind == itemDataSet && n.type == dtssDeleting) {
                EXPECT_TRUE(tables.log.freed.empty()) << "subscribers hear of it before anything is freed";
            }
        };
        // The explicit reset destroys the dataset while the recorder still exists. Left to the end
        // of the block, the recorder, declared later, would go first.
        ds.reset();
        // Exactly one notice also proves that the check inside the hook has run.
        EXPECT_EQ(only(log, dtssDeleting, itemDataSet).size(), 1u);
    }
    const std::vector<std::string> expected = {
        "transponder",          "live positions",           "DATASETS row",        "prepared-recording tables",
        "athletes",             "game-speed",               "TRANSPONDERS",        "DATASETS table",
        "data sources",         "processing settings",      "agility definitions", "analysis definitions",
        "teams"};
    // Comparing the whole list catches a table that is missing, freed twice or out of order: one
    // transponder and twelve tables make 13 entries.
    EXPECT_EQ(tables.log.freed, expected);
}
