// The live server's sample ring, its 20 ms stream to desktop clients on loopback sockets, the
// live-data states of a client, antenna visibility and the reception-time bookkeeping.
#include "LiveServerSupport.h"

#include "shared/db/Query.h"

#include <thread>

using namespace yuf;
using namespace yuf::test;
using P = TyufProtocol;

TEST_F(LiveServerTest, EveryConnectionStartsWithTheProtocolVersion)
{
    Peer& a = connect();
    // The peer has sent nothing yet, so the version comes unasked and must be the very first
    // datagram.
    ASSERT_FALSE(a.datagrams.empty());
    std::int32_t version = 0;
    P::decodeProtocolVersion(a.datagrams.front(), version);
    EXPECT_EQ(version, 21);
    EXPECT_EQ(P::DatagramType(a.datagrams.front()), msg_ProtocolVersion);
    EXPECT_EQ(callbacks.logged(QStringLiteral("TyufJEPServer.onClientConnect: Begin - 127.0.0.1")), 1);
    EXPECT_FALSE(client(0).LiveData());
    // Even a single address is closed by a carriage return.
    EXPECT_EQ(server->ClientPeerAddresses(), QStringLiteral("127.0.0.1\r"));
}

// Live-data state 1 starts the stream at the current write position, so the two positions fed
// before the client came are not sent to it.
TEST_F(LiveServerTest, LiveDataFromNowSendsOnlyLaterSamplesAndNeverAnEmptyUpdate)
{
    feed(1, 100);
    feed(2, 101);
    Peer& a = liveClient(QStringLiteral("ann"));
    // Nothing new: no msg_Update at all, however many ticks pass.
    server->onUpdateTimer();
    server->onUpdateTimer();
    // An absence can only be checked once earlier traffic has arrived, hence the sync() before
    // looking for updates.
    ASSERT_TRUE(a.sync());
    EXPECT_TRUE(a.of(msg_Update).empty());

    feed(3, 102, 55);
    feed(4, 103);
    // No tick by hand here: the server's own timer sends while waitUntil waits. Both positions
    // were fed before it could fire, so they share one update.
    ASSERT_TRUE(waitUntil([&] { return a.samples().size() == 2; }));
    const auto got = a.samples();
    EXPECT_EQ(timestamps(got), (std::vector<std::uint32_t>{1020, 1030}));
    EXPECT_EQ(got[0].AntennaID, 3);
    EXPECT_EQ(got[0].XinMM, 55);
    EXPECT_EQ(a.of(msg_Update).size(), 1u); // both in one tick
    EXPECT_EQ(client(0).LastJEPTimestamp(), 1030u);

    // The stream has caught up with the write position, so a further tick adds no datagram.
    server->onUpdateTimer();
    ASSERT_TRUE(a.sync());
    EXPECT_EQ(a.of(msg_Update).size(), 1u);
}

// Naming one user takes the antenna away from the other live clients, and naming all clients gives
// it back to them.
TEST_F(LiveServerTest, EachClientSeesOnlyItsVisibleAntennas)
{
    Peer& a = liveClient(QStringLiteral("ann"));
    Peer& b = liveClient(QStringLiteral("bob"));
    Peer& c = connect(); // no live data: visibility stays as it is
    c.send(P::encodeAuthenticatedUser(QStringLiteral("cid")));
    ASSERT_TRUE(c.waitFor(msg_CurrentStatus));

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::uint16_t> toAnn, toBob;
    };
    // The steps build on each other, as visibility carries over from one to the next. The lists
    // hold the expected antennas in the order they are fed.
    const std::vector<Step> steps = {
        {"7 made visible to ann only", [&] { server->VisibleToChanged(QStringLiteral("ann"), 7); }, {7, 8}, {8}},
        {"7 visible to all clients", [&] { server->VisibleToChanged(TyufJEPServer::AllClientsText(), 7); }, {7, 8}, {7, 8}},
        {"7 to ann again, then bob switches live data on again",
         [&] {
             // This takes 7 from bob again; his new live-data request then opens it to him once
             // more, so he receives both 7 and 8.
             server->VisibleToChanged(QStringLiteral("ann"), 7);
             b.send(P::encodeLiveData(1));
             ASSERT_TRUE(b.sync());
         },
         {7, 8},
         {7, 8}},
        {"8 to nobody by name", [&] { server->VisibleToChanged(QStringLiteral("nobody"), 8); }, {7}, {7}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Drops what the previous step delivered, so the sizes waited for below count this step
        // alone.
        a.clear();
        b.clear();
        feed(7, 200);
        feed(8, 201);
        feed(20000, 202); // beyond the antenna ids a client can see: reaches nobody
        // The wait ends as soon as the counts fit. A surplus sample could still follow, so both
        // peers sync before the lists are compared.
        ASSERT_TRUE(waitUntil([&] { return a.samples().size() == step.toAnn.size() && b.samples().size() == step.toBob.size(); }));
        ASSERT_TRUE(a.sync());
        ASSERT_TRUE(b.sync());
        EXPECT_EQ(antennas(a.samples()), step.toAnn);
        EXPECT_EQ(antennas(b.samples()), step.toBob);
    }
    // The third client has no live data, so none of the four steps touched it and it still has
    // both antennas.
    EXPECT_TRUE(client(2).CanAccessAntenna(7));
    EXPECT_TRUE(client(2).CanAccessAntenna(8));
    EXPECT_FALSE(client(2).CanAccessAntenna(20000));
    client(2).SetCanAccessAntenna(20000, true); // changes nothing
    EXPECT_FALSE(client(2).CanAccessAntenna(20000));
}

