#include "video/recording/CommandLine.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <stdexcept>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace yuf {
namespace {

using test::waitUntil;

const QString cEnded = QStringLiteral("Thread: Execute ended");

// What one runner told its owner, in order.
struct Owner {
    QStringList texts;
    QStringList events; // "close", "finished", "destroy"
    bool finished() const { return events.contains(QStringLiteral("finished")); }

    TyufCommandLinePtr run(const QString& script, int interval = 0)
    {
        return TyufCommandLine::RunDosCommand(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, [this](const QString& t) { texts << t; },
            [this](TyufCommandLine& r) {
                events << QStringLiteral("close");
                r.WriteLnOut(QStringLiteral("q"));
            },
            [this](TyufCommandLine& r) { events << QString::fromLatin1(r.IsExecuting() ? "finished while executing" : "finished"); },
            [this](TyufCommandLine&) { events << QStringLiteral("destroy"); }, interval);
    }
};

// Whether the runner is gone (deferred deletions are carried out first, as the event loop does).
bool gone(const QPointer<TyufCommandLine>& runner)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return runner.isNull();
}

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

TEST(CommandLine, TextBetweenTwoReadsArrivesAsOneTrimmedText)
{
    Owner o;
    // A read interval far beyond the child's life: everything is read once it has ended.
    auto runner = o.run(QStringLiteral("printf '  first\\n'; printf 'second \\n'"), 600000);
    EXPECT_TRUE(runner->IsExecuting());
    ASSERT_TRUE(waitUntil([&] { return o.finished(); }));
    EXPECT_EQ(o.texts, (QStringList{QStringLiteral("first\nsecond"), cEnded}));
    EXPECT_FALSE(runner->IsExecuting());
    EXPECT_TRUE(runner->ProgramTerminated());

    Owner blanks;
    auto second = blanks.run(QStringLiteral("printf '   \\n'"));
    ASSERT_TRUE(waitUntil([&] { return blanks.finished(); }));
    EXPECT_EQ(blanks.texts, (QStringList{QString(), cEnded}));
}

TEST(CommandLine, OutputKeepsItsOrderAndLargeOutputComesInPieces)
{
    Owner lines;
    auto runner = lines.run(QStringLiteral("seq 1 30000"), 1);
    ASSERT_TRUE(waitUntil([&] { return lines.finished(); }));
    ASSERT_EQ(lines.texts.last(), cEnded);
    QString got = lines.texts.mid(0, lines.texts.size() - 1).join(QString());
    got.remove(QLatin1Char('\n'));
    QString expected;
    for (int i = 1; i <= 30000; ++i)
        expected += QString::number(i);
    EXPECT_EQ(got, expected);

    Owner bulk;
    auto big = bulk.run(QStringLiteral("head -c 100000 /dev/zero | tr '\\0' x"), 600000);
    ASSERT_TRUE(waitUntil([&] { return bulk.finished(); }));
    const QStringList pieces = bulk.texts.mid(0, bulk.texts.size() - 1);
    EXPECT_GE(pieces.size(), 4);
    qsizetype total = 0;
    for (const QString& p : pieces) {
        EXPECT_LE(p.size(), TyufCommandLine::cReadBufferSize);
        EXPECT_EQ(p.count(QLatin1Char('x')), p.size());
        total += p.size();
    }
    EXPECT_EQ(total, 100000);
}

TEST(CommandLine, LinesWrittenReachTheChild)
{
    Owner o;
    auto runner = o.run(QStringLiteral("read line; echo \"got:$line\""));
    runner->WriteLnOut(QStringLiteral("hello"));
    ASSERT_TRUE(waitUntil([&] { return o.finished(); }));
    EXPECT_EQ(o.texts, (QStringList{QStringLiteral("got:hello"), cEnded}));
    runner->WriteLnOut(QStringLiteral("late")); // after the end: nothing, no failure
}

TEST(CommandLine, FreeingAsksTheChildToQuitAndEndsWithIt)
{
    Owner o;
    auto runner = o.run(QStringLiteral("read line; echo \"bye:$line\""));
    QPointer<TyufCommandLine> alive(runner.get());
    runner.reset(); // does not wait
    EXPECT_EQ(o.events, (QStringList{QStringLiteral("close"), QStringLiteral("destroy")}));
    ASSERT_TRUE(waitUntil([&] { return gone(alive); }));
    EXPECT_EQ(o.texts, (QStringList{QStringLiteral("bye:q"), cEnded}));
    EXPECT_EQ(o.events.last(), QStringLiteral("finished"));

    // A runner whose child has ended is freed without asking anybody to close it.
    Owner done;
    auto ended = done.run(QStringLiteral("exit 0"));
    ASSERT_TRUE(waitUntil([&] { return done.finished(); }));
    alive = ended.get();
    ended.reset();
    EXPECT_EQ(done.events, (QStringList{QStringLiteral("finished"), QStringLiteral("destroy")}));
    EXPECT_TRUE(waitUntil([&] { return gone(alive); }));
}

TEST(CommandLine, ChildThatIgnoresTheQuitIsKilledAloneAfterItsTime)
{
    Owner deaf, other;
    auto first = deaf.run(QStringLiteral("exec sleep 60"));
    auto second = other.run(QStringLiteral("exec sleep 60"));
    ASSERT_TRUE(waitUntil([&] { return first->ProcessId() > 0 && second->ProcessId() > 0; }));
    const qint64 firstPid = first->ProcessId();
    const qint64 secondPid = second->ProcessId();
    EXPECT_EQ(TyufCommandLine::RunningCount(), 2);

    first.reset();
    ASSERT_TRUE(waitUntil([&] { return deaf.finished(); }));
    EXPECT_EQ(deaf.texts, (QStringList{QStringLiteral("Ending process timedout"), cEnded}));
    EXPECT_FALSE(processAlive(firstPid));
    EXPECT_TRUE(processAlive(secondPid)); // the same program run by another runner
    EXPECT_FALSE(other.finished());

    // At the program's end the rest is waited for, then killed.
    EXPECT_EQ(TyufCommandLine::EndAll(0), 1);
    EXPECT_TRUE(other.finished());
    EXPECT_FALSE(processAlive(secondPid));
    EXPECT_EQ(TyufCommandLine::RunningCount(), 0);
}

TEST(CommandLine, ProgramThatCannotStartStillEnds)
{
    Owner o;
    auto runner = TyufCommandLine::RunDosCommand(
        QStringLiteral("/nonexistent/program"), {}, [&](const QString& t) { o.texts << t; }, {},
        [&](TyufCommandLine&) { o.events << QStringLiteral("finished"); }, {}, 0);
    EXPECT_TRUE(o.events.isEmpty()); // never inside the call
    ASSERT_TRUE(waitUntil([&] { return o.finished(); }));
    EXPECT_EQ(o.texts, QStringList{cEnded});
}

TEST(CommandLine, AFailingOutputHandlerDoesNotStopTheReading)
{
    QStringList seen;
    bool finished = false;
    auto runner = TyufCommandLine::RunDosCommand(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo one")},
        [&](const QString& t) {
            seen << t;
            throw std::runtime_error("handler fails");
        },
        {}, [&](TyufCommandLine&) { finished = true; }, {}, 0);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("one"), cEnded}));
}

} // namespace
} // namespace yuf
