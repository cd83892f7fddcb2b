// The PosiStageNet output, read back by a decoder written here from the protocol's published
// chunk layout (not from the encoder): packet and chunk sizes, frame ids, trackers split over
// several packets of one frame, height offsets, the prediction, and the sender over loopback UDP.
#include "UdpTestSupport.h"

#include "outputs/udp/PosiStageNetThread.h"

#include <cstring>
#include <map>

using namespace yuf;
using namespace yuf::test;

namespace {

// ---- a decoder of the published layout ----------------------------------------------------------

struct Chunk {
    // data keeps the raw payload even when it was also split into children, so a test can check
    // both the byte size and the nested fields of one chunk. children stays empty unless sub is
    // set.
    std::uint16_t id = 0;
    bool sub = false;
    QByteArray data;
    std::vector<Chunk> children;
};

// Builds the value from the highest byte down, so the bytes 55 67 14 80 give 0x80146755. The cast
// to unsigned matters where char is signed: a byte of 0x80 or more would otherwise fill the upper
// bits with ones. The caller must have made sure that four bytes follow `at`.
std::uint32_t le32(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// Parses the chunks of `bytes`; false when a length runs past its parent.
bool parse(const QByteArray& bytes, std::vector<Chunk>& out)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        // One to three leftover bytes cannot hold a chunk header, so they are refused before le32
        // would read past the end. Empty input skips the loop and counts as well formed, which is
        // how an empty tracker list passes.
        if (bytes.size() - at < 4)
            return false;
        const std::uint32_t h = le32(bytes, at);
        Chunk c;
        // The low 16 bits are the id, the next 15 the payload length and the top bit marks nested
        // chunks. 0x80146755 gives id 0x6755, length 20 and sub true, the top chunk of a 24-byte
        // data packet without trackers.
        c.id = static_cast<std::uint16_t>(h & 0xffff);
        const qsizetype length = (h >> 16) & 0x7fff;
        c.sub = (h >> 31) != 0;
        if (at + 4 + length > bytes.size())
            return false;
        c.data = bytes.mid(at + 4, length);
        // The recursion sees only this chunk's payload, so a child is measured against its parent
        // and not against the whole datagram. A bad length at any depth fails the whole parse,
        // though `out` may already hold the chunks before it.
        if (c.sub && !parse(c.data, c.children))
            return false;
        out.push_back(c);
        at += 4 + length;
    }
    return true;
}

// Returns the first match or null. The pointer leads into c.children, so the parent chunk must
// stay alive while it is used.
const Chunk* child(const Chunk& c, std::uint16_t id)
{
    for (const Chunk& k : c.children)
        if (k.id == id)
            return &k;
    return nullptr;
}

struct Header {
    std::uint64_t timestamp = 0;
    int versionHigh = 0, versionLow = 0, frameID = 0, packetCount = 0;
};

Header header(const Chunk& packet)
{
    const Chunk* h = child(packet, 0);
    Header out;
    // A missing or wrongly sized header gives all zeroes instead of a failure here; the callers
    // notice it when they compare, for example, a packet count that must be 1.
    if (!h || h->data.size() != 12)
        return out;
    std::memcpy(&out.timestamp, h->data.constData(), 8); // little-endian host
    out.versionHigh = static_cast<std::uint8_t>(h->data[8]);
    out.versionLow = static_cast<std::uint8_t>(h->data[9]);
    // Without the unsigned cast a frame id of 255 would read as -1 on a host with signed char.
    out.frameID = static_cast<std::uint8_t>(h->data[10]);
    out.packetCount = static_cast<std::uint8_t>(h->data[11]);
    return out;
}

