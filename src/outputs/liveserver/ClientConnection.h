#pragma once
// One desktop client of the live server: its user name and protocol version, whether it receives
// the live stream, where in the sample ring its stream stands, which antennas it may see, and
// its activation and main-client state.

#include "outputs/protocol/ProtocolConnection.h"

#include <bitset>
#include <cstdint>
#include <utility>

namespace yuf {

class TyufClientConnection : public TyufProtocolConnection {
    Q_OBJECT
public:
    // Antenna ids a client can be given access to: 0 .. cMaxAntennaID.
    static constexpr std::int32_t cMaxAntennaID = 16383;

    TyufClientConnection(QTcpSocket* aSocket, TjepProcessDatagramEvent aProcessDatagramEvent,
                         TjepDatagramBoundaryCheckProc aBoundaryChecker, std::int32_t aPortId = 0,
                         bool aUseThreading = false);

    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& value) { FUserName = value; }
    bool LiveData() const { return FLiveData; }
    void SetLiveData(bool value) { FLiveData = value; }
    // Ring index of the next sample to consider for this client.
    std::int32_t LastSampleSent() const { return FLastSampleSent; }
    void SetLastSampleSent(std::int32_t value) { FLastSampleSent = value; }
    void IncLastSampleSent() { ++FLastSampleSent; }
    // Samples the client's stream skipped because the ring ran over them (taken: back to 0).
    void AddSkippedSamples(std::int64_t count) { FSkippedSamples += count; }
    std::int64_t TakeSkippedSamples() { return std::exchange(FSkippedSamples, 0); }
    // Time stamp (0.1 ms) of the last sample sent; holds a resume's time stamp until it is handled.
    std::uint32_t LastJEPTimestamp() const { return FLastJEPTimestamp; }
    void SetLastJEPTimestamp(std::uint32_t value) { FLastJEPTimestamp = value; }
    bool ActivatingMeasurement() const { return FActivatingMeasurement; }
    void SetActivatingMeasurement(bool value) { FActivatingMeasurement = value; }
    std::int32_t ProtocolVersion() const { return FProtocolVersion; }
    void SetProtocolVersion(std::int32_t value) { FProtocolVersion = value; }
    bool MainClient() const { return FMainClient; }
    void SetMainClient(bool value) { FMainClient = value; }

    // Whether the client may see the samples of an antenna; never for ids above cMaxAntennaID.
    bool CanAccessAntenna(std::uint32_t antennaId) const
    {
        return antennaId <= static_cast<std::uint32_t>(cMaxAntennaID) && FCanAccessAntenna.test(antennaId);
    }
    // Ids above cMaxAntennaID are ignored.
    void SetCanAccessAntenna(std::uint32_t antennaId, bool value)
    {
        if (antennaId <= static_cast<std::uint32_t>(cMaxAntennaID))
            FCanAccessAntenna.set(antennaId, value);
    }
    // Every antenna visible.
    void AllowAllAntennas() { FCanAccessAntenna.set(); }

    // Set once the server decided to drop the client (it stops sending to it); the connection is
    // aborted on a later turn of the event loop.
    bool Dropped() const { return FDropped; }
    // Aborts the connection on a later turn of the event loop, discarding what is still unsent.
    void Drop();

private:
    QString FUserName;
    bool FLiveData = false;
    std::int32_t FLastSampleSent = 0;
    std::int64_t FSkippedSamples = 0;
    std::bitset<cMaxAntennaID + 1> FCanAccessAntenna;
    std::uint32_t FLastJEPTimestamp = 0;
    bool FActivatingMeasurement = false;
    std::int32_t FProtocolVersion = 0;
    bool FMainClient = false;
    bool FDropped = false;
};

} // namespace yuf
