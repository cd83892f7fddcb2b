// Combining two recordings of a session: settings, athletes, invalid spans, markers, games and
// video links shifted by the marks; the possession frames and events; merged transponders on free
// antenna ids.
#include "DatasetTestSupport.h"

#include "shared/progress/Progress.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Builds two small datasets in memory, a source and an own one, runs one copy or merge call on the
// own dataset and checks what arrived there. The calls take a mark in the source and a mark in the
// own recording. In these tests the two marks always lie D apart, so whatever stood at source time
// t is expected at t + 1000. Athletes are paired by antenna id, not by transponder id, and a
// source transponder without a partner is left out of the property copy. Only the transponder
// merge creates new transponders, on antenna ids that are free in the own dataset.
constexpr std::int32_t D = 1000; // own time - source time

// Appends a sample every 40 ms from 0 up to and including untilMS, so 10000 gives 251 samples. X
// grows by 1 mm per ms from 1000, which means a sample's position also tells its source time: x =
// 1000 is the sample at 0.
TyufTransponderData* walking(TyufDataset& ds, std::int32_t tpid, std::uint16_t antenna, std::int32_t untilMS)
{
    TyufTransponderData* tp = addTransponder(ds, tpid, antenna);
    tp->SetSpeedFrameInterval(500);
    tp->SetAccelFrameInterval(500);
    for (std::int32_t t = 0; t <= untilMS; t += 40)
        EXPECT_TRUE(tp->appendSample(t, 1000 + t, 2000, 0, 1, 0, 0, 0, 0));
    return tp;
}

// Looks the sample up by time. The times asked for below are multiples of 40, so each one hits a
// sample exactly and no rounding to a neighbour blurs the span edges.
bool invalidAt(const TyufTransponderData& tp, std::int32_t t)
{
    return tp.Sample(tp.getSampleIndex(t)).getStatus() == ldsInvalidated;
}

} // namespace

