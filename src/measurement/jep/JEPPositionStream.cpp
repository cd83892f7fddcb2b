/*
 * Turns the hub's datagrams into position reports. The receive thread queues them and posts a
 * wake-up; the main thread then takes them in batches, checks the sender, joins each datagram to
 * bytes left over from the last one and cuts out records, which are decoded and passed to the
 * owner's callback. Hub time is state shared across records: the wrap count, the newest time and
 * the time-of-day anchor depend on what came before, so they are reset for each run. The hub's
 * address has to be set first, or each datagram is dropped as foreign.
 */
#include "measurement/jep/JEPPositionStream.h"

#include "measurement/base/DatagramReceiver.h"
#include "measurement/base/MeasurementSystem.h"
#include "measurement/base/NearestInt.h"
#include "shared/config/ServerConfig.h"
#include "shared/log/Logger.h"
#include "shared/net/JepConnections.h"
#include "shared/types/MathSupport.h"
#include "shared/util/DateTime.h"
#include "shared/util/Utils.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace yuf {

namespace {

// Telemetry type codes (the type byte shifted right by 2).
constexpr std::uint8_t cTelemetryHeartRate = 14;     // beats per minute in the data's high byte
constexpr std::uint8_t cTelemetryBeatInterval = 15;  // 1/1024 s
constexpr std::uint8_t cTelemetryBatteryLevel = 21;  // 0.1 %
constexpr std::uint8_t cTelemetryBatteryVoltage = 25; // mV
constexpr std::uint8_t cTelemetryAccelerometer = 31;

// Applies the telemetry word to the report.
void applyTelemetry(RyufPositionRec& p, std::int64_t lastHubMs)
{
    const RyufTelemetry& t = p.Telemetry;
    const std::uint16_t d = t.Data;
    // The two low bits of the type byte are not part of the code: 101 is code 25 with battery
    // state 1.
    switch (t.Type_ >> 2) {
    case cTelemetryBatteryVoltage:
        // When the check fails, the report keeps the battery values it already had.
        if (t.CheckTelemertyCRC()) {
            p.BatteryState = static_cast<std::uint16_t>(t.Type_ & 3);
            p.BatteryPerc = static_cast<std::uint16_t>(Round(BatteryVoltageToPercentage(d)));
        }
        break;
    case cTelemetryBatteryLevel:
        if (t.CheckTelemertyCRC()) {
            p.BatteryState = static_cast<std::uint16_t>(t.Type_ & 3);
            p.BatteryPerc = static_cast<std::uint16_t>((d & 0x3FF) / 10);
        }
        break;
    case cTelemetryBeatInterval:
        // 61440 is 60 s in units of 1/1024 s: an interval of 768 gives 80 beats per minute. An
        // interval of 0 must not reach the division.
        p.Heartbeat = d == 0 ? 0 : static_cast<std::uint16_t>(RoundInt32Near(61440.0 / d));
        break;
    case cTelemetryHeartRate:
        p.Heartbeat = static_cast<std::uint16_t>(d >> 8);
        break;
    case cTelemetryAccelerometer:
        p.Accel.SetData(static_cast<std::int32_t>(lastHubMs & 0x7FFFFFFF), t.XAxis(), t.YAxis(), t.ZAxis(),
                        (t.Type_ & 3) == 0);
        break;
    default:
        break;
    }
}

QString dottedText(std::uint32_t address)
{
    return QHostAddress(address).toString();
}

// The reports made while it lives were received together (one datagram, or one slice of the
// queue): the owner's callback hears so before the first and after the last.
class ReceivedTogether {
public:
    // The callback is fetched once, so begin and end reach the same object even when the owner's
    // callback is exchanged in between. That object has to outlive the group.
    explicit ReceivedTogether(TyufMeasurementSystem& owner) : FOwner(owner), FCallback(owner.CallBack())
    {
        if (FCallback)
            FCallback->MeasurementSystemPositionsBegin(&FOwner);
    }
    ~ReceivedTogether()
    {
        if (FCallback)
            FCallback->MeasurementSystemPositionsEnd(&FOwner);
    }
    ReceivedTogether(const ReceivedTogether&) = delete;
    ReceivedTogether& operator=(const ReceivedTogether&) = delete;

private:
    TyufMeasurementSystem& FOwner;
    IyufMeasurementSystemCallback* const FCallback;
};

} // namespace

