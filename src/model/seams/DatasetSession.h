#pragma once
// What the items of a session dataset read of the session itself: the dataset's objects (field,
// database and its tables, analysis and agility definitions), the session state that the
// recorder's updater thread reads while the main thread moves it on (duration, recording flag,
// live index delay), the session start, the antenna map and the start markers.
//
// The session dataset (a higher layer) implements it. The getters of the session state must be
// safe to call from any thread.

#include "model/seams/DatabaseRows.h"
#include "shared/types/Enums.h"

#include <QDateTime>

#include <cstdint>
#include <functional>

namespace yuf {

class TyufDataset;
class TyufField;
class TyufDatabase;

class IyufDatasetSession {
public:
    virtual ~IyufDatasetSession() = default;

    // ---- objects
    virtual TyufDataset* GetDatasetObject() = 0;
    // The session's field, or nullptr.
    virtual TyufField* GetField() = 0;
    // The dataset's database object, or nullptr.
    virtual TyufDatabase* GetDatabase() = 0;
    // The dataset's database id (low 32 bits of the stored id).
    virtual std::int32_t GetDtsID() const = 0;
    // The session's analysis definition (a transponder's GetAnalDef), or nullptr.
    virtual IyufdbAnalyzeDef* AnalyzeDef() = 0;
    virtual IyufdbAgilityDefinitions* AgilityDefs() = 0;
    // Database tables, each nullptr without a database.
    virtual IyufdbTransponders* DBTransponders() = 0;
    virtual IyufdbDeviceTypeSettings* DBDeviceTypeSettings() = 0;
    virtual IyufdbAnalyzeDefinitions* DBAnalyzeDefinitions() = 0;

    // ---- session state (any thread)
    // Session duration: the largest sample time recorded so far, ms.
    virtual std::int32_t DurationInMS() const = 0;
    virtual bool Recording() const = 0;
    // Delay of the live index behind the newest sample, ms (1050 while recording).
    virtual std::int32_t LiveIndexCalcDelay() const = 0;

    // ---- the session's start and kind
    // Date and time of the session start.
    virtual QDateTime Timestamp() const = 0;
    // Measurement time (ms) of the session's first sample.
    virtual std::uint32_t FirstSampleTick() const = 0;
    virtual TyufSports SportType() const = 0;

    // ---- derived data
    virtual bool IndexesNeedsToRebuild() const = 0;
    virtual void SetIndexesNeedsToRebuild(bool value) = 0;

    // ---- antenna map
    // Index (1..4) of an antenna within its transponder; 0 when the antenna is not mapped.
    virtual std::int32_t AntennaIndex(std::uint16_t antennaID) const = 0;

    // ---- markers
    // Time of the last start marker strictly before t, or -1.
    virtual std::int32_t LastStartMarkerTimeInMS(std::int32_t t) const = 0;

    // ---- the thread that owns the dataset (its database connection lives there)
    // Whether the caller runs on it; stand-ins without threads of their own answer true.
    virtual bool OnOwnerThread() const { return true; }
    // Runs the work on the owner thread: at once when the caller is that thread, else queued
    // without waiting (dropped when the dataset is destroyed first).
    virtual void RunOnOwnerThread(std::function<void()> work) { work(); }
};

} // namespace yuf
