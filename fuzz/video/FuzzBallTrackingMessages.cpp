// Arbitrary bytes as what the ball-tracking server sends. The stream up to the first impossible
// length field (where the client drops the connection, and what follows is lost with it) is cut
// into messages by the framing rule, once as a whole and once in chunks of pseudo-random sizes
// (both must agree); a message is never shorter than its header and exactly as long as its length
// field says. The rest, from the impossible header on, is handed over as one message. Every message goes to the client's message handler with the main window set: lists
// and texts that reach the window stay within the message. The client lives for the whole run.
#include "../FuzzApplication.h"
#include "../measurement/FuzzChunks.h"
#include "video/balltracking/BallTrackingClient.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

struct Window final : yuf::IyufBallTrackingCallbacks {
    void BallTrackingserverStateChange(yuf::TSocketState) override {}
    void BallTrackingServerLogMessage(const QString&) override {}
    void BallTrackingServerListOfPresets(const QStringList& aPresets) override
    {
        qsizetype total = 0;
        for (const QString& p : aPresets)
            total += p.size();
        if (total > limit)
            std::abort();
    }
    void BallTrackingStatusString(const QString&) override {}
    void BallTrackingCurrentPreset(const QString& aPreset) override
    {
        if (aPreset.size() > limit)
            std::abort();
    }
    void BallTrackingMeasuring(bool) override {}
    void BallTrackingPostProcessedFile(const QString&) override { std::abort(); } // never without a stop
    qsizetype limit = 0;
};

std::int32_t rule(const std::uint8_t* data, std::int32_t size)
{
    const std::int32_t n = yuf::BallTrackingMessageBoundary(data, size);
    if (n > size || (n > 0 && n < yuf::cBallTrackingHeaderSize))
        std::abort();
    return std::max(0, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    yuf::fuzz::application("fuzz_balltracking_messages");
    static Window window;
    static yuf::TyufBallTrackingClient client(&window);
    if (size > 3 * 65536)
        return 0;
    // Where the connection would drop.
    std::size_t valid = 0;
    while (size - valid >= 8) {
        const std::int32_t n = yuf::BallTrackingMessageBoundary(data + valid, static_cast<std::int32_t>(size - valid));
        const std::int32_t length = static_cast<std::int32_t>(std::uint32_t(data[valid + 4]) | std::uint32_t(data[valid + 5]) << 8
                                                              | std::uint32_t(data[valid + 6]) << 16 | std::uint32_t(data[valid + 7]) << 24);
        if (length < yuf::cBallTrackingHeaderSize || length > yuf::cBallTrackingMaxMessage)
            break;
        if (n <= 0)
            break;
        if (n != length)
            std::abort();
        valid += static_cast<std::size_t>(n);
    }
    for (const yuf::fuzz::Bytes& message : yuf::fuzz::cutBothWays(data, valid, rule)) {
        window.limit = static_cast<qsizetype>(message.size());
        client.ProcessMessage(message.data(), static_cast<std::int32_t>(message.size()));
    }
    if (size - valid >= 8) {
        window.limit = static_cast<qsizetype>(size - valid);
        client.ProcessMessage(data + valid, static_cast<std::int32_t>(size - valid));
    }
    return 0;
}
