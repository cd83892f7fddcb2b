#pragma once
// One encoded datagram of every desktop-client message with fixed values (the golden test, the
// python decoder and the fuzz seeds share them), and a decoder of any datagram that encodes what
// it decoded again.

#include "outputs/protocol/Protocol.h"
#include "outputs/protocol/ProtocolGameAdapter.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace yuf::test {

struct ProtocolSample {
    std::string name;
    ByteBuffer datagram;
};

// In code order; values as listed in the python decoder (protocol_decode.py).
std::vector<ProtocolSample> protocolSamples();

// A game record stand-in for message 71 where the game's contents do not matter: an int32 id and
// a stream string name.
class FakeProtocolGame : public IyufProtocolGame {
public:
    std::int32_t firstTime = 0;
    std::int32_t id = 0;
    QString name;
    std::int32_t readVersion = -1;

    std::int32_t DatasetFirstJEPtime() const override { return firstTime; }
    void SetDatasetFirstJEPtime(std::int32_t value) override { firstTime = value; }
    void writeGameRecord(BinaryWriter& w) override;
    void readGameRecord(BinaryReader& r, std::int32_t streamVersion) override;
};

// The game of message 71's sample: the session records' fixture game as a desktop client decodes
// it (complete teams, no dataset), with first-sample time 36000000.
std::unique_ptr<TyufGame> sampleGame();
// That game's record bytes as the layout writer made them.
ByteBuffer sampleGameRecord();

// Decodes the datagram with the decoder of its type and encodes the values read with the
// message's encoder (camera setups for a client of version 21; 71 and 72 into fresh targets).
// Raises what the decoder raises; a type without a decoder raises EyufProtocolError.
ByteBuffer reencode(std::span<const std::uint8_t> datagram);

} // namespace yuf::test
