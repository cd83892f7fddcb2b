/*
 * Adds drivers with their shift into the base field's coordinates, starts and stops them together,
 * and relays their reports with the driver's list index. A position comes in through
 * MeasurementSystemPositionDataReceived, is turned and shifted by toPitch, goes to the callback
 * and then, with two or more drivers, may move its transponder to another driver. The roaming
 * state lives in the antenna list: an antenna's system index and the tick it was last valid, used
 * by both the position path and the cycle timer. Fields have to be added before Startup, which is
 * where the drivers are initialised.
 */
#include "measurement/control/MeasurementControl.h"

#include "measurement/base/NearestInt.h"
#include "measurement/base/PreparedTransponderFile.h"

#include "model/transponder/TransponderTypes.h"
#include "shared/geometry/Geometry.h"
#include "shared/log/Logger.h"
#include "shared/types/MathSupport.h"

#include <algorithm>
#include <cmath>

namespace yuf {

namespace {

// Fixed notation with the given number of decimals: pi/2 with 2 decimals gives "90.00".
QString degreesText(double radians, int decimals)
{
    return QString::number(radians * 180.0 / cPi, 'f', decimals);
}

} // namespace

// The timer only gets its interval here; the first position passed on starts it. The lambda may
// hold a bare this because the timer is a member, so the connection ends with the object.
TyufMeasurementControl::TyufMeasurementControl(TyufMeasurementSystemFactory factory, IClock* clock)
    : FFactory(factory ? std::move(factory) : TyufMeasurementSystemFactory(&CreateMeasurementSystem)),
      FClock(clock ? clock : &systemClock())
{
    FCycleTimer.setInterval(cCycleIntervalMS);
    QObject::connect(&FCycleTimer, &QTimer::timeout, [this] { CycleTimerOnInterval(); });
}

// The drivers go before the callback is cleared, so a report made while a driver is being
// destroyed still finds a complete control.
TyufMeasurementControl::~TyufMeasurementControl()
{
    FCycleTimer.stop();
    FMeasurementSystems.clear();
    FCallback = nullptr;
}

void TyufMeasurementControl::log(const QString& text)
{
    if (FCallback)
        FCallback->MeasurementControlLogMessage(-1, text);
}

void TyufMeasurementControl::MeasurementSystemAdd(TyufFieldSettings* field)
{
    if (!field)
        return;
    // The front driver's field is the base for every later one, so the order of adding fixes the
    // pitch coordinates. A latitude and longitude that are both 0 count as not configured.
    TyufFieldSettings* base = FMeasurementSystems.empty() ? nullptr : FMeasurementSystems.front()->Field();
    if (base) {
        if (base->GPSZeroPointLat() == 0 && base->GPSZeroPointLon() == 0)
            throw EyufMeasurementControlError(
                QStringLiteral("Base Field is not configured to be used in a roaming setting. No GPS coordinates"));
        if (field->GPSZeroPointLat() == 0 && field->GPSZeroPointLon() == 0)
            throw EyufMeasurementControlError(
                QStringLiteral("Field \"%1\" is not configured to be used in a roaming setting. No GPS coordinates")
                    .arg(field->FieldName()));
    }
    for (const auto& system : FMeasurementSystems)
        if (system->Field() && system->Field()->FieldID() == field->FieldID())
            return; // one system per field
    // The first field sets the type for the whole control; it stays until Clear, whatever types
    // are added later.
    if (FSystemType == mstNone)
        FSystemType = field->SystemType();

    std::unique_ptr<TyufMeasurementSystem> driver = FFactory(field->SystemType());
    if (!driver)
        return;
    // The driver is not in the list until the end of this method, so IndexOf gives -1 for anything
    // it reports before then.
    driver->SetCallBack(this);
    driver->SetField(field);

    // The base field never reaches SetRoamingTranspose below, so clearing here leaves it without a
    // shift or turn from an earlier selection.
    field->InitiateGPSOrientation();
    field->TransposeClear();
    const RyufPositionRec negX = field->GPStoMetric(field->GPSPointNegXLat(), field->GPSPointNegXLon());
    log(QStringLiteral("Field \"%1\" Pos Neg X= (%2,%3); Rotation=%4")
            .arg(field->FieldName())
            .arg(negX.XinMM)
            .arg(negX.YinMM)
            .arg(Round(field->GPSFieldAngle() * 180.0 / cPi)));

    // The zero point of the new field, measured from the base field, is the shift; the difference
    // of the two field angles is the turn. With a field angle of 90 degrees and a base angle of
    // 30, the difference is 60 degrees. A shift of exactly (0, 0) means both fields claim the same
    // place.
    if (base) {
        const RyufPositionRec q = base->GPStoMetric(field->GPSZeroPointLat(), field->GPSZeroPointLon());
        if (q.XinMM == 0 && q.YinMM == 0)
            throw EyufMeasurementControlError(
                QStringLiteral("Field \"%1\" has the same coordinates as the base field so it can't be used in roaming")
                    .arg(field->FieldName()));
        const double rotation = RoundedAngle(field->GPSFieldAngle() - base->GPSFieldAngle());
        field->SetRoamingTranspose(q.XinMM, q.YinMM, rotation);
        log(QStringLiteral("Field \"%1\" Transpose: X=%2; Y=%3; Angle=%4")
                .arg(field->FieldName())
                .arg(field->TransposeXinMM())
                .arg(field->TransposeYinMM())
                .arg(degreesText(field->TransposeRotation(), 2)));
    }
    // Entered last: when a check above throws, the local unique_ptr frees the driver and the list
    // is unchanged.
    FMeasurementSystems.push_back(std::move(driver));
}

// Receiving is switched off first, so positions that still arrive while the drivers stop are
// dropped. Resetting the type lets the next field added set it again.
void TyufMeasurementControl::Clear()
{
    SetDataReceiving(false);
    for (const auto& system : FMeasurementSystems)
        system->Stop();
    FMeasurementSystems.clear();
    FSystemType = mstNone;
}

// The flag is set after the loop, so positions reported during initialisation are not passed on
// unless receiving was already on.
void TyufMeasurementControl::Startup()
{
    for (std::size_t i = 0; i < FMeasurementSystems.size(); ++i)
        FMeasurementSystems[i]->Initialize();
    FDataReceiving = true;
}

void TyufMeasurementControl::Stop()
{
    SetDataReceiving(false);
    for (std::size_t i = 0; i < FMeasurementSystems.size(); ++i)
        FMeasurementSystems[i]->Stop();
}

void TyufMeasurementControl::StopMeasurement()
{
    SetDataReceiving(false);
    for (std::size_t i = 0; i < FMeasurementSystems.size(); ++i)
        FMeasurementSystems[i]->StopMeasurement();
}

void TyufMeasurementControl::StartDataLogging()
{
    for (std::size_t i = 0; i < FMeasurementSystems.size(); ++i)
        FMeasurementSystems[i]->StartDataLogging();
}

void TyufMeasurementControl::StopDataLogging()
{
    for (std::size_t i = 0; i < FMeasurementSystems.size(); ++i)
        FMeasurementSystems[i]->StopDataLogging();
}

void TyufMeasurementControl::SetDataReceiving(bool value)
{
    FDataReceiving = value;
    FCycleTimer.stop();
}

QString TyufMeasurementControl::TransponderIniFileName()
{
    return PreparedTransponderFileName();
}

// Without a builder the text is an empty list, and the file is still written, with no lines. A
// failed write is logged, but the drivers get the text from memory all the same.
void TyufMeasurementControl::SetPrepareRecording(TyufPrepareRecording* preparation)
{
    FPrepareRecording = preparation;
    const auto build = [&](bool allDisabled) {
        return FTransponderIniBuilder ? FTransponderIniBuilder(preparation, allDisabled) : QStringList();
    };
    FTransponderIni = build(false);

    // Every line ends with CR LF; the text is plain ASCII.
    QByteArray data;
    for (const QString& line : std::as_const(FTransponderIni))
        data += line.toLatin1() + "\r\n";
    const QString error = WritePreparedTransponderFile(data);
    if (!error.isEmpty()) {
        const QString text = QStringLiteral("TyufMeasurementControl.SetPrepareRecording: ") + error;
        Logger().error(text);
        log(text);
    }

    if (FMeasurementSystems.empty())
        return;
    FMeasurementSystems.front()->SetTransponderIni(FTransponderIni);
    FMeasurementSystems.front()->SetPreparation(preparation);
    if (FMeasurementSystems.size() < 2)
        return;
    // The text with everything disabled is built only when there is a second driver to take it.
    const QStringList disabled = build(true);
    for (std::size_t i = 1; i < FMeasurementSystems.size(); ++i) {
        FMeasurementSystems[i]->SetTransponderIni(disabled);
        FMeasurementSystems[i]->SetPreparation(preparation);
    }
}

// The first matching driver answers. An unknown field, or no drivers at all, leaves the array
// empty and returns 0.
std::int32_t TyufMeasurementControl::GetBaseStationsPos(std::int32_t fieldId, TyufArrayOfPositionRec& positions)
{
    positions.clear();
    for (const auto& system : FMeasurementSystems)
        if (fieldId == 0 || (system->Field() && system->Field()->FieldID() == fieldId))
            return system->GetBaseStationsPos(positions);
    return 0;
}

void TyufMeasurementControl::BaseStationsSetNormValues(std::int32_t fieldId)
{
    for (std::size_t i = 0; i < FMeasurementSystems.size(); ++i) {
        TyufMeasurementSystem& system = *FMeasurementSystems[i];
        if (fieldId == 0 || (system.Field() && system.Field()->FieldID() == fieldId))
            system.BaseStationsSetNormValues();
    }
}

// Relies on the enumerators being in startup order: the minimum means the whole control is only as
// far as its slowest driver. One driver at startFinished and one at startNone give startNone.
TyufStartupSequence TyufMeasurementControl::GetStartUpSequence()
{
    if (FMeasurementSystems.empty())
        return startNone;
    TyufStartupSequence lowest = startFinished;
    for (const auto& system : FMeasurementSystems)
        lowest = std::min(lowest, system->GetStartUpSequenceInternal());
    return lowest;
}

TyufMeasurementSystem* TyufMeasurementControl::GetMeasurementSystem(std::int32_t index) const
{
    if (index < 0 || index >= GetMeasurementSystemCount())
        return nullptr;
    return FMeasurementSystems[static_cast<std::size_t>(index)].get();
}

std::int32_t TyufMeasurementControl::IndexOf(const TyufMeasurementSystem* system) const
{
    for (std::size_t i = 0; i < FMeasurementSystems.size(); ++i)
        if (FMeasurementSystems[i].get() == system)
            return static_cast<std::int32_t>(i);
    return -1;
}

TyufAntennaList* TyufMeasurementControl::GetAntennaList()
{
    return FCallback ? FCallback->GetAntennaList() : nullptr;
}

// ---- roaming --------------------------------------------------------------------------------------

void TyufMeasurementControl::CycleTransponderActive(TyufMeasurementSystem* sender, std::uint16_t antennaId,
                                                    const RyufPositionRec& position)
{
    // Transponders in a role other than athlete do not roam. A null sender means there is no
    // driver to leave: the checks on the sender are skipped and the search starts from index -1.
    TyufAntennaList* list = GetAntennaList();
    TyufAntennaData* a = list ? list->ItemByAntennaID(antennaId) : nullptr;
    if (!a || a->TPRole() != roleAthlete)
        return;
    if (sender && ageOf(a->MeasurementSystemLastValidAt()) <= cOutOfBoxMoveMS && a->Quality() >= cMinQuality)
        return; // still seen inside its system's box
    const std::int32_t count = GetMeasurementSystemCount();
    const std::int32_t current = sender ? IndexOf(sender) : -1;
    // The sender may be a driver the transponder is no longer assigned to, for example with a late
    // position; then it is not told to deactivate.
    if (sender && a->MeasurementSystemIndex() == current)
        sender->DeactivateTransponder(antennaId);

    std::int32_t target = -1;
    // The position is in pitch coordinates while a box is in its field's own, so RevertePos turns
    // it back for each candidate. Where boxes overlap, the first in list order wins.
    if (position.Valid && a->Quality() >= cMinQuality) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (i == current)
                continue;
            const TyufFieldSettings* field = FMeasurementSystems[static_cast<std::size_t>(i)]->Field();
            if (field && field->InMeasurementBox(field->RevertePos(position))) {
                target = i;
                break;
            }
        }
    }
    // Without a matching box the next driver in the list is tried. With 3 drivers, 0 goes to 1, 2
    // goes to 0, and -1 (no sender) goes to 0.
    if (target == -1)
        target = current + 1 >= count ? 0 : current + 1;
    // The index is stored even for a disabled transponder, but only an enabled one is activated.
    // The target < count test covers an empty list, where the fallback is 0. The new time stamp
    // gives the chosen driver its full waiting time before the next move.
    a->SetMeasurementSystemIndex(target);
    if (a->Enabled() != 0 && target < count) {
        a->SetMeasurementSystemLastValidAt(FClock->tickCount());
        FMeasurementSystems[static_cast<std::size_t>(target)]->ActivateTransponder(antennaId);
    }
}

