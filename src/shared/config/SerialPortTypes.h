#pragma once
// Serial-port settings of the start signal, in the form the configuration stores them.

#include <cstdint>

namespace yuf {

enum TDataBits : std::uint8_t { dbFive = 0, dbSix, dbSeven, dbEight };
enum TBaudRate : std::uint8_t {
    brCustom = 0, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
    br56000, br57600, br115200, br128000, br256000
};
enum TParityBits : std::uint8_t { prNone = 0, prOdd, prEven, prMark, prSpace };
enum TStopBits : std::uint8_t { sbOneStopBit = 0, sbOne5StopBits, sbTwoStopBits };

// Bits per second of a baud rate; 57600 for brCustom.
std::int32_t BaudRateToNumber(TBaudRate rate);
// The baud rate of a number of bits per second; br57600 for a number not in the list.
TBaudRate NumberToBaudRate(std::int32_t bitsPerSecond);

} // namespace yuf
