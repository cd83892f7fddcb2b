// The live recording of a session dataset: the antenna map and transponder creation, loading a
// prepared recording (tables standing in for the database layer; the real tables are exercised in
// tests/database/bridge), live samples into the session, the live update round and the recording
// switch.
#include "DatasetTestSupport.h"

#include "model/laps/LapsTestSupport.h"

#include "model/seams/NullServices.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/db/ConnectionStrings.h"
#include "shared/db/Database.h"
#include "shared/db/Query.h"
#include "shared/thread/CrashReport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cmath>

using namespace yuf;
using namespace yuf::test;

namespace {

// ---- tables of the database layer, as the dataset sees them ----------------------------------------------

class Athlete final : public IyufdbAthlete {
public:
    Athlete(std::int32_t id, QString name) : id_(id), name_(std::move(name)) {}
    QString FRegistrationID() const override { return {}; }
    std::int32_t ID() const override { return id_; }
    QString ShortName() const override { return name_; }

private:
    std::int32_t id_;
    QString name_;
};

class Players final : public TyufNullPlayers {
public:
    void Find(std::int32_t teamID) override { foundTeam = teamID; }
    void LoadPrepareRec(std::int32_t id) override { loadedPreparation = id; }
    IyufdbAthlete* Locate(std::int32_t id) override { return id == athlete.ID() ? &athlete : nullptr; }
    IyufdbAthlete* LocateDefault(std::int32_t number) override { return number == defaultNumber ? &athlete : nullptr; }
    void PlayerToTransponder(IyufdbAthlete& a, TyufTransponderData& t, TyufNameRepresenting) override
    {
        t.SetAthleteName(a.ShortName());
        t.SetShirtNumber(a.ID());
    }
    Athlete athlete{42, "Ada"};
    std::int32_t defaultNumber = -1;
    std::int32_t loadedPreparation = 0;
    std::int32_t foundTeam = 0;
};

// Serves the recording and the inventory that the test keeps in its tables object.
class Preparations final : public TyufNullPrepareRecordings {
public:
    Preparations(const RyufPrepareRecording& recording, const std::vector<RyufAvailableTransponder>& inventory)
        : recording_(recording), inventory_(inventory)
    {
    }
    bool GetPrepareRecordingAndAntennas(std::int32_t id, RyufPrepareRecording& rec) override
    {
        ++loads;
        if (id != recording_.ID)
            return false;
        rec = recording_;
        return true;
    }
    std::optional<RyufAvailableTransponder> GetAvailableByAntenna(std::uint16_t antenna) override
    {
        for (const auto& t : inventory_)
            if (t.Antenna1ID == antenna || t.Antenna2ID == antenna)
                return t;
        return std::nullopt;
    }
    int loads = 0;

private:
    const RyufPrepareRecording& recording_;
    const std::vector<RyufAvailableTransponder>& inventory_;
};

class Pitches final : public IyufDBMeasurementPitches {
public:
    explicit Pitches(TyufMeasurementSystemType t) : type_(t) {}
    void GetPitchID(std::int32_t id) override { count_ = id == 9 ? 1 : 0; }
    std::int32_t GetObjectCount() const override { return count_; }
    TyufMeasurementSystemType GetMPTSystemType(std::int32_t) const override { return type_; }

private:
    TyufMeasurementSystemType type_;
    std::int32_t count_ = 0;
};

// The null tables but for the athletes, the preparations and the pitches (each dataset gets its
// own objects; the test reads them through the pointers kept here).
class Tables final : public TyufNullDatasetTables {
public:
    Players* players = nullptr;
    Preparations* preparations = nullptr;
    RyufPrepareRecording recording;
    std::vector<RyufAvailableTransponder> inventory;
    TyufMeasurementSystemType pitchType = mstZXY;

