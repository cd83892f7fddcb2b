// A browser as web client: headless chromium loads a page from a second loopback origin whose
// script POSTs a JSON command cross-origin; the pre-flight and the request must both succeed.
#include "WebTestSupport.h"

#include "shared/net/NetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Runs a real browser against the web server to show that a page from another origin may send it a
// JSON command. Python serves the page on one port, the page's script posts to the server on
// another, and the answer is written into the page, whose final DOM the browser prints. The raw
// input hook notes the request lines meanwhile, so the test can tell the pre-flight from the
// request itself.
TEST(WebBrowser, CrossOriginFetchFromHeadlessChromium)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is installed by scripts/setup";
    ASSERT_FALSE(python.isEmpty());

    WebServerFixture web;
    QStringList requestLines; // first line of every request the server received
    // Hooked up before Start, so that no connection can slip by unrecorded. Chunks without an HTTP
    // request line, such as a body sent by itself, add nothing to the list.
    web.server->WebSocket()->OnClientConnected = [&](TjepClientConnection& c) {
        c.OnRawInput = [&](TjepPort&, std::uint32_t, const std::uint8_t* data, std::int32_t n) {
            const QByteArray chunk(reinterpret_cast<const char*>(data), n);
            if (chunk.contains(" HTTP/1.1\r\n"))
                requestLines << QString::fromLatin1(chunk.left(chunk.indexOf('\r')));
        };
    };
    // Port 0 leaves the choice to the system, so the page can be written only after this, when
    // Port() is known.
    web.server->Start(0, true);
    ASSERT_TRUE(web.server->Running());

    // The page's own origin: python's file server on another port.
    TempDir site, profile;
    const quint16 pagePort = unusedPort();
    QFile page(site.qpath() + QStringLiteral("/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(QStringLiteral(R"(<!DOCTYPE html><html><body><pre id="out">pending</pre><script>
fetch("http://127.0.0.1:%1/api", {method: "POST", headers: {"Content-Type": "application/json"},
                                  body: JSON.stringify({GetTime: 0})})
  .then(r => r.json())
  .then(j => { document.getElementById("out").textContent = "ANSWER " + j.GetTime; })
  .catch(e => { document.getElementById("out").textContent = "FAILED " + e; });
</script></body></html>)")
                   .arg(web.server->Port())
                   .toUtf8());
    page.close();
    QProcess files;
    files.start(python, {"-m", "http.server", QString::number(pagePort), "--bind", "127.0.0.1", "--directory",
                         site.qpath()});
    ASSERT_TRUE(files.waitForStarted(10000));
    // A started process need not be listening yet. Each try uses a new socket, until one connects
    // or 20 seconds are over.
    ASSERT_TRUE(waitUntil(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, pagePort);
            return probe.waitForConnected(200);
        },
        20000));

    QByteArray dom;
    // The virtual time budget gives the script time to finish its fetch before the DOM is dumped;
    // otherwise the dump could still say "pending".
    const int rc = runWhileServing(
        chromium,
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run", "--user-data-dir=" + profile.qpath(),
         "--virtual-time-budget=20000", "--dump-dom", QStringLiteral("http://127.0.0.1:%1/index.html").arg(pagePort)},
        &dom, 120000);
    files.kill();
    files.waitForFinished(5000);

    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(dom.contains("ANSWER 20240506 143000.007")) << dom.constData();
    // A JSON content type is outside what CORS lets through unasked, so the browser sends one
    // OPTIONS request before the POST.
    EXPECT_TRUE(requestLines.filter(QRegularExpression(QStringLiteral("^OPTIONS /api "))).size() == 1)
        << requestLines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(requestLines.filter(QRegularExpression(QStringLiteral("^POST /api "))).size() == 1);
}

} // namespace