// Unlike the automatic move, this one checks neither role, quality nor box. An index outside the
// list has no driver to deactivate and goes on to driver 0, as does the last index.
void TyufMeasurementControl::CycleMeasurementSystem(std::uint16_t antennaId)
{
    const std::int32_t count = GetMeasurementSystemCount();
    if (count < 2)
        return;
    TyufAntennaList* list = GetAntennaList();
    TyufAntennaData* a = list ? list->ItemByAntennaID(antennaId) : nullptr;
    if (!a)
        return;
    std::int32_t index = a->MeasurementSystemIndex();
    if (TyufMeasurementSystem* current = GetMeasurementSystem(index))
        current->DeactivateTransponder(antennaId);
    index = index + 1 >= count || index < 0 ? 0 : index + 1;
    a->SetMeasurementSystemIndex(index);
    if (a->Enabled() != 0) {
        a->SetMeasurementSystemLastValidAt(FClock->tickCount());
        FMeasurementSystems[static_cast<std::size_t>(index)]->ActivateTransponder(antennaId);
    }
}

// Catches transponders that send nothing, for which the position path is never run. Only enabled
// ones are moved.
void TyufMeasurementControl::CycleTimerOnInterval()
{
    if (GetMeasurementSystemCount() < 2)
        return;
    TyufAntennaList* list = GetAntennaList();
    if (!list)
        return;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        TyufAntennaData* a = list->GetItems(i);
        // The limit itself does not count: an age of 10000 ms waits, 10001 moves. Ages are
        // unsigned 32-bit differences, so they survive a wrap of the tick counter: a stamp of
        // 4294967290 and a clock of 4 give 10 ms.
        if (a->Enabled() == 0 || ageOf(a->MeasurementSystemLastValidAt()) <= cSilentMoveMS)
            continue;
        CycleTransponderActive(GetMeasurementSystem(a->MeasurementSystemIndex()), a->AntennaID(), RyufPositionRec{});
    }
}

