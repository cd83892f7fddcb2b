/*
 * Checks the ping and host helpers at two levels. The packet classifier gets hand-built byte
 * vectors, so its decisions are tested without a socket, while the ping and host tests use the
 * machine's own network stack and accept two outcomes where privileges or configuration decide.
 * One builder makes a bare ICMP header and the other quotes such a header inside an error message;
 * both feed the classifier's case table.
 */
#include "shared/system/NetUtils.h"

#include <gtest/gtest.h>

#include <QHostAddress>

#include <vector>

using namespace yuf;

namespace {

// Identifier and sequence go in high byte first, as on the wire: id 0x1234 fills bytes 4 and 5
// with 0x12 and 0x34. The checksum bytes stay 0, so the matching cases rely on the classifier not
// checking them.
std::vector<unsigned char> icmp(int type, int code, std::uint16_t id, std::uint16_t seq)
{
    return {static_cast<unsigned char>(type), static_cast<unsigned char>(code), 0, 0,
            static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id), static_cast<unsigned char>(seq >> 8),
            static_cast<unsigned char>(seq)};
}

// An ICMPv4 error quoting an IPv4 header (20 bytes) and the first 8 bytes of a request.
std::vector<unsigned char> errorQuoting(int type, const std::vector<unsigned char>& request)
{
    // The outer header gets identifier and sequence 0, so a match can come only from the quoted
    // request.
    std::vector<unsigned char> p = icmp(type, 1, 0, 0);
    std::vector<unsigned char> ip(20, 0);
    // Version 4 and a header length of 5 words: 5 * 4 = 20 bytes, which places the quoted request
    // at offset 8 + 20 = 28.
    ip[0] = 0x45;
    p.insert(p.end(), ip.begin(), ip.end());
    p.insert(p.end(), request.begin(), request.end());
    return p;
}

} // namespace

TEST(Ping, OnlyAnEchoReplyCountsAsSuccess)
{
    const std::uint16_t id = 0x1234, seq = 0x0042;
    struct Case {
        const char* name;
        std::vector<unsigned char> packet;
        bool raw;
        // No value means the packet tells nothing about our request, which is not the same as a
        // failed ping.
        std::optional<TyufPingResult> expected;
    };
    std::vector<unsigned char> withIp(20, 0);
    withIp[0] = 0x45;
    auto reply = icmp(0, 0, id, seq);
    std::vector<unsigned char> rawReply = withIp;
    rawReply.insert(rawReply.end(), reply.begin(), reply.end());
    const Case cases[] = {
        {"echo reply", reply, false, TyufPingResult::Reply},
        {"echo reply behind an IP header", rawReply, true, TyufPingResult::Reply},
        {"reply to another sequence", icmp(0, 0, id, 7), false, std::nullopt},
        {"raw: reply to another identifier", [&] {
             auto p = withIp;
             auto r = icmp(0, 0, 0x9999, seq);
             p.insert(p.end(), r.begin(), r.end());
             return p;
         }(), true, std::nullopt},
        {"destination unreachable about our request", errorQuoting(3, icmp(8, 0, id, seq)), false,
         TyufPingResult::Unreachable},
        {"time exceeded about our request", errorQuoting(11, icmp(8, 0, id, seq)), false, TyufPingResult::Unreachable},
        {"unreachable about someone else's request", errorQuoting(3, icmp(8, 0, id, 99)), false, std::nullopt},
        {"our own request seen on a raw socket", [&] {
             // Type 8 is an echo request. Identifier and sequence both match here, so only the
             // type keeps it from passing for an answer.
             auto p = withIp;
             auto r = icmp(8, 0, id, seq);
             p.insert(p.end(), r.begin(), r.end());
             return p;
         }(), true, std::nullopt},
        {"truncated", {0, 0, 0}, false, std::nullopt},
        {"truncated error", {3, 1, 0, 0, 0, 0, 0, 0, 0x45}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = classifyIcmpPacket(c.packet.data(), c.packet.size(), c.raw, false, id, seq);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(Ping, LoopbackAndFailures)
{
    const TyufPingResult local = PingHost("127.0.0.1", 2000);
    EXPECT_TRUE(local == TyufPingResult::Reply || local == TyufPingResult::CannotPing) << pingResultText(local).toStdString();
    // The Boolean form is true for a reply alone, so a refusal must come out as false.
    EXPECT_EQ(Ping("127.0.0.1"), local == TyufPingResult::Reply);
    // Without raw sockets: a reply where unprivileged ICMP sockets are allowed, else a clear refusal.
    const TyufPingResult unprivileged = PingHost("127.0.0.1", 2000, false);
    EXPECT_TRUE(unprivileged == TyufPingResult::Reply || unprivileged == TyufPingResult::CannotPing);
    if (unprivileged == TyufPingResult::CannotPing) {
        EXPECT_TRUE(pingResultText(unprivileged).startsWith("cannot ping"));
    }

    // The .invalid domain is reserved and never resolves, so this fails at the name lookup, before
    // a packet is sent.
    EXPECT_EQ(PingHost("no-such-host.invalid"), TyufPingResult::BadAddress);
    EXPECT_FALSE(Ping("no-such-host.invalid"));
    // A documentation address that nobody answers: no reply, so false.
    EXPECT_FALSE(Ping("198.51.100.77"));
}

TEST(HostInfo, LocalNameAndAddress)
{
    QString host, address, error;
    const bool ok = GetIPFromHost(host, address, error);
    EXPECT_FALSE(host.isEmpty());
    if (ok) {
        QHostAddress a;
        EXPECT_TRUE(a.setAddress(address));
        EXPECT_EQ(a.protocol(), QAbstractSocket::IPv4Protocol);
    } else {
        // A failed lookup must leave the address empty, so a caller cannot mistake a leftover for
        // a result.
        EXPECT_TRUE(address.isEmpty());
    }
    EXPECT_FALSE(GetW32ComputerName().isEmpty());
    EXPECT_LE(GetW32ComputerName().size(), 255);
}
