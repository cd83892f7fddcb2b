#pragma once
// What the game message (code 71) needs of a game: its first-sample time and the game record of
// the session stream. The session dataset's game provides it through a small adapter here once
// that record exists; until then the message carries whatever implements this.

#include "shared/stream/BinaryStream.h"

#include <cstdint>

namespace yuf {

class IyufProtocolGame {
public:
    // First-sample time of the game's dataset, as the game holds it.
    virtual std::int32_t DatasetFirstJEPtime() const = 0;
    virtual void SetDatasetFirstJEPtime(std::int32_t value) = 0;
    // Appends the game record of the session stream with complete teams and without calculations.
    virtual void writeGameRecord(BinaryWriter& w) = 0;
    // Reads a game record of that session stream version; stream errors pass to the caller.
    virtual void readGameRecord(BinaryReader& r, std::int32_t streamVersion) = 0;

protected:
    IyufProtocolGame() = default;
    IyufProtocolGame(const IyufProtocolGame&) = default;
    IyufProtocolGame& operator=(const IyufProtocolGame&) = default;
    virtual ~IyufProtocolGame() = default;
};

} // namespace yuf
