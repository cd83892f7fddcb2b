/*
 * Builds a repeating timer from single time-outs: each firing arms the next one before it calls
 * the event. FHandle is the pending time-out, 0 when there is none, and arm() removes the old one
 * first, so at most one is pending.
 */
#include "shared/thread/ManagedTimer.h"

#include "shared/thread/TimeOutManager.h"

namespace yuf {

TjepManagedTimer::TjepManagedTimer(QObject* owner, std::function<void()> onTimer, std::int32_t intervalMs,
                                   TjepTimeOutManager* manager)
    : FOwner(owner), FOnTimer(std::move(onTimer)), FInterval(intervalMs), FManager(manager ? manager : &TimeOutManager())
{
}

TjepManagedTimer::~TjepManagedTimer()
{
    disarm();
}

void TjepManagedTimer::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    if (enabled)
        arm();
    else
        disarm();
}

void TjepManagedTimer::SetInterval(std::int32_t ms)
{
    // A disabled timer only stores the value, which counts from the next enabling.
    FInterval = ms;
    if (FEnabled)
        arm();
}

void TjepManagedTimer::arm()
{
    disarm();
    FHandle = FManager->addTimeOut(FOwner, [this](std::uint32_t, std::uint32_t) { fired(); }, FInterval);
}

void TjepManagedTimer::disarm()
{
    if (FHandle != 0)
        FManager->removeTimeOut(FHandle);
    FHandle = 0;
}

void TjepManagedTimer::fired()
{
    // This time-out is already spent; with its handle forgotten, arm() does not ask the manager to
    // remove it.
    FHandle = 0;
    arm(); // the next wait starts now; the event may disable or change the timer
    FOnTimer();
}

} // namespace yuf