// The first number lands in the top byte: 1, 2, 3 and 4 give 0x01020304. Four times 255 equals
// cNoHubAddress and so counts as no address.
std::uint32_t JEPHubAddress(const QString& dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return cNoHubAddress;
    std::uint32_t address = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return cNoHubAddress;
        // Digits are tested one by one because toUInt alone would also accept spaces around the
        // number.
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return cNoHubAddress;
        const unsigned value = part.toUInt();
        if (value > 255)
            return cNoHubAddress;
        address = (address << 8) | value;
    }
    return address;
}

// The wake function runs on the receive thread; the queued call moves the draining to the thread
// this object lives in.
TyufJEPPositionStream::TyufJEPPositionStream(TyufMeasurementSystem& owner, IClock* clock)
    : FOwner(owner), FClock(clock ? clock : &systemClock()), FDrainBatch(std::make_unique<TyufDatagramBatch>()),
      FJEPBuffer(cInitialBufferSize), FJEPDataLogger(clock)
{
    // The receive thread wakes the main thread once the queue turns non-empty.
    FReceiver = std::make_unique<TyufDatagramReceiver>(
        [this] { QMetaObject::invokeMethod(this, [this] { drainQueue(); }, Qt::QueuedConnection); });
    // Run with the default size so that the queue has its capacity before the first Listen.
    SetJEPDataSize(FJEPDataSize);
}

TyufJEPPositionStream::~TyufJEPPositionStream()
{
    FReceiver.reset(); // the receive thread ends before anything it wakes
}

void TyufJEPPositionStream::Listen(quint16 port)
{
    Close();
    QString reason;
    if (!FReceiver->Listen(port, cSocketReceiveBuffer, &reason))
        throw ESocketError(QStringLiteral("Cannot listen for positions on UDP port %1: %2").arg(port).arg(reason).toStdString());
}

void TyufJEPPositionStream::Close()
{
    FReceiver->Close();
    // The batch already taken from the queue goes too, and the position with it, or the next batch
    // would be read from its middle.
    FDrainBatch->clear();
    FDrainPos = 0;
}

bool TyufJEPPositionStream::Listening() const
{
    return FReceiver->Listening();
}

quint16 TyufJEPPositionStream::LocalPort() const
{
    return FReceiver->LocalPort();
}

void TyufJEPPositionStream::SetHubAddress(const QString& address)
{
    FJEPAddr = JEPHubAddress(address);
    FReceiver->SetAcceptedSender(FJEPAddr);
}

void TyufJEPPositionStream::SetJEPDataSize(std::int32_t size)
{
    const bool known = size == 0 || size == cJEPRecordShortSize || size == cJEPRecordMidSize
        || size == cJEPRecordLongSize || size == cJEPRecordDebugSize;
    FJEPDataSize = known ? size : cJEPRecordMidSize;
    // One record per datagram is the most a queue entry can cost per record.
    const std::size_t perRecord = static_cast<std::size_t>(std::max(FJEPDataSize, cJEPRecordMidSize)) +
                                  TyufDatagramBatch::cHeaderSize;
    // 30 s of 100 tags at 50 Hz are 150000 entries; at 304 bytes that is 45.6 million bytes plus
    // the entry headers. Sizes below 56 are reckoned as 56, so size 0 still gives a usable queue.
    SetQueueCapacity(std::size_t{cQueueSeconds} * cQueueTags * cQueueRateHz * perRecord);
}

std::size_t TyufJEPPositionStream::QueueCapacity() const
{
    return FReceiver->Capacity();
}

void TyufJEPPositionStream::SetQueueCapacity(std::size_t bytes)
{
    FReceiver->SetCapacity(bytes);
}

