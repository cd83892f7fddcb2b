// Writes packed samples for a fixed table of inputs, one line each:
//   t x y z antenna quality distance speed accel <40 hex digits of the 20 bytes>
// followed by lines "status <stored nibble> <set value> <hex>" for the status rules.
// The python check decodes the bytes from the layout and compares them with the inputs.

#include "model/transponder/RawSample.h"

#include <cstdio>

using namespace yuf;

namespace {
void printHex(const RyufRawSample& s)
{
    BinaryWriter w;
    s.writeTo(w);
    for (std::uint8_t b : w.buffer())
        std::printf("%02x", b);
    std::printf("\n");
}
} // namespace

int main()
{
    const std::int32_t cases[][9] = {
        {1234, 1000, -2000, 1530, 2, 0x2800, 300000, 7500, -1200},
        {0, 0, 0, 0, 1, 0, 0, 0, 0},
        {26843545, 524287, -524288, 655340, 3, 0x7800, 0x0FFFFFFF, 65535, 32767},
        {10, 600000, -600000, -10, 4, 0x0700, 0x1FFFFFFF, 70000, -40000},
        {99, -1, 1, 15, 1, 0xFFFF, -5, 12, -32768},
        {3600000, -52500, 34000, 1800, 2, 0x1000, 123456789, 9999, 4500},
    };
    for (const auto& c : cases) {
        RyufRawSample s;
        s.SetValues(c[0], c[1], c[2], c[3], c[4], c[5], 0, c[6], c[7], c[8]);
        std::printf("sample %d %d %d %d %d %d %d %d %d ", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
        printHex(s);
    }
    for (int stored = 0; stored < 16; ++stored) {
        for (int value = 0; value <= 10; ++value) {
            RyufRawSample s;
            s.SetValues(500, 10, 10, 0, 1, 0, 0, 0, 0, 0);
            s.val1 = (s.val1 & ~0xFu) | static_cast<std::uint32_t>(stored);
            s.SetStatus(static_cast<TyufDataStatus>(value));
            std::printf("status %d %d ", stored, value);
            printHex(s);
        }
    }
    return 0;
}
