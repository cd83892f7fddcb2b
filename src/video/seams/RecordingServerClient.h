#pragma once
// The recording-server client: what the live video compilation uses of it
// (IyufRecordingServerInterface), what the main window drives (IyufRecordingServerClient) and
// what it reports back (IyufRecordingServerCallback).

#include "shared/net/JepConnections.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace yuf {

// The recorders of an answer and the camera description of a Start command (their layout belongs
// to the recording-server messages).
class TyufRecorderEntries;
class TyufCameraObject;
class TyufCameraSetting;

class IyufRecordingServerInterface {
public:
    virtual ~IyufRecordingServerInterface() = default;
    virtual bool Connected() const = 0;
    // Cameras queued for the next Start command; AddCamera answers the queued description (valid
    // until the queue changes) for the caller to fill in the file name and what else differs.
    virtual void ClearCameras() = 0;
    virtual TyufCameraObject& AddCamera(const TyufCameraSetting& aSetting) = 0;
    // Sends Start when connected (carrying and emptying the drive mounts and cameras).
    virtual void StartRecording() = 0;
    virtual void ClearStopRecoringEntries() = 0;
    virtual void AddStopRecordingEntry(std::int32_t aCameraID, std::int32_t aRecorderID) = 0;
    // Sends Stop when connected (carrying and emptying the stop entries).
    virtual void StopRecording() = 0;
    // Editing: cuts of source files (ms from the file's start), joined into one file.
    virtual void JobAddCut(const QString& aSourceFile, std::int32_t aStartMS, std::int32_t anEndMS) = 0;
    virtual void SetJobConcatFilename(const QString& aFileName) = 0;
    // Sends VideoEdit when connected; answers whether it was sent (the jobs stay queued otherwise).
    virtual bool ExecuteJobs() = 0;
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
    virtual void GetRecorderStatus() = 0;
    virtual void GetVersion() = 0;
};

} // namespace yuf
