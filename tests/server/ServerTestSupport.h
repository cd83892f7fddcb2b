/*
 * Gives controller tests a world they can steer and read back. The fakes hold the same string list
 * through a shared pointer, so one sequence shows calls to different components in their real
 * order. What a device would answer is kept in public fields, which a test sets before a call and
 * reads after it; state changes happen inside the call, with no network or waiting.
 * ControllerFixture gathers the call log, a fake clock, the configuration objects and plain
 * pointers to the fakes. Most tests configure the fixture first, then let it make the controller,
 * then compare the log or the fields.
 */
#pragma once
// The controller under test with fakes for the components it does not build itself: every fake
// writes what happens to it into one call log, so tests see the order of creation and shutdown.

#include "measurement/support/FakeSystem.h"
#include "measurement/antennas/AntennaList.h"
#include "outputs/liveserver/ServerRecorder.h"
#include "peers/desktop/DesktopPeer.h"
#include "server/controller/ServerController.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/ServerConfig.h"
#include "shared/registry/RegistryHelper.h"
#include "video/recordingserver/RecordingServerMessages.h"
#include "shared/thread/TimeOutManager.h"
#include "shared/ui/UserInteraction.h"
#include "support/TestSupport.h"
#include "video/seams/NullVideoComponents.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>

// Readable failure messages of texts and text lists.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace yuf::test {

using CallLog = std::shared_ptr<QStringList>;

class FakeVideoClient final : public IyufVideoServerClient {
public:
    // The log pointer is copied into each fake, so the list stays alive for the destructor's own
    // line, whichever object goes first.
    explicit FakeVideoClient(CallLog log) : FLog(std::move(log)) { *FLog << "create video client"; }
    ~FakeVideoClient() override { *FLog << "free video client"; }
    // The state jumps to connectsTo before the call returns, so a test simulates a failed or
    // hanging connection by changing that field beforehand. Address and port are kept because
    // Address() and Port() answer from them.
    void Connect(const QString& a, std::int32_t p) override
    {
        *FLog << QStringLiteral("video connect %1:%2").arg(a).arg(p);
        address = a;
        port = p;
        state = connectsTo;
    }
    // Address and port stay as the last Connect set them; just the state changes.
    void Disconnect() override
    {
        *FLog << "video disconnect";
        state = disconnectsTo;
    }
    TSocketState State() const override { return state; }
    QString Address() const override { return address; }
    std::int32_t Port() const override { return port; }
    // Goes to the same connectsTo state as Connect but logs its own line, so a test can tell a
    // reconnect from a new connect. The endpoint is left alone.
    void Reconnect() override
    {
        *FLog << "video reconnect";
        state = connectsTo;
    }
    void StartRecording() override { *FLog << "video start recording"; }
    void StopRecording() override { *FLog << "video stop recording"; }
    // The bit text has the highest index first, and the expression strips its leading zeros. With
    // indexes 1 to 6 set the line ends in "1111110", where the last digit is index 0. An empty set
    // leaves nothing after "cameras ".
    void EnableCameraIndexes(const TyufCameraIndexSet& indexes) override
    {
        *FLog << QStringLiteral("video enable cameras %1").arg(QString::fromStdString(indexes.to_string()).remove(QRegularExpression("^0+")));
    }

    CallLog FLog;
    TSocketState state = wsClosed;
    // The states a connect and a disconnect reach.
    TSocketState connectsTo = wsConnected;
    TSocketState disconnectsTo = wsClosed;
    QString address;
    std::int32_t port = 0;
};

