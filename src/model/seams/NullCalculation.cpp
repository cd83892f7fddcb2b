/*
 * Serves zero-valued figures from one block allocated at construction, and merely tallies the
 * times it is given.
 */
#include "model/seams/NullCalculation.h"

namespace yuf {

TyufNullCalculation::TyufNullCalculation() : figures_(std::make_unique<TyufNullFigures>()) {}
TyufNullCalculation::~TyufNullCalculation() = default;

RyufCalculatedPosition TyufNullCalculation::FPosition() const
{
    // Built per call, so it carries the id set last, or 0 before any.
    return RyufCalculatedPosition::Missing(transponderID_);
}

// Points into figures_: never null, owned here, invalid once this calculation is destroyed.
IyufEnergyFigure* TyufNullCalculation::FEnergy() { return &figures_->energy; }
IyufHMLDistanceFigure* TyufNullCalculation::FHMLDistance() { return &figures_->hml; }
IyufAccelFigure* TyufNullCalculation::GetAccelInfo() { return &figures_->accel; }
IyufDistanceFigure* TyufNullCalculation::GetDistanceInfo() { return &figures_->distance; }
IyufHeartFigure* TyufNullCalculation::GetHeartInfo() { return &figures_->heart; }
IyufSpeedFigure* TyufNullCalculation::GetSpeedInfoDef() { return &figures_->speed; }

bool TyufNullCalculation::ProcessTimeFrame(std::int32_t timeInMS, bool /*live*/)
{
    // Repeats and backward steps count too: 40, 40, 20 leaves count 3, last time 20.
    ++processed_;
    lastTime_ = timeInMS;
    return true;
}

} // namespace yuf
