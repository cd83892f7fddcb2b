#pragma once
// The simulated video server: a loopback listener that speaks 262-byte frames,
//   uint16 command id | int32 parameter | uint8 payload length n | n payload bytes | zeros
// (little-endian). The test scripts what it sends (whole, split over sends, several at once, cut
// off by a drop) and reads back the frames the client sent.

#include "peers/loopback/LoopbackServer.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace yuf::peers {

inline constexpr int cVideoFrameSize = 262;

// One frame as the video server writes it.
QByteArray videoFrame(std::uint16_t id, std::int32_t param, const QByteArray& payload = {});

struct VideoFrame {
    std::uint16_t id = 0;
    std::int32_t param = 0;
    QByteArray payload; // the n bytes
    QByteArray raw;     // all 262 bytes
};

class VideoServerPeer : public LoopbackServer {
    Q_OBJECT
public:
    using LoopbackServer::LoopbackServer;

    // The whole frames received so far, in order (an incomplete rest is left out).
    std::vector<VideoFrame> frames() const;
    // The parameters of received frames with that id.
    std::vector<std::int32_t> params(std::uint16_t id) const;
    void sendFrame(std::uint16_t id, std::int32_t param, const QByteArray& payload = {})
    {
        send(videoFrame(id, param, payload));
    }
};

} // namespace yuf::peers
