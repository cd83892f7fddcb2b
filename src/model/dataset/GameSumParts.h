#pragma once
// The parts of a game taken together by name: every part after the whole-game part joins the sum
// part of its exact name, so that all repetitions of an exercise that carry one name count as one
// with the sum of their durations.

#include "shared/stream/BinaryStream.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufGame;
class TyufGamePart;

class TyufGameSumPart {
public:
    TyufGameSumPart(std::int32_t aPartID, const QString& aPartName) : FPartID(aPartID), FPartName(aPartName) {}

    // 1-based position among the game's sum parts.
    std::int32_t PartID() const { return FPartID; }
    const QString& PartName() const { return FPartName; }
    const std::vector<TyufGamePart*>& Parts() const { return FParts; }
    // The first part added gives the sum part its name.
    void Add(TyufGamePart* aPart);
    void Remove(const TyufGamePart* aPart) { std::erase(FParts, aPart); }
    // The sum of the parts' durations.
    std::int32_t DurationInMS() const;
    QString GamePartID() const { return {}; }

private:
    std::vector<TyufGamePart*> FParts; // not owned
    std::int32_t FPartID = 0;
    QString FPartName;
};

class TyufGameSumParts {
public:
    explicit TyufGameSumParts(TyufGame* aGame) : FGame(aGame) {}

    std::int32_t Count() const { return static_cast<std::int32_t>(FSumParts.size()); }
    // nullptr outside the list.
    TyufGameSumPart* SumPart(std::int32_t anIndex) const;
    // The sum part with exactly the name (case-sensitive) takes the part; otherwise a new one is
    // appended with the new count as its part id.
    void AddPart(TyufGamePart* aPart);
    // Clears the list when asked; with at least two parts, adds every part but the first.
    void MakeParts(bool aClear);
    void Clear() { FSumParts.clear(); }
    // Drops a part that is going away from every sum part.
    void ForgetPart(const TyufGamePart* aPart);

    // The block: int32 count, then per sum part its id (int32) and name (stream string). Reading
    // first empties the list, then hands the game's parts to the sum parts by name.
    void writeToStream(BinaryWriter& w) const;
    void readFromStream(BinaryReader& r);

private:
    TyufGame* FGame = nullptr;
    std::vector<std::unique_ptr<TyufGameSumPart>> FSumParts;
};

} // namespace yuf
