// The calculation engine: which figures a definition and a sport give, the order they are stepped
// in, what one step hands them, ranges, cancelling and figures that fail.

#include "analysis/engine/Calculation.h"
#include "analysis/load/DistanceInfo.h"
#include "analysis/load/ETLInfo.h"
#include "analysis/speed/SpeedInfo.h"

#include "analysis/support/AnalysisFakes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>
#include <variant>

namespace yuf {
namespace {

using test::ProbeFigure;

// Each test gets a fresh fixture, so changes to def, tp and source do not reach the next one. The
// calculations take plain pointers to tp and the definition; as members both outlive a calculation
// held by a test body.
struct CalculationFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;
    std::shared_ptr<test::FakeSource> source = std::make_shared<test::FakeSource>();

    std::unique_ptr<TyufCalculation> make(IyufdbAnalyzeDef* d, TyufCheckIsCanceled cancel = nullptr)
    {
        auto c = std::make_unique<TyufCalculation>(&tp, source, d, std::move(cancel), false);
        c->SetTimeFrame(10);
        return c;
    }
    // The calculation takes ownership of the probe, so the reference ends with the calculation or
    // with RecreateCalcObjects.
    ProbeFigure& probe(TyufCalculation& c, bool fails = false)
    {
        auto p = std::make_unique<ProbeFigure>(&c, fails);
        ProbeFigure& ref = *p;
        c.AddCalcObject(std::move(p));
        return ref;
    }
    std::vector<TyufFigureKind> kinds(const TyufCalculation& c)
    {
        std::vector<TyufFigureKind> k;
        for (int i = 0; i < c.CalcObjectCount(); ++i)
            k.push_back(c.CalcObject(i)->Kind());
        return k;
    }
};

TEST_F(CalculationFixture, DefaultFiguresInTheirStepOrder)
{
    auto c = make(&def);
    EXPECT_EQ(c->CalculationTypes().bits(), 0x2D8FFu);
    // The order of every figure of the default set; the engine holds those it computes, in it.
    const std::vector<TyufFigureKind> order = {fkSpeedAbsolute, fkSpeedRelative, fkHeartRate, fkAccelZones, fkETL,
                                               fkMechanicalPower, fkHMLDistance, fkAngularVelocity, fkDistance,
                                               fkCoveredArea, fkEnergy, fkSprints, fkRepeatedSprints,
                                               fkAccelActions, fkImpacts};
    const std::vector<TyufFigureKind> actual = kinds(*c);
    std::size_t at = 0;
    // Checks that actual is a subsequence of order. A figure that is left out is skipped, while
    // one that is misplaced, doubled or unknown drives at to the end. With fkETL before
    // fkSpeedAbsolute, at would be 5 after the first and the search for the second would run to
    // 15.
    for (TyufFigureKind k : actual) {
        while (at < order.size() && order[at] != k)
            ++at;
        ASSERT_LT(at, order.size()) << FigureKindName(k) << " is out of order or not expected";
        ++at;
    }
    for (TyufFigureKind k : {fkSpeedAbsolute, fkSpeedRelative, fkETL, fkDistance})
        EXPECT_NE(c->Figure(k), nullptr) << FigureKindName(k);
    EXPECT_EQ(c->SpeedInfoDef(), c->SpeedInfoAbs()) << "zones of both classes: the absolute one";

    // ChangeInitCalcObjects with figures that exist makes no second one, and initialises all.
    ProbeFigure& p = probe(*c);
    c->ChangeInitCalcObjects(c->CalculationTypes());
    EXPECT_EQ(kinds(*c).size(), actual.size() + 1);
    EXPECT_EQ(p.initialised, 1);
}

TEST_F(CalculationFixture, TheDefinitionAndTheSportChooseTheFigures)
{
    struct Case {
        TyufSports field;
        bool mip, heatmap;
        std::vector<TyufCalculationType> added;
    };
    // The added types have two origins: calcGameSpeedDistanceInfo comes with MIPDoCalc and
    // calcHeatmap with HeatmapDoCalc, the rest with fieldSport. The possession and game clock
    // tests set sport, which is a separate field of the source.
    const Case cases[] = {
      {sportSoccer, false, false, {}},
      {sportIceHockey, true, false, {calcIceHockeyShifts, calcIceHockeyActions, calcGameSpeedDistanceInfo}},
      {sportEquestrian, false, true, {calcGallops, calcHeatmap}},
    };
    for (const Case& k : cases) {
        source->fieldSport = k.field;
        def.values.MIPDoCalc = k.mip;
        def.values.HeatmapDoCalc = k.heatmap;
        auto c = make(&def);
        TyufCalculationTypes expected = TyufCalculationTypes::fromBits(0x2D8FF);
        for (auto t : k.added)
            expected.include(t);
        EXPECT_EQ(c->CalculationTypes(), expected) << int(k.field);
    }
    def.values.SpeedZone = zoneRelative;
    auto rel = make(&def);
    EXPECT_EQ(rel->SpeedInfoAbs(), nullptr);
    EXPECT_EQ(rel->SpeedInfoDef(), rel->SpeedInfoRel());
    // With no zone class chosen there is no default speed figure either, so callers of
    // SpeedInfoDef have to expect null.
    def.values.SpeedZone = zoneNone;
    EXPECT_EQ(make(&def)->SpeedInfoDef(), nullptr);

    auto none = make(nullptr);
    EXPECT_TRUE(none->CalculationTypes().empty());
    EXPECT_EQ(none->CalcObjectCount(), 0);
}

TEST_F(CalculationFixture, ThresholdsComeFromTheDefinition)
{
    def.values.SprintMinSprintSpeed = 6.5;
    def.values.AccelMinAccel = 2.5;
    def.values.AccelZone = zoneRelative;
    def.values.AnlType = 0;
    def.highIntensityHeartRate = 84.5;
    // The expected SprintMinHIDSpeed of 6.3 is 0.7 of this 9.
    tp.athleteMaxSpeed = 9;
    auto c = make(&def);
    EXPECT_EQ(c->AnalyseID(), 3);
    EXPECT_EQ(c->DtsID(), 42);
    EXPECT_EQ(c->TransponderID(), 7);
    EXPECT_EQ(c->ECCRF(), 4.5);
    EXPECT_EQ(c->Thresholds().SprintMinSprintSpeed, 6.5);
    EXPECT_EQ(c->Thresholds().AccelMinAccel, 2.5);
    EXPECT_DOUBLE_EQ(c->Thresholds().SprintMinHIDSpeed, 6.3) << "of the athlete's maximum speed";
    EXPECT_EQ(c->HIHBPerc(), 84) << "halves to even";
    EXPECT_EQ(c->AccelZone(), zoneRelative);
    EXPECT_EQ(c->SpeedZonesAbs(), &def.speedAbs);

    // Cleared first so that the calls below are what raises the flag. Setting a threshold marks
    // the results stale when the new value differs from the held one; SetSpeed leaves the flag
    // alone.
    c->SetRecalculationNeeded(false);
    c->SetThreshold(&RyufCalculationThresholds::SprintMinSprintSpeed, 6.5);
    c->SetSpeed(3);
    EXPECT_FALSE(c->RecalculationNeeded()) << "same value, and the step's speed";
    c->SetThreshold(&RyufCalculationThresholds::MaxValidSpeed, std::nan(""));
    EXPECT_TRUE(c->RecalculationNeeded());
    c->SetRecalculationNeeded(false);
    c->SetThreshold(&RyufCalculationThresholds::MaxValidSpeed, std::nan(""));
    EXPECT_TRUE(c->RecalculationNeeded()) << "NaN never equals";

    // AnlType 0 asks for the speed without the upper limit; no definition steps as AnlType 1.
    c->ProcessTimeFrame(0, false);
    EXPECT_EQ(tp.noMaxCalls, 1);
    auto plain = make(nullptr);
    EXPECT_TRUE(plain->ProcessTimeFrame(10, false));
    // The counter belongs to the shared transponder, so a value still at 1 shows that the
    // calculation without a definition did not ask for the unlimited speed.
    EXPECT_EQ(tp.noMaxCalls, 1);
    EXPECT_EQ(plain->PartCode(), QStringLiteral("00000000"));
    plain->SetExerciseID(0x1A);
    plain->SetPartID(3);
    EXPECT_EQ(plain->PartCode(), QStringLiteral("001A0003"));
}

TEST_F(CalculationFixture, EveryStoredThresholdOfEveryKindReachesTheCalculation)
{
    // a value of its own for every threshold, unlike the calculation's defaults
    int n = 0;
    // The test goes through the table of thresholds, so a new entry there is covered without a
    // change here. An entry holds a pointer to member, and the same pointer reads both the stored
    // values and the calculation's own.
    for (const RyufCalculationThresholdField& f : cCalculationThresholdFields) {
        ++n;
        std::visit(
          [&](auto field) {
              using T = std::remove_reference_t<decltype(def.values.*field)>;
              // The resolution needs a branch of its own because the number would not be a valid
              // one. Numeric fields get 100.5, 200.5 and so on by their position in the table,
              // integers the part before the point, so a value copied into the wrong one shows.
              if constexpr (std::is_same_v<T, bool>)
                  def.values.*field = true;
              else if constexpr (std::is_same_v<T, TyufHeatmapResolution>)
                  def.values.*field = hmrMedium;
              else
                  def.values.*field = static_cast<T>(n * 100 + 0.5);
          },
          f.field);
    }
    tp.athleteMaxSpeed = 9;
    auto c = make(&def);
    for (const RyufCalculationThresholdField& f : cCalculationThresholdFields)
        std::visit(
          [&](auto field) {
              // The table itself says which thresholds are copied as stored. The others must
              // differ from the stored value, which is why the values were picked away from the
              // defaults.
              if (f.copied)
                  EXPECT_EQ(c->Thresholds().*field, def.values.*field) << f.column;
              else
                  EXPECT_NE(c->Thresholds().*field, def.values.*field) << f.column;
          },
          f.field);
    EXPECT_DOUBLE_EQ(c->Thresholds().SprintMinHIDSpeed, 6.3) << "the one in use for the athlete, not the stored one";
    EXPECT_EQ(c->Thresholds().HeatmapResolution, hmrMedium);
    EXPECT_TRUE(c->Thresholds().SprintShowInvalid);
    EXPECT_FALSE(c->Thresholds().SplitDecelBins) << "no definition holds it";
}

TEST_F(CalculationFixture, RecreatingWithAnotherDefinition)
{
    auto c = make(&def);
    c->SetStartTimeInMS(500);
    ProbeFigure& p = probe(*c);
    (void)p; // freed with the figures
    test::TestAnalyzeDef other;
    other.values.ID = 9;
    other.values.SpeedZone = zoneRelative;
    other.values.MIPDoCalc = true;
    // The old figures go, the probe with them, and the object is set up anew while the session
    // stays. AnalDef returns the pointer passed in, so that definition has to live as long as it
    // is in use.
    c->RecreateCalcObjects(&other);
    EXPECT_EQ(c->AnalyseID(), 9);
    EXPECT_EQ(c->AnalDef(), &other);
    EXPECT_EQ(c->StartTimeInMS(), 0) << "the creation steps run again";
    EXPECT_EQ(c->SpeedInfoAbs(), nullptr);
    EXPECT_NE(c->SpeedInfoRel(), nullptr);
    EXPECT_TRUE(c->CalculationTypes().contains(calcGameSpeedDistanceInfo));
    EXPECT_EQ(c->Dataset(), source.get()) << "the same session";
    c->RecreateCalcObjects(nullptr);
    EXPECT_EQ(c->CalcObjectCount(), 0);
    EXPECT_TRUE(c->CalculationTypes().empty());
    EXPECT_EQ(c->Thresholds().MaxValidSpeed, 12) << "without a definition the thresholds stay";
}

TEST_F(CalculationFixture, ExecuteStepsAndStart)
{
    struct Case {
        TyufCalculationTypes types;
        std::int32_t start, end;
        std::vector<std::int32_t> times;
    };
    // The 50 ms asked for below hold for sprints alone; the speed and acceleration types bring the
    // step down to 10 ms. The end is exclusive: 0 to 200 stops at 150. The start is rounded to a
    // whole number of steps, so 1025 begins at 1000, before the time asked for, and 1075 at 1100,
    // after it.
    const Case cases[] = {
      {{calcSprintAct}, 0, 200, {0, 50, 100, 150}},
      {{calcSpeedInfo, calcAccelAct}, 0, 40, {0, 10, 20, 30}},
      {{calcAccelInfo}, 0, 30, {0, 10, 20}},
      {{calcSprintAct}, 1025, 1200, {1000, 1050, 1100, 1150}}, // 20.5 rounds to 20
      {{calcSprintAct}, 1075, 1200, {1100, 1150}},             // 21.5 rounds to 22
    };
    for (const Case& k : cases) {
        auto c = make(&def);
        c->ChangeInitCalcObjects(k.types);
        c->SetStartTimeInMS(k.start);
        c->SetEndTimeInMS(k.end);
        tp.positionTimes.clear();
        EXPECT_TRUE(c->Execute(50));
        EXPECT_EQ(tp.positionTimes, k.times) << k.start << " " << k.types.bits();
        EXPECT_FALSE(c->RecalculationNeeded());
        tp.positionTimes.clear();
        EXPECT_TRUE(c->Execute(50)) << "nothing stale: nothing to do";
        EXPECT_TRUE(tp.positionTimes.empty());
    }

    auto parts = make(&def);
    ProbeFigure& p = probe(*parts);
    // Both spans have an exclusive end, and nothing between 30 and 1000 is read. The sum finalises
    // its figures once per span, while p sits in a calculation that is not run and stays
    // untouched.
    const TyufCalculationSumParts spans = {{0, 30}, {1000, 1020}};
    TyufCalculation sum(&tp, source, &def, nullptr, TyufCalculationTypes{calcSpeedInfo}, 0, 0, 0, QString(), 0,
                        QString(), 0, QString(), false, false, nullptr, &spans);
    ProbeFigure& q = probe(sum);
    tp.positionTimes.clear();
    EXPECT_TRUE(sum.Execute(10));
    EXPECT_EQ(tp.positionTimes, (std::vector<std::int32_t>{0, 10, 20, 1000, 1010}));
    EXPECT_EQ(q.finalized, 2) << "after each part";
    EXPECT_EQ(p.finalized, 0);

    TyufCalculation orphan(nullptr, nullptr, &def, nullptr, false);
    EXPECT_FALSE(orphan.ProcessTimeFrame(0, false));
    EXPECT_FALSE(orphan.Execute(10));
}

TEST_F(CalculationFixture, CancellingKeepsTheResultsStale)
{
    int asked = 0;
    // The first three questions are answered with no and the fourth with yes. Three steps result,
    // so the question is asked once ahead of a step. Execute still returns true after a cancel;
    // the caller learns of it from RecalculationNeeded.
    auto c = make(&def, [&asked] { return ++asked > 3; });
    ProbeFigure& p = probe(*c);
    c->SetEndTimeInMS(1000);
    EXPECT_TRUE(c->Execute(10));
    EXPECT_EQ(p.steps.size(), 3u);
    EXPECT_EQ(p.finalized, 0);
    EXPECT_TRUE(c->RecalculationNeeded());
}

TEST_F(CalculationFixture, StepValues)
{
    tp.script = [](std::int32_t t) {
        test::StepScript s;
        s.x = t / 1000.0;
        s.speed = t >= 100 ? 13 : 4; // 13 m/s is above MaxValidSpeed (12)
        s.fifaSpeed = 3.5;
        s.acceleration = 1.5;
        s.lowPassGrav = 0.25;
        s.heartbeat = 100 + t;
        s.onField = t != 30;
        return s;
    };
    auto c = make(&def);
    ProbeFigure& p = probe(*c);
    c->ProcessTimeFrame(10, false);
    const TyufCalculationParam& a = p.steps.back();
    EXPECT_TRUE(a.OnField);
    EXPECT_EQ(a.Speed, 4);
    EXPECT_EQ(a.FifaSpeed, 3.5);
    EXPECT_EQ(a.Acceleration, 1.5);
    EXPECT_EQ(a.Distance, 40);
    EXPECT_EQ(a.Impact, 0.25) << "impacts are in the default set";
    EXPECT_EQ(a.Heartbeat, 110);
    EXPECT_EQ(a.Pos.XinM, 0.01);
    EXPECT_TRUE(a.Pos.OnField);

    c->ProcessTimeFrame(30, false); // off the field
    EXPECT_FALSE(p.steps.back().OnField);
    EXPECT_FALSE(p.steps.back().Pos.OnField);
    EXPECT_EQ(p.steps.back().Speed, 0);

    // A speed above MaxValidSpeed, 13 against 12 here, makes the step count as off the field with
    // no distance. Once SprintShowInvalid is set the same speed counts: 13 m/s over 10 ms gives
    // 130 mm.
    c->ProcessTimeFrame(100, false); // too fast
    EXPECT_FALSE(p.steps.back().OnField);
    EXPECT_EQ(p.steps.back().Distance, 0);
    EXPECT_EQ(c->Speed(), 13) << "the speed itself is still reported";
    c->SetThreshold(&RyufCalculationThresholds::SprintShowInvalid, true);
    c->ProcessTimeFrame(110, false);
    EXPECT_TRUE(p.steps.back().OnField);
    EXPECT_EQ(p.steps.back().Distance, 130);

    tp.heartbeatTimes.clear();
    c->ProcessTimeFrame(8000, true);
    c->ProcessTimeFrame(8000, false);
    EXPECT_EQ(tp.heartbeatTimes, (std::vector<std::int32_t>{3000, 8000})) << "live heart rate lags 5 s";

    // The script would give 9.0 for this step; with bad data the position from 8000 ms is held and
    // the measured motion values go to 0. The heart rate has a switch of its own, SetBadHB.
    c->SetBadData(true);
    c->ProcessTimeFrame(9000, false);
    const TyufCalculationParam& bad = p.steps.back();
    EXPECT_EQ(bad.Pos.XinM, 8.0) << "the previous step's position";
    EXPECT_FALSE(bad.OnField);
    EXPECT_EQ(bad.Speed, 0);
    EXPECT_EQ(bad.Distance, 0);
    EXPECT_EQ(bad.Acceleration, 0);
    EXPECT_EQ(bad.Impact, 0);
    c->SetBadHB(true);
    c->ProcessTimeFrame(9010, false);
    EXPECT_EQ(p.steps.back().Heartbeat, 0);

    tp.sensorSpeed = true;
    // Bad data is switched off first, since it would force the step off the field by itself and
    // hide the effect of the sensor speed.
    c->SetBadData(false);
    tp.script = [](std::int32_t) {
        test::StepScript s;
        s.onField = false; // the device's own speed decides
        s.speed = 2;
        s.fifaSpeed = 2.5;
        return s;
    };
    c->ProcessTimeFrame(9020, false);
    EXPECT_TRUE(p.steps.back().OnField);
    EXPECT_EQ(p.steps.back().FifaSpeed, 2.5);
}

TEST_F(CalculationFixture, PossessionAndPlayDirectionInsideTheGame)
{
    test::StubGame game;
    game.begin = 1000;
    game.end = 2000;
    test::FakeTeam home(5), away(6);
    game.teams = {&home.group, &away.group};
    source->games[1] = &game;
    source->groups[5] = &home;
    source->groups[6] = &away;
    // Code 1 stands for the first entry of game.teams and code 4 for the second, so the ball
    // changes from home to away at 1500.
    source->possession = [](std::int32_t t) { return t < 1500 ? 1 : 4; };

    struct Case {
        std::int32_t t;
        TyufPlayDirection direction;
        bool homeHasBall;
    };
    // Both ends of the game belong to it: 1000 and 2000 have a direction, 999 and 2001 have
    // neither direction nor possession.
    const Case cases[] = {{999, pldNone, false}, {1000, pldLeftToRight, true}, {1499, pldLeftToRight, true},
                          {1500, pldLeftToRight, false}, {2000, pldLeftToRight, false}, {2001, pldNone, false}};
    auto c = make(&def);
    c->SetExerciseID(1);
    c->SetGroupID(5);
    ASSERT_EQ(c->Game(), &game);
    ProbeFigure& p = probe(*c);
    auto other = make(&def);
    other->SetExerciseID(1);
    other->SetGroupID(6);
    ProbeFigure& q = probe(*other);
    for (const Case& k : cases) {
        c->ProcessTimeFrame(k.t, false);
        other->ProcessTimeFrame(k.t, false);
        EXPECT_EQ(p.steps.back().PlayDirection, k.direction) << k.t;
        EXPECT_EQ(p.steps.back().TeamHasPossession, k.homeHasBall) << k.t;
        const bool inGame = k.direction != pldNone;
        EXPECT_EQ(q.steps.back().TeamHasPossession, inGame && !k.homeHasBall) << k.t << ": code 4 is the second team";
    }

    // Ball frames from outside: no frames count as the ball in play.
    source->dataSource = dscTracab;
    // The outside source names the team by its group ID. At 1200 the code would still give the
    // ball to home, so possession going to away proves that the ID is what counts.
    source->teamExtern = [](std::int32_t) { return 6; };
    c->ProcessTimeFrame(1200, false);
    EXPECT_TRUE(p.steps.back().BallAlive);
    EXPECT_FALSE(p.steps.back().TeamHasPossession);
    other->ProcessTimeFrame(1200, false);
    EXPECT_TRUE(q.steps.back().TeamHasPossession);
    source->ballAliveExtern = [](std::int32_t) { return 0; };
    c->ProcessTimeFrame(1200, false);
    EXPECT_FALSE(p.steps.back().BallAlive);

    // ballAliveExtern still answers 0, so a live ball shows that the outside frames no longer
    // matter. The direction falls back to none although 1200 is inside the game.
    source->sport = sportHandball; // only soccer has possession
    c->ProcessTimeFrame(1200, false);
    EXPECT_TRUE(p.steps.back().BallAlive);
    EXPECT_EQ(p.steps.back().PlayDirection, pldNone);
}

TEST_F(CalculationFixture, TheGameClockOfAnIceHockeyGame)
{
    source->sport = sportIceHockey;
    source->clockData = true;
    source->clockRunning = [](std::int32_t t) { return t < 500; };
    auto c = make(&def);
    ProbeFigure& p = probe(*c);
    c->ProcessTimeFrame(100, false);
    EXPECT_TRUE(p.steps.back().ClockIsRunning);
    c->ProcessTimeFrame(600, false);
    EXPECT_FALSE(p.steps.back().ClockIsRunning);
    // The time is the same 600 that just gave a stopped clock. In a dataset that is not a game the
    // clock data is ignored and the clock counts as running.
    source->datasetType = 2; // not a game
    c->ProcessTimeFrame(600, false);
    EXPECT_TRUE(p.steps.back().ClockIsRunning);
}

TEST_F(CalculationFixture, AFailingFigureIsReportedOnceWithItsCount)
{
    tp.script = [](std::int32_t) {
        test::StepScript s;
        s.speed = 5;
        return s;
    };
    auto c = make(&def);
    std::vector<QString> reports;
    c->SetCrashReport([&reports](const QString& r) { reports.push_back(r); });
    probe(*c, true);
    ProbeFigure& after = probe(*c);
    // The failing figure makes each step return false, but the step is carried through for the
    // others, so the total is 100 steps of 10 ms. Its failures are gathered and go out as a single
    // text on Finalize, with the count, the first and last time and the message.
    for (std::int32_t t = 0; t < 1000; t += 10)
        EXPECT_FALSE(c->ProcessTimeFrame(t, true));
    EXPECT_EQ(after.steps.size(), 100u) << "the figures after it still run";
    EXPECT_EQ(c->ETLInfo()->TotalTimeInMS(), 1000);
    EXPECT_TRUE(reports.empty()) << "nothing per step";
    c->Finalize();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("joint load"))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QStringLiteral("100 step(s) between 0 ms and 990 ms: probe failed")))
      << reports[0].toStdString();
    // Destroying the calculation here lets the test see whether that sends the report again, while
    // reports, declared after c, still exists for the callback.
    c.reset();
    EXPECT_EQ(reports.size(), 1u) << "reported failures are not reported again";

    // Execute stops at the first failing step and does not finalise.
    auto e = make(&def);
    ProbeFigure& failing = probe(*e, true);
    e->SetEndTimeInMS(100);
    // False stands for a failure, unlike a cancelled run, which returns true.
    EXPECT_FALSE(e->Execute(10));
    EXPECT_EQ(failing.steps.size(), 1u);
    EXPECT_EQ(failing.finalized, 0);
}