float floatAt(const QByteArray& b, qsizetype at)
{
    // The bits are copied rather than read through a cast pointer, which would break the aliasing
    // rules; 0x3f800000 becomes 1.0.
    const std::uint32_t bits = le32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A whole packet: exactly one top chunk of the expected id.
Chunk packetOf(const QByteArray& datagram, std::uint16_t id)
{
    std::vector<Chunk> top;
    EXPECT_TRUE(parse(datagram, top));
    EXPECT_EQ(top.size(), 1u);
    // EXPECT only records a failure and goes on, and ASSERT cannot be used in a function that
    // returns a value. This return keeps top[0] from being read on an empty list.
    if (top.size() != 1)
        return {};
    EXPECT_EQ(top[0].id, id);
    EXPECT_TRUE(top[0].sub);
    return top[0];
}

// Tracker id -> name of an info packet.
std::map<int, QByteArray> names(const Chunk& info)
{
    std::map<int, QByteArray> out;
    const Chunk* list = child(info, 2);
    EXPECT_NE(list, nullptr);
    if (!list)
        return out;
    for (const Chunk& t : list->children) {
        const Chunk* n = child(t, 0);
        EXPECT_NE(n, nullptr);
        // With no name chunk this expression is false, so the missing name is reported once, by
        // the line above.
        EXPECT_FALSE(n && n->sub);
        if (n)
            out[t.id] = n->data;
    }
    return out;
}

// Tracker id -> position of a data packet; every tracker holds the six fields of their sizes.
std::map<int, std::array<float, 3>> positions(const Chunk& data)
{
    std::map<int, std::array<float, 3>> out;
    const Chunk* list = child(data, 1);
    EXPECT_NE(list, nullptr);
    if (!list)
        return out;
    for (const Chunk& t : list->children) {
        EXPECT_TRUE(t.sub);
        // Six field headers of 4 bytes and 64 bytes of values (five fields of 12, one of 4) make
        // 88. With the tracker's own header each tracker adds 92 bytes to a packet.
        EXPECT_EQ(t.data.size(), 88);
        EXPECT_EQ(t.children.size(), 6u);
        const int sizes[] = {12, 12, 12, 4, 12, 12};
        for (std::uint16_t f = 0; f < 6; ++f) {
            const Chunk* field = child(t, f);
            EXPECT_NE(field, nullptr);
            if (!field)
                return out;
            EXPECT_EQ(field->data.size(), sizes[f]);
            EXPECT_FALSE(field->sub);
            // Field 0 is the position and the only one that carries values; the others must be
            // present but zero.
            if (f > 0) {
                EXPECT_EQ(field->data, QByteArray(sizes[f], '\0')) << f;
            }
        }
        // The loop has returned already if field 0 was missing, so pos is not null. Its size is
        // tested again because the EXPECT above does not stop a short field from reaching floatAt.
        const Chunk* pos = child(t, 0);
        if (pos->data.size() == 12)
            out[t.id] = {floatAt(pos->data, 0), floatAt(pos->data, 4), floatAt(pos->data, 8)};
    }
    return out;
}

} // namespace

