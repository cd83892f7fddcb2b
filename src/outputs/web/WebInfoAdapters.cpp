/*
 * Lets a caller that knows only the interfaces fill the web interface's summary, event and series
 * objects. The adapters hold references and pass calls on, so the wrapped objects must outlive
 * them. The summary adapter hands out exercise adapters, these hand out part adapters, and parts
 * hand out player adapters, each owned by the one that created it. Exercise and part adapters are
 * made on first request and found again by the address of their object. Deleting or clearing
 * therefore has to go through the adapters, which drop their entries along with the objects.
 */
#include "outputs/web/WebInfoAdapters.h"

#include "shared/types/MathSupport.h"

namespace yuf {

namespace {

class PlayerAdapter final : public IyufExercisePlayerData {
public:
    explicit PlayerAdapter(TyufExercisePlayerData& player) : FPlayer(player) {}
    void SetTpID(std::int32_t v) override { FPlayer.TpID = v; }
    void SetPlayerID(std::int32_t v) override { FPlayer.PlayerID = v; }
    void SetAthletename(const QString& v) override { FPlayer.Athletename = v; }
    void SetValue(TyufSummaryValuesEnum summaryValue, double value) override
    {
        // Values outside the table, soeNone included, are dropped silently, so a caller may pass
        // any value of the enum.
        if (summaryValue > soeNone && summaryValue < cSummaryValueCount)
            FPlayer.SetValue(summaryValue, value);
    }

private:
    TyufExercisePlayerData& FPlayer;
};

} // namespace

class TyufExercisePartAdapter final : public IyufExercisePartData {
public:
    explicit TyufExercisePartAdapter(TyufExercisePartData& part) : FPart(part) {}
    void SetPartName(const QString& v) override { FPart.PartName = v; }
    void SetBeginTimeInMS(std::int32_t v) override { FPart.SetBeginTimeInMS(v); }
    void SetEndTimeInMS(std::int32_t v) override { FPart.SetEndTimeInMS(v); }
    void SetDurationInMS(std::int32_t v) override { FPart.SetDurationInMS(v); }
    void SetRestTimeInMS(std::int32_t v) override { FPart.RestTimeInMS = v; }
    bool Exists() const override { return FPart.Exists; }
    void SetExists(bool v) override { FPart.Exists = v; }
    void PlayerDataClear() override
    {
        // The adapters go before the players they refer to. Pointers returned by PlayerDataAdd are
        // invalid from here on.
        FPlayers.clear();
        FPart.PlayerDataClear();
    }
    IyufExercisePlayerData* PlayerDataAdd() override
    {
        // Held by unique_ptr, so growth of the vector moves the pointers and not the adapters:
        // those handed out earlier stay valid until PlayerDataClear.
        FPlayers.push_back(std::make_unique<PlayerAdapter>(*FPart.PlayerDataAdd()));
        return FPlayers.back().get();
    }
    void CalculateAverages() override { FPart.CalculateAverages(); }
    void SetModified(bool v) override { FPart.SetModified(v); }

private:
    TyufExercisePartData& FPart;
    std::vector<std::unique_ptr<PlayerAdapter>> FPlayers;
};

class TyufExerciseInfoAdapter final : public IyufExerciseInfo {
public:
    explicit TyufExerciseInfoAdapter(TyufExerciseInfo& exercise) : FExercise(exercise) {}
    void SetID(std::int32_t v) override { FExercise.SetID(v); }
    void SetBeginTimeInMS(std::int32_t v) override { FExercise.SetBeginTimeInMS(v); }
    void SetEndTimeInMS(std::int32_t v) override { FExercise.SetEndTimeInMS(v); }
    void SetRemark(const QString& v) override { FExercise.SetRemark(v); }
    void SetExerciseName(const QString& v) override { FExercise.ExerciseName = v; }
    void SetModified(bool v) override { FExercise.SetModified(v); }
    bool Exists() const override { return FExercise.Exists; }
    void SetExists(bool v) override { FExercise.Exists = v; }
    std::int32_t PartCount() const override { return FExercise.PartCount(); }
    IyufExercisePartData* GetPart(std::int32_t index) override { return wrap(FExercise.Part(index)); }
    IyufExercisePartData* PartAdd(std::int32_t partID) override { return wrap(FExercise.PartAdd(partID)); }
    void PartDelete(std::int32_t index) override
    {
        // The part is fetched first because its address is the key in FParts and its id is what
        // PartDelete takes: index 0 may hold the part with id 3, and then 3 is passed. The id is
        // read while the part still exists.
        TyufExercisePartData* part = FExercise.Part(index);
        FParts.erase(part);
        FExercise.PartDelete(part->PartID());
    }

private:
    IyufExercisePartData* wrap(TyufExercisePartData* part)
    {
        // The lookup inserts an empty entry for an unknown part, which is filled at once; a later
        // request for the same part returns the same adapter.
        auto& adapter = FParts[part];
        if (!adapter)
            adapter = std::make_unique<TyufExercisePartAdapter>(*part);
        return adapter.get();
    }

