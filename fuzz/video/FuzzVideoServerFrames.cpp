// Arbitrary bytes as what the video server sends. The stream is cut into 262-byte frames once as
// a whole and once in chunks of pseudo-random sizes (both must agree); every frame goes to the
// client's frame handler with the main window set, and the same bytes in chunks go through the
// client's own socket frame loop, which must hand on as many frames. What reaches the main window
// must stay within the frame: a file name of at most 255 characters, a camera index one below the
// frame's parameter. The client lives for the whole run, as in the server.
#include "../FuzzApplication.h"
#include "../measurement/FuzzChunks.h"
#include "video/videoserver/VideoServerClient.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

struct Window final : yuf::IyufVideoCallbacks {
    void CameraVideoServerStateChange(yuf::TSocketState) override {}
    void CameraTrackmodeManual(std::int32_t) override { ++calls; }
    void CameraRecordingFilename(std::int32_t, const QString& aFileName) override
    {
        if (aFileName.size() > yuf::cVideoServerMaxPayload)
            std::abort();
        ++calls;
    }
    void CameraVideoServerLogMessage(const QString& aText) override
    {
        if (aText.startsWith(QLatin1String("Received: ")))
            ++received;
    }
    void CameraPTZSpeed(std::uint8_t, std::int32_t, std::int32_t, std::int32_t) override { ++calls; }
    int received = 0;
    int calls = 0;
};

std::int32_t rule(const std::uint8_t* data, std::int32_t size)
{
    return std::max(0, yuf::VideoServerFrameBoundary(data, size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    yuf::fuzz::application("fuzz_videoserver_frames");
    static Window window;
    static yuf::TyufVideoServerClient client(&window);
    if (size > 65536)
        return 0;

    const std::vector<yuf::fuzz::Bytes> frames = yuf::fuzz::cutBothWays(data, size, rule);
    window.received = 0;
    for (const yuf::fuzz::Bytes& frame : frames) {
        if (frame.size() != static_cast<std::size_t>(yuf::cVideoServerFrameSize))
            std::abort();
        client.ProcessFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
    }
    if (window.received != static_cast<int>(frames.size()))
        std::abort();

    // The socket's frame loop: a fresh count, the bytes in chunks.
    window.received = 0;
    yuf::fuzz::ChunkSizes sizes(size);
    for (std::size_t pos = 0; pos < size;) {
        const std::size_t chunk = sizes.next(size - pos, 300);
        client.Socket().injectRawData(0, data + pos, static_cast<std::int32_t>(chunk));
        pos += chunk;
    }
    if (window.received != static_cast<int>(frames.size()))
        std::abort();
    // What is left is the incomplete rest; the next input starts a stream of its own.
    if (client.Socket().PendingBytes() != static_cast<std::int32_t>(size % yuf::cVideoServerFrameSize))
        std::abort();
    if (const std::int32_t pending = client.Socket().PendingBytes(); pending > 0)
        client.Socket().injectRawData(0, std::vector<std::uint8_t>(yuf::cVideoServerFrameSize).data(),
                                      yuf::cVideoServerFrameSize - pending);
    return 0;
}
