#pragma once
// The live-data web socket of one cloud device (TLS, server certificate verified). It connects
// on its own, sends the access token with the stream parameters, and on every text message
// refills the device's frames and tells its owner. A connection that fails or ends, with an error
// or by a normal close of the server ("Goodbye!"), brings a new attempt 1000 ms later while the
// owner wants the data; Close ends it for good. Connecting never blocks: attempts of several
// devices run side by side, and one that fails leaves the others alone.
//
// Everything runs on the thread that owns the socket (the main thread).

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>

class QWebSocket;

namespace yuf {

class TyufASIAuthenticator;
class TyufASIPreProcessedData;

// What a device's socket needs of its owner.
class IyufASIDeviceWebSocketCallback {
public:
    virtual ~IyufASIDeviceWebSocketCallback() = default;
    virtual void LogMessage(const QString& text) = 0;
    // The authenticator whose base address and current access token the socket uses.
    virtual TyufASIAuthenticator* GetASIOAuth2Authenticator() = 0;
    // The device's frame list has been refilled from one message.
    virtual void PositionDataReceived(TyufASIPreProcessedData* device) = 0;
};

class TyufASIDeviceWebSocket : public QObject {
    Q_OBJECT
public:
    static constexpr int cRetryMS = 1000;
    static constexpr int cPingMS = 30000;
    static constexpr qint64 cMaxMessageBytes = 4 * 1024 * 1024;

    TyufASIDeviceWebSocket(IyufASIDeviceWebSocketCallback* callback, TyufASIPreProcessedData* device,
                           QObject* parent = nullptr);
    ~TyufASIDeviceWebSocket() override;

    // The owner wants the data: a connection attempt starts (the call returns at once).
    void Connect();
    // The owner no longer wants the data: the connection closes and is not renewed.
    void Close();
    // The socket is open.
    bool Connected() const;
    void SetConnected(bool connected) { connected ? Connect() : Close(); }
    bool NeedReceiveData() const { return FNeedReceiveData; }
    // A new attempt is due (the retry timer runs).
    bool RetryPending() const { return FTimer.isActive(); }
    // The address of the device's live data: the API base address + "api/ws/preprocessed-data/"
    // + id + "/", in its web-socket scheme (wss for https).
    QUrl Address() const;
    // The first message on an open socket: {"token": ..., "params": {...}}.
    QByteArray TokenMessage() const;

private:
    void attempt();
    void onConnected();
    void onDisconnected();
    void onError();
    void onMessage(const QString& text);
    void log(const QString& text);

    IyufASIDeviceWebSocketCallback* FCallBack;
    QTimer FTimer; // retry
    QTimer FPing;
    std::unique_ptr<QWebSocket> FWebSocketClient;
    TyufASIPreProcessedData* FASIDevice;
    bool FNeedReceiveData = false;
    bool FEnded = true; // the current attempt has ended (its end was handled)
};

} // namespace yuf
