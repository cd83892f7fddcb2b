#pragma once
// The measurement driver of a pitch whose athletes wear the cloud's GNSS heart-rate devices. It
// logs in to the cloud, opens one live-data web socket per prepared transponder that is switched
// on, turns every GNSS frame into a position report in the pitch's millimetre coordinates (the
// field definition's GPS reference) with the heart rate as telemetry, and writes each report to a
// comma-separated log file "<yyyymmdd hhnnss> ASI.log" in the measurement save folder.
//
// The login never blocks the main thread: stored tokens are read and renewed on a worker thread,
// and without them the system browser is opened while the driver goes on. A timer retries the
// login once a second while no access token is held; a login that succeeds after activation
// reports the driver running and opens the sockets of the devices switched on.

#include "measurement/asi/ASIAPI.h"
#include "measurement/asi/ASIDeviceWebSocket.h"
#include "measurement/asi/ASIPreProcessedData.h"
#include "measurement/base/MeasurementSystem.h"

#include <QTimer>

#include <functional>
#include <memory>

namespace yuf {

class TyufField;
class TyufFileLogger;

struct TyufASISystemOptions {
    TyufASIAPIOptions API;
    IClock* Clock = nullptr;                // "now" of the sample times and file names
    std::function<QString()> FieldDir;      // folder of the field files (the client configuration's)
};

class TyufASISystem : public TyufMeasurementSystem, public IyufASIDeviceWebSocketCallback {
    Q_OBJECT
public:
    static constexpr int cLoginTimerMS = 1000;
    static constexpr std::uint8_t cHeartRateTelemetryType = 252;

    explicit TyufASISystem(TyufASISystemOptions options = {}, QObject* parent = nullptr);
    ~TyufASISystem() override;

    void SetPreparation(TyufPrepareRecording* preparation) override;
    void ActivateTransponder(std::uint16_t antennaId) override;
    void DeactivateTransponder(std::uint16_t antennaId) override;
    void Stop() override;
    TyufStartupSequence GetStartUpSequenceInternal() override { return LastState(); }
    void StartDataLogging() override;
    void StopDataLogging() override;
    void Initialize() override;
    void Startup(bool aSendTransponderStateAfterStart) override;
    void StopMeasurement() override {}
    std::int32_t MeasurementFrequency() override { return 0; }
    std::int32_t ReceivingError() override { return 0; }
    std::int32_t PacketLengthDifferent() override { return 0; }
    std::int32_t MissedPackets() override { return 0; }
    std::int32_t NotWholePackedReaded() override { return 0; }

    // IyufASIDeviceWebSocketCallback
    void LogMessage(const QString& text) override { TyufMeasurementSystem::LogMessage(text); }
    TyufASIAuthenticator* GetASIOAuth2Authenticator() override;
    void PositionDataReceived(TyufASIPreProcessedData* device) override;

    // The report of one frame of a device (the conversion of PositionDataReceived).
    RyufPositionRec FrameToPosition(const TyufASIPreProcessedData& device, const TyufASIPreProcessedGNSS& frame) const;
    // The log file's line of a report.
    static QString LogLine(const RyufPositionRec& position);

    TyufASIAPI& API() const { return *FASIAPI; }
    TyufASIPreProcessedDataDevices& Devices() const { return *FASIDevices; }
    const QString& Filename() const { return FFilename; }
    TyufFileLogger& FileLogger() const { return *FFileLogger; }
    // The login timer's state: 0 idle, 1 a login runs, -1 stopped.
    int LoginTimerState() const { return FTimerState; }
    bool LoginTimerActive() const { return FTimer.isActive(); }
    // One tick of the login timer (public for tests).
    void LoginTimerTick();

private:
    void startLogin(bool reportFailure);
    void loginDone(bool success);

    TyufASISystemOptions FOptions;
    IClock* FClock;
    std::unique_ptr<TyufFileLogger> FFileLogger;
    QString FFilename;
    QTimer FTimer;
    int FTimerState = 0;
    std::unique_ptr<TyufField> FField;
    std::unique_ptr<TyufASIPreProcessedDataDevices> FASIDevices;
    TyufPrepareRecording* FPrep = nullptr;
    std::unique_ptr<TyufASIAPI> FASIAPI;
    std::int64_t FStartUnixMS = 0;   // origin of the sample times: activation minus 1000 ms
    bool FActivated = false;         // between Initialize and Stop
    bool FReportLoginFailure = false;
};

} // namespace yuf
