/*
 * Groups a game's parts by exact name into owned sum parts that point to parts they do not own.
 * MakeParts walks the game's parts and AddPart files each one, while ForgetPart must run before a
 * part is destroyed so that no dangling pointer stays behind. Only ids and names are stored;
 * membership is rebuilt from the game after reading, so the game's parts must be there first.
 */
#include "model/dataset/GameSumParts.h"

#include "model/dataset/Game.h"
#include "shared/stream/StreamStrings.h"

#include <algorithm>

namespace yuf {

void TyufGameSumPart::Add(TyufGamePart* aPart)
{
    if (FParts.empty())
        FPartName = aPart->PartName();
    FParts.push_back(aPart);
}

std::int32_t TyufGameSumPart::DurationInMS() const
{
    std::int32_t total = 0;
    for (const TyufGamePart* p : FParts)
        total += p->DurationInMS();
    return total;
}

TyufGameSumPart* TyufGameSumParts::SumPart(std::int32_t anIndex) const
{
    return anIndex >= 0 && anIndex < Count() ? FSumParts[static_cast<std::size_t>(anIndex)].get() : nullptr;
}

void TyufGameSumParts::AddPart(TyufGamePart* aPart)
{
    for (auto& s : FSumParts)
        if (s->PartName() == aPart->PartName()) {
            s->Add(aPart);
            return;
        }
    FSumParts.push_back(std::make_unique<TyufGameSumPart>(Count() + 1, aPart->PartName()));
    FSumParts.back()->Add(aPart);
}

void TyufGameSumParts::MakeParts(bool aClear)
{
    if (aClear)
        FSumParts.clear();
    if (!FGame || FGame->GetPartCount() < 2)
        return;
    // Parts named Whole, A, B, A give A (id 1, two parts) and B (id 2).
    for (std::int32_t i = 1; i < FGame->GetPartCount(); ++i)
        AddPart(FGame->GetPartPtr(i));
}

void TyufGameSumParts::ForgetPart(const TyufGamePart* aPart)
{
    for (auto& s : FSumParts)
        s->Remove(aPart);
}

void TyufGameSumParts::writeToStream(BinaryWriter& w) const
{
    w.i32(Count());
    for (const auto& s : FSumParts) {
        w.i32(s->PartID());
        writeStringToStream(w, s->PartName());
    }
}

void TyufGameSumParts::readFromStream(BinaryReader& r)
{
    FSumParts.clear();
    const std::int32_t n = r.count32(8, "sum parts");
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t id = r.i32();
        FSumParts.push_back(std::make_unique<TyufGameSumPart>(id, readStringFromStream(r)));
    }
    // Passing true would drop the ids and order just read.
    MakeParts(false);
}

} // namespace yuf