    std::unique_ptr<IyufdbPlayers> createPlayers(TyufDatabase*) override
    {
        auto p = std::make_unique<Players>();
        players = p.get();
        return p;
    }
    std::unique_ptr<IyufdbPrepareRecordings> createPrepareRecordings(TyufDatabase*) override
    {
        auto p = std::make_unique<Preparations>(recording, inventory);
        preparations = p.get();
        return p;
    }
    std::unique_ptr<IyufDBMeasurementPitches> createMeasurementPitches(TyufDatabase*) override
    {
        return std::make_unique<Pitches>(pitchType);
    }
};

RyufPrepareTransponder prepared(std::int32_t tpid, std::uint16_t a1, std::int32_t plrID = 0, bool enabled = true)
{
    RyufPrepareTransponder p;
    p.TPid = tpid;
    p.Antenna1ID = a1;
    p.PlrId = plrID;
    p.VestID = QStringLiteral("V%1").arg(tpid);
    p.AthleteName = QStringLiteral("Prepared %1").arg(tpid);
    p.Enabled = enabled;
    return p;
}

RyufJEPSample sampleAt(std::uint16_t antenna, std::uint32_t stamp)
{
    RyufJEPSample s;
    s.AntennaID = antenna;
    s.Timestamp = stamp;
    s.XinMM = 1000;
    s.YinMM = 2000;
    s.Quality = 10;
    return s;
}

// Client-configuration folders of one test, restored afterwards.
class ConfigFolders {
public:
    ConfigFolders()
        : field_(ClientConfig().HeldFieldDir()), defaultField_(ClientConfig().HeldDefaultField()),
          datasets_(ClientConfig().HeldDatasetDir()), video_(ClientConfig().HeldVideoDir())
    {
        ClientConfig().SetFieldDir(dir.qpath());
        ClientConfig().SetDatasetDir(dir.qpath());
        ClientConfig().SetVideoDir(dir.qpath());
    }
    ~ConfigFolders()
    {
        ClientConfig().SetFieldDir(field_);
        ClientConfig().SetDefaultField(defaultField_);
        ClientConfig().SetDatasetDir(datasets_);
        ClientConfig().SetVideoDir(video_);
    }
    TempDir dir;

private:
    QString field_, defaultField_, datasets_, video_;
};

} // namespace

// ---- antenna map and transponder creation -----------------------------------------------------------

TEST(AntennaMap, TransponderOfAnUnknownAntennaGetsTheFirstFreeNumberAVestFromItsDigitsAndTheAthleteProfile)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    struct Case {
        std::int32_t antenna, tpid;
        const char* vest;
    };
    const Case cases[] = {{1234, 1, "312"}, {205, 2, "02"}, {16383, 3, "8163"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.antenna);
        TyufTransponderData* t = ds.AddTransponder(c.antenna, nullptr, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->TPid(), c.tpid);
        EXPECT_EQ(t->VestID(), QString::fromLatin1(c.vest));
        EXPECT_EQ(t->GetAthleteName(), "Unknown athlete");
        EXPECT_EQ(t->Role(), roleAthlete);
        EXPECT_EQ(t->GetAthleteColor(), clRed);
        EXPECT_EQ(t->StoredAthleteMaxHeartbeat(), 200);
        EXPECT_EQ(t->GetAthleteMaxSpeed(), ds.MaxSpeed());
        EXPECT_EQ(t->GetAthleteWeight(), 80.0);
        EXPECT_EQ(t->AthleteHeight(), 1.8);
        EXPECT_EQ(ds.GetTransponderByTP(c.tpid), t);
        EXPECT_EQ(ds.AntennaRec(static_cast<std::uint16_t>(c.antenna)).TPIndex, t->TPIndex());
        EXPECT_EQ(ds.AntennaIndex(static_cast<std::uint16_t>(c.antenna)), 1);
    }
    // A mapped antenna gives its transponder and makes nothing.
    EXPECT_EQ(ds.AddTransponder(205, nullptr, 0), ds.getTransponder(1));
    EXPECT_EQ(ds.getTransponderCount(), 3);
    EXPECT_EQ(ds.MaxTPid(), 3);
    const auto added = only(log, dtssAdded, itemTransponder);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[1].id, 2);
    EXPECT_EQ(added[1].item, ds.getTransponder(1));
    ds.unsubscribeToSignals(&rec);
}

