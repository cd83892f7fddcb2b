#pragma once
// Descriptive match information of a dataset (one per dataset).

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
};

} // namespace yuf
