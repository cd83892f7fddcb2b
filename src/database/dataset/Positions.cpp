/*
 * Keeps a list of position snapshots that one thread replaces while others copy it. Refresh and
 * Copy both take the list through enter and give it back through a Leaver, so they never overlap.
 * The mutex guards only the FHeld flag, and the flag is what reserves the list during the longer
 * work.
 */
#include "database/dataset/Positions.h"

#include "shared/log/Logger.h"

#include <chrono>
#include <cmath>

namespace yuf {

TyufdbPosition::TyufdbPosition(std::int32_t aDtsID, std::int32_t aTpID) : FDtsID(aDtsID) { FFields.FTpID = aTpID; }

// Rounding to whole millimetres makes the comparison exact, as 99999.999 * 1000 need not give
// precisely 99999999 in floating point.
bool TyufdbPosition::OnField() const
{
    constexpr double cMissing = 99999999;  // 99999.999 m in mm
    if (std::round(FFields.Fx_pos * 1000) == cMissing || std::round(FFields.Fy_pos * 1000) == cMissing)
        return false;
    return !FInvalidated;
}

TyufTransponderPositions::TyufTransponderPositions(PositionSource aSource) : FSource(std::move(aSource)) {}

// Not reentrant: a position source that calls Copy on the same list waits out the timeout and gets
// false.
bool TyufTransponderPositions::enter()
{
    std::unique_lock lock(FMonitor);
    if (!FFree.wait_for(lock, std::chrono::milliseconds(cLockTimeoutMS), [this] { return !FHeld; }))
        return false;
    FHeld = true;
    return true;
}

void TyufTransponderPositions::leave()
{
    {
        std::lock_guard lock(FMonitor);
        FHeld = false;
    }
    FFree.notify_one();
}

namespace {
// Leaves the monitor on every path.
template <class F>
struct Leaver {
    F leave;
    ~Leaver() { leave(); }
};
template <class F>
Leaver(F) -> Leaver<F>;
} // namespace

bool TyufTransponderPositions::Refresh(std::int32_t aBeginMS, std::int32_t aEndMS)
{
    if (!enter()) {
        Logger().error(QStringLiteral("TyufTransponderPositions.Refresh: the snapshot list stayed locked for %1 ms; "
                                      "not refreshed")
                           .arg(cLockTimeoutMS));
        return false;
    }
    // Created only after enter succeeded; otherwise it would release another thread's hold.
    Leaver left{[this] { leave(); }};
    // Collected separately, so a source that throws leaves the old snapshots in place.
    std::vector<std::unique_ptr<IyufdbPosition>> fresh;
    if (FSource)
        FSource(aBeginMS, aEndMS, fresh);
    FPositions.clear();
    for (auto& p : fresh) {
        if (!p)
            continue;
        if (TyufdbPosition* row = p->GetPositionRowObject()) {
            // Ownership passes to FPositions; entries without a row object are destroyed with
            // fresh.
            p.release();
            FPositions.emplace_back(row);
        }
    }
    return true;
}

bool TyufTransponderPositions::Copy(TyufdbPositionList& aTarget)
{
    if (!enter()) {
        Logger().error(QStringLiteral("TyufTransponderPositions.Copy: the snapshot list stayed locked for %1 ms; "
                                      "nothing copied")
                           .arg(cLockTimeoutMS));
        return false;
    }
    Leaver left{[this] { leave(); }};
    aTarget.clear();
    aTarget.reserve(FPositions.size());
    for (const auto& p : FPositions)
        aTarget.push_back(std::make_unique<TyufdbPosition>(*p));
    return true;
}

} // namespace yuf