TEST(AntennaMap, NumbersAtOrAboveAHundredAndAHundredAndFirstTransponderAreRefusedWithOneLogLine)
{
    TyufDataset ds;
    QStringList lines;
    ds.SetOnLogMessage([&](const QString& l) { lines << l; });
    const RyufPrepareTransponder big = prepared(100, 700);
    EXPECT_EQ(ds.AddTransponder(700, &big, 0), nullptr);
    EXPECT_EQ(ds.AddTransponder(700, &big, 0), nullptr);
    EXPECT_EQ(lines.size(), 1) << "logged once per antenna";
    EXPECT_EQ(ds.getTransponderCount(), 0);
    EXPECT_EQ(ds.AntennaRec(700).TPIndex, -1);

    // Numbers 1..99 are handed out; the hundredth transponder needs number 0.
    for (int i = 1; i < cMaxTransponderID; ++i)
        ASSERT_NE(ds.AddTransponder(1000 + i, nullptr, 0), nullptr) << i;
    EXPECT_EQ(ds.AddTransponder(5000, nullptr, 0), nullptr);
    const RyufPrepareTransponder zero = prepared(0, 5001);
    ASSERT_NE(ds.AddTransponder(5001, &zero, 0), nullptr);
    const RyufPrepareTransponder more = prepared(50, 5002);
    EXPECT_EQ(ds.AddTransponder(5002, &more, 0), nullptr);
    EXPECT_EQ(ds.getTransponderCount(), cMaxTransponderID);
    EXPECT_EQ(ds.AddTransponder(16384, nullptr, 0), nullptr);
    EXPECT_EQ(lines.size(), 4);
}

TEST(AntennaMap, APreparedAthletesFourAntennasMapToItsTagsUnlessCombined)
{
    Tables tables;
    ServicesScope scope({&tables, nullptr, nullptr});
    for (bool combined : {false, true}) {
        SCOPED_TRACE(combined);
        TyufDataset ds;
        RyufPrepareTransponder p = prepared(7, 301, 42);
        p.Antenna2ID = 302, p.Antenna3ID = 303, p.Antenna4ID = 304;
        p.Combined = combined;
        p.ShortcutChar = "A";
        TyufTransponderData* t = ds.AddTransponder(301, &p, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->TPid(), 7);
        EXPECT_EQ(t->VestID(), "V7");
        EXPECT_EQ(t->ShirtNumber(), 42) << "the athlete's data were copied";
        EXPECT_EQ(t->GetAthleteName(), "Prepared 7") << "the prepared name of a linked athlete wins";
        EXPECT_EQ(t->ShortCutChar(), "A");
        for (std::uint16_t a = 301; a <= 304; ++a) {
            const bool mapped = a == 301 || !combined;
            EXPECT_EQ(ds.AntennaRec(a).TPIndex, mapped ? t->TPIndex() : -1) << a;
            EXPECT_EQ(ds.AntennaRec(a).AntennaIndex, mapped ? a - 300 : 0) << a;
        }
        EXPECT_EQ(t->Antenna4ID(), combined ? 0 : 304);
    }
}

TEST(AntennaMap, InventoryRolesGiveTheBallAndObjectProfiles)
{
    Tables tables;
    tables.inventory = {{510, 0, 0, 0, roleBall, "BALL-1"}, {520, 521, 0, 0, rolePlayerTrackingObject, "CONE"}};
    ServicesScope scope({&tables, nullptr, nullptr});
    TyufDataset ds;
    ds.PrepareRecordingTables();
    TyufTransponderData* ball = ds.AddTransponder(510, nullptr, 0);
    TyufTransponderData* cone = ds.AddTransponder(520, nullptr, 0);
    TyufTransponderData* plain = ds.AddTransponder(530, nullptr, 0);
    ASSERT_TRUE(ball && cone && plain);
    EXPECT_EQ(ball->VestID(), "BALL-1");
    EXPECT_EQ(ball->GetAthleteName(), "Ball");
    EXPECT_EQ(ball->GetAthleteColor(), clWhite);
    EXPECT_EQ(ball->Role(), roleBall);
    EXPECT_EQ(cone->GetAthleteName(), "");
    EXPECT_EQ(cone->GetAthleteColor(), clBlue);
    EXPECT_EQ(cone->StoredAthleteMaxHeartbeat(), 0);
    EXPECT_EQ(ds.AntennaRec(521).TPIndex, cone->TPIndex());
    EXPECT_EQ(ds.AntennaRec(521).AntennaIndex, 2);
    // With the tables but no prepared recording the number follows the highest one handed out,
    // and a transponder missing from the inventory gets tens digit and number as its vest.
    EXPECT_EQ(plain->TPid(), 3);
    EXPECT_EQ(plain->VestID(), "33");
}

