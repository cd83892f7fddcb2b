/*
 * Implements three component interfaces with fixed answers, so their callers can run without the
 * real components. Calls that ask for work, such as Connect, Initialize or StartRecording, go
 * through the object's FNote, which passes one line to the log function and then stays silent;
 * calls that stop something return without a trace. Of what callers set, only the video client's
 * address and port and the panel's track mode are kept. No callback to the main window is made.
 */
#pragma once
// Stand-ins for the video components where the controller is given no creator for them (the
// tests that leave video out): each logs once that it is not available and otherwise does nothing
// (never connected, no camera in use). The program itself fills every creator.

#include "video/seams/BallTrackingClient.h"
#include "video/seams/CameraPanel.h"
#include "video/seams/LiveVideoCompilation.h"
#include "video/seams/RecordingServerClient.h"
#include "video/seams/VideoServerClient.h"

#include <functional>

namespace yuf {

using TyufComponentLog = std::function<void(const QString& line)>;

// Logs "<name>: not available" the first time `used` is called.
class TyufNotAvailable {
public:
    // An empty log function is accepted: used() tests it before the call, and the note then stays
    // silent.
    TyufNotAvailable(QString name, TyufComponentLog log) : FName(std::move(name)), FLog(std::move(log)) {}
    void used() const;

private:
    QString FName;
    TyufComponentLog FLog;
    mutable bool FLogged = false;
};

class TyufNullVideoServerClient final : public IyufVideoServerClient {
public:
    explicit TyufNullVideoServerClient(TyufComponentLog log) : FNote(QStringLiteral("Video server client"), std::move(log)) {}
    void Connect(const QString& anAddress, std::int32_t aPort) override;
    void Reconnect() override { FNote.used(); }
    void Disconnect() override {}
    // With this fixed state the inherited Connected() answers false, even after Connect.
    TSocketState State() const override { return wsClosed; }
    // Gives back what Connect was last given, though nothing was opened.
    QString Address() const override { return FAddress; }
    std::int32_t Port() const override { return FPort; }
    void StartRecording() override { FNote.used(); }
    void StopRecording() override {}
    void EnableCameraIndexes(const TyufCameraIndexSet&) override { FNote.used(); }

private:
    // One note serves the whole client: if Connect logs first, a later StartRecording adds no
    // second line.
    TyufNotAvailable FNote;
    QString FAddress;
    std::int32_t FPort = 0;
};

class TyufNullBallTrackingClient final : public IyufBallTrackingClient {
public:
    explicit TyufNullBallTrackingClient(TyufComponentLog log) : FNote(QStringLiteral("Ball-tracking client"), std::move(log)) {}
    void Connect(const TyufBallTrackingServer&) override { FNote.used(); }
    void Disconnect() override {}
    TSocketState State() const override { return wsClosed; }
    void RequestStart(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { FNote.used(); }
    void StopServer() override {}
    void RequestBallRecordingStart() override { FNote.used(); }
    void RequestBallRecordingStop() override {}
    void RequestVideoRecordingStart() override { FNote.used(); }
    void RequestVideoRecordingStop() override {}

private:
    TyufNotAvailable FNote;
};

class TyufNullCameraPanel : public IyufCameraPanel {
public:
    // The index is kept zero-based while the logged name counts from one: index 0 logs as "Camera
    // panel 1: not available".
    TyufNullCameraPanel(std::int32_t aCameraIndex, TyufComponentLog log);
    std::int32_t CameraIndex() const override { return FIndex; }
    void Initialize() override { FNote.used(); }
    void Finalize() override {}
    TyufTrackingMode TrackMode() const override { return FMode; }
    // The mode is stored so TrackMode() returns what was set, starting at trkNone; nothing else in
    // the panel depends on it.
    void SetTrackMode(TyufTrackingMode aMode) override { FMode = aMode; }
    bool InUse() const override { return false; }
    bool AutoFollowPossible() const override { return false; }
    // The value is dropped, so InUse() stays false after SetInUse(true).
    void SetInUse(bool) override {}
    bool HasUnsavedSettings() const override { return false; }
    TyufArrayOfWord FollowingAntennaIDs() const override { return {}; }
    std::int32_t ZoomPercent() const override { return 0; }
    TyufCamConnection ConnectionState() const override { return comNA; }
    QString RTSPStream() const override { return {}; }
    QStringList PresetDescriptions() const override { return {}; }
    void SetField(TyufFieldSettings*) override {}
    void SetFieldDefinition(TyufField*) override {}
    void AutoFollowSettings(TyufField*, const QString&, const QString&, TyufLineCrossingDirection,
                            TyufLineCrossingDirection) override {}
    // The follow list stays empty whatever is added, which agrees with IsFollowingAntenna()
    // answering false, and no change is reported.
    void FollowAntennasAdd(std::int32_t) override {}
    void FollowAntennasDelete(std::int32_t) override {}
    void FollowAntennasClear() override {}
    void SetFollowAntennasIDs(const TyufArrayOfWord&) override {}
    bool IsFollowingAntenna(std::int32_t) const override { return false; }
    void GotoPreset(const QString&) override {}
    void PTZSpeed(double, double, double) override {}
    void SetZoomPercentage(std::int32_t) override {}
    void Reboot() override {}
    void Connect() override {}
    bool Connected() const override { return false; }
    bool Recording() const override { return false; }
    void SetRecording(bool) override {}
    // Noted, yet Recording() stays false and RecordingFilename() empty, so a caller sees no
    // recording begin.
    void StartRecording(const QString&) override { FNote.used(); }
    void StopRecording() override {}
    void SetRecordingFilesize(std::int64_t) override {}
    void ResetRecordingState() override {}
    QString RecordingFilename() const override { return {}; }
    void SetRecordingFilename(const QString&) override {}
    void SetRecordingInitiatedAt(std::int32_t) override {}
    void SetRecordingStartDelayInMS(std::int32_t) override {}
    void RecordingJEPTimeAtTimeStamp(std::int32_t, std::int32_t) override {}
    std::int32_t RecordingStartAtJEPTime() const override { return 0; }
    bool RecordingJEPTimeSet() const override { return false; }
    std::int64_t RecordingFilesize() const override { return 0; }

private:
    std::int32_t FIndex;
    TyufNotAvailable FNote;
    TyufTrackingMode FMode = trkNone;
};

} // namespace yuf
