#pragma once
// The session source of a calculation whose transponder belongs to a session dataset: reads the
// dataset's services (session, settings, group and game look-ups) that the transponder holds.

#include "analysis/core/CalculationSource.h"

#include <memory>

namespace yuf {

class IyufDatasetServices;
class IyufTransponderData;
class TyufTransponderData;

class TyufDatasetSource final : public IyufCalculationSource {
public:
    TyufDatasetSource(IyufDatasetServices& aDataset, TyufTransponderData* aTransponder);

    // The source of the transponder's dataset; nullptr for a transponder without one.
    static std::shared_ptr<IyufCalculationSource> ForTransponder(IyufTransponderData& aTransponder);

    std::int32_t GetDtsID() override;
    TyufDatabase* GetDatabase() override;
    TyufSports SportType() override;
    TyufSports FieldSportType() override;
    TyufDataSource DataSource() override;
    std::int32_t DatasetType() override;
    std::int32_t MaxSpeed() override;
    IyufdbAgilityDefinitions* AgilityDefs() override;
    std::int32_t IMUValuesCount() override;
    std::int32_t DurationInMS() override;
    std::int32_t FieldZone(double xInM, double yInM, TyufPlayDirection aPlayDirection) override;
    std::int32_t BallPossesion(std::int32_t timeInMS) override;
    std::int32_t BallAliveExtern(std::int32_t timeInMS) override;
    std::int32_t BallPossTeamExtern(std::int32_t timeInMS) override;
    bool HasClockData() override;
    bool ClockIsRunning(std::int32_t timeInMS) override;
    IyufGameServices* GameByID(std::int32_t id) override;
    IyufGroupData* GroupByID(std::int32_t id) override;
    std::optional<RyufFieldBox> FieldBox() override;
    std::optional<RyufFieldBox> MeasureBox() override;
    double MaxPower() override;
    const TyufField* GetField() override;
    std::int32_t ClockTimeInS(std::int32_t timeInMS) override;
    bool Recording() override;
    void NotifyAgilityTest(TyufAgilityNotice aNotice, std::shared_ptr<TyufdbAgilityTest> aCopy) override;
    void StopAllRunningTests(std::int32_t anExcludedTPid, std::int32_t anAgilityID) override;
    // On a thread other than the dataset's, over a connection of its own opened for the draw.
    std::int32_t NextAgilityRunID() override;
    bool OnOwnerThread() override;
    void RunOnOwnerThread(std::function<void()> aWork) override;
    // Read through the dataset's database; a failing read is logged and answers none.
    std::optional<std::array<double, 10>> GameSpeedReference(std::int32_t aPlayerID) override;

private:
    IyufDatasetServices& FDataset;
    TyufTransponderData* FTransponder; // not owned; may be nullptr
};

} // namespace yuf