TEST(AntennaMap, NextAntennaIdStepsByTenOverMappedAntennas)
{
    TyufDataset ds;
    addTransponder(ds, 1, 5);
    addTransponder(ds, 2, 15);
    EXPECT_EQ(ds.NextAntennaID(5), 25);
    EXPECT_EQ(ds.NextAntennaID(6), 6);
    addTransponder(ds, 3, 16383);
    EXPECT_EQ(ds.NextAntennaID(16383), -1) << "no id above the map";
    const TyufTransponderIdSet set = ds.ArrayOfAntennaIDsToTransponderSet({15, 99, 16383});
    EXPECT_TRUE(set.contains(2));
    EXPECT_TRUE(set.contains(3));
    EXPECT_FALSE(set.contains(1));
}

TEST(AntennaMap, RemovingTheFirstOfThreeRenumbersListIndexesAndMapsAndKeepsTheIds)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    ds.AddTransponder(101, nullptr, 0);
    TyufTransponderData* b = ds.AddTransponder(102, nullptr, 0);
    TyufTransponderData* c = ds.AddTransponder(103, nullptr, 0);
    b->SetAntenna2ID(202);
    ds.MapAntenna(202, b->TPIndex(), 2);
    TyufGroup* g = ds.addGroup(nullptr, gtNone);
    g->NewMember(1);
    g->NewMember(2);

    ds.removeTransponder(0);
    EXPECT_EQ(ds.getTransponderCount(), 2);
    EXPECT_EQ(b->TPIndex(), 0);
    EXPECT_EQ(c->TPIndex(), 1);
    EXPECT_EQ(ds.AntennaRec(101).TPIndex, -1);
    EXPECT_EQ(ds.AntennaRec(102).TPIndex, 0);
    EXPECT_EQ(ds.AntennaRec(202).TPIndex, 0);
    EXPECT_EQ(ds.AntennaRec(202).AntennaIndex, 2);
    EXPECT_EQ(ds.AntennaRec(103).TPIndex, 1);
    EXPECT_EQ(ds.GetTransponderByTP(1), nullptr);
    EXPECT_EQ(ds.GetTransponderByTP(2), b);
    EXPECT_EQ(ds.GetTransponderByTP(3), c);
    EXPECT_EQ(g->MemberCount(), 1) << "left its groups";
    EXPECT_EQ(only(log, dtssDeleting, itemTransponder).size(), 1u);
    ASSERT_EQ(only(log, dtssDeleted, itemTransponder).size(), 1u);
    EXPECT_EQ(only(log, dtssDeleted, itemTransponder)[0].id, 1);
    EXPECT_THROW(ds.removeTransponder(5), std::out_of_range);

    ds.SetRecordingFlag(true);
    EXPECT_THROW(ds.removeTransponder(0), std::runtime_error);
    EXPECT_EQ(ds.getTransponderCount(), 2);
    ds.SetRecordingFlag(false);
    ds.unsubscribeToSignals(&rec);

    ds.RebuildTransponderIDs();
    EXPECT_EQ(b->TPid(), 1);
    EXPECT_EQ(c->TPid(), 2);
    EXPECT_EQ(ds.GetTransponderByTP(2), c);
    EXPECT_EQ(g->MemberCount(), 0);
}

