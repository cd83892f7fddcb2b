#pragma once
// The simulated base-station hub, written from the hub's wire formats: a start-up listener that
// takes the 5-byte address packets, the control client that connects to the control PC after the
// data receiver's packet and answers the 12-byte control frames (receiving settings files), and
// the UDP position sender (HubUdpSender). Runs on the test's event loop.
//
// Failure modes: a start-up port that refuses (do not listen), a hub that never connects, a silent
// hub (connects, answers nothing), scripted answers in place of the normal ones (error answers),
// a connection dropped in the middle of a file, and answers written one byte at a time.

#include "peers/jephub/JepHubRecords.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace yuf::peers {

// Control message ids as the hub's protocol numbers them.
namespace hubmsg {
inline constexpr std::uint32_t Connect = 100002, Disconnect = 100003, Initialize = 100004, Stop = 100005,
                               Start = 100006, TpActivate = 100101, TpDeactivate = 100102, TpPause = 100107,
                               SendFile = 100202, DatalogEnable = 100203, DatalogDisable = 100204;
inline constexpr std::uint32_t RspConnect = 200002, RspInitialize = 200004, RspStop = 200005, RspStart = 200006,
                               RspTpActivate = 200101, RspTpDeactivate = 200102, RspTpPause = 200107,
                               RspSendFile = 200202, RspDatalogEnable = 200203, RspDatalogDisable = 200204;
inline constexpr std::uint32_t ErrSendFile = 300015, ErrOpenCParameter = 300102, ErrOpenCSystem = 300103,
                               ErrOpenCTransponder = 300104, ErrHubInit = 300305, ErrBsInit = 300404;
} // namespace hubmsg

struct HubFrame {
    std::uint32_t id = 0, p0 = 0, p1 = 0;
    bool operator==(const HubFrame&) const = default;
};

struct HubFile {
    std::uint32_t id = 0;
    QByteArray bytes;
};

class JepHubSim : public QObject {
    Q_OBJECT
public:
    explicit JepHubSim(QObject* parent = nullptr);
    ~JepHubSim() override;

    // Listens for start-up packets on a loopback address (port 0: a free one); returns the port,
    // 0 when it cannot listen.
    quint16 listenStartup(quint16 port = 0, const QString& address = QStringLiteral("127.0.0.1"));
    // The control port of the control PC (the address comes from the start-up packet).
    void setControlPort(quint16 port) { controlPort_ = port; }
    // The local address the control connection comes from (127.0.0.1 unless set).
    void setBindAddress(const QString& address) { bindAddress_ = address; }

    // ---- failure modes ----
    bool neverConnect = false;   // takes the packets but never connects to the control port
    bool silent = false;         // connects, reads, answers nothing
    bool answerPause = true;     // answers MSG_TCP_TP_PAUSE
    bool byteByByte = false;     // writes its answers one byte per turn of the event loop
    std::uint32_t dropInFile = 0; // drops the connection half-way through this file (once)
    // Answers used in place of the normal answer to the next requests of that id, one list per
    // request (an empty list: no answer).
    QMap<std::uint32_t, std::deque<std::vector<HubFrame>>> scripted;

    // ---- what arrived ----
    std::vector<std::array<std::uint8_t, 5>> startupPackets;
    int startupConnections = 0;
    std::vector<HubFrame> frames;    // control frames in arrival order (file bytes not included)
    std::vector<HubFile> files;      // complete files
    int controlConnections = 0;
    bool controlConnected() const;
    // Ids of the received frames in order.
    std::vector<std::uint32_t> frameIds() const;

    // Sends an unrequested frame (for example an error) to the control PC.
    void send(const HubFrame& frame);
    // Drops the control connection.
    void dropControl();

private:
    void onStartupConnection();
    void connectControl();
    void onControlData();
    void handle(const HubFrame& f);
    void answer(const HubFrame& request, const HubFrame& normal);
    void write(const QByteArray& bytes);

    QTcpServer startup_;
    quint16 controlPort_ = 0;
    QString bindAddress_ = QStringLiteral("127.0.0.1");
    QString controlAddress_;
    QPointer<QTcpSocket> control_;
    QByteArray in_;
    std::uint32_t fileId_ = 0;
    std::int64_t fileLeft_ = 0;
    QByteArray file_;
    QByteArray out_;
    QTimer drip_;
};

} // namespace yuf::peers