TEST(PosiStageNet, PacketsAsTheProtocolLaysThemOut)
{
    TyufPSNPackets p;
    // No trackers: a data packet of 24 bytes, an info packet with an empty tracker list.
    std::vector<QByteArray> data = p.DataPackets(5000);
    ASSERT_EQ(data.size(), 1u);
    // 4 bytes of packet header, 16 for the header chunk (4 + 12) and 4 for the empty tracker list.
    EXPECT_EQ(data[0].size(), 24);
    std::vector<QByteArray> info = p.InfoPackets(5000);
    ASSERT_EQ(info.size(), 1u);
    // The same 24 bytes plus a name chunk of 4 + 7 for "Kelvaro".
    EXPECT_EQ(info[0].size(), 35);
    const Chunk emptyInfo = packetOf(info[0], 0x6756);
    EXPECT_EQ(child(emptyInfo, 1)->data, "Kelvaro");
    EXPECT_TRUE(names(emptyInfo).empty());

    // AddTracker returns the tracker's index, which is also its id in the packets.
    EXPECT_EQ(p.AddTracker("A", 101), 0);
    EXPECT_EQ(p.AddTracker("Anna de Vries", 102), 1);
    EXPECT_EQ(p.AddTracker("a", 103), 2);
    EXPECT_EQ(p.AddTracker("D", 104), 3);
    EXPECT_EQ(p.AddTracker("Bert", 102), 1); // the same antenna: renamed, still one tracker
    // A prediction time of 0 sends the reported place itself: millimetres become metres, so
    // tracker 3 at x 3000 and y -500 is expected at 3.0 and -0.5.
    for (int i = 0; i < 4; ++i)
        p.SetPosition(i, report(p.AntennaID(i), 1000, 1000 * i, -500, 0), 0);
    info = p.InfoPackets(1000000);
    ASSERT_EQ(info.size(), 1u);
    // Each tracker costs its own header, the header of its name chunk and the name's bytes. The 4
    // for "Bert" shows that the longer first name is gone.
    EXPECT_EQ(info[0].size(), 35 + (8 + 1) + (8 + 4) + (8 + 1) + (8 + 1));
    const Chunk i = packetOf(info[0], 0x6756);
    EXPECT_EQ(names(i), (std::map<int, QByteArray>{{0, "A"}, {1, "Bert"}, {2, "a"}, {3, "D"}}));
    const Header ih = header(i);
    EXPECT_EQ(ih.timestamp, 1000000u);
    EXPECT_EQ(ih.versionHigh, 2);
    // Frame 1 was the empty info packet above. The data packets likewise stand at 2 below, from
    // their own count.
    EXPECT_EQ(ih.frameID, 2);
    EXPECT_EQ(ih.packetCount, 1);

    data = p.DataPackets(1010000);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].size(), 24 + 92 * 4);
    const Chunk d = packetOf(data[0], 0x6755);
    EXPECT_EQ(header(d).frameID, 2);
    const auto pos = positions(d);
    // Height offsets: "A" 1.0 m, "D" 1.5 m, "a" and other names none.
    EXPECT_EQ(pos.at(0), (std::array<float, 3>{0.0f, -0.5f, 1.0f}));
    EXPECT_EQ(pos.at(1), (std::array<float, 3>{1.0f, -0.5f, 0.0f}));
    EXPECT_EQ(pos.at(2), (std::array<float, 3>{2.0f, -0.5f, 0.0f}));
    EXPECT_EQ(pos.at(3), (std::array<float, 3>{3.0f, -0.5f, 1.5f}));
}

TEST(PosiStageNet, FrameIdsCountOnTheirOwnAndWrap)
{
    TyufPSNPackets p;
    std::vector<int> dataIDs, infoIDs;
    // The id is one byte and starts at 1, so call 255 sends 255, call 256 sends 0 and call 257
    // sends 1 again; 258 calls go just past the wrap.
    for (int k = 0; k < 258; ++k)
        dataIDs.push_back(header(packetOf(p.DataPackets(k).front(), 0x6755)).frameID);
    // Starting at 1 after 258 data frames shows that info frames do not share the data counter.
    for (int k = 0; k < 3; ++k)
        infoIDs.push_back(header(packetOf(p.InfoPackets(k).front(), 0x6756)).frameID);
    EXPECT_EQ(dataIDs[0], 1);
    EXPECT_EQ(dataIDs[254], 255);
    EXPECT_EQ(dataIDs[255], 0);
    EXPECT_EQ(dataIDs[256], 1);
    EXPECT_EQ(infoIDs, (std::vector<int>{1, 2, 3}));
}

