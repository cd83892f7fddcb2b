/*
 * Supplies time either from the system or from a hand-driven clock whose ticks are atomic and
 * whose wall time is guarded by a mutex.
 */
#include "shared/thread/Clock.h"

#include <chrono>

namespace yuf {

std::uint32_t SystemClock::tickCount() const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so elapsed time must be an unsigned 32-bit difference: from
    // 4294967290 to 4 is 10 ms.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms.count()));
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

IClock& systemClock()
{
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(std::uint32_t startTick, QDateTime startTime)
    : tick_(startTick), now_(std::move(startTime))
{
}

QDateTime FakeClock::now() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return now_;
}

void FakeClock::advance(std::uint32_t ms)
{
    tick_.fetch_add(ms); // unsigned: wraps
    std::lock_guard<std::mutex> guard(lock_);
    now_ = now_.addMSecs(ms);
}

void FakeClock::setNow(const QDateTime& time)
{
    std::lock_guard<std::mutex> guard(lock_);
    now_ = time;
}

} // namespace yuf
