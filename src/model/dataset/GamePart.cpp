#include "model/dataset/GamePart.h"

#include "model/dataset/Dataset.h"
#include "model/dataset/Game.h"

namespace yuf {

TyufGamePart::TyufGamePart(TyufGame* aGame, std::int32_t anID, bool aCreateGroup)
    : TNotifyObject(aGame), FID(anID), FGUID(GUIDToString(QUuid::createUuid())), FGame(aGame),
      FEndGUID(QUuid::createUuid()), FBeginGUID(QUuid::createUuid())
{
    SetInitialized(true);
    if (aCreateGroup && FGame && FGame->Dataset()) {
        FGroup = FGame->Dataset()->addGroup(FGame, gtPart);
        FGroup->SetPart(this);
        FGroup->AddTranspondersFromGame();
    }
}

TyufGamePart::~TyufGamePart()
{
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
    row.JEPTimeMS = static_cast<std::int64_t>(timeInMS) + ds->FirstSampleTick();
    row.Description = FID == 0 ? FGame->Name() : FPartName;
    ds->SaveMarkerRow(row, true);
}

void TyufGamePart::clearMemberPeakValues()
{
    if (!FGroup)
        return;
    for (std::int32_t i = 0; i < FGroup->getMemberCount(); ++i) {
        TyufGroupMember* m = FGroup->GetMember(i);
        m->SetMIPPeakoutput(0);
        m->SetMIPStamina(0);
    }
}

void TyufGamePart::SetBeginTimeInMS(std::int32_t ms)
{
    if (ms == FBeginTimePartInMS)
        return;
    FBeginTimePartInMS = ms;
    if (!FPartIsEnded)
        FEndTimeInMS = ms;
    if (FEndTimeInMS < ms)
        SetEndTimeInMS(ms);
    FPartIsEnded = FBeginTimePartInMS < FEndTimeInMS;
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
    if (ms == FEndTimeInMS)
        return;
    if (ms > 0) {
        FEndTimeInMS = ms;
        if (FBeginTimePartInMS > ms)
            FBeginTimePartInMS = ms;
        FPartIsEnded = FBeginTimePartInMS < FEndTimeInMS;
    } else {
        FEndTimeInMS = FBeginTimePartInMS;
        SetPartIsEnded(false);
    }
    if (FGame && FID == FGame->GetPartCount() - 1 && FEndTimeInMS > FGame->EndTimeInMS())
        FGame->SetEndTimeInMS(FEndTimeInMS);
    if (FGame && FGame->Dataset()) {
        TyufDataset* ds = FGame->Dataset();
        if (FGame->UpdateCount() == 0) {
            if (!ds->Recording())
                ds->RecalculatePartsRestTime();
            reportChanged();
        }
        saveMarkerRow(2, FEndTimeInMS);
    }
    clearMemberPeakValues();
}

void TyufGamePart::SetPartIsEnded(bool v)
{
    if (v == FPartIsEnded)
        return;
    FPartIsEnded = v;
    if (!v && FGame)
        FGame->SetGameIsEnded(false);
    reportChanged();
}

void TyufGamePart::SetRestTimeInMS(std::int32_t v)
{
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
    return QStringLiteral("%1 | %2 - %3 (%4)")
        .arg(FPartName, FormatTimeOfDayMS(FBeginTimePartInMS, false), FormatTimeOfDayMS(FEndTimeInMS, false),
             FormatTimeOfDayMS(DurationInMS(), false));
}

} // namespace yuf
