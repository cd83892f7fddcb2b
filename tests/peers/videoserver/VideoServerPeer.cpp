/*
 * Packs single frames and cuts the received bytes back into frames. frames() starts at the first
 * byte on each call and params() filters its result, so neither keeps a read position.
 */
#include "peers/videoserver/VideoServerPeer.h"

#include <QtEndian>

namespace yuf::peers {

QByteArray videoFrame(std::uint16_t id, std::int32_t param, const QByteArray& payload)
{
    QByteArray f(cVideoFrameSize, '\0');
    qToLittleEndian<quint16>(id, f.data());
    qToLittleEndian<qint32>(param, f.data() + 2);
    // The length field is one byte, so 300 payload bytes are cut to 255; 7 + 255 = 262 then fills
    // the frame exactly.
    const int n = static_cast<int>(std::min<qsizetype>(payload.size(), 255));
    f[6] = static_cast<char>(n);
    std::copy(payload.begin(), payload.begin() + n, f.begin() + 7);
    return f;
}

std::vector<VideoFrame> VideoServerPeer::frames() const
{
    std::vector<VideoFrame> out;
    const QByteArray& bytes = received();
    for (qsizetype at = 0; at + cVideoFrameSize <= bytes.size(); at += cVideoFrameSize) {
        VideoFrame f;
        f.raw = bytes.mid(at, cVideoFrameSize);
        f.id = qFromLittleEndian<quint16>(f.raw.constData());
        f.param = qFromLittleEndian<qint32>(f.raw.constData() + 2);
        // Without the cast a length of 200 would read as -56 where char is signed.
        f.payload = f.raw.mid(7, static_cast<unsigned char>(f.raw[6]));
        out.push_back(f);
    }
    return out;
}

std::vector<std::int32_t> VideoServerPeer::params(std::uint16_t id) const
{
    std::vector<std::int32_t> out;
    for (const VideoFrame& f : frames())
        if (f.id == id)
            out.push_back(f.param);
    return out;
}

} // namespace yuf::peers
