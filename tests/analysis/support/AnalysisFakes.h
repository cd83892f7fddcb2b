/*
 * Answers the interfaces a calculation reads from plain fields and replaceable callbacks, and
 * records what was asked so that a test can check it afterwards. A test fills the fields first,
 * hands the objects to a calculation, then reads the counters, time lists or notices. Step values
 * come from a script run again at each query, while games and groups are found by id in maps of
 * borrowed pointers. The definition hands out addresses of its own zone and category lists, so it
 * has to outlive whoever holds them. Only the source's notice and stop lists are locked; the other
 * containers are not.
 */
#pragma once
// Stand-ins for what a calculation reads: a transponder whose step values come from a script of
// time, a session, a game and a group, and an analysis definition held in plain fields (the
// definitions table of the database layer implements the same seam).

#include "analysis/core/CalculationObject.h"
#include "analysis/core/CalculationSource.h"
#include "database/analysis/Categories.h"
#include "model/group/Group.h"
#include "model/seams/DatabaseRows.h"
#include "model/seams/GroupServices.h"
#include "shared/types/ModelInterfaces.h"
#include "shared/zones/Zones.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace yuf::test {

// What the transponder answers at one time.
struct StepScript {
    double x = 1, y = 1;      // metres
    // Reaches a calculation through isOnField alone: calcPosition marks its position as on the
    // field whatever this says.
    bool onField = true;      // the field test of the position
    double speed = 0;         // calcSpeed, m/s
    // Every negative value falls back to speed, not just -1, so a negative unlimited speed cannot
    // be scripted; 0 counts as a real value.
    double speedNoMax = -1;   // calcSpeedNoMax (-1: as speed)
    bool speedValid = true;
    // Returned by calcSpeed only for a frame of 950; other frames get speed.
    double fifaSpeed = 0;
    double acceleration = 0;
    double lowPassGrav = 0;
    double heartbeat = 0;
};

// Nothing is cached between queries: each answer taken from the script runs it again for the
// requested time. The call records are plain members that keep growing over the object's life, so
// a test that compares counts between two runs has to clear them itself.
class FakeTransponder final : public IyufTransponderData {
public:
    // Should depend on t alone. One step may run it several times, for position, speed and the
    // field test, and these answers have to fit together.
    std::function<StepScript(std::int32_t t)> script = [](std::int32_t) { return StepScript{}; };
    std::int32_t tpid = 7;
    bool sensorSpeed = false;
    double athleteMaxSpeed = 8.0;
    double recon = 4.5;
    std::int32_t athleteMaxHeartbeat = 200;
    std::int32_t playerID = 0;
    double weight = 75;
    // The metabolic power (W/kg) of a step's speed and acceleration; 0 unless a test says.
    std::function<double(double, double, double)> energy = [](double, double, double) { return 0.0; };
    double athleteMaxAcceleration = 7, athleteMaxDeceleration = 7;
    // Gets the start and end of the asked range. It is independent of the scripted heartbeat, so a
    // test that needs both to agree has to set both.
    std::function<double(std::int32_t, std::int32_t)> averageHeartbeat = [](std::int32_t, std::int32_t) { return 0.0; };
    // The peak calcMaxHeartbeat finds (bpm at a time), none when the bpm is 0; the search asked.
    std::int32_t peakTime = 0, peakBpm = 0;
    // Start, end, window and peak difference of the latest search, in that order; a new search
    // replaces the old entry instead of adding to it.
    std::vector<std::int32_t> peakSearch;
    int accelerationCalls = 0;
    // Times asked for, by what was asked.
    std::vector<std::int32_t> positionTimes, heartbeatTimes;
    // maxCalls leaves out the queries with a frame of 950. The two calcSpeed overloads share it,
    // and a call through the short one counts once.
    int noMaxCalls = 0, maxCalls = 0;

