/*
 * Sends the distances of the last game's members to a web service, one request for each recorded
 * second. Execute keeps the next second to send and, at each wake-up of RunLoop, works off the
 * seconds that are due through SendPlayerData. That method gets the request text from
 * PlayerDataLines, PUTs it and stores the reply as a file. The dataset's read guard lives only
 * inside PlayerDataLines, so it is not held during the network call.
 */
#include "outputs/feeds/FatigueFeed.h"

#include "outputs/feeds/FeedFiles.h"
#include "outputs/feeds/HttpJson.h"

#include <exception>

namespace yuf {

namespace {

const QString cClass = QStringLiteral("TyufYnformedFatiqueThread");
constexpr std::int32_t cGoalkeeper = 2; // plrGoalkeeper_

} // namespace

TyufYnformedFatiqueThread::TyufYnformedFatiqueThread(TyufDataset* aDataSet, const QString& aServiceURL,
                                                     const QString& aReplyFolder)
    : TyufLiveFeedThread(aDataSet, cClass), FServiceURL(aServiceURL), FReplyFolder(aReplyFolder)
{
}

TyufYnformedFatiqueThread::~TyufYnformedFatiqueThread()
{
    // Joins the thread while FServiceURL and FReplyFolder, which SendPlayerData reads, still
    // exist.
    Stop();
}

QStringList TyufYnformedFatiqueThread::PlayerDataLines(std::int32_t aTimeStampInMS)
{
    QStringList sl;
    TyufDataset* ds = FDataset;
    if (!ds)
        return sl;
    TyufDatasetReadGuard guard = ds->ReadGuard();
    const std::int32_t games = ds->getGameCount();
    if (games < 1)
        return sl;
    TyufGame* game = ds->getGamePtr(games - 1);
    // A null game counts as having no parts, so the single test of part below covers a missing
    // game, a game without parts and a missing part.
    const std::int32_t parts = game ? game->GetPartCount() : 0;
    TyufGamePart* part = parts > 0 ? game->GetPartPtr(parts - 1) : nullptr;
    if (!part)
        return sl;
    sl << QStringLiteral("{ \"timestamp\": ") + QString::number(aTimeStampInMS) + QStringLiteral(", ");
    // Time since the last part began: with a timestamp of 125000 and a part that began at 60000
    // this gives 65000.
    sl << QStringLiteral("  \"gametime\": ") + QString::number(aTimeStampInMS - part->BeginTimeInMS()) +
              QStringLiteral(", ");
    sl << QStringLiteral("  \"gamepart\": ") + QString::number(part->ID()) + QLatin1Char(',');
    sl << QStringLiteral("  \"items\":[");
    // A flag rather than an index decides about the comma, because the items run on across teams
    // and null teams or members are skipped.
    bool first = true;
    const std::int32_t teams = game->GetTeamCount();
    for (std::int32_t t = 0; t < teams; ++t) {
        TyufGroup* team = game->GetTeam(t);
        if (!team)
            continue;
        for (std::int32_t m = 0; m < team->MemberCount(); ++m) {
            TyufGroupMember* member = team->GetMember(m);
            if (!member)
                continue;
            const bool keeper = member->Role() == cGoalkeeper;
            // The first team gets 0 and its goalkeeper 3; every later team gets 1 and its
            // goalkeeper 4.
            const int teamNr = t == 0 ? (keeper ? 3 : 0) : (keeper ? 4 : 1);
            TyufTransponderData* tp = member->GetTransponder();
            const double distance = tp ? tp->calcDistance(0, aTimeStampInMS) : 0.0;
            sl << (first ? QStringLiteral("  {") : QStringLiteral(" ,{"));
            first = false;
            sl << QStringLiteral("    \"id\": ") + QString::number(member->GetAntennaID()) + QLatin1Char(',');
            sl << QStringLiteral("    \"teamnr\": ") + QString::number(teamNr) + QLatin1Char(',');
            sl << QStringLiteral("    \"playerrole\": ") + QString::number(member->Role()) + QStringLiteral(", ");
            // Up to 15 significant digits, where the default of QString::number would round to 6.
            sl << QStringLiteral("    \"distance\": ") + QString::number(distance, 'g', 15);
            sl << QStringLiteral("  }");
        }
    }
    sl << QStringLiteral("  ]") << QStringLiteral("}");
    return sl;
}

void TyufYnformedFatiqueThread::SendPlayerData(std::int32_t aTimeStampInMS)
{
    const QStringList request = PlayerDataLines(aTimeStampInMS);
    if (request.isEmpty())
        return;
    QString error;
    TyufHttpCall call;
    // Stop sets this flag, so a request under way can be cancelled instead of holding up the join.
    call.Cancel = &TerminatedFlag();
    const QString reply = SendJSONPut(FServiceURL, request.join(QStringLiteral("\r\n")), error, &call);
    // No return here: after a failed PUT the method goes on, and the second counts as done for
    // Execute.
    if (!error.isEmpty())
        LogMessage(cClass + QStringLiteral(".SendPlayerData: Error - ") + error);
    LogReplyStatus(cClass + QStringLiteral(".SendPlayerData: "), call.Status);
    // The reply is kept for the operator; a reply that cannot be kept stops nothing.
    try {
        const QString folder = FReplyFolder.isEmpty() ? LiveFeedLogFolder() : FReplyFolder;
        // The file is named by the whole second: timestamp 12000 gives "12.json".
        SaveTextLines(folder + QString::number(aTimeStampInMS / 1000) + QStringLiteral(".json"), QStringList{reply});
    } catch (const std::exception& e) {
        LogOnce(cClass + QStringLiteral(".SendPlayerData: ") + QString::fromUtf8(e.what()));
    }
}

void TyufYnformedFatiqueThread::Execute()
{
    if (!FDataset)
        return;
    FContinueWriting.store(true);
    // Lives outside the work function, so the position survives from one wake-up to the next.
    std::int32_t next = 0;
    RunLoop(cUpdateIntervalMS, {}, [&] {
        try {
            // Catches up on every due second in one wake-up. With a duration of 5000 the limit is
            // 3000, so 0, 1000 and 2000 are sent and next stays at 3000. Both flags are tested
            // before each second, so a stop also ends a long backlog.
            while (FContinueWriting.load() && !Terminated() && next < FDataset->DurationInMS() - 2000) {
                SendPlayerData(next);
                // Reached only when SendPlayerData returned normally; after an exception the same
                // second is tried again at the next wake-up.
                next += 1000;
            }
        } catch (const std::exception& e) {
            // Caught inside the work function, because an exception that left it would end RunLoop
            // and with it the feed.
            LogExecuteFailure(QString::fromUtf8(e.what()));
        }
    });
}

} // namespace yuf
