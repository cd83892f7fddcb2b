// Live figures of a transponder: the snapshot of an athlete that live clients, the web interface,
// the live database positions and the outside feeds read (position, speed, heart rate and the
// totals of the current period), and the short summary handed to the dataset.
//
// Each caller gets a complete snapshot: the figures are collected into a private record first;
// the transponder's own live row is then replaced under the live-row lock in one step, so callers
// on different threads never see a row that another caller is half-way through filling.

#include "model/seams/GroupServices.h"
#include "model/transponder/TransponderData.h"
#include "shared/types/MathSupport.h"

#include <QElapsedTimer>

#include <cmath>
#include <exception>

namespace yuf {

// Rounds to two decimals with halves going away from zero: the half is added with the sign of the
// value and trunc drops the rest, so 7.126 becomes 713.1, then 713, then 7.13, and -1.236 becomes
// -1.24.
double RoundLiveValue(double v)
{
    // NaN and infinities become 0, so a failed calculation never reaches a live reader as a
    // non-finite number.
    if (!std::isfinite(v))
        return 0;
    const double scaled = v * 100.0 + (v >= 0 ? 0.5 : -0.5);
    // At this size a double has no decimals left to round, and v * 100 may even have overflowed to
    // infinity, so the value goes back unchanged.
    if (std::fabs(scaled) >= 9.2e18)
        return v;
    return std::trunc(scaled) / 100.0;
}

namespace {

std::int32_t roundOrZero(double v)
{
    // The limit lies just below the largest int32 (2147483647), which keeps the cast below in
    // range; anything beyond it counts as 0, not as the nearest limit.
    if (!std::isfinite(v) || std::fabs(v) > 2.1e9)
        return 0;
    return static_cast<std::int32_t>(Round(v));
}

// Elapsed milliseconds of a group of figures, for the log lines.
QString took(QElapsedTimer& timer)
{
    // restart returns the time since the previous call and starts again from zero, so each log
    // line covers its own group of figures and not the running total.
    const qint64 ms = timer.restart();
    return QString::number(ms);
}

} // namespace

// Fills a local record and leaves FDBPosition alone, which is why it takes no live-row lock.
// Totals cover begin to end, momentary values are taken at end, and log may be nullptr.
RyufdbPositionFields TyufTransponderData::CalcLiveSnapshot(std::int32_t begin, std::int32_t end,
                                                           std::int32_t timeFrame, bool useIndexes, bool teamInfo,
                                                           std::int64_t tag, QStringList* log, bool withoutMaxima)
{
    QElapsedTimer timer;
    timer.start();
    auto addLog = [log](const QString& line) {
        if (log)
            log->append(line);
    };
    RyufdbPositionFields row;
    addLog(QString::number(tag) + QStringLiteral(" - ") + FAthleteName + QStringLiteral(" Create DBPosition took: ") +
           took(timer));

    // Static properties.
    row.FTpID = FTPid;
    row.FTransponderRole = static_cast<std::int32_t>(FRole);
    row.FTimestampMS = end;
    // The player id as GetPlayerID gives it, read without storing it (callers on several threads).
    row.FPlrID = FDBTransponder ? FDBTransponder->FPlrID() : FPlayerID;
    row.FVestID = FVestID;
    row.FAntennaID = FAntenna1ID;
    row.FAthleteName = FAthleteName;
    row.FAthleteColor = FAthleteColor;
    row.FAthleteMaxSpeed = FAthleteMaxSpeed;
    row.FAthleteMaxAccel = FAthleteMaxAcceleration;
    row.FAthleteMaxDecel = FAthleteMaxDeceleration;
    row.FAthleteMaxHB = FAthleteMaxHeartbeat;
    row.FShirtNumber = FShirtNumber;
    addLog(QStringLiteral("Assign static properties took: ") + took(timer));

    // Position, speed, acceleration.
    RyufCalculatedPosition pos;
    // The flag only selects the source of position, speed and acceleration; heart rate, distance
    // and the maxima go through the index calls either way.
    if (useIndexes) {
        pos = IndexPosition(end);
        row.FSpeed = RoundLiveValue(indexSpeed(end));
        row.FAcceleration = RoundLiveValue(indexAcceleration(end));
    } else {
        pos = calcPosition(end);
        row.FSpeed = RoundLiveValue(calcSpeed(end, 0));
        row.FAcceleration = RoundLiveValue(calcAcceleration(end));
    }
    row.Fx_pos = pos.XinM;
    row.Fy_pos = pos.YinM;
    row.Fz_pos = pos.ZinM;
    addLog(QStringLiteral("calculate pos, speed, accel took: ") + took(timer));

    // Totals of the period.
    row.FHeartbeat = RoundLiveValue(indexHeartbeat(end));
    // Distance covered in one time frame at the current speed, so the speed must be set first. It
    // uses the already rounded speed: 5.25 m/s over 100 ms gives 0.525 m.
    row.FDistDeltaInM = row.FSpeed * timeFrame / 1000.0;
    row.FDistanceInM = RoundLiveValue(indexDistance(begin, end));
    row.FHIDinM = RoundLiveValue(calcHIDinM(begin, end));
    row.FAccelerations = calcNumberAccelPerCategory(row.FAccelArray, begin, end, 0);
    row.FDecelerations = calcNumberDecelPerCategory(row.FDecelArray, begin, end, 0);
    row.FSprints = calcNumberSprintsPerCategory(row.FSprintsArray, begin, end, 0);
    row.FSpeedIndex = calcSpeedIndex(begin, end);
    row.FSpeedDistribute = calcSpeedDistValue(begin, end);
    // When skipped, the field keeps the value the new record started with; the heart rate maximum
    // further down follows the same switch.
    if (!withoutMaxima)
        row.FSpeedMaxValue = indexMaxSpeed(begin, end);
    addLog(QStringLiteral("Dist, HID, etc: ") + took(timer));

    // Zone distributions and indexes.
    row.FAccelIndex = calcAccelIndex(begin, end);
    row.FAccelDistribute = calcAccelDistValue(begin, end);
    row.FDecelIndex = calcDecelIndex(begin, end);
    row.FDecelDistribute = calcDecelDistValue(begin, end);
    row.FHRIndex = calcHeartIndex(begin, end);
    row.FHeartbeatHITimeMS = calcHIHBTime(begin, end);
    row.FHeartDistribute = calcHeartDistValue(begin, end);
    if (!withoutMaxima)
        row.FHeartbeatMaxValue = indexMaxHeartbeat(begin, end);
    addLog(QStringLiteral("Distribute took: ") + took(timer));

    // Fatigue (whole percent, halves to even).
    row.FFatigueIndex = roundOrZero(calcFatigueTotal(end));
    row.FFitnessIndex = roundOrZero(calcFatigueChronical(end));
    // Rounded before the subtraction: 82.5 becomes 82 and gives 18. A value that is not finite
    // counts as 0 and so gives 100.
    row.FExertionIndex = 100 - roundOrZero(calcFatigueTemp(end));
    addLog(QStringLiteral("Fatique took: ") + took(timer));

    row.FNumberIcehockeyShifts = calcNumberIcehockeyShifts(begin, end);
    row.FAvgTOIShiftInMS = calcAvgTOIPerShift(begin, end);
    addLog(QStringLiteral("Shifts, TOI accel took: ") + took(timer));

    // Activity and team.
    row.FActive = calcFrequency(end) > 0.1;
    // -2 stays when no team is found: team info not requested, no game at end, no membership or
    // role, or a lookup that raised. Otherwise -1 is the ball, 2 a referee, 0 and 1 the teams, 3
    // and 4 their goalkeepers.
    row.FTeamID = -2;
    row.FPlayerRole = FPlayerRole;
    if (teamInfo) {
        // A failing game lookup costs only the team details; the figures above are kept and the
        // error goes to the log.
        try {
            if (FRole == roleBall) {
                row.FTeamID = -1;
            } else if (FRole == roleReferee) {
                row.FTeamID = 2;
            } else if (IyufDatasetGroupServices* groups = FDataSet ? FDataSet->GroupServices() : nullptr) {
                IyufGameServices* game = groups->GameByTime(end);
                // At least one team is required because GetTeam(0) is used below to tell the teams
                // apart.
                if (game && game->GetTeamCount() >= 1) {
                    TyufGroup* team = game->GetTeamByMember(FTPid);
                    std::int32_t role = 0;
                    if (team && groups->GroupMemberRole(team, FTPid, role)) {
                        // The role held in the team at this game replaces the transponder's own
                        // role set above.
                        row.FPlayerRole = role;
                        const bool keeper = role == plrGoalkeeper_;
                        // Only the first team is compared; membership in any other team counts as
                        // the second.
                        if (team == game->GetTeam(0))
                            row.FTeamID = keeper ? 3 : 0;
                        else
                            row.FTeamID = keeper ? 4 : 1;
                    }
                }
            }
        } catch (const std::exception& e) {
            addLog(QStringLiteral("Error GameInfo: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            addLog(QStringLiteral("Error GameInfo: unknown error"));
        }
    }
    addLog(QStringLiteral("GameInfo took: ") + took(timer));
    return row;
}

// Gives the caller a row of its own, so no lock is needed. Without a factory or a row it returns
// nullptr before calculating anything.
std::unique_ptr<IyufdbPosition> TyufTransponderData::CalcLiveDataNewRow(std::int32_t begin, std::int32_t end,
                                                                        std::int32_t timeFrame, bool useIndexes,
                                                                        bool teamInfo, std::int64_t tag)
{
    std::unique_ptr<IyufdbPosition> row = FFactories ? FFactories->createDBPosition(FSession->GetDtsID(), FTPid)
                                                        : nullptr;
    if (!row)
        return nullptr;
    QStringList log;
    row->Fields() = CalcLiveSnapshot(begin, end, timeFrame, useIndexes, teamInfo, tag, &log);
    for (const QString& line : log)
        row->AddLog(line);
    return row;
}

// Refreshes the one row the transponder owns; the next call overwrites that same row, and callers
// must not free it.
IyufdbPosition* TyufTransponderData::CalcLiveData(std::int32_t begin, std::int32_t end, std::int32_t timeFrame,
                                                  bool useIndexes, bool teamInfo, std::int64_t tag)
{
    QStringList log;
    // Calculated before the lock is taken, so other callers wait only for the row to be replaced,
    // not for the whole calculation.
    RyufdbPositionFields snapshot = CalcLiveSnapshot(begin, end, timeFrame, useIndexes, teamInfo, tag, &log);
    std::lock_guard<TyufRankedMutex> lock(FLiveRowSection);
    // Created on first use and under the lock, so two simultaneous first calls cannot create two
    // rows.
    if (!FDBPosition && FFactories)
        FDBPosition = FFactories->createDBPosition(FSession->GetDtsID(), FTPid);
    if (!FDBPosition)
        return nullptr;
    FDBPosition->Fields() = std::move(snapshot);
    for (const QString& line : log)
        FDBPosition->AddLog(line);
    return FDBPosition.get();
}

// Returns 1 when a summary was prepared and 0 when none was due.
std::int32_t TyufTransponderData::SendSummaryData()
{
    if (GetPlayerID() == 0 || !FSession)
        return 0;
    const std::int32_t duration = FSession->DurationInMS();
    const std::int32_t frame = FSpeedFrameInterval;
    // Limits how often a summary goes out. With a frame of 200, a duration of 10000 stores 8801,
    // and the next summary is due once the duration exceeds 10600.
    if (duration < 2 * frame + 1998 || FLiveSendSummaryDataTS >= duration + frame - 1999)
        return 0;
    const std::int32_t t = duration - frame - 999;
    FLiveSendSummaryDataTS = t;
    if (t <= 0)
        return 0;
    const std::int32_t slot = FLiveDBPositionTimeStamp / 100;
    // The slot comes from FLiveDBPositionTimeStamp, 100 ms per slot (12345 is slot 123), while the
    // heart rate is taken at t. A slot outside the samples gives 0 m.
    const double distance =
        slot >= 0 && slot < Sample10HzCount() ? Sample10HzConst(slot).CumDistanceInMM / 1000.0 : 0.0;
    const std::int32_t heartRate = roundOrZero(calcHeartbeat(t, false));
    if (FNotices)
        FNotices->SendSummary(FTPid, distance, heartRate, 0, 0, 0, 0.0, 0.0, 0.0, 0, 0);
    return 1;
}

} // namespace yuf