class FakeBallTracking final : public IyufBallTrackingClient {
public:
    explicit FakeBallTracking(CallLog log) : FLog(std::move(log)) { *FLog << "create ball tracking"; }
    ~FakeBallTracking() override { *FLog << "free ball tracking"; }
    void Connect(const TyufBallTrackingServer& server) override;
    // Ends in wsClosed whatever connectsTo says. The status text and the camera counts keep their
    // values, so a test that wants them reset does so itself.
    void Disconnect() override
    {
        *FLog << "ball tracking disconnect";
        state = wsClosed;
    }
    // Logs the four numbers in parameter order: pitch 1, sport 2, mode 0 and 3 balls give "ball
    // tracking start 1 2 0 3". The state is not touched.
    void RequestStart(std::int32_t pitch, std::int32_t sport, std::int32_t mode, std::int32_t balls) override
    {
        *FLog << QStringLiteral("ball tracking start %1 %2 %3 %4").arg(pitch).arg(sport).arg(mode).arg(balls);
    }
    void StopServer() override { *FLog << "ball tracking stop"; }
    // The record requests are logged without changing ballRecording. A test sets that field itself
    // to play the server's confirmation, which keeps request and answer separate.
    void RequestBallRecordingStart() override { *FLog << "ball tracking record ball"; }
    void RequestBallRecordingStop() override { *FLog << "ball tracking stop ball recording"; }
    void RequestVideoRecordingStart() override { *FLog << "ball tracking record video"; }
    void RequestVideoRecordingStop() override { *FLog << "ball tracking stop video recording"; }
    TSocketState State() const override
    {
        // The hook runs before the field is read, so it can change the state and this same call
        // already returns the new value. A hook must read the field directly: calling State() from
        // inside it would recurse without end.
        if (onState)
            onState();
        return state;
    }
    QString BallTrackingStatus() const override { return status; }
    std::int32_t NumberCam() const override { return cameras; }
    std::int32_t ActiveCam() const override { return activeCameras; }
    bool BallRecording() const override { return ballRecording; }
    CallLog FLog;
    TSocketState state = wsClosed;
    // The state a connect reaches (wsConnecting: it stays connecting).
    TSocketState connectsTo = wsConnected;
    QString status;
    std::int32_t cameras = 0;
    std::int32_t activeCameras = 0;
    bool ballRecording = false;
    std::function<void()> onState; // runs whenever the state is asked for
};

class FakeRecordingServer final : public IyufRecordingServerClient {
public:
    explicit FakeRecordingServer(CallLog log) : FLog(std::move(log)) { *FLog << "create recording server"; }
    ~FakeRecordingServer() override { *FLog << "free recording server"; }
    bool Connected() const override { return connected; }
    void SetServer(const QString& a, std::int32_t p) override { *FLog << QStringLiteral("recording server %1:%2").arg(a).arg(p); }
    // Succeeds at once, and Connected() then answers true until Disconnect. To play a dropped
    // connection a test clears the field without a log line.
    void Connect() override
    {
        *FLog << "recording server connect";
        connected = true;
    }
    void Disconnect() override
    {
        *FLog << "recording server disconnect";
        connected = false;
    }
    // The third argument is left unnamed and out of the log line, which shows just the path and
    // the user.
    void AddNetworkDriveMount(const QString& path, const QString& user, const QString&) override
    {
        *FLog << QStringLiteral("recording server mount %1 %2").arg(path, user);
    }
    // Leaves the deque as it is, so references handed out by AddCamera stay valid and the objects
    // can still be inspected afterwards. The size of cameras therefore counts all additions, not
    // those since the last clear.
    void ClearCameras() override { *FLog << "recording server clear cameras"; }
    void StopRecording() override { *FLog << "recording server stop recording"; }
    TyufCameraObject& AddCamera(const TyufCameraSetting&) override
    {
        // The caller gets a reference to fill in. Adding at the end of a deque leaves references
        // to earlier elements valid, whereas a vector could move them when it grows. The setting
        // passed in is ignored, so the object starts with its default values.
        cameras.emplace_back();
        return cameras.back();
    }
    void StartRecording() override { *FLog << "recording server start recording"; }
    // From here to GetVersion the calls leave no trace in the log, so a test cannot use this fake
    // to prove that they happened.
    void ClearStopRecoringEntries() override {}
    void AddStopRecordingEntry(std::int32_t, std::int32_t) override {}
    void JobAddCut(const QString&, std::int32_t, std::int32_t) override {}
    void SetJobConcatFilename(const QString&) override {}
    bool ExecuteJobs() override { return false; }
    void GetRecorderStatus() override {}
    void GetVersion() override {}
    CallLog FLog;
    std::deque<TyufCameraObject> cameras;
    bool connected = false;
};