TEST(DatasetMerge, PropertiesAthletesAndInvalidSpansFollowTheMarks)
{
    TyufDataset source, own;
    source.SetDurationInMS(10000);
    own.SetDurationInMS(12000);
    source.SetSportType(sportSoccer);
    source.SetTemperature(17);
    source.SetWeather("rain");
    source.SetHeartbeatInterval(10);
    source.SetExternalID("EXT-9");
    TyufTransponderData* a = walking(source, 1, 101, 10000);
    addTransponder(source, 2, 102, "Nobody here"); // no counterpart: skipped
    // Same antenna 101 but transponder id 5 instead of 1, so a match by transponder id would fail
    // the checks below.
    TyufTransponderData* counterpart = walking(own, 5, 101, 12000);
    a->SetAthleteName("Ann");
    a->SetShirtNumber(7);
    a->SetAthleteWeight(61.5);
    a->SetExternalID("ann-1");

    // The 10 Hz slots are marked through the index, and the last slot is worked out from its
    // timestamp, so the rebuild has to come first. A slot covers 100 ms: 10000 ms gives at least
    // slot 100.
    ASSERT_TRUE(a->rebuildIndexes(false));
    const std::int32_t lastSlot = a->LiveUpdateTimestamp() / 100;
    ASSERT_GE(lastSlot, 100);
    // Slot 4 is left valid to split the marks into two runs. It lies at 400 ms, so the own sample
    // at 1400 must stay valid between the invalid ones at 1280 and 1520.
    for (std::int32_t n : {0, 1, 2, 3, 5, 6, 7, 8, 9})
        a->Sample10Hz(n).SetInvalidated(true);
    // This run has no valid slot after it, so the copy must close it at the end of the source
    // data. It starts at 9900, which becomes 10900: 10840 stays valid, 10920 does not, and 11040
    // is valid again although the own recording goes on to 12000.
    for (std::int32_t n = 99; n <= lastSlot; ++n)
        a->Sample10Hz(n).SetInvalidated(true);
    for (std::int32_t t : {100, 1100, 1600, 2100, 3100})
        a->AddHeartbeat(t, 512, 60);
    for (std::int32_t i : {1, 2, 3})
        a->HeartbeatSample(i).SetInvalid(true);
    for (std::int32_t t = 0; t <= 5000; t += 250)
        counterpart->AddHeartbeat(t, 512, 60);

    own.CopyDatasetProperties(source, 2000, 2000 + D);

    EXPECT_EQ(own.SportType(), sportSoccer);
    EXPECT_EQ(own.Temperature(), 17);
    EXPECT_EQ(own.Weather(), "rain");
    EXPECT_EQ(own.HeartbeatInterval(), 10);
    EXPECT_EQ(own.ExternalID(), "EXT-9");
    // The source transponder on antenna 102 must not have been created here.
    EXPECT_EQ(own.getTransponderCount(), 1);
    EXPECT_EQ(counterpart->GetAthleteName(), "Ann");
    EXPECT_EQ(counterpart->ShirtNumber(), 7);
    EXPECT_EQ(counterpart->GetAthleteWeight(), 61.5);
    EXPECT_EQ(counterpart->ExternalID(), "ann-1");

    // Slots 0-3 (slot 0 kept), 5-9 and the run open at the last slots, each shifted by D.
    for (std::int32_t t : {1040, 1280, 1520, 1880, 10920, 11000})
        EXPECT_TRUE(invalidAt(*counterpart, t)) << t;
    for (std::int32_t t : {960, 1400, 1960, 10840, 11040})
        EXPECT_FALSE(invalidAt(*counterpart, t)) << t;
    // Heart rate: the run 1100..2100 of the source lands on 2100..3100 (the store takes the
    // sample before a span with it).
    for (std::int32_t i = 0; i < counterpart->HeartbeatCount(); ++i) {
        const std::int32_t t = counterpart->HeartbeatSample(i).TimeStampInMS();
        // The own heartbeats lie 250 ms apart, so 2250 to 3000 must be invalid, while those up to
        // 1750 and from 3500 on must be untouched. The samples at 2000 and 3250 sit at the edges
        // of the span and are deliberately not checked.
        if (t > 2100 && t < 3100) {
            EXPECT_TRUE(counterpart->HeartbeatSample(i).Invalid()) << t;
        } else if (t < 1900 || t > 3400) {
            EXPECT_FALSE(counterpart->HeartbeatSample(i).Invalid()) << t;
        }
    }
}

