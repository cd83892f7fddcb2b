#pragma once
// The ball-tracking client as the main window drives it, and what it reports back.

#include "shared/net/JepConnections.h"

#include <QString>
#include <QStringList>

namespace yuf {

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
    // Asks the server to stop its measurement.
    virtual void StopServer() = 0;
};

} // namespace yuf
