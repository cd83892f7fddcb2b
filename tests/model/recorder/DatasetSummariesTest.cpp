// The web summaries of a session recorded through the live path, filled into the web interface's
// own summary objects: the event list, the exercise tree with one part's player figures (while
// recording and in playback), and the speed and heart-rate curve.
#include "RecorderTestSupport.h"
#include "SessionFixture.h"

#include "model/recorder/ClientEvents.h"
#include "model/recorder/DatasetSummaries.h"
#include "model/support/TransponderTracks.h"
#include "outputs/web/WebCallbackSupport.h"
#include "outputs/web/WebInfoAdapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace yuf;
using namespace yuf::test;

namespace {

constexpr double cDay = 86400000.0;
constexpr std::int32_t cSessionMS = 120000;

// Two minutes of two athletes recorded on the prepared recording; a match (game 1) with two ended parts 5-8 s and 8-10 s; a drill
// begun by a client at 10 s, ended at 40 s and begun again at 50 s (open); markers at 60 s, at
// the end and 1 ms after it.
class Summaries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.SetPrepareRecordingID(session.preparation);
        ASSERT_EQ(ds.AnalyzeDefID(), 1);
        ds.SetRecording(true);
        recordTwoAthletes(ds, cSessionMS);
        ASSERT_EQ(ds.DurationInMS(), cSessionMS);
        ASSERT_EQ(ds.getTransponderCount(), 2);
        TyufGame* match = ds.addGame(5000, gameMatch, 2, QStringLiteral("Match"));
        match->AddPart(QString(), -1, 5000, 8000, true);
        match->AddPart(QString(), -1, 8000, 10000, true);
        drill = QUuid::createUuid();
        clientEvent(gpetExerciseBegin, 10000);
        clientEvent(gpetExerciseEnd, 40000);
        clientEvent(gpetExerciseBegin, 50000);
        ds.addMarker(60000, QStringLiteral("Sixty"), mktNormal, 3, QString());
        ds.addMarker(cSessionMS, QStringLiteral("Now"), mktNormal, 0, QString());
        ds.addMarker(cSessionMS + 1, QStringLiteral("Later"), mktNormal, 0, QString());
    }
    void TearDown() override { ds.SetRecordingFlag(false); }

    void clientEvent(TyufGamePartEventType type, std::int32_t t)
    {
        RyufEventFromWeb e;
        e.EventType = type;
        e.EventGUID = drill;
        e.EventText = QStringLiteral("Drill");
        e.EventTime = ds.TimestampDays() + t / cDay;
        HandleGamePartEvent(ds, e);
    }

    SessionFixture session; // before the dataset, which opens its tables on it
    TyufDataset ds;
    QUuid drill;
};

} // namespace

TEST_F(Summaries, EventsListMarkersUpToNowAndTheBeginsAndEndsOfListedParts)
{
    TyufEventInfo info;
    info.DataAdd().Description = QStringLiteral("stale");
    TyufEventInfoAdapter adapter(info);
    GetEventInfo(ds, &adapter);
    GetEventInfo(ds, nullptr); // nothing to fill

    QStringList got;
    for (int i = 0; i < info.DataCount(); ++i) {
        const TyufEventData& e = info.Data(i);
        got << QStringLiteral("%1 %2 %3 %4").arg(cEventTypes[e.EventType]).arg(e.BeginTimeMS).arg(e.ID, 0, 16).arg(e.Description);
    }
    const QStringList expected{
        "Marker 60000 1 Sixty",
        "Marker 120000 2 Now", // a marker at now is listed, one 1 ms later is not
        // The match's parts 1 and 2 (its whole-game part is left out).
        "GameBegin 5000 10001 Match/Part 1/Begin",
        "GameEnd 8000 10001 Match/Part 1/End",
        "GameBegin 8000 10002 Match/Part 2/Begin",
        "GameEnd 10000 10002 Match/Part 2/End",
        "ExerciseBegin 10000 20001 Drill/Part 1/Begin",
        "ExerciseEnd 40000 20001 Drill/Part 1/End",
        "ExerciseBegin 50000 20002 Drill/Part 2/Begin", // open: no end yet
    };
    EXPECT_EQ(got, expected);
    TyufGamePart* part = ds.GameByGUID(drill)->GetPartPtr(1);
    EXPECT_EQ(info.Data(6).GUID, GUIDToString(part->BeginGUID()));
    EXPECT_EQ(info.Data(7).GUID, GUIDToString(part->EndGUID()));
    EXPECT_EQ(info.Data(0).Symbol, 3);
}

