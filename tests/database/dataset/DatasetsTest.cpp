// Dataset rows on every backend: listing and opening, saving (insert under the session's id, no
// writes when unchanged, never over another session's row), reading GUIDs, the modified flag, the
// last live dataset, duplicated file names, single-column updates and the id hand-over.
#include "database/support/ScratchDatabase.h"

#include "database/dataset/Datasets.h"
#include "database/dialect/RowFields.h"
#include "shared/db/DatabaseConnection.h"

#include <QFile>
#include <QTemporaryDir>

using namespace yuf;
using namespace yuf::test;

namespace {

using DatasetsTest = DatabaseTest;

// Two different ids stand for two sessions that compete for the same dataset number.
const QUuid kGuidA("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
const QUuid kGuidB("{0E984725-C51C-4BF4-9960-E1C80E27ABA0}");

// Adds the row to the list of datasets and fills it, but writes nothing; the database sees it only
// after Save.
TyufdbDataset* liveRow(TyufdbDatasets& datasets, int dtsID, const QUuid& guid)
{
    TyufdbDataset* row = datasets.AddDataset();
    row->SetDtsID(dtsID);
    row->SetGUID(guid);
    row->SetFileName("Livedata");
    row->SetLiveData(true);
    row->SetRecording(true);
    row->SetRecordDate(45000.5);
    row->SetDatasetType(2);
    return row;
}

// Records the id it was given and how often, so a test can tell a repeated hand-over from a single
// one.
class FakeSession : public IyufdbDatasetLink {
public:
    std::int32_t GetDtsID() const override { return id; }
    void SetDBDtsID(std::int32_t aDtsID) override
    {
        id = aDtsID;
        ++handedOver;
    }
    std::int32_t id = 0;
    int handedOver = 0;
};

} // namespace

TEST_P(DatasetsTest, SavingInsertsUnderTheSessionIdAndAnUnchangedRowWritesNothing)
{
    TyufdbDatasets datasets(Db());
    TyufdbDataset* row = liveRow(datasets, 1234567, kGuidA);
    row->SetStorePositionInterval(100);
    row->SetMaxPowerWKG(0);
    datasets.Save(row);
    // The command-line clients print booleans differently, t and f on PostgreSQL, 1 and 0 on
    // SQLite, so the expected text is built per backend.
    const bool pg = Scratch().GetBackend() == Backend::PostgreSQL;
    EXPECT_EQ(Scratch().CliScalar("select DTS_ID, DTS_GUID, DTS_FILE_LOCATION, DT_ID, DTS_LIVEDATA, DTS_RECORDING, "
                                  "DTS_POSITION_INTERVAL, TEAM_ID is null, DSC_ID, DTS_POWERFACTOR is null, DTS_MAX_POWER_WKG is null "
                                  "from DATASETS"),
              QStringLiteral("1234567|%1|Livedata|2|1|1|100|%2|0|%3|%3")
                  .arg(GUIDToText(kGuidA), pg ? "t" : "1", pg ? "f" : "0"))
        << "the power factor and maximum power are never NULL, DSC_ID is required";
    EXPECT_TRUE(row->Modified()) << "Save leaves the flag";

    // The modified flag is still set at this point, so the missing write shows that Save does not
    // write merely because of the flag.
    const auto writes = Db()->Connection().WriteStatementCount();
    datasets.Save(row);
    EXPECT_EQ(Db()->Connection().WriteStatementCount(), writes);

    row->SetRecording(false);
    row->SetFirstJEPtime(987654);
    datasets.Save(row);
    // The count of 1 shows that the second save updated the row instead of inserting another.
    EXPECT_EQ(Scratch().CliScalar("select count(*), max(DTS_RECORDING), max(DTS_FIRST_JEP_TIME_MS) from DATASETS"),
              "1|0|987654");
}

TEST_P(DatasetsTest, ALiveRowNeverOverwritesAnotherSessionsRow)
{
    TyufdbDatasets datasets(Db());
    datasets.Save(liveRow(datasets, 500, kGuidA));
    TyufdbDataset* second = liveRow(datasets, 500, kGuidB);  // the same 2-second tick
    second->SetFileName("other");
    // Caught by hand because the id and both GUIDs in the exception are checked; FAIL covers the
    // case where nothing is thrown.
    try {
        datasets.Save(second);
        FAIL() << "the other session's row was overwritten";
    } catch (const EyufDatasetIDTaken& e) {
        EXPECT_EQ(e.DtsID(), 500);
        EXPECT_TRUE(e.message().contains(GUIDToText(kGuidA))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(GUIDToText(kGuidB))) << e.message().toStdString();
    }
    EXPECT_EQ(Scratch().CliScalar("select DTS_GUID, DTS_FILE_LOCATION from DATASETS"), GUIDToText(kGuidA) + "|Livedata");
    // the session moves on to the next id
    second->SetDtsID(501);
    // The same row object can be saved after the refusal once it has a free id.
    datasets.Save(second);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from DATASETS"), "2");
    // a stored row without GUID is taken over
    Scratch().Exec("update DATASETS set DTS_GUID = null where DTS_ID = 500");
    // A fresh row with id 500 again. The stored GUID is null now, so there is no other session to
    // protect and the row receives the new GUID.
    datasets.Save(second = liveRow(datasets, 500, kGuidB));
    EXPECT_EQ(Scratch().CliScalar("select DTS_GUID from DATASETS where DTS_ID = 500"), GUIDToText(kGuidB));
}

TEST_P(DatasetsTest, LoadingListsOpensAndReadsGuidsWithoutError)
{
    Scratch().Exec("insert into TEAMS (TEAM_ID, TEAM_NAME) values (3, 'U19')");
    // Inserted with plain SQL because the setters could not store a text that is no GUID. The
    // type, team and file name are read back below.
    Scratch().Exec("insert into DATASETS (DTS_ID, DTS_GUID, DT_ID, TEAM_ID, DTS_LIVEDATA, DTS_POWERFACTOR, "
                   "DTS_FILE_LOCATION) values (10, 'not a guid', 1, 3, 1, 2.5, 'C:\\Data\\Game ONE.yuf')");
    Scratch().Exec("insert into DATASETS (DTS_ID, DTS_GUID, DT_ID, DTS_LIVEDATA) values (30, '" + GUIDToText(kGuidA) +
                   "', 2, 0)");
    Scratch().Exec("insert into DATASETS (DTS_ID, DT_ID, DTS_LIVEDATA) values (20, 7, 1)");
    // Two agility rows against one analysis row, so the counts 2 and 1 cannot be confused.
    for (int agility : {1, 2})
        Scratch().Exec(QStringLiteral("insert into TP_AGILITY (TG_ID, DTS_ID, TP_ID) values (%1, 10, 1)").arg(agility));
    Scratch().Exec("insert into TP_ANALYZED (TA_ID, DTS_ID, TP_ID) values (1, 10, 1)");

    TyufdbDatasets datasets(Db());
    // An id of 0 lists every dataset, while Find(20) below narrows the list to that one.
    datasets.Find(0);
    EXPECT_EQ(datasets.Count(), 3);
    TyufdbDataset* bad = datasets.Locate(10);
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(bad->GUID().isNull()) << "a text that is no GUID leaves the GUID as it was";
    EXPECT_FALSE(bad->Modified());
    // The folder is cut off at the backslash and the name is lowered, also on platforms where a
    // backslash is no separator.
    EXPECT_EQ(bad->FilenameOnly(), "game one.yuf");
    EXPECT_EQ(bad->PowerFactor(), 0) << "not read back";
    EXPECT_EQ(datasets.Locate(30)->GUID(), kGuidA);
    datasets.Find(20);
    EXPECT_EQ(datasets.Count(), 1);

    datasets.GetAllDatasets();
    ASSERT_EQ(datasets.Count(), 3);
    // Looked up again because the list has been refilled since the earlier pointer was taken.
    const TyufdbDataset* all = datasets.Locate(10);
    EXPECT_EQ(all->DataSetTypeText(), "Game");
    EXPECT_EQ(all->TeamName(), "U19");
    EXPECT_EQ(all->Agility(), 2);
    EXPECT_EQ(all->Exertion(), 1);
    EXPECT_FALSE(all->Modified());
    EXPECT_EQ(datasets.Locate(20)->DataSetTypeText(), "") << "a type that is not listed";

    EXPECT_EQ(datasets.Open(99), nullptr);
    // An id that is not found leaves the list empty instead of keeping the earlier rows.
    EXPECT_EQ(datasets.Count(), 0);
    ASSERT_NE(datasets.Open(30), nullptr);
    EXPECT_EQ(datasets.Open(30)->DatasetType(), 2);

    // the highest id among the live datasets
    EXPECT_EQ(datasets.LastDatasetID(), 20);
    std::unique_ptr<TyufdbDataset> last;
    EXPECT_EQ(datasets.LastDatasetID(last), 20);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->DatasetType(), 7);
    EXPECT_EQ(datasets.Count(), 1) << "the row is the caller's";
    Scratch().Exec("update DATASETS set DTS_LIVEDATA = 0");
    // With no live dataset left the answer is 0, and the pointer, which still held a row, is
    // cleared.
    EXPECT_EQ(datasets.LastDatasetID(last), 0);
    EXPECT_EQ(last, nullptr);
}