// With no sender the fallback choice is driver 0, and no driver is deactivated first.
void TyufMeasurementControl::ActivateTransponder(std::uint16_t antennaId)
{
    if (!FMeasurementSystems.empty())
        CycleTransponderActive(nullptr, antennaId, RyufPositionRec{});
}

// Goes to every driver, not just the assigned one, so it does not depend on the stored index.
void TyufMeasurementControl::DeactivateTransponder(std::uint16_t antennaId)
{
    for (std::size_t i = 0; i < FMeasurementSystems.size(); ++i)
        FMeasurementSystems[i]->DeactivateTransponder(antennaId);
}

// ---- reports of the drivers -----------------------------------------------------------------------

void TyufMeasurementControl::MeasurementSystemLogMessage(TyufMeasurementSystem* sender, const QString& message)
{
    if (FCallback)
        FCallback->MeasurementControlLogMessage(IndexOf(sender), message);
}

void TyufMeasurementControl::MeasurementSystemStatusMessage(TyufMeasurementSystem* sender, std::int32_t messageId,
                                                            const QString& message)
{
    if (FCallback)
        FCallback->MeasurementControlStatusMessage(IndexOf(sender), messageId, message);
}

void TyufMeasurementControl::MeasurementSystemErrorMessage(TyufMeasurementSystem* sender, std::int32_t messageId,
                                                           const QString& message)
{
    if (FCallback)
        FCallback->MeasurementControlErrorMessage(IndexOf(sender), messageId, message);
}

