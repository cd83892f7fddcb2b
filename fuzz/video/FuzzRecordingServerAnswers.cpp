// Arbitrary bytes as what the recording server sends: cut into frames by the client's boundary
// rule (each frame must lie within the input and cover at least the length field), each frame
// through the client's frame handler with the main window set, and the bytes as one document
// through the answer reader, which either answers or raises std::runtime_error; the same bytes
// through the element readers of the server's side, each on the document's first element.
#include "../FuzzApplication.h"
#include "shared/registry/RegistryHelper.h"
#include "video/recordingserver/RecordingServerClient.h"

#include <QDir>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

struct Window final : yuf::IyufRecordingServerCallback {
    void RecordingServerConnected(yuf::IyufRecordingServerInterface*) override {}
    void RecordingServerClosed(yuf::IyufRecordingServerInterface*) override {}
    void RecordingServerException(yuf::IyufRecordingServerInterface*, const QString&) override {}
    void RecordingServerStateChanged(yuf::TSocketState) override {}
    void RecordingServerStartRecording(yuf::IyufRecordingServerInterface*, bool, const yuf::TyufRecorderEntries& r) override
    {
        check(r);
    }
    void RecordingServerStopRecording(yuf::IyufRecordingServerInterface*, bool, const yuf::TyufRecorderEntries& r) override
    {
        check(r);
    }
    void RecordingServerGetLog(yuf::IyufRecordingServerInterface*, bool, const QStringList&) override {}
    void RecordingServerGetVersion(yuf::IyufRecordingServerInterface*, bool, const QString&) override {}
    void RecordingServerGetRecorderCount(yuf::IyufRecordingServerInterface*, bool, std::int32_t) override {}
    void RecordingServerGetRecorderStatus(yuf::IyufRecordingServerInterface*, bool, const yuf::TyufRecorderEntries& r) override
    {
        check(r);
    }
    // Every recorder needs its own start tag of at least 11 bytes ("<Recorder/>").
    void check(const yuf::TyufRecorderEntries& r) const
    {
        if (r.size() * 11 > limit)
            std::abort();
    }
    std::size_t limit = 0;
};

template <class T>
void readElement(const QByteArray& document)
{
    QXmlStreamReader r(document);
    if (!r.readNextStartElement())
        return;
    T element;
    try {
        element.FromXmlNode(r);
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    yuf::fuzz::application("fuzz_recordingserver_answers");
    static yuf::TRegistryHelper registry(QDir::temp().filePath(QStringLiteral("fuzz_recordingserver_registry.ini")));
    static Window window;
    static yuf::TyufRecordingServerObject client(&window, registry, {}, {});
    if (size > 65536)
        return 0;
    window.limit = size;
    const QByteArray document =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        yuf::ParseAnswerDocument(document);
    } catch (const std::runtime_error&) {
    }
    readElement<yuf::TyufCameraObject>(document);
    readElement<yuf::TyufDriveMountObject>(document);
    readElement<yuf::TyufStopRecordingEntryObject>(document);
    readElement<yuf::TyufRecorderEntryObject>(document);
    readElement<yuf::TyufRecordingServerEntry>(document);
    for (std::size_t pos = 0; pos < size;) {
        const auto rest = static_cast<std::int32_t>(size - pos);
        const std::int32_t n = yuf::RecordingServerFrameBoundary(data + pos, rest);
        if (n <= 0)
            break;
        if (n < 4 || n > rest)
            std::abort();
        client.ProcessFrame(data + pos, n);
        pos += static_cast<std::size_t>(n);
    }
    return 0;
}