TEST_P(DatasetsTest, DuplicatedFileNamesSkipTheOwnRowAndMissingFiles)
{
    QTemporaryDir dir;
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(dir.filePath("Game.yuf")).open(QIODevice::WriteOnly);
    TyufdbDatasets datasets(Db());
    // Rows are only added to the list and not saved, so the check works on the list and the files
    // on disk.
    const auto add = [&](int id, const QString& file) {
        TyufdbDataset* d = datasets.AddDataset();
        d->SetDtsID(id);
        d->SetFileName(file);
    };
    add(1, dir.filePath("Game.yuf"));
    add(2, dir.filePath("sub/game.yuf"));  // same name, no file
    // Row 2 is asking, so row 1 counts: its name matches in lower case and its file exists.
    EXPECT_TRUE(datasets.DuplicatedFilename(2, "game.yuf"));
    EXPECT_FALSE(datasets.DuplicatedFilename(1, "game.yuf")) << "its own row; the other's file is missing";
    EXPECT_FALSE(datasets.DuplicatedFilename(2, "Game.yuf")) << "compared exactly with the lower-case name";
    EXPECT_FALSE(datasets.DuplicatedFilename(2, ""));
}

TEST_P(DatasetsTest, SettersSingleColumnUpdatesAndDelete)
{
    TyufdbDataset row;
    EXPECT_FALSE(row.Modified());
    row.SetStorePositionInterval(200);
    row.SetFileExists(1);
    row.SetDuplicatedFile(1);
    EXPECT_FALSE(row.Modified()) << "plain stores";
    // NaN compares unequal to everything, itself included, and setting it is expected to mark the
    // row.
    row.SetMaxPowerWKG(std::nan(""));
    EXPECT_TRUE(row.Modified());
    // Cleared so that the next check sees the effect of SetGUID alone.
    row.SetModified(false);
    row.SetGUID(kGuidA);
    EXPECT_TRUE(row.Modified());

    // a new id is handed to the session the row belongs to
    FakeSession session;
    row.SetDataset(&session);
    row.SetDtsID(77);
    EXPECT_EQ(session.id, 77);
    row.SetDtsID(77);
    // Setting 77 a second time is no change, so the session is not called again.
    EXPECT_EQ(session.handedOver, 1);
    TyufdbDataset copy;
    // The id and the interval are copied, but not what ties a row to its session: the GUID and the
    // link.
    copy.Assign(row);
    EXPECT_EQ(copy.DtsID(), 77);
    EXPECT_EQ(copy.StorePositionInterval(), 200);
    EXPECT_TRUE(copy.GUID().isNull()) << "the GUID is not copied";
    EXPECT_EQ(copy.Dataset(), nullptr);

    TyufdbDatasets datasets(Db());
    datasets.Save(liveRow(datasets, 42, kGuidA));
    EXPECT_TRUE(datasets.UpdateFileLocation(42, "D:/x.yuf"));
    EXPECT_TRUE(datasets.UpdateFirstJEPTime(42, 123));
    EXPECT_TRUE(datasets.UpdateRecording(42, false));
    // No row has id 43, so the update touches nothing and answers false.
    EXPECT_FALSE(datasets.UpdateRecording(43, false));
    EXPECT_EQ(Scratch().CliScalar("select DTS_FILE_LOCATION, DTS_FIRST_JEP_TIME_MS, DTS_RECORDING from DATASETS"),
              "D:/x.yuf|123|0");
    Scratch().Exec("insert into TRANSPONDERS (DTS_ID, TP_ID) values (42, 1)");
    // Takes the row out of both the list and the table, as the two counts show.
    datasets.Delete(datasets.Dataset(0));
    EXPECT_EQ(datasets.Count(), 0);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from DATASETS"), "0");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from TRANSPONDERS"), "1") << "no other table is touched";
}

// Supplies the backends the parameterised tests run on; without it they would not run.
YUF_DATABASE_BACKENDS(DatasetsTest);