TEST(AntennaMap, PreparedRecordingLoadsTeamTypePlayersPitchFieldAndEnabledTransponders)
{
    ConfigFolders folders;
    TyufField field;
    const QString defaultField = QDir(folders.dir.qpath()).filePath("Default.fld");
    field.SaveToFile(defaultField);
    field.SaveToFile(QDir(folders.dir.qpath()).filePath("x.fld"));
    ClientConfig().SetDefaultField("Default.fld");

    Tables tables;
    tables.recording.ID = 3;
    tables.recording.PitchID = 9;
    tables.recording.DatasetType = 2;
    tables.recording.TeamID = 0;
    tables.recording.FieldName = "../x.fld";
    tables.recording.Transponders = {prepared(7, 701), prepared(4, 704, 0, false), prepared(2, 702)};
    ServicesScope scope({&tables, nullptr, nullptr});

    TyufDataset none;
    EXPECT_THROW(none.SetPrepareRecordingID(3), std::runtime_error) << "no database";

    TempDir dbDir;
    TyufDatabase db(nullptr, "client");
    ASSERT_TRUE(db.Initialize(CreateDefaultDatabase(dbDir.qpath())));
    TyufDataset ds(&db);
    QStringList lines;
    ds.SetOnLogMessage([&](const QString& l) { lines << l; });
    ds.AddTransponder(999, nullptr, 0);
    ds.SetPrepareRecordingID(3);

    EXPECT_EQ(ds.PrepareRecordingID(), 3);
    EXPECT_EQ(ds.RecordingType(), 2);
    EXPECT_EQ(tables.players->loadedPreparation, 3);
    EXPECT_EQ(ds.DataSource(), dscZXY);
    EXPECT_EQ(QFileInfo(ds.FieldDefinitionFile()).fileName(), "Default.fld") << "a name with folders is refused";
    EXPECT_TRUE(lines.join('\n').contains("../x.fld"));
    ASSERT_EQ(ds.getTransponderCount(), 2) << "the old list is gone, the disabled one left out";
    EXPECT_EQ(ds.getTransponder(0)->TPid(), 7);
    EXPECT_EQ(ds.getTransponder(1)->TPid(), 2);
    EXPECT_EQ(ds.AntennaRec(999).TPIndex, -1);
    EXPECT_EQ(ds.GetTransponderByAtenna(702), ds.getTransponder(1));

    // The loaded id changes nothing; a new antenna goes on after the larger of the prepared
    // recording's highest number and the highest handed out.
    const int loads = tables.preparations->loads;
    ds.SetPrepareRecordingID(3);
    EXPECT_EQ(tables.preparations->loads, loads);
    ds.SetMaxTransponderID(12);
    EXPECT_EQ(ds.AddTransponder(1500, nullptr, 0)->TPid(), 13);
    EXPECT_EQ(ds.AddTransponder(1600, nullptr, 0)->TPid(), 14);

    // A pitch of a kind without data source stops the load at that step.
    tables.pitchType = mstNone;
    tables.recording.ID = 4;
    EXPECT_THROW(ds.SetPrepareRecordingID(4), std::runtime_error);
}

// ---- live samples --------------------------------------------------------------------------------------

TEST(LiveSamples, FirstSampleFixesTheTimeBaseAndLaterOnesAreStoredAtSessionTime)
{
    TyufDataset ds;
    ds.recordJEPSample(sampleAt(300, 123456789));
    EXPECT_TRUE(ds.FirstSampleSet());
    EXPECT_EQ(ds.FirstSampleTick(), 12345678u);
    TyufTransponderData* t = ds.GetTransponderByAtenna(300);
    ASSERT_NE(t, nullptr) << "made on first sight";
    EXPECT_EQ(t->SampleCount(), 0) << "session time 0 is not stored";

    ds.recordJEPSample(sampleAt(300, 123457789));
    ASSERT_EQ(t->SampleCount(), 1);
    EXPECT_EQ(t->getSampleTime(0), 100);
    EXPECT_EQ(ds.DurationInMS(), 100);

    ds.SetModified(false);
    ds.recordJEPSample(sampleAt(300, 5)); // t = 0
    EXPECT_EQ(t->SampleCount(), 1);
    EXPECT_FALSE(ds.Modified());
    EXPECT_EQ(ds.LastJEPTick(), 5u);

    // A late sample inside the first ten seconds is not placed before the first.
    ds.recordJEPSample(sampleAt(300, 123456789 - 20000));
    EXPECT_EQ(t->SampleCount(), 1);
    EXPECT_EQ(ds.ExceptionCount(), 0);
}

TEST(LiveSamples, WallClockTimeIsEstimatedAgainOnceNineSecondsIn)
{
    TyufDataset ds;
    QStringList lines;
    ds.SetOnLogMessage([&](const QString& l) { lines << l; });
    const std::uint32_t first = 10000000; // 1,000,000 ms
    ds.recordJEPSample(sampleAt(1, first));
    ds.SetTimestampDays(1.0); // far from now: a re-estimate is plain to see
    ds.recordJEPSample(sampleAt(1, first + 90000));
    EXPECT_EQ(ds.TimestampDays(), 1.0) << "not yet 9 s in";
    ds.recordJEPSample(sampleAt(1, first + 90010)); // 9,001 ms
    const double expected = DaysFromDateTime(QDateTime::currentDateTime()) - 9001 / 86400000.0;
    EXPECT_NEAR(ds.TimestampDays(), expected, 60 / 86400.0);
    ASSERT_EQ(lines.filter("New TimeStamp").size(), 1);
    EXPECT_TRUE(lines.filter("New TimeStamp")[0].contains("FFirstSampleTick=1000000, lLastSampleTick=1009001"));
    ds.SetTimestampDays(1.0);
    ds.recordJEPSample(sampleAt(1, first + 200000));
    EXPECT_EQ(ds.TimestampDays(), 1.0);
    EXPECT_EQ(lines.filter("New TimeStamp").size(), 1);
}

