// The GameOn calls of a recording against the simulated service on loopback: the start call with
// the field and roaming fields, the id it answers told to the clients, the offset call once the
// first sample fixed the time base, the stop call and one clip download per camera (a missing clip
// logged, the others fetched); answers that are no recording id; the start call still running
// when the recording stops.
#include "RecorderTestSupport.h"
#include "SessionFixture.h"

#include "model/recorder/GameOn.h"
#include "outputs/feeds/LiveOutputs.h"
#include "peers/gameon/GameOnPeer.h"
#include "shared/config/FieldSettings.h"
#include "shared/config/ServerConfig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace yuf;
using namespace yuf::test;

// Generous: the threads may crawl on a loaded machine or under a sanitizer.
constexpr int cWaitMs = 60000;

namespace {

class GameOnTest : public ::testing::Test {
protected:
    GameOnTest()
    {
        TyufServerConfig& c = *ServerConfig();
        c.SetVideoDir(dir.qpath() + "/video/");
        c.SetYufFileLocation(fileDir());
        c.SetGameonHost(peer.host());
        c.SetUseGameOnVideoRecording(false);
        field.SetFieldName(QStringLiteral("Pitch 1"));
        field.SetGameOnEnabled(true);
        hallA.SetFieldName(QStringLiteral("Hall A"));
        hallB.SetFieldName(QStringLiteral("Hall B & C"));
        recorder.SetField(&field);
        recorder.AddRoamingField(&hallA);
        recorder.AddRoamingField(&hallB);
        recorder.AddRoamingField(&hallA); // listed once
        recorder.SetCallback(&owner);
        recorder.SetPreparationID(session.preparation);
        recorder.SetSessionSaver(saves.saver());
    }
    ~GameOnTest() override
    {
        recorder.StopRecording();
        recorder.WaitForFinishing();
        ServerConfig()->SetGameonHost(QString());
        ServerConfig()->SetUseGameOnVideoRecording(false);
    }

    QString fileDir() const { return dir.qpath() + "/sessions/"; }
    void feed(std::int32_t ms)
    {
        for (std::int32_t t = 0; t < ms; t += 100)
            recorder.ProcessPositionSample(liveSample(1001, t, 1000 + t, 1000));
    }

    TempDir dir;
    GameOnPeer peer;
    TyufLiveOutputs outputs;
    SessionFixture session{&outputs};
    TyufFieldSettings field, hallA, hallB;
    Owner owner;
    SaveLog saves;
    TyufRecorder recorder;
};

} // namespace

TEST_F(GameOnTest, StartOffsetStopAndOneClipPerCamera)
{
    ServerConfig()->SetUseGameOnVideoRecording(true);
    owner.cams.resize(2);
    owner.cams[0].GameOnID = QStringLiteral("Dome left");
    owner.cams[1].CameraID = 1;
    owner.cams[1].GameOnID = QStringLiteral("Dome right");
    peer.addClip(QStringLiteral("Dome left"), "left clip");

    recorder.StartRecording(0, true);
    TyufDataset* ds = recorder.Dataset();
    ASSERT_TRUE(waitUntil([&] { return owner.guids.size() == 1; }, cWaitMs));
    EXPECT_EQ(owner.guids, QStringList{"abc"}) << "the clients are told";
    EXPECT_EQ(ds->GameOnGUID(), "abc");
    const auto starts = peer.callsOf("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].field("timestart"), DateTimeFromDays(ds->RecordingStartedAt()).toString("yyyyMMddhhmmsszzz"));
    EXPECT_EQ(starts[0].field("field"), "Pitch 1");
    EXPECT_EQ(starts[0].fields("roaming"), (QStringList{"Hall A", "Hall B & C"}));
    EXPECT_TRUE(peer.callsOf("offset").empty()) << "no offset before the first sample";

    feed(3000);
    ASSERT_TRUE(waitUntil([&] { return peer.callsOf("offset").size() == 1; }, cWaitMs));
    const auto offset = peer.callsOf("offset")[0];
    EXPECT_EQ(offset.field("recording_id"), "abc");
    EXPECT_EQ(offset.field("offset"), QString::number(ds->GetRecordingVideoOffset()));
    const QString stamp = DateTimeFromDays(ds->TimestampDays()).toString("yyyyMMdd hhmmss");

    recorder.StopRecording();
    recorder.WaitForFinishing();
    const auto stops = peer.callsOf("stop");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].field("recording_id"), "abc");
    const auto clips = peer.callsOf("clip");
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].field("filename"), "/data/abc/Dome left.mp4");
    EXPECT_EQ(clips[1].field("filename"), "/data/abc/Dome right.mp4");
    QFile left(fileDir() + stamp + "_dome1.mp4");
    ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << left.fileName().toStdString();
    EXPECT_EQ(left.readAll(), "left clip");
    EXPECT_EQ(owner.lines("Save file Error").size(), 1) << "the missing clip";
    EXPECT_FALSE(QFileInfo::exists(fileDir() + stamp + "_dome2.mp4")) << "no file for a refused download";
    ASSERT_EQ(saves.count(), 1u);
    EXPECT_EQ(saves.saved[0].gameOnGUID, "abc");
    EXPECT_EQ(peer.callsOf("offset").size(), 1u);
    EXPECT_TRUE(peer.unexpected().isEmpty()) << peer.unexpected().join(", ").toStdString();
}

