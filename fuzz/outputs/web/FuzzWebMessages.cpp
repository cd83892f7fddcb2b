// Bytes from a web client: framed as a connection frames them and handled with a fake main window.
// Every frame the check reports lies inside the bytes, and every answer is the invalid-JSON text,
// the pre-flight answer, or a JSON object (raw: followed by its only "#"; HTTP: a response, 200 or
// one of the refusals of an unusable body length, whose Content-Length is the body's byte count).
#include "outputs/web/FakeWebCallback.h"
#include "outputs/web/WebInterfaceServer.h"
#include "shared/thread/CrashReport.h"

#include <QCoreApplication>
#include <QDir>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>

using namespace yuf;

namespace {

struct Harness {
    Harness()
    {
        qputenv("YUF_COMMON_APPDATA", QDir::tempPath().toUtf8() + "/yuf-fuzz-web");
        setCrashReportHandler([](const QString&) {});
        callback.tree.JEP()->GetBaseStation(QStringLiteral("101"));
        callback.tree.TranspondersInfo().AddTransponder(12)->Athletename = QStringLiteral("A #1");
        callback.tree.Cameras().AddCamera(0, QStringLiteral("Cam 1"), true)->SetPresets(QStringLiteral("a;b"));
        callback.tree.BallTracking().AddBallTracking(1, QStringLiteral("Ball"));
        server = std::make_unique<TyufWebInterfaceServer>(&callback, false);
    }
    test::FakeWebCallback callback;
    std::unique_ptr<TyufWebInterfaceServer> server;
};

bool isJsonObject(const QByteArray& text)
{
    const auto j = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    return !j.is_discarded() && j.is_object();
}

void checkAnswer(const QByteArray& a)
{
    const QByteArray invalid(TyufWebInterfaceServer::cInvalidJsonAnswer);
    if (a == invalid || a == TyufWebInterfaceServer::OptionsAnswer())
        return;
    const bool refusal = a.startsWith("HTTP/1.1 400 ") || a.startsWith("HTTP/1.1 411 ") || a.startsWith("HTTP/1.1 413 ");
    if (a.startsWith("HTTP/1.1 200 OK\r\n") || refusal) {
        const qsizetype split = a.indexOf("\r\n\r\n");
        if (split < 0)
            std::abort();
        const QByteArray body = a.mid(split + 4);
        if (!a.left(split + 2).contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n"))
            std::abort();
        if (body != invalid && !isJsonObject(body))
            std::abort();
        return;
    }
    if (!a.endsWith('#') || a.count('#') != 1 || !isJsonObject(a.left(a.size() - 1)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_web_messages";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Harness h;

    h.callback.log.clear(); // the fake main window keeps what it saw; one input at a time
    h.callback.calls.clear();
    TyufWebAnswerSink sink;
    sink.send = checkAnswer;
    sink.close = [] {};
    std::size_t pos = 0;
    while (pos < size) {
        const std::int32_t n =
            TyufWebInterfaceServer::BoundaryCheck(data + pos, static_cast<std::int32_t>(size - pos));
        if (n <= 0)
            break;
        if (static_cast<std::size_t>(n) > size - pos)
            std::abort();
        h.server->HandleMessage(data + pos, static_cast<std::size_t>(n), sink);
        pos += static_cast<std::size_t>(n);
    }
    return 0;
}