TEST(LiveSamples, AJumpOfMoreThanTwentyMinutesFailsIsCountedAndReportedOnce)
{
    QStringList reports;
    auto old = setCrashReportHandler([&](const QString& r) { reports << r; });
    TyufDataset ds;
    ds.recordJEPSample(sampleAt(1, 1000000));
    ds.recordJEPSample(sampleAt(1, 1000000 + 600000)); // 60,000 ms
    ASSERT_EQ(ds.DurationInMS(), 60000);
    ds.recordJEPSample(sampleAt(1, 1000000 + 12600010)); // 1,260,001 ms
    ds.recordJEPSample(sampleAt(1, 1000000 + 12600020));
    EXPECT_EQ(ds.ExceptionCount(), 2);
    EXPECT_EQ(ds.DurationInMS(), 60000);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("Invalid timestamp in packed"));
    ds.recordJEPSample(sampleAt(1, 1000000 + 12600000)); // 1,260,000 ms
    EXPECT_EQ(ds.DurationInMS(), 1260000);
    EXPECT_EQ(ds.GetTransponderByAtenna(1)->getLastSampleTime(), 1260000);
    setCrashReportHandler(old);
}

TEST(LiveSamples, AntennaSixteenIsDroppedOnlyWhileAJepDatasetRecords)
{
    for (TyufDataSource source : {dscJEP, dscZXY}) {
        TyufDataset ds;
        ds.setDataSource(source);
        ds.SetRecordingFlag(true);
        ds.recordJEPSample(sampleAt(16, 1000));
        ds.recordJEPSample(sampleAt(16, 2000));
        TyufTransponderData* t = ds.GetTransponderByAtenna(16);
        if (source == dscJEP) {
            EXPECT_EQ(t, nullptr);
        } else {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->SampleCount(), 1);
        }
        ds.SetRecordingFlag(false);
    }
}