// The slots run from 0 to 30000, which makes 30001. The write position names the slot to be filled
// next, so it returns to 0 once slot 30000 is written.
TEST_F(LiveServerTest, TheRingWrapsAfterItsLastSlot)
{
    // Fills slots 0 to 29999 with time stamps 10 to 300000 and leaves just the last slot free.
    for (int i = 0; i < 30000; ++i)
        feed(static_cast<std::uint16_t>(i % 50), i + 1);
    EXPECT_EQ(server->SampleBufWritePos(), 30000);
    feed(1, 40001); // the 30001st
    EXPECT_EQ(server->SampleBufWritePos(), 0);
    EXPECT_EQ(server->Sample(30000).Timestamp, 400010u);
    feed(2, 40002);
    EXPECT_EQ(server->SampleBufWritePos(), 1);
    EXPECT_EQ(server->Sample(0).Timestamp, 400020u);
    // Slot 0 was overwritten by 400020, so the second position ever fed, at 2 ms, is now the
    // oldest.
    EXPECT_EQ(server->Sample(1).Timestamp, 20u); // oldest remaining

    server->Clear();
    EXPECT_EQ(server->SampleBufWritePos(), 0);
    // Clearing empties the slots as well as resetting the write position; otherwise old time
    // stamps could still be found by a search.
    EXPECT_EQ(server->Sample(30000).Timestamp, 0u);
    EXPECT_EQ(server->AntennaList().Count(), 0);
    EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(1), 0);
}

TEST_F(LiveServerTest, AfterAClearStreamsGoOnWithTheNewSamplesOnly)
{
    Peer& a = liveClient(QStringLiteral("ann"));
    for (int i = 1; i <= 5; ++i)
        feed(1, i);
    ASSERT_TRUE(waitUntil([&] { return a.samples().size() == 5; }));
    // The client's stream stood at slot 5 and the write position goes back to 0. If the stream
    // stayed at 5, it would run through the rest of the ring before reaching the new sample in
    // slot 0.
    server->Clear();
    feed(2, 100);
    // At least six, not exactly six, so that surplus samples show up in the comparison below.
    ASSERT_TRUE(waitUntil([&] { return a.samples().size() >= 6; }));
    ASSERT_TRUE(a.sync());
    EXPECT_EQ(timestamps(a.samples()), (std::vector<std::uint32_t>{10, 20, 30, 40, 50, 1000}));
}

TEST_F(LiveServerTest, AStreamPositionBeyondTheRingRestartsAtTheWritePosition)
{
    Peer& a = liveClient(QStringLiteral("ann"));
    feed(1, 10);
    feed(1, 11);
    // One past the last slot, 30000. The two samples just fed have not been sent, and the restart
    // gives them up.
    client(0).SetLastSampleSent(30001);
    server->onUpdateTimer();
    ASSERT_TRUE(a.sync());
    EXPECT_TRUE(a.of(msg_Update).empty());
    // Both are 2 here. Equal positions mean that nothing is waiting, so only the sample fed next,
    // at 12 ms, goes out.
    EXPECT_EQ(client(0).LastSampleSent(), server->SampleBufWritePos());
    feed(1, 12);
    ASSERT_TRUE(waitUntil([&] { return !a.samples().empty(); }));
    EXPECT_EQ(timestamps(a.samples()), std::vector<std::uint32_t>{120});
}