TEST(PosiStageNet, AHundredTrackersGoAsOneFrameOfSeveralPackets)
{
    TyufPSNPackets p;
    for (int k = 0; k < 100; ++k) {
        p.AddTracker(QStringLiteral("Athlete number %1 with a long name").arg(k), static_cast<std::uint16_t>(1000 + k));
        p.SetPosition(k, report(static_cast<std::uint16_t>(1000 + k), 500, 100 * k, 0), 0);
    }
    for (bool info : {false, true}) {
        const std::vector<QByteArray> packets = info ? p.InfoPackets(77) : p.DataPackets(77);
        ASSERT_GT(packets.size(), 1u);
        // Counts per tracker the packets in which its value was right: a wrong value leaves 0 and
        // a tracker sent twice gives 2, so the final check for exactly 1 catches both.
        std::map<int, int> seen;
        // -1 lies outside the byte range of a frame id, so the first packet sets the value and the
        // others must match it.
        int frame = -1;
        for (const QByteArray& datagram : packets) {
            EXPECT_LE(datagram.size(), 1472); // one Ethernet frame
            const Chunk c = packetOf(datagram, info ? 0x6756 : 0x6755);
            const Header h = header(c);
            EXPECT_EQ(h.packetCount, static_cast<int>(packets.size()));
            if (frame < 0)
                frame = h.frameID;
            EXPECT_EQ(h.frameID, frame);
            if (info) {
                for (const auto& [id, name] : names(c))
                    seen[id] += name == QStringLiteral("Athlete number %1 with a long name").arg(id).toUtf8();
            } else {
                const auto pos = positions(c);
                // 24 + 92 * 15 = 1404 bytes fit below 1472, while a sixteenth tracker would make
                // 1496. A hundred trackers therefore need at least seven data packets.
                EXPECT_LE(pos.size(), 15u);
                for (const auto& [id, xyz] : pos)
                    seen[id] += xyz[0] == static_cast<float>(100 * id / 1000.0);
            }
        }
        ASSERT_EQ(seen.size(), 100u) << info;
        for (const auto& [id, n] : seen)
            EXPECT_EQ(n, 1) << id;
    }
    // Up to 15 trackers fit one data packet.
    TyufPSNPackets fifteen;
    // The names may repeat but the antennas may not: a known antenna would rename its tracker
    // instead of adding one.
    for (int k = 0; k < 15; ++k)
        fifteen.AddTracker("T", static_cast<std::uint16_t>(k + 1));
    EXPECT_EQ(fifteen.DataPackets(0).size(), 1u);
    EXPECT_EQ(fifteen.DataPackets(0).front().size(), 24 + 92 * 15);
}

TEST(PosiStageNet, ANewPositionIsSentAheadByThePredictionTime)
{
    TyufPSNPackets p;
    p.AddTracker("Runner", 9);
    p.SetPosition(0, report(9, 50000, 10000, 2000), 100);
    p.SetPosition(0, report(9, 50040, 10400, 2000), 100); // 40 ms later: 2.5 steps ahead
    // 400 mm in 40 ms is 10 mm per ms, so 100 ms ahead adds 1000 mm to 10400. y did not change and
    // stays at 2.0.
    EXPECT_FLOAT_EQ(p.Position(0)[0], 11.4f);
    EXPECT_FLOAT_EQ(p.Position(0)[1], 2.0f);
    // The same time stamp again gives no step to extrapolate, so the reported 10.4 m is sent
    // without the lead.
    p.SetPosition(0, report(9, 50040, 10400, 2000), 100); // no new report
    EXPECT_FLOAT_EQ(p.Position(0)[0], 10.4f);
    RyufPositionRec silent;
    silent.Clear();
    p.SetPosition(0, silent, 100);
    EXPECT_EQ(p.Position(0), (std::array<float, 3>{0, 0, 0}));
}

TEST(PosiStageNet, AFirstPositionIsSentAsItIs)
{
    // Nothing to extrapolate from: a new tracker, and one whose antenna fell silent.
    TyufPSNPackets p;
    p.AddTracker("Runner", 9);
    p.SetPosition(0, report(9, 50, 10000, 2000, 500), 100); // 50 ms after midnight
    // Taking an all-zero start as the previous report would give 200 mm per ms over these 50 ms
    // and put x at 30 m instead of 10.
    EXPECT_EQ(p.Position(0), (std::array<float, 3>{10.0f, 2.0f, 0.5f}));
    p.SetPosition(0, report(9, 90, 10400, 2000, 500), 100);
    EXPECT_FLOAT_EQ(p.Position(0)[0], 11.4f) << "the next report is extrapolated";
    RyufPositionRec silent;
    silent.Clear();
    // The silence must also drop the remembered report, so that the next one counts as a first
    // position and not as a step from 10.4 m.
    p.SetPosition(0, silent, 100);
    p.SetPosition(0, report(9, 40000000, 20000, -3000), 100);
    EXPECT_EQ(p.Position(0), (std::array<float, 3>{20.0f, -3.0f, 0.0f}));
    p.SetPosition(0, report(9, 40000040, 20400, -3000), 100);
    EXPECT_FLOAT_EQ(p.Position(0)[0], 21.4f);
}