std::int32_t TyufJEPPositionStream::ForeignDatagrams() const
{
    // Adds the receive thread's count to that of datagrams refused here. ResetForStart clears only
    // the latter, so the sum need not be 0 after it.
    return static_cast<std::int32_t>(FForeignDatagrams + FReceiver->ForeignDatagrams());
}

std::uint64_t TyufJEPPositionStream::ReceivedDatagrams() const
{
    return FReceiver->ReceivedDatagrams();
}

std::uint64_t TyufJEPPositionStream::DroppedDatagrams() const
{
    return FReceiver->DroppedDatagrams();
}

// The time-of-day anchor is taken anew only when the owner's first measurement time is 0 as well,
// which is not set here. Datagrams still in the queue stay there.
void TyufJEPPositionStream::ResetForStart()
{
    FFirstJEPDatetime = 0;
    FLastTimeStampInMS = 0;
    FLastStamp = 0;
    FStampWraps = 0;
    FMissedPackets = 0;
    FPacketLengthDifferent = 0;
    FReceivingError = 0;
    FForeignDatagrams = 0;
    FBaseStationDBValuesReceived = false;
    FJEPRdPtr = FJEPWrPtr = 0;
}

void TyufJEPPositionStream::drainQueue()
{
    const ReceivedTogether slice(FOwner);
    // The batch and its position outlive the call, so a slice that used up its budget is continued
    // by the next one at the same place.
    std::size_t budget = cDrainSliceBytes;
    for (;;) {
        if (FDrainPos >= FDrainBatch->size()) {
            FDrainBatch->clear();
            FDrainBatch->releaseLarge(cDrainSliceBytes * 4); // a long pause's batch is not kept
            FDrainPos = 0;
            reportDrops();
            // Only an empty queue may end the drain without a new post: the receive thread wakes
            // it just when the queue turns non-empty, so data left behind would wait for nothing.
            if (!FReceiver->Take(*FDrainBatch))
                return;
        }
        TyufDatagramBatch::Reader datagram(*FDrainBatch, FDrainPos);
        while (datagram.next()) {
            FDrainPos = datagram.position();
            // An empty datagram from the hub itself takes the other branch and is dropped there
            // for its length.
            if (datagram.size() == 0 && datagram.sender() != FJEPAddr) {
                reportForeignSender(datagram.sender()); // a marker: counted by the receive thread
            } else {
                processReceived(datagram.data(), static_cast<std::int32_t>(datagram.size()), datagram.sender());
            }
            const std::size_t cost = TyufDatagramBatch::cHeaderSize + datagram.size();
            // The cost is compared after the datagram was handled, so a slice gets ahead even with
            // one larger than the budget. The header is part of the cost, so empty markers use up
            // budget too.
            if (cost >= budget) {
                // The rest after the events that wait meanwhile (timers, sockets, other calls).
                QMetaObject::invokeMethod(this, [this] { drainQueue(); }, Qt::QueuedConnection);
                return;
            }
            budget -= cost;
        }
        FDrainPos = FDrainBatch->size(); // what a closed stream left is over
    }
}

void TyufJEPPositionStream::reportDrops()
{
    const std::uint64_t dropped = FReceiver->DroppedDatagrams();
    if (dropped == FDropsReported)
        return;
    const std::uint32_t now = FClock->tickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // are 512 ms. A line held back leaves FDropsReported alone, so the next line includes its
    // datagrams.
    if (FDropLogged && now - FDropLogTick < cDropLogIntervalMs)
        return;
    Logger().error(QStringLiteral("TyufJEPSystem.onJEPUdpSocketDataAvailable: the position queue was full, %1 datagrams of "
                                  "the hub dropped (%2 in all)")
                       .arg(dropped - FDropsReported)
                       .arg(dropped));
    FDropsReported = dropped;
    FDropLogged = true;
    FDropLogTick = now;
}

void TyufJEPPositionStream::HandleDatagram(const std::uint8_t* data, std::int32_t length, std::uint32_t sender)
{
    const ReceivedTogether datagram(FOwner);
    processReceived(data, length, sender);
}

