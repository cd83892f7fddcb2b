/*
 * Simulates a camera that speaks framed messages with a 20-byte big-endian header over TCP. onData
 * collects bytes per client and cuts out complete frames, and handle decodes them, notes them in
 * FLog and builds the replies. answer then delivers a reply whole, in two pieces or joined with
 * another one. Sockets leave FClients through their disconnected signal, so code that may close
 * one must not rely on an iterator or reference into the map afterwards.
 */
#include "peers/rcpcam/RcpCamera.h"

#include <QPointer>
#include <QTimer>

namespace yuf::peers {

namespace {

// The casts to unsigned matter where char is signed: a byte such as 0xFF would otherwise spread
// ones over the high byte. The caller makes sure that both bytes exist.
std::uint16_t be16(const QByteArray& b, int at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) << 8 | static_cast<std::uint8_t>(b[at + 1]));
}

void putBe16(QByteArray& b, std::uint16_t v)
{
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xFF));
}

QString hex2(std::uint8_t v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
}

constexpr std::uint16_t cTagRegistration = 0xFF00;
constexpr std::uint16_t cTagBicom = 0x09A5;
constexpr std::uint16_t cTagReboot = 0x0811;
constexpr std::uint16_t cTagSetTime = 0x0A0F;

} // namespace

RcpCamera::RcpCamera(QObject* parent) : QObject(parent)
{
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = FServer.nextPendingConnection()) {
            ++FAccepted;
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1); // pieces go out as written
            FClients[s] = Client{};
            FLog << QStringLiteral("connect");
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // The line is logged only if the socket was still in the map, so one client gives
                // at most one "disconnect".
                if (FClients.erase(s) > 0)
                    FLog << QStringLiteral("disconnect");
                s->deleteLater();
            });
        }
    });
}

RcpCamera::~RcpCamera()
{
    for (auto& [s, client] : FClients) {
        // Without this, abort would run the lambda above and erase from the map while the loop
        // walks through it.
        QObject::disconnect(s, nullptr, this, nullptr);
        s->abort();
        delete s;
    }
}

bool RcpCamera::listen(quint16 port)
{
    // Port 0 asks for FPort, which holds the previous port after an earlier listen. A camera that
    // is stopped and started again thus comes back where its clients look for it.
    if (!FServer.listen(QHostAddress::LocalHost, port ? port : FPort))
        return false;
    FPort = FServer.serverPort();
    return true;
}

void RcpCamera::stopListening()
{
    FServer.close();
}

int RcpCamera::count(const QString& prefix) const
{
    int n = 0;
    // Matching is on the start of the line, so "connect" does not count the "disconnect" lines.
    for (const QString& line : FLog)
        if (line.startsWith(prefix))
            ++n;
    return n;
}

// Total length sits at offset 2, tag at 4, action at 8, client id at 10, payload length at 18 and
// the payload from 20. onData and handle read by these offsets, so they have to change together. A
// 4-byte payload gives 24 at offset 2 and 4 at offset 18. Both lengths are 16 bits wide, which
// limits the payload to 65515 bytes.
QByteArray RcpCamera::frame(std::uint16_t tag, std::uint8_t action, std::uint16_t clientId, const QByteArray& payload,
                            std::uint8_t dataType)
{
    QByteArray f;
    f.append(char(3));
    f.append(char(0));
    putBe16(f, static_cast<std::uint16_t>(20 + payload.size()));
    putBe16(f, tag);
    f.append(static_cast<char>(dataType));
    f.append(char(0x30));
    f.append(static_cast<char>(action));
    f.append(char(0));
    putBe16(f, clientId);
    f.append(QByteArray(4, '\0'));
    putBe16(f, 0);
    putBe16(f, static_cast<std::uint16_t>(payload.size()));
    f.append(payload);
    return f;
}

void RcpCamera::sendRaw(const QByteArray& bytes)
{
    for (auto& [s, client] : FClients) {
        s->write(bytes);
        s->flush();
    }
}

