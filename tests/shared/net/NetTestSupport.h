#pragma once
// Small helpers of the socket-layer tests: a length-prefixed frame format, a log catcher and a
// frame recorder.

#include "shared/log/Logger.h"
#include "shared/net/JepConnections.h"

#include <QStringList>
#include <QTcpServer>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace yuf::test {

// Test frames: a 32-bit little-endian total length (header included), then the payload.
inline ByteBuffer makeFrame(const std::string& payload)
{
    BinaryWriter w;
    w.u32(static_cast<std::uint32_t>(payload.size() + 4));
    w.bytes(payload.data(), payload.size());
    return w.take();
}

inline ByteBuffer concat(std::initializer_list<ByteBuffer> parts)
{
    ByteBuffer all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline std::int32_t lengthPrefixedCheck(const std::uint8_t* data, std::int32_t size)
{
    if (size < 4)
        return -1;
    const std::uint32_t total = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
    if (total < 4 || total > 0x7fffffffu)
        return -1;
    return static_cast<std::int64_t>(size) >= total ? static_cast<std::int32_t>(total) : -1;
}

inline std::string payloadOf(const ByteBuffer& frame)
{
    return frame.size() >= 4 ? std::string(frame.begin() + 4, frame.end()) : std::string();
}

// Collects every frame a port hands out, and every raw chunk.
struct FrameRecorder {
    std::vector<ByteBuffer> frames;
    std::vector<std::int32_t> chunks;
    std::vector<TjepPort*> senders;

    TjepProcessDatagramEvent handler()
    {
        return [this](TjepPort& sender, ByteBuffer& frame) {
            senders.push_back(&sender);
            frames.push_back(std::move(frame));
        };
    }
    TjepRawDataEvent rawHandler()
    {
        return [this](TjepPort&, std::uint32_t, const std::uint8_t*, std::int32_t n) { chunks.push_back(n); };
    }
    std::vector<std::string> payloads() const
    {
        std::vector<std::string> out;
        for (const auto& f : frames)
            out.push_back(payloadOf(f));
        return out;
    }
};

// Catches the lines of the program-wide logger while it lives (all levels).
class LogCatcher {
public:
    LogCatcher()
    {
        savedLevel_ = Logger().Level();
        Logger().SetLevel(llVerbose);
        Logger().SetOnLog([this](TjepLogLevel, TjepLogCategory category, const QString& line) {
            lines_.push_back(line);
            categories_.push_back(category);
        });
    }
    ~LogCatcher()
    {
        Logger().SetOnLog(nullptr);
        Logger().SetLevel(savedLevel_);
    }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    // Lines that end with `text` (the time-stamp prefix and category tag come before it).
    int countEndingWith(const QString& text) const
    {
        int n = 0;
        for (const auto& l : lines_)
            n += l.endsWith(text) ? 1 : 0;
        return n;
    }
    int countContaining(const QString& text) const
    {
        int n = 0;
        for (const auto& l : lines_)
            n += l.contains(text) ? 1 : 0;
        return n;
    }
    const QStringList& lines() const { return lines_; }
    void clear() { lines_.clear(); categories_.clear(); }

private:
    TjepLogLevel savedLevel_ = llNormal;
    QStringList lines_;
    std::vector<TjepLogCategory> categories_;
};

// A loopback port on which nothing listens (bound once, then released).
inline quint16 unusedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

} // namespace yuf::test
