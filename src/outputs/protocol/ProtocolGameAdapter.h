#pragma once
// The game message's view of a session game: its first-sample time and its record with complete
// teams and without calculations (the form a desktop client reads without the server's dataset).

#include "model/dataset/Game.h"
#include "outputs/protocol/ProtocolGame.h"

namespace yuf {

class TyufProtocolGameAdapter final : public IyufProtocolGame {
public:
    explicit TyufProtocolGameAdapter(TyufGame& aGame) : FGame(aGame) {}

    std::int32_t DatasetFirstJEPtime() const override { return FGame.DatasetFirstJEPtime(); }
    void SetDatasetFirstJEPtime(std::int32_t value) override { FGame.SetDatasetFirstJEPtime(value); }
    void writeGameRecord(BinaryWriter& w) override { FGame.writeToStream(w, true, false); }
    void readGameRecord(BinaryReader& r, std::int32_t streamVersion) override { FGame.readFromStream(r, streamVersion); }

private:
    TyufGame& FGame;
};

} // namespace yuf
