/*
 * Lets a test drive a real TyufJEPServer from both sides: positions go in through feed(), and
 * results are read from what the fakes stored and what the loopback peers received. The server
 * owns the FakeRecorder and the fixture keeps a raw pointer to it, while the callbacks, both
 * clocks and the time-out manager stay members of the fixture. A test opens peers with connect()
 * or liveClient(), feeds positions, then waits or ticks the server by hand before it compares. On
 * the way out the peers go first, then the server, then the objects it was given.
 */
#pragma once
// The live server's surroundings in tests: the main window and the recorder as fakes that record
// every call, desktop clients on real loopback sockets, and a fixture with a server listening on
// a free loopback port and a clock the test moves.

#include "outputs/liveserver/JEPServer.h"
#include "outputs/protocol/Protocol.h"
#include "model/transponder/TransponderData.h"
#include "outputs/protocol/ProtocolSamples.h"
#include "shared/config/ServerConfig.h"
#include "shared/thread/TimeOutManager.h"
#include "peers/desktop/DesktopPeer.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace yuf::test {

// Methods that return a value answer from the public fields, which a test sets beforehand, and
// leave no entry in calls. Expectations match the exact spelling of an entry, with arguments
// separated by blanks.
class FakeServerCallbacks : public IyufServerCallbacks {
public:
    QStringList log;   // LogServerMessage
    QStringList calls; // every other operation, by name with its arguments
    TyufArrayOfCamSetting cameras;
    std::int32_t fieldId = 3, preparationId = 17, remainingMS = 60000;
    TyufMeasurementStatus status = imsActivated;
    QString lastError = QStringLiteral("no hub");
    double timeDifference = 0;

    // Compares the start of an entry, so ActivateMeasurement does not count DeActivateMeasurement,
    // but CameraStoppedFollowing 1 would also count camera 12.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& c : calls)
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // Finds the text anywhere in a message, with upper and lower case distinct; a message that
    // holds it twice counts once.
    int logged(const QString& text) const
    {
        int n = 0;
        for (const QString& l : log)
            n += l.contains(text) ? 1 : 0;
        return n;
    }

    void ActivateMeasurement(std::int32_t pitch, std::int32_t prep) override
    {
        calls << QStringLiteral("ActivateMeasurement %1 %2").arg(pitch).arg(prep);
    }
    void DeActivateMeasurement() override { calls << QStringLiteral("DeActivateMeasurement"); }
    void GetCameraConfig(TyufArrayOfCamSetting& out) override
    {
        calls << QStringLiteral("GetCameraConfig");
        out = cameras;
    }
    std::int32_t GetFieldID() override { return fieldId; }
    std::int32_t GetPrepareRecording() override { return preparationId; }
    TyufMeasurementStatus GetMeasurementState() override { return status; }
    std::int32_t GetRemainingRecordingTimeInMS() override { return remainingMS; }
    QString GetLastJEPError() override { return lastError; }
    // Camera 1 with antennas 3 and 7 gives "FollowAntennaIDs 1 3,7"; an empty list leaves the
    // entry ending in a blank.
    void FollowAntennaIDs(std::uint8_t cam, const TyufArrayOfWord& ids) override
    {
        QStringList t;
        for (auto id : ids)
            t << QString::number(id);
        calls << QStringLiteral("FollowAntennaIDs %1 %2").arg(cam).arg(t.join(','));
    }
    void CameraGotoPreset(std::uint8_t cam, const QString& name) override
    {
        calls << QStringLiteral("CameraGotoPreset %1 %2").arg(cam).arg(name);
    }
    void CameraPTZSpeed(std::uint8_t cam, std::int32_t p, std::int32_t t, std::int32_t z) override
    {
        calls << QStringLiteral("CameraPTZSpeed %1 %2 %3 %4").arg(cam).arg(p).arg(t).arg(z);
    }
    void CameraChangeZoom(std::uint8_t cam, std::int32_t zoom) override
    {
        calls << QStringLiteral("CameraChangeZoom %1 %2").arg(cam).arg(zoom);
    }
    void CameraStoppedFollowing(std::uint8_t cam, TyufAntennaData*) override
    {
        calls << QStringLiteral("CameraStoppedFollowing %1").arg(cam);
    }
    void CameraStartedFollowing(std::uint8_t cam, TyufAntennaData*) override
    {
        calls << QStringLiteral("CameraStartedFollowing %1").arg(cam);
    }
    void ServerRecordingStarted(bool on) override { calls << QStringLiteral("ServerRecordingStarted %1").arg(on); }
    void ServerLiveClientsCount(std::int32_t n) override { calls << QStringLiteral("ServerLiveClientsCount %1").arg(n); }
    void LogServerMessage(const QString& text) override { log << text; }
    void TransponderNameChanged(std::int32_t id, const QString& name) override
    {
        calls << QStringLiteral("TransponderNameChanged %1 %2").arg(id).arg(name);
    }
    double NTPTimeDifference() override { return timeDifference; }
};

