#pragma once
// A calculation that computes nothing: every value is 0, the position is missing, the optional
// figures are absent and the always-present ones report zeros. Datasets without an analysis
// engine give it to their transponders; it also serves tests of the transponder store.
//
// Its stream record is empty (it writes and reads no bytes).

#include "model/seams/Calculation.h"

#include <memory>

namespace yuf {

// Figures that report zeros and no zone values: what a calculation hands out for the figures that
// are always present when it does not compute them.
struct TyufNullFigures {
    struct Energy final : IyufEnergyFigure {
        double EnergyInkCal() const override { return 0; }
        TyufArrayBinZoneSamples GetBinValues() const override { return {}; }
    };
    struct HML final : IyufHMLDistanceFigure {
        double GetTotalDistanceInMM() const override { return 0; }
    };
    struct Distance final : IyufDistanceFigure {
        double FTotalValue() const override { return 0; }
        double GetHIDinMM() const override { return 0; }
    };
    struct Heart final : IyufHeartFigure {
        double Index() const override { return 0; }
        std::int32_t FHITimeInMS() const override { return 0; }
        TyufArrayBinZoneSamples GetBinValues() const override { return {}; }
    };
    struct Speed final : IyufSpeedFigure {
        double Index() const override { return 0; }
        TyufArrayBinZoneSamples GetBinValues() const override { return {}; }
    };
    struct Accel final : IyufAccelFigure {
        double AccelIndex() const override { return 0; }
        double DecelIndex() const override { return 0; }
        TyufArrayBinZoneSamples GetAccelBinValues() const override { return {}; }
        TyufArrayBinZoneSamples GetDecelBinZones() const override { return {}; }
    };

    Energy energy;
    HML hml;
    Distance distance;
    Heart heart;
    Speed speed;
    Accel accel;
};

class TyufNullCalculation final : public IyufCalculation {
public:
    TyufNullCalculation();
    ~TyufNullCalculation() override;

    // Times processed so far (ProcessTimeFrame) and the last one; for tests and diagnostics.
    std::int64_t ProcessedCount() const { return processed_; }
    std::int32_t LastProcessedTime() const { return lastTime_; }

    TyufCalculation* GetCalculationObject() override { return nullptr; }
    std::int32_t FTimeFrame() const override { return timeFrame_; }
    void SetTimeFrame(std::int32_t ms) override { timeFrame_ = ms; }
    std::int32_t FTransponderID() const override { return transponderID_; }
    void SetTransponderID(std::int32_t id) override { transponderID_ = id; }

    RyufCalculatedPosition FPosition() const override;
    double FSpeed() const override { return 0; }
    double FAcceleration() const override { return 0; }
    double FHeartbeat() const override { return 0; }

    IyufEnergyFigure* FEnergy() override;
    IyufHMLDistanceFigure* FHMLDistance() override;
    IyufMIPDistInfo* FMIPDistInfo() override { return nullptr; }
    TyufZoneClass FHeartRateZone() const override { return zoneAbsolute; }
    TyufZoneClass FAccelZone() const override { return zoneAbsolute; }
    std::int32_t FSprintActCount() const override { return 0; }
    IyufSprints* GetSprintAct() override { return nullptr; }
    IyufAccelActivity* GetAccelActivity() override { return nullptr; }
    IyufIcehockeyShifts* GetIcehockeyShifts() override { return nullptr; }
    IyufImpactInfo* FImpacts() override { return nullptr; }
    IyufEquestrianInfo* FEquestrianInfo() override { return nullptr; }
    IyufMIPInfo* FMIPInfo() override { return nullptr; }
    IyufAccelFigure* GetAccelInfo() override;
    IyufDistanceFigure* GetDistanceInfo() override;
    IyufHeartFigure* GetHeartInfo() override;
    IyufSpeedFigure* GetSpeedInfoDef() override;
    IyufSpeedFigure* GetSpeedInfoAbs() override { return nullptr; }
    IyufSpeedFigure* GetSpeedInfoRel() override { return nullptr; }

    void ChangeInitCalcObjects(TyufCalculationTypes) override {}
    void SetStartTimeInMS(std::int32_t) override {}
    void SetEndTimeInMS(std::int32_t) override {}
    bool Execute(std::int32_t) override { return true; }
    bool ProcessTimeFrame(std::int32_t timeInMS, bool live) override;
    void ReadFromStream(BinaryReader&, std::int32_t) override {}
    void writeToStream(BinaryWriter&) const override {}
    void SetCanAccessDatabase(bool) override {}
    void AddAgility(IyufdbAgilityDefinition*) override {}
    void Finalize() override {}

private:
    std::unique_ptr<TyufNullFigures> figures_;
    std::int32_t timeFrame_ = 0;
    std::int32_t transponderID_ = 0;
    std::int64_t processed_ = 0;
    std::int32_t lastTime_ = -1;
};

} // namespace yuf