void TyufMeasurementControl::MeasurementSystemStateChanged(TyufMeasurementSystem* sender, TyufStartupSequence state)
{
    if (FCallback)
        FCallback->MeasurementControlStateChanged(IndexOf(sender), state);
}

void TyufMeasurementControl::MeasurementSystemNotifyEvent(TyufMeasurementSystem* sender, std::int32_t notifyId,
                                                          const QString& message)
{
    if (FCallback)
        FCallback->MeasurementControlNotifyEvent(sender, notifyId, message);
}

void TyufMeasurementControl::MeasurementSystemPositionDataReceived(TyufMeasurementSystem* sender,
                                                                   const RyufPositionRec& position)
{
    if (!FDataReceiving)
        return;
    // SetDataReceiving stops this timer, so it runs only once positions really flow, not from
    // Startup on.
    if (!FCycleTimer.isActive())
        FCycleTimer.start();
    const TyufFieldSettings* field = sender ? sender->Field() : nullptr;
    const RyufPositionRec local = field ? toPitch(*field, position) : position;
    // This call comes before the roaming part because the receiver enters the position into the
    // antenna list during it; the quality read later then already takes this position into
    // account.
    if (FCallback)
        FCallback->MeasurementControlPositionDataReceived(this, local);

    if (GetMeasurementSystemCount() < 2)
        return;
    TyufAntennaList* list = GetAntennaList();
    TyufAntennaData* a = list ? list->ItemByAntennaID(position.AntennaID) : nullptr;
    if (!a)
        return;
    // The box test takes the driver's own coordinates, whereas the move gets the pitch position,
    // which can be compared with other fields. A position inside the box renews the stamp; one
    // that is invalid, outside or without a field leaves it to age, and above 5000 ms the
    // transponder is moved.
    if (position.Valid && field && field->InMeasurementBox(position))
        a->SetMeasurementSystemLastValidAt(FClock->tickCount());
    else if (ageOf(a->MeasurementSystemLastValidAt()) > cOutOfBoxMoveMS)
        CycleTransponderActive(sender, position.AntennaID, local);
}

