// One late answer per kind of request: each gives up after its own time-out (the error text
// names it) and never waits for the peer's answer. The five requests wait side by side.
#include "outputs/feeds/HttpJson.h"

#include "peers/https/HttpsPeer.h"
#include "shared/thread/CrashReport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <chrono>
#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

// The milliseconds in libcurl's "Operation timed out after 10001 milliseconds ..."; -1 when none.
int timedOutAfter(const QString& error)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("timed out after (\\d+) milli")).match(error);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

TEST(HttpJsonTimeouts, EachRequestGivesUpAfterItsOwnTimeOut)
{
    HttpsPeer peer(nullptr);
    peer.setHandler([](const PeerRequest&) {
        PeerResponse a = PeerResponse::json(200, "late");
        a.delayMs = 40000;
        return a;
    });
    setCrashReportHandler([](const QString&) {});
    const QString url = peer.baseUrl();
    struct Case {
        const char* name;
        int timeoutMs; // 0: ends as a stalled download
        std::function<QString(QString&)> call;
        QString error{}, result = "unset";
    };
    std::vector<Case> cases = {
        {"post", 10000, [&](QString& e) { return SendJSONPost(url, "{}", e); }},
        {"put", 5000, [&](QString& e) { return SendJSONPut(url, "{}", e); }},
        {"get", 5000, [&](QString& e) { return SendJSONGet(url, e); }},
        {"amqp", 15000, [&](QString& e) { return SendAMQPPost(url, "{}", e, "s", "r", "k", "1"); }},
    };
    TempDir dir;
    cases.push_back({"file", 0, [&](QString& e) { return HTTPGetFile(url, dir.qpath() + "/late.bin", e); }});
    std::vector<std::thread> threads;
    for (Case& c : cases)
        threads.emplace_back([&c] { c.result = c.call(c.error); });
    for (auto& t : threads)
        t.join();
    setCrashReportHandler({});
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, "") << c.name;
        if (c.timeoutMs > 0) {
            const int after = timedOutAfter(c.error);
            EXPECT_GE(after, c.timeoutMs) << c.name << ": " << c.error.toStdString();
            EXPECT_LT(after, c.timeoutMs + 2000) << c.name << ": " << c.error.toStdString();
        } else {
            EXPECT_TRUE(c.error.contains("too slow") || c.error.contains("5 seconds")) << c.error.toStdString();
        }
    }
}