// The search returns the slot of the first sample that is not older than the given time stamp, or
// the newest sample if all are older. An empty ring gives 0.
TEST_F(LiveServerTest, ResumeIndexByTimeStamp)
{
    EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(500), 0) << "empty ring";

    for (int i = 1; i <= 5; ++i)
        feed(1, i * 10); // time stamps 100 .. 500 in slots 0 .. 4
    struct Case {
        std::uint32_t t;
        std::int32_t index;
    };
    // 250 lies between 200 in slot 1 and 300 in slot 2 and gives 2; 600 is later than everything
    // and gives the newest, slot 4; 50 is earlier than everything and gives the oldest, slot 0.
    for (const Case& c : {Case{600, 4}, Case{500, 4}, Case{250, 2}, Case{100, 0}, Case{50, 0}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(c.t), c.index);
    }

    // A full ring that wrapped: the oldest sample sits at the write position.
    for (int i = 6; i <= 30003; ++i)
        feed(1, i * 10);
    // 30003 positions went into 30001 slots, so the last two overwrote slots 0 and 1. Slot 2 now
    // holds the third position, with time stamp 300.
    const std::int32_t oldest = server->SampleBufWritePos();
    ASSERT_EQ(oldest, 2);
    EXPECT_EQ(server->Sample(oldest).Timestamp, 300u);
    EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(100), oldest) << "oldest already after t";
    EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(300), oldest);
    // The next sample at or after 310 is 400, in slot 3.
    EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(310), 3);
    EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(3000100), 30000);
    // Slot 30000 holds 3000100, which is just too old, so the search has to go on to slot 0 with
    // 3000200.
    EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(3000101), 0) << "across the wrap";
    EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(3000300), 1) << "newest";
    // This value does not fit a signed 32-bit number. Compared as signed it would be negative and
    // give the oldest slot instead of the newest.
    EXPECT_EQ(server->GetSampleIndexByJEPTimestamp(4000000000u), 1) << "all older: the newest";
}

// Three ways to leave are tried in turn: switching live data off, logging out and dropping the
// connection. While a recording runs, a leaving client must not stop the measurement, and the end
// of the recording alone does not stop it either.
TEST_F(LiveServerTest, TheLastLiveClientLeavingDeactivatesOnlyWhenNothingRecords)
{
    enum How { liveOff, logout, disconnect };
    for (How how : {liveOff, logout, disconnect}) {
        SCOPED_TRACE(int(how));
        callbacks.calls.clear();
        Peer& a = liveClient(QStringLiteral("ann"));
        // Set directly on the fake, so the server sees a running recording without having gone
        // through a start.
        recorder->recording = true;
        a.send(P::encodeLiveData(0));
        ASSERT_TRUE(a.sync());
        EXPECT_EQ(callbacks.count(QStringLiteral("DeActivateMeasurement")), 0) << "recording";
        recorder->recording = false; // stopped: nothing happens until the next leave
        server->onUpdateTimer();
        ASSERT_TRUE(a.sync());
        EXPECT_EQ(callbacks.count(QStringLiteral("DeActivateMeasurement")), 0);
        switch (how) {
        case liveOff:
            // Live data is already off for this client; the repeated request still counts as a
            // leave and now deactivates.
            a.send(P::encodeLiveData(0));
            break;
        case logout:
            a.send(P::encodeLogout());
            break;
        case disconnect: {
            // A client that went live after the stop leaves.
            Peer& b = liveClient(QStringLiteral("bob"));
            EXPECT_EQ(callbacks.count(QStringLiteral("DeActivateMeasurement")), 0);
            b.socket().disconnectFromHost();
            break;
        }
        }
        ASSERT_TRUE(waitUntil([&] { return callbacks.count(QStringLiteral("DeActivateMeasurement")) == 1; }));
        // All clients must be gone before the next pass, or one left over could keep the
        // measurement active or add calls to the wrong pass.
        peers.clear();
        ASSERT_TRUE(waitUntil([&] { return server->ClientCount() == 0; }));
    }
    // Only calls is cleared between passes, not log, so these totals span all three.
    EXPECT_EQ(callbacks.logged(QStringLiteral("TyufJEPServer.handleLogout: DeActivateMeasurement")), 1);
    EXPECT_EQ(callbacks.logged(QStringLiteral("TyufJEPServer.handleLiveData: DeactivateMeasurement")), 2);
}

TEST_F(LiveServerTest, AnotherLiveClientKeepsTheMeasurementActive)
{
    Peer& a = liveClient(QStringLiteral("ann"));
    liveClient(QStringLiteral("bob"));
    a.socket().disconnectFromHost();
    // Waiting until the server has dropped ann matters, because the check for no deactivation
    // would pass trivially before that.
    ASSERT_TRUE(waitUntil([&] { return server->ClientCount() == 1; }));
    EXPECT_EQ(callbacks.count(QStringLiteral("DeActivateMeasurement")), 0);
    EXPECT_EQ(server->NumberClientsLiveData(), 1);
}