    TyufTransponderData* GetTransponderObject() override { return nullptr; }
    std::int32_t GetTPid() override { return tpid; }
    RyufCalculatedPosition calcPosition(std::int32_t t) override
    {
        // The last entry is also what isOnField(pos) works from, so the time has to be recorded
        // for each position handed out.
        positionTimes.push_back(t);
        const StepScript s = script(t);
        RyufCalculatedPosition p;
        p.XinM = s.x;
        p.YinM = s.y;
        // Fixed to true so that leaving the field is decided by the script's flag; a caller can
        // still clear it on its copy, and isOnField(pos) then answers false.
        p.OnField = true;
        p.TransponderID = tpid;
        return p;
    }
    std::int32_t GetAthleteColor() override { return 0; }
    QString ToString(TyufTransponderToStringType) override { return QStringLiteral("fake"); }
    bool GetUseSensorSpeed() override { return sensorSpeed; }
    double calcSpeed(std::int32_t t, bool& valid, std::int32_t frame) override
    {
        const StepScript s = script(t);
        // Set ahead of the frame check, so that the 950 answer reports its validity too.
        valid = s.speedValid;
        // Returns before the counter, which keeps maxCalls to the queries answered with the
        // ordinary speed.
        if (frame == 950)
            return s.fifaSpeed;
        ++maxCalls;
        return s.speed;
    }
    double calcSpeed(std::int32_t t, std::int32_t frame) override
    {
        bool valid = false;
        // Goes through the full overload so that frame choice and counting stay in one place; the
        // validity is dropped here.
        return calcSpeed(t, valid, frame);
    }
    double calcSpeedNoMax(std::int32_t t, bool& valid, std::int32_t) override
    {
        ++noMaxCalls;
        const StepScript s = script(t);
        valid = s.speedValid;
        // With speed 5, a speedNoMax of -1 gives 5, one of 9 gives 9 and one of 0 gives 0.
        return s.speedNoMax < 0 ? s.speed : s.speedNoMax;
    }
    double calcAcceleration(std::int32_t t) override
    {
        ++accelerationCalls;
        return script(t).acceleration;
    }
    double calcImpact(std::int32_t) override { return 0; }
    double calcLowPassGrav(std::int32_t t) override { return script(t).lowPassGrav; }
    double calcHeartbeat(std::int32_t t, bool) override
    {
        // Recorded even if the scripted value is 0, so the list shows which times were asked for,
        // not which had a heartbeat.
        heartbeatTimes.push_back(t);
        return script(t).heartbeat;
    }
    double calcAverageHeartbeat(std::int32_t start, std::int32_t end) override { return averageHeartbeat(start, end); }
    bool calcMaxHeartbeat(std::int32_t start, std::int32_t end, std::int32_t windowS, double maxPeakDiff,
                          std::int32_t& timeOfMax, std::int32_t& maxBpm) override
    {
        // Stored before the early return, so a search that finds nothing can be checked as well.
        // The cast drops the fraction: a difference of 10.9 is kept as 10.
        peakSearch = {start, end, windowS, static_cast<std::int32_t>(maxPeakDiff)};
        // Leaves timeOfMax and maxBpm untouched, so after false the caller still has its own
        // earlier values in them.
        if (peakBpm == 0)
            return false;
        timeOfMax = peakTime;
        maxBpm = peakBpm;
        return true;
    }
    double calcDistance(std::int32_t, std::int32_t) override { return 0; }
    bool isOnField(std::int32_t t) override { return script(t).onField; }
    // The position's X and Y were set from the script of the time it was asked for.
    bool isOnField(const RyufCalculatedPosition& pos) override
    {
        // The conditional binds weaker than &&, so both the script's flag and pos.OnField must
        // hold once a position was asked for. The empty check comes first because back() on an
        // empty vector is undefined. The answer belongs to the latest calcPosition call: a
        // position kept from an earlier time is judged by the script of the later one.
        return positionTimes.empty() ? false : script(positionTimes.back()).onField && pos.OnField;
    }
    double calcEnergy(double v, double a, double cost) override { return energy(v, a, cost); }
    double GetAthleteWeight() override { return weight; }
    double GetAthleteMaxSpeed() override { return athleteMaxSpeed; }
    double GetAthleteMaxAcceleration() override { return athleteMaxAcceleration; }
    double GetAthleteMaxDeceleration() override { return athleteMaxDeceleration; }
    double GetAthleteRecon() override { return recon; }
    std::int32_t GetAthleteMaxHeartbeat() override { return athleteMaxHeartbeat; }
    std::int32_t GetPlayerID() override { return playerID; }
    QString GetAthleteName() override { return QStringLiteral("Fake"); }
};

// Teams are borrowed pointers, so the groups behind them must live as long as the game is in use.
// Begin and end are set by hand and are not derived from the parts.
class StubGame final : public IyufGameServices {
public:
    std::int32_t id = 1, begin = 0, end = 0;
    std::vector<TyufGroup*> teams;
    std::vector<RyufGamePartInfo> parts;
    TyufGroup* memberTeam = nullptr; // the team of every transponder