TEST_F(Summaries, ExercisesArePickedFilledWithPlayerFiguresAndRebuiltAfterPlaybackWentBack)
{
    TyufDataSetInfo info;
    TyufDataSetInfoAdapter adapter(info);
    QString guid;
    std::int32_t part = -1;
    ds.SetTemperature(21);
    GetExerciseInfo(ds, adapter, true, guid, part);

    // The latest exercise begun and its latest part are chosen.
    EXPECT_EQ(guid, GUIDToString(drill));
    EXPECT_EQ(part, 2);
    EXPECT_EQ(info.DatasetGUID(), GUIDToString(ds.DatasetGUID()));
    EXPECT_EQ(info.DurationInMS, cSessionMS);
    EXPECT_EQ(info.Temperature, 21);
    ASSERT_EQ(info.ExerciseInfoCount(), 2);
    TyufExerciseInfo* match = info.ExerciseInfo(0);
    TyufExerciseInfo* ex = info.ExerciseInfo(1);
    EXPECT_EQ(match->ExerciseName, "Match");
    EXPECT_EQ(match->PartCount(), 2);
    EXPECT_EQ(ex->ExerciseName, "Drill");
    EXPECT_EQ(ex->GUID(), guid);
    EXPECT_EQ(ex->BeginTimeInMS(), 10000);
    EXPECT_EQ(ex->EndTimeInMS(), cSessionMS) << "an open exercise runs to the session's end";
    ASSERT_EQ(ex->PartCount(), 2);
    TyufExercisePartData* first = ex->PartByID(1);
    EXPECT_EQ(first->EndTimeInMS(), 40000);
    EXPECT_EQ(first->DurationInMS(), 30000);
    EXPECT_EQ(first->RestTimeInMS, 10000);
    TyufExercisePartData* running = ex->PartByID(2);
    EXPECT_EQ(running->EndTimeInMS(), 0);
    EXPECT_EQ(running->DurationInMS(), 70000);
    EXPECT_EQ(running->RestTimeInMS, 0);
    EXPECT_EQ(first->PlayerdataCount(), 0) << "only the chosen part gets player figures";

    ASSERT_EQ(running->PlayerdataCount(), 2);
    const TyufExercisePlayerData* runner = running->PlayerDataByTPid(1);
    const TyufExercisePlayerData* stander = running->PlayerDataByTPid(2);
    ASSERT_TRUE(runner && stander);
    // 70 s of the shuttle at 5 m/s.
    EXPECT_NEAR(runner->Value(soeDistance), 350, 15);
    EXPECT_EQ(runner->Value(soeDistance), std::round(runner->Value(soeDistance)));
    EXPECT_NEAR(runner->Value(soeSpeedMax), 5.0, 0.3);
    EXPECT_EQ(runner->Value(soeHeartbeatAbsolute), 110);
    EXPECT_EQ(runner->Value(soeHeartbeatRelative), 50) << "110 of the default maximum 220";
    EXPECT_EQ(runner->Value(soeHeartbeatMax), 110);
    EXPECT_NEAR(stander->Value(soeDistance), 0, 1);
    EXPECT_EQ(stander->Value(soeHeartbeatRelative), 68); // 150 * 100 / 220 = 68.2
    EXPECT_EQ(runner->Athletename, ds.GetTransponderByTP(1)->GetAthleteName());
    EXPECT_NEAR(running->Average(soeHeartbeatAbsolute), 130, 1e-9);
    EXPECT_FALSE(running->Modified());

    // Found again, not added: the entries keep their identity.
    GetExerciseInfo(ds, adapter, true, guid, part);
    ASSERT_EQ(info.ExerciseInfoCount(), 2);
    EXPECT_EQ(info.ExerciseInfo(1), ex);
    EXPECT_EQ(ex->PartByID(2), running);

    // Playback back to 30 s empties the list before it is rebuilt up to then.
    ds.SetRecordingFlag(false);
    ds.setPlayPos(30000);
    info.RecordingChanged = false;
    GetExerciseInfo(ds, adapter, false, guid, part);
    EXPECT_TRUE(info.RecordingChanged);
    EXPECT_EQ(info.DurationInMS, 30000);
    ASSERT_EQ(info.ExerciseInfoCount(), 2);
    ex = info.ExerciseInfo(1);
    ASSERT_EQ(ex->PartCount(), 1) << "the second part begins after the play position";
    EXPECT_EQ(ex->Part(0)->DurationInMS(), 20000) << "running at the play position";
    EXPECT_EQ(ex->EndTimeInMS(), 30000);
    EXPECT_EQ(ex->Part(0)->PlayerdataCount(), 0) << "no player data asked for";
}

