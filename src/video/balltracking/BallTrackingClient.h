#pragma once
// TyufBallTrackingClient: the server's TCP client of the outside ball-tracking server, a camera
// system that tracks the ball. It starts and stops tracking, lists and selects the server's
// presets, polls its status every 10 s and starts and stops its recordings of ball data and of
// video. When a ball-data recording has been stopped, the outside post-processing tool runs on the
// server's file on a worker and the result is announced to the main window. Everything else runs
// on the main thread.
//
// Every message, in both directions (integers little-endian):
//   0  int32  message id (only its lowest byte counts)
//   4  int32  total length, header included (8 .. 64 KiB; anything else drops the connection)
//   8  payload: int32 fields and texts (int32 byte count, then CP1252 bytes, no terminator)

#include "shared/net/JepConnections.h"
#include "video/balltracking/BallTrackingPostProcess.h"
#include "video/seams/BallTrackingClient.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace yuf {

class TyufServerConfig;
class TyufBallTrackingServer;

enum TyufBallTrackingMsgID : std::uint8_t {
    btmProtocolError = 0,
    btmMessageEvent = 1,
    btmShutdownRequest = 2,
    btmShutdownReply = 3,
    btmStatusRequest = 4,
    btmStatusReply = 5,
    btmStartRequest = 6,
    btmStartReply = 7,
    btmStopRequest = 8,
    btmStopReply = 9,
    btmSelectPresetRequest = 10,
    btmSelectPresetReply = 11,
    btmPresetListRequest = 12,
    btmPresetListReply = 13,
    btmSetRegionsRequest = 14,
    btmSetRegionsReply = 15,
    btmVersionNrRequest = 16,
    btmVersionNrReply = 17,
    btmRecordBallRequest = 18,
    btmRecordBallReply = 19,
    btmAddListenerRequest = 20,
    btmAddListenerReply = 21,
    btmRmvListenerRequest = 22,
    btmRmvListenerReply = 23,
    btmRecordVideoRequest = 24,
    btmRecordVideoReply = 25,
};

inline constexpr std::int32_t cBallTrackingHeaderSize = 8;
inline constexpr std::int32_t cBallTrackingMaxMessage = 64 * 1024;
inline constexpr std::int32_t cBallTrackingRetryMS = 1000;
inline constexpr std::int32_t cBallTrackingStatusIntervalMS = 10000;

// The framing rule: -1 below 8 bytes or while the first message is incomplete, else its length.
// A length field below 8 or above 64 KiB can never frame: all waiting bytes are answered as one
// message, which the client rejects by dropping the connection.
std::int32_t BallTrackingMessageBoundary(const std::uint8_t* aData, std::int32_t aSize);

class TyufBallTrackingClient final : public IyufBallTrackingClient {
public:
    explicit TyufBallTrackingClient(IyufBallTrackingCallbacks* aCallback = nullptr);
    // Disconnects and waits for a post-processing under way (its result is no longer announced).
    ~TyufBallTrackingClient() override;
    TyufBallTrackingClient(const TyufBallTrackingClient&) = delete;
    TyufBallTrackingClient& operator=(const TyufBallTrackingClient&) = delete;

    IyufBallTrackingCallbacks* CallBack() const { return FCallback; }
    void SetCallBack(IyufBallTrackingCallbacks* aCallback) { FCallback = aCallback; }
    // Where the post-processing tool and its output folder are configured (read when a
    // post-processing starts); unset: the program's configuration.
    void SetServerConfig(const TyufServerConfig* aConfig) { FConfig = aConfig; }
    // How long the tool may run (60000 ms unless set).
    void SetPostProcessTimeOut(std::int32_t aMs) { FPostProcessTimeOutMs = aMs; }

    void Connect(const TyufBallTrackingServer& aServer) override;
    // Stores the settings; an open or opening connection is closed and, with settings, the
    // client connects to them once it has closed (on the event loop, never blocking).
    void ChangeSettings(const TyufBallTrackingServer* aServer) override;
    void Disconnect() override;
    TSocketState State() const override;
    bool Connected() const { return FSocket->Connected(); }
    QString BallTrackingServer() const { return FSocket->ServerAddress(); }
    std::int32_t BallTrackingPort() const;
    QString PostProcessDirectory() const override;

    void RequestStatus() override;
    void RequestStart(std::int32_t aPitch, std::int32_t aSportType, std::int32_t aMode,
                      std::int32_t aNumberOfBalls) override;
    void RequestStop();
    void StopServer() override { RequestStop(); }
    void RequestPresetList();
    void RequestPresetSelect(const QString& aName) override;
    void RequestShutdown();
    void RequestSelectPitch();
    void RequestBallRecordingStart() override;
    void RequestBallRecordingStop() override;
    void RequestVideoRecordingStart() override;
    void RequestVideoRecordingStop() override;
    // Runs the post-processing on a file of the server's recording folder, named without folder
    // and extension, as after a ball-data recording.
    void ProcessBallTrackingFileTest(const QString& aBaseName) override;

    QString BallTrackingStatus() const override { return FBallTrackingStatus; }
    std::int32_t NumberCam() const override { return FNumberCam; }
    std::int32_t ActiveCam() const override { return FActiveCam; }
    std::int32_t Status() const { return FStatus; }
    bool BallRecording() const override { return FBallRecording; }
    QString BallPostProcessFile() const { return FBallPostProcessFile; }
    QString VideoRecordingFile() const { return FVideoRecordingFile; }

    // One received message (the socket's frame handler).
    void ProcessMessage(const std::uint8_t* aData, std::int32_t aSize);
    // Blocks until no post-processing runs (tests, shutdown).
    void WaitForPostProcessing() { FPool.waitForDone(); }

    TjepClientSocket& Socket() { return *FSocket; }

private:
    void send(TyufBallTrackingMsgID anId, const QByteArray& aPayload = {});
    void sendRecording(TyufBallTrackingMsgID anId, bool aStart, const QString& aBaseName);
    void log(const QString& aText);
    void setStatusText(const QString& aText);
    void setStatus(std::int32_t aValue);
    void setActiveCam(std::int32_t aValue);
    void setNumberCam(std::int32_t aValue);
    void statusTick();
    void connectTo(const TyufBallTrackingServer& aServer);
    void connectWhenClosed(std::uint32_t aGeneration);
    void startPostProcessing();

    std::unique_ptr<TjepClientSocket> FSocket;
    IyufBallTrackingCallbacks* FCallback = nullptr;
    const TyufServerConfig* FConfig = nullptr;
    std::unique_ptr<TyufBallTrackingServer> FServer; // a copy of the settings in use
    QTimer FStatusTimer;
    QObject FMainThread; // receiver of what the post-processing hands back
    QThreadPool FPool;
    QString FBallTrackingStatus;
    std::int32_t FNumberCam = 0;
    std::int32_t FStatus = 0;
    std::int32_t FActiveCam = 0;
    QString FBallPostProcessFile;
    QString FVideoRecordingFile;
    bool FBallRecording = false;
    std::uint32_t FChangeGeneration = 0; // a newer ChangeSettings supersedes a waiting one
    std::int32_t FPostProcessTimeOutMs = 60000;
};

} // namespace yuf