    TyufGame* GetGameObject() override { return nullptr; }
    std::int32_t GetGameID() override { return id; }
    TyufGameType GameType() override { return gameMatch; }
    QString GameName() override { return QStringLiteral("Game"); }
    std::int32_t GetBeginTimeInMS() override { return begin; }
    std::int32_t GetEndTimeInMS() override { return end; }
    std::int32_t GetPartCount() override { return static_cast<std::int32_t>(parts.size()); }
    // A bad index throws std::out_of_range, unlike GetTeam, which answers nullptr. A negative
    // index becomes a huge unsigned one in the cast and throws as well.
    RyufGamePartInfo GetPart(std::int32_t i) override { return parts.at(static_cast<std::size_t>(i)); }
    std::int32_t GetTeamCount() override { return static_cast<std::int32_t>(teams.size()); }
    TyufGroup* GetTeam(std::int32_t i) override
    {
        // The range is checked on the signed index before the cast, so -1 gives nullptr instead of
        // reading outside the vector.
        return i >= 0 && i < GetTeamCount() ? teams[static_cast<std::size_t>(i)] : nullptr;
    }
    TyufGroup* GetTeamByMember(std::int32_t) override { return memberTeam; }
    TyufGroup* GetOpponentTeam(TyufGroup*) override { return nullptr; }
};

// A team as the calculation reads it: the group object it stands for and its play direction.
class FakeTeam final : public IyufGroupData {
public:
    // The group has no dataset behind it. Both the group and id start from anID, but they are
    // separate copies: changing id later does not renumber the group.
    explicit FakeTeam(std::int32_t anID) : group(nullptr, anID, gtGame), id(anID) {}
    TyufGroup group;
    std::int32_t id;
    TyufPlayDirection direction = pldLeftToRight;

    // Points into this object, so the result is valid only as long as the FakeTeam itself.
    TyufGroup* GetGroupObject() override { return &group; }
    std::int32_t GetGroupID() override { return id; }
    double calcGroupLength(std::int32_t) override { return 0; }
    double calcGroupWidth(std::int32_t) override { return 0; }
    double calcGroupArea(std::int32_t) override { return 0; }
    TyufPlayDirection CurrentPlayDirection(std::int32_t) override { return direction; }
    // Reports no members and leaves the caller's array as it was, without clearing it.
    std::int32_t IndexMemberPositions(std::int32_t, TyufCalculatedPositionArray&, bool) override { return 0; }
};

// Configuration fields have no lock and should be set before a calculation on another thread
// starts. What other threads may do during a run is limited to the atomics, recording and
// nextRunID, and the lists behind lock_.
class FakeSource final : public IyufCalculationSource {
public:
    std::int32_t dtsID = 42;
    TyufSports sport = sportSoccer;
    TyufSports fieldSport = sportSoccer;
    TyufDataSource dataSource = dscJEP;
    std::int32_t datasetType = 1;
    std::int32_t maxSpeed = 15;
    std::int32_t imuValues = 0;
    // 24 hours are 86,400,000 ms, which still fits the 32-bit type.
    std::int32_t duration = 24 * 3600 * 1000;
    // The field zone of a position: by default 1 + the whole metres of X, 0 without a field.
    std::function<std::int32_t(double, double, TyufPlayDirection)> fieldZone =
      [](double x, double, TyufPlayDirection) { return 1 + static_cast<std::int32_t>(x); };
    IyufdbAgilityDefinitions* agilityDefs = nullptr;
    std::function<std::int32_t(std::int32_t)> possession = [](std::int32_t) { return 0; };
    std::function<std::int32_t(std::int32_t)> ballAliveExtern = [](std::int32_t) { return -1; };
    std::function<std::int32_t(std::int32_t)> teamExtern = [](std::int32_t) { return 0; };
    bool clockData = false;
    std::function<bool(std::int32_t)> clockRunning = [](std::int32_t) { return true; };
    // Borrowed pointers by id; the objects must outlive the source's use of them.
    std::map<std::int32_t, IyufGameServices*> games;
    std::map<std::int32_t, IyufGroupData*> groups;
    TyufDatabase* database = nullptr;
    double maxPower = cDefaultMaxPower;
    // Both start empty, which a caller sees as no box at all rather than as a box of size 0.
    std::optional<RyufFieldBox> fieldBox, measureBox;
    // The owner thread: with ownerThread false, work asked for there waits in `queued` until the
    // test runs it. The reference row of every athlete and the number of reads.
    bool ownerThread = true;
    // Filled in call order and not locked, so tests that queue work from another thread must wait
    // for that thread before reading this.
    std::vector<std::function<void()>> queued;
    std::optional<std::array<double, 10>> referenceRow;
    int referenceReads = 0;
    const TyufField* field = nullptr;
    std::function<std::int32_t(std::int32_t)> clockTimeInS = [](std::int32_t) { return 0; };
    // Atomic so that a test can switch it while a calculation on another thread reads it.
    std::atomic<bool> recording{false};
    // Keys of agility runs: 0 for none, else counting up from this value.
    std::atomic<std::int32_t> nextRunID{0};