TEST_F(LiveServerTest, ReceptionTimesSurviveMidnight)
{
    // A tenth of a second before midnight: 86400000 - 100 = 86399900 ms of the day.
    clock.setNow(QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59, 900)));
    // Half a day, set before the first position, yet it does not show in the first NTP time stamp
    // below, because it is taken over at a recording start.
    callbacks.timeDifference = 0.5;
    RyufPositionRec r;
    r.AntennaID = 9;
    r.TimeStampInMS = 4321;
    // Called directly instead of through feed(), to see what the server writes back into the
    // caller's record.
    server->PositionDataRecevied(nullptr, r);
    EXPECT_EQ(r.TimeStampInMS, 86399900) << "the caller's report carries the time of day";
    EXPECT_EQ(server->Sample(0).Timestamp, 43210u) << "the ring keeps the measurement time";
    EXPECT_EQ(server->TimestampLastPositionMS(), 86399900);
    EXPECT_EQ(server->GetFirstDataTimestampMS(), 86399900);
    EXPECT_DOUBLE_EQ(server->GetFirstNTPTimestamp(),
                     DaysFromDateTime(QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59, 900))));
    const std::uint32_t firstTick = server->LastPositionTick();

    clock.advance(200); // 00:00:00.100 the next day
    feed(9, 4521);
    // The time of day starts again at 100 while the tick count simply grows by 200, so intervals
    // are to be measured in ticks.
    EXPECT_EQ(server->TimestampLastPositionMS(), 100);
    EXPECT_EQ(server->LastTimestampReceived(), 100);
    EXPECT_EQ(server->LastPositionTick(), firstTick + 200);
    EXPECT_EQ(server->GetFirstDataTimestampMS(), 86399900) << "first position stays";
    ASSERT_NE(server->AntennaList().ItemByAntennaID(9), nullptr);
    EXPECT_EQ(server->AntennaList().ItemByAntennaID(9)->LastKnown().TimeStampInMS, 100);

    // A wall-clock change reaches the time of day within a second of ticks.
    clock.setNow(QDateTime(QDate(2024, 5, 7), QTime(8, 0)));
    clock.advance(1000);
    feed(9, 4600);
    // 08:00 plus the second advanced: 28800000 + 1000 = 28801000 ms.
    EXPECT_EQ(server->TimestampLastPositionMS(), 8 * 3600000 + 1000);

    // A recording start forgets the last position; the time difference taken there applies to the
    // first position after a clear.
    server->handleStartRecording(0, false);
    EXPECT_EQ(server->TimestampLastPositionMS(), 0);
    EXPECT_FALSE(server->HasLastPosition());
    // Without this the first position from before midnight would stay the first one, and the new
    // time difference would not show.
    server->Clear();
    feed(9, 5000);
    // 08:00:01 less half a day is 20:00:01 on the day before.
    EXPECT_DOUBLE_EQ(server->GetFirstNTPTimestamp(),
                     DaysFromDateTime(QDateTime(QDate(2024, 5, 7), QTime(8, 0, 1))) - 0.5);
}

// Between BeginPositions and the matching EndPositions the server uses the time of day and tick
// read at the beginning, however far the clock moves meanwhile.
TEST_F(LiveServerTest, PositionsReceivedTogetherShareOneReadingOfTheClock)
{
    const std::int32_t atBegin = 14 * 3600000 + 30 * 60000; // the fake clock's 14:30
    const std::uint32_t tickAtBegin = clock.tickCount();
    // Gives -1 for an antenna that is not in the list, so a lost position cannot look like a time
    // of day.
    auto timeOfDay = [&](std::uint16_t antenna) {
        const TyufAntennaData* a = server->AntennaList().ItemByAntennaID(antenna);
        return a ? a->LastKnown().TimeStampInMS : -1;
    };

    server->BeginPositions();
    feed(5, 100);
    clock.advance(300);
    feed(6, 101);
    server->BeginPositions(); // a pair inside changes nothing
    clock.advance(5);
    feed(7, 102);
    server->EndPositions();
    // Only the inner pair has ended here, so antenna 8 still gets the time of the outer begin.
    feed(8, 103);
    server->EndPositions();
    for (std::uint16_t antenna : {5, 6, 7, 8})
        EXPECT_EQ(timeOfDay(antenna), atBegin) << antenna;
    EXPECT_EQ(server->LastPositionTick(), tickAtBegin);
    EXPECT_EQ(server->TimestampLastPositionMS(), atBegin);

    // After the pair every position reads the clock again; an end without a begin changes nothing.
    server->EndPositions();
    feed(9, 104);
    // The 300 and 5 ms that passed inside the pair show up now, and the 20 ms after that are added
    // at once.
    EXPECT_EQ(timeOfDay(9), atBegin + 305);
    EXPECT_EQ(server->LastPositionTick(), tickAtBegin + 305);
    clock.advance(20);
    feed(9, 105);
    EXPECT_EQ(timeOfDay(9), atBegin + 325);
    // The ring keeps each position's own measurement time.
    EXPECT_EQ(timestamps({server->Sample(0), server->Sample(3), server->Sample(5)}),
              (std::vector<std::uint32_t>{1000, 1030, 1050}));
    // The position lock is let go at the end (another thread can take it).
    std::thread probe([&] {
        // Tried from a second thread, as an attempt by the owner itself would not show whether
        // others can get the lock.
        EXPECT_TRUE(server->PositionLock().try_lock());
        server->PositionLock().unlock();
    });
    probe.join();
}

