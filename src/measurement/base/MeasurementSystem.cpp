/*
 * Carries a driver's reports to its callback and log window, and keeps the base stations with
 * their level averages. A text report is stored under FLastLock and then posted to this object's
 * event queue, where deliverReport adds the prefix for the log and the field name for the
 * callback. State changes use a queued call of their own. The lock covers just the last reported
 * values; the callback, the field and the station list are used without it.
 */
#include "measurement/base/MeasurementSystem.h"

#include "shared/log/LogWindowModel.h"
#include "shared/types/MathSupport.h"

#include <QMetaObject>

#include <stdexcept>

namespace yuf {

namespace {

// One handler serves all drivers; as a function-local static it is built on first use, whatever
// the order of static initialization.
std::function<void(TyufLogWindowModel&)>& showLogHandler()
{
    static std::function<void(TyufLogWindowModel&)> handler;
    return handler;
}

} // namespace

// ---- TBaseStation -------------------------------------------------------------------------------

TBaseStation::TBaseStation(IClock* clock) : FClock(clock ? clock : &systemClock()) {}

// A level of 0 pulls the average down but keeps the old time stamp: after norm 40, levels 50 and 0
// make 90 over 3 samples, so AvgDBValue gives 30.
void TBaseStation::SetDBValue(std::uint8_t level)
{
    if (level != 0)
        FLastDBReceived = FClock->now();
    FDBValue = level;
    FFilterdDBValue += level;
    ++FFilterCount;
}

// The norm counts as the first sample, so AvgDBValue returns it until another level arrives;
// FDBValue and the time stamp stay unchanged.
void TBaseStation::SetNormValue(std::uint8_t level)
{
    FNormValue = level;
    FFilterdDBValue = level;
    FFilterCount = 1;
}

std::int32_t TBaseStation::AvgDBValue() const
{
    // Without samples the division would be 0.0 by 0, a NaN that RoundInt32 answers with an error.
    if (FFilterCount == 0)
        return 0;
    return RoundInt32(FFilterdDBValue / FFilterCount);
}

// ---- TyufMeasurementSystem ------------------------------------------------------------------------

TyufMeasurementSystem::TyufMeasurementSystem(QObject* parent)
    : QObject(parent),
      FMeasurementSystemLog(std::make_unique<TyufLogWindowModel>(QStringLiteral("Field Connection log")))
{
}

TyufMeasurementSystem::~TyufMeasurementSystem()
{
    // The log first, then the base stations; reports still queued for this driver go with it.
    FMeasurementSystemLog.reset();
    FBaseStations.clear();
}

void TyufMeasurementSystem::SetField(TyufFieldSettings* field)
{
    FField = field;
}

void TyufMeasurementSystem::SetPreparation(TyufPrepareRecording* preparation)
{
    FPreparation = preparation;
}

void TyufMeasurementSystem::NotifyMessage(std::int32_t notifyId, const QString& message)
{
    // A direct call, so a notification can arrive before texts reported earlier that still wait in
    // the event queue.
    if (FCallback)
        FCallback->MeasurementSystemNotifyEvent(this, notifyId, message);
}

std::int32_t TyufMeasurementSystem::GetBaseStationsPos(TyufArrayOfPositionRec& positions)
{
    // assign also overwrites existing elements, so a reused vector keeps nothing from an earlier
    // call.
    positions.assign(FBaseStations.size(), RyufPositionRec{});
    for (std::size_t i = 0; i < FBaseStations.size(); ++i) {
        const TBaseStation& bs = *FBaseStations[i];
        RyufPositionRec& p = positions[i];
        // Only the station's id and position are filled in: everything else stays zero.
        p.BatteryState = 0;
        // Hub 3 with port 2 gives 302; the numbers stay distinct as long as ports lie between 0
        // and 99.
        p.TimeStampInMS = bs.HUBid * 100 + bs.PortID;
        p.XinMM = bs.XinMM;
        p.YinMM = bs.YinMM;
        p.ZinMM = bs.ZinMM;
    }
    return BaseStationCount();
}

void TyufMeasurementSystem::SetTransponderIni(const QStringList&) {}

void TyufMeasurementSystem::Startup(bool)
{
    FFirstMeasurementTimestampMS = 0;
}

void TyufMeasurementSystem::LogMessage(const QString& text)
{
    {
        std::lock_guard<std::mutex> guard(FLastLock);
        FLastMessage = text;
    }
    postReport(ReportKind::Log, 0, text);
}

void TyufMeasurementSystem::StatusMessage(std::int32_t messageId, const QString& text)
{
    {
        std::lock_guard<std::mutex> guard(FLastLock);
        FLastStatus = text;
    }
    postReport(ReportKind::Status, messageId, text);
}

void TyufMeasurementSystem::ErrorMessage(std::int32_t messageId, const QString& text)
{
    {
        std::lock_guard<std::mutex> guard(FLastLock);
        FLastError = text;
    }
    postReport(ReportKind::Error, messageId, text);
}

// Unlike the texts, a state reaches the callback even when no field is set, and it adds no line to
// the log.
void TyufMeasurementSystem::StateChanged(TyufStartupSequence state)
{
    {
        std::lock_guard<std::mutex> guard(FLastLock);
        FLastState = state;
    }
    // Queued like the texts, so a state change never overtakes a text reported before it. The
    // receiver of a queued call is this object: a call still queued when it is destroyed is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, state] {
            // FCallback is read at delivery, so a callback replaced in the meantime gets the
            // state.
            if (FCallback)
                FCallback->MeasurementSystemStateChanged(this, state);
        },
        Qt::QueuedConnection);
}

