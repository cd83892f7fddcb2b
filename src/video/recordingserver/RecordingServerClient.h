#pragma once
// The TCP client of the outside recording server: it queues what the next command carries
// (cameras, network drives, recorders to stop, editing jobs), sends each command as a framed XML
// document and turns the answers into calls of IyufRecordingServerCallback. Everything runs on the
// thread's event loop.

#include "shared/net/JepConnections.h"
#include "video/recordingserver/RecordingServerMessages.h"
#include "video/seams/RecordingServerClient.h"

#include <functional>
#include <memory>
#include <vector>

namespace yuf {

class TRegistryHelper;

inline constexpr std::int32_t cRecordingServerRetryMS = 1000;
// Largest frame accepted from the server (length field included).
inline constexpr std::int32_t cRecordingServerMaxFrame = 16 * 1024 * 1024;

// Framing: int32 little-endian total length (4 + text bytes), then the UTF-8 text. Answers the
// frame's length when it is complete, -1 while incomplete; a length below 4 or above the cap makes
// the whole rest one frame, which the frame handler rejects (and drops the connection).
std::int32_t RecordingServerFrameBoundary(const std::uint8_t* aData, std::int32_t aSize);
// The frame of a document.
ByteBuffer RecordingServerFrame(const QByteArray& aDocument);

// The sender identity kept in the per-user store (section "RecordingServer", value "SenderGuid"),
// in braced upper-case form; created and stored when missing, replaced (and logged) when the
// stored text is no GUID.
QString RecordingServerSenderGuid(TRegistryHelper& aRegistry, const std::function<void(const QString&)>& aLog);

class TyufRecordingServerObject final : public IyufRecordingServerClient {
public:
    using LogProc = std::function<void(const QString&)>;
    // aTempDir and aDeleteTemp give the configured temporary folder for cut pieces and whether
    // the pieces and sources are deleted after joining; aVideoDir the folder of AddCamera.
    struct Folders {
        std::function<QString()> VideoDir;
        std::function<QString()> TempDir;
        std::function<bool()> DeleteTemp;
    };
    TyufRecordingServerObject(IyufRecordingServerCallback* aCallback, TRegistryHelper& aRegistry, Folders aFolders,
                              LogProc aLog);
    ~TyufRecordingServerObject() override;

    // IyufRecordingServerInterface
    bool Connected() const override;
    void ClearCameras() override { FCameras.clear(); }
    TyufCameraObject& AddCamera(const TyufCameraSetting& aSetting) override;
    void StartRecording() override;
    void ClearStopRecoringEntries() override { FStopEntries.clear(); }
    void AddStopRecordingEntry(std::int32_t aCameraID, std::int32_t aRecorderID) override;
    void StopRecording() override;
    void JobAddCut(const QString& aSourceFile, std::int32_t aStartMS, std::int32_t anEndMS) override;
    void SetJobConcatFilename(const QString& aFileName) override { FJobs.DestinationFile = aFileName; }
    bool ExecuteJobs() override;

    // IyufRecordingServerClient
    void SetServer(const QString& anAddress, std::int32_t aPort) override;
    void Connect() override;
    void Disconnect() override;
    void AddNetworkDriveMount(const QString& aPath, const QString& aUsername, const QString& aPassword) override;
    void GetRecorderStatus() override { send(TyufCommandType::GetRecordingStatus); }
    void GetVersion() override { send(TyufCommandType::GetVersion); }
    void GetLog() { send(TyufCommandType::GetLog); }
    void GetRecorderCount() { send(TyufCommandType::GetRecorderCount); }

    const QString& SenderGUID() const { return FSenderGUID; }
    std::size_t QueuedCameras() const { return FCameras.size(); }
    std::size_t QueuedDriveMounts() const { return FDriveMounts.size(); }
    std::size_t QueuedStopEntries() const { return FStopEntries.size(); }
    std::size_t QueuedCuts() const { return FJobs.Cuts().size(); }
    TjepClientSocket& Socket() { return *FSocket; }

    // Reads one frame (length field included) and dispatches its answer; bad input is logged.
    void ProcessFrame(const std::uint8_t* aFrame, std::int32_t aSize);

private:
    // Sends a command of that type when connected; answers whether it went out.
    bool send(TyufCommandType aType);
    void log(const QString& aText) const;

    IyufRecordingServerCallback* FCallback;
    Folders FFolders;
    LogProc FLog;
    QString FSenderGUID;
    QString FIP;
    std::int32_t FPort = 0;
    std::vector<TyufCameraObject> FCameras;
    std::vector<TyufDriveMountObject> FDriveMounts;
    std::vector<TyufStopRecordingEntryObject> FStopEntries;
    TyufJobEntryObject FJobs;
    std::unique_ptr<TjepClientSocket> FSocket;
};

} // namespace yuf
