/*
 * Fills, looks up and prunes the lists behind the web answers and records what changed on the way.
 * Exercises, parts, players and prepared exercises sit behind unique_ptr, so a pointer to one
 * survives growth of its list and ends when the entry is removed; events and series points sit
 * directly in their vectors and can move. A refresh sets the dataset GUID, then the date, then
 * adds exercises and parts, and can finish by removing entries without the Exists mark. Setters
 * raise the modified flags, while writes to public fields bypass them.
 */
#include "outputs/web/WebInfoObjects.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace yuf {

// Row order has to follow TyufSummaryValuesEnum, which indexes the value arrays of the same size.
// A missing row would shift the captions after it and leave null pointers in the last one.
const std::array<TyufSummaryValueDescription, cSummaryValueCount> cSummaryValue = {{
    {"", "", "", false, false},
    {"Dist", "Distance (m)", "Distance", true, true},
    {"HID.", "High intensity distance (m)", "HID", true, true},
    {"#Sprt", "Number of sprints", "NumberSprints", true, true},
    {"#Acc", "Number of accelerations", "NumberAccel", true, true},
    {"#Dec", "Number of decelerations", "NumberDecel", true, true},
    {"Sp Int", "Speed index", "SpeedIndex", true, true},
    {"Acc Int", "Acceleration index", "AccelIndex", true, true},
    {"Dec Int", "Deceleration index", "DecelIndex", true, true},
    {"AMA sp", "Average maximum accelerations in sprints", "MaxAccelSprints", false, false},
    {"HR rel", "Relative average heart rate (%)", "HeartbeatRelative", true, true},
    {"HR abs", "Absolute average heart rate (bpm)", "HeartbeatAbsolute", true, false},
    {"HI HR", "High intensity heart rate time (min)", "HIHBTime", true, true},
    {"HMLD", "High metabolic load distance", "HMLD", false, true},
    {"HR Int", "Heart rate index", "HBIndex", true, true},
    {"#Shifts", "Number of shifts", "number_shifts", true, false},
    {"Avg TOI", "Average Time on ice per Shift", "avg_toi_shift", true, false},
    {"Peak-Output", "MIP Peak-Output", "mip_peak_output", false, false},
    {"Stamina", "MIP Stamina", "mip_stamina", false, false},
    {"SpeedMax", "Max. speed (km/h)", "speed_max", true, false},
    {"HR Max", "Max. heart rate (bpm)", "hb_max", true, false},
}};

// Indexed by event type from 0 to evtEndExercise. A new type needs its name at the same position,
// since an array slot without an initialiser is a null pointer.
const std::array<const char*, evtEndExercise + 1> cEventTypes = {
    "", "Marker", "GameBegin", "ExerciseBegin", "GameEnd", "ExerciseEnd",
};

namespace {

[[noreturn]] void rangeError(const char* what, int index)
{
    throw std::out_of_range(std::string(what) + ": list index out of bounds (" + std::to_string(index) + ")");
}

// Checks the position as an int before the cast, because a negative index would turn into a huge
// size_t. The list keeps ownership of the entry returned.
template <class List>
auto* itemAt(const List& list, int index, const char* what)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        rangeError(what, index);
    return list[static_cast<std::size_t>(index)].get();
}

