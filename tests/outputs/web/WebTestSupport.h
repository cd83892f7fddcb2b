#pragma once
// A web interface server with the fake main window, its data folder in a temporary folder and a
// fixed clock; messages run through it without a socket.

#include "FakeWebCallback.h"
#include "outputs/web/WebInterfaceServer.h"
#include "shared/thread/Clock.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <string>

namespace yuf::test {

struct WebAnswers {
    QList<QByteArray> sent;
    int closes = 0;
    // Close requests counted after each answer: closesAfter[i] = closes once answer i was sent.
    QList<int> closesAfter;
};

class WebServerFixture {
public:
    WebServerFixture()
    {
        qputenv("YUF_COMMON_APPDATA", QByteArray::fromStdString(dir.path()));
        server = std::make_unique<TyufWebInterfaceServer>(&callback, false, &clock);
    }
    ~WebServerFixture() { qunsetenv("YUF_COMMON_APPDATA"); }

    WebAnswers run(const QByteArray& message)
    {
        WebAnswers out;
        TyufWebAnswerSink sink;
        sink.send = [&](const QByteArray& bytes) {
            out.sent << bytes;
            out.closesAfter << out.closes;
        };
        sink.close = [&] { ++out.closes; };
        server->HandleMessage(reinterpret_cast<const std::uint8_t*>(message.constData()),
                              static_cast<std::size_t>(message.size()), sink);
        return out;
    }
    // The compact answer object of one command.
    std::string command(const char* name, const OrderedJson& payload = {})
    {
        TyufJsonWriter w(TyufJsonWriter::Layout::Compact);
        server->ProcessCommand(QString::fromLatin1(name), payload, w);
        return w.Take();
    }

    TempDir dir;
    FakeClock clock{0, QDateTime(QDate(2024, 5, 6), QTime(14, 30, 0, 7))};
    FakeWebCallback callback;
    std::unique_ptr<TyufWebInterfaceServer> server;
};

inline QByteArray httpPost(const QByteArray& body, const QByteArray& headerName = "Content-Length")
{
    return "POST /api HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headerName + ": " + QByteArray::number(body.size()) +
           "\r\nContent-Type: application/json\r\n\r\n" + body;
}

} // namespace yuf::test

#include <QProcess>
#include <QStandardPaths>

namespace yuf::test {

// Runs a program while the event loop keeps serving the server under test; returns its exit code
// (-1 not started, -2 timed out) and its standard output.
inline int runWhileServing(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                           int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!waitUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return -2;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

} // namespace yuf::test