TEST(PosiStageNet, TheSenderKeepsItsPaceAcrossMidnight)
{
    // The clock moves 100 ms per cycle of the sender and crosses local midnight on the way.
    FakeClock clock(0xffffff00u, QDateTime(QDate(2024, 5, 6), QTime(23, 59, 58)));
    SenderHost host(&clock);
    host.list.AddData(nullptr, report(31, 86398000, 4000, 3000, 500), clock.tickCount());
    UdpCapture receiver;
    // Declared after the clock, host and receiver it uses, so it is destroyed before them even
    // when an ASSERT leaves the test early.
    auto sender = std::make_unique<TyufPosiStageNetThread>(&host, "127.0.0.1", receiver.port(), &clock);
    TyufPosiStageNetThread& psn = *sender;
    psn.AddTracker("B", 31);
    psn.AddTracker("Nobody", 32); // not in the list: sent at the origin
    psn.Start();
    // The clock moves on only after the sender's cycle count has grown, so a slow thread does not
    // see it jump by whole seconds and miss an info frame.
    for (int step = 0; step < 60; ++step) {
        const std::int64_t seen = psn.Cycles();
        ASSERT_TRUE(waitUntil([&] { return psn.Cycles() > seen; }));
        clock.advance(100);
    }
    const std::int64_t seen = psn.Cycles();
    ASSERT_TRUE(waitUntil([&] { return psn.Cycles() > seen; }));
    // Read before the reset, after which psn refers to a freed object. The fake clock stands still
    // by now, so no further info frame can fall due in between.
    const std::int64_t infoFrames = psn.InfoFramesSent(), dataFrames = psn.DataFramesSent();
    sender.reset();
    // 6 s of clock: an info frame as soon as more than 1000 ms passed since the last (at 1.1 s,
    // 2.2 s, ... 5.5 s), over midnight.
    EXPECT_EQ(infoFrames, 5);
    // Two trackers fit one packet, so frames and datagrams can be counted as one.
    ASSERT_TRUE(receiver.waitFor(static_cast<std::size_t>(infoFrames + dataFrames)));
    std::uint64_t lastStamp = 0;
    int infos = 0;
    for (const QByteArray& d : receiver.datagrams()) {
        std::vector<Chunk> top;
        ASSERT_TRUE(parse(d, top));
        const Header h = header(top.at(0));
        EXPECT_GE(h.timestamp, lastStamp); // microseconds, never back at midnight
        lastStamp = h.timestamp;
        if (top[0].id == 0x6756) {
            ++infos;
            EXPECT_EQ(names(top[0]), (std::map<int, QByteArray>{{0, "B"}, {1, "Nobody"}}));
        } else {
            const auto pos = positions(top[0]);
            // The report's z of 500 mm is 0.5 m, and the name "B" adds 1.0 m.
            EXPECT_EQ(pos.at(0), (std::array<float, 3>{4.0f, 3.0f, 1.5f}));
            EXPECT_EQ(pos.at(1), (std::array<float, 3>{0, 0, 0}));
        }
    }
    EXPECT_EQ(infos, infoFrames);
    // Stamps that restarted at midnight would end near 4 seconds, so more than 5 shows that they
    // ran on.
    EXPECT_GT(lastStamp, 5000000u);
    EXPECT_EQ(host.count("TyufPosiStageNetThread.Execute: 2 Trackers"), 1);
    // The prefix stops at the colon because the port comes from the receiver at run time.
    EXPECT_EQ(host.count("TyufPosiStageNetThread.Create: UDP Destination: 127.0.0.1:"), 1);
}