    // The agility notices and the stop requests received, in order (any thread).
    struct Notice {
        TyufAgilityNotice type;
        std::shared_ptr<TyufdbAgilityTest> run;
    };
    // Hands out a copy made under the lock, so the caller can walk it while further notices
    // arrive. The copy does not follow later ones.
    std::vector<Notice> notices() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return notices_;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> stops() const
    {
        std::lock_guard<std::mutex> g(lock_);
        return stops_;
    }

    std::int32_t GetDtsID() override { return dtsID; }
    TyufDatabase* GetDatabase() override { return database; }
    std::optional<RyufFieldBox> FieldBox() override { return fieldBox; }
    std::optional<RyufFieldBox> MeasureBox() override { return measureBox; }
    double MaxPower() override { return maxPower; }
    bool OnOwnerThread() override { return ownerThread; }
    void RunOnOwnerThread(std::function<void()> work) override
    {
        // Runs the work before returning when the caller counts as the owner thread, otherwise
        // only keeps it. A caller must therefore not rely on the work being finished on return.
        if (ownerThread)
            work();
        else
            queued.push_back(std::move(work));
    }
    std::optional<std::array<double, 10>> GameSpeedReference(std::int32_t) override
    {
        // Counts the read even when there is no row, so a test can tell whether a missing
        // reference is asked for repeatedly.
        ++referenceReads;
        return referenceRow;
    }
    // Runs what waits for the owner thread.
    void RunQueued()
    {
        std::vector<std::function<void()>> work;
        // Emptying the member first lets a piece of work queue more work without disturbing the
        // loop below; the new work waits for the next RunQueued. If one piece throws, the
        // remaining ones are lost with the local list.
        work.swap(queued);
        for (auto& w : work)
            w();
    }
    TyufSports SportType() override { return sport; }
    TyufSports FieldSportType() override { return fieldSport; }
    TyufDataSource DataSource() override { return dataSource; }
    std::int32_t DatasetType() override { return datasetType; }
    std::int32_t MaxSpeed() override { return maxSpeed; }
    IyufdbAgilityDefinitions* AgilityDefs() override { return agilityDefs; }
    std::int32_t IMUValuesCount() override { return imuValues; }
    std::int32_t DurationInMS() override { return duration; }
    std::int32_t FieldZone(double x, double y, TyufPlayDirection d) override { return fieldZone(x, y, d); }
    std::int32_t BallPossesion(std::int32_t t) override { return possession(t); }
    std::int32_t BallAliveExtern(std::int32_t t) override { return ballAliveExtern(t); }
    std::int32_t BallPossTeamExtern(std::int32_t t) override { return teamExtern(t); }
    bool HasClockData() override { return clockData; }
    bool ClockIsRunning(std::int32_t t) override { return clockRunning(t); }
    IyufGameServices* GameByID(std::int32_t id) override
    {
        // Uses find because operator[] would insert a null entry for an unknown id and so change
        // the map during a lookup.
        auto it = games.find(id);
        return it == games.end() ? nullptr : it->second;
    }
    IyufGroupData* GroupByID(std::int32_t id) override
    {
        auto it = groups.find(id);
        return it == groups.end() ? nullptr : it->second;
    }
    const TyufField* GetField() override { return field; }
    std::int32_t ClockTimeInS(std::int32_t t) override { return clockTimeInS(t); }
    bool Recording() override { return recording; }
    void NotifyAgilityTest(TyufAgilityNotice type, std::shared_ptr<TyufdbAgilityTest> run) override
    {
        std::lock_guard<std::mutex> g(lock_);
        // The shared pointer is kept, so a reported run stays alive at least as long as its entry
        // and can be inspected after the calculation has let go of it.
        notices_.push_back({type, std::move(run)});
    }
    void StopAllRunningTests(std::int32_t excluded, std::int32_t agilityID) override
    {
        std::lock_guard<std::mutex> g(lock_);
        stops_.emplace_back(excluded, agilityID);
    }
    std::int32_t NextAgilityRunID() override
    {
        // With nextRunID at 5, the calls return 5, 6, 7 and leave 8 behind. At 0 the loop ends at
        // once and 0 is returned without counting.
        std::int32_t v = nextRunID.load();
        // A failed exchange reloads v, so the 0 test is repeated on the fresh value and two
        // threads cannot get the same key. A plain fetch-and-add would turn 0 into 1 and start
        // handing out keys.
        while (v != 0 && !nextRunID.compare_exchange_weak(v, v + 1)) {
        }
        return v;
    }

private:
    // Mutable because the const readers lock it too.
    mutable std::mutex lock_;
    std::vector<Notice> notices_;
    std::vector<std::pair<std::int32_t, std::int32_t>> stops_;
};

