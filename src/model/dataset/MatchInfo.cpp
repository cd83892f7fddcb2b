/*
 * Writes and reads the match information as one flat record that carries no version or field
 * names, so both methods must keep the same order, which is not the member order of the struct.
 */
#include "model/dataset/MatchInfo.h"

#include "shared/stream/StreamStrings.h"

namespace yuf {

void TyufMatchInfo::writeToStream(BinaryWriter& w) const
{
    for (const QString* s : {&CompetitionID, &Country, &CompetitionName, &SeasonID, &SeasonName, &SymID})
        writeStringToStream(w, *s);
    w.i32(MatchDay);
    writeStringToStream(w, MatchType);
    writeStringToStream(w, MatchID);
}

void TyufMatchInfo::readFromStream(BinaryReader& r)
{
    for (QString* s : {&CompetitionID, &Country, &CompetitionName, &SeasonID, &SeasonName, &SymID})
        *s = readStringFromStream(r);
    MatchDay = r.i32();
    MatchType = readStringFromStream(r);
    MatchID = readStringFromStream(r);
}

} // namespace yuf
