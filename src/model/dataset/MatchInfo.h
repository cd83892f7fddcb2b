#pragma once
// Descriptive match information of a dataset (one per dataset), filled by importers and outside
// feeds and kept in the session file.

#include "shared/stream/BinaryStream.h"

#include <QString>

#include <cstdint>

namespace yuf {

struct TyufMatchInfo {
    QString MatchID;
    QString MatchType;
    QString CompetitionID;
    QString SeasonName;
    QString Country;
    QString SeasonID;
    std::int32_t MatchDay = 0;
    QString SymID;
    QString CompetitionName;

    // CompetitionID, Country, CompetitionName, SeasonID, SeasonName, SymID (stream strings),
    // MatchDay (int32), MatchType, MatchID (stream strings); the same in every version.
    void writeToStream(BinaryWriter& w) const;
    void readFromStream(BinaryReader& r);
    bool operator==(const TyufMatchInfo&) const = default;
};

} // namespace yuf