// A plain analysis definition: thresholds, zone sets and the two derived thresholds in fields.
class TestAnalyzeDef final : public IyufdbAnalyzeDef {
public:
    // Gives a definition usable for speed zones only; thresholds for sprints and accelerations and
    // their categories follow with UsePlayingThresholds.
    TestAnalyzeDef()
    {
        values.ID = 3;
        values.SpeedZone = zoneBoth;
        values.MaxValidSpeed = 12;
        values.MaxValidAccel = 10;
        // Five absolute speed zones (m/s) and five relative ones (percent of the maximum speed).
        const double abs[] = {0, 2, 4, 5.5, 7, 100};
        const double rel[] = {0, 25, 50, 70, 85, 1000};
        // Six borders make five zones, each ending where the next begins. For i = 2 the absolute
        // zone has id 3 and runs from 4 to 5.5 m/s, and the relative one has id 3 and runs from 50
        // to 70 percent.
        for (int i = 0; i < 5; ++i) {
            speedAbs.AddZone(i + 1, abs[i], abs[i + 1], i + 1.0, QStringLiteral("Zone %1").arg(i + 1), 0x10 * i,
                             true);
            speedRel.AddZone(i + 1, rel[i], rel[i + 1], i + 1.0, QStringLiteral("Rel %1").arg(i + 1), 0x20 * i,
                             true);
        }
    }

    // Sprint and acceleration thresholds of a soccer definition, four sprint categories (7, 8, 9
    // and 11 m/s for half a second, by id) and two acceleration and deceleration categories (2 and
    // 3 m/s^2 for 200 ms).
    void UsePlayingThresholds()
    {
        // Between 4 and 7 m/s lies a band that is neither standing nor sprinting for these two
        // thresholds.
        values.SprintMaxStandingSpeed = 4.0;
        values.SprintMinSprintSpeed = 7.0;
        values.SprintMinSprintTimeMS = 500;
        values.SprintMinStandingTimeMS = 1000;
        values.AccelMinSpeed = 1.0;
        values.AccelMinAccel = 2.0;
        values.AccelMinSpeedTimeMS = 100;
        values.AccelMinAccelTimeMS = 300;
        values.RSMaxTimeBetweenMS = 30000;
        values.RSMinNumberSprints = 2;
        // The lowest category equals SprintMinSprintSpeed, and its 500 ms below equals
        // SprintMinSprintTimeMS, so a sprint at the thresholds also meets category 1.
        const double speeds[] = {7, 8, 9, 11};
        for (int i = 0; i < 4; ++i)
            sprintCategories.Add(i + 1, speeds[i], 500, 0, 0, QStringLiteral("Sprint %1").arg(i + 1), 0, true);
        // Both kinds get positive limits, 2.0 for id 1 and 3.0 for id 2. The lists are not cleared
        // first, so this method is meant to be called once per definition.
        for (int i = 0; i < 2; ++i) {
            accelCategories.Add(i + 1, 0, 0, 2.0 + i, 200, QStringLiteral("Accel %1").arg(i + 1), 0, true);
            decelCategories.Add(i + 1, 0, 0, 2.0 + i, 200, QStringLiteral("Decel %1").arg(i + 1), 0, true);
        }
    }