void RcpCamera::dropClients()
{
    // The sockets are copied out first because abort leads to the disconnected lambda, which
    // erases from FClients.
    std::vector<QTcpSocket*> sockets;
    for (auto& [s, client] : FClients)
        sockets.push_back(s);
    for (QTcpSocket* s : sockets)
        s->abort();
}

void RcpCamera::onData(QTcpSocket* s)
{
    auto it = FClients.find(s);
    if (it == FClients.end())
        return;
    it->second.buffer += s->readAll();
    for (;;) {
        // The client is looked up again on each round, since handling the previous frame may have
        // closed it and removed its buffer.
        it = FClients.find(s);
        if (it == FClients.end())
            return;
        QByteArray& buffer = it->second.buffer;
        if (buffer.size() < 4)
            return;
        const int length = be16(buffer, 2);
        // The two lengths have to agree: a total of 24 needs a payload length of 4. The second can
        // be checked only once 20 bytes are there. After a mismatch the start of the next frame is
        // unknown, so the connection is closed.
        if (length < 20 || (buffer.size() >= 20 && be16(buffer, 18) != length - 20)) {
            FLog << QStringLiteral("bad frame");
            s->abort();
            return;
        }
        if (buffer.size() < length)
            return;
        // The frame is copied and removed before it is handled, because the buffer may be gone
        // when handle returns.
        const QByteArray f = buffer.left(length);
        buffer.remove(0, length);
        handle(s, f);
    }
}

void RcpCamera::answer(QTcpSocket* s, const QByteArray& bytes)
{
    switch (FDelivery) {
    case Delivery::Whole:
        s->write(bytes);
        s->flush();
        break;
    // A 21-byte error reply goes out as 10 bytes and then 11. The second piece waits for a later
    // turn of the event loop, and the guard covers a socket deleted in between.
    case Delivery::Split: {
        const int half = bytes.size() / 2;
        s->write(bytes.left(half));
        s->flush();
        QPointer<QTcpSocket> guard(s);
        const QByteArray rest = bytes.mid(half);
        QTimer::singleShot(0, this, [guard, rest] {
            if (guard) {
                guard->write(rest);
                guard->flush();
            }
        });
        break;
    }
    // The first reply is held back and goes out together with the second, on the second one's
    // socket. The held bytes are shared by all clients, and a reply without a successor stays
    // held.
    case Delivery::Merged:
        if (FHeld.isEmpty()) {
            FHeld = bytes;
        } else {
            s->write(FHeld + bytes);
            s->flush();
            FHeld.clear();
        }
        break;
    }
}