class FakeCompilation final : public IyufLiveVideoCompilation {
public:
    explicit FakeCompilation(CallLog log) : FLog(std::move(log)) { *FLog << "create video compilation"; }
    ~FakeCompilation() override { *FLog << "free video compilation"; }
    // The pointer is tested for null and not kept, so the fake makes no demand on the lifetime of
    // the recording server.
    void Init(IyufRecordingServerInterface* server) override
    {
        *FLog << QStringLiteral("video compilation init %1").arg(server ? "with recording server" : "alone");
    }
    // Shows whether a preparation was given, not which one: live with a preparation logs "video
    // compilation on with sections", and off with null logs "video compilation off alone".
    void SetPreparation(bool live, const TyufPrepareRecording* preparation) override
    {
        *FLog << QStringLiteral("video compilation %1 %2").arg(live ? "on" : "off", preparation ? "with sections" : "alone");
    }
    // The camera arrives as a zero-based index and is logged as the number users see. A null
    // athlete is logged as 0: camera 0 without an athlete at 5000 gives "compilation: Cam 1
    // started following 0 at 5000".
    void CameraStartedFollowing(std::uint8_t camera, TyufAntennaData* athlete, std::int32_t timeOfDayMS) override
    {
        *FLog << QStringLiteral("compilation: Cam %1 started following %2 at %3")
                     .arg(camera + 1)
                     .arg(athlete ? athlete->AntennaID() : 0)
                     .arg(timeOfDayMS);
    }
    void CameraStoppedFollowing(std::uint8_t camera, TyufAntennaData* athlete, std::int32_t timeOfDayMS) override
    {
        *FLog << QStringLiteral("compilation: Cam %1 stopped following %2 at %3")
                     .arg(camera + 1)
                     .arg(athlete ? athlete->AntennaID() : 0)
                     .arg(timeOfDayMS);
    }
    // The set holds zero-based indexes, unlike the numbers in the log lines: to mark Cam 2 as in
    // use, a test inserts 1.
    bool CameraInUse(std::int32_t camera) const override { return camerasInUse.count(camera) > 0; }
    void CameraStartRecording(std::int32_t camera, std::int32_t) override
    {
        *FLog << QStringLiteral("compilation: Cam %1 start recording").arg(camera + 1);
    }
    void CameraStartedRecording(std::int32_t camera, const QString& file, std::int32_t recorder) override
    {
        *FLog << QStringLiteral("compilation: Cam %1 started recording %2 recorder %3").arg(camera + 1).arg(file).arg(recorder);
    }
    void CameraStoppedRecording(std::int32_t camera) override
    {
        *FLog << QStringLiteral("compilation: Cam %1 stopped recording").arg(camera + 1);
    }
    void CameraRecordingStatus(std::int32_t camera, std::int32_t delay) override
    {
        *FLog << QStringLiteral("compilation: Cam %1 start delay %2").arg(camera + 1).arg(delay);
    }
    CallLog FLog;
    std::set<std::int32_t> camerasInUse;
};