// Keeps the recording state the server asks for and whatever it is handed, without files or a
// running time. A test may set recording directly, which adds nothing to calls and leaves
// lastSample where it was.
class FakeRecorder : public IyufServerRecorder {
public:
    IyufRecorderCallback* callback = nullptr;
    bool recording = false;
    // Set to false by a test to play the moment when the recording time is used up.
    bool continueRecording = true;
    // The ring slot to be read next, not the one read last: after slots 29998 to 30000, 0 and 1
    // have been recorded it is 2.
    std::int32_t lastSample = 0;
    // Stays -1 until it is set, like preparationId and startIndex, so a call that never came
    // differs from one with 0.
    std::int32_t maxMinutes = -1;
    std::int32_t preparationId = -1;
    std::int32_t startIndex = -1;
    bool startCreateFile = false;
    QStringList calls;
    std::vector<RyufJEPSample> samples;
    std::vector<RyufEventFromWeb> events;
    std::vector<std::int32_t> games;    // ids of the games handed on
    std::vector<std::uint16_t> transponders; // first antenna ids
    TyufFieldSettings* field = nullptr;
    std::vector<TyufFieldSettings*> roamingFields;
    bool storeLiveData = false;
    std::vector<RyufCamPosCommunication> cameraPositions;
    // Optional; StopRecording tests it first because calling an empty std::function throws.
    std::function<void()> onStop;

    void SetCallback(IyufRecorderCallback* c) override { callback = c; }
    bool Recording() const override { return recording; }
    // Puts lastSample on the start slot, so the next tick reads from there.
    void StartRecording(std::int32_t index, bool createFile) override
    {
        calls << QStringLiteral("StartRecording");
        recording = true;
        startIndex = index;
        lastSample = index;
        startCreateFile = createFile;
    }
    // Clears recording before the hook runs, so code in onStop already sees Recording() return
    // false.
    void StopRecording() override
    {
        calls << QStringLiteral("StopRecording");
        recording = false;
        if (onStop)
            onStop();
    }
    void MoveVideoFiles() override { calls << QStringLiteral("MoveVideoFiles"); }
    void SetMaxRecordingTimeInMin(std::int32_t m) override { maxMinutes = m; }
    std::int32_t GetRemainingRecordingTimeInMS() const override { return recording ? 1000 : 0; }
    std::int32_t GetRecordingDurationInMS() const override { return 0; }
    bool CheckContinueRecording() override { return recording && continueRecording; }
    std::int32_t LastSampleRecorded() const override { return lastSample; }
    void SetLastSampleRecorded(std::int32_t i) override { lastSample = i; }
    void IncLastSampleRecorded() override { ++lastSample; }
    void ProcessPositionSample(RyufJEPSample& s) override { samples.push_back(s); }
    void SetPreparationID(std::int32_t id) override { preparationId = id; }
    void SetField(TyufFieldSettings* f) override { field = f; }
    void AddRoamingField(TyufFieldSettings* f) override { roamingFields.push_back(f); }
    void ClearRoamingFields() override { roamingFields.clear(); }
    void SetStoreLiveData(bool store) override { storeLiveData = store; }
    void ProcessCameraPos(const RyufCamPosCommunication& r) override { cameraPositions.push_back(r); }
    void ChangeAthletesVest(const QString& oldVest, const QString& newVest) override
    {
        calls << QStringLiteral("ChangeAthletesVest %1 %2").arg(oldVest, newVest);
    }
    void ProcessEventFromWeb(const RyufEventFromWeb& e) override { events.push_back(e); }
    // The cast is unchecked and needs a FakeProtocolGame, which is what the fixture's game factory
    // makes.
    void ProcessGameFromClient(IyufProtocolGame& g) override
    {
        games.push_back(static_cast<FakeProtocolGame&>(g).id);
    }
    void ProcessTPFromClient(TyufTransponderData& t) override { transponders.push_back(t.Antenna1ID()); }
};

