/*
 * Gives the tests their ways to wait, to handle temporary files, to find ports and to run
 * programs. The waiting loops run the event loop of the calling thread, so sockets, timers and
 * queued calls make progress while a test blocks in them; two go by real time, one by a fake clock
 * that it moves itself. Failures come back as return values that the test has to check, except
 * that a temporary folder that cannot be made throws.
 */
#include "support/TestSupport.h"

#include "shared/thread/Clock.h"
#include "shared/thread/TimeOutManager.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <sched.h>

namespace yuf::test {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Asked once more past the deadline, so a condition that the last turn made true still
        // counts.
        if (t.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
    return true;
}

bool runOnFakeTime(FakeClock& clock, TjepTimeOutManager& timeOuts, const std::function<bool()>& done, int fakeMs)
{
    // A turn of the loop that handled something may have sent bytes whose answer comes on a
    // later turn: the clock waits until a turn finds nothing to do. Before it moves, the thread
    // gives up the processor once: on a loaded machine the kernel hands loopback delivery to a
    // thread of this processor, which a loop that never sleeps would keep from running while the
    // fake time raced ahead. A loop that never runs dry (a zero-interval timer) still moves on.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Tells whether the turn handled anything; without a dispatcher it answers false, so the clock
    // below still moves.
    const auto turn = [dispatcher] {
        if (!dispatcher) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return false;
        }
        return dispatcher->processEvents(QEventLoop::AllEvents);
    };
    constexpr int cBusyTurns = 200;
    int busy = 0;
    for (int elapsed = 0;;) {
        const bool worked = turn();
        if (done())
            return true;
        // 199 busy turns in a row go straight to the next one; the 200th falls through and costs 1
        // fake ms.
        if (worked && ++busy < cBusyTurns)
            continue;
        busy = 0;
        if (!worked) {
            sched_yield();
            if (turn()) {
                if (done())
                    return true;
                continue;
            }
        }
        // Tested after a turn, so what the last millisecond set off is still handled; with fakeMs
        // 0 the clock never moves.
        if (elapsed == fakeMs)
            return done();
        clock.advance(1);
        timeOuts.tick();
        ++elapsed;
    }
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
}

TempDir::TempDir()
{
    QTemporaryDir d(QDir::tempPath() + "/yuftest-XXXXXX");
    // The local object dies with this constructor and would take the folder along; the destructor
    // of TempDir removes it instead.
    d.setAutoRemove(false);
    if (!d.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    path_ = d.path().toStdString();
}

TempDir::~TempDir() { QDir(QString::fromStdString(path_)).removeRecursively(); }

std::string hex(const std::vector<std::uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", bytes[i]);
        s += b;
    }
    return s;
}

std::vector<std::uint8_t> unhex(const std::string& text)
{
    std::vector<std::uint8_t> out;
    // The high digit waiting for its partner, or -1. Other characters are skipped, even inside a
    // pair: "1 2" gives 0x12, and a lone last digit is dropped.
    int nib = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (nib < 0) nib = v;
        else { out.push_back(static_cast<std::uint8_t>(nib * 16 + v)); nib = -1; }
    }
    return out;
}

bool writeTestFile(const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readTestFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint16 freeProgramPort(QAbstractSocket::SocketType type)
{
    for (;;) {
        // The upper bound is excluded: 20000 to 31999. The probing sockets close on return, which
        // frees the port for the program.
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 32000));
        QTcpServer tcp;
        QUdpSocket udp;
        if (type == QAbstractSocket::UdpSocket ? udp.bind(QHostAddress::AnyIPv4, port)
                                               : tcp.listen(QHostAddress::Any, port))
            return port;
    }
}

// Negative results are the helper's own: -1 not started, -2 not finished in time, -3 ended
// abnormally. The time limit applies to each wait separately.
int runProgram(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input,
               int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Ends the program's input once the written bytes are out; one that reads to the end would
    // otherwise wait on.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs))
        return -2;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

PgSettings postgres()
{
    // An unset variable becomes an empty text, as a std::string must not be built from null.
    auto env = [](const char* n) { const char* v = std::getenv(n); return std::string(v ? v : ""); };
    return PgSettings{env("YUF_TEST_PGHOST"), env("YUF_TEST_PGPORT"), env("YUF_TEST_PGUSER"),
                      env("YUF_TEST_PGDATABASE")};
}

std::string sourceDir()
{
    const char* v = std::getenv("YUF_SOURCE_DIR");
    return v && *v ? v : YUF_SOURCE_DIR_DEFAULT;
}

} // namespace yuf::test
