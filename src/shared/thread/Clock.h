#pragma once
// Time source of the foundation: a millisecond tick count that wraps at 32 bits and the local
// wall-clock time. Components take an IClock so that tests drive time by hand.

#include <QDateTime>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace yuf {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start; wraps around after 2^32 ms.
    virtual std::uint32_t tickCount() const = 0;
    // Current local date and time.
    virtual QDateTime now() const = 0;
};

// The system's clock (monotonic ticks, local wall-clock time).
class SystemClock final : public IClock {
public:
    std::uint32_t tickCount() const override;
    QDateTime now() const override;
};

// The program-wide system clock.
IClock& systemClock();

// A clock that only moves when told to; safe to read from any thread.
class FakeClock final : public IClock {
public:
    explicit FakeClock(std::uint32_t startTick = 0,
                       QDateTime startTime = QDateTime(QDate(2024, 5, 6), QTime(14, 30)));
    std::uint32_t tickCount() const override { return tick_.load(); }
    QDateTime now() const override;

    // Moves both the tick count (wrapping) and the wall clock forward.
    void advance(std::uint32_t ms);
    void setTick(std::uint32_t tick) { tick_.store(tick); }
    void setNow(const QDateTime& time);

private:
    std::atomic<std::uint32_t> tick_;
    mutable std::mutex lock_;
    QDateTime now_;
};

} // namespace yuf
