// The processing settings of a dataset: the sport and its speed limit, the data source with its
// stored processing setting, the analysis definition with the power cap, what a change reports
// and what is refused while recording, the weight tables and the statistics.
#include "DatasetTestSupport.h"

#include "model/seams/NullServices.h"
#include "model/support/ZonelessAnalyzeDef.h"
#include "shared/clientconfig/ClientConfig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yuf;
using namespace yuf::test;

namespace {

// Fixed stored settings that the fake tables below hand out together: DeviceTypes maps a source to
// a setting id, DeviceSettings maps that id to this row, and the dataset copies values from it.
// The values must differ from the dataset's own defaults, or the test could not tell taken values
// from untouched ones.
class SettingRow final : public IyufdbDeviceTypeSetting {
public:
    std::int32_t SpeedFrameInterval() const override { return 400; }
    std::int32_t PositionSensitivity() const override { return 7; }
    TyufPositionAlgorithm PositionAlgorithm() const override { return posWeightedAverage; }
    bool UseSensorSpeed() const override { return true; }
    // Deliberately far from the 50 that the test expects afterwards, so a reader that starts
    // taking this field is noticed.
    std::int32_t AccelFrameInterval() const override { return 999; }
};

// The ZXY source has processing setting 12.
class DeviceTypes final : public TyufNullDeviceTypes {
public:
    // An empty optional stands for a source without stored settings. The test reaches that branch
    // with dscSwissTiming.
    std::optional<std::int32_t> DeviceTypeSettingID(TyufDataSource s) override
    {
        return s == dscZXY ? std::optional<std::int32_t>(12) : std::nullopt;
    }
};

// The returned row is a member of the table, so the pointer is good for as long as the table lives
// and the caller must not delete it.
class DeviceSettings final : public TyufNullDeviceTypeSettings {
public:
    IyufdbDeviceTypeSetting* DeviceTypeSettingByID(std::int32_t id) override { return id == 12 ? &row : nullptr; }
    std::int32_t GetObjectCount() const override { return 1; }
    std::int32_t FirstActiveID() const override { return 12; }
    SettingRow row;
};

class AnalyzeDef final : public ZonelessAnalyzeDef<IyufdbAnalyzeDefRow> {
public:
    AnalyzeDef(std::int32_t id, bool active, std::int32_t power) : id_(id), active_(active), power_(power) {}
    std::int32_t ID() const override { return id_; }
    bool Active() const override { return active_; }
    std::int32_t PowerMax() const override { return power_; }

private:
    std::int32_t id_;
    bool active_;
    std::int32_t power_;
};

// Definition 1 inactive with a cap of 30, 2 active with 40, 3 without a cap; 2 is listed once the
// table is opened.
class AnalyzeDefs final : public TyufNullAnalyzeDefinitions {
public:
    // Listing depends on this flag while the lookup by id does not. A dataset that listed the
    // definitions without opening the table would find none, and the expected start definition 2
    // would be missed.
    void Open() override { opened = true; }
    // Definition 3 is left out of the count and can be reached by its id alone.
    std::int32_t GetObjectCount() const override { return opened ? 2 : 0; }
    // The inactive definition comes first, so a search that took the first row instead of the
    // first active one would end with definition 1.
    IyufdbAnalyzeDefRow* GetObjects(std::int32_t i) override { return i == 0 ? &inactive : &active; }
    IyufdbAnalyzeDefRow* AnalyzeDefRowByID(std::int32_t id) override
    {
        return id == 1 ? &inactive : id == 2 ? &active : id == 3 ? &withoutPower : nullptr;
    }
    AnalyzeDef inactive{1, false, 30};
    AnalyzeDef active{2, true, 40};
    AnalyzeDef withoutPower{3, false, 0}; // ANL_POWER_MAX 0 or NULL
    bool opened = false;
};

// Null tables but the data sources, their processing settings and the analysis definitions.
class SettingsTables final : public TyufNullDatasetTables {
public:
    // Each call makes a new table that passes to the caller, so datasets share no rows and no
    // opened flag.
    std::unique_ptr<IyufdbDeviceTypes> createDeviceTypes(TyufDatabase*) override
    {
        return std::make_unique<DeviceTypes>();
    }
    std::unique_ptr<IyufdbDeviceTypeSettingsTable> createDeviceTypeSettings(TyufDatabase*) override
    {
        return std::make_unique<DeviceSettings>();
    }
    std::unique_ptr<IyufdbAnalyzeDefinitionsTable> createAnalyzeDefinitions(TyufDatabase*) override
    {
        return std::make_unique<AnalyzeDefs>();
    }
};

} // namespace

