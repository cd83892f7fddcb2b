#pragma once
// The position outputs of a measurement: one NMEA sender per prepared transponder that names an
// NMEA address, and the PosiStageNet sender of a pitch that enables it. The controller starts
// them when it sets up a pitch and stops them when the measurement ends; the senders read the
// live server's antenna list and log to the server log, each from its own thread, through the two
// callback interfaces this class implements for them.

#include "outputs/nmea/PositionSenders.h"
#include "server/controller/ServerComponents.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace yuf {

class TyufField;
class TyufJEPServer;
class TyufLogWindowModel;
class TyufPrepareRecording;

class TyufPositionOutputs final : public IyufNMEACallback, public IyufPosiStageNetCallback {
public:
    using NMEACreator = decltype(TyufServerComponents::NMEASender);
    using PosiStageNetCreator = decltype(TyufServerComponents::PosiStageNetSender);

    // The creators of the senders (none: that output is not available), the live server whose
    // antenna list the senders read (it may come and go), and the server log.
    TyufPositionOutputs(NMEACreator aNMEASender, PosiStageNetCreator aPosiStageNetSender,
                        const std::unique_ptr<TyufJEPServer>& aServer, TyufLogWindowModel& aServerLog);
    ~TyufPositionOutputs() override;
    TyufPositionOutputs(const TyufPositionOutputs&) = delete;
    TyufPositionOutputs& operator=(const TyufPositionOutputs&) = delete;

    // One NMEA sender for each of the preparation's transponders with an NMEA address, sending
    // positions on the field definition.
    void InitializeNMEATransponders(TyufField* aField, TyufPrepareRecording* aPreparation);
    // The PosiStageNet sender of these trackers (a running one is stopped first by the caller).
    void StartPosiStageNet(const QString& aDestination, std::uint16_t aPort, std::int32_t aPredictTimeMS,
                           const std::vector<TyufPosiStageNetTracker>& aTrackers);
    // Stops and frees the NMEA senders, or the PosiStageNet sender.
    void StopNMEA();
    void StopPosiStageNet();
    // Frees every sender, the NMEA senders last to first, before the live server goes.
    void Free();

    int NMEASenderCount() const { return static_cast<int>(FNMEAThreads.size()); }
    bool PosiStageNetRunning() const { return FPSN != nullptr; }

    // ---- IyufNMEACallback and IyufPosiStageNetCallback ----------------------------------------
    // The live server's antenna list (none without a live server).
    TyufAntennaList* GetAntennaList() override;
    // Any thread: the "Server log" window; lines from other threads end with " *".
    void LogServerMessage(const QString& aText) override;

private:
    void notAvailable(const QString& anOperation);

    NMEACreator FNMEASender;
    PosiStageNetCreator FPosiStageNetSender;
    const std::unique_ptr<TyufJEPServer>& FServer;
    TyufLogWindowModel& FServerLog;
    std::vector<std::unique_ptr<IyufPositionSender>> FNMEAThreads;
    std::unique_ptr<IyufPositionSender> FPSN;
};

} // namespace yuf
