#pragma once
// The datagrams of one UDP port, received on a thread of their own into a bounded queue that the
// owner drains, in arrival order, on its own thread. A position stream loses nothing while the
// owner's thread (the main thread) pauses, as long as the queue has room.
//
// Only datagrams from the accepted sender are queued; the others are counted, and the first one
// of a sender not among the last few reported is queued as a marker (a datagram without bytes),
// so the owner can name it without being flooded by it (at most cReportedSenders markers wait at
// a time, so foreign datagrams never take the room of the accepted sender's). A datagram that finds the queue full is
// dropped and counted (datagrams and bytes).
//
// The receive thread tells the owner through `wake` when the queue turns non-empty; it calls it
// again only after the owner took the queue (Take), so a paused owner gets one call, not one per
// datagram. `wake` runs on the receive thread: it typically queues a call to the owner's thread.
//
//   TyufDatagramReceiver receiver([this] { QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection); });
//   receiver.SetAcceptedSender(hubAddress);
//   receiver.SetCapacity(30 * 5000 * 64);
//   if (!receiver.Listen(port, 8 * 1024 * 1024, &error)) ...
//   ...
//   TyufDatagramBatch batch;
//   if (receiver.Take(batch))
//       for (TyufDatagramBatch::Reader r(batch); r.next();) use(r.data(), r.size(), r.sender());

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace yuf {

// Queued datagrams, one after the other: sender (IPv4, host byte order), length, bytes.
class TyufDatagramBatch {
public:
    static constexpr std::size_t cHeaderSize = 8;

    bool empty() const { return FBytes.empty(); }
    std::size_t size() const { return FBytes.size(); }
    void clear() { FBytes.clear(); }
    // Appends one datagram; data may be null when length is 0.
    void append(std::uint32_t sender, const std::uint8_t* data, std::uint32_t length);
    // Lets go of a large buffer (kept otherwise, so a steady stream does not allocate).
    void releaseLarge(std::size_t keepBytes);
    void swap(TyufDatagramBatch& other) noexcept { FBytes.swap(other.FBytes); }

    // Walks the datagrams from a position (0: the first).
    class Reader {
    public:
        explicit Reader(const TyufDatagramBatch& batch, std::size_t position = 0) : FBatch(batch), FNext(position) {}
        // Moves to the next datagram; false at the end.
        bool next();
        std::uint32_t sender() const { return FSender; }
        const std::uint8_t* data() const { return FData; }
        std::uint32_t size() const { return FSize; }
        // Where the datagram after this one begins.
        std::size_t position() const { return FNext; }

    private:
        const TyufDatagramBatch& FBatch;
        std::size_t FNext;
        std::uint32_t FSender = 0;
        const std::uint8_t* FData = nullptr;
        std::uint32_t FSize = 0;
    };

private:
    std::vector<std::uint8_t> FBytes;
};

class TyufDatagramReceiver {
public:
    // No datagram is accepted.
    static constexpr std::uint32_t cNoSender = 0xFFFFFFFFU;
    // Foreign senders remembered as reported.
    static constexpr std::size_t cReportedSenders = 8;

    explicit TyufDatagramReceiver(std::function<void()> wake);
    // Stops the receive thread (Close).
    ~TyufDatagramReceiver();
    TyufDatagramReceiver(const TyufDatagramReceiver&) = delete;
    TyufDatagramReceiver& operator=(const TyufDatagramReceiver&) = delete;

    // Binds every IPv4 interface on `port` (0 picks a free one) on a new receive thread, asking
    // the system for a receive buffer of that many bytes. False (and the reason in `error`) when
    // the port cannot be bound. Listening again closes the previous socket first.
    bool Listen(quint16 port, int socketReceiveBuffer, QString* error = nullptr);
    // Stops the receive thread; what is still queued is dropped.
    void Close();
    bool Listening() const;
    quint16 LocalPort() const;

    // The only sender whose datagrams are queued (IPv4, host byte order).
    void SetAcceptedSender(std::uint32_t address) { FAccepted.store(address, std::memory_order_relaxed); }
    // Bytes the queue may hold (datagrams with their 8-byte headers).
    void SetCapacity(std::size_t bytes);
    std::size_t Capacity() const;

    // Hands the queued datagrams to the caller (its batch, emptied first, takes the queue's place)
    // and lets the next datagram wake the owner again. False when nothing was queued.
    bool Take(TyufDatagramBatch& batch);

    // Counts since the receiver was made (any thread).
    std::uint64_t ReceivedDatagrams() const { return FReceived.load(std::memory_order_relaxed); }
    std::uint64_t ForeignDatagrams() const { return FForeign.load(std::memory_order_relaxed); }
    std::uint64_t DroppedDatagrams() const { return FDropped.load(std::memory_order_relaxed); }
    std::uint64_t DroppedBytes() const { return FDroppedBytes.load(std::memory_order_relaxed); }

private:
    class Thread;
    friend class Thread;
    // Receive thread: one datagram read from the socket.
    void received(std::uint32_t sender, const std::uint8_t* data, std::uint32_t length);
    // Receive thread: queues one datagram (or a marker) when it fits.
    void enqueue(std::uint32_t sender, const std::uint8_t* data, std::uint32_t length);
    // Receive thread: whether a foreign sender is new among the last ones reported.
    bool reportForeign(std::uint32_t sender);

    const std::function<void()> FWake;
    std::unique_ptr<Thread> FThread;

    mutable std::mutex FLock; // the queue, its capacity and the wake flag
    TyufDatagramBatch FQueue;
    std::size_t FCapacity = 0;
    bool FWakePending = false;
    std::size_t FMarkers = 0; // markers queued since the last Take

    std::atomic<std::uint32_t> FAccepted{cNoSender};
    std::atomic<std::uint64_t> FReceived{0};
    std::atomic<std::uint64_t> FForeign{0};
    std::atomic<std::uint64_t> FDropped{0};
    std::atomic<std::uint64_t> FDroppedBytes{0};
    // Receive thread only.
    std::uint32_t FReportedSenders[cReportedSenders] = {};
    std::size_t FReportedCount = 0;
    std::size_t FReportedNext = 0;
};

} // namespace yuf
