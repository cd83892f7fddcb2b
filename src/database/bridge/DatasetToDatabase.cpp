/*
 * Moves data between the session model and the database tables. AddAnalyzed does the main work: it
 * gathers one flat row from the calculation's result objects, posts it through
 * TyufdbDatasetAnalyzing to obtain the result id, then writes the child rows under that id. Result
 * objects may be null and many count only when their calculation type was requested, so absent
 * results leave their fields untouched. A running step number ties a failure to the part that was
 * being written. The athlete copy goes the other way, from a stored row onto a transponder and its
 * group members.
 */
#include "database/bridge/DatasetToDatabase.h"

#include "database/athlete/Players.h"
#include "database/bridge/DatasetProperties.h"
#include "database/results/AccelActions.h"
#include "database/results/CalculationResults.h"
#include "database/results/DatasetAnalyzing.h"
#include "model/dataset/Dataset.h"
#include "shared/thread/CrashReport.h"
#include "shared/types/MathSupport.h"

#include <QBuffer>

namespace yuf {

// ---------------------------------------------------------------- athletes onto transponders

void PlayerToTransponder(const TyufdbPlayer& aPlayer, TyufTransponderData& aTransponder,
                         TyufNameRepresenting aNameRepresenting)
{
    TyufTransponderData& t = aTransponder;
    t.SetShirtNumber(aPlayer.ShirtNumber());
    t.SetAthleteMaxAcceleration(aPlayer.MaxAcceleration());
    t.SetAthleteName(aPlayer.AthleteName(aNameRepresenting));
    t.SetAthleteMaxHeartbeat(aPlayer.MaxHeartbeat());
    t.SetAthleteCategory(aPlayer.Category());
    t.SetAthleteWeight(aPlayer.LastWeight());
    t.SetAthleteMaxSpeed(aPlayer.MaxSpeed());
    t.SetAthleteRecon(aPlayer.Recon());
    t.SetAthleteColor(aPlayer.DefaultColor());
    t.SetAthleteHeight(aPlayer.LastHeight());
    t.SetAthletePreferredArm(aPlayer.PreferredArm());
    // An empty system id is skipped so that one already on the transponder is not blanked.
    if (!aPlayer.SystemID().isEmpty())
        t.SetSystemID(aPlayer.SystemID());
    // Role 0 stands for no role. A transponder with role 3 keeps it even if the athlete has 5, and
    // the return also skips the group members below, so they are filled only when the
    // transponder's own role was just set.
    if (t.PlayerRole() != 0 || aPlayer.Role() == 0)
        return;
    t.SetPlayerRole(aPlayer.Role());
    // A transponder without a dataset, or with an owner of another type, gets the role on itself
    // only, as there are no groups to go through.
    auto* ds = dynamic_cast<TyufDataset*>(t.DataSet());
    if (!ds)
        return;
    // Each group can give the same transponder a different role, so the members are tested one by
    // one and a role set in a group survives. The null test has to come first because a group need
    // not contain this transponder.
    for (std::int32_t i = 0; i < ds->getGroupCount(); ++i)
        if (TyufGroupMember* m = ds->getGroup(i)->GetMemberByTransponderID(t.TPid()); m && m->Role() == 0)
            m->SetRole(aPlayer.Role());
}

// ---------------------------------------------------------------- properties

void TyufDatasetToDatabase::SavePropertiesToDB(TyufDatabase* aDatabase, TyufDataset& aDataset, bool aOverwriteDBValues)
{
    // The flag is inverted on the way: overwriting the database values means saving without the
    // file check, so aOverwriteDBValues = false calls Save with true.
    TyufdbDatasetProperties writer(aDatabase);
    writer.Save(aDataset, !aOverwriteDBValues);
}

void TyufDatasetToDatabase::InitAnalyzing(TyufDatabase* aDatabase, std::int32_t aDBDtsID, std::int32_t aAnalyzeID)
{
    // The writer is built here without an analysis id, unlike in AddAnalyzed; the id goes directly
    // into the date update.
    TyufdbDatasetAnalyzing writer(aDatabase, aDBDtsID);
    writer.UpdateAnalysedDate(aDBDtsID, aAnalyzeID);
}

// ---------------------------------------------------------------- one analysis

void TyufDatasetToDatabase::SaveGameSpeedToDatabase(TyufdbDatasetAnalyzing& lAnalyzing, std::int32_t aTaID,
                                                     const IyufCalculationResults& aCalculation)
{
    // Without these results no game-speed row is written for the result at all, not rows of zeros.
    // The three values share the result id and are told apart by their gst kind.
    const IyufMIPInfoResults* mip = aCalculation.MIPInfo();
    if (!mip)
        return;
    lAnalyzing.AddGameSpeed(aTaID, gstDistance, mip->GameSpeedResultDistance());
    lAnalyzing.AddGameSpeed(aTaID, gstHid, mip->GameSpeedResultHID());
    lAnalyzing.AddGameSpeed(aTaID, gstAccelDecel, mip->GameSpeedResultAccelDecel());
}

namespace {

// The index value of a zone (its weighted minutes) and its share of the whole set's index.
void addZoneBins(TyufdbDatasetAnalyzing& w, std::int32_t aTaID, TyufBinKind aKind, TyufZoneClass aClass,
                 std::int32_t aCount, double aSetIndex, const std::function<RyufZoneBin(std::int32_t)>& aBin)
{
    // Worked example: 120000 ms in a zone of weight 1.5 gives 120000 * 1.5 / 60000 = 3.0, and with
    // a set index of 12 a share of 25 percent. The zone number stored is the zero-based loop
    // index.
    for (std::int32_t i = 0; i < aCount; ++i) {
        const RyufZoneBin b = aBin(i);
        const double value = b.CumTimeInMS * b.Weight / 60000.0;
        // A set index of 0.0001 or less gives share 0, which avoids a division by zero for a set
        // without any load.
        const double share = aSetIndex > 0.0001 ? value * 100.0 / aSetIndex : 0.0;
        w.AddBin(aTaID, aKind, aClass, i, b.CumDistInMM, b.CumTimeInMS, b.Count, value, share);
    }
}

// A null set writes no bins. The lambda holds the bare pointer, which is enough because it runs
// only during this call.
void addSpeedBins(TyufdbDatasetAnalyzing& w, std::int32_t aTaID, const IyufSpeedInfoResults* aSpeed, TyufZoneClass aClass)
{
    if (aSpeed)
        addZoneBins(w, aTaID, binSpeed, aClass, aSpeed->BinCount(), aSpeed->Index(),
                    [aSpeed](std::int32_t i) { return aSpeed->GetSpeedBin(i); });
}

// Flattens one sprint into the row form that AddSprint takes, converting units on the way; the
// caller supplies the result id and the zero-based number.
RyufdbSprintRow sprintRow(std::int32_t aTaID, std::int32_t aNr, const RSprintBin& s)
{
    RyufdbSprintRow r;
    r.TaID = aTaID;
    r.SprintNr = aNr;
    r.BeginInMS = s.StartTimeInMS;
    r.EndInMS = s.EndTimeInMS;
    r.DurationInMS = s.DurationInMS();
    // Dividing by 1000.0 keeps the fraction, so 23450 mm becomes 23.45 m.
    r.DistanceInM = s.SprintDistanceInMM / 1000.0;
    r.HIDinM = s.HIDDistanceInMM / 1000.0;
    r.MaxSpeedInMS = s.MaxSpeedMS;
    r.MaxAccelInMS = s.MaxAccelerationMS2;
    r.SprintIndex = s.SpeedIndex;
    r.SprintCategory = s.SprintCategory;
    r.CumDistStartInM = s.CumDistanceStartInM;
    r.InitPossession = s.StartPossession ? 1 : 0;
    r.TimePossessionInMS = s.DurationPossessionInMS;
    r.TimeOpponentInMS = s.DurationOpponentInMS;
    // The field positions go into whole-metre columns, so a start at 12.2 m is kept as 12; the
    // exact position cannot be recovered from the row.
    r.StartPosXinM = RoundClamped<std::int32_t>(s.StartPosXinM);
    r.StartPosYinM = RoundClamped<std::int32_t>(s.StartPosYinM);
    r.EndPosXinM = RoundClamped<std::int32_t>(s.EndPosXinM);
    r.EndPosYinM = RoundClamped<std::int32_t>(s.EndPosYinM);
    r.StartZone = s.StartFieldZone;
    r.EndZone = s.EndFieldZone;
    // Radians to whole degrees: pi / 2 becomes 90.
    r.DirectionDeg = RoundClamped<std::int32_t>(s.DirectionRAD * 180.0 / cPi);
    // The length is passed along, so the conversion does not depend on a terminating zero in the
    // text.
    r.DirectionTxt = QString::fromLatin1(s.DirectionText().data(), qsizetype(s.DirectionText().size()));
    r.InitClockRunning = s.InitClockRunning;
    r.TimeOnField = s.OnFieldTime;
    r.TimeEffective = s.EffectiveTime;
    r.RepeatSprintNr = s.RepeatedSprintNr;
    return r;
}

// One loop serves accelerations and decelerations: aAdd is a pointer to the collector's own add
// method, and aAction fetches the action by index. Both add methods therefore have to accept the
// same argument list in the same order.
template <class Collector, class Add>
void storeActions(Collector& aCollector, std::int32_t aTaID, std::int32_t aCount,
                  const std::function<RyufAcceleration(std::int32_t)>& aAction, Add aAdd)
{
    for (std::int32_t i = 0; i < aCount; ++i) {
        const RyufAcceleration a = aAction(i);
        (aCollector.*aAdd)(aTaID, i, a.StartTimeInMS, a.EndTimeInMS, a.DurationInMS(), a.DistanceInMM / 1000.0,
                           a.MaxSpeed, a.MinSpeed, a.MaxAcceleration, a.SpeedIndex, a.Category, a.CumDistAtStart,
                           a.InitClockRunning, a.OnFieldTime, a.EffectiveTime);
    }
    // Called once after the loop rather than per action, and also when aCount is 0.
    aCollector.Store();
}

// The role of the analysed transponder in the analysed group, 0 without group or member.
std::int32_t roleOf(IyufCalculationResults& c)
{
    // Any missing link in the chain from calculation to transponder to dataset to group turns the
    // later pointers into null, so a single test at the end covers them all.
    IyufTransponderData* t = c.Transponder();
    TyufTransponderData* data = t ? t->GetTransponderObject() : nullptr;
    auto* ds = data ? dynamic_cast<TyufDataset*>(data->DataSet()) : nullptr;
    TyufGroup* group = ds ? ds->getGroupByID(c.GroupID()) : nullptr;
    std::int32_t role = 0;
    // ds needs no test of its own, since group can only be non-null when ds is. The role is used
    // only if the lookup reports success.
    if (group && ds->GroupMemberRole(group, c.TransponderID(), role))
        return role;
    return 0;
}

} // namespace

std::int32_t TyufDatasetToDatabase::AddAnalyzed(TyufDatabase* aDatabase, IyufCalculationResults& c)
{
    // Declared outside the try so that the handler can read it. It is raised before each part
    // starts, so its value names the part that was running when an exception came.
    std::int32_t step = 1;
    try {
        // Built inside the try, so a failure while setting up the writer is reported as step 1.
        TyufdbDatasetAnalyzing w(aDatabase, c.DtsID(), c.AnalyseID());
        const TyufCalculationTypes types = c.CalculationTypes();

        step = 2;
        RyufdbAnalyzedRow r;
        r.TPid = c.TransponderID();
        r.ExrID = c.ExerciseID();
        r.PrtID = c.PartID();
        r.GrpID = c.GroupID();
        r.PlrRole = roleOf(c);
        // The row has room for one set of speed totals. The absolute set wins when both zone
        // classes were analysed; the relative one is used only when neither absolute nor both was
        // chosen. The same pointer supplies the fatigue rows in step 5.
        const IyufSpeedInfoResults* speed =
            c.SpeedZone() == zoneAbsolute || c.SpeedZone() == zoneBoth ? c.GetSpeedInfoAbs() : c.GetSpeedInfoRel();
        if (speed) {
            r.DistanceInMM = speed->DistanceInMM();
            r.TotalTimeMS = speed->TotalTimeInMS();
            r.SpeedIndex = speed->Index();
            r.SpeedAvg = speed->GetAvgSpeed();
            r.SpeedMax = speed->MaxSpeed();
            r.FifaSpeed = speed->MaxFifaSpeed();
        }
        // The totals are taken whenever heart results exist, while the heart-rate bins in step 16
        // also require calcHeartInfo.
        if (const IyufHeartInfoResults* heart = c.GetHeartInfo()) {
            r.HRIndex = heart->Index();
            r.HBTimeMS = heart->TotalTimeInMS();
            r.HIHBTimeInMS = heart->HITimeInMS();
            r.HBEnd = heart->HBEndPart();
            r.HB1Min = heart->HBEnd1Min();
            r.HB2Min = heart->HBEnd2Min();
            r.HR1Min = heart->Recovery1Min();
            r.HR2Min = heart->Recovery2Min();
            r.HBAvg = heart->Average();
            r.HBMax = heart->MaxHB();
        }
        if (const IyufAccelInfoResults* accel = c.GetAccelInfo()) {
            r.AccelIndex = accel->AccelIndex();
            r.DecelIndex = accel->DecelIndex();
            r.AccelMax = accel->MaxAccel();
            r.DecelMax = accel->MaxDecel();
        }
        // A type that was not requested makes the pointer null, which also suppresses the single
        // sprints in step 6. With zero sprints the maxima and averages below stay untouched.
        const IyufSprintActResults* sprints = types.contains(calcSprintAct) ? c.GetSprintAct() : nullptr;
        if (sprints && sprints->SprintCount() > 0) {
            r.SprintCount = sprints->SprintCount();
            r.SprintMaxSpeed = sprints->GetMaxSpeed();
            r.SprintAvgMaxSpeed = sprints->GetAvgMaxSpeed();
            r.SprintAvgMaxAcc = sprints->GetAvgMaxAccel();
            r.SprintIndexSum = sprints->GetSprintIndexSum();
            r.SprintIndexAvg = sprints->GetSprintIndexAvg();
            r.HIDistanceInMM = sprints->GetHIDistance();
            r.HIDPossInMM = sprints->GetHIDPossession();
        }
        // Kept for steps 13 and 14, which write the single actions behind these counts.
        const IyufAccelActivityResults* actions = types.contains(calcAccelAct) ? c.GetAccelActivity() : nullptr;
        if (actions) {
            r.AccelCount = actions->AccelerationCount();
            r.DecelCount = actions->DecelerationCount();
            r.AccelMaxAcc = actions->MaxAcceleration();
            r.AccelAvgMaxAcc = actions->AvgMaxAccel();
            r.DecelMaxAcc = actions->MaxDeceleration();
            r.DecelAvgMaxAcc = actions->AvgMaxDecel();
        }
        const IyufEnergyResults* energy = types.contains(calcEnergy) ? c.Energy() : nullptr;
        if (energy) {
            r.EnergyJ = RoundClamped<std::int32_t>(energy->GetEnergyInJ());
            r.PowerWkG = energy->PowerWkg();
        }
        if (const IyufMechanicalPowerResults* p = c.MechanicalPower(); p && types.contains(calcMechanicalPower)) {
            r.PMechAccel = p->TotalValueAccel();
            r.PMechDecel = p->TotalValueDecel();
        }
        if (const IyufHMLDistanceResults* h = c.HMLDistance(); h && types.contains(calcHMLDistance))
            r.HMLDistanceM = h->GetTotalDistanceInM();
        if (const IyufAngularVelocityResults* a = c.AngularVelocity(); a && types.contains(calcAngularVelocity)) {
            r.AVILeft = a->ValueLeft();
            r.AVIRight = a->ValueRight();
        }
        // Unlike the sprints, these depend on no calculation type: whatever the calculation
        // returns is counted here and written out in step 6.
        const IyufRepeatedSprintsResults* repeated = c.RepeatedSprints();
        r.RepeatedSprintCount = repeated ? repeated->Count() : 0;
        if (const IyufETLResults* etl = c.GetETL())
            r.ETLIndex = etl->Index();
        if (const IyufCoveredAreaResults* area = c.GetCovertArea()) {
            r.CovertArea = area->SquareMeters();
            r.MinXPos = area->MinXPosInMM();
            r.MaxXPos = area->MaxXPosInMM();
            r.MinYPos = area->MinYPosInMM();
            r.MaxYPos = area->MaxYPosInMM();
        }
        if (const IyufDistanceInfoResults* d = c.GetDistanceInfo())
            r.DistPossInMM = d->GetDistancePossessionMM();
        r.BadData = c.BadData();
        r.BadHB = c.BadHB();
        r.BMLQHipLeft = c.GetBMLQHipLeftAngVelIndex();
        r.BMLQHipRight = c.GetBMLQHipRightAngVelIndex();
        r.BMLQKneeLeft = c.GetBMLQKneeLeftAngVelIndex();
        r.BMLQKneeRight = c.GetBMLQKneeRightAngVelIndex();

        step = 3;
        // The child rows below are keyed by this id, so the parent row has to be posted before any
        // of them.
        const std::int32_t taID = w.Add(r);
        if (taID == 0)
            return 0;

        step = 4;
        if (const IyufHeatmapResults* heatmap = c.GetHeatmap(); heatmap && heatmap->GetHasPicture()) {
            // QBuffer reads from this array without owning it, so the local has to outlive the
            // device; declaring it first ensures that. The device must be open for reading before
            // it is handed on.
            QByteArray image = heatmap->HeatmapImage();
            QBuffer device(&image);
            device.open(QIODevice::ReadOnly);
            w.AddHeatmap(taID, device, heatmap->MetaData());
        }

        step = 5;
        // Both sets are stored when present, each marked with its zone class, although only one of
        // them supplied the totals in the row.
        addSpeedBins(w, taID, c.GetSpeedInfoAbs(), zoneAbsolute);
        addSpeedBins(w, taID, c.GetSpeedInfoRel(), zoneRelative);
        if (speed)
            for (std::int32_t i = 0; i < speed->FatigueCount(); ++i)
                w.AddFatigue(taID, i, speed->FatigueTimeInMS(i), speed->FatigueDistanceInMM(i), speed->FatigueIndex(i));

        step = 6;
        // This call is made whether or not there are sprints; the loop adds rows only when they
        // were requested. The same pattern returns for the other Init calls below.
        w.InitSprints(taID);
        if (sprints)
            for (std::int32_t i = 0; i < sprints->SprintCount(); ++i)
                w.AddSprint(sprintRow(taID, i, sprints->GetSprint(i)));
        w.InitRepeatedSprints(taID);
        if (repeated)
            for (std::int32_t i = 0; i < repeated->Count(); ++i) {
                const RyufRepeatedSprint b = repeated->GetItem(i);
                // These rows carry the number from the result itself, not the loop index used for
                // the sprints.
                w.AddRepeatedSprints(taID, b.Number, b.BeginInMS, b.EndInMS, b.DurationInMS, b.SprintCount,
                                     b.AvgMaxSpeed, b.AvgSprintDurationInMS, b.AvgTimeBetweenInMS);
            }

        step = 7;
        SaveGameSpeedToDatabase(w, taID, c);

        step = 8;
        w.InitIHA(taID);
        step = 9;
        if (const IyufIcehockeyActionsResults* iha = c.GetIcehockeyActions(); iha && types.contains(calcIceHockeyActions))
            for (std::int32_t i = 0; i < iha->ActionCount(); ++i) {
                const RIcehockeyAction a = iha->GetIcehockeyAction(i);
                // Action numbers start at 1 here, while sprints, accelerations and decelerations
                // start at 0.
                w.AddIHA(taID, i + 1, a.BeginInMS, a.EndInMS, a.DurationInMS, a.MaxSpeed, a.MaxAccel, 0, a.DistanceInM,
                         a.Category, a.InitClockRunning, a.TimeOnFieldMS, a.TimeEffectiveMS);
            }

        step = 10;
        w.InitIHS(taID);
        step = 11;
        if (const IyufIcehockeyShiftsResults* ihs = c.GetIcehockeyShifts(); ihs && types.contains(calcIceHockeyShifts))
            for (std::int32_t i = 0; i < ihs->ShiftCount(); ++i) {
                const RyufIcehockeyShiftResult s = ihs->GetIcehockeyShift(i);
                // The loop index and the shift's own number are both stored, so the two need not
                // agree.
                w.AddIHS(taID, i, s.ShiftNr, s.Direction, s.BeginInMS, s.EffectiveDurationInMS, s.AbsoluteDurationInMS,
                         s.GameTimeInMS);
            }

        step = 12;
        w.InitAccel(taID);
        step = 13;
        if (actions) {
            // Accelerations and decelerations go through their own collectors on the same
            // database, not through the writer w. Each collector lives only for its block.
            TyufdbAccelerations accelerations(aDatabase);
            storeActions(accelerations, taID, actions->AccelerationCount(),
                         [actions](std::int32_t i) { return actions->GetAcceleration(i); },
                         &TyufdbAccelerations::AddAcceleration);
        }
        // The step is still 13 here, so a failure in this call is reported under the same number
        // as the accelerations.
        w.InitDecel(taID);
        step = 14;
        if (actions) {
            TyufdbDecelerations decelerations(aDatabase);
            storeActions(decelerations, taID, actions->DecelerationCount(),
                         [actions](std::int32_t i) { return actions->GetDeceleration(i); },
                         &TyufdbDecelerations::AddDeceleration);
        }

        step = 15;
        // Power bins bring their index value and percentage ready-made, so they bypass
        // addZoneBins. They are filed under zoneAbsolute in every case.
        if (energy)
            for (std::int32_t i = 0; i < energy->PowerBinCount(); ++i) {
                const RPowerBin b = energy->GetPowerBin(i);
                w.AddBin(taID, binPower, zoneAbsolute, i, b.DistInMM, b.TimeInMS, b.Count, b.IndexValue, b.IndexPerc);
            }

        step = 16;
        if (const IyufHeartInfoResults* heart = c.GetHeartInfo(); heart && types.contains(calcHeartInfo))
            addZoneBins(w, taID, binHeartbeat, c.HeartRateZone(), heart->BinCount(), heart->Index(),
                        [heart](std::int32_t i) { return heart->GetBin(i); });

        // Fetched once for steps 17 and 18. Deceleration bins are written only when the result
        // says they are split from the acceleration bins.
        const IyufAccelInfoResults* accel = types.contains(calcAccelInfo) ? c.GetAccelInfo() : nullptr;
        step = 17;
        if (accel)
            addZoneBins(w, taID, binAcceleration, c.AccelZone(), accel->AccelBinCount(), accel->AccelIndex(),
                        [accel](std::int32_t i) { return accel->GetAccelBin(i); });
        step = 18;
        if (accel && accel->SplitDecelBins())
            addZoneBins(w, taID, binDeceleration, c.AccelZone(), accel->DecelBinCount(), accel->DecelIndex(),
                        [accel](std::int32_t i) { return accel->GetDecelBin(i); });

        step = 19;
        // Impact rows need both types: calcAccelInfo opens this block and calcImpact admits the
        // rows, which are numbered from 1.
        if (types.contains(calcAccelInfo)) {
            w.InitImpacts(taID);
            if (const IyufImpactsResults* impacts = c.Impacts(); impacts && types.contains(calcImpact))
                for (std::int32_t i = 0; i < impacts->Count(); ++i) {
                    const RyufImpactResult m = impacts->GetImpact(i);
                    w.AddImpacts(taID, i + 1, m.StartInMS, m.EndInMS, m.MinImpact, m.MaxImpact, m.MinSpeed, m.MaxSpeed,
                                 m.Category);
                }
        }
        return 0;
    } catch (const std::exception& e) {
        // The error ends here and the caller sees only the step number, so the message text
        // survives solely in the crash report. Exceptions not derived from std::exception pass
        // through to the caller.
        silentCrashReport(QStringLiteral("TyufDatasetToDatabase.AddAnalyzed: step %1: %2")
                              .arg(step)
                              .arg(QString::fromUtf8(e.what())));
        return step;
    }
}

} // namespace yuf
