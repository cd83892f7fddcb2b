/*
 * Builds the exercise list as JSON text by hand, one QStringList entry per output line.
 * CreateExerciseFileLines walks the dataset's games and, inside each, its parts, while one read
 * guard covers the whole walk. Free text goes through JSONQuotedText, times are written as plain
 * numbers, and typeText supplies the game type.
 */
#include "outputs/feeds/ExerciseFile.h"

#include "model/dataset/Dataset.h"
#include "shared/util/JSONUtils.h"

namespace yuf {

namespace {

// The returned text carries its own quotes, because the caller appends it without JSONQuotedText.
// gameMatch becomes "game", and a type outside the three cases becomes an empty JSON string, so
// the key still has a value.
QString typeText(TyufGameType t)
{
    switch (t) {
    case gameExercise: return QStringLiteral("\"exercise\"");
    case gameMatch: return QStringLiteral("\"game\"");
    case gameSession: return QStringLiteral("\"session\"");
    default: return QStringLiteral("\"\"");
    }
}

} // namespace

QStringList CreateExerciseFileLines(TyufDataset& aDataset)
{
    QStringList sl;
    // Held until the function returns, since the counts and the raw game and part pointers below
    // are used without further locking.
    TyufDatasetReadGuard guard = aDataset.ReadGuard();
    sl << QStringLiteral("{") << QStringLiteral("  \"exercises\":[");
    const std::int32_t games = aDataset.getGameCount();
    for (std::int32_t g = 0; g < games; ++g) {
        TyufGame* game = aDataset.getGamePtr(g);
        if (!game)
            continue;
        sl << (g == 0 ? QStringLiteral("  {") : QStringLiteral("  ,{"));
        sl << QStringLiteral("    \"name\":") + JSONQuotedText(game->Name()) + QStringLiteral(", ");
        sl << QStringLiteral("    \"type\":") + typeText(game->GetGameType()) + QLatin1Char(',');
        sl << QStringLiteral("    \"begin_time\":") + QString::number(game->BeginTimeInMS()) + QLatin1Char(',');
        sl << QStringLiteral("    \"end_time\":") + QString::number(game->EndTimeInMS()) + QLatin1Char(',');
        sl << QStringLiteral("    \"remark\": ") + JSONQuotedText(game->Remark()) + QLatin1Char(',');
        sl << QStringLiteral("    \"parts\":[");
        const std::int32_t parts = game->GetPartCount();
        for (std::int32_t p = 0; p < parts; ++p) {
            TyufGamePart* part = game->GetPartPtr(p);
            if (!part)
                continue;
            sl << (p == 0 ? QStringLiteral("     {") : QStringLiteral("    ,{"));
            sl << QStringLiteral("      \"name\":") + JSONQuotedText(part->PartName()) + QLatin1Char(',');
            sl << QStringLiteral("      \"begin_time\":") + QString::number(part->BeginTimeInMS()) + QLatin1Char(',');
            // The last key of a part, hence no comma after it, unlike the lines above.
            sl << QStringLiteral("      \"end_time\":") + QString::number(part->EndTimeInMS());
            sl << QStringLiteral("      }");
        }
        sl << QStringLiteral("    ]") << QStringLiteral("  }");
    }
    sl << QStringLiteral("  ]") << QStringLiteral("}");
    return sl;
}

} // namespace yuf
