// The team calculation over scripted group data: which steps count as the side's possession, the
// means, the stretched-team periods, the deviation figures, a failing step, and the record (python
// fixtures of versions 149 and 150, byte-identical rewrite, cuts) also inside a group record.
#include "analysis/team/GroupCalculation.h"

#include "analysis/engine/AnalysisEngine.h"
#include "analysis/support/AnalysisFakes.h"
#include "model/group/GroupFakes.h"
#include "model/support/ZonelessAnalyzeDef.h"
#include "shared/thread/CrashReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace yuf::test {
namespace {

// Reads a whole recorded file into memory. A file that cannot be opened marks the test as failed
// but does not stop it; the caller goes on with an empty buffer.
ByteBuffer fixture(const std::string& dir, const std::string& name)
{
    // Binary mode keeps the bytes as stored; newline translation on some platforms would break the
    // byte-for-byte comparisons.
    std::ifstream f(dir + "/" + name, std::ios::binary);
    EXPECT_TRUE(f.good()) << name;
    return ByteBuffer(std::istreambuf_iterator<char>(f), {});
}

// A team whose group values and member positions come from scripts of time.
class ScriptedTeam final : public IyufGroupData {
public:
    // The possession cases compare this id with the team id the source reports, so 5 means the own
    // side and 6 the other one.
    std::int32_t id = 5;
    std::function<double(std::int32_t)> area = [](std::int32_t) { return 0.0; };
    std::function<double(std::int32_t)> width = [](std::int32_t) { return 0.0; };
    std::function<double(std::int32_t)> length = [](std::int32_t) { return 0.0; };
    // Member X positions (m) at a time, the TPid = index + 1.
    std::function<std::vector<double>(std::int32_t)> xs = [](std::int32_t) { return std::vector<double>{}; };
    // At -1 no step of these tests matches, so the team does not fail unless a test sets a time.
    std::int32_t failAt = -1;

