// Heat map and covered area: the grid over the field box and its JSON text, the cells at the
// edges and for a team playing right to left, the squares of the measurement box, the threshold
// and the bounds of the squares used.

#include "analysis/area/CovertArea.h"
#include "analysis/area/HeatmapInfo.h"
#include "analysis/engine/Calculation.h"
#include "model/dataset/GamePart.h"
#include "model/transponder/TransponderData.h"

#include "analysis/support/AnalysisFakes.h"
#include "analysis/support/FigureSteps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace yuf {
namespace {

using test::stepAt;

RyufFieldBox box(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    RyufFieldBox b;
    b.LeftTop.XinMM = left;
    b.LeftTop.YinMM = top;
    b.RightBottom.XinMM = right;
    b.RightBottom.YinMM = bottom;
    return b;
}

struct AreaFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();
    std::unique_ptr<TyufCalculation> calc;

    void SetUp() override
    {
        // a 105 m x 68 m pitch inside the default 110 m x 74 m measurement area
        source->fieldBox = box(-52500, 34000, 52500, -34000);
        source->measureBox = box(-55000, 37000, 55000, -37000);
        calc = std::make_unique<TyufCalculation>(&tp, source, &def, nullptr, true);
        calc->SetTimeFrame(10);
    }
};

TEST_F(AreaFixture, HeatMapTextAndResolutions)
{
    TyufHeatmapInfo map(calc.get());
    ASSERT_TRUE(map.Init(2, 1));
    for (std::int32_t t = 0; t < 100; t += 10)
        map.ProcessTimeFrame(stepAt(t, 1, -10, 0));
    map.Finalize();
    EXPECT_EQ(map.MetaData().toStdString(),
              R"({"XResolution":2,"YResolution":1,"Sectors":[{"X":0,"Y":[{"Y":0,"TimeMS":100}]},{"X":1,"Y":[{"Y":0,"TimeMS":0}]}]})");

    TyufHeatmapInfo none(calc.get());
    EXPECT_FALSE(none.Init(hmrNone));
    none.ProcessTimeFrame(stepAt(0, 1));
    none.Finalize();
    EXPECT_EQ(none.MetaData().toStdString(), R"({"XResolution":0,"YResolution":0,"Sectors":[]})");

    const struct {
        TyufHeatmapResolution resolution;
        std::int32_t x, y;
    } grids[] = {{hmrSmall, 105, 68}, {hmrMedium, 20, 12}, {hmrLarge, 10, 6}};
    for (const auto& g : grids) {
        TyufHeatmapInfo m(calc.get());
        EXPECT_TRUE(m.Init(g.resolution));
        EXPECT_EQ(m.XResolution(), g.x) << g.resolution;
        EXPECT_EQ(m.YResolution(), g.y) << g.resolution;
    }
    TyufHeatmapInfo noField(calc.get());
    source->fieldBox.reset();
    EXPECT_TRUE(noField.Init(hmrMedium));
    EXPECT_EQ(noField.XResolution(), 0) << "no field, no grid";
}

TEST_F(AreaFixture, HeatMapCellsAtTheEdgesOfTheFieldBox)
{
    // 10 x 6 cells of 10.5 m x 11.33 m
    TyufHeatmapInfo map(calc.get());
    ASSERT_TRUE(map.Init(hmrLarge));
    const struct {
        double x, y;
        std::int32_t i, j; // -1: not counted
        bool onField = true, clock = true;
    } cases[] = {
      {-52.5, -34, 0, 0},
      {-52.5 - 10.4, -34 - 11.3, 0, 0},  // up to one cell out: truncated into the first cell
      {-52.5 - 10.6, -34, -1, -1},       // further out
      {-52.5, -34 - 11.4, -1, -1},
      {52.49, 33.99, 9, 5},
      {52.5, 0, -1, -1},                 // the right edge starts an eleventh cell
      {0, 0, 5, 3},
      {0, 0, -1, -1, false, true},       // off the field
      {0, 0, -1, -1, true, false},       // clock stopped
    };
    std::int32_t counted[10][6] = {};
    std::int32_t t = 0;
    for (const auto& c : cases) {
        TyufCalculationParam p = stepAt(t += 10, 1, c.x, c.y);
        p.OnField = c.onField;
        p.ClockIsRunning = c.clock;
        map.ProcessTimeFrame(p);
        if (c.i >= 0)
            counted[c.i][c.j] += 10;
    }
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(map.Sector(i, j), counted[i][j]) << i << "," << j;
}