void TyufMeasurementSystem::postReport(ReportKind kind, std::int32_t messageId, const QString& text)
{
    // The lambda holds its own copy of the text, since the caller's string may be gone when it
    // runs.
    QMetaObject::invokeMethod(
        this, [this, kind, messageId, text] { deliverReport(kind, messageId, text); }, Qt::QueuedConnection);
}

void TyufMeasurementSystem::deliverReport(ReportKind kind, std::int32_t messageId, const QString& text)
{
    // Indexed by ReportKind, so the order must match that enum.
    static const QString prefixes[] = {QStringLiteral("Msg: "), QStringLiteral("State: "),
                                       QStringLiteral("Err: ")};
    if (FMeasurementSystemLog)
        FMeasurementSystemLog->AddText(prefixes[static_cast<int>(kind)] + text);
    // The log line above is written even without a callback or field.
    if (!FCallback || !FField)
        return;
    const QString line = FField->FieldName() + QStringLiteral("- ") + text;
    switch (kind) {
    case ReportKind::Log:
        FCallback->MeasurementSystemLogMessage(this, line);
        break;
    case ReportKind::Status:
        FCallback->MeasurementSystemStatusMessage(this, messageId, line);
        break;
    case ReportKind::Error:
        FCallback->MeasurementSystemErrorMessage(this, messageId, line);
        break;
    }
}

QString TyufMeasurementSystem::LastMessage() const
{
    std::lock_guard<std::mutex> guard(FLastLock);
    return FLastMessage;
}

QString TyufMeasurementSystem::LastStatus() const
{
    std::lock_guard<std::mutex> guard(FLastLock);
    return FLastStatus;
}

QString TyufMeasurementSystem::LastError() const
{
    std::lock_guard<std::mutex> guard(FLastLock);
    return FLastError;
}

TyufStartupSequence TyufMeasurementSystem::LastState() const
{
    std::lock_guard<std::mutex> guard(FLastLock);
    return FLastState;
}

void TyufMeasurementSystem::BaseStationAdd(std::unique_ptr<TBaseStation> station)
{
    // Null is dropped here because the readers of the list dereference its entries unchecked.
    if (station)
        FBaseStations.push_back(std::move(station));
}

// The reference outlives later additions, which move only the owning pointers, but not
// BaseStationsClear.
TBaseStation& TyufMeasurementSystem::BaseStation(std::int32_t index) const
{
    if (index < 0 || index >= BaseStationCount())
        throw std::out_of_range("TyufMeasurementSystem.BaseStation: index out of range");
    return *FBaseStations[static_cast<std::size_t>(index)];
}

void TyufMeasurementSystem::ShowLog()
{
    if (showLogHandler() && FMeasurementSystemLog)
        showLogHandler()(*FMeasurementSystemLog);
}

void TyufMeasurementSystem::SetShowLogHandler(std::function<void(TyufLogWindowModel&)> handler)
{
    // Replaces the handler for all drivers; an empty function makes ShowLog do nothing again.
    showLogHandler() = std::move(handler);
}

} // namespace yuf