// Splits panel calls in two: simple setters store a value silently for the matching getter, while
// commands to the camera are logged under its number, index plus 1. A test can thus change
// recording data without disturbing an expected log.
class FakeCameraPanel final : public TyufNullCameraPanel {
public:
    // The index is handed to the base and also kept here, because every log line, including the
    // destructor's, is built from it.
    FakeCameraPanel(std::int32_t index, CallLog log) : TyufNullCameraPanel(index, {}), FIndex(index), FLog(std::move(log))
    {
        *FLog << QStringLiteral("create Cam %1").arg(index + 1);
    }
    ~FakeCameraPanel() override { *FLog << QStringLiteral("free Cam %1").arg(FIndex + 1); }
    void Initialize() override { *FLog << QStringLiteral("init Cam %1").arg(FIndex + 1); }
    void Finalize() override { *FLog << QStringLiteral("finalize Cam %1").arg(FIndex + 1); }
    TyufTrackingMode TrackMode() const override { return mode; }
    void SetTrackMode(TyufTrackingMode m) override { mode = m; }
    bool InUse() const override { return inUse; }
    void SetInUse(bool v) override { inUse = v; }
    // The field and both crossing directions are not logged. Start and finish are filled in by one
    // two-argument call, so a percent sign followed by a digit in the first name is not taken for
    // the second placeholder.
    void AutoFollowSettings(TyufField*, const QString& start, const QString& finish, TyufLineCrossingDirection,
                            TyufLineCrossingDirection) override
    {
        *FLog << QStringLiteral("Cam %1 auto follow %2 %3").arg(FIndex + 1).arg(start, finish);
    }
    // Logs the request but leaves recording false; that field follows SetRecording. Code that
    // waits for the camera to confirm can thus be tested between request and confirmation.
    void StartRecording(const QString& name) override { *FLog << QStringLiteral("Cam %1 record %2").arg(FIndex + 1).arg(name); }
    void StopRecording() override { *FLog << QStringLiteral("Cam %1 stop recording").arg(FIndex + 1); }
    // The recording fields, jepTimeSet among them, keep their values; a test that needs a fresh
    // panel state sets them itself.
    void ResetRecordingState() override { *FLog << QStringLiteral("Cam %1 reset recording").arg(FIndex + 1); }
    void Reboot() override { *FLog << QStringLiteral("Cam %1 reboot").arg(FIndex + 1); }
    // Empties the list as well as logging, so FollowingAntennaIDs and IsFollowingAntenna agree
    // with the log afterwards.
    void FollowAntennasClear() override
    {
        following.clear();
        *FLog << QStringLiteral("Cam %1 follow none").arg(FIndex + 1);
    }
    TyufArrayOfWord FollowingAntennaIDs() const override { return following; }
    std::int32_t ZoomPercent() const override { return zoom; }
    TyufCamConnection ConnectionState() const override { return connection; }
    // An empty stream field means a default built from the camera number, so that each panel has a
    // different stream without any setup. Setting the field replaces the default.
    QString RTSPStream() const override { return stream.isEmpty() ? QStringLiteral("rtsp://cam%1").arg(FIndex + 1) : stream; }
    QStringList PresetDescriptions() const override { return {QStringLiteral("Goal"), QStringLiteral("Centre")}; }
    // Does not depend on the connection field: changing that alters ConnectionState() while this
    // still answers true.
    bool Connected() const override { return true; }
    bool Recording() const override { return recording; }
    QString RecordingFilename() const override { return fileName; }
    std::int64_t RecordingFilesize() const override { return fileSize; }
    void SetRecordingFilename(const QString& name) override { fileName = name; }
    void SetRecordingFilesize(std::int64_t size) override { fileSize = size; }
    bool AutoFollowPossible() const override { return autoFollowPossible; }
    void SetRecording(bool v) override { recording = v; }
    void SetRecordingInitiatedAt(std::int32_t ms) override { initiatedAt = ms; }
    void SetRecordingStartDelayInMS(std::int32_t ms) override { startDelay = ms; }
    bool RecordingJEPTimeSet() const override { return jepTimeSet; }
    // After the first call RecordingJEPTimeSet() answers true, and no method of this class turns
    // it back. Both times go to the log in the order reply, received.
    void RecordingJEPTimeAtTimeStamp(std::int32_t reply, std::int32_t received) override
    {
        jepTimeSet = true;
        *FLog << QStringLiteral("Cam %1 start in measurement time %2 %3").arg(FIndex + 1).arg(reply).arg(received);
    }
    // What the window asks of the panel goes into the call log.
    void GotoPreset(const QString& name) override { *FLog << QStringLiteral("Cam %1 preset %2").arg(FIndex + 1).arg(name); }
    // The doubles are written in Qt's short default form, so index 1 with speeds 0.5, 0 and 1 logs
    // "Cam 2 speed 0.5 0 1".
    void PTZSpeed(double pan, double tilt, double zoomSpeed) override
    {
        *FLog << QStringLiteral("Cam %1 speed %2 %3 %4").arg(FIndex + 1).arg(pan).arg(tilt).arg(zoomSpeed);
    }
    void SetZoomPercentage(std::int32_t value) override
    {
        zoom = value;
        *FLog << QStringLiteral("Cam %1 zoom %2").arg(FIndex + 1).arg(value);
    }
    void FollowAntennasAdd(std::int32_t id) override
    {
        // An id that is already followed is not added twice, but the request is still logged.
        // Adding 7 to the starting list 7, 9 leaves two entries and one new log line. Ids are
        // expected to fit in 16 bits, the width of the list's elements.
        if (!IsFollowingAntenna(id))
            following.push_back(static_cast<std::uint16_t>(id));
        *FLog << QStringLiteral("Cam %1 follow add %2").arg(FIndex + 1).arg(id);
    }
    void FollowAntennasDelete(std::int32_t id) override
    {
        // Removes every entry equal to the id. An id that is not in the list changes nothing, yet
        // the request is logged all the same.
        std::erase(following, static_cast<std::uint16_t>(id));
        *FLog << QStringLiteral("Cam %1 follow delete %2").arg(FIndex + 1).arg(id);
    }
    void SetFollowAntennasIDs(const TyufArrayOfWord& ids) override
    {
        // Replaces the whole list instead of merging into it. Ids 7 and 9 on the first panel log
        // "Cam 1 follows [7,9]", and an empty list logs "[]".
        following = ids;
        QStringList text;
        for (std::uint16_t id : ids)
            text << QString::number(id);
        *FLog << QStringLiteral("Cam %1 follows [%2]").arg(FIndex + 1).arg(text.join(','));
    }
    bool IsFollowingAntenna(std::int32_t id) const override
    {
        return std::find(following.begin(), following.end(), id) != following.end();
    }