void TyufJEPPositionStream::reserve(std::int32_t length)
{
    std::size_t size = FJEPBuffer.size();
    // With 40 bytes waiting in 16384, a datagram of 20000 does not fit behind them and the size
    // doubles to 32768.
    while (size - static_cast<std::size_t>(FJEPWrPtr) < static_cast<std::size_t>(length))
        size *= 2;
    if (size != FJEPBuffer.size())
        FJEPBuffer.resize(size);
}

void TyufJEPPositionStream::reportForeignSender(std::uint32_t sender)
{
    // The size is tested before the insert, so the set stops growing at its limit. ResetForStart
    // keeps the set, so a sender is not named again in a later run.
    if (FForeignSenders.size() < static_cast<std::size_t>(cForeignSendersNamed) &&
        FForeignSenders.insert(sender).second) {
        Logger().error(QStringLiteral("TyufJEPSystem.onJEPUdpSocketDataAvailable: positions from %1 dropped, "
                                      "they do not come from the hub %2")
                           .arg(dottedText(sender), dottedText(FJEPAddr)));
        if (FForeignSenders.size() == static_cast<std::size_t>(cForeignSendersNamed))
            Logger().error(QStringLiteral("TyufJEPSystem.onJEPUdpSocketDataAvailable: %1 senders other than the "
                                          "hub %2; further senders are not named")
                               .arg(cForeignSendersNamed)
                               .arg(dottedText(FJEPAddr)));
    }
}

void TyufJEPPositionStream::processReceived(const std::uint8_t* data, std::int32_t length, std::uint32_t sender)
{
    if (length <= 0)
        return;
    // The second test counts while no hub address is set: FJEPAddr then equals cNoHubAddress, and
    // a sender with that value would pass the first.
    if (sender != FJEPAddr || sender == cNoHubAddress) {
        ++FForeignDatagrams;
        reportForeignSender(sender);
        return;
    }
    const std::int32_t dataSize = FJEPDataSize;
    if (dataSize <= 0)
        return; // no data format: every datagram is dropped
    try {
        std::int32_t r = dataSize;
        // With a field size of 56, a datagram of 112 bytes is two records, one of 304 is a single
        // record of 304, and one of 100 is a record of 56 with 44 bytes left over. A length of 24
        // is not in the list below, so there it waits as a partial record.
        if (length % dataSize != 0) {
            ++FPacketLengthDifferent;
            if (length == cJEPRecordMidSize || length == cJEPRecordLongSize || length == cJEPRecordDebugSize)
                r = length;
        }
        // Read once per datagram, so a changed setting takes effect with the next one. Without a
        // configuration the last values stay.
        if (const TyufServerConfig* config = ServerConfig()) {
            FTransponder3D = config->JEPTransponder3D();
            FTransponderHeightinMM = config->TransponderHeightinMM();
        }
        // With nothing waiting in front of it the datagram is read where it lies; otherwise it is
        // appended behind the waiting bytes.
        const std::uint8_t* bytes = data;
        if (FJEPWrPtr != FJEPRdPtr) {
            // This can move the buffer, so the read pointer is taken only afterwards.
            reserve(length);
            std::memcpy(FJEPBuffer.data() + FJEPWrPtr, data, static_cast<std::size_t>(length));
            FJEPWrPtr += length;
            bytes = FJEPBuffer.data() + FJEPRdPtr;
        } else {
            FJEPRdPtr = FJEPWrPtr = 0;
        }
        const std::int32_t available = bytes == data ? length : FJEPWrPtr - FJEPRdPtr;
        std::int32_t read = 0;
        TyufJEPFileLogger& file = FJEPDataLogger;
        while (available - read >= r) {
            const std::uint8_t* record = bytes + read;
            // The report comes before the file: a record whose report raised an error is neither
            // written nor searched for signal levels.
            const bool decoded = processJEPRecord(record, r);
            if (decoded) {
                if (file.Logging()) {
                    // The file holds records of the field's size: a shorter record is padded.
                    if (r >= dataSize) {
                        // A longer record is cut here, so that the records in the file keep one
                        // length.
                        file.WriteJEPData(record, dataSize);
                    } else {
                        // The array has the largest record size, so each accepted dataSize fits;
                        // the bytes behind the record stay 0.
                        std::uint8_t padded[cJEPRecordDebugSize] = {};
                        std::memcpy(padded, record, static_cast<std::size_t>(r));
                        file.WriteJEPData(padded, dataSize);
                    }
                }
                // The record's own size is tested too: in a field of the long format, a 56-byte
                // datagram is read at 56 and holds no levels.
                if (dataSize == cJEPRecordLongSize && r >= cJEPRecordLongSize)
                    processDBValuesBaseStations(record);
            }
            // With 44 bytes waiting, a 56-byte datagram makes 100; if the report of the first 56
            // fails, the last 44 go as well and the next datagram starts on its own. In a datagram
            // of several records only the failed one is skipped.
            if (!decoded && length == dataSize)
                read = available; // the rest of this datagram is dropped
            else
                read += r;
        }
        const std::int32_t rest = available - read;
        if (rest == 0) {
            FJEPRdPtr = FJEPWrPtr = 0;
        } else {
            // The unread remainder (less than one record) waits for the next datagram.
            ++FNotWholePackedReaded;
            // The remainder may lie in this same buffer and overlap its new place, hence memmove.
            // It is shorter than one record, so it fits without reserve even when the datagram was
            // read in place.
            std::memmove(FJEPBuffer.data(), bytes + read, static_cast<std::size_t>(rest));
            FJEPRdPtr = 0;
            FJEPWrPtr = rest;
        }
    } catch (...) {
        // Nothing here is expected to raise; a datagram that does ends its handling silently.
    }
}

