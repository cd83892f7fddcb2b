/*
 * Drives a measurement from the cloud login to the position reports. SetPreparation loads the
 * field and makes one device with a socket per transponder; Initialize sets the time origin, opens
 * the log file and starts the login. The login's outcome arrives in loginDone, which reports the
 * driver running and calls Startup to connect the active devices. Their frames come back through
 * PositionDataReceived, which converts them for the callback and the log. FTimerState keeps the
 * retry timer, a running login and Stop from getting in each other's way.
 */
#include "measurement/asi/ASISystem.h"

#include "database/prepare/PrepareRows.h"
#include "measurement/base/DriverLogFile.h"
#include "measurement/asi/ASIAuthenticator.h"
#include "model/field/Field.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/ConfigFolders.h"
#include "shared/log/FileLogger.h"
#include "shared/thread/Clock.h"
#include "shared/types/MathSupport.h"
#include "shared/util/NumberText.h"

#include <QFileInfo>

#include <cmath>
#include <exception>
#include <limits>

namespace yuf {

namespace {

// A value rounded (halves to even) into 16 bits; negative, non-finite or larger values are
// held at the ends.
std::uint16_t roundTo16(double v)
{
    // Tested before the upper limit, so positive infinity gives 0 and not 65535. Both limits come
    // before the cast, which therefore gets only values that fit: 72.5 gives 72, 73.5 gives 74.
    if (!std::isfinite(v) || v <= 0)
        return 0;
    if (v >= 65535)
        return 65535;
    return static_cast<std::uint16_t>(Round(v));
}

} // namespace

TyufASISystem::TyufASISystem(TyufASISystemOptions options, QObject* parent)
    : TyufMeasurementSystem(parent), FOptions(std::move(options)),
      FClock(FOptions.Clock ? FOptions.Clock : &systemClock())
{
    // Must be set before the API object is made from these options below; a clock given for the
    // API itself is kept.
    if (!FOptions.API.Clock)
        FOptions.API.Clock = FClock;
    FFileLogger = std::make_unique<TyufFileLogger>();
    FFileLogger->SetName(QStringLiteral("TyufASISystem"));
    FFileLogger->Start();
    FField = std::make_unique<TyufField>();
    FTimer.setInterval(cLoginTimerMS);
    connect(&FTimer, &QTimer::timeout, this, &TyufASISystem::LoginTimerTick);
    // The timer runs before Initialize already: its ticks may log in early, but loginDone reports
    // nothing until FActivated is set.
    FTimer.start();
    // The device list keeps the field's plain address, so the field is created first and has to
    // outlive the list.
    FASIDevices = std::make_unique<TyufASIPreProcessedDataDevices>(FField.get());
    FASIAPI = std::make_unique<TyufASIAPI>(FOptions.API);
    connect(FASIAPI.get(), &TyufASIAPI::Log, this, [this](const QString& text) { LogMessage(text); });
}

TyufASISystem::~TyufASISystem()
{
    // Goes first because the sockets hold this object as their callback and can ask it for the
    // authenticator, which belongs to FASIAPI.
    FASIDevices.reset(); // every socket with its device
    FASIAPI.reset();
    FField.reset();
    FTimer.stop();
    FFileLogger.reset();
}

TyufASIAuthenticator* TyufASISystem::GetASIOAuth2Authenticator()
{
    return FASIAPI->OAuth2().get();
}

void TyufASISystem::SetPreparation(TyufPrepareRecording* preparation)
{
    TyufMeasurementSystem::SetPreparation(preparation);
    // Frees the previous devices and sockets first; with a null preparation the list stays empty
    // and the last field is kept.
    FASIDevices->Clear();
    FPrep = preparation;
    if (!preparation)
        return;
    const QString fieldDir = cfg::IncludeTrailingPathDelimiter(FOptions.FieldDir ? FOptions.FieldDir() : ClientConfig().FieldDir());
    const QString fieldFile = fieldDir + preparation->FieldName();
    LogMessage(QStringLiteral("ASISystem: Load Field: ") + fieldFile);
    if (!preparation->FieldName().isEmpty() && QFileInfo(fieldFile).isFile()) {
        // Loaded into a separate object, so that a file that raises an exception leaves the
        // present field and device list in use.
        auto field = std::make_unique<TyufField>();
        try {
            field->LoadFromFile(fieldFile);
            FField = std::move(field);
            // The old list refers to the field just replaced; it was emptied above, so no device
            // is lost with it.
            FASIDevices = std::make_unique<TyufASIPreProcessedDataDevices>(FField.get());
            LogMessage(QStringLiteral("ASI System: GPS Position: ") + FloatToText(FField->GetGPSZeroPoint().Latitude)
                       + QStringLiteral(" - ") + FloatToText(FField->GetGPSZeroPoint().Longitude));
        } catch (const std::exception& e) {
            LogMessage(QStringLiteral("ASISystem: the field file cannot be read: ") + QString::fromLocal8Bit(e.what()));
        }
    }
    for (const auto& t : preparation->Transponders()) {
        // Keeps the low 32 bits of the device id as a signed number: 4294967295 is stored as -1.
        TyufASIPreProcessedData* device =
            FASIDevices->AddDevice(static_cast<std::int32_t>(static_cast<std::uint32_t>(t->ASIDeviceID())),
                                   static_cast<std::uint16_t>(t->Antenna1ID()));
        device->SetActive(t->Enabled()); // no socket yet: nothing connects
        device->SetWebSocket(std::make_unique<TyufASIDeviceWebSocket>(this, device));
    }
}

// An antenna id without a device is ignored. SetActive connects the socket itself, so no new
// Startup is needed.
void TyufASISystem::ActivateTransponder(std::uint16_t antennaId)
{
    if (TyufASIPreProcessedData* device = FASIDevices->DeviceByAntenna(antennaId))
        device->SetActive(true);
}

void TyufASISystem::DeactivateTransponder(std::uint16_t antennaId)
{
    if (TyufASIPreProcessedData* device = FASIDevices->DeviceByAntenna(antennaId))
        device->SetActive(false);
}

void TyufASISystem::Stop()
{
    for (const auto& device : FASIDevices->DeviceData())
        if (device->WebSocket())
            device->WebSocket()->Close();
    StateChanged(startNone);
    FFileLogger->SetFilename(QString());
    FTimer.stop();
    // Set before CancelLogin, so that an outcome delivered during the cancellation is dropped by
    // loginDone.
    FTimerState = -1;
    FActivated = false;
    FReportLoginFailure = false;
    FASIAPI->CancelLogin();
}

void TyufASISystem::StartDataLogging()
{
    // Without a file name, as before the first Initialize, nothing is opened. StopDataLogging
    // keeps FFilename, so logging can be resumed under the same name.
    if (!FFilename.isEmpty() && !FFileLogger->SetFilename(FFilename))
        LogMessage(QStringLiteral("ASISystem: ") + FFileLogger->ErrorString());
}

void TyufASISystem::StopDataLogging()
{
    FFileLogger->SetFilename(QString());
}

void TyufASISystem::Initialize()
{
    const QDateTime now = FClock->now();
    // A sample stamped at the activation gets time 1000, and one stamped 400 ms earlier gets 600
    // instead of a negative time.
    FStartUnixMS = now.toMSecsSinceEpoch() - 1000;
    FFilename = DriverLogFileName(now, QStringLiteral(" ASI.log"));
    StartDataLogging();
    FTimer.start();
    FTimerState = 0;
    FActivated = true;
    // Started even if an earlier tick has logged in already: ticks do nothing once authenticated,
    // and only loginDone reports running and opens the sockets.
    startLogin(true);
}

void TyufASISystem::Startup(bool aSendTransponderStateAfterStart)
{
    TyufMeasurementSystem::Startup(aSendTransponderStateAfterStart);
    for (const auto& device : FASIDevices->DeviceData())
        if (device->WebSocket() && device->Active())
            device->WebSocket()->Connect();
}

void TyufASISystem::LoginTimerTick()
{
    // State 1 means that a login is still under way and -1 that the driver was stopped; neither
    // may start another one.
    if (FTimerState != 0 || FASIAPI->Authenticated())
        return;
    startLogin(false);
}

void TyufASISystem::startLogin(bool reportFailure)
{
    FTimerState = 1;
    // Kept once set, so a silent retry by the timer cannot cancel the failure report that
    // Initialize asked for.
    FReportLoginFailure = FReportLoginFailure || reportFailure;
    // The outcome may arrive after this object is gone; the guarded pointer is null then and the
    // call is skipped.
    QPointer<TyufASISystem> self(this);
    FASIAPI->Login([self](bool success) {
        if (self)
            self->loginDone(success);
    });
}

void TyufASISystem::loginDone(bool success)
{
    if (FTimerState == -1)
        return; // stopped meanwhile
    // Back to idle whatever the outcome, so that after a failure the next tick tries again.
    FTimerState = 0;
    if (!FActivated)
        return;
    if (success) {
        FReportLoginFailure = false;
        // A further success while running neither repeats the report nor connects the sockets
        // again.
        if (LastState() != startRunning) {
            StateChanged(startRunning);
            StatusMessage(1, QStringLiteral("Authenticated"));
            Startup(false);
        }
    } else if (FReportLoginFailure) {
        // Only the first failure after Initialize is reported. The timer's later failures stay
        // silent, and a later success still changes the state to running.
        FReportLoginFailure = false;
        StateChanged(startDisconnected);
        StatusMessage(2, QStringLiteral("Unable to login"));
    }
}

RyufPositionRec TyufASISystem::FrameToPosition(const TyufASIPreProcessedData& device,
                                               const TyufASIPreProcessedGNSS& frame) const
{
    RyufPositionRec p = FField->GPStoMetric(frame.Latitude, frame.Longitude);
    // The caller must have checked that the difference fits 32 bits, as PositionDataReceived does.
    p.TimeStampInMS = static_cast<std::int32_t>(frame.TimeStampMS - FStartUnixMS);
    p.DataState = ldsOK;
    p.AntennaID = device.AntennaID();
    const std::uint16_t hr = roundTo16(frame.ecgHr);
    p.Telemetry.CRC = 0;
    p.Telemetry.Data = hr;
    p.Telemetry.Type_ = cHeartRateTelemetryType;
    p.Heartbeat = hr;
    // This and the quality are fixed values, not taken from the frame.
    p.NumberBS = 8;
    p.Quality = 12;
    // From m/s to mm/s: 5.4321 becomes 5432, and speeds above 65.535 m/s are held at 65535.
    p.SpeedInMMS = roundTo16(frame.Speed * 1000);
    return p;
}

QString TyufASISystem::LogLine(const RyufPositionRec& p)
{
    // Every field is a number: none needs quotes.
    return QStringList{QString::number(p.TimeStampInMS), QString::number(p.AntennaID), QString::number(p.XinMM),
                       QString::number(p.YinMM),         QString::number(p.SpeedInMMS), FloatToText(p.Latitude),
                       FloatToText(p.Longitude),         QString::number(p.Heartbeat)}
        .join(',');
}

void TyufASISystem::PositionDataReceived(TyufASIPreProcessedData* device)
{
    int outOfTime = 0;
    for (const TyufASIPreProcessedGNSS& frame : device->Data) {
        // Sample times count from the activation; a frame that cannot be placed is left out.
        const std::int64_t time = frame.TimeStampMS - FStartUnixMS;
        // 32 bits of milliseconds reach about 24.8 days to either side of the origin.
        if (time < std::numeric_limits<std::int32_t>::min() || time > std::numeric_limits<std::int32_t>::max()) {
            ++outOfTime;
            continue;
        }
        const RyufPositionRec p = FrameToPosition(*device, frame);
        if (CallBack())
            CallBack()->MeasurementSystemPositionDataReceived(this, p);
        // Written with or without a callback, so the log also covers frames that nobody received.
        FFileLogger->Add(LogLine(p));
    }
    // One message per call with the count, instead of one for each frame left out.
    if (outOfTime > 0)
        LogMessage(QStringLiteral("%1: %2 samples with a time far from the activation were left out")
                       .arg(device->DeviceID())
                       .arg(outOfTime));
}

} // namespace yuf