    TyufGroup* GetGroupObject() override { return nullptr; }
    std::int32_t GetGroupID() override { return id; }
    double calcGroupLength(std::int32_t t) override { return length(t); }
    double calcGroupWidth(std::int32_t t) override { return width(t); }
    double calcGroupArea(std::int32_t t) override { return area(t); }
    TyufPlayDirection CurrentPlayDirection(std::int32_t t) override
    {
        // Play direction is the place to fail because the calculation asks for it while stepping;
        // the exception leaves from inside the step.
        if (t == failAt)
            throw std::runtime_error("no direction");
        return pldLeftToRight;
    }
    std::int32_t IndexMemberPositions(std::int32_t t, TyufCalculatedPositionArray& out, bool) override
    {
        out.clear();
        const std::vector<double> x = xs(t);
        // Stored in reverse so that the figure has to sort them.
        for (std::size_t i = x.size(); i-- > 0;) {
            // For X values 0, 10, 20, 45 the first entry written is member 4 at 45 m and the last
            // is member 1 at 0 m. The id keeps naming the script's index, whatever the order.
            RyufCalculatedPosition p;
            p.XinM = x[i];
            p.TransponderID = static_cast<std::int32_t>(i + 1);
            p.OnField = true;
            out.push_back(p);
        }
        return static_cast<std::int32_t>(out.size());
    }
};

class TeamDef final : public ZonelessAnalyzeDef<> {
public:
    RyufAnalyzeDefTeamSettings team;
    RyufAnalyzeDefThresholds AnalysisThresholds() const override
    {
        RyufAnalyzeDefThresholds t;
        // Comes back as the calculation's AnalyseID, which is how a test sees that the definition
        // was read.
        t.ID = 9;
        return t;
    }
    RyufAnalyzeDefTeamSettings TeamSettings() const override { return team; }
};

// Switches on the six figures and sets limits the cases count on: 40 m team length, periods over
// 200 ms, and signals from 5 m and 1 m/s.
TeamDef allFigures()
{
    TeamDef d;
    d.team.TeamAvgArea = d.team.TeamAvgWidth = d.team.TeamAvgLength = true;
    d.team.TeamCalcVertCompactness = true;
    d.team.TeamVertCompMaxLengthMM = 40000;
    d.team.TeamVertCompMinTimeMS = 200;
    d.team.TeamCalcRMSEPosition = d.team.TeamCalcRMSESpeed = true;
    d.team.TeamRMSEPosDifSignalInM = 5;
    d.team.TeamRMSESpeedDifSignalInMS = 1;
    return d;
}

// Checks which steps count for which side and that the averages divide by that side's steps only.
TEST(GroupCalculation, PossessionByDataSourceAndMeansRoundedHalfToEven)
{
    struct Case {
        const char* name;
        TyufDataSource source;
        // Fed to the source's ballAliveExtern and teamExtern; -1 for alive stands for having no
        // frames, 0 for a dead ball.
        std::function<std::int32_t(std::int32_t)> alive, team;
        std::int32_t possMS, oppMS;
        double areaPoss, areaOpp;
    };
    // Steps at 0, 100, 200, 300; areas 2.5, 3.5, 4.5, 10 round to 2, 4, 4, 10.
    const std::vector<Case> cases = {
      {"other source: all possession", dscJEP, [](std::int32_t) { return 0; }, [](std::int32_t) { return 0; }, 400,
       0, 5.0, 0.0},
      {"tracab without frames, own team", dscTracab, [](std::int32_t) { return -1; }, [](std::int32_t) { return 5; },
       400, 0, 5.0, 0.0},
      {"tracab without frames, other team", dscTracab, [](std::int32_t) { return -1; },
       [](std::int32_t) { return 6; }, 0, 400, 0.0, 5.0},
      {"tracab, dead ball at 300, own team until 100", dscTracab, [](std::int32_t t) { return t == 300 ? 0 : 1; },
       [](std::int32_t t) { return t <= 100 ? 5 : 6; }, 200, 100, 3.0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeSource>();
        // Only the tracab source looks at the two callbacks: the first case has a dead ball and
        // team 0 and still counts as possession throughout.
        source->dataSource = c.source;
        source->ballAliveExtern = c.alive;
        source->teamExtern = c.team;
        ScriptedTeam team;
        // Rounded, the areas add up to 2 + 4 + 4 + 10 = 20, a mean of 5 over four steps; rounding
        // halves up would give 22 and 5.5. In the last case 0 and 100 are the team's (2 and 4,
        // mean 3), 200 is the opponent's (4), and the dead ball at 300 counts for neither.
        team.area = [](std::int32_t t) { return t == 0 ? 2.5 : t == 100 ? 3.5 : t == 200 ? 4.5 : 10.0; };
        TeamDef def = allFigures();
        // The end is exclusive: 0 to 400 in steps of 100 makes four steps, 400 ms in total.
        TyufGroupCalculation calc(source, &team, &def, 0, 400);
        ASSERT_TRUE(calc.Execute(100));
        EXPECT_EQ(calc.TimeInPossessionMS(), c.possMS);
        EXPECT_EQ(calc.TimeOppPossessionMS(), c.oppMS);
        EXPECT_DOUBLE_EQ(calc.Area()->AvgAreaPoss(), c.areaPoss);
        EXPECT_DOUBLE_EQ(calc.Area()->AvgAreaOpp(), c.areaOpp);
        EXPECT_DOUBLE_EQ(calc.Width()->AvgWidthOpp(), 0.0); // never divides by zero
    }
}

TEST(GroupCalculation, BuildsFiguresInOrderAndStepsOnlyWhenStale)
{
    auto source = std::make_shared<FakeSource>();
    ScriptedTeam team;
    // Without a team and a definition there is nothing to build figures from, yet the dataset id
    // is already taken from the source.
    TyufGroupCalculation empty(source);
    EXPECT_EQ(empty.FigureCount(), 0);
    EXPECT_TRUE(empty.RecalculationNeeded());
    EXPECT_FALSE(empty.Execute(100)); // no team
    EXPECT_EQ(empty.DtsID(), 42);

    TeamDef def = allFigures();
    TyufGroupCalculation calc(source, &team, &def, 50, 350);
    // The order matters beyond this test, since figures are also reached by index; the accessors
    // below must name the same objects.
    ASSERT_EQ(calc.FigureCount(), 6);
    EXPECT_EQ(calc.Figure(0), calc.Area());
    EXPECT_EQ(calc.Figure(1), calc.Width());
    EXPECT_EQ(calc.Figure(2), calc.Length());
    EXPECT_EQ(calc.Figure(3), calc.VerticalCompactness());
    EXPECT_EQ(calc.Figure(4), calc.RMSEPosition());
    EXPECT_EQ(calc.Figure(5), calc.RMSESpeed());
    EXPECT_EQ(calc.AnalyseID(), 9);
    EXPECT_EQ(calc.GroupID(), 5);
    // 50 rounds to 0 (half to even): steps 0, 100, 200, 300.
    ASSERT_TRUE(calc.Execute(100));
    // Starting at 100 instead of 0 would leave three steps and 300 ms.
    EXPECT_EQ(calc.TimeInPossessionMS(), 400);
    // With the flag cleared, Execute still succeeds but leaves the result alone; adding a second
    // pass on top would give 800.
    calc.SetRecalculationNeeded(false);
    ASSERT_TRUE(calc.Execute(100));
    EXPECT_EQ(calc.TimeInPossessionMS(), 400);
    calc.SetEndTimeInMS(350); // unchanged: stays fresh
    EXPECT_FALSE(calc.RecalculationNeeded());
    // Only a changed end makes the result stale, so setting the same value again costs no new
    // pass.
    calc.SetEndTimeInMS(450);
    EXPECT_TRUE(calc.RecalculationNeeded());
}

// A period opens when the team is longer than the limit, closes at the first step that is short
// enough again, and is kept only if it lasted longer than the minimum.
TEST(GroupCalculation, StretchedTeamPeriods)
{
    struct Case {
        const char* name;
        std::int32_t minDuration;
        std::function<std::vector<double>(std::int32_t)> xs;
        std::size_t items;
        TyufTeamVerticalCompItem first;
    };
    // Builds a script that is 45 m long from the first to the last given time, both included, and
    // 30 m long otherwise. Long steps have end gaps of 10 and 25 m, so member 4 is the one that
    // stretches the team.
    const auto longFrom = [](std::int32_t from, std::int32_t to) {
        return [from, to](std::int32_t t) {
            if (t >= from && t <= to)
                return std::vector<double>{0, 10, 20, 45};
            return std::vector<double>{0, 10, 20, 30};
        };
    };
    const std::vector<Case> cases = {
      {"exactly the minimum: dropped", 200, longFrom(100, 300), 0, {}},
      {"one ms longer: kept", 199, longFrom(100, 300), 1, {4, 45, 300, 100, 25, 100, 100}},
      {"open at the end: not added", 0, longFrom(100, 900), 0, {}},
      {"three positions neither grow nor close", 0,
       [](std::int32_t t) {
           // Opens the period: 45 m long, with member 4 leading by a gap of 25 m.
           if (t == 100)
               return std::vector<double>{0, 10, 20, 45};
           // At 60 m this would be the longest step, but with three positions it is skipped: the
           // expected maximum stays 50 m and the period does not end here.
           if (t == 200 || t == 300)
               return std::vector<double>{0, 10, 60};
           // Now 50 m long with a first gap of 30 m, which beats the earlier 25. Hence member 1,
           // and 400 as the time of both maxima and the end.
           if (t == 400)
               return std::vector<double>{0, 30, 40, 50};
           return std::vector<double>{0, 10, 20, 30};
       },
       1, {1, 50, 400, 100, 30, 400, 400}},
      {"both end gaps exceed at one step: the last member wins", 0,
       [](std::int32_t t) {
           // 44 m for a single step: begin and end are both 100, the duration is 0, and 0 is not
           // longer than the minimum of 0, so nothing is kept.
           if (t == 100)
               return std::vector<double>{0, 12, 30, 44};
           return std::vector<double>{0, 10, 20, 30};
       },
       0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeSource>();
        ScriptedTeam team;
        team.xs = c.xs;
        TeamDef def;
        def.team.TeamCalcVertCompactness = true;
        def.team.TeamVertCompMaxLengthMM = 40000;
        def.team.TeamVertCompMinTimeMS = c.minDuration;
        // The last step is at 700, so a team stretched until 900 never closes its period and
        // yields no item.
        TyufGroupCalculation calc(source, &team, &def, 0, 800);
        ASSERT_TRUE(calc.Execute(100));
        TyufTeamVerticalCompactness* v = calc.VerticalCompactness();
        EXPECT_DOUBLE_EQ(v->MaxLengthM, 40.0);
        // Asserted rather than expected, because Items[0] is read next and must exist.
        ASSERT_EQ(v->Items.size(), c.items);
        if (c.items) {
            const TyufTeamVerticalCompItem& it = v->Items[0];
            EXPECT_EQ(it.PlayerMax, c.first.PlayerMax);
            EXPECT_DOUBLE_EQ(it.MaxLengthM, c.first.MaxLengthM);
            EXPECT_EQ(it.EndTimeMS, c.first.EndTimeMS);
            EXPECT_EQ(it.BeginTimeMS, c.first.BeginTimeMS);
            EXPECT_DOUBLE_EQ(it.MaxDistPlayerM, c.first.MaxDistPlayerM);
            EXPECT_EQ(it.MaxDistPlayerTimeMS, c.first.MaxDistPlayerTimeMS);
            EXPECT_EQ(it.MaxLengthTime, c.first.MaxLengthTime);
        }
    }
    // The tie case, inspected while the period is open: first gap 12, last gap 14 at one step.
    auto source = std::make_shared<FakeSource>();
    ScriptedTeam team;
    team.xs = [](std::int32_t) { return std::vector<double>{0, 12, 30, 44}; };
    TeamDef def;
    def.team.TeamCalcVertCompactness = true;
    def.team.TeamVertCompMaxLengthMM = 40000;
    // A single step at 0 leaves the period open, so its values can be read from CurrentItem before
    // the duration test could drop it.
    TyufGroupCalculation calc(source, &team, &def, 0, 100);
    ASSERT_TRUE(calc.Execute(100));
    ASSERT_TRUE(calc.VerticalCompactness()->CurrentItem);
    // The last gap of 14 m is larger than the first of 12 m, so member 4 is named and not member
    // 1.
    EXPECT_EQ(calc.VerticalCompactness()->CurrentItem->PlayerMax, 4);
    EXPECT_DOUBLE_EQ(calc.VerticalCompactness()->CurrentItem->MaxDistPlayerM, 14.0);
}

// Compares each member with one reference member, first by distance and then by speed, and checks
// which differences open a signal.
TEST(GroupCalculation, DeviationFromTheReferenceMember)
{
    auto source = std::make_shared<FakeSource>();
    ScriptedTeam team;
    FakeTransponder a, b, c;
    a.tpid = 1;
    b.tpid = 2;
    c.tpid = 3;
    // b is the reference (set-up position 1); a runs 3 m/s slower then 1 m/s faster, c 2 m/s slower.
    b.script = [](std::int32_t) { return StepScript{.x = 0, .y = 0, .speed = 5}; };
    // Until 200 ms a stands at (3, 4), exactly 5 m from b at the origin, and afterwards at (3, 0),
    // 3 m away.
    a.script = [](std::int32_t t) {
        return StepScript{.x = 3, .y = t < 200 ? 4.0 : 0.0, .speed = t < 200 ? 2.0 : 6.0};
    };
    c.script = [](std::int32_t t) { return StepScript{.x = 1, .y = 0, .speed = 3, .speedValid = t != 100}; };
    TeamDef def = allFigures();
    // Leaves just the two deviation figures, the only ones that use the members supplied below.
    def.team.TeamAvgArea = def.team.TeamAvgWidth = def.team.TeamAvgLength = false;
    def.team.TeamCalcVertCompactness = false;

    TyufGroupCalculation calc(source, &team, &def, 0, 0);
    // Has to be set before Init, which builds the figures and picks the reference from these
    // members. The constructor ran without a source, so its range of 0 to 0 is only a placeholder.
    calc.SetMemberSource([&](IyufGroupData&) {
        return std::vector<RyufTeamMember>{{0, &a}, {1, &b}, {1, &c}};
    });
    calc.Init(&team, &def, 0, 400);
    // Both b and c have set-up position 1; the first in the list becomes the reference.
    ASSERT_EQ(calc.RMSEPosition()->RefTPid(), 2);
    ASSERT_TRUE(calc.Execute(100));

    // Position: a at 5, 5, 3, 3 m; c at 1 m four times. Signal limit 5 m.
    const double posA = std::sqrt((25.0 + 25 + 9 + 9) / 4);
    EXPECT_NEAR(calc.RMSEPosition()->RMSE(1), posA, 1e-12);
    EXPECT_NEAR(calc.RMSEPosition()->RMSE(3), 1.0, 1e-12);
    // The reference is not compared with itself, so it has no entry and its deviation reads 0.
    EXPECT_EQ(calc.RMSEPosition()->RMSE(2), 0.0);
    // A distance equal to the limit of 5 m already opens the signal, which covers the steps at 0
    // and 100.
    ASSERT_EQ(calc.RMSEPosition()->RMSEList[0].Signals.size(), 1u);
    EXPECT_EQ(calc.RMSEPosition()->RMSEList[0].Signals[0].BeginTimeMS, 0);
    EXPECT_EQ(calc.RMSEPosition()->RMSEList[0].Signals[0].EndTimeMS, 100);

    // Speed: differences 3, 3, -1, -1 for a (the negative ones open nothing); c 2 at three valid steps.
    const TyufRMSEObject& sa = calc.RMSESpeed()->RMSEList[0];
    // The difference is reference minus member: 5 - 2 = 3, then 5 - 6 = -1. All four enter the
    // mean, giving the root of 20 / 4.
    EXPECT_EQ(sa.SampleCount, 4);
    EXPECT_NEAR(sa.RMSE(), std::sqrt((9.0 + 9 + 1 + 1) / 4), 1e-12);
    ASSERT_EQ(sa.Signals.size(), 1u);
    EXPECT_DOUBLE_EQ(sa.Signals[0].MaxDiff, 3.0);
    // The step at 100 has an invalid speed and is left out of the count instead of entering as 0.
    EXPECT_EQ(calc.RMSESpeed()->RMSEList[1].SampleCount, 3);

    // Squaring drops the sign for the mean, while the signal test keeps it: -2 is beyond 0.5 in
    // size and still opens nothing.
    TyufRMSEObject negative(&a, 0.5);
    negative.AddDiff(0, -2);
    EXPECT_TRUE(negative.Signals.empty());
    EXPECT_DOUBLE_EQ(negative.RMSE(), 2.0);

    // One member: nothing compared, Init false.
    calc.SetMemberSource([&](IyufGroupData&) { return std::vector<RyufTeamMember>{{1, &b}}; });
    // Init also clears the entries of the earlier members, so no deviation of a or c is left
    // behind.
    EXPECT_FALSE(calc.RMSEPosition()->Init());
    EXPECT_TRUE(calc.RMSEPosition()->RMSEList.empty());
    EXPECT_FALSE(calc.RMSESpeed()->Init());
}

TEST(GroupCalculation, AFailingStepIsReportedOnceAndEndsTheStepping)
{
    QStringList reports;
    // The handler is global and captures the local list by reference, so it must be put back
    // before that list goes away.
    const CrashReportHandler previous = setCrashReportHandler([&](const QString& r) { reports << r; });
    auto source = std::make_shared<FakeSource>();
    ScriptedTeam team;
    team.failAt = 200;
    TeamDef def = allFigures();
    TyufGroupCalculation calc(source, &team, &def, 0, 1000);
    EXPECT_FALSE(calc.Execute(100));
    // Restored ahead of the first ASSERT, which would leave the test early and keep the handler
    // pointing at a dead list.
    setCrashReportHandler(previous);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("200 ms")) << reports[0].toStdString();
    // The steps at 0 and 100 stay counted; the failing one at 200 adds neither time nor an area
    // sample.
    EXPECT_EQ(calc.TimeInPossessionMS(), 200);
    EXPECT_EQ(calc.Area()->DeviderPossession, 2);

    // A cancel stops before the next step.
    int asked = 0;
    ScriptedTeam other;
    // The first three questions answer no and the fourth yes, so the steps at 0, 100 and 200 run.
    // Unlike a failure, a cancel still makes Execute return true.
    TyufGroupCalculation cancelled(source, &other, &def, 0, 1000, [&] { return ++asked > 3; });
    EXPECT_TRUE(cancelled.Execute(100));
    EXPECT_EQ(cancelled.TimeInPossessionMS(), 300);

    // Sum parts replace the range.
    TyufGroupCalculation parts(source, &other, &def, 0, 1000, {}, {{nullptr, nullptr, 0, 200, true}, {nullptr, nullptr, 550, 700, true}});
    EXPECT_TRUE(parts.Execute(100));
    // The first part ends before 200, the second before 700, and 5.5 steps round to 6; three steps
    // make 300 ms.
    EXPECT_EQ(parts.TimeInPossessionMS(), 300); // 0, 100 and 600 (550 rounds half to even)
}

TEST(GroupCalculation, RecordFixturesRewriteAndCuts)
{
    auto source = std::make_shared<FakeSource>();
    ScriptedTeam team;
    team.id = 12;
    // The record holds only the team's id, 12; reading finds the object through this map.
    source->groups[12] = &team;
    for (const std::int32_t v : {149, 150}) {
        SCOPED_TRACE(v);
        const ByteBuffer file = fixture(YUF_TEAM_FIXTURES, "team_calc_v" + std::to_string(v) + ".bin");
        TyufGroupCalculation calc(source);
        // A value that differs from the one in the file, so that it shows whether reading replaced
        // it or left it.
        calc.SetTeamVertCompMaxLengthMM(11000);
        // Cleared first so that the older record's setting it again is visible below.
        calc.SetRecalculationNeeded(false);
        BinaryReader r(file);
        calc.ReadFromStream(r, v);
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(calc.Team(), &team);
        EXPECT_EQ(calc.BeginTimeInMS(), 0);
        EXPECT_EQ(calc.EndTimeInMS(), 5400000);
        EXPECT_EQ(calc.TimeInPossessionMS(), 1200000);
        EXPECT_EQ(calc.TimeOppPossessionMS(), 900000);
        // Taken from the record, not from the source, which would say 42.
        EXPECT_EQ(calc.DtsID(), 77);
        EXPECT_EQ(calc.AnalyseID(), 5);
        ASSERT_TRUE(calc.Area());
        EXPECT_DOUBLE_EQ(calc.Area()->AvgAreaPoss(), 1800.0);
        EXPECT_FALSE(calc.Length());
        EXPECT_DOUBLE_EQ(calc.Width()->AvgWidthPoss(), 35.0);
        EXPECT_EQ(calc.Figure(0), calc.Area());
        // Length is absent in the record, and the list holds no gap for it: width follows area
        // directly.
        EXPECT_EQ(calc.Figure(1), calc.Width());
        // The older record ends before the compactness data, so the figure is missing, a new
        // calculation is asked for and the limit set above survives.
        if (v < cGroupVersionWithCalculation) {
            EXPECT_FALSE(calc.VerticalCompactness());
            EXPECT_TRUE(calc.RecalculationNeeded());
            EXPECT_EQ(calc.TeamVertCompMaxLengthMM(), 11000); // kept
        } else {
            EXPECT_FALSE(calc.RecalculationNeeded());
            EXPECT_EQ(calc.TeamVertCompMaxLengthMM(), 45000);
            ASSERT_TRUE(calc.VerticalCompactness());
            ASSERT_EQ(calc.VerticalCompactness()->Items.size(), 1u);
            const TyufTeamVerticalCompItem& it = calc.VerticalCompactness()->Items[0];
            EXPECT_EQ(it.PlayerMax, 7);
            EXPECT_DOUBLE_EQ(it.MaxLengthM, 52.5);
            EXPECT_EQ(it.DurationMS(), 3000);
            EXPECT_DOUBLE_EQ(it.MaxDistPlayerM, 12.25);
            // Only the newer record is compared with its file, since writing takes no version and
            // the older layout cannot be produced again.
            BinaryWriter w;
            calc.writeToStream(w);
            EXPECT_EQ(w.buffer(), file);
        }
        // write -> read -> write is byte-identical for both.
        BinaryWriter first;
        calc.writeToStream(first);
        TyufGroupCalculation again(source);
        BinaryReader r2(first.buffer());
        // Read with the current version, whatever v was, because that is the layout the writer
        // used.
        again.ReadFromStream(r2, cGroupStreamVersion);
        BinaryWriter second;
        again.writeToStream(second);
        EXPECT_EQ(second.buffer(), first.buffer());
        // Every cut raises and leaves the calculation as it was.
        for (std::size_t n = 0; n < file.size(); ++n) {
            // Each n offers the reader just the first n bytes, from an empty record to one that
            // lacks its last byte.
            BinaryReader cut(file.data(), n);
            EXPECT_THROW(again.ReadFromStream(cut, v), EStreamError) << n;
            // The state is compared through its written form. Reading therefore has to take effect
            // only once the whole record was read, or a late cut would leave a mix of old and new
            // values.
            BinaryWriter unchanged;
            again.writeToStream(unchanged);
            ASSERT_EQ(unchanged.buffer(), first.buffer()) << n;
        }
    }
}

// A fake dataset whose groups get the engine's team calculation.
class EngineGroupDataset final : public FakeGroupDataset {
public:
    // The group asks its dataset for the calculation, so overriding this is enough to have the
    // engine's class inside a group.
    std::unique_ptr<IyufGroupCalculation> createGroupCalculation() override
    {
        return TheAnalysisEngine().createGroupCalculation(*this);
    }
};

TEST(GroupCalculation, TheGroupRecordCarriesTheEnginesCalculation)
{
    EngineGroupDataset ds;
    ds.addTransponder(3, 2);
    ds.addTransponder(7);
    TyufGroup* target = ds.addGroup(nullptr, gtGame);
    // The cast gives null if another kind of calculation was created, which the next line catches.
    auto* fresh = dynamic_cast<TyufGroupCalculation*>(target->GroupCalculation());
    ASSERT_TRUE(fresh); // created empty with the group
    EXPECT_EQ(fresh->FigureCount(), 0);
    EXPECT_FALSE(fresh->Team());

    for (const std::int32_t v : {150, 151, 170}) {
        SCOPED_TRACE(v);
        const ByteBuffer file = fixture(YUF_GROUP_FIXTURES, "group_v" + std::to_string(v) + ".bin");
        // Built directly on the dataset, so it already owns an engine calculation into which the
        // record can be read.
        TyufGroup g(&ds, 1, gtGroup);
        BinaryReader r(file);
        g.readFromStream(r, v);
        EXPECT_TRUE(r.atEnd());
        auto* calc = dynamic_cast<TyufGroupCalculation*>(g.GroupCalculation());
        ASSERT_TRUE(calc);
        // The id stored in the embedded calculation record, not the 1 this group was constructed
        // with.
        EXPECT_EQ(calc->GroupID(), 12);
        EXPECT_DOUBLE_EQ(calc->Area()->AvgAreaPoss(), 1800.0);
        ASSERT_TRUE(calc->VerticalCompactness());
        // Older files read fine but are written back in the current layout, so only the current
        // version can match its file byte for byte.
        if (v == cGroupStreamVersion) {
            BinaryWriter w;
            g.writeToStream(w, true);
            EXPECT_EQ(w.buffer(), file);
        }
    }
}

} // namespace
} // namespace yuf::test