bool TyufJEPPositionStream::processJEPRecord(const std::uint8_t* record, std::int32_t size)
{
    const RyufJEPRecordMid rec = RyufJEPRecordMid::Read(record, size);
    const std::int64_t hubMs = unwrapHubMs(rec.Timestamp);
    // Has to come before the report is built: the first record of a run sets the anchor that
    // JEPtoDateTimestamp uses below.
    SetLastTimeStampInMS(hubMs);

    std::uint8_t status = rec.Status();
    // Exactly 0, 0 with an OK status is taken as no position: the report goes out with Valid
    // false. The height is not looked at.
    if (status == ldsOK && rec.XinMM == 0 && rec.YinMM == 0)
        status = ldsAllZeroCoords;

    RyufPositionRec p;
    p.AntennaID = rec.AntennaID();
    p.TimeStampInMS = JEPtoDateTimestamp(hubMs);
    p.XinMM = rec.XinMM;
    p.YinMM = rec.YinMM;
    // Without 3D transponders the measured height is replaced by the configured one.
    p.ZinMM = FTransponder3D ? rec.ZinMM : FTransponderHeightinMM;
    p.Quality = rec.Quality;
    p.VXinMMS = rec.vx;
    p.VYinMMS = rec.vy;
    p.VZinMMS = rec.vz;
    // RyufPositionRec::Velocity, rounded inline.
    const std::int64_t squares =
        std::int64_t{rec.vx} * rec.vx + std::int64_t{rec.vy} * rec.vy + std::int64_t{rec.vz} * rec.vz;
    // The sum is built in 64 bits so that the squares cannot overflow before the root: 3000, 4000
    // and 0 give 5000.
    p.SpeedInMMS = static_cast<std::uint16_t>(RoundInt32Near(std::sqrt(static_cast<double>(squares))));
    p.Telemetry = rec.Telemetry;
    p.Valid = status == ldsOK;
    p.DataState = static_cast<TyufDataStatus>(status);
    // The count sits in bits 6 to 10: a quality word of 0x0145 gives 5.
    p.NumberBS = static_cast<std::uint16_t>((rec.Quality & 0x7C0) >> 6);
    // Passes the newest hub time, which for a record up to 100 ms late is ahead of the record's
    // own.
    applyTelemetry(p, FLastTimeStampInMS);

    // An error in the callback must not end the datagram, so it becomes a count and a false
    // result. Without a callback the record still counts as decoded and reaches the file.
    try {
        if (IyufMeasurementSystemCallback* callback = FOwner.CallBack())
            callback->MeasurementSystemPositionDataReceived(&FOwner, p);
    } catch (const std::exception& e) {
        ++FReceivingError;
        const QString text =
            QStringLiteral("Problem in processJEPRecord: (%1 - %2)").arg(ExceptionClassName(e), QString::fromUtf8(e.what()));
        if (text != FLastRecordError) {
            FLastRecordError = text;
            Logger().error(text);
        }
        return false;
    } catch (...) {
        ++FReceivingError;
        return false;
    }
    return true;
}

