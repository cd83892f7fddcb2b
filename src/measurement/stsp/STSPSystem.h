#pragma once
// The driver of a position feed that sends text records over one TCP connection (system type
// mstSTSP). It only receives: no base stations, no switching of transponders. Every record is
// appended to the driver's log file (" STSP.log" in the measurement save folder, named at each
// start) and, parsed on the main thread, reported as a position in the order received.
//
//   auto driver = std::make_unique<TyufSTSPSystem>();
//   driver->SetCallBack(control);
//   driver->SetField(&field);   // STSPServerIPAddress : STSPDataPort
//   driver->Initialize();       // connects, retrying every 1000 ms

#include "measurement/base/MeasurementSystem.h"
#include "measurement/stsp/STSPRecord.h"
#include "shared/log/FileLogger.h"
#include "shared/net/JepConnections.h"

#include <memory>

namespace yuf {

class TyufSTSPSystem : public TyufMeasurementSystem {
    Q_OBJECT
public:
    static constexpr std::int32_t cRetryTimeMS = 1000;
    // A record longer than this closes the connection (it reconnects after the retry time).
    static constexpr std::int64_t cMaxRecordBytes = 1024 * 1024;

    // clock: local time for the log file name and records without a date (system clock when null).
    explicit TyufSTSPSystem(QObject* parent = nullptr, IClock* clock = nullptr);
    ~TyufSTSPSystem() override;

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

    // The connection (tests set its time-out manager).
    TjepClientSocket& Socket() const { return *FSocket; }
    // The log file currently written ("" while none).
    QString LogFileName() const { return FFileLogger.Filename(); }
    TyufFileLogger& FileLogger() { return FFileLogger; }

private:
    std::int32_t BoundaryCheck(const std::uint8_t* data, std::int32_t size);
    void ProcessDatagram(const ByteBuffer& frame);
    void ProcesData(const QString& text);
    void SocketOnStateChange(TSocketState newState);

    IClock* FClock;
    TyufFileLogger FFileLogger;
    std::unique_ptr<TjepClientSocket> FSocket;
    bool FDatareceived = false;
    TyufTimeOfDayUnwrapper FTimeLine;
};

} // namespace yuf
