#pragma once
// The ball-tracking client as the main window drives it, and what it reports back.

#include "shared/net/JepConnections.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace yuf {

class TyufBallTrackingServer;

class IyufBallTrackingCallbacks {
public:
    virtual ~IyufBallTrackingCallbacks() = default;
    virtual void BallTrackingserverStateChange(TSocketState aState) = 0;
    virtual void BallTrackingServerLogMessage(const QString& aText) = 0;
    virtual void BallTrackingServerListOfPresets(const QStringList& aPresets) = 0;
    virtual void BallTrackingStatusString(const QString& aStatus) = 0;
    virtual void BallTrackingCurrentPreset(const QString& aPreset) = 0;
    virtual void BallTrackingMeasuring(bool aMeasuring) = 0;
    virtual void BallTrackingPostProcessedFile(const QString& aFileName) = 0;
};

class IyufBallTrackingClient {
public:
    virtual ~IyufBallTrackingClient() = default;
    // Connects to a configured server (its address and port); Disconnect ends the connection
    // without further retries.
    virtual void Connect(const TyufBallTrackingServer& aServer) = 0;
    // Another server (none: stay closed); an open connection is closed and made again to it.
    virtual void ChangeSettings(const TyufBallTrackingServer*) {}
    virtual void Disconnect() = 0;
    virtual TSocketState State() const = 0;
    // Asks the server to start measuring: the pitch, the sport type, the mode and the number of
    // balls (0 each: the server's defaults).
    virtual void RequestStart(std::int32_t aPitch, std::int32_t aSportType, std::int32_t aMode,
                              std::int32_t aNumberOfBalls) = 0;
    // Asks the server to stop its measurement.
    virtual void StopServer() = 0;
    // Asks for the server's status; selects one of its presets by name.
    virtual void RequestStatus() {}
    virtual void RequestPresetSelect(const QString&) {}
    // The server's recordings of the ball data and of its video.
    virtual void RequestBallRecordingStart() = 0;
    virtual void RequestBallRecordingStop() = 0;
    virtual void RequestVideoRecordingStart() = 0;
    virtual void RequestVideoRecordingStop() = 0;
    // What the main window shows of the client: the last status text, the
    // cameras of the last status reply, and whether a ball-data recording is being stopped.
    virtual QString BallTrackingStatus() const { return {}; }
    virtual std::int32_t NumberCam() const { return 0; }
    virtual std::int32_t ActiveCam() const { return 0; }
    virtual bool BallRecording() const { return false; }
    // The server's recording folder, and the post-processing of one of its files (named without
    // folder and extension).
    virtual QString PostProcessDirectory() const { return {}; }
    virtual void ProcessBallTrackingFileTest(const QString&) {}
};

} // namespace yuf