    TyufExerciseInfo& FExercise;
    std::unordered_map<const TyufExercisePartData*, std::unique_ptr<TyufExercisePartAdapter>> FParts;
};

// ---- dataset summary ------------------------------------------------------------------------------

TyufDataSetInfoAdapter::TyufDataSetInfoAdapter(TyufDataSetInfo& info) : FInfo(info) {}

// Defined here, where TyufExerciseInfoAdapter is a complete type, as destroying the owned adapters
// needs it.
TyufDataSetInfoAdapter::~TyufDataSetInfoAdapter() = default;

// A different GUID empties the summary, so its exercise adapters must go first. Setting the same
// GUID again keeps them, and pointers already handed out stay usable.
void TyufDataSetInfoAdapter::SetDatasetGUID(const QString& v)
{
    if (v != FInfo.DatasetGUID())
        FExercises.clear(); // the summary is emptied
    FInfo.SetDatasetGUID(v);
}

void TyufDataSetInfoAdapter::SetRecordingDate(double dateTime)
{
    // Same rule as for the GUID: only a changed date, compared exactly, drops the adapters.
    if (dateTime != FInfo.RecordingDate())
        FExercises.clear();
    FInfo.SetRecordingDate(dateTime);
}

void TyufDataSetInfoAdapter::ExerciseInfoClear()
{
    FExercises.clear();
    FInfo.ExerciseInfoClear();
}

IyufExerciseInfo* TyufDataSetInfoAdapter::GetExerciseInfo(std::int32_t index)
{
    return wrap(FInfo.ExerciseInfo(index));
}

IyufExerciseInfo* TyufDataSetInfoAdapter::ExerciseInfoAdd(const QString& guid)
{
    return wrap(FInfo.ExerciseInfoAdd(guid));
}

void TyufDataSetInfoAdapter::ExerciseInfoDelete(std::int32_t index)
{
    // Erased while the index still leads to the exercise; after the deletion its address could no
    // longer be looked up, and a stale entry could be found for a new exercise at that address.
    FExercises.erase(FInfo.ExerciseInfo(index));
    FInfo.ExerciseInfoDelete(index);
}

void TyufDataSetInfoAdapter::SetTemperature(double v)
{
    // The interface delivers a double, the summary keeps whole degrees.
    FInfo.Temperature = RoundInt32(v);
}

// Works like the wrap for parts, one level up: one adapter per exercise, which keeps its own part
// adapters between calls.
IyufExerciseInfo* TyufDataSetInfoAdapter::wrap(TyufExerciseInfo* exercise)
{
    auto& adapter = FExercises[exercise];
    if (!adapter)
        adapter = std::make_unique<TyufExerciseInfoAdapter>(*exercise);
    return adapter.get();
}

// ---- events and series ----------------------------------------------------------------------------

void TyufEventInfoAdapter::DataAdd(const RyufEventInfoData& data)
{
    // Appends first and then fills the new event in place through the reference.
    TyufEventData& e = FInfo.DataAdd();
    e.EventType = data.EventType;
    e.ID = data.ID;
    e.GUID = data.GUID;
    e.Description = data.Description;
    e.BeginTimeMS = data.BeginTimeMS;
    e.EndTimeMS = data.EndTimeMS;
    e.Symbol = data.Symbol;
}

void TyufSpeedAndHeartbeatInfoAdapter::SetMaxHeartbeat(double v)
{
    // Rounded to a whole number like the temperature, as the series takes an integer.
    FInfo.SetMaxHeartbeat(RoundInt32(v));
}

} // namespace yuf