TEST(ProcessingSettings, MaximumSpeedFollowsTheConfiguredSport)
{
    // The configuration is shared by the whole process. The old sport is put back at the end so
    // that later tests do not inherit the last case.
    const TyufSports saved = ClientConfig().Sport();
    const struct {
        TyufSports sport;
        std::int32_t maxSpeed;
    } cases[] = {{sportGeneric, 20}, {sportSoccer, 15}, {sportSkiJumping, 40}, {sportIceHockey, 20}};
    for (const auto& c : cases) {
        ClientConfig().SetSport(c.sport);
        // Constructed after the sport is set, because the dataset picks the sport up when it is
        // made.
        TyufDataset ds;
        EXPECT_EQ(ds.Processing().SportType(), c.sport);
        EXPECT_EQ(ds.Processing().MaxSpeed(), c.maxSpeed) << int(c.sport);
    }
    ClientConfig().SetSport(saved);
}

TEST(ProcessingSettings, SportChangeMarksChangedEvenWhenTheMaximumSpeedStays)
{
    TyufDataset ds;
    TyufProcessingSettings& settings = ds.Processing();
    // Set before the recorder subscribes, so this first change is not in the log and the counts
    // below start from zero.
    settings.SetSportType(sportIceHockey);
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    settings.SetSportType(sportHandball);
    EXPECT_EQ(settings.MaxSpeed(), 20);
    // Ice hockey and handball both give 20, so the notice must come from the sport itself and not
    // from a changed maximum.
    EXPECT_EQ(only(log, dtssChanged, itemDataSet).size(), 1u);
    settings.SetSportType(sportHandball);
    // Setting the same sport again adds no notice: the count is still 1.
    EXPECT_EQ(only(log, dtssChanged, itemDataSet).size(), 1u);
    settings.SetSportType(sportSoccer);
    EXPECT_EQ(settings.MaxSpeed(), 15);
    // The recorder is declared after the dataset and destroyed before it, so it is taken off while
    // both still exist.
    ds.unsubscribeToSignals(&rec);
}

TEST(ProcessingSettings, DataSourceTakesItsStoredProcessingSettings)
{
    SettingsTables tables;
    // Order matters here: the tables outlive the scope, and the scope is in force before the
    // dataset is made and until it is gone.
    ServicesScope scope({&tables, nullptr, nullptr});
    TyufDataset ds;
    TyufProcessingSettings& settings = ds.Processing();
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);

    settings.setDataSource(dscJEP); // the current source: nothing
    EXPECT_TRUE(log.empty());

    settings.setDataSource(dscSwissTiming); // no stored settings: still a change
    EXPECT_EQ(only(log, dtssChanged, itemDataSet).size(), 1u);

    // The source leads to setting id 12 and that id to the row, whose 400, 7, weighted average and
    // sensor speed are checked next.
    settings.setDataSource(dscZXY);
    EXPECT_EQ(settings.DeviceTypeSetting(), 12);
    EXPECT_EQ(settings.PositionAlgorithm(), posWeightedAverage);
    EXPECT_EQ(settings.PositionSensitivity(), 7);
    EXPECT_EQ(settings.SpeedFrameInterval(), 400);
    EXPECT_TRUE(settings.GetUseSensorSpeed());
    EXPECT_EQ(settings.AccelFrameInterval(), 50) << "the acceleration frame is not taken";
    // Values that come with a source neither ask for an index rebuild nor send a filter notice,
    // unlike a direct call of SetPositionAlgorithm.
    EXPECT_FALSE(settings.IndexesNeedsToRebuild());
    EXPECT_TRUE(only(log, dtssChanged, itemFilter).empty());
    ds.unsubscribeToSignals(&rec);
}

TEST(ProcessingSettings, AnalysisDefinitionComesFromTheTablesAndTheCapStaysUnlessTheDefinitionItselfIsTaken)
{
    SettingsTables tables;
    ServicesScope scope({&tables, nullptr, nullptr});
    TyufDataset ds;
    TyufProcessingSettings& settings = ds.Processing();
    // The first active definition; then the power replaced by 50.
    EXPECT_EQ(settings.AnalyzeDefID(), 2);
    EXPECT_EQ(settings.MaxPower(), 50);
    // Choosing a definition by id keeps the dataset's power cap (a session file's own value).
    settings.SetMaxPower(35);
    // Definition 1 has a cap of 30. The 35 set just before equals no definition's cap and not the
    // initial 50, so its survival shows that the cap was left alone.
    settings.SetAnalyzeDefID(1);
    EXPECT_EQ(settings.AnalyzeDefID(), 1);
    EXPECT_EQ(settings.AnalyzeDefRow()->ID(), 1);
    EXPECT_EQ(settings.MaxPower(), 35);
    settings.SetAnalyzeDefID(9); // unknown: nothing changes
    EXPECT_EQ(settings.AnalyzeDefID(), 1);
    EXPECT_EQ(settings.AnalyzeDefRow()->ID(), 1);
    // Spike removal re-applies the definition by its id: the cap stays as well.
    settings.SetAnalyzeDefID(2);
    EXPECT_TRUE(ds.RemovePositionSpikes());
    EXPECT_EQ(settings.AnalyzeDefID(), 2);
    EXPECT_EQ(settings.MaxPower(), 35);
    // Taking a definition itself takes its cap, unless it has none (0 would cap every power at 0).
    settings.SetAnalyzeDef(settings.AnalyzeDefRow());
    EXPECT_EQ(settings.MaxPower(), 40);
    // Selecting by id first makes AnalyzeDefRow return the definition without a cap for the next
    // call. The 40 expected afterwards is what definition 2 left behind.
    settings.SetAnalyzeDefID(3);
    settings.SetAnalyzeDef(settings.AnalyzeDefRow());
    EXPECT_EQ(settings.AnalyzeDefID(), 3);
    EXPECT_EQ(settings.MaxPower(), 40);
    // Null clears the definition, which reads as id 0, but keeps the last cap.
    settings.SetAnalyzeDef(nullptr);
    EXPECT_EQ(settings.AnalyzeDefID(), 0);
    EXPECT_EQ(settings.MaxPower(), 40);
}