TEST(DatasetMerge, MarkersGamesAndVideoLinksAreShifted)
{
    TyufDataset source, own;
    source.SetDurationInMS(10000);
    own.SetDurationInMS(10000);
    addTransponder(source, 1, 101);
    addTransponder(source, 2, 102);
    // Only antenna 101 exists on both sides, so member 1 of the source game becomes member 8 here
    // and member 2 is dropped.
    addTransponder(own, 8, 101);
    source.addMarker(-1500, "before", mktNormal, 0, QString()); // lands before 0
    source.addMarker(500, "kick-off", mktStart, 3, QString());
    source.addMarker(9500, "after", mktNormal, 0, QString()); // past the duration
    TyufMarker* existing = own.addMarker(1500, "old", mktNormal, 0, QString());
    TyufGame* match = source.addGame(1000, gameMatch, -1, "Cup");
    match->SetEndTimeInMS(8000);
    match->SetRemark("wet");
    match->GetTeam(0)->setGroupName("Home");
    match->GetTeam(0)->SetScore(2);
    match->GetTeam(0)->NewMember(1)->SetSetupPosition(4);
    match->GetTeam(1)->NewMember(2); // no counterpart
    match->AddPart("First", 1, 1000, 4000, true);
    match->AddPart("Second", 2, 5000, 8000, true);
    source.addVideoStream("Cam", "cam.mp4", 250);

    own.CopyDatasetProperties(source, 0, D);

    // A count of one also shows that the other two markers were dropped: -1500 would land on -500
    // and 9500 on 10500, both outside 0 to 10000.
    ASSERT_EQ(own.getMarkerCount(), 1) << "the shifted kick-off updates the marker at 1500";
    EXPECT_EQ(existing->Description(), "kick-off");
    EXPECT_EQ(existing->MarkerType(), mktStart);
    EXPECT_EQ(existing->Symbol(), 3);

    ASSERT_EQ(own.getGameCount(), 1);
    TyufGame* copy = own.getGamePtr(0);
    EXPECT_EQ(copy->Name(), "Cup");
    EXPECT_EQ(copy->BeginTimeInMS(), 2000);
    EXPECT_EQ(copy->EndTimeInMS(), 9000);
    EXPECT_EQ(copy->Remark(), "wet");
    EXPECT_EQ(copy->GetTeam(0)->Name(), "Home");
    EXPECT_EQ(copy->GetTeam(0)->Score(), 2);
    ASSERT_EQ(copy->GetTeam(0)->getMemberCount(), 1);
    EXPECT_EQ(copy->GetTeam(0)->GetMember(0)->TransponderID(), 8);
    EXPECT_EQ(copy->GetTeam(0)->GetMember(0)->SetupPosition(), 4);
    EXPECT_EQ(copy->GetTeam(1)->getMemberCount(), 0);
    // One part more than the two added above, which is why the parts are looked up by id and not
    // by position.
    ASSERT_EQ(copy->GetPartCount(), 3);
    EXPECT_EQ(copy->GetPartByID(1)->PartName(), "First");
    EXPECT_EQ(copy->GetPartByID(1)->BeginTimeInMS(), 2000);
    EXPECT_EQ(copy->GetPartByID(2)->EndTimeInMS(), 9000);
    EXPECT_TRUE(copy->GetPartByID(2)->PartIsEnded());

    ASSERT_EQ(own.getVideoStreamCount(), 1);
    EXPECT_EQ(own.getVideoStream(0)->OffsetInMS(), 1250);
    EXPECT_EQ(own.getVideoStream(0)->Filename(), "cam.mp4");
}

TEST(DatasetMerge, PossessionFramesAndEventsMoveByWholeFrames)
{
    TyufDataset source, own;
    source.SetDurationInMS(5000);
    own.SetDurationInMS(5000);
    // One entry per 10 ms, both ends included: 5000 ms gives 501. A shift of 1000 ms is therefore
    // 100 entries, moving entry 0 to 100 and entry 450 to 550, past the last index 500.
    source.PlayerWithBallData().assign(501, RyufBallData{});
    source.PlayerWithBallData()[0] = {7, 1, 0, 1};
    source.PlayerWithBallData()[450] = {8, 2, 0, 1}; // lands beyond the frames: dropped
    source.SetBallPossessionExternalFramerate(25);
    // At 25 frames per second a frame lasts 40 ms, so 80 ms is frame 2 and its new time 1080 is
    // frame 27.
    source.BallPossessionExternal(80, 2, 1);
    source.AddEvent(eveGenerated, 300, 0, 4, 5, "[Transition H-A]", 10, 20, evkTransitionH2A);
    source.AddEvent(eveManual, 400, 900, 4, 5, "Pass", 1, 2, evkPass);
    TyufGame* match = own.addGame(0, gameMatch, -1, "Match");

    own.CopyPossessionData(source, 0, D);
    EXPECT_EQ(own.BallPossesionFrameCount(), 501);
    EXPECT_EQ(own.BallPossesionData(100), (RyufBallData{7, 1, 0, 1}));
    // Nothing in the source maps to the first own second, so its frames stay empty.
    EXPECT_EQ(own.BallPossesionData(0), RyufBallData{});
    EXPECT_EQ(own.BallPossTeamExtern(1080), 2);
    EXPECT_EQ(own.BallAliveExtern(1080), 1);

    ASSERT_EQ(own.GetEventCount(), 1) << "only possession and transition events";
    const TyufEvent* e = own.GetEvent(0);
    EXPECT_EQ(e->TimeStart(), 1300);
    EXPECT_EQ(e->AthleteID(), 0);
    EXPECT_EQ(e->EventKind(), evkTransitionH2A);
    EXPECT_DOUBLE_EQ(e->XinM(), 10);
    // The match was added before the copy, and the copied transition became a part of it, standing
    // at index 1 behind the part already there.
    EXPECT_TRUE(match->UseSumParts());
    ASSERT_EQ(match->GetPartCount(), 2);
    EXPECT_EQ(match->GetPartPtr(1)->PartName(), "[Transition H-A]");
    EXPECT_EQ(match->GetPartPtr(1)->BeginTimeInMS(), 1300);

    // Without a match the events make no parts.
    TyufDataset plain;
    plain.SetDurationInMS(5000);
    plain.CopyPossessionData(source, 0, D);
    EXPECT_EQ(plain.GetEventCount(), 1);
}