    std::int32_t FIndex;
    CallLog FLog;
    TyufTrackingMode mode = trkAuto;
    bool inUse = false;
    // Starts with two ids, so that clearing or replacing the list has a visible effect without any
    // setup.
    TyufArrayOfWord following{7, 9};
    std::int32_t zoom = 40;
    TyufCamConnection connection = comConnected;
    QString stream;
    bool recording = false;
    QString fileName;
    std::int64_t fileSize = 0;
    bool autoFollowPossible = false;
    // Starts negative so that a test can tell "not called yet" from a start time of 0.
    std::int32_t initiatedAt = -1;
    std::int32_t startDelay = 0;
    bool jepTimeSet = false;
};

// Plays the recorder of the live server. Start and stop take effect immediately, and time does not
// pass in it: the remaining time and the duration are whatever the test put into the fields.
// Unlike the other logged fakes it writes no line when it is freed.
class FakeRecorder final : public IyufServerRecorder {
public:
    explicit FakeRecorder(CallLog log) : FLog(std::move(log)) { *FLog << "create recorder"; }
    void SetCallback(IyufRecorderCallback*) override {}
    bool Recording() const override { return recording; }
    // Both arguments are ignored, so the log line is the same for any preparation or option.
    void StartRecording(std::int32_t, bool) override
    {
        *FLog << "recorder start";
        recording = true;
    }
    void StopRecording() override
    {
        *FLog << "recorder stop";
        recording = false;
    }
    void MoveVideoFiles() override {}
    void SetMaxRecordingTimeInMin(std::int32_t) override {}
    std::int32_t GetRemainingRecordingTimeInMS() const override { return remainingMS; }
    // The set duration counts just while recording; with durationMS at 5000 this answers 5000
    // between start and stop, and 0 otherwise.
    std::int32_t GetRecordingDurationInMS() const override { return recording ? durationMS : 0; }
    // Follows the recording flag alone, so the fake does not end a recording because of its length
    // or remaining time.
    bool CheckContinueRecording() override { return recording; }
    std::int32_t LastSampleRecorded() const override { return last; }
    void SetLastSampleRecorded(std::int32_t i) override { last = i; }
    void IncLastSampleRecorded() override { ++last; }
    void ProcessPositionSample(RyufJEPSample&) override {}
    void SetPreparationID(std::int32_t id) override { *FLog << QStringLiteral("recorder preparation %1").arg(id); }
    // A null field is allowed and logs "recorder field none", which lets a test see that the field
    // was taken away.
    void SetField(TyufFieldSettings* field) override
    {
        *FLog << QStringLiteral("recorder field ") + (field ? field->FieldName() : QStringLiteral("none"));
    }
    void AddRoamingField(TyufFieldSettings*) override {}
    void ClearRoamingFields() override {}
    void SetStoreLiveData(bool) override {}
    void ProcessCameraPos(const RyufCamPosCommunication&) override {}
    void ChangeAthletesVest(const QString&, const QString&) override {}
    // Stores a copy in order of arrival, so the list stays usable after the caller's event is
    // gone.
    void ProcessEventFromWeb(const RyufEventFromWeb& e) override { events.push_back(e); }
    void ProcessGameFromClient(IyufProtocolGame&) override {}
    void ProcessTPFromClient(TyufTransponderData&) override {}
    CallLog FLog;
    bool recording = false;
    std::vector<RyufEventFromWeb> events; // the events handed to the recording
    std::int32_t remainingMS = 1234;
    std::int32_t durationMS = 0;
    std::int32_t last = 0;
};

