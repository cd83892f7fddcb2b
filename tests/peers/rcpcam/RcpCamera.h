#pragma once
// A simulated RCP+ dome camera on 127.0.0.1, written from the wire format: it accepts clients,
// cuts their byte stream into frames, answers the client registration with its client id, the
// position request with the next point of a scripted path, the proportional-speed query with its
// setting, and logs every command it understands as one line. Failure modes: error packets for a
// tag, answers split over two writes or merged into one, silence after a number of position
// answers, dropped connections, raw bytes of any kind.
//
// Log lines: "connect", "disconnect", "register <user>:<password>", "get position",
// "set position <pan> <tilt> <zoom>", "speed <pan> <tilt> <zoom>" (the three bytes in hex),
// "aux <type> <number>", "prop speed status", "reboot", "set time <yyyy-MM-dd hh:mm:ss>",
// "bad frame", "unknown <tag in hex>".

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <map>
#include <vector>

namespace yuf::peers {

class RcpCamera : public QObject {
    Q_OBJECT
public:
    // Camera units: hundredths of a degree (pan clockwise), hundredths of the zoom value.
    struct Position {
        std::uint16_t pan = 0, tilt = 0, zoom = 0;
    };
    enum class Delivery { Whole, Split, Merged };

    explicit RcpCamera(QObject* parent = nullptr);
    ~RcpCamera() override;

    // Listens on 127.0.0.1 (port 0: a free one; the same port again after stopListening).
    bool listen(quint16 port = 0);
    void stopListening();
    quint16 port() const { return FPort; }
    QString portText() const { return QString::number(FPort); }

    void setClientId(std::uint16_t id) { FClientId = id; }
    // Answers to position requests in order; the last one repeats.
    void setPath(std::vector<Position> path) { FPath = std::move(path); FPathPos = 0; }
    void setPropSpeedOn(bool on) { FPropSpeedOn = on; }
    // Position requests beyond the n-th get no answer (-1: always answered).
    void setMuteAfter(int n) { FMuteAfter = n; }
    // Requests with this tag are answered with an error packet carrying `code`.
    void setError(std::uint16_t tag, std::uint8_t code) { FErrors[tag] = code; }
    void clearErrors() { FErrors.clear(); }
    // Split: each answer in two writes, the second on a later turn of the event loop. Merged:
    // each answer is held and sent in one write with the next one.
    void setDelivery(Delivery d) { FDelivery = d; }

    // Sends bytes as they are to every client.
    void sendRaw(const QByteArray& bytes);
    // Closes every client at once.
    void dropClients();

    int accepted() const { return FAccepted; }
    int connected() const { return static_cast<int>(FClients.size()); }
    int positionAnswers() const { return FPositionAnswers; }
    const QStringList& log() const { return FLog; }
    // How many log lines start with `prefix`.
    int count(const QString& prefix) const;
    // Client ids the client wrote into its packets after registration, in order.
    const std::vector<std::uint16_t>& clientIds() const { return FClientIds; }

    // A frame as the camera sends it.
    static QByteArray frame(std::uint16_t tag, std::uint8_t action, std::uint16_t clientId, const QByteArray& payload,
                            std::uint8_t dataType = 0x0C);

private:
    struct Client {
        QByteArray buffer;
    };
    void onData(QTcpSocket* s);
    void handle(QTcpSocket* s, const QByteArray& frame);
    void answer(QTcpSocket* s, const QByteArray& bytes);

    QTcpServer FServer;
    std::map<QTcpSocket*, Client> FClients;
    quint16 FPort = 0;
    int FAccepted = 0;
    std::uint16_t FClientId = 0x1234;
    std::vector<Position> FPath{{18000, 4500, 100}};
    std::size_t FPathPos = 0;
    bool FPropSpeedOn = true;
    int FMuteAfter = -1;
    int FPositionAnswers = 0;
    std::map<std::uint16_t, std::uint8_t> FErrors;
    Delivery FDelivery = Delivery::Whole;
    QByteArray FHeld;
    QStringList FLog;
    std::vector<std::uint16_t> FClientIds;
};

} // namespace yuf::peers