TEST(ProcessingSettings, PositionSettingsNotifyTheFilterAndAreRefusedWhileRecording)
{
    TyufDataset ds;
    TyufProcessingSettings& settings = ds.Processing();
    addTransponder(ds, 1, 101);
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);

    EXPECT_TRUE(settings.SetPositionAlgorithm(posWeightedAverage));
    EXPECT_TRUE(settings.IndexesNeedsToRebuild());
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(only(log, dtssChanged, itemFilter).size(), 1u);
    EXPECT_EQ(only(log, dtssChanged, itemFilter)[0].id, 0);

    ds.SetRecordingFlag(true);
    QStringList lines;
    ds.SetOnLogMessage([&](const QString& l) { lines << l; });
    EXPECT_FALSE(settings.SetPositionAlgorithm(posLinearInterpolation));
    EXPECT_FALSE(settings.SetPositionSensitivity(3));
    settings.setDataSource(dscZXY);
    EXPECT_EQ(settings.PositionAlgorithm(), posWeightedAverage);
    EXPECT_EQ(settings.DataSource(), dscJEP);
    // One line for each of the three refused calls. For the data source this line and the
    // unchanged DataSource are the signs of refusal, as no result is checked there.
    EXPECT_EQ(lines.size(), 3);
    EXPECT_EQ(only(log, dtssChanged, itemFilter).size(), 1u);
    ds.SetRecordingFlag(false);
    ds.unsubscribeToSignals(&rec);
}

TEST(ProcessingSettings, WeightTablesAreBuiltAtConstructionAndWhenTheirSettingsChange)
{
    TyufDataset ds;
    TyufProcessingSettings& settings = ds.Processing();
    EXPECT_DOUBLE_EQ(settings.getAccelerometerWeight(0), 1.0);
    EXPECT_DOUBLE_EQ(settings.getAccelerometerWeight(-3), settings.getAccelerometerWeight(3));
    // With 20 / 15 squared being 16 / 9, the exponent is -0.5 and the weight about 0.607. The
    // shortened constant for e is needed: the exact e would shift the result by about 5e-11, far
    // beyond the tolerance of 1e-15.
    EXPECT_NEAR(settings.getAccelerometerWeight(20), std::pow(2.718281828, -(20 / 15.0) * (20 / 15.0) / (2 * 16.0 / 9)),
                1e-15);
    EXPECT_GT(settings.getAccelerometerWeight(75), 0.0);
    // The accelerometer window includes its edge at 75, whereas the heartbeat window below ends
    // before its interval: 4999 has a weight and 5000 has none.
    EXPECT_EQ(settings.getAccelerometerWeight(76), 0.0);

    EXPECT_GT(settings.getHeartbeatWeight(4999), 0.0);
    EXPECT_EQ(settings.getHeartbeatWeight(5000), 0.0);
    settings.SetHeartbeatInterval(10);
    // A shorter interval also narrows the curve: at i = 4 the exponent is -(2 * 2) / 2 = -2, a
    // weight of about 0.135.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(settings.getHeartbeatWeight(i), std::pow(2.718281828, -(i / 2.0) * (i / 2.0) / 2), 1e-15) << i;
    EXPECT_EQ(settings.getHeartbeatWeight(-10), 0.0);
    settings.SetHeartbeatSensitivity(150);
    // The same index now has exponent -0.5 and a weight of about 0.607, so a table left from
    // before the sensitivity change would fail here.
    EXPECT_NEAR(settings.getHeartbeatWeight(4), std::pow(2.718281828, -4.0 / 8), 1e-15);
}

TEST(ProcessingSettings, CacheStatisticsHalveBeyondTwoThousandRequests)
{
    TyufDataset ds;
    TyufDatasetStatistics& statistics = ds.Processing().Statistics();
    // The limit is tested before the new request is counted. The last of these calls still finds
    // 2000, which is not beyond it, so nothing is halved yet.
    for (int i = 0; i < 2001; ++i)
        statistics.addCacheRequest();
    for (int i = 0; i < 1001; ++i)
        statistics.addCacheHit();
    statistics.addCacheRequest(); // 2001 > 2000: both halved first
    // Halving is whole-number division: 2001 becomes 1000 and the new request makes 1001, while
    // 1001 hits become 500.
    EXPECT_EQ(statistics.CacheRequests(), 1001);
    EXPECT_EQ(statistics.CacheHits(), 500);
}
