#pragma once
// What a calculation reads of its session besides the transponder's own values: the dataset's
// identity, kind and limits, ball possession, the game clock, and the games and groups that a
// calculation may be restricted to.
//
// The engine gives every calculation of a dataset's transponder a source over that dataset
// (engine/DatasetSource.h); tests give their own. A calculation calls its source on the thread
// that steps it; the source adds no locking of its own beyond what the dataset's look-ups take.

#include "model/field/FieldTypes.h"
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace yuf {

class TyufDatabase;
class IyufGameServices;
class IyufGroupData;
class IyufdbAgilityDefinitions;
class TyufField;
class TyufdbAgilityTest;

// The notices of an agility run.
enum TyufAgilityNotice : std::uint8_t { agnAdded, agnChanged, agnDeleting };

class IyufCalculationSource {
public:
    virtual ~IyufCalculationSource() = default;

    // ---- the dataset
    virtual std::int32_t GetDtsID() = 0;
    // The dataset's database, nullptr without one.
    virtual TyufDatabase* GetDatabase() = 0;
    virtual TyufSports SportType() = 0;
    // The sport of the dataset's field (sportGeneric without a field).
    virtual TyufSports FieldSportType() = 0;
    virtual TyufDataSource DataSource() = 0;
    // The kind of recording (1 = a game).
    virtual std::int32_t DatasetType() = 0;
    // Largest plausible speed, m/s.
    virtual std::int32_t MaxSpeed() = 0;
    // nullptr without agility definitions.
    virtual IyufdbAgilityDefinitions* AgilityDefs() = 0;
    // Number of IMU channels of the transponder.
    virtual std::int32_t IMUValuesCount() = 0;
    // The dataset's duration in ms (the end of every search after a range).
    virtual std::int32_t DurationInMS() = 0;
    // The zone (1 .. 18) of the dataset's field that a position (metres) lies in for the play
    // direction; 0 without a field.
    virtual std::int32_t FieldZone(double xInM, double yInM, TyufPlayDirection aPlayDirection) = 0;

    // ---- ball possession (see IyufDatasetGroupServices)
    virtual std::int32_t BallPossesion(std::int32_t timeInMS) = 0;
    virtual std::int32_t BallAliveExtern(std::int32_t timeInMS) = 0;
    virtual std::int32_t BallPossTeamExtern(std::int32_t timeInMS) = 0;

    // ---- the game clock
    virtual bool HasClockData() = 0;
    virtual bool ClockIsRunning(std::int32_t timeInMS) = 0;

    // ---- games and groups by id, nullptr when there is none
    virtual IyufGameServices* GameByID(std::int32_t id) = 0;
    virtual IyufGroupData* GroupByID(std::int32_t id) = 0;

    // ---- the field (nullopt without one): the pitch lines and the measurement area, mm
    virtual std::optional<RyufFieldBox> FieldBox() { return std::nullopt; }
    virtual std::optional<RyufFieldBox> MeasureBox() { return std::nullopt; }
    // Largest plausible metabolic power, W/kg.
    virtual double MaxPower() { return cDefaultMaxPower; }
    // The dataset's pitch with its line objects (nullptr without one); read, never changed.
    virtual const TyufField* GetField() { return nullptr; }
    // The game clock's time (s) at a time of the dataset.
    virtual std::int32_t ClockTimeInS(std::int32_t /*timeInMS*/) { return 0; }

    // ---- agility tests
    // The dataset records live.
    virtual bool Recording() { return false; }
    // Hands an agility run's notice (added, changed, deleting) to the dataset's subscribers; the
    // copy stays alive until they had it.
    virtual void NotifyAgilityTest(TyufAgilityNotice /*aNotice*/, std::shared_ptr<TyufdbAgilityTest> /*aCopy*/) {}
    // Invalidates the running runs of the definition of every transponder but one.
    virtual void StopAllRunningTests(std::int32_t /*anExcludedTPid*/, std::int32_t /*anAgilityID*/) {}
    // The next key of agility runs, drawn over a connection of the calling thread; 0 without a
    // database or when it cannot be drawn.
    virtual std::int32_t NextAgilityRunID() { return 0; }

    // ---- the thread that owns the dataset (sources without threads of their own: the caller's)
    virtual bool OnOwnerThread() { return true; }
    // At once on the owner thread, else queued there without waiting.
    virtual void RunOnOwnerThread(std::function<void()> aWork) { aWork(); }
    // On the owner thread only: the athlete's newest game-speed reference row of distances
    // (ten values), nullopt when there is none or it cannot be read.
    virtual std::optional<std::array<double, 10>> GameSpeedReference(std::int32_t /*aPlayerID*/)
    {
        return std::nullopt;
    }

    static constexpr double cDefaultMaxPower = 50;
};

} // namespace yuf
