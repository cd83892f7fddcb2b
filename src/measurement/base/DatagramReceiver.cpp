/*
 * Receives UDP datagrams on a thread of its own and hands them over in batches. The thread passes
 * each datagram to received, which lets the accepted sender through and reduces others to a count
 * and an occasional marker without data. Then enqueue packs the record into FQueue under FLock and
 * calls FWake once; Take swaps the whole queue out and allows the next wake. Listen returns only
 * after the socket is bound or has failed, and Close ends the thread before it empties the queue.
 */
#include "measurement/base/DatagramReceiver.h"

#include <QHostAddress>
#include <QVariant>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>
#include <cstring>

namespace yuf {

// ---- TyufDatagramBatch ----------------------------------------------------------------------------

void TyufDatagramBatch::append(std::uint32_t sender, const std::uint8_t* data, std::uint32_t length)
{
    // A record is the sender at offset 0, the length at offset 4 and the data from cHeaderSize on,
    // the layout that Reader::next expects. Records follow each other without padding, so the
    // numbers may be unaligned and are copied with memcpy.
    const std::size_t at = FBytes.size();
    FBytes.resize(at + cHeaderSize + length);
    std::uint8_t* p = FBytes.data() + at;
    std::memcpy(p, &sender, 4);
    std::memcpy(p + 4, &length, 4);
    // A marker comes with a null pointer and length 0, and memcpy must not be given a null pointer
    // even for no bytes.
    if (length > 0)
        std::memcpy(p + cHeaderSize, data, length);
}

void TyufDatagramBatch::releaseLarge(std::size_t keepBytes)
{
    // Swapping with an empty vector gives the memory back, which clearing would not; the contents
    // go with it.
    if (FBytes.capacity() > keepBytes)
        std::vector<std::uint8_t>().swap(FBytes);
}

// Steps to the next record; false at the end or when the rest is too short for a whole record.
// FData points into the batch, so it holds only until the batch is changed.
bool TyufDatagramBatch::Reader::next()
{
    const std::vector<std::uint8_t>& bytes = FBatch.FBytes;
    if (FNext + cHeaderSize > bytes.size())
        return false;
    const std::uint8_t* p = bytes.data() + FNext;
    std::memcpy(&FSender, p, 4);
    std::memcpy(&FSize, p + 4, 4);
    if (FNext + cHeaderSize + FSize > bytes.size())
        return false;
    FData = p + cHeaderSize;
    FNext += cHeaderSize + FSize;
    return true;
}

// ---- the receive thread ---------------------------------------------------------------------------

class TyufDatagramReceiver::Thread : public QThread {
public:
    Thread(TyufDatagramReceiver& owner, quint16 port, int socketReceiveBuffer)
        : FOwner(owner), FPort(port), FReceiveBuffer(socketReceiveBuffer)
    {
        setObjectName(QStringLiteral("TyufDatagramReceiver"));
    }
    ~Thread() override
    {
        // Ends the event loop and waits for run to return, after which the owner gets no more
        // calls from this thread.
        quit();
        wait();
    }

    // Starts the thread and waits until its socket is bound or has failed; the reason when it failed.
    QString startAndBind()
    {
        start();
        std::unique_lock<std::mutex> lock(FStartLock);
        // The condition also covers a bind that finished before the wait began, and wake-ups
        // without a cause.
        FStarted.wait(lock, [this] { return FStartDone; });
        return FError;
    }
    quint16 localPort() const
    {
        std::lock_guard<std::mutex> lock(FStartLock);
        return FLocalPort;
    }

protected:
    void run() override
    {
        // Created inside run, so the socket belongs to this thread and its signals are handled by
        // the event loop below.
        QUdpSocket socket;
        const bool bound = socket.bind(QHostAddress::AnyIPv4, FPort);
        if (bound) // before the owner hears of the port, so no datagram meets the small default buffer
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, FReceiveBuffer);
        {
            std::lock_guard<std::mutex> lock(FStartLock);
            FError = bound ? QString() : socket.errorString();
            FLocalPort = bound ? socket.localPort() : 0;
            FStartDone = true;
        }
        FStarted.notify_all();
        // Ends the thread without an event loop; startAndBind already has the reason.
        if (!bound)
            return;
        std::vector<std::uint8_t> buffer(65536); // the largest datagram
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [&] {
            // Reads until nothing is pending, since one signal can stand for several datagrams.
            while (socket.hasPendingDatagrams()) {
                QHostAddress from;
                const qint64 length =
                    socket.readDatagram(reinterpret_cast<char*>(buffer.data()), static_cast<qint64>(buffer.size()), &from);
                if (length < 0)
                    break;
                bool ipv4 = false;
                const std::uint32_t sender = from.toIPv4Address(&ipv4);
                // A sender without an IPv4 form becomes cNoSender, which received treats as
                // foreign.
                FOwner.received(ipv4 ? sender : cNoSender, buffer.data(), static_cast<std::uint32_t>(length));
            }
        });
        exec();
    }