// A driver of the fixture's measurement control: it is listed while it exists.
class TrackedSystem final : public FakeSystem {
public:
    // Keeps a reference to the list and not a copy, so the vector must outlive every driver
    // registered in it.
    TrackedSystem(TyufMeasurementSystemType type, std::vector<FakeSystem*>& registry)
        : FakeSystem(type), FRegistry(registry)
    {
        // Appending keeps the list in order of creation, which is why the fixture's Driver() can
        // take the last element as the newest.
        FRegistry.push_back(this);
    }
    // Takes its own pointer out, so the list holds no pointer to a destroyed driver. This also
    // works when drivers are freed in a different order than they were created.
    ~TrackedSystem() override { std::erase(FRegistry, this); }

private:
    std::vector<FakeSystem*>& FRegistry;
};

// An NMEA or PosiStageNet output: it counts itself while it exists.
class FakeSender final : public IyufPositionSender {
public:
    // Counter and callback are shared with the test, so either side may go first without leaving
    // the other with a dangling reference.
    FakeSender(std::shared_ptr<int> live, std::shared_ptr<std::function<void()>> onFree)
        : FLive(std::move(live)), FOnFree(std::move(onFree))
    {
        ++*FLive;
    }
    ~FakeSender() override
    {
        // Counts down before the callback runs, so the callback already sees the number of senders
        // that remain.
        --*FLive;
        // Tests the pointer and then the function in it: calling an empty std::function throws,
        // and an exception leaving a destructor ends the program. The function is looked up at
        // this moment, so a test may set it after the sender was made.
        if (FOnFree && *FOnFree)
            (*FOnFree)();
    }

private:
    std::shared_ptr<int> FLive;
    std::shared_ptr<std::function<void()>> FOnFree;
};

