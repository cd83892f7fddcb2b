#pragma once
// The recording-server client: what the live video compilation uses of it
// (IyufRecordingServerInterface), what the main window drives (IyufRecordingServerClient) and
// what it reports back (IyufRecordingServerCallback).

#include "shared/net/JepConnections.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace yuf {

// The recorders of an answer (their layout belongs to the recording-server messages).
class TyufRecorderEntries;

class IyufRecordingServerInterface {
public:
    virtual ~IyufRecordingServerInterface() = default;
    virtual bool Connected() const = 0;
};

class IyufRecordingServerCallback {
public:
    virtual ~IyufRecordingServerCallback() = default;
    virtual void RecordingServerConnected(IyufRecordingServerInterface* aSender) = 0;
    virtual void RecordingServerClosed(IyufRecordingServerInterface* aSender) = 0;
    virtual void RecordingServerException(IyufRecordingServerInterface* aSender, const QString& aMessage) = 0;
    virtual void RecordingServerStateChanged(TSocketState aState) = 0;
    virtual void RecordingServerStartRecording(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                               const TyufRecorderEntries& aRecorders) = 0;
    virtual void RecordingServerStopRecording(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                              const TyufRecorderEntries& aRecorders) = 0;
    virtual void RecordingServerGetLog(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                       const QStringList& aLines) = 0;
    virtual void RecordingServerGetVersion(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                           const QString& aVersion) = 0;
    virtual void RecordingServerGetRecorderCount(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                                 std::int32_t aCount) = 0;
    virtual void RecordingServerGetRecorderStatus(IyufRecordingServerInterface* aSender, bool aSucceeded,
                                                  const TyufRecorderEntries& aRecorders) = 0;
};

class IyufRecordingServerClient : public IyufRecordingServerInterface {
public:
    virtual void SetServer(const QString& anAddress, std::int32_t aPort) = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    // A network folder the server writes its recordings to.
    virtual void AddNetworkDriveMount(const QString& aPath, const QString& aUsername, const QString& aPassword) = 0;
    virtual void ClearCameras() = 0;
    virtual void StopRecording() = 0;
};

} // namespace yuf