TEST_F(AreaFixture, HeatMapOfATeamPlayingRightToLeftIsTurned)
{
    test::FakeTeam team(5);
    team.group.SetPlayDirection(pldRightToLeft);
    TyufGamePart part(nullptr, 2, false);
    test::StubGame game;
    game.parts = {RyufGamePartInfo{&part, nullptr, 45000, 90000, false}};
    game.memberTeam = &team.group;
    source->games[game.id] = &game;
    calc->SetExerciseID(game.id);
    calc->SetPartID(2);

    TyufHeatmapInfo map(calc.get());
    ASSERT_TRUE(map.Init(hmrLarge));
    EXPECT_EQ(map.PlayDirection(), pldRightToLeft);
    map.ProcessTimeFrame(stepAt(10, 1, -52.5, -34)); // the left-bottom corner
    map.ProcessTimeFrame(stepAt(20, 1, 52.49, 33.99));
    EXPECT_EQ(map.Sector(9, 5), 10);
    EXPECT_EQ(map.Sector(0, 0), 10);
    EXPECT_EQ(map.Sector(0, 5), 0);

    calc->SetPartID(3); // a part the game does not have
    TyufHeatmapInfo other(calc.get());
    ASSERT_TRUE(other.Init(hmrLarge));
    EXPECT_EQ(other.PlayDirection(), pldNone);
}

TEST_F(AreaFixture, CoveredAreaSquaresThresholdAndBounds)
{
    TyufCovertArea area(calc.get());
    ASSERT_TRUE(area.Init());
    EXPECT_EQ(area.XResolution(), 110);
    EXPECT_EQ(area.YResolution(), 74);
    EXPECT_NEAR(TyufCovertArea::Threshold(60000, 10), 3.0048, 1e-4) << "the tenth root";
    EXPECT_EQ(TyufCovertArea::Threshold(9, 10), 10) << "less than one step";

    // Nothing used: no area, the lowest indexes at the far edges and the highest at the near ones.
    area.Finalize();
    EXPECT_EQ(area.SquareMeters(), 0);
    EXPECT_EQ(area.MinXPosInMM(), -55000 + 110000);
    EXPECT_EQ(area.MaxXPosInMM(), -55000);
    EXPECT_EQ(area.MinYPosInMM(), -37000 + 74000);
    EXPECT_EQ(area.MaxYPosInMM(), -37000);

    // 60 s in one square, a step in three others, 2 ms (below the threshold) in a fifth.
    for (std::int32_t t = 0; t < 60000; t += 10)
        area.ProcessTimeFrame(stepAt(t, 1, 0, 0));
    area.ProcessTimeFrame(stepAt(60010, 1, -54.5, 0));   // 0.5 m from the edge: square 0 (halves to even)
    area.ProcessTimeFrame(stepAt(60020, 1, -53.5, 10));  // 1.5: square 2
    area.ProcessTimeFrame(stepAt(60030, 1, 10, -36.4));  // Y square 1
    area.ProcessTimeFrame(stepAt(60040, 1, 20, 20, 2));
    TyufCalculationParam off = stepAt(60050, 1, 30, 30);
    off.ClockIsRunning = false;
    area.ProcessTimeFrame(off);
    area.ProcessTimeFrame(stepAt(60060, 1, 55.5, 0)); // outside the box
    EXPECT_EQ(area.Square(55, 37), 60000);
    EXPECT_EQ(area.Square(0, 37), 10);
    EXPECT_EQ(area.Square(2, 47), 10);
    EXPECT_EQ(area.Square(65, 1), 10);
    EXPECT_EQ(area.Square(75, 57), 2);
    EXPECT_EQ(area.Square(85, 67), 0);
    EXPECT_EQ(area.MaxTimeInSquare(), 60000);
    area.Finalize();
    EXPECT_EQ(area.SquareMeters(), 4);
    EXPECT_EQ(area.MinXPosInMM(), -55000);
    EXPECT_EQ(area.MaxXPosInMM(), -55000 + 65000);
    EXPECT_EQ(area.MinYPosInMM(), -37000 + 1000);
    EXPECT_EQ(area.MaxYPosInMM(), -37000 + 47000);

    // Only the results are stored.
    BinaryWriter w;
    area.writeToStream(w);
    EXPECT_EQ(w.buffer().size(), 28u);
    TyufCovertArea read(calc.get());
    BinaryReader r(w.buffer());
    read.ReadFromStream(r, TyufTransponderData::cRecordVersion);
    EXPECT_EQ(read.SquareMeters(), 4);
    EXPECT_EQ(read.MaxTimeInSquare(), 60000);
    EXPECT_EQ(read.MaxYPosInMM(), 10000);
}

} // namespace
} // namespace yuf