void RcpCamera::handle(QTcpSocket* s, const QByteArray& f)
{
    const std::uint16_t tag = be16(f, 4);
    const std::uint16_t clientId = be16(f, 10);
    const QByteArray payload = f.mid(20);
    // Bytes past the end read as 0, so a short payload can be compared against the patterns below
    // without a length check.
    const auto p = [&](int i) { return i < payload.size() ? static_cast<std::uint8_t>(payload[i]) : std::uint8_t{0}; };
    if (tag != cTagRegistration)
        FClientIds.push_back(clientId);

    // A tag listed in FErrors is refused before it is decoded: the client gets action 3 with the
    // code as a one-byte payload, and the command has no other effect. The entry stays, so
    // repeated requests fail as well.
    if (auto e = FErrors.find(tag); e != FErrors.end()) {
        FLog << QStringLiteral("error %1 for %2").arg(e->second).arg(tag, 4, 16, QLatin1Char('0'));
        answer(s, frame(tag, 3, FClientId, QByteArray(1, static_cast<char>(e->second))));
        return;
    }

    if (tag == cTagRegistration) {
        // 01 00 00 00 00 len 00 01 FF 03 '+' user ':' password '+'
        const QByteArray text = payload.mid(11, payload.size() - 12);
        // Eleven bytes come before the user name and one '+' follows the password, hence size -
        // 12: a 17-byte payload holds 5 characters of text. The split is at the first colon, so a
        // password may contain more of them.
        const int colon = text.indexOf(':');
        FLog << QStringLiteral("register %1:%2")
                    .arg(QString::fromLatin1(text.left(colon)), QString::fromLatin1(text.mid(colon + 1)));
        answer(s, frame(cTagRegistration, 1, FClientId, QByteArray::fromHex("01000000")));
        return;
    }
    if (tag == cTagReboot) {
        FLog << QStringLiteral("reboot");
        return;
    }
    if (tag == cTagSetTime) {
        // The year is two bytes, high byte first: 07 E8 is 2024. Like a reboot, this command gets
        // no reply.
        FLog << QStringLiteral("set time %1-%2-%3 %4:%5:%6")
                    .arg(p(0) << 8 | p(1), 4, 10, QLatin1Char('0'))
                    .arg(p(2), 2, 10, QLatin1Char('0'))
                    .arg(p(3), 2, 10, QLatin1Char('0'))
                    .arg(p(4), 2, 10, QLatin1Char('0'))
                    .arg(p(5), 2, 10, QLatin1Char('0'))
                    .arg(p(6), 2, 10, QLatin1Char('0'));
        return;
    }
    if (tag != cTagBicom) {
        FLog << QStringLiteral("unknown %1").arg(tag, 4, 16, QLatin1Char('0'));
        return;
    }

    // Bytes 3 and 4 form the command code, so 87 00 06 01 D0 gives 0x01D0. Byte 5 then tells
    // setting a position (03) from asking for it (01). The first matching branch wins.
    const std::uint16_t code = static_cast<std::uint16_t>(p(3) << 8 | p(4));
    if (p(0) == 0x81 && code == 0x0110 && p(5) == 0x89) {
        FLog << QStringLiteral("speed %1 %2 %3").arg(hex2(p(6)), hex2(p(7)), hex2(p(8)));
    } else if (p(0) == 0x80 && p(4) == 0xB0) {
        FLog << QStringLiteral("aux %1 %2").arg(p(7)).arg(p(8));
    } else if (code == 0x01D0 && p(5) == 0x03) {
        FLog << QStringLiteral("set position %1 %2 %3").arg(p(6) << 8 | p(7)).arg(p(8) << 8 | p(9)).arg(p(10) << 8 | p(11));
    } else if (code == 0x01D0 && p(5) == 0x01) {
        FLog << QStringLiteral("get position");
        // With FMuteAfter at 2, two requests are answered and later ones are only logged. A
        // negative value never mutes.
        if (FMuteAfter >= 0 && FPositionAnswers >= FMuteAfter)
            return;
        // Each answered request moves one step along the path, and the last entry repeats: a path
        // of A and B answers A, B, B. An empty path gives a default Position.
        const Position pos = FPath.empty() ? Position{} : FPath[std::min(FPathPos, FPath.size() - 1)];
        if (FPathPos < FPath.size())
            ++FPathPos;
        ++FPositionAnswers;
        // The prefix repeats the request's code at bytes 3 and 4. With three 16-bit values behind
        // it the payload is 12 bytes, and the frame 32.
        QByteArray a = QByteArray::fromHex("87000601d001");
        putBe16(a, pos.pan);
        putBe16(a, pos.tilt);
        putBe16(a, pos.zoom);
        answer(s, frame(cTagBicom, 1, FClientId, a));
    } else if (code == 0x0190) {
        FLog << QStringLiteral("prop speed status");
        QByteArray a = QByteArray::fromHex("870006019001");
        a.append(char(0));
        a.append(FPropSpeedOn ? char(1) : char(0));
        answer(s, frame(cTagBicom, 1, FClientId, a));
    } else {
        FLog << QStringLiteral("unknown bicom %1").arg(code, 4, 16, QLatin1Char('0'));
    }
}

} // namespace yuf::peers
