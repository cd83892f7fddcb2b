/*
 * Keeps one time span of a game consistent while its limits are set, copied from another game or
 * read from a record. Both time setters run the same chain: adjust the other limit and the ended
 * flag, push the game's limit if needed, tell the dataset unless the game is inside an update,
 * store a marker row and clear the group's peak figures. Reading a record writes the fields
 * directly and bypasses that chain. The dataset is reached through the game, so a part without
 * either still holds its times but notifies nobody.
 */
#include "model/dataset/GamePart.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/Game.h"
#include "model/dataset/SessionFile.h"
#include "shared/stream/StreamStrings.h"

namespace yuf {

TyufGamePart::TyufGamePart(TyufGame* aGame, std::int32_t anID, bool aCreateGroup)
    : TNotifyObject(aGame), FID(anID), FGUID(GUIDToString(QUuid::createUuid())), FGame(aGame),
      FEndGUID(QUuid::createUuid()), FBeginGUID(QUuid::createUuid())
{
    SetInitialized(true);
    // readParts passes false, because readFromStream then links the stored group or makes a new
    // one.
    if (aCreateGroup && FGame && FGame->Dataset()) {
        FGroup = FGame->Dataset()->addGroup(FGame, gtPart);
        FGroup->SetPart(this);
        FGroup->AddTranspondersFromGame();
    }
}

TyufGamePart::~TyufGamePart()
{
    // The group may have been linked to another part since, and that link must stay. The group is
    // dereferenced here, so it must still exist when the part goes.
    if (FGroup && FGroup->Part() == this)
        FGroup->SetPart(nullptr);
    FGroup = nullptr;
    FGame = nullptr;
}

void TyufGamePart::reportChanged()
{
    // A game under construction (not initialised) or inside an update reports nothing.
    if (!FGame || !FGame->Dataset() || !FGame->Initialized())
        return;
    FGame->Dataset()->notifyGamePartChanged(this);
}

void TyufGamePart::saveMarkerRow(std::int32_t markerType, std::int32_t timeInMS)
{
    TyufDataset* ds = FGame ? FGame->Dataset() : nullptr;
    if (!ds || !ds->Recording() || !ds->StoreLivePositions())
        return;
    RyufdbMarker row;
    row.DtsID = ds->GetDtsID();
    row.ExrID = FGame->ID();
    row.PrtID = FID;
    row.MarkerType = markerType;
    row.TimeStampMS = timeInMS;
    // Widened to 64 bits before the tick is added, so the sum does not wrap: 90000 ms with a first
    // tick of 5000000 gives 5090000.
    row.JEPTimeMS = static_cast<std::int64_t>(timeInMS) + ds->FirstSampleTick();
    row.Description = FID == 0 ? FGame->Name() : FPartName;
    ds->SaveMarkerRow(row, true);
}

void TyufGamePart::clearMemberPeakValues()
{
    if (!FGroup)
        return;
    // The figures were gathered for the old limits, so both time setters reset them. A call with
    // an unchanged time returns earlier and keeps them.
    for (std::int32_t i = 0; i < FGroup->getMemberCount(); ++i) {
        TyufGroupMember* m = FGroup->GetMember(i);
        m->SetMIPPeakoutput(0);
        m->SetMIPStamina(0);
    }
}

void TyufGamePart::SetBeginTimeInMS(std::int32_t ms)
{
    if (ms == FBeginTimePartInMS_)
        return;
    FBeginTimePartInMS_ = ms;
    // With begin and end at -1, a first begin of 60000 sets both to 60000.
    if (!FPartIsEnded_)
        FEndTimeInMS_ = ms;
    // Reached when a closed part's begin passes its end: 1000 to 5000 given begin 7000 gets end
    // 7000 too, and equal limits leave it open.
    if (FEndTimeInMS_ < ms)
        SetEndTimeInMS(ms);
    FPartIsEnded_ = FBeginTimePartInMS_ < FEndTimeInMS_;
    if (FID == 1 && ms != 0 && FGame && ms < FGame->BeginTimeInMS())
        FGame->SetBeginTimeInMS(ms);
    if (FGame && FGame->Dataset()) {
        if (FGame->UpdateCount() == 0) {
            FGame->Dataset()->RecalculatePartsRestTime();
            reportChanged();
        }
        saveMarkerRow(1, ms);
    }
    clearMemberPeakValues();
}

void TyufGamePart::SetEndTimeInMS(std::int32_t ms)
{
    if (ms == FEndTimeInMS_)
        return;
    if (ms > 0) {
        FEndTimeInMS_ = ms;
        // 5000 to 8000 given end 3000 becomes 3000 to 3000, which counts as open.
        if (FBeginTimePartInMS_ > ms)
            FBeginTimePartInMS_ = ms;
        FPartIsEnded_ = FBeginTimePartInMS_ < FEndTimeInMS_;
    } else {
        FEndTimeInMS_ = FBeginTimePartInMS_.load();
        SetPartIsEnded(false);
    }
    if (FGame && FID == FGame->GetPartCount() - 1 && FEndTimeInMS_ > FGame->EndTimeInMS())
        FGame->SetEndTimeInMS(FEndTimeInMS_);
    if (FGame && FGame->Dataset()) {
        TyufDataset* ds = FGame->Dataset();
        if (FGame->UpdateCount() == 0) {
            if (!ds->Recording())
                ds->RecalculatePartsRestTime();
            reportChanged();
        }
        // Saves the stored end, not ms: reopening with 0 records the begin time.
        saveMarkerRow(2, FEndTimeInMS_);
    }
    clearMemberPeakValues();
}

void TyufGamePart::SetPartIsEnded(bool v)
{
    if (v == FPartIsEnded_)
        return;
    FPartIsEnded_ = v;
    if (!v && FGame)
        FGame->SetGameIsEnded(false);
    reportChanged();
}

void TyufGamePart::SetRestTimeInMS(std::int32_t v)
{
    // Equal values end here, as in the setters below, so storing the same value again notifies
    // nobody.
    if (v == FRestTimeInMS)
        return;
    FRestTimeInMS = v;
    reportChanged();
}

void TyufGamePart::SetPartName(const QString& v)
{
    if (v == FPartName)
        return;
    FPartName = v;
    reportChanged();
}

void TyufGamePart::SetPartClass(std::int32_t v)
{
    if (v == FPartClass)
        return;
    FPartClass = v;
    reportChanged();
}

void TyufGamePart::SetFieldDimensions(const QString& v)
{
    if (v == FFieldDimensions)
        return;
    FFieldDimensions = v;
    reportChanged();
}

QString TyufGamePart::PartCode() const
{
    const std::int32_t game = FGame ? FGame->ID() : 0;
    // The casts keep the low 16 bits so the code stays eight digits long: id 26 gives 001A, and
    // 65537 gives 0001.
    return QStringLiteral("%1%2")
        .arg(static_cast<std::uint16_t>(game), 4, 16, QLatin1Char('0'))
        .arg(static_cast<std::uint16_t>(FID), 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString TyufGamePart::GamePartName() const
{
    return (FGame ? FGame->Name() : QString()) + QLatin1Char('/') + FPartName;
}

QString TyufGamePart::ToString() const
{
    // One arg call with all four texts fills the places in a single pass, so "%2" inside a part
    // name stays plain text.
    return QStringLiteral("%1 | %2 - %3 (%4)")
        .arg(FPartName, FormatTimeOfDayMS(FBeginTimePartInMS_, false), FormatTimeOfDayMS(FEndTimeInMS_, false),
             FormatTimeOfDayMS(DurationInMS(), false));
}

void TyufGamePart::AssignFromOther(const TyufGamePart& aSource)
{
    // The id goes first, since the time setters compare it with 1 and with the last index to
    // decide whether the game's limits move.
    FID = aSource.FID;
    FGUID = aSource.FGUID;
    SetPartName(aSource.FPartName);
    // From the source's dataset time to this dataset's, in 32 bits as the times are kept.
    std::uint32_t shift = 0;
    if (FGame && aSource.FGame) {
        const std::uint32_t first = FGame->Dataset() ? FGame->Dataset()->FirstSampleTick() : 0;
        // A negative difference wraps and still works: source 4000 and own tick 10000 turn a time
        // of 9000 into 3000.
        shift = static_cast<std::uint32_t>(aSource.FGame->DatasetFirstJEPtime()) - first;
    }
    const auto shifted = [shift](std::int32_t t) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + shift);
    };
    SetEndTimeInMS(shifted(aSource.FEndTimeInMS_));
    SetBeginTimeInMS(shifted(aSource.FBeginTimePartInMS_));
    SetPartClass(aSource.FPartClass);
}

IyufMIPGroupMember* TyufGamePart::MemberByTransponderID(std::int32_t tpID)
{
    if (!FGroup)
        return nullptr;
    if (TyufGroupMember* m = FGroup->GetMemberByTransponderID(tpID))
        return m;
    return FGroup->NewMember(tpID);
}

// ---- part record ----------------------------------------------------------------------------------

void TyufGamePart::writeToStream(BinaryWriter& w) const
{
    // The order must match readFromStream at the newest version; no version is written here.
    w.i32(FID);
    writeStringToStream(w, FGUID);
    writeStringToStream(w, FPartName);
    w.i32(FBeginTimePartInMS_);
    w.i32(FEndTimeInMS_);
    w.i32(FPartClass);
    w.i32(FRestTimeInMS);
    writeStringToStream(w, FFieldDimensions);
    writeGUIDToStream(w, FBeginGUID);
    writeGUIDToStream(w, FEndGUID);
    w.i32(FGroup ? FGroup->ID() : 0);
}

std::size_t TyufGamePart::minRecordSize(std::int32_t v)
{
    // Strings count as their 4-byte length alone and a GUID as 16 bytes, so the newest layout
    // needs at least 68.
    std::size_t n = 4 + 4 + 4; // name length, begin, end
    if (v >= cSessionFileVersionWithGameIDs)
        n += 4;
    if (v >= cSessionFileVersionWithPartGUID)
        n += 4;
    if (v >= cSessionFileVersionWithGamePartClass)
        n += 4;
    if (v >= cSessionFileVersionWithFieldDimensions)
        n += 8;
    if (v >= cSessionFileVersionWithPartBoundaryGUIDs)
        n += 32;
    if (v >= cSessionFileVersionWithPartGroup)
        n += 4;
    return n;
}

void TyufGamePart::readFromStream(BinaryReader& r, std::int32_t v)
{
    if (v >= cSessionFileVersionWithGameIDs)
        FID = r.i32();
    if (v >= cSessionFileVersionWithPartGUID)
        FGUID = readStringFromStream(r);
    FPartName = readStringFromStream(r);
    FBeginTimePartInMS_ = r.i32();
    FEndTimeInMS_ = r.i32();
    if (v >= cSessionFileVersionWithGamePartClass)
        FPartClass = r.i32();
    if (v >= cSessionFileVersionWithFieldDimensions) {
        FRestTimeInMS = r.i32();
        FFieldDimensions = readStringFromStream(r);
    }
    if (v >= cSessionFileVersionWithPartBoundaryGUIDs) {
        FBeginGUID = readGUIDFromStream(r);
        FEndGUID = readGUIDFromStream(r);
    }
    const std::int32_t groupID = v >= cSessionFileVersionWithPartGroup ? r.i32() : 0;

    TyufDataset* ds = FGame ? FGame->Dataset() : nullptr;
    if (ds && !ds->Recording())
        FPartIsEnded_ = true;
    // The id is looked up at once, so the dataset must already hold its groups.
    if (groupID > 0 && ds)
        FGroup = ds->getGroupByID(groupID);
    if (FGroup) {
        FGroup->SetGame(FGame);
        FGroup->SetPart(this);
    } else if (ds) {
        FGroup = ds->addGroup(FGame, gtPart);
        FGroup->SetPart(this);
        FGroup->AddAllTeamMembers();
    }
    SetInitialized(true);
}

} // namespace yuf