TEST_F(GameOnTest, AnAnswerThatIsNoRecordingIdIsRefusedAndTheRecordingKeepsItsTimeBase)
{
    struct Case {
        const char* what;
        QByteArray body;
        int status;
        const char* guid; // taken, or "" when refused
    };
    const Case cases[] = {
        {"plain id with a line break", "abc-DEF_9\r\n", 200, "abc-DEF_9"},
        {"path", "../../etc", 200, ""},
        {"blank inside", "a b", 200, ""},
        {"too long", QByteArray(cMaxGameOnGUIDLength + 1, 'a'), 200, ""},
        {"empty", "", 200, ""},
        {"server error", "abc", 500, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer.setRecordingId(c.body);
        peer.setStartStatus(c.status);
        owner.log.clear();
        owner.guids.clear();
        const std::size_t offsets = peer.callsOf("offset").size();
        const std::size_t stops = peer.callsOf("stop").size();
        const QString guid = QString::fromLatin1(c.guid);
        recorder.StartRecording(0, true);
        // The start call has ended (its last line names the id taken).
        ASSERT_TRUE(waitUntil([&] { return owner.log.contains("TyufRecorder.SendStartRecordingGameOn: " + guid); }, cWaitMs));
        feed(1000);
        recorder.StopRecording();
        recorder.WaitForFinishing();
        EXPECT_EQ(saves.saved.back().gameOnGUID, guid);
        EXPECT_EQ(owner.lines("Synchronisatiedata").size(), 1) << "the pair is taken with or without GameOn";
        EXPECT_EQ(saves.saved.back().syncJEP, owner.firstMS);
        EXPECT_EQ(peer.callsOf("offset").size(), offsets + (guid.isEmpty() ? 0 : 1));
        EXPECT_EQ(peer.callsOf("stop").size(), stops + (guid.isEmpty() ? 0 : 1));
        if (!guid.isEmpty()) {
            EXPECT_EQ(peer.callsOf("stop").back().field("recording_id"), guid);
        } else {
            EXPECT_EQ(owner.lines("SendStartRecordingGameOn: Error").size(), 1);
        }
    }
    EXPECT_TRUE(peer.unexpected().isEmpty()) << peer.unexpected().join(", ").toStdString();
}

TEST_F(GameOnTest, WithoutHostOnlyTheHostLineIsLogged)
{
    ServerConfig()->SetGameonHost(QString());
    recorder.StartRecording(0, true);
    feed(1000);
    recorder.StopRecording();
    recorder.WaitForFinishing();
    EXPECT_EQ(owner.lines("SendStartRecordingGameOn: GameOnHost: ").size(), 1);
    EXPECT_EQ(owner.lines("SendStartRecordingGameOn: URL").size(), 0);
    EXPECT_TRUE(peer.calls().empty());
    EXPECT_EQ(saves.saved.at(0).syncJEP, owner.firstMS);
}

// The start call answers only after the recording stopped: its dataset waits for it (and gets the
// id) before it is written and freed; the offset and stop calls follow the start call's answer.
TEST_F(GameOnTest, AStartCallStillRunningAtTheStopIsAwaitedBeforeTheDatasetIsFreed)
{
    peer.setStartDelayMs(300);
    recorder.StartRecording(0, true);
    feed(500);
    recorder.StopRecording();
    recorder.WaitForFinishing();
    ASSERT_EQ(saves.count(), 1u);
    EXPECT_EQ(saves.saved[0].gameOnGUID, "abc");
    // The first sample came while the start call ran: the offset follows its answer, the stop
    // follows both.
    ASSERT_EQ(peer.calls().size(), 3u);
    EXPECT_EQ(peer.calls()[0].kind, "start");
    EXPECT_EQ(peer.calls()[1].kind, "offset");
    EXPECT_EQ(peer.calls()[2].kind, "stop");
    EXPECT_TRUE(owner.guids.isEmpty()) << "the recording had ended: no client is told";
    EXPECT_EQ(owner.lines("Freeing dataset").size(), 1);
}