TEST_F(LiveServerTest, TheTickFeedsTheRecorderAcrossTheWrapAndStopsWhenTimeIsUp)
{
    // Leaves the write position at 29998, three slots before the wrap. The five positions recorded
    // next land in slots 29998, 29999, 30000, 0 and 1.
    for (int i = 0; i < 29998; ++i)
        feed(1, i + 1);
    recorder->StartRecording(server->SampleBufWritePos(), true);
    for (int i = 0; i < 5; ++i)
        feed(2, 50000 + i);
    server->onUpdateTimer();
    ASSERT_EQ(recorder->samples.size(), 5u);
    EXPECT_EQ(recorder->samples.front().Timestamp, 500000u);
    EXPECT_EQ(recorder->samples.back().Timestamp, 500040u);
    // The next slot to read, equal to the write position: the recorder has caught up.
    EXPECT_EQ(recorder->lastSample, 2);
    EXPECT_TRUE(recorder->recording);

    feed(2, 60000);
    // Time is up, yet the waiting sample must still be recorded: the tick hands on the sixth
    // sample first, then stops the recording, moves the videos and reports the stop.
    recorder->continueRecording = false;
    server->onUpdateTimer();
    EXPECT_EQ(recorder->samples.size(), 6u);
    EXPECT_FALSE(recorder->recording);
    EXPECT_EQ(recorder->calls.filter(QStringLiteral("MoveVideoFiles")).size(), 1);
    EXPECT_EQ(callbacks.count(QStringLiteral("ServerRecordingStarted 0")), 1);
}

// After a pause of the main thread the queued positions come in one go, more than the ring holds
// between two ticks: the recorder still takes every one, in order; a live client gets the newest
// the ring holds (all but one ring's worth before them is skipped) and the skip is logged once.
TEST_F(LiveServerTest, PositionsBeyondTheRingBetweenTwoTicksReachTheRecorderAndTheNewestReachTheClients)
{
    Peer& a = liveClient(QStringLiteral("ann"));
    recorder->StartRecording(server->SampleBufWritePos(), true);
    // With 30001 slots, the first 19999 positions are overwritten before the tick below, so the
    // recorder can only have them all if they reach it before their slots are used again.
    const int total = 50000;
    for (int i = 0; i < total; ++i)
        feed(static_cast<std::uint16_t>(1 + i % 100), i + 1);
    server->onUpdateTimer();
    ASSERT_EQ(recorder->samples.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(recorder->samples[static_cast<std::size_t>(i)].Timestamp, static_cast<std::uint32_t>(i + 1) * 10);

    // One slot less than the ring, because a stream position equal to the write position means
    // nothing to send. With 30001 slots that is 30000 samples.
    const std::size_t newest = TyufJEPServer::cRingSize - 1;
    ASSERT_TRUE(waitUntil([&] { return a.samples().size() >= newest; }));
    ASSERT_TRUE(a.sync());
    const std::vector<RyufJEPSample> got = a.samples();
    ASSERT_EQ(got.size(), newest);
    // Positions 1 to 20000 are skipped, so the stream begins with number 20001, time stamp 200010,
    // and ends with 500000.
    EXPECT_EQ(got.front().Timestamp, static_cast<std::uint32_t>(total - newest + 1) * 10);
    EXPECT_EQ(got.back().Timestamp, static_cast<std::uint32_t>(total) * 10);
    EXPECT_EQ(callbacks.logged(QStringLiteral("live samples skipped")), 1);
}
