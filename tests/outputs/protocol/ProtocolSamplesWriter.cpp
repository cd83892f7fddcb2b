// Writes the sample datagram of every desktop-client message, for the independent python decoder
// (protocol_decode.py) and as fuzz seeds.
//   ProtocolSamplesWriter FILE        all datagrams, one after the other, into FILE
//   ProtocolSamplesWriter --seeds DIR one file per datagram in DIR
//   ProtocolSamplesWriter --hex       name and hex bytes of each datagram
#include "ProtocolSamples.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <string>

using namespace yuf;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE | --seeds DIR | --hex\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const auto samples = test::protocolSamples();
    if (mode == "--hex") {
        for (const auto& s : samples)
            std::printf("%s: %s\n", s.name.c_str(), test::hex(s.datagram).c_str());
        return 0;
    }
    if (mode == "--seeds" && argc == 3) {
        for (const auto& s : samples) {
            std::ofstream f(std::string(argv[2]) + "/seed_" + s.name, std::ios::binary);
            f.write(reinterpret_cast<const char*>(s.datagram.data()), static_cast<std::streamsize>(s.datagram.size()));
        }
        return 0;
    }
    std::ofstream f(mode, std::ios::binary);
    for (const auto& s : samples)
        f.write(reinterpret_cast<const char*>(s.datagram.data()), static_cast<std::streamsize>(s.datagram.size()));
    return f ? 0 : 1;
}