private:
    TyufDatagramReceiver& FOwner;
    const quint16 FPort;
    const int FReceiveBuffer;
    // Guards the three start results below, which run writes and the owner's thread reads.
    mutable std::mutex FStartLock;
    std::condition_variable FStarted;
    bool FStartDone = false;
    QString FError;
    quint16 FLocalPort = 0;
};

// ---- TyufDatagramReceiver -------------------------------------------------------------------------

TyufDatagramReceiver::TyufDatagramReceiver(std::function<void()> wake) : FWake(std::move(wake)) {}

TyufDatagramReceiver::~TyufDatagramReceiver()
{
    Close();
}

bool TyufDatagramReceiver::Listen(quint16 port, int socketReceiveBuffer, QString* error)
{
    // Any earlier listening ends here, so after a failed bind the receiver is not listening at
    // all. Port 0 lets the system choose one, which LocalPort then tells.
    Close();
    auto thread = std::make_unique<Thread>(*this, port, socketReceiveBuffer);
    const QString failure = thread->startAndBind();
    if (!failure.isEmpty()) {
        thread.reset(); // it has ended
        if (error)
            *error = failure;
        return false;
    }
    FThread = std::move(thread);
    return true;
}

void TyufDatagramReceiver::Close()
{
    // Done before FLock is taken: the thread may be waiting for that lock in enqueue, and holding
    // it here while waiting for the thread would block both.
    FThread.reset(); // stops the thread and waits for it
    std::lock_guard<std::mutex> lock(FLock);
    FQueue.clear();
    FQueue.releaseLarge(0);
    FWakePending = false;
    FMarkers = 0;
}

bool TyufDatagramReceiver::Listening() const
{
    return FThread != nullptr;
}

quint16 TyufDatagramReceiver::LocalPort() const
{
    return FThread ? FThread->localPort() : 0;
}

void TyufDatagramReceiver::SetCapacity(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(FLock);
    FCapacity = bytes;
}

std::size_t TyufDatagramReceiver::Capacity() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FCapacity;
}

bool TyufDatagramReceiver::Take(TyufDatagramBatch& batch)
{
    batch.clear();
    std::lock_guard<std::mutex> lock(FLock);
    // Reset even when the queue is empty, so that the next record wakes the consumer again.
    FWakePending = false;
    FMarkers = 0;
    if (FQueue.empty())
        return false;
    // The queue takes over the caller's emptied batch; a caller that reuses one batch lets the two
    // buffers alternate.
    FQueue.swap(batch);
    return true;
}

void TyufDatagramReceiver::received(std::uint32_t sender, const std::uint8_t* data, std::uint32_t length)
{
    const std::uint32_t accepted = FAccepted.load(std::memory_order_relaxed);
    // The second test keeps senders without an IPv4 address out when the accepted sender is
    // cNoSender itself.
    if (sender == accepted && sender != cNoSender) {
        FReceived.fetch_add(1, std::memory_order_relaxed);
        enqueue(sender, data, length);
        return;
    }
    FForeign.fetch_add(1, std::memory_order_relaxed);
    if (reportForeign(sender))
        enqueue(sender, nullptr, 0);
}

void TyufDatagramReceiver::enqueue(std::uint32_t sender, const std::uint8_t* data, std::uint32_t length)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Null data means a marker; an empty datagram still has a pointer. The limit counts
        // markers since the last Take, so foreign traffic cannot fill the queue with them.
        if (!data && FMarkers >= cReportedSenders)
            return; // enough foreign senders to name for now
        // Headers count towards the capacity too. A record that does not fit is left out whole,
        // while those queued before stay.
        if (FQueue.size() + TyufDatagramBatch::cHeaderSize + length > FCapacity) {
            if (data) { // a datagram; a marker (no data) that does not fit is only a log line less
                FDropped.fetch_add(1, std::memory_order_relaxed);
                FDroppedBytes.fetch_add(length, std::memory_order_relaxed);
            }
            return;
        }
        FQueue.append(sender, data, length);
        if (!data)
            ++FMarkers;
        // Three records before a Take cause one wake, not three.
        if (!FWakePending) {
            FWakePending = true;
            wake = true;
        }
    }
    // Called on the receive thread and outside FLock, so a wake function may call Take directly.
    // It must not call Close, which would wait for this same thread.
    if (wake && FWake)
        FWake();
}

bool TyufDatagramReceiver::reportForeign(std::uint32_t sender)
{
    const std::uint32_t* first = FReportedSenders;
    const std::uint32_t* end = first + FReportedCount;
    if (std::find(first, end, sender) != end)
        return false;
    // The list is a ring: once full, a new sender replaces the oldest, which counts as new when it
    // sends again. With four places, the fifth sender would push out the first.
    FReportedSenders[FReportedNext] = sender;
    FReportedNext = (FReportedNext + 1) % cReportedSenders;
    FReportedCount = std::min(FReportedCount + 1, cReportedSenders);
    return true;
}

} // namespace yuf