TEST(SummaryCurve, PointsEvery100MsForAMinuteAndAThousandStepsForTwoHours)
{
    struct Case {
        std::int32_t endMS;
        int points;
        std::int32_t step;
    };
    for (const Case c : {Case{60000, 601, 100}, Case{7200000, 1001, 7200}}) {
        TyufDataset ds;
        auto tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetTPid(1);
        tp->SetAntenna1ID(1001);
        TyufTransponderData* t = ds.AppendTransponder(std::move(tp));
        trackTransponder(*t, 0, c.endMS, [](std::int32_t ms) { return std::pair{ms % 1000, 0}; });
        ds.SetDurationInMS(c.endMS);
        for (std::int32_t k = 0; k <= c.endMS / 100; ++k) {
            t->Sample10Hz(k).FSpeedMMS = static_cast<std::uint16_t>(k % 50 * 100);
            t->Sample10Hz(k).FHeartbeat = 12000;
        }
        ds.setPlayPos(c.endMS);

        TyufSpeedAndHeartbeatInfo info;
        info.SetTransponderID(1);
        info.SetEndTimeMS(c.endMS);
        TyufSpeedAndHeartbeatInfoAdapter adapter(info);
        GetSpeedAndHeartbeat(ds, adapter);
        ASSERT_EQ(info.DataCount(), c.points) << c.endMS;
        EXPECT_EQ(info.Data(1).TimeStampInMS - info.Data(0).TimeStampInMS, c.step);
        EXPECT_EQ(info.Data(c.points - 1).TimeStampInMS, c.endMS);
        EXPECT_EQ(info.Data(0).Heartbeat, 120);
        EXPECT_NEAR(info.MaxSpeed(), 4.9, 1e-9);
        EXPECT_EQ(info.MaxHeartbeat(), 120);
        if (c.step > 100) {
            // The largest speed of the slots since the previous point.
            EXPECT_NEAR(info.Data(1).Speed, 4.9, 1e-9);
        }

        // A closed span is kept until the request changes.
        info.DataClear();
        GetSpeedAndHeartbeat(ds, adapter);
        EXPECT_EQ(info.DataCount(), 0);
        info.SetBeginTimeMS(1000);
        GetSpeedAndHeartbeat(ds, adapter);
        EXPECT_EQ(info.Data(0).TimeStampInMS, 1000);

        // Unknown transponder: emptied.
        info.SetTransponderID(7);
        GetSpeedAndHeartbeat(ds, adapter);
        EXPECT_EQ(info.DataCount(), 0);
    }
}

// The web copies the session's snapshot list after refreshing it for the request's window: a
// recording of 22 athletes and a ball answers 23 positions, each at the end of the window, which
// ends 1 s before the newest data while recording and at the play position afterwards.
TEST(RecordingPositions, EveryTransponderOfTheSessionIsCopiedForTheWindow)
{
    SessionFixture session;
    TyufDataset ds;
    ds.SetPrepareRecordingID(session.preparation);
    ds.SetRecording(true);
    ds.SetLiveIndexCalcDelay(0); // the live index reaches the newest data
    constexpr int cAthletes = 22;
    constexpr std::uint16_t cBall = 1099;
    // Athlete a walks along x from (a + 1) m at 1 m/s; the ball rolls from 0 at 0.5 m/s.
    for (std::int32_t t = 0; t <= 20000; t += 100) {
        for (int a = 0; a < cAthletes; ++a)
            ds.recordJEPSample(liveSample(static_cast<std::uint16_t>(1001 + a), t, 1000 * (a + 1) + t, 3000));
        ds.recordJEPSample(liveSample(cBall, t, t / 2, 3000));
    }
    for (int round = 0; round < 200; ++round)
        ds.updateLiveData();
    ASSERT_EQ(ds.getTransponderCount(), cAthletes + 1);
    TyufTransponderData* ball = ds.GetTransponderByAtenna(cBall);
    ASSERT_NE(ball, nullptr);
    ball->SetRole(roleBall);

    TyufdbPositionList positions;
    CopyDatasetPositions(nullptr, 0, 0, positions); // no recording: nothing
    EXPECT_TRUE(positions.empty());
    // (begin, end) asked -> the moment of every snapshot
    const auto check = [&](std::int32_t begin, std::int32_t end, std::int32_t at) {
        CopyDatasetPositions(&ds, begin, end, positions); // each copy replaces the one before
        ASSERT_EQ(positions.size(), std::size_t{cAthletes + 1}) << end;
        std::set<std::int32_t> ids;
        std::vector<double> xs;
        for (const auto& p : positions) {
            ids.insert(p->Fields().FTpID);
            if (p->Fields().FTpID == ball->TPid())
                EXPECT_NEAR(p->Fields().Fx_pos, at / 2000.0, 0.11) << "the ball at " << end;
            else
                xs.push_back(p->Fields().Fx_pos);
        }
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(ids.size(), std::size_t{cAthletes + 1});
        EXPECT_EQ(ids.count(ball->TPid()), 1u);
        ASSERT_EQ(xs.size(), std::size_t{cAthletes});
        for (int a = 0; a < cAthletes; ++a)
            EXPECT_NEAR(xs[static_cast<std::size_t>(a)], a + 1 + at / 1000.0, 0.11) << a << " at " << end;
    };
    check(0, 0, 19000);     // 0: the newest data less 1 s
    check(0, 10000, 10000);
    check(0, 19500, 19000); // beyond the newest data less 1 s
    ds.SetRecordingFlag(false);
    ds.setPlayPos(7000);
    check(0, 0, 7000); // played back: up to the play position
    check(0, 12000, 7000);
    check(-500, 6000, 6000);
}
