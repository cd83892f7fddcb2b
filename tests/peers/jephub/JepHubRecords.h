#pragma once
// The simulated base-station hub's position records, written from the hub's record layout
// (little-endian, no gaps): 24-byte short, 56-byte middle, 304-byte long and 368-byte debug
// records. Fields the server does not read are filled with a byte pattern, so a reader that
// strays into them is noticed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace yuf::peers {

using Bytes = std::vector<std::uint8_t>;

struct HubBaseStation {
    std::uint8_t hubPort = 0; // bit 7: hub id bit, bits 0-6 port
    std::uint8_t chi2 = 0;    // signal level
};

struct HubRecord {
    std::uint32_t stamp = 0; // 0.1 ms
    std::uint16_t antenna = 0;
    std::uint8_t status = 0; // 0..3
    std::uint16_t quality = 0;
    std::uint32_t telemetry = 0;
    std::int32_t x = 0, y = 0, z = 0;
    std::int16_t vx = 0, vy = 0, vz = 0;
    std::array<HubBaseStation, 20> stations{};
};

// The record in `size` bytes (24, 56, 304 or 368), appended to `out`.
void appendRecord(Bytes& out, const HubRecord& r, int size);
Bytes encodeRecord(const HubRecord& r, int size);

// A telemetry word of type byte and data with the hub's check byte:
// x = type ^ data high ^ data low, check = (x ^ (x << 1)) & 0xFF.
std::uint32_t telemetryWord(std::uint8_t type, std::uint16_t data);
// The same word with the check byte given.
std::uint32_t telemetryWord(std::uint8_t type, std::uint16_t data, std::uint8_t check);

// A UDP sender bound to a local address (any port), sending to a port on 127.0.0.1. Plain
// sockets: usable from any thread.
class HubUdpSender {
public:
    explicit HubUdpSender(std::uint16_t targetPort, const std::string& bindAddress = "127.0.0.1");
    ~HubUdpSender();
    HubUdpSender(const HubUdpSender&) = delete;
    HubUdpSender& operator=(const HubUdpSender&) = delete;
    // True when the whole datagram was handed to the system.
    bool send(const std::uint8_t* data, std::size_t size);
    bool send(const Bytes& datagram) { return send(datagram.data(), datagram.size()); }

private:
    int fd_ = -1;
    std::uint16_t port_;
};

} // namespace yuf::peers
