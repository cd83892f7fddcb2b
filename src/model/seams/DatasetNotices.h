#pragma once
// What the items of a session dataset tell the dataset: changes (which the dataset hands on to
// its subscribers on the main thread), the laps and sectors that the lap detector closes and
// opens (which the dataset hands on to the transponder's groups and its new-sector event), and
// the live summary.
//
// The session dataset (a higher layer) implements it. Lap, sector and summary calls arrive on the
// thread that runs the lap detector or the live figures (the recorder's updater thread while
// recording); the change notices from any thread.

#include <cstdint>

namespace yuf {

class TNotifyObject;
class TyufTransponderData;
class TyufLap;
class TyufSector;

// Kind of item named in a dataset change notice (with the id the notice carries).
enum TyufDatasetItemType : std::uint8_t {
    itemDataSet = 0,
    itemTransponder = 1,
    itemEvent = 2,
    itemGroup = 3,
    itemMarker = 4,
    itemVideoStream = 5,
    itemGame = 6,
    itemTeam = 7,
    itemGamePart = 8,
    itemField = 9,
    itemLap = 10,
    itemFilter = 11,
    itemSector = 12,
    itemPlayPos = 13,
    itemVisualisation = 14,
    itemRecording = 15,
    itemStitchFile = 16,
    itemPlayList = 17,
    itemPlayListItem = 18,
    itemAgilityTest = 19,
    itemViewerOption = 20,
    itemPath = 21
};

class IyufDatasetNotices {
public:
    virtual ~IyufDatasetNotices() = default;

    // ---- changes
    virtual void SetChanged(bool value) = 0;
    // NotifyItemChanged(transponder, itemTransponder, its TPid).
    virtual void notifyTransponderChanged(TyufTransponderData* transponder) = 0;
    virtual void NotifyItemAdded(TNotifyObject* item, TyufDatasetItemType type, std::int32_t id) = 0;
    virtual void NotifyItemChanged(TNotifyObject* item, TyufDatasetItemType type, std::int32_t id) = 0;
    virtual void NotifyItemDeleting(TNotifyObject* item, TyufDatasetItemType type, std::int32_t id) = 0;

    // ---- laps and sectors
    // A lap of the transponder was closed while the session is recorded (its entry and exit are
    // known): the dataset hands it to the race of each group the transponder belongs to. Laps
    // detected again later (recalculation, rebuild) are not reported a second time.
    virtual void LapClosed(TyufTransponderData& aTransponder, TyufLap& aLap) = 0;
    // The dataset's new-sector event (OnNewSector) for a sector that was just opened; does nothing
    // unless the dataset assigns the event.
    virtual void NewSector(TyufSector* aSector) = 0;

    // ---- summaries
    // The summary hook of the live figures: transponder id, distance (m), heart rate, then three
    // int32, three double and two int32 values that the live figures pass as 0.
    virtual void SendSummary(std::int32_t tpID, double distanceInM, std::int32_t heartRate, std::int32_t,
                             std::int32_t, std::int32_t, double, double, double, std::int32_t, std::int32_t) = 0;
};

} // namespace yuf
