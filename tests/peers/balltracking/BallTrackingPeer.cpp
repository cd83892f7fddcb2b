/*
 * Builds and parses little-endian length-prefixed messages and plays the server side of that
 * exchange. Incoming bytes collect in FPending until split() can cut whole messages off the front,
 * and answer() replies to the known request IDs when autoReply is set. messages() does not use
 * that buffer: it splits a copy of what received() returns.
 */
#include "peers/balltracking/BallTrackingPeer.h"

#include <QtEndian>

namespace yuf::peers {

QByteArray btInt(std::int32_t value)
{
    QByteArray b(4, '\0');
    qToLittleEndian<qint32>(value, b.data());
    return b;
}

QByteArray btText(const QByteArray& text)
{
    return btInt(static_cast<std::int32_t>(text.size())) + text;
}

QByteArray btMessageWithLength(std::int32_t id, std::int32_t length, const QByteArray& payload)
{
    return btInt(id) + btInt(length) + payload;
}

// The length includes the 8 header bytes: an empty payload gives 8, one int32 gives 12.
QByteArray btMessage(std::int32_t id, const QByteArray& payload)
{
    return btMessageWithLength(id, static_cast<std::int32_t>(8 + payload.size()), payload);
}

// Valid while 4 * index + 4 does not exceed the payload size.
std::int32_t BallTrackingMessage::intAt(int index) const
{
    return qFromLittleEndian<qint32>(payload.constData() + 4 * index);
}

namespace {

// Splits whole messages off the front of `bytes`.
std::vector<BallTrackingMessage> split(QByteArray& bytes)
{
    std::vector<BallTrackingMessage> out;
    while (bytes.size() >= 8) {
        const auto length = qFromLittleEndian<qint32>(bytes.constData() + 4);
        // A length under 8 could not cover its own header, so splitting stops there, as it does
        // for an incomplete message. With 20 bytes holding lengths 12 and 16, the first message is
        // cut off and 8 bytes wait.
        if (length < 8 || bytes.size() < length)
            break;
        BallTrackingMessage m;
        m.raw = bytes.left(length);
        m.id = qFromLittleEndian<qint32>(m.raw.constData());
        m.payload = m.raw.mid(8);
        out.push_back(m);
        bytes.remove(0, length);
    }
    return out;
}

} // namespace

BallTrackingPeer::BallTrackingPeer(QObject* parent) : LoopbackServer(parent)
{
    setHandler([this](QTcpSocket& client, const QByteArray& bytes) {
        FPending += bytes;
        for (const BallTrackingMessage& m : split(FPending))
            if (autoReply)
                answer(client, m);
    });
}

void BallTrackingPeer::answer(QTcpSocket& client, const BallTrackingMessage& request)
{
    QByteArray reply;
    switch (request.id) {
    case 4: {
        QByteArray payload = btInt(statusWord) + btInt(0) + btInt(cameras) + btInt(activeCameras);
        if (!currentPreset.isEmpty())
            payload += btText(currentPreset.toLatin1());
        reply = btMessage(5, payload);
        break;
    }
    case 12:
        // Presets A and B are sent as count 2 and the text A|B of length 3; with no presets the
        // count 0 stands alone.
        reply = btMessage(13, btInt(static_cast<std::int32_t>(presets.size()))
                                  + (presets.isEmpty() ? QByteArray() : btText(presets.join(QLatin1Char('|')).toLatin1())));
        break;
    case 10:
        reply = btMessage(11, btInt(selectError));
        break;
    case 18:
        reply = btMessage(19, btInt(0));
        break;
    case 24:
        reply = btMessage(25, btInt(0));
        break;
    default:
        return;
    }
    client.write(reply);
}

std::vector<BallTrackingMessage> BallTrackingPeer::messages() const
{
    QByteArray bytes = received();
    return split(bytes);
}

std::vector<BallTrackingMessage> BallTrackingPeer::messages(std::int32_t id) const
{
    std::vector<BallTrackingMessage> out;
    for (const BallTrackingMessage& m : messages())
        if (m.id == id)
            out.push_back(m);
    return out;
}

} // namespace yuf::peers