TEST(DatasetMerge, MergedTranspondersTakeFreeAntennasAndTheirSamplesShifted)
{
    TyufDataset source, own;
    source.SetDurationInMS(4000);
    own.SetDurationInMS(6000);
    TyufTransponderData* ball = walking(source, 1, 7, 4000);
    ball->SetRole(roleBall);
    ball->SetAthleteName("Ball");
    walking(source, 2, 40, 4000);
    addTransponder(own, 1, 12);
    addTransponder(own, 2, 22);
    // The id of the source antenna is not reused even though 7 is free here. The search starts 5
    // above it and goes on in steps of 10: 12 and 22 are taken, 32 is the first free one.
    EXPECT_EQ(own.FreeMergeAntennaID(7), 32);

    TjepProgress progress;
    own.MergeTranspondersFromDataset(source, 0, D, 0, true, &progress);
    EXPECT_EQ(progress.Level(), 0) << "both sections closed";
    ASSERT_EQ(own.getTransponderCount(), 3) << "only the ball";
    TyufTransponderData* merged = own.GetTransponderByAtenna(32);
    ASSERT_NE(merged, nullptr);
    // The merge also writes to the source: the new antenna id is stored there as the ball's
    // external id.
    EXPECT_EQ(ball->ExternalID(), "32");
    EXPECT_EQ(merged->GetAthleteName(), "Ball");
    EXPECT_EQ(merged->getSampleTime(0), D) << "the first source sample lands on the mark";
    EXPECT_EQ(merged->Sample(0).XinMM(), 1000);
    EXPECT_GT(merged->LiveUpdateTimestamp(), 0) << "the ball's indexes are rebuilt at once";

    // Without the ball-only flag both source transponders come over, the ball a second time on a
    // further id, which makes 3 + 2 = 5. The one from antenna 40 lands on 45. A null progress is
    // accepted.
    own.MergeTranspondersFromDataset(source, 0, D, 0, false, nullptr);
    EXPECT_EQ(own.getTransponderCount(), 5);
    EXPECT_NE(own.GetTransponderByAtenna(45), nullptr);

    // Every id of the walk taken: the search ends and reports it.
    TyufDataset full;
    // The search for id 7 runs through two series, ids ending in 2 from 12 on and ids ending in 5
    // from 1015 on. Both must be filled to exhaust it, and mapping the antennas does that without
    // creating transponders.
    for (std::int32_t id = 12; id < cAntennaMapSize; id += 10)
        full.MapAntenna(static_cast<std::uint16_t>(id), 0, 1);
    for (std::int32_t id = 1015; id < cAntennaMapSize; id += 10)
        full.MapAntenna(static_cast<std::uint16_t>(id), 0, 1);
    addTransponder(full, 1, 5000);
    // A negative result means no free id. It must be tested before it is narrowed to the 16-bit
    // antenna type, where it would turn into 65535.
    EXPECT_EQ(full.FreeMergeAntennaID(7), -1);
}
