#pragma once
// TyufVideoServerClient: the server's TCP client of the outside video server, the program that
// shows and records the camera streams. Over one reconnecting connection it starts and stops
// recordings and tells the server which cameras are enabled; what the server reports (a
// recording's file name per camera, an operator taking a camera by hand, joystick speeds, the
// connection state, log lines) goes to the main window through IyufVideoCallbacks. Everything
// runs on the main thread.
//
// Every frame, in both directions, is 262 bytes (numbers little-endian):
//   0  uint16  command id
//   2  int32   parameter (camera messages: the camera number, index + 1)
//   6  uint8   payload length n
//   7  n bytes payload, then zero bytes up to the end
//
//   TyufVideoServerClient client(&mainWindow);
//   client.Connect("127.0.0.1", 4000);    // reconnects 1000 ms after every drop
//   client.StartRecording();

#include "shared/net/JepConnections.h"
#include "video/seams/VideoServerClient.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

// Commands of this client.
enum TyufVideoCommandsClientServer : std::uint16_t {
    vccsGetCameraCount = 0x1001,
    vccsStartRecording = 0x1002,
    vccsStopRecording = 0x1003,
    vccsGetRecordingState = 0x1004,
    vccsHideInterface = 0x1005,
    vccsShowInferface = 0x1006,
    vccsSetCameraEnabled = 0x1007,
    vccsGetPTZLimits = 0x1008,
    vccsSetPTZSpeed = 0x1009,
};

// Messages of the video server.
enum TyufVideoCommandsServerClient : std::uint16_t {
    vcscNone = 0,
    vcscConnected = 1,
    vcscServerClosing = 2,
    vcscTextMessage = 3,
    vcscCameraAvailable = 4,
    vcscCameraDisconnected = 5,
    vcscUserInteractionStart = 6,
    vcscUserInteractionEnd = 7,
    vcscCameraCount = 0x1001,
    vcscRecordingStarted = 0x1002,
    vcscRecordingStopped = 0x1003,
    vcscRecordingStates = 0x1004,
    vcscInterfaceHidden = 0x1005,
    vcscInterfaceShown = 0x1006,
    vcscCamesEnabledStatus = 0x1007,
    vcscPTZLimits = 0x1008,
    vcscUserChangedZoom = 0x1008,
    vcscPTZSpeed = 0x1009,
    vcscErrorGetCameraCount = 0xF001,
    vcscErrorStartRecording = 0xF002,
    vcscErrorStopRecording = 0xF003,
    vcscErrorCameraConnection = 0xF004,
    vcscGeneralError = 0xFFFF,
};

inline constexpr std::int32_t cVideoServerFrameSize = 262;
inline constexpr std::int32_t cVideoServerMaxPayload = 255;
inline constexpr std::int32_t cVideoServerRetryMS = 1000; // reconnect after a drop
inline constexpr std::int32_t cVideoServerDefaultPort = 4000;

// One frame; a payload beyond 255 bytes is cut there.
ByteBuffer VideoServerFrame(std::uint16_t aCommandID, std::int32_t aParam, const std::uint8_t* aPayload = nullptr,
                            std::int32_t aPayloadSize = 0);
// The framing rule: a complete frame whenever 262 bytes are waiting, -1 below that.
std::int32_t VideoServerFrameBoundary(const std::uint8_t* aData, std::int32_t aSize);

class TyufVideoServerClient final : public IyufVideoServerClient {
public:
    explicit TyufVideoServerClient(IyufVideoCallbacks* aCallback = nullptr);
    ~TyufVideoServerClient() override;
    TyufVideoServerClient(const TyufVideoServerClient&) = delete;
    TyufVideoServerClient& operator=(const TyufVideoServerClient&) = delete;

    IyufVideoCallbacks* CallBack() const { return FCallback; }
    void SetCallBack(IyufVideoCallbacks* aCallback) { FCallback = aCallback; }

    // Nothing while a connect is under way; an open connection is closed first. Reconnects
    // cVideoServerRetryMS after every failure or drop.
    void Connect(const QString& anAddress, std::int32_t aPort) override;
    // Connect with the last address and port, when there were any.
    void Reconnect() override;
    // Closes the connection; no further attempts.
    void Disconnect() override;
    TSocketState State() const override;
    QString Address() const override;
    // The connection's port; 4000 when it is no number.
    std::int32_t Port() const override;

    void StartRecording() override;
    void StopRecording() override;
    void GetRecordingState();
    // Stores the set and sends its bit mask (bit i for index i). The mask holds 32 bits: indexes
    // of 32 and above are left out with a log line.
    void EnableCameraIndexes(const TyufCameraIndexSet& anIndexes) override;
    const TyufCameraIndexSet& EnabledCameraIndexes() const { return FEnabledCameraIndexes; }
    std::int32_t EnabledCamBitmask() const { return FEnabledCamBitmask; }

    // One received frame (the socket's frame handler).
    void ProcessFrame(const std::uint8_t* aFrame, std::int32_t aSize);

    TjepClientSocket& Socket() { return *FSocket; }

private:
    void send(std::uint16_t aCommandID, std::int32_t aParam);
    void log(const QString& aText);

    std::unique_ptr<TjepClientSocket> FSocket;
    IyufVideoCallbacks* FCallback = nullptr;
    TyufCameraIndexSet FEnabledCameraIndexes;
    std::int32_t FEnabledCamBitmask = 0;
    QString FIP;
    std::int32_t FPortNumber = 0;
};

} // namespace yuf