TEST(LiveSamples, WrappedStampsAreUnwrappedAtMidnightAndAfterTheirRange)
{
    struct Case {
        const char* what;
        std::uint32_t first, later;
        std::int32_t stored; // -1: not stored
    };
    const std::uint32_t dayStamp = 864000000; // midnight in 0.1 ms
    const Case cases[] = {
        {"time of day past midnight", dayStamp - 100000, 50000, 15000},
        {"hub stamp past 2^32", 0xFFFFFFFFu - 499999, 100000, 60000},
        {"late sample before the first", 5000000, 5000000 - 50000, -1},
        {"more than a day back", 900000000, 1000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TyufDataset ds;
        ds.recordJEPSample(sampleAt(1, c.first));
        ds.recordJEPSample(sampleAt(1, c.later));
        TyufTransponderData* t = ds.GetTransponderByAtenna(1);
        if (c.stored < 0) {
            EXPECT_EQ(t->SampleCount(), 0);
            EXPECT_EQ(ds.DurationInMS(), 0);
        } else {
            ASSERT_EQ(t->SampleCount(), 1);
            EXPECT_EQ(t->getSampleTime(0), c.stored);
            EXPECT_EQ(ds.DurationInMS(), c.stored);
        }
    }
}

TEST(LiveSamples, TimeShiftMovesEverySampleAndTheDuration)
{
    TyufDataset ds;
    for (std::uint32_t ms : {10000u, 11000u, 12000u})
        ds.recordJEPSample(sampleAt(1, ms * 10));
    TyufTransponderData* t = ds.GetTransponderByAtenna(1);
    ds.ChangeTimeStamp(0);
    EXPECT_EQ(ds.DurationInMS(), 2000);
    ds.ChangeTimeStamp(-500);
    EXPECT_EQ(ds.DurationInMS(), 1500);
    EXPECT_EQ(t->getSampleTime(0), 500);
    EXPECT_EQ(t->getLastSampleTime(), 1500);
}

// ---- live update and the recording switch ------------------------------------------------------------

TEST(LiveUpdate, RoundsExtendTheIndexAndTheLastPartsRestTimeGrowsWhileRecording)
{
    TyufDataset ds;
    ds.SetRecordingFlag(true);
    for (std::uint32_t ms = 0; ms <= 4000; ms += 40)
        ds.recordJEPSample(sampleAt(1, (100000 + ms) * 10));
    ds.updateLiveData();
    TyufTransponderData* t = ds.GetTransponderByAtenna(1);
    EXPECT_GT(t->LiveUpdateTimestamp(), 0) << "the live index followed the samples";

    TyufGame* g = ds.addGame(0, gameExercise, 1, "drill");
    g->AddPart("a", -1, 100, 500, true);
    g->AddPart("b", -1, 600, 1400, true);
    g->AddPart("c", -1, 1500, 2000, true);
    ASSERT_NE(ds.LastPart(), nullptr);
    EXPECT_EQ(ds.LastPart()->PartName(), "c");
    EXPECT_EQ(g->GetPartPtr(2)->RestTimeInMS(), 100);
    ds.updateLiveData();
    EXPECT_EQ(ds.LastPart()->RestTimeInMS(), 4000 - 2000);
    ds.recordJEPSample(sampleAt(1, (100000 + 4500) * 10));
    ds.updateLiveData();
    EXPECT_EQ(ds.LastPart()->RestTimeInMS(), 4500 - 2000);
    ds.SetRecordingFlag(false);
}

TEST(LiveUpdate, OnATrackTheRoundsDetectTheLapsAsTheSamplesArrive)
{
    TyufDataset ds;
    finishMidStraightTrack(ds.Field());
    ds.SetRecordingFlag(true);
    // 8 m/s from 10 m after the finish line: the line is crossed near 47 s and 95 s.
    for (std::int32_t t = 0; t <= 100000; t += 20) {
        const RyufFieldPosition p = trackPoint(ds.Field(), 10000 + 8 * std::int64_t{t});
        RyufJEPSample s = sampleAt(7, (1000000 + static_cast<std::uint32_t>(t)) * 10);
        s.XinMM = p.XinMM;
        s.YinMM = p.YinMM;
        ds.recordJEPSample(s);
        if (t % 100 == 0)
            ds.updateLiveData();
    }
    EXPECT_GE(ds.GetTransponderByAtenna(7)->getLapCount(), 1);
    ds.SetRecordingFlag(false);
}

TEST(LiveUpdate, StoppingARecordingNamesTheFileKeepsRecordedVideosAndRunsOnce)
{
    ConfigFolders folders;
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    const double day = std::floor(DaysFromDateTime(QDateTime::currentDateTime()));
    ds.SetRecordingStartedAt(day + (14 * 60 + 3) / 1440.0);
    ds.SetTimestampDays(day + (14 * 3600 + 3 * 60 + 20) / 86400.0);
    ds.SetDurationInMS(5400000);
    TyufVideoStream* kept = ds.addVideoStream("cam 1", "", 0);
    kept->SetRecordingFile("rec1.mp4");
    ds.addVideoStream("cam 2", "", 0)->SetRecordingFile("missing.mp4");
    QFile f(QDir(folders.dir.qpath()).filePath("rec1.mp4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    ds.SetRecording(true);
    ds.SetRecording(false);
    ds.SetRecording(false);
    EXPECT_TRUE(ds.Filename().endsWith("1403-1533.yuf")) << ds.Filename().toStdString();
    EXPECT_EQ(QFileInfo(ds.Filename()).dir(), QDir(folders.dir.qpath()));
    ASSERT_EQ(ds.getVideoStreamCount(), 1);
    EXPECT_EQ(ds.getVideoStream(0), kept);
    EXPECT_EQ(kept->Filename(), "rec1.mp4");
    EXPECT_EQ(kept->Description(), "rec1");
    std::size_t stops = 0;
    for (const Notice& n : only(log, dtssChanged, itemRecording))
        stops += n.id == 0;
    EXPECT_EQ(stops, 1u);
    ds.unsubscribeToSignals(&rec);
}

TEST(LiveUpdate, ThePlayClockRunsTheLiveUpdateAtMostEveryHundredMillisecondsWhileRecording)
{
    TyufDataset ds;
    ds.Cadencer(1000);
    ds.Cadencer(1500);
    EXPECT_EQ(ds.IndexUpdateCount(), 0) << "not recording";
    ds.SetRecordingFlag(true);
    for (std::int64_t tick = 1500; tick <= 2000; tick += 10)
        ds.Cadencer(tick);
    EXPECT_EQ(ds.IndexUpdateCount(), 5) << "more than 100 ms apart: 1500, 1610, 1720, 1830, 1940";
    EXPECT_EQ(ds.Timer().Count(), 51);
    ds.SetRecordingFlag(false);
}
