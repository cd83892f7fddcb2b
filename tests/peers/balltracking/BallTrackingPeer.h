#pragma once
// The simulated ball-tracking server: a loopback listener speaking length-prefixed messages,
//   int32 id | int32 total length (header included) | payload of int32 fields and texts
// (little-endian; a text is an int32 byte count and its bytes). The test scripts what it sends
// (whole, split, merged, with a wrong length, cut off by a drop) or lets it answer requests by
// itself, and reads back the messages the client sent.

#include "peers/loopback/LoopbackServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace yuf::peers {

// Payload pieces and whole messages as the server writes them.
QByteArray btInt(std::int32_t value);
QByteArray btText(const QByteArray& text);
QByteArray btMessage(std::int32_t id, const QByteArray& payload = {});
// A message whose length field says `length` whatever the payload.
QByteArray btMessageWithLength(std::int32_t id, std::int32_t length, const QByteArray& payload = {});

struct BallTrackingMessage {
    std::int32_t id = 0;
    QByteArray payload;
    QByteArray raw;
    std::int32_t intAt(int index) const; // the index-th int32 of the payload
};

class BallTrackingPeer : public LoopbackServer {
    Q_OBJECT
public:
    explicit BallTrackingPeer(QObject* parent = nullptr);

    // The whole messages received so far, in order.
    std::vector<BallTrackingMessage> messages() const;
    std::vector<BallTrackingMessage> messages(std::int32_t id) const;
    void sendMessage(std::int32_t id, const QByteArray& payload = {}) { send(btMessage(id, payload)); }

    // Answers requests by itself: status (4) with the fields below, preset list (12) with the
    // presets, select preset (10) with selectError, record ball (18) and video (24) with 0.
    bool autoReply = false;
    std::int32_t statusWord = 0;
    std::int32_t cameras = 0;
    std::int32_t activeCameras = 0;
    QString currentPreset;
    QStringList presets;
    std::int32_t selectError = 0;

private:
    void answer(QTcpSocket& client, const BallTrackingMessage& request);
    QByteArray FPending;
};

} // namespace yuf::peers