std::int64_t TyufJEPPositionStream::unwrapHubMs(std::uint32_t stamp)
{
    // Only a jump from the top quarter of the range into the bottom quarter is a wrap: 0xFFFFFFF0
    // gives 429496728 ms, and 0x00000010 after it 429496731 ms. The count cannot drop below 0, so
    // a run that starts with a small stamp and then a large one is not moved to negative times.
    if (FLastStamp >= 0xC0000000U && stamp < 0x40000000U)
        ++FStampWraps;
    else if (FLastStamp < 0x40000000U && stamp >= 0xC0000000U && FStampWraps > 0)
        --FStampWraps; // a late record from before the wrap
    FLastStamp = stamp;
    return ((FStampWraps << 32) + stamp) / 10;
}

void TyufJEPPositionStream::SetLastTimeStampInMS(std::int64_t v)
{
    // The owner's first measurement time of 0 means that no anchor is taken yet. A hub time of 0
    // cannot set it and leaves that to a later record.
    if (FOwner.FirstMeasurementTimestampMS() == 0 && v != 0) {
        FOwner.SetFirstMeasurementTimestampMS(static_cast<std::int32_t>(v));
        FFirstJEPDatetime = FClock->now().time().msecsSinceStartOfDay();
    }
    // With 5000 as the newest time, 4950 is a late record and changes nothing, while 4800 sets the
    // newest time back. Otherwise it would stand still until a restarted hub had caught up.
    if (v + 100 < FLastTimeStampInMS)
        FLastTimeStampInMS = v; // the hub clock went back
    if (FLastTimeStampInMS < v) {
        // A gap is counted once, however long: after 5000, 5010 is still in order and 5011 counts.
        if (FLastTimeStampInMS < v - 10)
            ++FMissedPackets;
        FLastTimeStampInMS = v;
    }
}

std::int32_t TyufJEPPositionStream::JEPtoDateTimestamp(std::int64_t hubMs) const
{
    // Anchor 23:59:50 at hub time 10000 makes hub time 25000 come out as 5000, five seconds past
    // midnight. The day added before the second remainder keeps times from before the anchor from
    // going negative.
    const std::int64_t t = hubMs + FFirstJEPDatetime - FOwner.FirstMeasurementTimestampMS();
    return static_cast<std::int32_t>(((t % cMsPerDay) + cMsPerDay) % cMsPerDay);
}

void TyufJEPPositionStream::processDBValuesBaseStations(const std::uint8_t* record)
{
    if ((record[5] >> 6) == 0)
        return; // status bits 14-15 of the antenna word are 0
    for (const RyufBSInfo& info : ReadJEPBSInfos(record))
        BaseStationDBValue(info.hubPort, info.chi2);
}

void TyufJEPPositionStream::BaseStationDBValue(std::uint8_t hubPort, std::uint8_t level)
{
    // The top bit is not part of the port number: 0x85 is port 5. A port that no station has is
    // passed over and leaves the flag as it was.
    const std::int32_t port = hubPort & 0x7F;
    for (std::int32_t i = 0; i < FOwner.BaseStationCount(); ++i) {
        TBaseStation& bs = FOwner.BaseStation(i);
        if (bs.PortID != port)
            continue;
        bs.SetDBValue(level);
        // The norm only follows the average upwards, after more than 1000 filtered values, and a
        // norm marked as set is left alone.
        if (!bs.NormValueSet && bs.FilterCount() > 1000 && bs.NormValue() < bs.AvgDBValue())
            bs.SetNormValue(static_cast<std::uint8_t>(bs.AvgDBValue()));
        FBaseStationDBValuesReceived = true;
        return;
    }
}

} // namespace yuf
