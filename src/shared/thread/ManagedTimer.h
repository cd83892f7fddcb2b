#pragma once
// A repeating timer on the time-out manager (so tests drive it with a fake clock): while enabled
// it calls its event every Interval() ms on the main thread. Enabling a disabled timer or changing
// the interval of an enabled one starts a new wait; the event may disable the timer, change it or
// free its owner.
//
//   TjepManagedTimer watchDog(this, [this] { onWatchDog(); }, 10000);
//   watchDog.SetEnabled(true);

#include <QObject>

#include <cstdint>
#include <functional>

namespace yuf {

class TjepTimeOutManager;

class TjepManagedTimer {
public:
    // owner guards the calls; manager: the program-wide one when null (must outlive the timer).
    TjepManagedTimer(QObject* owner, std::function<void()> onTimer, std::int32_t intervalMs,
                     TjepTimeOutManager* manager = nullptr);
    ~TjepManagedTimer();
    TjepManagedTimer(const TjepManagedTimer&) = delete;
    TjepManagedTimer& operator=(const TjepManagedTimer&) = delete;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    std::int32_t Interval() const { return FInterval; }
    void SetInterval(std::int32_t ms);
    // A free value for the owner (for example "a check is running").
    std::int32_t Tag = 0;

private:
    void arm();
    void disarm();
    void fired();

    QObject* FOwner;
    std::function<void()> FOnTimer;
    std::int32_t FInterval;
    TjepTimeOutManager* FManager;
    bool FEnabled = false;
    std::uint32_t FHandle = 0;
};

} // namespace yuf
