/*
 * Implements the smaller objects that are stored with a group: its members, its visualisations,
 * its laps and its stored team calculation. Members and visualisations skip unchanged values in
 * their setters and report real changes through the dataset, staying silent without one. The
 * streams carry no field names, so each write method and its reader must keep the same order.
 * Writing produces a single layout, while reading of all but the laps depends on the version
 * passed in and skips or replaces what older versions lack.
 */
#include "model/group/GroupItems.h"

#include "model/group/Group.h"
#include "model/seams/SessionServices.h"
#include "model/transponder/TransponderData.h"

#include <QString>

#include <algorithm>

namespace yuf {

// ---- TyufGroupMember ------------------------------------------------------------------------------

TyufGroupMember::TyufGroupMember(TyufGroup* aGroup, std::int32_t aTransponderID, bool)
    : FGroup(aGroup), FTransponderID(aTransponderID)
{
}

// Looked up on each call and not cached, so the member follows changes in the dataset. Callers
// must expect null, for one when the member has no group or the group no dataset.
TyufTransponderData* TyufGroupMember::GetTransponder() const
{
    IyufDatasetGroupServices* ds = FGroup ? FGroup->Dataset() : nullptr;
    return ds ? ds->GetTransponderByTP(FTransponderID) : nullptr;
}

// The transponder's own value takes precedence; the stored ID is the fallback for when the dataset
// cannot supply the transponder.
std::uint16_t TyufGroupMember::GetAntennaID() const
{
    if (TyufTransponderData* tp = GetTransponder())
        return tp->Antenna1ID();
    return FAntennaID;
}

void TyufGroupMember::notifyGroup()
{
    if (FGroup && FGroup->Dataset())
        FGroup->Dataset()->notifyGroupChanged(FGroup);
}

// The early return for an equal value, found in all these setters, keeps repeated assignments from
// raising group notices.
void TyufGroupMember::SetRole(std::int32_t v)
{
    if (v == FRole)
        return;
    FRole = v;
    notifyGroup();
}

void TyufGroupMember::SetBeginTime(std::int32_t v)
{
    if (v == FBeginTime)
        return;
    FBeginTime = v;
    // Both values are cleared when the member's time span changes, and before the notice goes out,
    // so that listeners do not see old values beside the new span. SetEndTime does the same.
    FMIPPeakoutput_ = 0;
    FMIPStamina_ = 0;
    notifyGroup();
}

void TyufGroupMember::SetEndTime(std::int32_t v)
{
    if (v == FEndTime)
        return;
    FEndTime = v;
    FMIPPeakoutput_ = 0;
    FMIPStamina_ = 0;
    notifyGroup();
}

void TyufGroupMember::SetSetupPosition(std::int32_t v)
{
    if (v == FSetupPosition)
        return;
    FSetupPosition = v;
    notifyGroup();
}

void TyufGroupMember::SetBadData(bool v)
{
    if (v == FBadData)
        return;
    FBadData = v;
    notifyGroup();
}

void TyufGroupMember::SetBadHB(bool v)
{
    if (v == FBadHB)
        return;
    FBadHB = v;
    notifyGroup();
}

// Takes over the settings but not the identity: transponder ID, antenna ID, game team and the two
// FMIP values stay as they are. The direct assignments bypass the setters, so one call raises at
// most one notice.
void TyufGroupMember::AssignFromOther(const TyufGroupMember& o)
{
    FRole = o.FRole;
    FBeginTime = o.FBeginTime;
    FEndTime = o.FEndTime;
    FSetupPosition = o.FSetupPosition;
    FBadData = o.FBadData;
    SetBadHB(o.FBadHB);
}

void TyufGroupMember::writeToStream(BinaryWriter& w, bool)
{
    // Brings the stored antenna ID up to date before it is written, which is why this method is
    // not const. Without a transponder the last known ID is written.
    if (TyufTransponderData* tp = GetTransponder())
        FAntennaID = tp->Antenna1ID();
    w.i32(FTransponderID);
    w.i32(FRole);
    w.i32(FBeginTime);
    w.i32(FEndTime);
    w.i32(FSetupPosition);
    w.boolean(FBadData);
    w.boolean(FBadHB);
    w.u16(FAntennaID);
    w.i32(FGameTeamID);
    w.i32(FMIPPeakoutput_);
    w.i32(FMIPStamina_);
}

// Smallest number of bytes a member record of version v can take; it must follow every change to
// readFromStream. A record with none of the later additions has 4 + 1 + 8 = 13 bytes, the layout
// written above 36. A stored calculation counts with its flag byte alone, as its length is not
// known.
std::size_t TyufGroupMember::minRecordSize(std::int32_t v)
{
    std::size_t n = 4 + (v >= cGroupVersionWithMemberRecords ? 4 : 1) + 8;
    if (v >= cGroupVersionWithMemberSetupPosition)
        n += 4;
    if (v >= cGroupVersionWithMemberBadData)
        n += 1;
    if (v >= cGroupVersionWithMemberBadHB)
        n += 1;
    if (v >= cGroupVersionWithMemberAntenna)
        n += 2;
    if (v >= cGroupVersionWithMemberGameTeam)
        n += 4;
    if (v >= cGroupVersionWithMemberCalculation && v < cGroupVersionWithMemberGameSpeed)
        n += 1;
    if (v >= cGroupVersionWithMemberGameSpeed)
        n += 8;
    return n;
}

void TyufGroupMember::readFromStream(BinaryReader& r, std::int32_t v)
{
    FTransponderID = r.i32();
    // Before member records were introduced the role took a single byte.
    FRole = v >= cGroupVersionWithMemberRecords ? r.i32() : r.u8();
    FBeginTime = r.i32();
    FEndTime = r.i32();
    // Fields that a version lacks keep the value they had before reading. The antenna ID and the
    // game team further down are set in either case.
    if (v >= cGroupVersionWithMemberSetupPosition)
        FSetupPosition = r.i32();
    if (v >= cGroupVersionWithMemberBadData)
        FBadData = r.boolean();
    if (v >= cGroupVersionWithMemberBadHB)
        FBadHB = r.boolean();
    if (v >= cGroupVersionWithMemberAntenna) {
        FAntennaID = r.u16();
    } else {
        // Older records have no antenna ID, so it comes from the dataset, or is 0 if the
        // transponder is not found there.
        TyufTransponderData* tp = GetTransponder();
        FAntennaID = tp ? tp->Antenna1ID() : 0;
    }
    FGameTeamID = v >= cGroupVersionWithMemberGameTeam ? r.i32() : 0;
    // The flag byte exists just in this range of versions. Its read must stay last in the
    // condition, where short-circuiting keeps it from consuming a byte of other layouts.
    if (v >= cGroupVersionWithMemberCalculation && v < cGroupVersionWithMemberGameSpeed && r.u8() != 0) {
        // A per-transponder calculation stored with the member, without a length: only the
        // analysis engine knows where it ends. It is read and dropped.
        TyufTransponderData* tp = GetTransponder();
        // Without the transponder the calculation cannot be skipped, and everything after it would
        // be read from the wrong place; hence the exception.
        if (!tp)
            throw EStreamError("Group member " + std::to_string(FTransponderID) +
                               ": a stored calculation can only be read for a transponder of the dataset");
        AnalysisEngine().ReadMemberCalculation(*tp, r, v);
    }
    if (v >= cGroupVersionWithMemberGameSpeed) {
        FMIPPeakoutput_ = r.i32();
        FMIPStamina_ = r.i32();
    }
}

// ---- TyufVisualisation ----------------------------------------------------------------------------

TyufVisualisation::TyufVisualisation(TyufGroup* aGroup, std::int32_t aID, TyufVisualisationType aVisualisationType)
    : TNotifyObject(aGroup), FGroup(aGroup), FDataSet(aGroup ? aGroup->Dataset() : nullptr), FID(aID),
      FVisualisationType(aVisualisationType)
{
    // Starts with the look of the group; without a group the class defaults remain. The dataset is
    // also taken from the group once, at construction, whereas a member asks for it each time.
    if (aGroup) {
        FColor = aGroup->ShirtColor();
        FVisibleIn3DViewer = aGroup->VisibleIn3D();
    }
}

void TyufVisualisation::notifyChanged()
{
    // Runs after the field is assigned, so the notice carries the new type when the type itself
    // has changed.
    if (IyufDatasetNotices* notices = FDataSet ? FDataSet->Services().Notices() : nullptr)
        notices->NotifyItemChanged(this, itemVisualisation, FVisualisationType);
}

void TyufVisualisation::SetColor(std::int32_t v)
{
    if (v == FColor)
        return;
    FColor = v;
    notifyChanged();
}

void TyufVisualisation::SetVisibleIn3DViewer(bool v)
{
    if (v == FVisibleIn3DViewer)
        return;
    FVisibleIn3DViewer = v;
    notifyChanged();
}

void TyufVisualisation::SetVisualisationType(TyufVisualisationType v)
{
    if (v == FVisualisationType)
        return;
    FVisualisationType = v;
    notifyChanged();
}

bool TyufVisualisation::ShowIn3DViewer(std::int32_t t) const
{
    IyufGameServices* game = FGroup ? FGroup->Game() : nullptr;
    // Without a game there are no times to test, and the flag alone decides.
    if (!FVisibleIn3DViewer || !game)
        return FVisibleIn3DViewer;
    const std::int32_t begin = game->GetBeginTimeInMS();
    const std::int32_t end = game->GetEndTimeInMS();
    // During a recording, equal begin and end times mean that the game has no usable span yet, so
    // the item is shown.
    if (FDataSet && FDataSet->Services().Session().Recording() && begin == end)
        return true;
    const std::int32_t parts = game->GetPartCount();
    if (parts == 1)
        return begin <= t && t <= end;
    // With several parts, part 0 is not tested and t must fall within one of the others, both ends
    // included. In the time between two parts the item is hidden. A game without parts gives
    // false.
    for (std::int32_t i = 1; i < parts; ++i) {
        const RyufGamePartInfo part = game->GetPart(i);
        if (part.BeginTimeInMS <= t && t <= part.EndTimeInMS)
            return true;
    }
    return false;
}

QString TyufVisualisation::ToString() const
{
    return (FGroup ? FGroup->ToString(gtsName) : QString()) + QStringLiteral(" - ") + VisualisationToString(FVisualisationType);
}

void TyufVisualisation::readFromStream(BinaryReader& r, std::int32_t v)
{
    // A stored ID is reported to the dataset, which keeps the last one used; older streams have
    // none, and the dataset issues a new one.
    if (v >= cGroupVersionWithVisualisationID) {
        FID = r.i32();
        if (FDataSet)
            FDataSet->SetLastVisualisationID(FID);
    } else if (FDataSet) {
        FID = FDataSet->IncLastVisualisationID();
    }
    if (v >= cGroupVersionWithVisualisations) {
        const std::uint32_t type = r.u32();
        // Limits the stored number to the highest known type before the cast. It is read unsigned,
        // so a stored -1 becomes a huge number and is limited too.
        FVisualisationType = static_cast<TyufVisualisationType>(std::min<std::uint32_t>(type, grpSlagPotCarrier));
        FColor = r.i32();
    }
    if (v >= cGroupVersionWithVisualisationVisibility)
        FVisibleIn3DViewer = r.boolean();
    SetInitialized(true);
}

void TyufVisualisation::writeToStream(BinaryWriter& w) const
{
    w.i32(FID);
    w.i32(FVisualisationType);
    w.i32(FColor);
    w.boolean(FVisibleIn3DViewer);
}

// ---- TyufGroupLap ---------------------------------------------------------------------------------

void TyufGroupLap::incMemberOut(std::int32_t t)
{
    // A time of 0 stands for no exit and is not counted.
    if (t == 0)
        return;
    ++FMembersOut;
    FExitTimes.push_back(t);
    FExitInMS = std::max(FExitInMS, t);
    // Keeps the times in order, so that index n - 1 holds the n-th exit.
    sortTimeArray(FExitTimes);
    if (FGroup) {
        const std::int32_t toFinish = FGroup->MembersToFinish();
        // While members are still out on the lap its exit is the latest time so far. Once all are
        // through, it becomes the exit of the last member who was needed. With 4 members, 3 to
        // finish and exits at 100, 110, 120 and 150, the fourth call sets it to 120.
        if (toFinish >= 1 && toFinish < FGroup->getMemberCount() && FMembersOut >= FGroup->getMemberCount() &&
            static_cast<std::size_t>(toFinish) <= FExitTimes.size())
            FExitInMS = FExitTimes[static_cast<std::size_t>(toFinish - 1)];
    }
}

bool TyufGroupLap::EnoughMembersFinished(std::int32_t t) const
{
    // At least one member must finish, even if the group asks for none.
    const std::int32_t toFinish = FGroup ? std::max(FGroup->MembersToFinish(), 1) : 1;
    if (FMembersOut < toFinish)
        return false;
    if (static_cast<std::size_t>(toFinish) <= FExitTimes.size())
        return t >= FExitTimes[static_cast<std::size_t>(toFinish - 1)];
    // The single exit times are not written to the stream, so a lap read back can have a member
    // count without them. The stored exit time of the lap then decides.
    return t >= FExitInMS;
}

bool TyufGroupLap::IsLastLap() const
{
    // Lap numbers run to twice the number of laps: with 5 laps, number 10 is the last.
    return FGroup && FLapNumber == 2 * FGroup->NumberOfLaps();
}

void TyufGroupLap::writeToStream(BinaryWriter& w) const
{
    w.i32(FEntryInMS);
    w.i32(FExitInMS);
    w.i32(FMembersOut);
    w.i32(FLapNumber);
}

void TyufGroupLap::readFromStream(BinaryReader& r)
{
    FEntryInMS = r.i32();
    FExitInMS = r.i32();
    FMembersOut = r.i32();
    FLapNumber = r.i32();
}

// ---- TyufStoredGroupCalculation -------------------------------------------------------------------

namespace {

void writeSection(BinaryWriter& w, const TyufStoredGroupCalculation::Section& s)
{
    w.i64(s.TotalPossession);
    w.i32(s.DeviderPossession);
    w.i64(s.TotalOpponent);
    w.i32(s.DeviderOpponent);
}

TyufStoredGroupCalculation::Section readSection(BinaryReader& r)
{
    TyufStoredGroupCalculation::Section s;
    s.TotalPossession = r.i64();
    s.DeviderPossession = r.i32();
    s.TotalOpponent = r.i64();
    s.DeviderOpponent = r.i32();
    return s;
}

} // namespace

void TyufStoredGroupCalculation::writeToStream(BinaryWriter& w) const
{
    // The order of this list is the stream layout; the four compactness limits at its end must
    // match the reading order in ReadFromStream.
    for (std::int32_t v : {GroupID, BeginTimeInMS, EndTimeInMS, TimeInPossessionMS, TimeOppPossessionMS, DtsID,
                           AnalyseID, ExerciseID, PartID, TeamHorzCompMinTimeMS, TeamVertCompMaxLengthMM,
                           TeamHorzCompMaxLengthMM, TeamVertCompMinTimeMS})
        w.i32(v);
    // Each optional section follows its own flag, so an absent one takes up nothing but the flag.
    w.boolean(HasArea);
    if (HasArea)
        writeSection(w, Area);
    w.boolean(HasLength);
    if (HasLength)
        writeSection(w, Length);
    w.boolean(HasWidth);
    if (HasWidth)
        writeSection(w, Width);
    w.boolean(HasVertical);
    if (HasVertical) {
        w.f64(VerticalCompactness.MaxLengthM);
        w.i32(VerticalCompactness.MinDuration);
        w.i32(static_cast<std::int32_t>(VerticalCompactness.Items.size()));
        for (const auto& it : VerticalCompactness.Items) {
            w.i32(it.PlayerMax);
            w.f64(it.MaxLengthM);
            w.i32(it.EndTimeMS);
            w.i32(it.BeginTimeMS);
            w.f64(it.MaxDistPlayerM);
            w.i32(it.MaxDistPlayerTimeMS);
            w.i32(it.MaxLengthTime);
        }
    }
    w.boolean(RecalculationNeeded);
}

void TyufStoredGroupCalculation::ReadFromStream(BinaryReader& r, std::int32_t v)
{
    // The object may hold an earlier calculation. The flags and the vertical part are reset, while
    // Area, Length and Width keep old contents if their flag is false, so test the flag before
    // using them.
    HasArea = HasLength = HasWidth = HasVertical = false;
    VerticalCompactness = {};
    GroupID = r.i32();
    BeginTimeInMS = r.i32();
    EndTimeInMS = r.i32();
    TimeInPossessionMS = r.i32();
    TimeOppPossessionMS = r.i32();
    DtsID = r.i32();
    AnalyseID = r.i32();
    ExerciseID = r.i32();
    PartID = r.i32();
    if (v >= cGroupVersionWithCompactness) {
        TeamHorzCompMinTimeMS = r.i32();
        TeamVertCompMaxLengthMM = r.i32();
        TeamHorzCompMaxLengthMM = r.i32();
        TeamVertCompMinTimeMS = r.i32();
    }
    if ((HasArea = r.u8() != 0))
        Area = readSection(r);
    if ((HasLength = r.u8() != 0))
        Length = readSection(r);
    if ((HasWidth = r.u8() != 0))
        Width = readSection(r);
    if (v >= cGroupVersionWithCompactness) {
        if ((HasVertical = r.u8() != 0)) {
            VerticalCompactness.MaxLengthM = r.f64();
            VerticalCompactness.MinDuration = r.i32();
            const std::int32_t n = r.i32();
            if (n < 0)
                throw EStreamError("Team calculation: negative item count");
            // 36 is the size of one item in the stream: five 32-bit integers and two doubles, 20 +
            // 16. The count is checked before the resize so that a damaged one does not lead to a
            // huge allocation. Adjust the number when the item layout changes.
            r.checkCount(static_cast<std::uint64_t>(n), 36, "vertical compactness items");
            VerticalCompactness.Items.resize(static_cast<std::size_t>(n));
            for (auto& it : VerticalCompactness.Items) {
                it.PlayerMax = r.i32();
                it.MaxLengthM = r.f64();
                it.EndTimeMS = r.i32();
                it.BeginTimeMS = r.i32();
                it.MaxDistPlayerM = r.f64();
                it.MaxDistPlayerTimeMS = r.i32();
                it.MaxLengthTime = r.i32();
            }
        }
        RecalculationNeeded = r.u8() != 0;
    } else {
        // Older streams lack the compactness data, so the calculation is marked for renewal.
        RecalculationNeeded = true;
    }
}

} // namespace yuf
