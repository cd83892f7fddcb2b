#pragma once
// The hub's position stream: UDP datagrams of fixed-size position records become position
// reports of the driver that owns the stream.
//
// Each datagram from the hub's address is appended to one receive buffer and cut into records of
// the field's record size; each record is decoded into a RyufPositionRec and handed at once to the
// owner's callback (MeasurementSystemPositionDataReceived), then copied to the raw position file
// and, in the long format, its base-station signal levels are taken. A datagram whose length is
// not a whole number of records is counted; when it is exactly one record of another known size
// it is read at that size, otherwise its partial last record waits for the next datagram. Records
// are always read from their own bytes. Datagrams from any other sender are dropped and counted;
// the log names each such sender once (the first cForeignSendersNamed of them, then says that
// further ones are not named).
//
// Records are decoded where the datagram lies when nothing waits in front of them; only the unread
// remainder of a datagram (less than one record) is kept in the receive buffer for the next one,
// so the buffer only grows when a single datagram needs more room and memory stays bounded.
//
// Hub times (0.1 ms, 32 bits) are unwrapped; a report's time is the local time of day at which the
// first record after the start arrived plus the hub time elapsed since (restarting at midnight).
//
// Threads: the socket is read on a receive thread of its own (TyufDatagramReceiver) into a queue
// that holds at least cQueueSeconds of cQueueTags tags at cQueueRateHz (sized by the record size),
// so a pause of the main thread loses no datagram. Only the hub's datagrams are queued. The main
// thread drains the queue in arrival order, a slice at a time (other events run between slices);
// decoding, reporting, the raw position file and the base-station levels run there. Datagrams that
// find the queue full are dropped, counted and logged (one line, then at most one every 10 s).
//
//   TyufJEPPositionStream stream(driver);
//   stream.SetHubAddress(field.IPRadeveServer());
//   stream.SetJEPDataSize(field.GetJEPDataSize());
//   stream.Listen(field.UDPListenPort());

#include "measurement/jep/JEPFileLogger.h"
#include "measurement/jep/JEPRecords.h"
#include "shared/thread/Clock.h"
#include "shared/types/Records.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <memory>
#include <vector>

namespace yuf {

class TyufDatagramReceiver;
class TyufDatagramBatch;

class TyufMeasurementSystem;

// The IPv4 address of a dotted text of four decimal numbers up to 255 (host byte order);
// cNoHubAddress for any other text.
inline constexpr std::uint32_t cNoHubAddress = 0xFFFFFFFFU;
std::uint32_t JEPHubAddress(const QString& dotted);

class TyufJEPPositionStream : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t cInitialBufferSize = 16384;
    // Receive buffer the socket asks the system for (the system may grant less).
    static constexpr int cSocketReceiveBuffer = 8 * 1024 * 1024;
    // Other senders named in the log (each once); later ones are counted, not named.
    static constexpr int cForeignSendersNamed = 256;
    // The queue between the receive thread and the main thread holds at least this much of the
    // heaviest load: seconds of tags at a rate, one record per datagram.
    static constexpr std::int32_t cQueueSeconds = 30;
    static constexpr std::int32_t cQueueTags = 100;
    static constexpr std::int32_t cQueueRateHz = 50;
    // Bytes of queued datagrams the main thread works through before other events get a turn.
    static constexpr std::size_t cDrainSliceBytes = 256 * 1024;
    // Shortest time between two log lines about a full queue.
    static constexpr std::uint32_t cDropLogIntervalMs = 10000;

    // owner: the driver whose callback, first measurement time and base stations the stream
    // uses. clock: local time of the first record (the system clock when null).
    explicit TyufJEPPositionStream(TyufMeasurementSystem& owner, IClock* clock = nullptr);
    ~TyufJEPPositionStream() override;

    // Binds the UDP socket to every IPv4 interface on `port` (0 picks a free one) on the receive
    // thread; raises ESocketError when that fails. Listening again closes the previous socket
    // first. Close drops what is still queued.
    void Listen(quint16 port);
    void Close();
    bool Listening() const;
    quint16 LocalPort() const;

    // The hub's address (dotted IPv4); any other text makes every datagram foreign.
    void SetHubAddress(const QString& address);
    std::uint32_t HubAddress() const { return FJEPAddr; }
    // Record size of the field's data format: 0 (every datagram is dropped), 24, 56, 304 or 368;
    // any other size is taken as 56. It also sizes the queue.
    std::int32_t JEPDataSize() const { return FJEPDataSize; }
    void SetJEPDataSize(std::int32_t size);
    // Bytes the queue may hold (set with the record size; smaller for tests).
    std::size_t QueueCapacity() const;
    void SetQueueCapacity(std::size_t bytes);

    // A new run: clock anchors, counters (but the partial-record count) and the levels flag are
    // reset and the receive buffer is emptied.
    void ResetForStart();