// A network power switch that answers what the test scripts (per device name), or raises.
struct PowerSwitchScript {
    // A mutex cannot be copied, which makes the whole script uncopyable; switches and test
    // therefore share one instance by pointer.
    std::mutex Lock;
    std::map<QString, TyufSwitchResult> Answers; // missing: raises
    QStringList Calls;
};
class FakePowerSwitch final : public IyufPowerSwitch {
public:
    FakePowerSwitch(QString name, std::shared_ptr<PowerSwitchScript> script)
        : FName(std::move(name)), FScript(std::move(script))
    {
    }
    // On and off go through the same helper and differ just in the word passed to it.
    TyufSwitchResult SwitchOn() override { return answer("on"); }
    TyufSwitchResult SwitchOff() override { return answer("off"); }

private:
    TyufSwitchResult answer(const char* what);
    QString FName;
    std::shared_ptr<PowerSwitchScript> FScript;
};

// A transponder of a test preparation.
struct PreparedTag {
    QString Vest;
    std::int32_t Antenna = 0;
    QString Athlete;
    QString NMEAIP; // none: no NMEA output
};

// Answers questions as the test says and keeps every message.
class ScriptedQuestions final : public IyufUserInteraction {
public:
    // Installs itself for the whole process and remembers the handler it replaced. Nested
    // instances must end in reverse order, because each destructor puts back the handler that it
    // found.
    ScriptedQuestions() { previous = SetUserInteraction(this); }
    ~ScriptedQuestions() override { SetUserInteraction(previous); }
    // The kind is stored as its number before the text, so a comparison covers both; kind 1 with
    // "Saved" becomes "1 Saved".
    void ShowMessage(TyufMessageKind kind, const QString& text) override { messages << QStringLiteral("%1 %2").arg(int(kind)).arg(text); }
    bool Confirm(const QString& text) override
    {
        // Questions are stored without a number in front, in the same list as the messages, so
        // their relative order can be checked. The reply is false unless the test sets answer to
        // true.
        messages << text;
        return answer;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QStringList messages;
    bool answer = false;
    IyufUserInteraction* previous = nullptr;
};

// A live server on a free loopback port for a part of the window tested without the controller:
// its callbacks answer for a measurement that is not activated and change nothing.
class StandaloneLiveServer final : public IyufServerCallbacks {
public:
    // Takes ownership of the recorder; the null default is for tests that do not need one.
    explicit StandaloneLiveServer(std::unique_ptr<IyufServerRecorder> recorder = nullptr);
    ~StandaloneLiveServer() override;
    void ActivateMeasurement(std::int32_t, std::int32_t) override {}
    void DeActivateMeasurement() override {}
    void GetCameraConfig(TyufArrayOfCamSetting&) override {}
    std::int32_t GetFieldID() override { return 0; }
    std::int32_t GetPrepareRecording() override { return 0; }
    TyufMeasurementStatus GetMeasurementState() override { return imsNone; }
    std::int32_t GetRemainingRecordingTimeInMS() override { return 0; }
    QString GetLastJEPError() override { return {}; }
    void FollowAntennaIDs(std::uint8_t, const TyufArrayOfWord&) override {}
    void CameraGotoPreset(std::uint8_t, const QString&) override {}
    void CameraPTZSpeed(std::uint8_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void CameraChangeZoom(std::uint8_t, std::int32_t) override {}
    void CameraStoppedFollowing(std::uint8_t, TyufAntennaData*) override {}
    void CameraStartedFollowing(std::uint8_t, TyufAntennaData*) override {}
    void ServerRecordingStarted(bool) override {}
    void ServerLiveClientsCount(std::int32_t) override {}
    void LogServerMessage(const QString&) override {}
    void TransponderNameChanged(std::int32_t, const QString&) override {}
    double NTPTimeDifference() override { return 0; }

    // The slot the classes under test read the live server from.
    std::unique_ptr<TyufJEPServer> server;
};

// A configuration on a fresh SQLite database in a temporary folder, a registry file there, and
// the components as fakes (the measurement control, live server and web server are the real ones,
// their creation logged).
class ControllerFixture {
public:
    ControllerFixture();
    ~ControllerFixture();

