/*
 * Owns the NMEA and PosiStageNet senders and builds them through two creator functions handed in
 * at construction. A sender lives as long as its unique_ptr here, so removing it from its member
 * destroys it. Each creator receives this object as the callback for the antenna list and the log,
 * which means the object must outlive its senders. The live server is reached through a reference
 * to its owner's pointer, so each lookup sees the server that exists at that moment.
 */
#include "server/controller/PositionOutputs.h"

#include "database/prepare/PrepareRecordings.h"
#include "outputs/liveserver/JEPServer.h"
#include "shared/log/LogWindowModel.h"

#include <algorithm>

namespace yuf {

TyufPositionOutputs::TyufPositionOutputs(NMEACreator aNMEASender, PosiStageNetCreator aPosiStageNetSender,
                                         const std::unique_ptr<TyufJEPServer>& aServer,
                                         TyufLogWindowModel& aServerLog)
    : FNMEASender(std::move(aNMEASender)), FPosiStageNetSender(std::move(aPosiStageNetSender)), FServer(aServer),
      FServerLog(aServerLog)
{
}

TyufPositionOutputs::~TyufPositionOutputs()
{
    Free();
}

void TyufPositionOutputs::InitializeNMEATransponders(TyufField* aField, TyufPrepareRecording* aPreparation)
{
    LogServerMessage(QStringLiteral("InitializeNMEATransponders: %1").arg(aPreparation->TPCount()));
    for (const auto& transponder : aPreparation->Transponders()) {
        if (transponder->NMEAIP().isEmpty())
            continue;
        // Clamped before narrowing so that an id outside the range cannot wrap onto another
        // antenna: 70000 becomes 65535, where a plain cast would give 4464.
        const auto antenna = static_cast<std::uint16_t>(std::clamp(transponder->Antenna1ID(), 0, 65535));
        LogServerMessage(QStringLiteral("NMEA: Antenna=%1 IP=%2 Port=%3")
                             .arg(antenna)
                             .arg(transponder->NMEAIP())
                             .arg(transponder->NMEAPort()));
        if (!FNMEASender) {
            notAvailable(QStringLiteral("NMEA output"));
            continue;
        }
        // A creator may return null, and then nothing is stored. Senders are appended, so a second
        // call adds to those of the first unless StopNMEA came between.
        if (auto sender = FNMEASender(*this, aField, antenna, transponder->NMEAIP(), transponder->NMEAPort()))
            FNMEAThreads.push_back(std::move(sender));
    }
}

void TyufPositionOutputs::StartPosiStageNet(const QString& aDestination, std::uint16_t aPort,
                                            std::int32_t aPredictTimeMS,
                                            const std::vector<TyufPosiStageNetTracker>& aTrackers)
{
    // The creator runs before the assignment releases the old sender, so both would exist for a
    // moment if the old one had not been stopped.
    if (FPosiStageNetSender)
        FPSN = FPosiStageNetSender(*this, aDestination, aPort, aPredictTimeMS, aTrackers);
    else
        notAvailable(QStringLiteral("PosiStageNet output"));
}

void TyufPositionOutputs::StopNMEA()
{
    FNMEAThreads.clear();
}

void TyufPositionOutputs::StopPosiStageNet()
{
    FPSN.reset();
}

void TyufPositionOutputs::Free()
{
    // Popping from the back fixes the order of destruction, which clear() leaves to the library.
    while (!FNMEAThreads.empty())
        FNMEAThreads.pop_back();
    auto sender = std::move(FPSN); // empty before the sender goes
    sender.reset();
}

TyufAntennaList* TyufPositionOutputs::GetAntennaList()
{
    // The list belongs to the live server, so the pointer must not be used after that server has
    // gone.
    return FServer ? &FServer->AntennaList() : nullptr;
}

void TyufPositionOutputs::LogServerMessage(const QString& aText)
{
    // The log window time-stamps the line and marks lines of other threads with " *".
    FServerLog.AddText(aText);
}

void TyufPositionOutputs::notAvailable(const QString& anOperation)
{
    LogServerMessage(QStringLiteral("%1: not available").arg(anOperation));
}

} // namespace yuf
