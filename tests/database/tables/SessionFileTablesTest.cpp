// The team of a session file on every backend: reading the file finds the team by the beginning of
// its name, of its system id or of its external id (the texts taken literally: "_" and "%" match
// themselves only), and adds it when none is found; writing completes the name of the team id.
#include "database/support/ScratchDatabase.h"

#include "database/tables/DatabaseTables.h"
#include "model/dataset/Dataset.h"
#include "model/dataset/SessionFile.h"

using namespace yuf;
using namespace yuf::test;

namespace {

class SessionFileTablesTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        SetSessionServices({&tables_, nullptr, nullptr});
        for (const char* row : {"(101, 'AXb Club', 'S-101', 1)", "(102, 'A_b United', 'S-102', 1)",
                                "(103, '50% Club', NULL, 1)", "(104, '50 Club', NULL, 1)",
                                "(105, 'Keepers', 'SYS-77', 1)", "(106, 'Strikers', 'S-106', 1)",
                                "(107, 'Decoys', NULL, 1)"})
            Scratch().Exec(QStringLiteral("insert into TEAMS (TEAM_ID, TEAM_NAME, TEAM_SYSTEM_ID, TEAM_ACTIVE) values %1")
                               .arg(QLatin1String(row)));
        Scratch().Exec("insert into TEAM_EXTERNAL_IDS (TEAM_ID, DSC_ID, TEAM_EXTERNAL_ID) values (106, 5, 'EXT_1x')");
        Scratch().Exec("insert into TEAM_EXTERNAL_IDS (TEAM_ID, DSC_ID, TEAM_EXTERNAL_ID) values (107, 5, 'EXTa1')");
    }
    void TearDown() override
    {
        SetSessionServices({});
        DatabaseTest::TearDown();
    }

    // The file of a dataset with these team texts (ZXY data), read on the database.
    TyufDataset& read(const QString& name, const QString& systemID, const QString& externalID)
    {
        TyufDataset written(Db());
        written.setDataSource(dscZXY);
        written.SetTeamName(name);
        written.SetTeamSystemID(systemID);
        written.SetTeamExternalID(externalID);
        ByteBuffer bytes;
        written.storeToSink([&bytes](const std::uint8_t* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); },
                            nullptr);
        read_ = std::make_unique<TyufDataset>(Db());
        EXPECT_EQ(read_->retrieveFromBytes(bytes, nullptr), rtrLoaded);
        return *read_;
    }

private:
    TyufDatabaseTables tables_;
    std::unique_ptr<TyufDataset> read_;
};

} // namespace

TEST_P(SessionFileTablesTest, TheTeamIsFoundByTheLiteralBeginningOfItsTexts)
{
    struct Case {
        const char* name;
        const char* systemID;
        const char* externalID;
        std::int32_t team;
        const char* teamSystemID;
    };
    const std::vector<Case> cases = {
        {"A_b", "", "", 102, "S-102"},    // not "AXb Club", which sorts first
        {"50%", "", "", 103, ""},         // not "50 Club"
        {"Nobody", "SYS-7", "", 105, "SYS-7"},
        {"Nobody", "", "EXT_1", 106, "S-106"}, // not "EXTa1"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TyufDataset& ds = read(c.name, c.systemID, c.externalID);
        EXPECT_EQ(ds.TeamID(), c.team);
        EXPECT_EQ(ds.TeamSystemID(), QString::fromUtf8(c.teamSystemID));
        EXPECT_EQ(ds.TeamName(), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TEAMS"), "7");
}

TEST_P(SessionFileTablesTest, AnUnknownTeamWithAnExternalIdIsAddedAsItIsNamed)
{
    const QString name = QStringLiteral("O'Neil'); delete from TEAMS; --");
    TyufDataset& ds = read(name, "", "new_ext%");
    ASSERT_NE(ds.TeamID(), 0);
    EXPECT_EQ(Scratch().CliScalar(QStringLiteral("select TEAM_NAME, TEAM_ACTIVE from TEAMS where TEAM_ID = %1").arg(ds.TeamID())),
              name + "|1");
    EXPECT_EQ(Scratch().CliScalar(QStringLiteral("select DSC_ID, TEAM_EXTERNAL_ID from TEAM_EXTERNAL_IDS where TEAM_ID = %1")
                                      .arg(ds.TeamID())),
              "5|new_ext%");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TEAMS"), "8");

    // Only a name: nothing is added.
    EXPECT_EQ(read("Somebody", "", "").TeamID(), 0);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TEAMS"), "8");
}

TEST_P(SessionFileTablesTest, WritingCompletesTheNameOfTheTeamId)
{
    TyufDataset ds(Db());
    ds.SetTeamID(105);
    ds.SetTeamName(QString());
    ByteBuffer bytes;
    ds.storeToSink([&bytes](const std::uint8_t* p, std::size_t n) { bytes.insert(bytes.end(), p, p + n); }, nullptr);
    EXPECT_EQ(ds.TeamName(), "Keepers");
    TyufDataset back(Db());
    ASSERT_EQ(back.retrieveFromBytes(bytes, nullptr), rtrLoaded);
    EXPECT_EQ(back.TeamID(), 105);
}

YUF_DATABASE_BACKENDS(SessionFileTablesTest);