    // One datagram from `sender` (IPv4, host byte order), as the socket delivers it.
    void HandleDatagram(const std::uint8_t* data, std::int32_t length, std::uint32_t sender);
    // Decodes one record of `size` bytes and reports it; false when the report raised an error.
    bool processJEPRecord(const std::uint8_t* record, std::int32_t size);

    // Newest hub time in ms (unwrapped); -1 before the first record of a new stream.
    std::int64_t LastTimeStampInMS() const { return FLastTimeStampInMS; }
    void SetLastTimeStampInMS(std::int64_t hubMs);
    // Local time of day in ms of a hub time in ms.
    std::int32_t JEPtoDateTimestamp(std::int64_t hubMs) const;
    // Local time of day in ms at which the first record after the start arrived.
    std::int32_t FirstJEPDatetime() const { return FFirstJEPDatetime; }

    std::int32_t ReceivingError() const { return static_cast<std::int32_t>(FReceivingError); }
    std::int32_t PacketLengthDifferent() const { return static_cast<std::int32_t>(FPacketLengthDifferent); }
    std::int32_t MissedPackets() const { return static_cast<std::int32_t>(FMissedPackets); }
    std::int32_t NotWholePackedReaded() const { return static_cast<std::int32_t>(FNotWholePackedReaded); }
    // Datagrams dropped because they did not come from the hub.
    std::int32_t ForeignDatagrams() const;
    // Datagrams of the hub the receive thread read (queued or dropped), and those it dropped
    // because the queue was full.
    std::uint64_t ReceivedDatagrams() const;
    std::uint64_t DroppedDatagrams() const;

    // Signal levels arrived since the flag was last cleared (the owner stores the norms then).
    bool BaseStationDBValuesReceived() const { return FBaseStationDBValuesReceived; }
    void SetBaseStationDBValuesReceived(bool v) { FBaseStationDBValuesReceived = v; }

    // The raw position file; the owner opens and closes it with the hub's state.
    TyufJEPFileLogger& DataLogger() { return FJEPDataLogger; }

    // Receive buffer, for diagnostics and tests.
    std::int32_t BufferSize() const { return static_cast<std::int32_t>(FJEPBuffer.size()); }
    std::int32_t PendingBytes() const { return FJEPWrPtr - FJEPRdPtr; }

private:
    // A slice of the queue (main thread); posts itself again while more waits.
    void drainQueue();
    // One line about datagrams dropped for a full queue since the last line.
    void reportDrops();
    // Makes room for `length` bytes behind the write position (doubling the buffer).
    void reserve(std::int32_t length);
    // One datagram of `length` bytes from `sender`.
    void processReceived(const std::uint8_t* data, std::int32_t length, std::uint32_t sender);
    // The log line for datagrams of a foreign sender (once while the same sender repeats).
    void reportForeignSender(std::uint32_t sender);
    void processDBValuesBaseStations(const std::uint8_t* record);
    void BaseStationDBValue(std::uint8_t hubPort, std::uint8_t level);
    // The hub time in ms of a 0.1 ms stamp, counting the stamp's wraps.
    std::int64_t unwrapHubMs(std::uint32_t stamp);

    TyufMeasurementSystem& FOwner;
    IClock* FClock;
    std::unique_ptr<TyufDatagramReceiver> FReceiver;
    std::unique_ptr<TyufDatagramBatch> FDrainBatch; // taken from the queue, drained from FDrainPos
    std::size_t FDrainPos = 0;
    std::uint64_t FDropsReported = 0;
    bool FDropLogged = false;
    std::uint32_t FDropLogTick = 0;

    std::vector<std::uint8_t> FJEPBuffer;
    std::int32_t FJEPWrPtr = 0;
    std::int32_t FJEPRdPtr = 0;
    std::int32_t FJEPDataSize = cJEPRecordMidSize;
    std::uint32_t FJEPAddr = cNoHubAddress;

    std::int64_t FLastTimeStampInMS = -1;
    std::int32_t FFirstJEPDatetime = 0;
    std::uint32_t FLastStamp = 0;    // last 0.1 ms stamp seen
    std::int64_t FStampWraps = 0;    // wraps of the 0.1 ms stamp since the start

    // Counters wrap instead of overflowing.
    std::uint32_t FPacketLengthDifferent = 0;
    std::uint32_t FNotWholePackedReaded = 0;
    std::uint32_t FReceivingError = 0;
    std::uint32_t FMissedPackets = 0;
    std::uint32_t FForeignDatagrams = 0;
    bool FBaseStationDBValuesReceived = false;

    // Per-datagram view of the configuration.
    bool FTransponder3D = false;
    std::int32_t FTransponderHeightinMM = 0;

    QString FLastRecordError;       // logged once while it repeats
    std::unordered_set<std::uint32_t> FForeignSenders; // named in the log, at most cForeignSendersNamed

    TyufJEPFileLogger FJEPDataLogger;
};

} // namespace yuf