    RyufAnalyzeDefThresholds values;
    TyufZones speedAbs, speedRel;
    // Empty unless a test fills them.
    TyufZones heartAbs, heartRel, accelAbs, accelRel, decelAbs, decelRel;
    TyufZones powerAbs;
    // The 3 matches the ID the constructor puts into values; keep them equal when changing one.
    TyufdbCategories sprintCategories{nullptr, 3, catSprint}, accelCategories{nullptr, 3, catAccel},
      decelCategories{nullptr, 3, catDecel}, impactCategories{nullptr, 3, catImpact};
    double highIntensitySpeedPercent = 70; // of the athlete's maximum speed
    double highIntensityHeartRate = 85;

    TyufdbAnalyzeDef* GetAnalyzeDefObject() override { return nullptr; }
    std::int32_t SpeedZonesAbsoluteCount() const override { return speedAbs.Count(); }
    std::int32_t SpeedZonesRelativeCount() const override { return speedRel.Count(); }
    std::int32_t HeartbeatZonesAbsoluteCount() const override { return heartAbs.Count(); }
    std::int32_t HeartbeatZonesRelativeCount() const override { return heartRel.Count(); }
    std::int32_t AccelZonesAbsoluteCount() const override { return accelAbs.Count(); }
    std::int32_t AccelZonesRelativeCount() const override { return accelRel.Count(); }
    std::int32_t DecelZonesAbsoluteCount() const override { return decelAbs.Count(); }
    std::int32_t DecelZonesRelativeCount() const override { return decelRel.Count(); }
    std::int32_t PowerZonesAbsoluteCount() const override { return powerAbs.Count(); }
    double FMaxValidSpeed() const override { return values.MaxValidSpeed; }
    double FMaxValidAccel() const override { return values.MaxValidAccel; }
    std::int32_t SprintCategoriesCount() const override { return sprintCategories.Count(); }
    std::int32_t AccelerationCategoriesCount() const override { return accelCategories.Count(); }
    std::int32_t DecelerationCategoriesCount() const override { return decelCategories.Count(); }

    RyufAnalyzeDefThresholds AnalysisThresholds() const override { return values; }
    // The pointers lead into this object's fields, so zones added later show through them. A set
    // without a case here gives nullptr, which callers have to expect.
    const TyufZones* AnalysisZones(TyufAnalyzeDefZoneSet set) const override
    {
        switch (set) {
        case adzSpeedAbsolute: return &speedAbs;
        case adzSpeedRelative: return &speedRel;
        case adzHeartbeatAbsolute: return &heartAbs;
        case adzHeartbeatRelative: return &heartRel;
        case adzAccelAbsolute: return &accelAbs;
        case adzAccelRelative: return &accelRel;
        case adzDecelAbsolute: return &decelAbs;
        case adzDecelRelative: return &decelRel;
        case adzPowerAbsolute: return &powerAbs;
        default: return nullptr;
        }
    }
    const TyufdbCategories* AnalysisCategories(TyufAnalyzeDefCategorySet set) const override
    {
        switch (set) {
        case adcSprint: return &sprintCategories;
        case adcAcceleration: return &accelCategories;
        case adcDeceleration: return &decelCategories;
        case adcImpact: return &impactCategories;
        default: return nullptr;
        }
    }
    double HighIntensitySpeed(double athleteMaxSpeed) const override
    {
        // An athlete maximum of 8 m/s at 70 percent gives 5.6 m/s.
        return athleteMaxSpeed * highIntensitySpeedPercent / 100;
    }
    double HighIntensityHeartRatePercent() const override { return highIntensityHeartRate; }
};

// A figure that keeps every step's record and can fail.
class ProbeFigure final : public TyufCalculationObject {
public:
    // With fails set, each step throws, not just the first, so a test can count in steps how often
    // the figure was still called after a failure.
    explicit ProbeFigure(TyufCalculationCore* c, bool fails = false) : TyufCalculationObject(c), fails_(fails) {}
    TyufFigureKind Kind() const override { return fkJointLoad; }
    void ProcessTimeFrame(const TyufCalculationParam& p) override
    {
        // Recorded before the throw, so the failing step is part of steps.
        steps.push_back(p);
        if (fails_)
            throw std::runtime_error("probe failed");
    }
    void Finalize() override { ++finalized; }
    bool Init() override
    {
        ++initialised;
        return true;
    }
    // Reads nothing, which fits a writer that writes nothing: the figure takes up no bytes of its
    // own in a record.
    void ReadFromStream(BinaryReader&, std::int32_t) override {}
    void writeToStream(BinaryWriter&) const override {}

    std::vector<TyufCalculationParam> steps;
    int finalized = 0, initialised = 0;

private:
    bool fails_;
};

} // namespace yuf::test
