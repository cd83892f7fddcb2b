/*
 * Records are assembled one field at a time into a growing byte vector, lowest byte first, and a
 * small UDP socket class carries datagrams to a local port. appendRecord works in layers: each
 * size gets the 24-byte head, and larger sizes add blocks behind it, so longer records start with
 * the same bytes as shorter ones. The block lengths have to add up to the requested size, which is
 * checked at the end.
 */
#include "peers/jephub/JepHubRecords.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace yuf::peers {

namespace {

// Shifting the value makes the result independent of the host's byte order. With width 2, 0x1234
// is appended as 34 12.
void put(Bytes& out, std::uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void filler(Bytes& out, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint8_t>(0xA5 ^ i));
}

} // namespace

void appendRecord(Bytes& out, const HubRecord& r, int size)
{
    const std::size_t start = out.size();
    put(out, r.stamp, 4);
    // The antenna takes the low 14 bits and the status the top two: antenna 5 with status 2 gives
    // 0x8005.
    put(out, static_cast<std::uint16_t>((r.antenna & 0x3FFF) | (r.status << 14)), 2);
    put(out, r.quality, 2);
    put(out, r.telemetry, 4);
    put(out, static_cast<std::uint32_t>(r.x), 4);
    put(out, static_cast<std::uint32_t>(r.y), 4);
    put(out, static_cast<std::uint32_t>(r.z), 4);
    if (size >= 56) {
        put(out, static_cast<std::uint16_t>(r.vx), 2);
        put(out, static_cast<std::uint16_t>(r.vy), 2);
        put(out, static_cast<std::uint16_t>(r.vz), 2);
        filler(out, 26); // accelerations, raw position, heading/roll/pitch, track status, filter
    }
    // The block is 6 + 1 + 1 bytes and 20 stations of 12 bytes, 248 in all, which takes 56 to 304.
    if (size >= 304) {
        filler(out, 6);                 // offsets
        put(out, 20, 1);               // bsCount
        put(out, 3, 1);                // cellId
        for (const HubBaseStation& bs : r.stations) {
            put(out, bs.hubPort, 1);
            put(out, 0x11, 1); // power level
            put(out, 0x22, 1); // peak quality
            put(out, bs.chi2, 1);
            put(out, 0x33333333, 4); // time difference
            put(out, 0x44444444, 4); // telemetry
        }
    }
    if (size >= 368)
        filler(out, 64);
    // A size between two layouts fails here: 100 gets only the 56-byte layers and throws. The
    // bytes already appended stay in out.
    if (out.size() - start != static_cast<std::size_t>(size))
        throw std::invalid_argument("no hub record has that size");
}

Bytes encodeRecord(const HubRecord& r, int size)
{
    Bytes out;
    appendRecord(out, r, size);
    return out;
}

std::uint32_t telemetryWord(std::uint8_t type, std::uint16_t data, std::uint8_t check)
{
    return check | (static_cast<std::uint32_t>(data) << 8) | (static_cast<std::uint32_t>(type) << 24);
}

std::uint32_t telemetryWord(std::uint8_t type, std::uint16_t data)
{
    // Type 0x10 with data 0x0203 gives x = 0x11, shifted 0x22, check 0x33 and the word 0x10020333.
    const unsigned x = type ^ (data >> 8) ^ (data & 0xFF);
    return telemetryWord(type, data, static_cast<std::uint8_t>((x ^ (x << 1)) & 0xFF));
}

HubUdpSender::HubUdpSender(std::uint16_t targetPort, const std::string& bindAddress) : port_(targetPort)
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0)
        throw std::runtime_error("no UDP socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = 0;
    // The descriptor is closed by hand because the destructor does not run when a constructor
    // throws.
    if (::inet_pton(AF_INET, bindAddress.c_str(), &local.sin_addr) != 1
        || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot bind the hub's UDP sender to " + bindAddress);
    }
}

HubUdpSender::~HubUdpSender()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool HubUdpSender::send(const std::uint8_t* data, std::size_t size)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to)
        == static_cast<ssize_t>(size);
}

} // namespace yuf::peers