TEST_F(CalculationFixture, FiguresTheTransponderStoreReads)
{
    auto c = make(nullptr);
    // Without a definition there are no figures, yet these getters hand out an object with zero
    // values. The last three return null instead, and a caller has to test for it.
    ASSERT_NE(c->GetHeartInfo(), nullptr);
    EXPECT_EQ(c->GetHeartInfo()->Index(), 0);
    EXPECT_TRUE(c->GetAccelInfo()->GetAccelBinValues().empty());
    EXPECT_EQ(c->GetDistanceInfo()->FTotalValue(), 0);
    EXPECT_EQ(c->GetSpeedInfoDef()->Index(), 0);
    EXPECT_EQ(c->FEnergy()->EnergyInkCal(), 0);
    EXPECT_EQ(c->FHMLDistance()->GetTotalDistanceInMM(), 0);
    EXPECT_EQ(c->GetSpeedInfoAbs(), nullptr);
    EXPECT_EQ(c->FMIPDistInfo(), nullptr);
    EXPECT_EQ(c->GetSprintAct(), nullptr);

    tp.script = [](std::int32_t) {
        test::StepScript s;
        s.speed = 3;
        return s;
    };
    auto d = make(&def);
    d->ProcessTimeFrame(0, true);
    d->ProcessTimeFrame(10, true);
    EXPECT_EQ(d->GetSpeedInfoAbs()->GetBinValues().size(), 5u) << "exactly the zone count";
    EXPECT_EQ(d->GetSpeedInfoRel()->GetBinValues().size(), 5u);
    // With both zone classes on, the default is the absolute figure itself, not a copy.
    EXPECT_EQ(d->GetSpeedInfoDef(), d->GetSpeedInfoAbs());
    EXPECT_EQ(d->GetDistanceInfo(), d->DistanceInfo());
    EXPECT_EQ(d->FSpeed(), 3);
}

} // namespace
} // namespace yuf