void TyufMeasurementControl::MeasurementSystemPositionsBegin(TyufMeasurementSystem*)
{
    if (FCallback)
        FCallback->MeasurementControlPositionsBegin();
}

void TyufMeasurementControl::MeasurementSystemPositionsEnd(TyufMeasurementSystem*)
{
    if (FCallback)
        FCallback->MeasurementControlPositionsEnd();
}

// A (0, 0) must not be shifted, or a missing position would turn into a believable point on the
// pitch.
RyufPositionRec TyufMeasurementControl::toPitch(const TyufFieldSettings& field, const RyufPositionRec& position)
{
    RyufPositionRec r = position;
    // A position at (0, 0) is no position and stays as it is.
    if (r.XinMM == 0 && r.YinMM == 0)
        return r;
    // One rotation is kept for all fields. It starts as 0 with cosine 1 and sine 0, so an
    // unrotated field needs no calculation. The exact comparison works because the kept value is a
    // copy of the same field value.
    const double rotation = field.TransposeRotation();
    if (rotation != FTransform.rotation) {
        FTransform.rotation = rotation;
        FTransform.cosine = std::cos(rotation);
        FTransform.sine = std::sin(rotation);
    }
    // As RotateRAD and TyufTransposition::Apply: rotate, round each coordinate, then shift.
    const double x = r.XinMM;
    // Both inputs are copied before either result is stored. With a turn of 90 degrees and a shift
    // of (50000, 2000), the point (1000, 0) turns into (0, 1000) and ends at (50000, 3000).
    // Rounding after the shift instead could differ by a millimetre.
    const double y = r.YinMM;
    const std::int32_t rx = RoundInt32Near(FTransform.cosine * x - FTransform.sine * y);
    const std::int32_t ry = RoundInt32Near(FTransform.sine * x + FTransform.cosine * y);
    r.XinMM = rx + field.TransposeXinMM();
    r.YinMM = ry + field.TransposeYinMM();
    return r;
}

} // namespace yuf