using Peer = DesktopPeer;

class LiveServerTest : public ::testing::Test {
protected:
    LiveServerTest()
    {
        auto rec = std::make_unique<FakeRecorder>();
        // Taken before the move, which empties rec; valid for as long as the server lives.
        recorder = rec.get();
        server = std::make_unique<TyufJEPServer>(std::move(rec), &clock);
        server->SetCallback(&callbacks);
        server->SetGameFactory([] { return std::make_shared<FakeProtocolGame>(); });
        // Connections are timed only when a test moves this manager's clock.
        server->SetTimeOutManager(&timeOuts);
        // Port 0 lets the system choose a free port, which the peers then learn from
        // server->Port().
        server->start(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    }
    ~LiveServerTest() override
    {
        // The client sockets close while the server still exists. The configuration outlives the
        // fixture, so the flag is put back for the next test.
        peers.clear();
        server.reset();
        ServerConfig()->SetAllClientsCanBeMain(false);
    }

    // A connected client that received its protocol version; its server-side object is client(i).
    Peer& connect(int readBufferSize = 0)
    {
        // Held by pointer, so the returned reference survives growth of the vector; it ends with
        // peers.clear().
        peers.push_back(std::make_unique<Peer>(server->Port(), readBufferSize));
        Peer& p = *peers.back();
        // EXPECT, because the ASSERT macros return without a value and this method returns a
        // reference.
        EXPECT_TRUE(waitUntil([&] { return p.of(msg_ProtocolVersion).size() == 1; }));
        return p;
    }
    TyufClientConnection& client(int index)
    {
        return *qobject_cast<TyufClientConnection*>(server->ServerSocket().Client(index));
    }
    // A client with user name and live data on (state 1).
    Peer& liveClient(const QString& user)
    {
        Peer& p = connect();
        p.send(TyufProtocol::encodeAuthenticatedUser(user));
        p.send(TyufProtocol::encodeLiveData(1));
        // The status already answers the user name alone, so the sync() after it is there for the
        // live-data request.
        EXPECT_TRUE(p.waitFor(msg_CurrentStatus));
        EXPECT_TRUE(p.sync());
        return p;
    }
    // One position of an antenna with a measurement time in ms.
    void feed(std::uint16_t antenna, std::int32_t ms, std::int32_t x = 0)
    {
        // A fresh record for each call, since the server writes the time of day into the one it
        // gets. The ring stores ten times the measurement time: 102 ms becomes time stamp 1020.
        RyufPositionRec r;
        r.AntennaID = antenna;
        r.TimeStampInMS = ms;
        r.XinMM = x;
        r.Valid = true;
        server->PositionDataRecevied(nullptr, r);
    }

    FakeClock clock{1000, QDateTime(QDate(2024, 5, 6), QTime(14, 30))};
    // A separate clock for time-outs, so advancing clock in a test cannot run a connection into
    // its limit.
    FakeClock ticks{0};
    TjepTimeOutManager timeOuts{&ticks, false};
    FakeServerCallbacks callbacks;
    FakeRecorder* recorder = nullptr;
    // Declared after the clocks, the time-out manager and the callbacks, so it is destroyed before
    // them.
    std::unique_ptr<TyufJEPServer> server;
    std::vector<std::unique_ptr<Peer>> peers;
};

// Reduces samples to one field, so that a single expectation checks count, order and values.
inline std::vector<std::uint32_t> timestamps(const std::vector<RyufJEPSample>& samples)
{
    std::vector<std::uint32_t> out;
    for (const auto& s : samples)
        out.push_back(s.Timestamp);
    return out;
}
inline std::vector<std::uint16_t> antennas(const std::vector<RyufJEPSample>& samples)
{
    std::vector<std::uint16_t> out;
    for (const auto& s : samples)
        out.push_back(s.AntennaID);
    return out;
}

} // namespace yuf::test