// Compares exactly, without a tolerance. A NaN never equals itself, so storing one in a double
// field counts as a change every time.
template <class T, class V>
bool storeChanged(T& field, const V& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// ---- exercise parts

void TyufExercisePartData::SetPartID(std::int32_t v)
{
    // No comparison here, so that PartAdd(0) also marks its new part modified although FPartID
    // already starts at 0.
    FPartID = v;
    SetModified(true);
}

void TyufExercisePartData::SetBeginTimeInMS(std::int32_t v)
{
    if (storeChanged(FBeginTimeInMS, v))
        SetModified(true);
}

void TyufExercisePartData::SetEndTimeInMS(std::int32_t v)
{
    if (storeChanged(FEndTimeInMS, v))
        SetModified(true);
}

void TyufExercisePartData::SetDurationInMS(std::int32_t v)
{
    if (storeChanged(FDurationInMS, v))
        SetModified(true);
}

void TyufExercisePartData::SetModified(bool flag)
{
    FModified = flag;
    if (flag)
        DataChanged = true;
}

TyufExercisePlayerData* TyufExercisePartData::PlayerDataAdd()
{
    // The combined id is copied into the entry now, so the part id must be set first; a later
    // SetPartID does not reach existing players. Exercise 12, part 3 gives 120003.
    FPlayersData.push_back(std::make_unique<TyufExercisePlayerData>(ExercisePartID()));
    return FPlayersData.back().get();
}

TyufExercisePlayerData* TyufExercisePartData::PlayerDataByTPid(std::int32_t tpID) const
{
    // Returns the first match, as nothing keeps TpID unique. An entry just added has TpID 0 until
    // its caller fills it in.
    for (const auto& p : FPlayersData)
        if (p->TpID == tpID)
            return p.get();
    return nullptr;
}

TyufExercisePlayerData* TyufExercisePartData::PlayerData(int index) const
{
    if (index < 0 || index >= PlayerdataCount())
        return nullptr;
    return FPlayersData[static_cast<std::size_t>(index)].get();
}

void TyufExercisePartData::CalculateAverages()
{
    for (int v = soeDistance; v <= soeHeartbeatMax; ++v) {
        const auto value = static_cast<TyufSummaryValuesEnum>(v);
        std::vector<double> values;
        for (const auto& p : FPlayersData) {
            const double x = p->Value(value);
            // A figure this close to zero counts as not measured and must not pull the mean down.
            // NaN fails the comparison too and is dropped.
            if (std::fabs(x) >= 0.0001)
                values.push_back(x);
        }
        // Both results stay 0 when no player has a usable value, which overwrites figures from an
        // earlier run.
        double mean = 0, stdDev = 0;
        if (values.size() == 1) {
            // A single value has no spread; the sample formula below would divide by zero here.
            mean = values.front();
        } else if (values.size() > 1) {
            double sum = 0;
            for (double x : values)
                sum += x;
            mean = sum / static_cast<double>(values.size());
            double squares = 0;
            for (double x : values)
                squares += (x - mean) * (x - mean);
            // Divides by n - 1. For players with 4, 0 and 8 the 0 is left out, the mean is 6, the
            // squares sum to 8, and the deviation is sqrt(8 / 1), about 2.83.
            stdDev = std::sqrt(squares / static_cast<double>(values.size() - 1));
        }
        // Written straight to the arrays, so recalculating does not mark the part modified.
        FAverage[value] = mean;
        FStdDev[value] = stdDev;
    }
}

// ---- exercises

void TyufExerciseInfo::SetGUID(const QString& v)
{
    if (storeChanged(FGUID, v))
        SetModified(true);
}

// Set the id before adding parts: each part copies it on creation and keeps the old one if it
// changes later.
void TyufExerciseInfo::SetID(std::int32_t v)
{
    if (storeChanged(FID, v))
        SetModified(true);
}

void TyufExerciseInfo::SetBeginTimeInMS(std::int32_t v)
{
    if (storeChanged(FBeginTimeInMS, v))
        SetModified(true);
}

void TyufExerciseInfo::SetEndTimeInMS(std::int32_t v)
{
    if (storeChanged(FEndTimeInMS, v))
        SetModified(true);
}

void TyufExerciseInfo::SetRemark(const QString& v)
{
    if (storeChanged(FRemark, v))
        SetModified(true);
}

void TyufExerciseInfo::SetModified(bool flag)
{
    FModified = flag;
    if (flag)
        DataChanged = true;
}

TyufExercisePartData* TyufExerciseInfo::PartAdd(std::int32_t partID)
{
    // A part found again keeps its data and flags apart from Exists. Nothing in this class resets
    // that mark, so a refresh that wants stale parts dropped must clear it on each part
    // beforehand.
    if (auto* existing = PartByID(partID)) {
        existing->Exists = true;
        return existing;
    }
    auto part = std::make_unique<TyufExercisePartData>(FID);
    part->SetPartID(partID);
    part->Exists = true;
    FParts.push_back(std::move(part));
    return FParts.back().get();
}

TyufExercisePartData* TyufExerciseInfo::PartByID(std::int32_t partID) const
{
    for (const auto& p : FParts)
        if (p->PartID() == partID)
            return p.get();
    return nullptr;
}

void TyufExerciseInfo::PartDelete(std::int32_t partID)
{
    for (auto it = FParts.begin(); it != FParts.end(); ++it)
        if ((*it)->PartID() == partID) {
            // The erase invalidates the iterator, so the loop has to end here.
            FParts.erase(it);
            return;
        }
}

void TyufExerciseInfo::PartClear()
{
    FParts.clear();
    DataChanged = true;
}

void TyufExerciseInfo::PartRemoveNotExisting()
{
    std::erase_if(FParts, [](const auto& p) { return !p->Exists; });
}

TyufExercisePartData* TyufExerciseInfo::Part(int index) const
{
    return itemAt(FParts, index, "TyufExerciseInfo.Part");
}

// ---- dataset summary

TyufDataSetInfo::TyufDataSetInfo() { Clear(); }

// DatasetGUID, DurationInMS and Temperature keep their values. All exercise and part pointers
// handed out earlier become invalid.
void TyufDataSetInfo::Clear()
{
    RecordingChanged = true;
    FExercisesInfo.clear();
    DatasetType.clear();
    Surface.clear();
    Humidity = -1;
    FRecordingDate = 0;
}

void TyufDataSetInfo::SetDatasetGUID(const QString& guid)
{
    if (guid == FDatasetGUID)
        return;
    // Clear also resets the recording date, so the GUID has to be set before the date, and both
    // before any exercise is added. Repeating the same GUID leaves the entries alone.
    Clear();
    FDatasetGUID = guid;
}

void TyufDataSetInfo::SetRecordingDate(double value)
{
    if (value == FRecordingDate)
        return;
    Clear();
    RecordingChanged = true;
    FRecordingDate = value;
}

double TyufDataSetInfo::BeginTime() const
{
    // The fraction of a day is the time: 45000.75 gives 0.75, which is 18:00.
    return FRecordingDate - std::trunc(FRecordingDate);
}

double TyufDataSetInfo::EndTime() const
{
    // A day has 86400000 ms, so 5400000 ms adds 0.0625: 45000.75 becomes 45000.8125.
    return FRecordingDate + DurationInMS / 86400000.0;
}

TyufExerciseInfo* TyufDataSetInfo::ExerciseInfoAdd(const QString& guid)
{
    for (const auto& e : FExercisesInfo)
        if (e->GUID() == guid) {
            e->Exists = true;
            return e.get();
        }
    auto exercise = std::make_unique<TyufExerciseInfo>();
    exercise->SetGUID(guid);
    exercise->Exists = true;
    FExercisesInfo.push_back(std::move(exercise));
    return FExercisesInfo.back().get();
}

TyufExerciseInfo* TyufDataSetInfo::ExerciseInfoByID(std::int32_t id) const
{
    for (const auto& e : FExercisesInfo)
        if (e->ID() == id)
            return e.get();
    return nullptr;
}

TyufExercisePartData* TyufDataSetInfo::ExercisePartByID(std::int32_t exercisePartID) const
{
    // Splits the id that ExercisePartID builds: 120003 gives exercise 12 and part 3. This works
    // only for part ids from 0 to 9999, as a larger one would spill into the exercise id.
    const TyufExerciseInfo* exercise = ExerciseInfoByID(exercisePartID / 10000);
    return exercise ? exercise->PartByID(exercisePartID % 10000) : nullptr;
}

void TyufDataSetInfo::ExerciseInfoClear()
{
    FExercisesInfo.clear();
    RecordingChanged = true;
}

void TyufDataSetInfo::ExerciseInfoRemoveNotExisting()
{
    std::erase_if(FExercisesInfo, [](const auto& e) { return !e->Exists; });
}

void TyufDataSetInfo::ExerciseInfoDelete(int index)
{
    // Called only for its bounds check, since erasing outside the vector is undefined behaviour.
    itemAt(FExercisesInfo, index, "TyufDataSetInfo.ExerciseInfoDelete");
    FExercisesInfo.erase(FExercisesInfo.begin() + index);
}

TyufExerciseInfo* TyufDataSetInfo::ExerciseInfo(int index) const
{
    return itemAt(FExercisesInfo, index, "TyufDataSetInfo.ExerciseInfo");
}

// ---- speed and heart-rate series

void TyufSpeedAndHeartbeatInfo::SetTransponderID(std::int32_t v)
{
    if (storeChanged(FTransponderID, v))
        FModified = true;
}

void TyufSpeedAndHeartbeatInfo::SetBeginTimeMS(std::int32_t v)
{
    if (storeChanged(FBeginTimeMS, v))
        FModified = true;
}

void TyufSpeedAndHeartbeatInfo::SetEndTimeMS(std::int32_t v)
{
    if (storeChanged(FEndTimeMS, v))
        FModified = true;
}

// Storing a new maximum marks the series modified just as a changed request value does, so code
// that fills the series has to clear the flag after setting the maxima.
void TyufSpeedAndHeartbeatInfo::SetMaxHeartbeat(std::int32_t v)
{
    if (storeChanged(FMaxHeartbeat, v))
        FModified = true;
}

void TyufSpeedAndHeartbeatInfo::SetMaxSpeed(double v)
{
    if (storeChanged(FMaxSpeed, v))
        FModified = true;
}

TyufSpeedAndHeartbeatData& TyufSpeedAndHeartbeatInfo::DataAdd(std::int32_t timeMS, double speed, double heartbeat)
{
    // The initialiser follows the field order of the struct, heart rate first, not the parameter
    // order. Swapping the two doubles would still compile.
    FData.push_back({heartbeat, timeMS, speed});
    return FData.back();
}

const TyufSpeedAndHeartbeatData& TyufSpeedAndHeartbeatInfo::Data(int index) const
{
    if (index < 0 || index >= DataCount())
        rangeError("TyufSpeedAndHeartbeatInfo.Data", index);
    return FData[static_cast<std::size_t>(index)];
}

// ---- events

TyufEventData& TyufEventInfo::DataAdd()
{
    // The reference lasts only until the next DataAdd, which may reallocate the vector.
    FEventData.emplace_back();
    return FEventData.back();
}

TyufEventData& TyufEventInfo::Data(int index)
{
    if (index < 0 || index >= DataCount())
        rangeError("TyufEventInfo.Data", index);
    return FEventData[static_cast<std::size_t>(index)];
}

const TyufEventData& TyufEventInfo::Data(int index) const
{
    // The cast shares one bounds check between both overloads; the non-const one changes nothing
    // itself.
    return const_cast<TyufEventInfo*>(this)->Data(index);
}

TyufEventData* TyufEventInfo::EventOnTimestamp(std::int32_t timeMS)
{
    for (auto& e : FEventData)
        if (e.BeginTimeMS == timeMS)
            return &e;
    return nullptr;
}

void TyufEventInfo::ChangeEventTimestamp(const QString& guid, std::int32_t timeMS)
{
    for (auto& e : FEventData)
        if (e.GUID == guid) {
            // The event stays at its position in the list, so call SortOnTime afterwards where
            // order matters.
            e.BeginTimeMS = timeMS;
            return;
        }
}

void TyufEventInfo::SortOnTime()
{
    // Sorting moves events between slots, so a pointer or reference taken before may then show a
    // different event.
    std::stable_sort(FEventData.begin(), FEventData.end(),
                     [](const TyufEventData& a, const TyufEventData& b) { return a.BeginTimeMS < b.BeginTimeMS; });
}

// ---- prepared exercises

TyufPreparedExercise* TyufPreparedExerciseInfo::Add(std::int32_t exnID)
{
    // An entry found again is returned with its order, parts and description untouched; the caller
    // overwrites what it needs.
    for (const auto& p : FPreparedExercises)
        if (p->ExnID() == exnID)
            return p.get();
    FPreparedExercises.push_back(std::make_unique<TyufPreparedExercise>(exnID));
    return FPreparedExercises.back().get();
}

void TyufPreparedExerciseInfo::Clear()
{
    FPreparedExercises.clear();
    FReceived = false;
}

TyufPreparedExercise* TyufPreparedExerciseInfo::Item(int index) const
{
    return itemAt(FPreparedExercises, index, "TyufPreparedExerciseInfo.Item");
}

// ---- zone sets

TyufConfiguration::TyufConfiguration()
    : SpeedZones(binSpeed, zoneNone), HeartZones(binHeartbeat, zoneNone), AccelZones(binAcceleration, zoneNone),
      DecelZones(binDeceleration, zoneNone), SprintCategories(binSpeed, zoneNone),
      AccelCategories(binAcceleration, zoneNone), DecelCategories(binDeceleration, zoneNone)
{
}

} // namespace yuf
