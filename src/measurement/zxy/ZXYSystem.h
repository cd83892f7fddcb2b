#pragma once
// The driver of a tracking server with three connections (system type mstZXY):
// - the daemon connection (ZXYControlPort): login, then the session is created, opened and
//   started, the beacons and all tags switched on; the driver also lists, renames and selects the
//   server's fields, reads its version and its tag list there;
// - the data connection (ZXYDataPort): one position line per tag and report;
// - the RAW connection (port 7040): per-tag radio and sensor state, written onto the live
//   antenna list.
// Each received frame is handled on a later turn of the main thread's event loop. The data and
// RAW texts are also written to two log files (" ZXY.log" and ".RAW" in the measurement save
// folder). With OnlyConnect (the server settings window) the driver logs in and does nothing else.
//
//   auto driver = std::make_unique<TyufZXYSystem>();
//   driver->SetCallBack(control);
//   driver->SetField(&field);
//   driver->Initialize();    // logs in, runs the session start-up, connects data and RAW

#include "measurement/base/MeasurementSystem.h"
#include "measurement/zxy/ZXYProtocol.h"
#include "shared/log/FileLogger.h"
#include "shared/net/JepConnections.h"

#include <memory>

namespace yuf {

class TyufZXYSystem : public TyufMeasurementSystem {
    Q_OBJECT
public:
    static constexpr std::int32_t cRetryTimeMS = 1000;

    // clock: today's date for the time conversion and the log file names (system clock when null).
    explicit TyufZXYSystem(QObject* parent = nullptr, IClock* clock = nullptr);
    ~TyufZXYSystem() override;

    void SetField(TyufFieldSettings* field) override;
    void ActivateTransponder(std::uint16_t) override {}
    void DeactivateTransponder(std::uint16_t) override {}
    void Stop() override;
    TyufStartupSequence GetStartUpSequenceInternal() override;
    void StartDataLogging() override {}
    void Initialize() override;
    void Startup(bool aSendTransponderStateAfterStart) override;
    void StopDataLogging() override;
    void StopMeasurement() override;
    std::int32_t MeasurementFrequency() override { return 0; }
    std::int32_t ReceivingError() override { return 0; }
    std::int32_t PacketLengthDifferent() override { return 0; }
    std::int32_t MissedPackets() override { return 0; }
    std::int32_t NotWholePackedReaded() override { return 0; }

    using TyufMeasurementSystem::NotifyMessage;
    void NotifyMessage(TzxyEvents event, const QString& message);

    TyufZXYMeasurementStatus MeasurementStatus() const { return FMeasurementStatus; }
    // Stores the status and reports the last start-up step again, so the owner reads it anew.
    void SetMeasurementStatus(TyufZXYMeasurementStatus status);
    bool OnlyConnect() const { return FOnlyConnect; }
    void SetOnlyConnect(bool value) { FOnlyConnect = value; }
    const TyufZXYFieldList& ZXYFields() const { return FZXYFields; }
    // The server's version; while unknown, asks the server (again) and answers "".
    QString GetSystemVersion();
    std::int32_t BeaconChannel() const { return FBeaconChannel; }
    std::int32_t SessionID() const { return FSessionID; }
    std::int64_t TodaysUnixTimeOffset() const { return FTodaysUnixTimeOffset; }

    // Requests to the server; the answers update the driver and notify the owner.
    void GetFieldList();
    void GetTagData();
    // Renames a listed field (nothing for an unknown id); the list changes with the answer.
    void SaveFieldName(std::int32_t fieldId, const QString& newName);
    // Selects a listed field that is not selected yet.
    void SetSelectedField(std::int32_t fieldId);

    // The connections (tests set their time-out manager) and the RAW port ("7040").
    TjepClientSocket& DaemonSocket() const { return *FDaemonSocket; }
    TjepClientSocket& DataSocket() const { return *FDataSocket; }
    TjepClientSocket& RAWSocket() const { return *FRAWSocket; }
    void SetRAWPort(const QString& port);
    TyufFileLogger& DataLogger() { return FFileLogger; }
    TyufFileLogger& RAWLogger() { return FRAWDataLogger; }

private:
    void SendDaemon(std::int32_t processId, const QString& text);
    std::int32_t DaemonBoundaryCheck(const std::uint8_t* data, std::int32_t size);
    void DaemonProcessDatagram(const ByteBuffer& frame);
    void DaemonProcess(std::int32_t processId, const QString& text);
    void DaemonOnConnect();
    void DaemonOnDisconnect();
    void DaemonOnStateChange(TSocketState newState);
    std::int32_t DataBoundaryCheck(const std::uint8_t* data, std::int32_t size);
    void LineProcessDatagram(const ByteBuffer& frame, bool raw);
    void DataProcess(const QString& text);
    void RAWProcess(const QString& text);
    // Session steps on the server's answers.
    void CreateSession();
    void OpenSessionStep(const QString& answer);
    void StartSessionStep(const QString& answer);
    void BeaconStep(const QString& answer);
    // Closes the data and RAW connections; the daemon connection too unless a session is being
    // closed on the server.
    void stopConnections();

    IClock* FClock;
    std::unique_ptr<TjepClientSocket> FDataSocket;
    std::unique_ptr<TjepClientSocket> FDaemonSocket;
    std::unique_ptr<TjepClientSocket> FRAWSocket;
    std::int64_t FTodaysUnixTimeOffset = 0;
    bool FDatareceived = false;
    TyufFileLogger FFileLogger;
    TyufFileLogger FRAWDataLogger;
    TyufZXYMeasurementStatus FMeasurementStatus = zxyNone;
    std::int32_t FSessionID = 0;
    TyufZXYFieldList FZXYFields;
    bool FOnlyConnect = false;
    QString FSystemVersion;
    std::int32_t FBeaconChannel = 0;
    QString FRAWPort = QStringLiteral("7040");
    bool FDaemonResetting = false; // a broken daemon frame closed the connection
};

} // namespace yuf
