#include "model/seams/NullCalculation.h"

namespace yuf {

namespace {

class ZeroEnergy final : public IyufEnergyFigure {
public:
    double EnergyInkCal() const override { return 0; }
    TyufArrayBinZoneSamples GetBinValues() const override { return {}; }
};

class ZeroHML final : public IyufHMLDistanceFigure {
public:
    double GetTotalDistanceInMM() const override { return 0; }
};

class ZeroDistance final : public IyufDistanceFigure {
public:
    double FTotalValue() const override { return 0; }
    double GetHIDinMM() const override { return 0; }
};

class ZeroHeart final : public IyufHeartFigure {
public:
    double Index() const override { return 0; }
    std::int32_t FHITimeInMS() const override { return 0; }
    TyufArrayBinZoneSamples GetBinValues() const override { return {}; }
};

class ZeroSpeed final : public IyufSpeedFigure {
public:
    double Index() const override { return 0; }
    TyufArrayBinZoneSamples GetBinValues() const override { return {}; }
};

class ZeroAccel final : public IyufAccelFigure {
public:
    double AccelIndex() const override { return 0; }
    double DecelIndex() const override { return 0; }
    TyufArrayBinZoneSamples GetAccelBinValues() const override { return {}; }
    TyufArrayBinZoneSamples GetDecelBinZones() const override { return {}; }
};

} // namespace

struct TyufNullCalculation::Figures {
    ZeroEnergy energy;
    ZeroHML hml;
    ZeroDistance distance;
    ZeroHeart heart;
    ZeroSpeed speed;
    ZeroAccel accel;
};

TyufNullCalculation::TyufNullCalculation() : figures_(std::make_unique<Figures>()) {}
TyufNullCalculation::~TyufNullCalculation() = default;

RyufCalculatedPosition TyufNullCalculation::FPosition() const
{
    return RyufCalculatedPosition::Missing(transponderID_);
}

IyufEnergyFigure* TyufNullCalculation::FEnergy() { return &figures_->energy; }
IyufHMLDistanceFigure* TyufNullCalculation::FHMLDistance() { return &figures_->hml; }
IyufAccelFigure* TyufNullCalculation::GetAccelInfo() { return &figures_->accel; }
IyufDistanceFigure* TyufNullCalculation::GetDistanceInfo() { return &figures_->distance; }
IyufHeartFigure* TyufNullCalculation::GetHeartInfo() { return &figures_->heart; }
IyufSpeedFigure* TyufNullCalculation::GetSpeedInfoDef() { return &figures_->speed; }

void TyufNullCalculation::ProcessTimeFrame(std::int32_t timeInMS, bool /*live*/)
{
    ++processed_;
    lastTime_ = timeInMS;
}

} // namespace yuf