    // Sets the camera count of the configuration (PTZ cameras when ptz).
    void SetCameras(int count, bool ptz = true);
    TyufFieldSettings* AddField(const QString& name);
    // The caller owns the result. Cameras, fields and folders are set up before this call, as
    // VideoServerMenu does, and Create() is then called on the controller separately.
    std::unique_ptr<ServerController> Make();
    // A stored, active preparation of the pitch with these transponders (inventory rows made for
    // them); its id.
    std::int32_t AddPreparation(std::int32_t pitchId, const QString& description, const std::vector<PreparedTag>& tags,
                                const QString& fieldFile = {});
    // Moves the fake clock on, the time-outs and the event loop with it.
    void Advance(int ms);
    // A desktop client of the controller's live server that got its protocol version.
    std::unique_ptr<DesktopPeer> Connect(ServerController& c);
    // The driver of the measurement control (the newest one when several exist).
    FakeSystem* Driver() const { return drivers.empty() ? nullptr : drivers.back(); }
    // The controller's server log, oldest first, without time stamps and day lines.
    QStringList ServerLog(ServerController& c);
    static QStringList Lines(TyufLogWindowModel* model);

    // Declared first, so it is destroyed after the configuration objects that work on files in
    // this folder.
    TempDir dir;
    // A fixed start makes texts and file names built from the clock predictable: tests can name a
    // recording file for the minute 14:30 in advance.
    FakeClock clock{1000, QDateTime(QDate(2024, 5, 6), QTime(14, 30))};
    // Takes the address of clock, so it has to stay below it: members are built in this order and
    // destroyed in reverse.
    TjepTimeOutManager timeOuts{&clock, false};
    // Empty this list with clear() between the steps of a test. Assigning a new list would leave
    // the existing fakes writing into the old one.
    CallLog calls = std::make_shared<QStringList>();
    std::unique_ptr<TyufServerConfig> server;
    std::unique_ptr<TyufClientConfig> client;
    TyufServerComponents components;
    TyufControllerOptions options;
    // These plain pointers start null and do not keep the fakes alive. Read them after the
    // controller has been created and while it still exists.
    FakeRecorder* recorder = nullptr;
    FakeVideoClient* video = nullptr;
    FakeRecordingServer* recordingServer = nullptr;
    FakeCompilation* compilation = nullptr;
    // Indexed by the zero-based camera index: panels[1] is the panel that logs as Cam 2.
    std::vector<FakeCameraPanel*> panels;
    FakeBallTracking* ballTracking = nullptr;
    TSocketState videoConnectsTo = wsConnected;
    // Maintained by the constructor and destructor of TrackedSystem, so tests read it and do not
    // change it.
    std::vector<FakeSystem*> drivers;
    // Number of live senders; back at 0 means that each one created was also freed.
    std::shared_ptr<int> nmeaLive = std::make_shared<int>(0);
    std::shared_ptr<int> psnLive = std::make_shared<int>(0);
    QStringList psnTrackers;
    std::int32_t psnPredictMS = -1;
    // Runs whenever a position sender is freed.
    std::shared_ptr<std::function<void()>> senderFreed = std::make_shared<std::function<void()>>();
    std::shared_ptr<PowerSwitchScript> powerSwitches = std::make_shared<PowerSwitchScript>();
    TRegistryHelper* previousRegistry = nullptr;
    QByteArray previousDataFolder;
};

// What a desktop client heard so far: the answers to its activation requests, the measurement
// statuses and the text messages ("<type> <text>").
std::vector<TyufMeasurementStatus> ActivationAnswers(DesktopPeer& peer);
std::vector<TyufMeasurementStatus> Statuses(DesktopPeer& peer);
QStringList Texts(DesktopPeer& peer);

} // namespace yuf::test
