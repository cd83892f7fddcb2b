#pragma once
// The in-memory dataset of one session: one recording while it runs, or one session file after
// it was read. It owns every item of the session (transponders, groups, games with their parts,
// markers, events, playlists, video and stitch-file links, camera tracks, viewer option sets,
// drawn paths, the field, the game clock, the wall-clock table and the match information),
// numbers new items from one counter per collection, answers look-ups, keeps the session-wide
// processing settings that every transponder reads, and reports every change to its subscribers.
//
// Threads (docs/architecture.md, "The session dataset"):
// - The main thread (the one that creates the dataset) owns it: it creates and destroys it and
//   is the only thread that deletes or frees items. Notices reach subscribers on it.
// - Lock() guards the collections. Every change of a collection takes it exclusively, every
//   count, walk and look-up takes it shared (the dataset's own operations do so themselves; both
//   modes are reentrant). A thread other than the main thread holds a TyufDatasetReadGuard while
//   it uses items it looked up, so the main thread cannot free them meanwhile; the recorder's
//   updater round holds one for its whole walk.
// - A thread that holds the read guard never changes a collection (that raises logic_error);
//   changes from other threads happen outside their read section.
// - Notices are raised after the lock is released; a notice raised on another thread is queued
//   to the main thread and dropped when its item or the dataset is gone by then.
// - Settings that the updater reads (duration, recording flag, live index delay) are atomic.

#include "model/core/NotifyObject.h"
#include "model/dataset/AntennaMap.h"
#include "model/dataset/CameraTrack.h"
#include "model/dataset/DatasetLock.h"
#include "model/dataset/DatasetSignals.h"
#include "model/dataset/DatasetTypes.h"
#include "model/dataset/Event.h"
#include "model/dataset/Game.h"
#include "model/dataset/GameClock.h"
#include "model/dataset/LiveSession.h"
#include "model/dataset/Marker.h"
#include "model/dataset/MatchInfo.h"
#include "model/dataset/Playlists.h"
#include "model/dataset/RebuildRunner.h"
#include "model/dataset/PossessionFrames.h"
#include "model/dataset/ProcessingSettings.h"
#include "model/dataset/SelectionAndPlayback.h"
#include "model/dataset/SessionTables.h"
#include "model/dataset/SessionTimes.h"
#include "model/dataset/VideoLinks.h"
#include "model/field/Field.h"
#include "model/group/Group.h"
#include "model/seams/DatasetServices.h"
#include "model/seams/GroupServices.h"
#include "model/seams/SessionServices.h"
#include "model/transponder/TransponderData.h"
#include "shared/types/Enums.h"
#include "shared/types/ModelInterfaces.h"
#include "shared/types/Records.h"
#include "shared/util/Utils.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

class QObject;

namespace yuf {

class TyufDatabase;
class IjepProgress;

// Relays game-part events to every client (not assigned in this server): the event's type, its
// date-time, text, measurement time (0.1 ms, 0 = none), GUID and symbol.
class IyufDataSetCallBack {
public:
    virtual ~IyufDataSetCallBack() = default;
    virtual void ReportEventToAllClients(TyufGamePartEventType anEventType, double anEventDateTime,
                                         const QString& aText, std::uint32_t aJEPTime, const QUuid& aGUID,
                                         std::int32_t aSymbol) = 0;
};

class TyufDataset : public TNotifyObject,
                    public IyufDatasetData,
                    public IyufDatasetServices,
                    public IyufDatasetSession,
                    public IyufDatasetNotices,
                    public IyufDatasetFactories,
                    public IyufDatasetGroupServices,
                    public IyufFieldDataset {
public:
    using TNotifyEvent = std::function<void(TNotifyObject* sender)>;

    // A new dataset on the database (nullptr: the client database of the program's database
    // service when one is set, else none). Tables come from the installed session services.
    explicit TyufDataset(TyufDatabase* aDatabase = nullptr);
    // Raises the dataset's deleting notice, then frees the transponders and the rest.
    ~TyufDataset() override;
    TyufDataset(const TyufDataset&) = delete;
    TyufDataset& operator=(const TyufDataset&) = delete;

    // The lock of the collections (see the class notes).
    TyufDatasetLock& Lock() const { return FLock; }
    TyufDatasetReadGuard ReadGuard() const { return TyufDatasetReadGuard(FLock); }

    // The file name of Filename without its folder.
    QString ToString() const;

    // ---- what the dataset's items use, by concern ---------------------------------------------
    IyufDatasetSession& Session() override { return *this; }
    IyufDatasetSettings& Settings() override { return FSettings; }
    IyufDatasetNotices* Notices() override { return this; }
    IyufDatasetFactories* Factories() override { return this; }
    TyufDatasetStatistics* Statistics() override { return &FSettings.Statistics(); }

    // ---- IyufDatasetData ---------------------------------------------------------------------------
    TyufDataset* GetDatasetObject() override { return this; }
    std::int32_t GetDtsID() override { return static_cast<std::int32_t>(FDatabaseID); }
    TyufDatabase* GetDatabase() override { return FTables.Database(); }

    // ---- notices (DatasetNotify.cpp) --------------------------------------------------------------
    void subscribeToSignals(IyufDatasetSignals* aSubscriber);
    void unsubscribeToSignals(IyufDatasetSignals* aSubscriber);
    std::int32_t SubscriberCount() const;
    void NotifyItemAdded(TNotifyObject* anItem, TyufDatasetItemType anItemType, std::int32_t anID) override;
    void NotifyItemChanged(TNotifyObject* anItem, TyufDatasetItemType anItemType, std::int32_t anID) override;
    void NotifyItemDeleting(TNotifyObject* anItem, TyufDatasetItemType anItemType, std::int32_t anID) override;
    void NotifyItemDeleted(TyufDatasetItemType anItemType, std::int32_t anID);
    void NotifyItemsCleared(TyufDatasetItemType anItemType);
    void NotifyItemSelected(TNotifyObject* anItem, TyufDatasetItemType anItemType, std::int32_t anID);
    void notifyTransponderChanged(TyufTransponderData* aTransponder) override;
    void notifyEventChanged(TyufEvent* anEvent);
    void notifyGameChanged(TyufGame* aGame);
    void notifyGamePartChanged(TyufGamePart* aPart);
    void notifyGroupChanged(TyufGroup* aGroup) override;
    void notifyMarkerChanged(TyufMarker* aMarker);
    void notifyPlaylistChanged(TyufPlayList* aPlayList);
    void notifyVideoStreamChanged(TyufVideoStream* aStream);
    void notifyStitchFileChanged(TyufStitchFile* aStitchFile);
    void notifyLapAdded(TyufLap* aLap);
    void notifyLapChanged(TyufLap* aLap);
    void notifySectorAdded(TyufSector* aSector);
    void notifySectorChanged(TyufSector* aSector);
    void NotifyEventsRefresh();
    // Marks the dataset changed and tells the subscribers (queued like every other notice).
    void NotifyFieldChanged() override;
    // Agility tests found by the analysis (the item is the test, the id its TgID read at delivery).
    void NotifyAgilityTestAdded(TyufdbAgilityTest* aTest);
    void NotifyAgilityTestChanged(TyufdbAgilityTest* aTest);
    void NotifyAgilityTestDeleting(TyufdbAgilityTest* aTest);
    // A notice about a copy of an agility run: it reaches the subscribers on the main thread, in
    // the order raised from any thread, and the copy lives until they had it.
    void NotifyAgilityTestCopy(TyufDatasetSignalType aType, std::shared_ptr<TyufdbAgilityTest> aCopy);

    // The dataset's own change rule (see TNotifyObject): inside an update it only records the
    // change; outside it marks the dataset modified and raises one itemDataSet notice (id -1).
    void SetChanged(bool Value) override;

    bool Modified() const { return FModified_.load(std::memory_order_relaxed); }
    void SetModified(bool v) { FModified_.store(v, std::memory_order_relaxed); }
    bool EventsModified() const { return FEventsModified.load(std::memory_order_relaxed); }
    void SetEventsModified(bool v) { FEventsModified.store(v, std::memory_order_relaxed); }
    // While set (the session-file reader), added, changed, deleted and cleared notices neither
    // mark nor notify.
    bool Loading() const { return FLoading.load(std::memory_order_relaxed); }
    void SetLoading(bool v) { FLoading.store(v, std::memory_order_relaxed); }

    // ---- collections: counts and access by list index (DatasetLookups.cpp) -------------------------
    std::int32_t getTransponderCount() override;
    TyufTransponderData* getTransponder(std::int32_t anIndex) override; // nullptr outside the list
    std::int32_t getMarkerCount() override;
    TyufMarker* getMarkerPtr(std::int32_t anIndex);        // std::out_of_range outside the list
    std::int32_t GetEventCount();
    TyufEvent* GetEvent(std::int32_t anIndex);              // std::out_of_range outside
    std::int32_t getGroupCount();
    TyufGroup* getGroup(std::int32_t anIndex);              // std::out_of_range outside
    std::int32_t getGameCount() override;
    TyufGame* getGamePtr(std::int32_t anIndex);             // nullptr at or past the count
    std::int32_t getVideoStreamCount();
    TyufVideoStream* getVideoStream(std::int32_t anIndex);  // nullptr for -1 and at or past the count
    std::int32_t GetStitchFileCount();
    TyufStitchFile* GetStitchFile(std::int32_t anIndex);    // std::out_of_range outside
    std::int32_t GetPlayListCount();
    TyufPlayList* GetPlaylist(std::int32_t anIndex);        // std::out_of_range outside
    TyufPlayList* PlayListRoot() const { return FPlayListRoot.get(); }
    std::int32_t GetCameraCount();
    TyufCamera* GetCamera(std::int32_t anIndex);            // nullptr at or past the count
    std::int32_t PathCount();
    TyufPath* GetPath(std::int32_t anIndex);                // std::out_of_range outside
    std::int32_t ViewerOptionSetCount();
    TyufViewerOptionSet* GetViewerOptionSet(std::int32_t anIndex); // std::out_of_range outside

    // ---- look-ups (DatasetLookups.cpp) -----------------------------------------------------------
    TyufTransponderData* GetTransponderByTP(std::int32_t aTPID) override;
    // Antenna ids above 16383 have no entry: nullptr.
    TyufTransponderData* GetTransponderByAtenna(std::uint16_t anAntennaID) override;
    TyufTransponderData* GetTransponderByExternalID(const QString& anID);
    TyufTransponderData* GetTransponderByName(const QString& aName);
    TyufTransponderData* TransponderByLastPartOfName(const QString& aName);
    TyufGame* getGameByID(std::int32_t anID);
    TyufGame* GameByGUID(const QUuid& aGUID);
    TyufGame* GameByName(const QString& aName);
    TyufGame* GetGameByPartCode(const QString& aPartCode);
    TyufGamePart* GetGamePartByCode(const QString& aPartCode);
    TyufGroup* getGroupByID(std::int32_t anID) override;
    TyufGroup* getGroupByGUID(const QString& aGUID);
    // Type gtNone matches every type; a null variant finds nothing.
    TyufGroup* findGroupByID(const Variant& anID, TyufGroupType aGroupType);
    TyufGroup* GroupByName(const QString& aName);
    TyufMarker* findMarkerByID(std::int32_t anID);
    TyufMarker* getMarkerByID(std::int32_t anID);
    TyufMarker* findMarkerByGUID(const QUuid& aGUID);
    TyufMarker* findMarkerByTime(std::int32_t aTimeInMS);
    TyufEvent* findEventByID(std::int32_t anID);
    TyufVideoStream* GetVideoStreamByID(std::int32_t anID);
    TyufVideoStream* GetVideoStreamByCameraIndex(std::int32_t aCameraIndex);
    TyufStitchFile* GetStitchFileByID(std::int32_t anID);
    // Below 1: the root; else the last playlist with that id; the root when none.
    TyufPlayList* GetPlayListByID(std::int32_t anID);
    TyufCamera* GetCameraByID(std::int32_t anID);
    TyufCamera* GetCameraByIndex(std::int32_t aCameraIndex);
    TyufViewerOptionSet* ViewerOptionByID(std::int32_t anID);
    TyufViewerOptionSet* ViewerOptionByName(const QString& aName);
    TyufVisualisation* VisualisationByID(std::int32_t anID);

    // ---- queries by time and team ------------------------------------------------------------------
    // The first game not yet ended, or whose begin..end (inclusive) holds t.
    TyufGame* ActiveGame(std::int32_t aTimeInMS);
    IyufGameServices* GameByTime(std::int32_t aTimeInMS) override;
    TyufGamePart* GamePartByTime(std::int32_t) { return nullptr; }
    // Group id of the first team (of games with begin <= t < end) holding the id; 0 when none.
    std::int32_t PlayerInTeam(std::int32_t aTimeInMS, std::int32_t aTransponderID);
    bool InSameTeam(std::int32_t aTimeInMS, std::int32_t aTransponderID1, std::int32_t aTransponderID2);
    std::int32_t NumberGames(TyufGameType aGameType);
    TyufTransponderData* PlayerWithBall(std::int32_t aTimeInMS) override;
    // The external possession frame at t; none with frame length 0 or outside the frames.
    std::optional<RyufBallData> PlayerWithBallExternal(std::int32_t aTimeInMS)
    {
        return FPossession.PlayerWithBallExternal(aTimeInMS);
    }
    TyufMarker* FindClosestMarker(std::int32_t aTimeInMS, std::int32_t aRange);
    QString FindClosestGamePartName(std::int32_t aTimeInMS, std::int32_t aRange);
    std::int32_t FindMarkerLowestTime();
    std::int32_t FindMarkerHighestTime();
    std::int32_t LastStartMarkerTimeInMS(std::int32_t aTimeInMS) const override;
    TyufVideoStream* FirstVideoStreamByTime(std::int32_t aTimeInMS);
    void GetLongAvaragePositions(std::int32_t aBeginInMS, std::int32_t anEndInMS,
                                 std::vector<RyufCalculatedPosition>& aList);

    // ---- composite edits ---------------------------------------------------------------------------
    TyufGame* AddGameFromParts(TyufGame* aSource, std::int32_t aTeamClass);
    TyufGame* AddGameWithParts(TyufGame* aSource, std::int32_t aPartLengthInMinutes);
    void ChangeAthletesVest(const QString& anOldVestID, const QString& aNewVestID);
    bool ChangeEventTimeStamp(const QString& aGUID, double aDateTime);
    void EventsSortOnTime();
    void ForceTelemetryToSwissTiming();
    void SetDatasetDetails(double aStartDateTime, std::int32_t aDurationInMS, bool aFirstSampleSet);

    // ---- add, delete, clear (DatasetItems.cpp) -----------------------------------------------------
    TyufMarker* addMarker(std::int32_t aTimeInMS, const QString& aDescription, TyufMarkerType aMarkerType,
                          std::int32_t aSymbol, const QString& aGUID);
    TyufEvent* AddEvent(TyufEventSource aSource, std::int32_t aStartInMS, std::int32_t anEndInMS,
                        std::int32_t anAthleteID, std::int32_t aTargetID, const QString& aLabel, double aXinM,
                        double aYinM, TyufEventKind aKind);
    // Team count -1: 0 for gameNone, 2 for gameMatch, 1 otherwise.
    TyufGame* addGame(std::int32_t aStartInMS, TyufGameType aGameType, std::int32_t aTeamCount,
                      const QString& aGameName);
    TyufGroup* addGroup(TyufGame* aGame, TyufGroupType aGroupType);
    // Appends a game made elsewhere (read from a session file, received from a client) under the
    // lock; the game counter is raised to its id. No notice.
    TyufGame* AppendGame(std::unique_ptr<TyufGame> aGame);
    TyufVideoStream* addVideoStream(const QString& aDescription, const QString& aFilename, std::int32_t anOffsetInMS);
    TyufStitchFile* addStitchFile(const QString& aDescription, const QString& aFilename, std::int32_t anOffsetInMS);
    // Links the video files of this recording found in the folder (names beginning like this
    // dataset's file name, with "dome" in them; .asx and .m3u8 skipped; .ts linked under its .mp4
    // name). With copying asked for, a dome file takes this dataset's name in front of its dome
    // part. Pairs "found=new name" go to the list (when given) for the caller to copy or move.
    // With camera tracks, only files of those cameras are linked.
    void FindMatchingVideoFiles(TyufCopyfileOnAttach aCopyVideoFileOnAttach, const QString& aVideoPath,
                                QStringList* aVideofiles);
    TyufPlayList* PlayListAdd(const QString& aDescription, std::int32_t aTransponderID, std::int32_t aParentID);
    TyufPlayListItem* PlayListItemAdd(bool aByAthlete, std::int32_t aVideoID, const QString& aDescription,
                                      std::int32_t aTransponderID, std::int32_t aBeginInMS, std::int32_t anEndInMS);
    TyufViewerOptionSet* addViewerOptionSet();
    TyufPath* PathAdd(std::int32_t aTransponderID, std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aColor);
    TyufCamera* CameraAdd(std::uint8_t aCameraIndex);
    // A camera position report while recording: appended to the track of its camera (made when
    // missing) at its session time; nothing before the first sample or for a report at time 0. A
    // report time below the first sample's is taken as a wrapped measurement clock.
    void recordCamPosition(const RyufCamPosCommunication& aReport);
    void AddAgilityDef(std::int32_t anAgilityID);

    void deleteEvent(TyufEvent* anEvent);
    void deleteEvent(std::int32_t anEventID);
    void deleteGame(TyufGame* aGame);
    void deleteGroup(TyufGroup* aGroup);
    void deleteMarker(TyufMarker* aMarker);
    void PlayListDelete(TyufPlayList* aPlayList);
    void DeleteStitchFile(std::int32_t anIndex);  // std::out_of_range outside
    void DeleteVideoStream(std::int32_t anIndex); // std::out_of_range outside
    void DeleteViewerOptionSet(TyufViewerOptionSet* aSet);
    void DeleteViewerOptionSet(const QString& aDescription);

    void clearEvents(TyufEventSource aSource, std::int32_t aBeginInMS, std::int32_t anEndInMS);
    void clearMarkers(TyufMarkerType aMarkerType);
    void clearGames();
    void clearGroups();
    void ClearPlayList();
    void clearStitchFiles();
    void clearVideoStreams();
    void clearLapsAndSectors();
    void PathClear();

    // ---- session file (SessionFile.cpp; layout in SessionFile.h) ------------------------------------
    // Writes the dataset to the file in the newest layout, replacing the file only once it is
    // complete (a crash or a full disk leaves the old file). Raises EFileStreamError when the file
    // cannot be written; the dataset is then unchanged but for Filename.
    void store(const QString& aFileName, IjepProgress* aProgress);
    // The bytes of the session file, handed to the sink in order (in pieces of a few MB).
    void storeToSink(const std::function<void(const std::uint8_t*, std::size_t)>& aSink, IjepProgress* aProgress);
    // Reads the file into the dataset (meant for a fresh one): a TyufRetrieveResult. For a missing
    // file, a file of another kind or a newer version the reason goes to the progress object's
    // SetLastError. Bad content raises EStreamError naming the file and the place; the dataset keeps
    // what was read before. A file that cannot be read raises EFileStreamError.
    std::int32_t retrieve(const QString& aFileName, IjepProgress* aProgress);
    // The same for the bytes of a session file (Filename unchanged).
    std::int32_t retrieveFromBytes(std::span<const std::uint8_t> aBytes, IjepProgress* aProgress);

    // ---- transponder list, antenna map and transponder creation (AntennaMap.h; main thread) -------
    TyufAntennaMap& Antennas() { return FAntennas; }
    // Appends a transponder under the lock: its TPIndex becomes its list index, its TPid (1..)
    // enters the id table (grown as needed) and its non-zero antenna ids the antenna map. No
    // notice. A TPid outside 0..cMaxTransponderID-1 is still listed but gets no table entry
    // (sets of transponders hold ids 0..99 only) and a log line.
    TyufTransponderData* AppendTransponder(std::unique_ptr<TyufTransponderData> aTransponder)
    {
        return FAntennas.AppendTransponder(std::move(aTransponder));
    }
    // Maps an antenna id to a list index and tag number (1..4); ids above 16383 are ignored.
    void MapAntenna(std::uint16_t anAntennaID, std::int32_t aTPIndex, std::uint8_t anAntennaIndex)
    {
        FAntennas.MapAntenna(anAntennaID, aTPIndex, anAntennaIndex);
    }
    std::int32_t AntennaIndex(std::uint16_t anAntennaID) const override { return FAntennas.AntennaIndex(anAntennaID); }
    const RyufAntennaRec& AntennaRec(std::uint16_t anAntennaID) const { return FAntennas.AntennaRec(anAntennaID); }
    std::int32_t MaxTransponderID() const { return FAntennas.MaxTransponderID(); }
    void SetMaxTransponderID(std::int32_t v) { FAntennas.SetMaxTransponderID(v); }
    // The transponder of an antenna id: the mapped one; else a new one, numbered, named and set up
    // from the prepared transponder (or nullptr), the transponder inventory and the athlete table
    // (aPlayerID, 0: by the default transponder number), appended, mapped and announced. nullptr,
    // with a log line once per antenna, for an id above 16383, for a TPid outside 1..99 (sets of
    // transponders hold 0..99) and when the dataset already holds cMaxTransponderID transponders.
    TyufTransponderData* AddTransponder(std::int32_t anAntennaID, const RyufPrepareTransponder* aPrepared,
                                        std::int32_t aPlayerID)
    {
        return FAntennas.AddTransponder(anAntennaID, aPrepared, aPlayerID);
    }
    // The first of id, id + 10, id + 20, ... that no transponder uses; -1 when none below 16384 is free.
    std::int32_t NextAntennaID(std::int32_t anAntennaID) const { return FAntennas.NextAntennaID(anAntennaID); }
    // The TPids of the transponders of the antennas (unmapped antennas are skipped).
    TyufTransponderIdSet ArrayOfAntennaIDsToTransponderSet(const std::vector<std::uint16_t>& anAntennaIDs)
    {
        return FAntennas.ArrayOfAntennaIDsToTransponderSet(anAntennaIDs);
    }
    // The largest TPid of the transponders, 0 without any.
    std::int32_t MaxTPid() const { return FAntennas.MaxTPid(); }
    // Removes and frees the transponder at the list index (out_of_range outside); refused while
    // recording (runtime_error). The others are renumbered in list order and mapped again.
    void removeTransponder(std::int32_t anIndex) { FAntennas.removeTransponder(anIndex); }
    // Empties every group's members and numbers the transponders 1, 2, 3, ... in list order.
    void RebuildTransponderIDs() { FAntennas.RebuildTransponderIDs(); }
    // Loads the prepared recording (runtime_error without a database): the transponder list and the
    // antenna map start afresh, the team, dataset type, analysis, players, data source, field and
    // agility tests follow it, and every enabled prepared transponder is added. The loaded id
    // changes nothing.
    void SetPrepareRecordingID(std::int32_t anID) { FAntennas.SetPrepareRecordingID(anID); }
    // Reads the field from the file when it exists; the agility definitions are applied again in
    // every case.
    void LoadFieldDefinition(const QString& aFieldDefinition);

    // ---- live samples (the live session component; main thread) ------------------------------------
    // Records one live sample: the first fixes the time base; the stamp (0.1 ms) becomes session
    // time (a stamp that wrapped, at midnight for times of day or after 2^32 for hub stamps, is
    // unwrapped for sessions of up to a day); the antenna's transponder is made on first sight
    // and stores samples after the first. A failing sample is counted (ExceptionCount), dropped
    // and reported once per dataset.
    void recordJEPSample(const RyufJEPSample& aSample) { FLive.recordJEPSample(aSample); }
    // Fixes the time base at this measurement time (ms).
    void SetFirstSample(std::uint32_t aMeasurementMS);
    // Session time (ms) of a live stamp (0.1 ms), unwrapped like the samples' stamps.
    std::int64_t SessionTimeOfStamp(std::uint32_t aStamp) const { return FTimes.SessionTimeOfStamp(aStamp); }
    // Sets the wall-clock time of session time 0; while recording with live storage, once it was
    // re-estimated, the database row is written in full.
    void SetTimestamp(double aDateTime);
    // Shifts every transponder's samples and the duration by the amount.
    void ChangeTimeStamp(std::int32_t aShiftInMS);

    // ---- live update (the live session component and DatasetLive.cpp) -----------------------------
    // One round of the recorder's updater (any one thread at a time): every transponder's live
    // index, then laps and sectors on a track, under the read guard; then the last part's rest
    // time and the game clock outside it.
    void updateLiveData() { FLive.updateLiveData(); }
    // The round as the recorder's updater runs it every aPeriodMS (TyufLiveSession::updatePacedLiveData).
    void updatePacedLiveData(std::int32_t aPeriodMS) { FLive.updatePacedLiveData(aPeriodMS); }
    // While the last part is ended its rest time is the time since its end.
    void updatePartsRestTime();
    void updateLapsAndSectorsFilterd();
    // A new live snapshot of every transponder (the ball included), over begin..end in 100 ms
    // steps, appended to the list: what the snapshot list (Positions) is refreshed from. The limit
    // is the duration less 1 s while recording, else the play position; an end beyond it or not
    // above 0 becomes the limit, a negative begin 0 and a begin beyond it the limit. Main thread.
    void GetPositions(std::vector<std::unique_ptr<IyufdbPosition>>& aPositions, std::int32_t aBeginMS,
                      std::int32_t aEndMS, std::int64_t aTag = 0);
    // Switches recording; ending one finishes the clock, names the session file, ends the
    // wall-clock table, notifies, keeps the recorded video files, removes heart-rate spikes and
    // writes the database row's recording flag.
    void SetRecording(bool aRecording) { FLive.SetRecording(aRecording); }
    // The live side of the session: recording flag, live samples, update round, end of a recording.
    TyufLiveSession& Live() { return FLive; }
    std::int32_t IndexUpdateCount() const { return FSelectionAndPlayback.IndexUpdateCount(); }
    std::int64_t IndexUpdateTime() const { return FSelectionAndPlayback.IndexUpdateTime(); }
    // Whether the caller runs on the thread that owns the dataset.
    bool IsMainThread() const { return onMainThread(); }
    bool OnOwnerThread() const override { return onMainThread(); }
    void RunOnOwnerThread(std::function<void()> aWork) override;

    // ---- whole-dataset operations (DatasetRebuild.cpp; main thread) -------------------------------
    // Called on the main thread once per transponder that finished (nullptr when its list index
    // is gone meanwhile).
    using TyufTransponderFinished = std::function<void(TyufTransponderData*)>;
    // Clears the laps and sectors, prepares the rebuild (InitRebuildIndexes) and rebuilds every
    // transponder: threaded on the pool (RebuildIndexesInParallel) or one after the other on this
    // thread with database access. Marks the dataset modified and notifies; IndexesNeedsToRebuild
    // is set when there is no database (or the threaded rebuild was cancelled). Refused (false,
    // with a log line) while recording.
    bool rebuildIndexes(bool aThreaded, const TyufTransponderFinished& aFinished = {});
    // The threaded rebuild alone: one task per transponder on the pool (no database access on
    // them); this thread waits in steps of 100 ms, calling aFinished for the transponders done
    // since the last step. False when cancelled or refused. Afterwards the groups' lap races are
    // replayed from the new laps.
    bool RebuildIndexesInParallel(const TyufTransponderFinished& aFinished = {});
    // The threaded rebuild with progress: one step per transponder; the sink's cancel stops it.
    bool rebuildIndexesProgress(IjepProgress* aProgress, bool anUpdateCaption);
    // One transponder of the rebuild with progress is done: the progress advances by one step
    // and shows the transponder's athlete name as its detail line (nothing without a progress).
    void OnRebuildIndexesFinished(TyufTransponderData* aTransponder) { FRebuild.OnFinished(aTransponder); }
    // Cancels the running threaded rebuild or spike removal (any thread): transponders not begun
    // are left as they are, running ones stop within a few hundred slots.
    void CancelRebuild() { FRebuild.Cancel(); }
    bool RebuildRunning() const { return FRebuild.Running(); }
    // The runner of the threaded rebuilds and spike removals (RebuildRunner.h).
    TyufRebuildRunner& RebuildRunner() { return FRebuild; }
    // Removes every transponder's position spikes by the definition table's spike settings, one
    // task per transponder like the threaded rebuild. False when cancelled or refused.
    bool RemovePositionSpikes(const TyufTransponderFinished& aFinished = {});
    // Every transponder in list order (ShowHBSpikes off meanwhile, restored in every case).
    void RemoveHeartbeatSpikes();
    void rebuildFatigueIndexes();
    void RecalculateLapsAndSectors();
    // Every transponder turns its positions by the angle (degrees); the cache statistics restart.
    void RotatePositions(double anAngleDegrees);
    void InvalidatePositions(std::int32_t aStartInMS, std::int32_t anEndInMS);
    void RestorePositions(std::int32_t aStartInMS, std::int32_t anEndInMS);
    void invalidatePositionCache();
    // Re-reads the agility definitions, makes the definition with that id (else the first active
    // one) the dataset's analysis definition and gives every transponder its device-type setting
    // (the first active one for a transponder without).
    void InitRebuildIndexes(std::int32_t anAnalyzeDefID);

    // ---- ball possession (PossessionFrames.h) and analysis calls (DatasetAnalysis.cpp) -------------
    // The possession frames are written by the possession analysis (on a worker) while other
    // threads read them: every call below takes their lock. Times are session ms.
    TyufPossessionFrames& PossessionFrames() { return FPossession; }
    // Frame length 10 ms; DurationInMS / 10 + 2 frames (existing kept); the game's frames cleared.
    void InitPlayerWithBallData(TyufGame& aGame);
    // Frames of begin..end (the end frame included; a begin below 1 is taken as 0).
    void SetPlayerWithBall(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aTPID)
    {
        FPossession.SetPlayerWithBall(aBeginInMS, anEndInMS, aTPID);
    }
    // Frames of begin..end with the end frame excluded, so that possessions sharing a boundary
    // do not overlap.
    void SetTeamWithBall(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aGroupID)
    {
        FPossession.SetTeamWithBall(aBeginInMS, anEndInMS, aGroupID);
    }
    void SetTransition(std::int32_t aBeginInMS, std::int32_t anEndInMS, std::int32_t aTransition)
    {
        FPossession.SetTransition(aBeginInMS, anEndInMS, aTransition);
    }
    // The frame at the index; none at or beyond the last one.
    std::optional<RyufBallData> BallPossesionData(std::int32_t anIndex) { return FPossession.BallPossesionData(anIndex); }
    std::int32_t BallPossesionFrameCount() { return FPossession.BallPossesionFrameCount(); }
    // Frame length 1000 / rate ms; DurationInMS / length + 1 external frames. A rate below 1 is
    // ignored.
    void SetBallPossessionExternalFramerate(std::int32_t aFramesPerSecond)
    {
        FPossession.SetBallPossessionExternalFramerate(aFramesPerSecond, DurationInMS());
    }
    // The external frame of t (grown to hold it) gets the team and ball-alive values.
    void BallPossessionExternal(std::int32_t aTimeInMS, std::int32_t aTeamID, std::int32_t aBallAlive)
    {
        FPossession.BallPossessionExternal(aTimeInMS, aTeamID, aBallAlive);
    }
    // The engine's possession analysis of the game (nothing when the engine has none).
    void AnalysePositionData(TyufGame& aGame);
    // The event-feed possession analysis of the first game.
    void analyseOptaData();
    bool HasOptaEvents();
    // Fills the frames' team from the players with the ball from the game's begin on and adds a
    // transition event wherever the ball passes between the game's teams.
    void AnalyseTeamPossession(TyufGame& aGame);
    // A start marker lies strictly before t.
    bool StartMarkerPassed(std::int32_t aTimeInMS);
    // Every other transponder's running tests of the agility definition become invalid.
    void StopAllRunningTestes(std::int32_t aLeaveOutTPID, std::int32_t anAgilityID);
    void RemoveAgilityDef(std::int32_t anAgilityID);
    void SendSummaryData();

    // ---- exports (DatasetExports.cpp) -------------------------------------------------------------
    // The games and parts as the JSON lines the GameOn feed sends, appended to the list (nothing
    // without one); names and remarks are JSON strings. Main thread, or under the read guard.
    void CreateExerciseFile(QStringList* aList);
    // The equestrian runs of the agility tests; the file is replaced. Raise EFileStreamError when
    // the file cannot be written.
    void CreateEquestrianExport(const QString& aFileName);
    // The gallops and flights of the transponder starting in begin..end, appended to the list.
    // Raises runtime_error without a transponder, calculation or equestrian data (nothing added).
    void CreateGallopsFile(QStringList& aList, TyufTransponderData* aTransponder, std::int32_t aBeginInMS,
                           std::int32_t anEndInMS);
    void exportRawPosition(const QString& aFileName, const TyufTransponderIdSet& aTransponders,
                           std::int32_t aBeginInMS, std::int32_t anEndInMS);
    void exportRawTelemtry(const QString& aFileName, const TyufTransponderIdSet& aTransponders,
                           std::int32_t aBeginInMS, std::int32_t anEndInMS);
    // One line of the measurement system's transponder settings file per transponder.
    void GenerateTransponderIni(const QString& aFileName);

    // ---- copy and merge of another recording of the session (DatasetMerge.cpp; main thread) -----
    // D = aSyncMarkerOwnMS - aSyncMarkerSourceMS takes a source time to this dataset's.
    // Settings, athletes (by first antenna id), invalid position and heart-rate spans, markers
    // (by time; a marker at the same time is updated), games with teams, members and parts, and
    // video links. Source items without a counterpart are skipped.
    void CopyDatasetProperties(TyufDataset& aSource, std::int32_t aSyncMarkerSourceMS, std::int32_t aSyncMarkerOwnMS);
    // The possession frames (own and outside) shifted by D, and the possession and transition
    // events, each also a part of the first match.
    void CopyPossessionData(TyufDataset& aSource, std::int32_t aSyncMarkerSourceMS, std::int32_t aSyncMarkerOwnMS);
    // Adds the source's transponders (only the ball with anOnlyBallData) on free antenna ids (the
    // id becomes the source transponder's external id) with their samples shifted by D and turned
    // by aTransponseRotate quarter turns, then rebuilds. Progress on the sink when given.
    void MergeTranspondersFromDataset(TyufDataset& aSource, std::int32_t aSyncMarkerSourceMS,
                                      std::int32_t aSyncMarkerOwnMS, std::int32_t aTransponseRotate,
                                      bool anOnlyBallData, IjepProgress* aProgress = nullptr);
    // The first of id + 5, then every tenth id, wrapping to 1015 at the map's end, that no
    // transponder uses; -1 when every id of that walk is taken.
    std::int32_t FreeMergeAntennaID(std::int32_t aFirstAntennaID) const
    {
        return FAntennas.FreeMergeAntennaID(aFirstAntennaID);
    }

    // ---- transponder sets (13 bytes, TPids 0..99) ------------------------------------------------
    // Adds the id to the set; an id of 100 or more is dropped with a log line.
    void IncludeInTransponderSet(TyufTransponderIdSet& aSet, std::int32_t aTPID);

    // ---- selection and playback (SelectionAndPlayback.h) ------------------------------------------
    TyufSelectionAndPlayback& SelectionAndPlayback() { return FSelectionAndPlayback; }
    const TyufSelectionAndPlayback& SelectionAndPlayback() const { return FSelectionAndPlayback; }
    TyufTransponderData* SelectedTransponder() const { return FSelectionAndPlayback.SelectedTransponder(); }
    void SetSelectedTransponder(TyufTransponderData* v) { FSelectionAndPlayback.SetSelectedTransponder(v); }
    std::int32_t SelectedTransponderID() const { return FSelectionAndPlayback.SelectedTransponderID(); }
    void SetSelectedTransponderID(std::int32_t aTPID) { FSelectionAndPlayback.SetSelectedTransponderID(aTPID); }
    TyufGroup* SelectedGroup() const { return FSelectionAndPlayback.SelectedGroup(); }
    void SetSelectedGroup(TyufGroup* v) { FSelectionAndPlayback.SetSelectedGroup(v); }
    TyufLap* SelectedLap() const { return FSelectionAndPlayback.SelectedLap(); }
    void SetSelectedLap(TyufLap* v) { FSelectionAndPlayback.SetSelectedLap(v); }
    TyufGame* SelectedMatch() const { return FSelectionAndPlayback.SelectedMatch(); }
    void SetSelectedMatch(TyufGame* v) { FSelectionAndPlayback.SetSelectedMatch(v); }
    TyufGame* SelectedExercise() const { return FSelectionAndPlayback.SelectedExercise(); }
    void SetSelectedExercise(TyufGame* v) { FSelectionAndPlayback.SetSelectedExercise(v); }
    TyufGame* SelectedSession() const { return FSelectionAndPlayback.SelectedSession(); }
    void SetSelectedSession(TyufGame* v) { FSelectionAndPlayback.SetSelectedSession(v); }
    TyufGamePart* SelectedPart() const { return FSelectionAndPlayback.SelectedPart(); }
    void SetSelectedPart(TyufGamePart* v) { FSelectionAndPlayback.SetSelectedPart(v); }
    TyufMarker* SelectedMarker() const { return FSelectionAndPlayback.SelectedMarker(); }
    void SetSelectedMarker(TyufMarker* v) { FSelectionAndPlayback.SetSelectedMarker(v); }
    TyufEvent* SelectedEvent() const { return FSelectionAndPlayback.SelectedEvent(); }
    void SetSelectedEvent(TyufEvent* v) { FSelectionAndPlayback.SetSelectedEvent(v); }
    TyufPlayList* SelectedPlayList() const { return FSelectionAndPlayback.SelectedPlayList(); }
    void SetSelectedPlayList(TyufPlayList* v) { FSelectionAndPlayback.SetSelectedPlayList(v); }
    TyufPlayListItem* SelectedPlayListItem() const { return FSelectionAndPlayback.SelectedPlayListItem(); }
    void SetSelectedPlayListItem(TyufPlayListItem* v) { FSelectionAndPlayback.SetSelectedPlayListItem(v); }

    TyufSelectionType SelectionType() const { return FSelectionAndPlayback.SelectionType(); }
    void SetSelectionType(TyufSelectionType v) { FSelectionAndPlayback.SetSelectionType(v); }
    std::int32_t SelectionAroundPlayPosMSBefore() const { return FSelectionAndPlayback.SelectionAroundPlayPosMSBefore(); }
    void SetSelectionAroundPlayPosMSBefore(std::int32_t v) { FSelectionAndPlayback.SetSelectionAroundPlayPosMSBefore(v); }
    std::int32_t SelectionAroundPlayPosMSAfter() const { return FSelectionAndPlayback.SelectionAroundPlayPosMSAfter(); }
    void SetSelectionAroundPlayPosMSAfter(std::int32_t v) { FSelectionAndPlayback.SetSelectionAroundPlayPosMSAfter(v); }
    std::int32_t SelectionFixedIntervalStartInMS() const { return FSelectionAndPlayback.SelectionFixedIntervalStartInMS(); }
    void SetSelectionFixedIntervalStartInMS(std::int32_t v) { FSelectionAndPlayback.SetSelectionFixedIntervalStartInMS(v); }
    std::int32_t SelectionFixedIntervalEndInMS() const { return FSelectionAndPlayback.SelectionFixedIntervalEndInMS(); }
    void SetSelectionFixedIntervalEndInMS(std::int32_t v) { FSelectionAndPlayback.SetSelectionFixedIntervalEndInMS(v); }
    std::int32_t getSelectionStartInMS() const { return FSelectionAndPlayback.getSelectionStartInMS(); }
    std::int32_t getSelectionEndInMS() const { return FSelectionAndPlayback.getSelectionEndInMS(); }
    // Pauses, sets a fixed window and the play position.
    void SelectTimeFrame(std::int32_t aStartInMS, std::int32_t anEndInMS, std::int32_t aPlayPosInMS)
    {
        FSelectionAndPlayback.SelectTimeFrame(aStartInMS, anEndInMS, aPlayPosInMS);
    }

    std::int32_t PlayposInMS() const { return FSelectionAndPlayback.PlayposInMS(); }
    void setPlayPos(std::int32_t aPosInMS) { FSelectionAndPlayback.setPlayPos(aPosInMS); }
    double PlayRate() const { return FSelectionAndPlayback.PlayRate(); }
    void SetPlayRate(double v) { FSelectionAndPlayback.SetPlayRate(v); }
    std::int32_t PlayRateIndex() const { return FSelectionAndPlayback.PlayRateIndex(); }
    // Indexes outside -8..8 are clamped into it.
    void SetPlayRateIndex(std::int32_t v) { FSelectionAndPlayback.SetPlayRateIndex(v); }
    void PlayRateInc() { FSelectionAndPlayback.PlayRateInc(); }
    void PlayRateDec() { FSelectionAndPlayback.PlayRateDec(); }
    void playHalfSpeed() { FSelectionAndPlayback.playHalfSpeed(); }
    bool Playing() const { return FSelectionAndPlayback.Playing(); }
    void SetPlaying(bool v) { FSelectionAndPlayback.SetPlaying(v); }
    void Play() { FSelectionAndPlayback.Play(); }
    void Pause() { FSelectionAndPlayback.Pause(); }
    void NextFrame() { FSelectionAndPlayback.NextFrame(); }
    void PreviousFrame() { FSelectionAndPlayback.PreviousFrame(); }
    void skipForward(std::int32_t aMS) { FSelectionAndPlayback.skipForward(aMS); }
    // One step of the play clock (a monotonic tick in ms); while recording it also extends the
    // wall-clock table and runs the live update at most every 100 ms.
    void Cadencer(std::int64_t aTickInMS) { FSelectionAndPlayback.Cadencer(aTickInMS); }
    bool WrapPlay() const { return FSelectionAndPlayback.WrapPlay(); }
    void SetWrapPlay(bool v) { FSelectionAndPlayback.SetWrapPlay(v); }
    std::int32_t NumberOfNextFrames() const { return FSelectionAndPlayback.NumberOfNextFrames(); }

    // ---- times (SessionTimes.h) --------------------------------------------------------------------
    TyufSessionTimes& Times() { return FTimes; }
    const TyufSessionTimes& Times() const { return FTimes; }
    double TimestampDays() const { return FTimes.TimestampDays(); }
    void SetTimestampDays(double v) { FTimes.SetTimestampDays(v); }
    QDateTime Timestamp() const override { return FTimes.Timestamp(); }
    std::uint32_t FirstSampleTick() const override { return FTimes.FirstSampleTick(); }
    void SetFirstSampleTick(std::uint32_t v) { FTimes.SetFirstSampleTick(v); }
    bool FirstSampleSet() const { return FTimes.FirstSampleSet(); }
    void SetFirstSampleSet(bool v) { FTimes.SetFirstSampleSet(v); }
    bool TimeStampSet() const { return FTimes.TimeStampSet(); }
    void SetTimeStampSet(bool v) { FTimes.SetTimeStampSet(v); }
    std::uint32_t LastJEPTick() const { return FTimes.LastJEPTick(); }
    void SetLastJEPTick(std::uint32_t v) { FTimes.SetLastJEPTick(v); }
    // The synchronisation pair and the GameOn GUID are set by the recorder's tasks and read by the
    // outside feeds on their threads: both are guarded.
    std::int32_t SynchronisationJEPTimestamp() const { return FTimes.SynchronisationJEPTimestamp(); }
    double SynchronisationNTPTimestamp() const { return FTimes.SynchronisationNTPTimestamp(); }
    void SetSynchronisation(std::int32_t aJEPTimestamp, double aNTPTimestamp)
    {
        FTimes.SetSynchronisation(aJEPTimestamp, aNTPTimestamp);
    }
    double RecordingStartedAt() const { return FTimes.RecordingStartedAt(); }
    void SetRecordingStartedAt(double v) { FTimes.SetRecordingStartedAt(v); }
    // NTP date-time of dataset time t.
    double NTPTimestamp(std::int32_t aTimeInMS) const { return FTimes.NTPTimestamp(aTimeInMS); }
    std::int32_t GetRecordingVideoOffset() const { return FTimes.GetRecordingVideoOffset(); }
    // The wall-clock time of the play position (the wall-clock table's).
    double GetRealTime() const;
    std::int64_t JEPTimeStampMS(std::int32_t aTimeInMS) const { return FTimes.JEPTimeStampMS(aTimeInMS); }
    double DatasetTimeToDateTime(std::int32_t aTimeInMS) const { return FTimes.DatasetTimeToDateTime(aTimeInMS); }
    std::int32_t DurationInMS() const override { return FTimes.DurationInMS(); }
    void SetDurationInMS(std::int32_t v) { FTimes.SetDurationInMS(v); }

    // ---- identity and plain properties -----------------------------------------------------------
    std::int64_t DBDtsID() const { return FDatabaseID; }
    std::int32_t GetDtsID() const override { return static_cast<std::int32_t>(FDatabaseID); }
    void SetDBDtsID(std::int64_t anID);
    const QUuid& DatasetGUID() const { return FDatasetGUID; }
    void SetDatasetGUID(const QUuid& v) { FDatasetGUID = v; }
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& v) { FFilename = v; }
    std::uint8_t StoredVersion() const { return FStoredVersion; }
    void SetStoredVersion(std::uint8_t v) { FStoredVersion = v; }

    // ---- processing settings (ProcessingSettings.h) ----------------------------------------------
    TyufProcessingSettings& Processing() { return FSettings; }
    const TyufProcessingSettings& Processing() const { return FSettings; }
    bool UseTelemetryIDs() const { return FSettings.UseTelemetryIDs(); }
    void SetUseTelemetryIDs(bool v) { FSettings.SetUseTelemetryIDs(v); }
    TyufSports SportType() const override { return FSettings.SportType(); }
    void SetSportType(TyufSports aSport) override { FSettings.SetSportType(aSport); }
    std::int32_t MaxSpeed() const { return FSettings.MaxSpeed(); }
    TyufDataSource DataSource() const { return FSettings.DataSource(); }
    void setDataSource(TyufDataSource aSource) { FSettings.setDataSource(aSource); }
    std::int32_t DeviceTypeSetting() const { return FSettings.DeviceTypeSetting(); }
    TyufPositionAlgorithm PositionAlgorithm() const { return FSettings.PositionAlgorithm(); }
    // Refused (false, with a log line) while recording: transponders rewrite their weight tables.
    bool SetPositionAlgorithm(TyufPositionAlgorithm v) { return FSettings.SetPositionAlgorithm(v); }
    std::int32_t PositionSensitivity() const { return FSettings.PositionSensitivity(); }
    bool SetPositionSensitivity(std::int32_t v) { return FSettings.SetPositionSensitivity(v); }
    std::int32_t DistanceInterval() const { return FSettings.DistanceInterval(); }
    void SetDistanceInterval(std::int32_t v) { FSettings.SetDistanceInterval(v); }
    std::int32_t SpeedFrameInterval() const { return FSettings.SpeedFrameInterval(); }
    void SetSpeedFrameInterval(std::int32_t v) { FSettings.SetSpeedFrameInterval(v); }
    std::int32_t AccelFrameInterval() const { return FSettings.AccelFrameInterval(); }
    void SetAccelFrameInterval(std::int32_t v) { FSettings.SetAccelFrameInterval(v); }
    bool GetUseSensorSpeed() const { return FSettings.GetUseSensorSpeed(); }
    void SetUseSensorSpeed(bool v) { FSettings.SetUseSensorSpeed(v); }
    bool UseLastKnownRawIn3DViewer() const { return FSettings.UseLastKnownRawIn3DViewer(); }
    void SetUseLastKnownRawIn3DViewer(bool v) { FSettings.SetUseLastKnownRawIn3DViewer(v); }
    double MaxPower() const { return FSettings.MaxPower(); }
    void SetMaxPower(double v) { FSettings.SetMaxPower(v); }
    TyufNameRepresenting NameRepresenting() const { return FSettings.NameRepresenting(); }
    void SetNameRepresenting(TyufNameRepresenting v) { FSettings.SetNameRepresenting(v); }
    std::int32_t AnalyzeDefID() const { return FSettings.AnalyzeDefID(); }
    // The definition of that id becomes the active one (an unknown id changes nothing); MaxPower
    // stays as it is.
    void SetAnalyzeDefID(std::int32_t anID) { FSettings.SetAnalyzeDefID(anID); }
    IyufdbAnalyzeDefRow* AnalyzeDefRow() const { return FSettings.AnalyzeDefRow(); }
    // The definition becomes the active one and its PowerMax the dataset's MaxPower (a PowerMax
    // of 0, a NULL column, keeps MaxPower); nullptr sets the id to 0.
    void SetAnalyzeDef(IyufdbAnalyzeDefRow* aDef) { FSettings.SetAnalyzeDef(aDef); }
    std::int32_t HeartbeatInterval() const { return FSettings.HeartbeatInterval(); }
    // Both recompute the heart-rate weights when the value changes.
    void SetHeartbeatInterval(std::int32_t v) { FSettings.SetHeartbeatInterval(v); }
    std::int32_t HeartbeatSensitivity() const { return FSettings.HeartbeatSensitivity(); }
    void SetHeartbeatSensitivity(std::int32_t v) { FSettings.SetHeartbeatSensitivity(v); }
    bool ShowHBSpikes() const { return FSettings.ShowHBSpikes(); }
    void SetShowHBSpikes(bool v) { FSettings.SetShowHBSpikes(v); }
    bool IndexesNeedsToRebuild() const override { return FSettings.IndexesNeedsToRebuild(); }
    void SetIndexesNeedsToRebuild(bool v) override { FSettings.SetIndexesNeedsToRebuild(v); }
    std::int32_t LiveIndexCalcDelay() const override { return FSettings.LiveIndexCalcDelay(); }
    void SetLiveIndexCalcDelay(std::int32_t v) { FSettings.SetLiveIndexCalcDelay(v); }
    bool StoreLivePositions() const { return FSettings.StoreLivePositions(); }
    // With live storage on, the dataset's database row is written as a live recording's row.
    void SetStoreLivePositions(bool v);
    std::int32_t StorePositionInterval() const { return FSettings.StorePositionInterval(); }
    void SetStorePositionInterval(std::int32_t v);
    double getAccelerometerWeight(std::int32_t aDistance) const { return FSettings.getAccelerometerWeight(aDistance); }
    double getHeartbeatWeight(std::int32_t aDistance) const { return FSettings.getHeartbeatWeight(aDistance); }
    void preCalculateAccelerometerWeights() { FSettings.preCalculateAccelerometerWeights(); }
    void preCalculateHeartbeatWeights() { FSettings.preCalculateHeartbeatWeights(); }

    std::int32_t RecordingType() const { return FRecordingType; }
    void SetRecordingType(std::int32_t v);
    std::int32_t DatasetType() const { return FRecordingType; }
    void SetDatasetType(std::int32_t v) { SetRecordingType(v); }
    std::int32_t TeamID() const { return FTeamID; }
    void SetTeamID(std::int32_t anID);
    const QString& TeamName() const { return FTeamName; }
    void SetTeamName(const QString& v) { FTeamName = v; }
    const QString& TeamSystemID() const { return FTeamSystemID; }
    void SetTeamSystemID(const QString& v);
    const QString& TeamExternalID() const { return FTeamExternalID; }
    void SetTeamExternalID(const QString& v) { FTeamExternalID = v; }
    const QString& ExternalID() const { return FExternalID; }
    void SetExternalID(const QString& v) { FExternalID = v; }
    QString GameOnGUID() const { return FTimes.GameOnGUID(); }
    void SetGameOnGUID(const QString& v) { FTimes.SetGameOnGUID(v); }
    std::int32_t PrepareRecordingID() const { return FAntennas.PrepareRecordingID(); }
    void SetPrepareRecordingIDField(std::int32_t v) { FAntennas.SetPrepareRecordingIDField(v); }
    const QString& FieldDefinitionFile() const { return FFieldDefinitionFile; }
    void SetFieldDefinitionFile(const QString& v) { FFieldDefinitionFile = v; }
    // Reads the named field file from the client configuration's field folder (a name leading out
    // of the folder is refused with a log line, false). A missing file leaves the field as it is.
    bool LoadFieldFromFolder(const QString& aName);

    bool Recording() const override { return FLive.Recording(); }
    // Plain store of the flag (the recording switch with its end steps comes with the live update).
    void SetRecordingFlag(bool v) { FLive.SetRecordingFlag(v); }
    bool LostConnection() const { return FLive.LostConnection(); }
    void SetLostConnection(bool v) { FLive.SetLostConnection(v); }
    std::int32_t BallPossesionTimeFrame() const { return FPossession.BallPossesionTimeFrame(); }
    // Length of one possession frame, ms (0 is taken as 10 when the session file is written).
    void SetBallPossesionTimeFrame(std::int32_t v) { FPossession.SetBallPossesionTimeFrame(v); }
    // Length of one external possession frame, ms (0: none).
    std::int32_t BallPossessionExternalFramerate() const { return FPossession.BallPossessionExternalFramerate(); }
    void SetBallPossessionExternalFrameLength(std::int32_t v) { FPossession.SetBallPossessionExternalFrameLength(v); }
    // The frame arrays themselves, for the session file and tests: only while no possession
    // analysis writes them (the calls of "ball possession" below lock them).
    std::vector<RyufBallData>& PlayerWithBallData() { return FPossession.PlayerWithBallData(); }
    std::vector<RyufBallData>& PlayerWithBallExternalData() { return FPossession.PlayerWithBallExternalData(); }
    bool IgnoreTimestampCheck() const { return FLive.IgnoreTimestampCheck(); }
    void SetIgnoreTimestampCheck(bool v) { FLive.SetIgnoreTimestampCheck(v); }

    // Weather of the session.
    std::int32_t Humidity() const { return FHumidity; }
    void SetHumidity(std::int32_t v) { FHumidity = v; }
    std::int32_t Temperature() const { return FTemperature; }
    void SetTemperature(std::int32_t v) { FTemperature = v; }
    const QString& Weather() const { return FWeather; }
    void SetWeather(const QString& v) { FWeather = v; }
    double WindSpeed() const { return FWindSpeed; }
    void SetWindSpeed(double v) { FWindSpeed = v; }
    std::int32_t WindDirection() const { return FWindDirection; }
    void SetWindDirection(std::int32_t v) { FWindDirection = v; }
    std::int32_t Clouds() const { return FClouds; }
    void SetClouds(std::int32_t v) { FClouds = v; }
    bool WeatherInfoReceived() const { return FWeatherInfoReceived; }
    void SetWeatherInfoReceived(bool v) { FWeatherInfoReceived = v; }

    // Training times: times of day in 5-minute steps.
    double BeginTraining() const { return FTimes.BeginTraining(); }
    void SetBeginTraining(double v) { FTimes.SetBeginTraining(v); }
    double EndTraining() const { return FTimes.EndTraining(); }
    void SetEndTraining(double v) { FTimes.SetEndTraining(v); }
    std::int32_t BeginTrainingRoundingDif() const { return FTimes.BeginTrainingRoundingDif(); }

    std::int32_t LastEventID() const { return FLastEventID; }
    void SetLastEventID(std::int32_t v) { FLastEventID = v; }
    std::int32_t LastVisualisationID() const { return FLastVisualisationID; }
    std::int32_t VideoStreamLastID() const { return FLastVideoStreamID; }
    std::int32_t LastViewerOptionID() const { return FLastViewerOptionID; }
    std::int32_t IncLastViewerOptionID() { return ++FLastViewerOptionID; }
    void SetLastViewerOptionID(std::int32_t v);
    std::int32_t TimelineMin() const { return FSelectionAndPlayback.TimelineMin(); }
    void SetTimelineMin(std::int32_t v) { FSelectionAndPlayback.SetTimelineMin(v); }
    std::int32_t TimelineMax() const { return FSelectionAndPlayback.TimelineMax(); }
    void SetTimelineMax(std::int32_t v) { FSelectionAndPlayback.SetTimelineMax(v); }
    IyufDataSetCallBack* CallBack() const { return FCallBack; }
    void SetCallBack(IyufDataSetCallBack* v) { FCallBack = v; }
    // Hands the event to the callback while the dataset records and a callback is set; else
    // nothing. Main thread.
    void ReportEventToAllClients(TyufGamePartEventType anEventType, double anEventDateTime, const QString& aText,
                                 std::uint32_t aJEPTime, const QUuid& aGUID, std::int32_t aSymbol);
    void SetOnNewLap(TNotifyEvent h) { FOnNewLap = std::move(h); }
    void SetOnNewGroupLap(TNotifyEvent h) { FOnNewGroupLap = std::move(h); }
    void SetOnNewSector(TNotifyEvent h) { FOnNewSector = std::move(h); }
    void SetOnLogMessage(TyufLogMessageEvent h);
    // Hands the text to the log handler; an exception of the handler is swallowed.
    void LogMessage(const QString& aText);

    // Owned companions.
    TyufField* GetField() override { return FField.get(); }
    TyufField& Field() { return *FField; }
    TyufTimeOnIce& TimeOnIce() { return *FTimeOnIce; }
    // The game clock's full computation with database output: the dataset's properties and the
    // clock rows are written, the clock games, parts, events and markers made anew (calling
    // thread; the progress may be nullptr). Database errors are raised.
    void ClockDataToDatabase(IjepProgress* aProgress);
    TyufTimeRecorder& Timer() { return *FTimer; }
    TyufMatchInfo& MatchInfo() { return *FMatchInfo; }
    IyufdbAgilityDefinitionList& AgilityDefinitions() { return FTables.AgilityDefinitions(); }
    IyufTransponderPositions& Positions() { return *FPositions; }
    RyufPrepareRecording* PrepareRec() const { return FAntennas.PrepareRec(); }
    // The prepared recording object, created on first use.
    RyufPrepareRecording& PrepareRecording() { return FAntennas.PrepareRecording(); }
    IyufdbPrepareRecordings* DBPrepareRecordings() const { return FTables.PrepareRecordingsIfMade(); }
    // The prepared-recording tables, created on first use.
    IyufdbPrepareRecordings& PrepareRecordingTables() { return FTables.PrepareRecordings(); }
    // The database tables (SessionTables.h).
    TyufSessionTables& Tables() { return FTables; }
    IyufdbDataset& DBDataset() { return FTables.DatasetRow(); }
    IyufdbDatasets& DBDts() { return FTables.Datasets(); }
    IyufdbPlayers& DBPlayers() { return FTables.Players(); }
    IyufdbMIPPlayers& DBMIPPlayers() { return *FTables.MIPPlayers(); }
    IyufdbTeams& DBTeams() { return FTables.Teams(); }
    IyufdbDeviceTypes& DBDeviceTypes() { return FTables.DeviceTypes(); }
    // Saves a marker row on the dataset's database (game markers: one row per game, part and kind).
    void SaveMarkerRow(const RyufdbMarker& aRow, bool aGameMarker) { FTables.SaveMarkerRow(aRow, aGameMarker); }

    // Part rest times: of a game with one part that part, else every part but the first, sorted by
    // begin; each but the last rests until the next begins; the last becomes LastPart (rest 0 when
    // not recording) and EndTraining follows its end.
    void RecalculatePartsRestTime();
    // Changed under the exclusive lock; other threads read it under their read guard.
    TyufGamePart* LastPart() const { return FLastPart; }

    // ---- statistics and weights (any thread) -----------------------------------------------------
    void addCacheHit() { FSettings.Statistics().addCacheHit(); }
    void addCacheRequest() { FSettings.Statistics().addCacheRequest(); }
    std::int64_t CacheRequests() const { return FSettings.Statistics().CacheRequests(); }
    std::int64_t CacheHits() const { return FSettings.Statistics().CacheHits(); }
    void resetCacheStats() { FSettings.Statistics().ResetCache(); }
    void incGaussianCalculationCount() { FSettings.Statistics().incGaussianCalculationCount(); }
    void incGaussianUsedSamplesCount(std::int32_t n) { FSettings.Statistics().incGaussianUsedSamplesCount(n); }
    std::int64_t GaussianCalculationCount() const { return FSettings.Statistics().GaussianCalculationCount(); }
    std::int64_t GaussianUsedSamplesCount() const { return FSettings.Statistics().GaussianUsedSamplesCount(); }
    void resetGaussianStats() { FSettings.Statistics().ResetGaussian(); }
    std::int32_t ExceptionCount() const { return FLive.ExceptionCount(); }
    void IncExceptionCount() { FLive.IncExceptionCount(); }

    // ---- services the dataset's items use (DatasetServices.cpp) ----------------------------------
    IyufdbAnalyzeDef* AnalyzeDef() override { return FSettings.AnalyzeDefRow(); }
    IyufdbAgilityDefinitions* AgilityDefs() override { return FTables.AgilityDefinitionsIfAny(); }
    IyufdbTransponders* DBTransponders() override { return FTables.Transponders(); }
    IyufdbDeviceTypeSettings* DBDeviceTypeSettings() override { return FTables.DeviceTypeSettings(); }
    IyufdbAnalyzeDefinitions* DBAnalyzeDefinitions() override { return FTables.AnalyzeDefinitions(); }
    void NewSector(TyufSector* aSector) override;
    // A lap closed while recording goes to the races of the transponder's groups.
    void LapClosed(TyufTransponderData& aTransponder, TyufLap& aLap) override;
    void SendSummary(std::int32_t, double, std::int32_t, std::int32_t, std::int32_t, std::int32_t, double, double,
                     double, std::int32_t, std::int32_t) override
    {
    }
    // A transponder for an antenna without prepared data (AddTransponder below).
    TyufTransponderData* AddTransponder(std::uint16_t anAntennaID, TyufTransponderData*, std::int32_t aPlayerID) override
    {
        return AddTransponder(static_cast<std::int32_t>(anAntennaID), nullptr, aPlayerID);
    }
    std::unique_ptr<IyufCalculation> createCalculation(IyufTransponderData& aTransponder, IyufdbAnalyzeDef* anAnalyzeDef,
                                                       TyufCheckIsCanceled aCheckIsCanceled,
                                                       bool aReadingFromStream) override;
    std::unique_ptr<IyufdbTransponder> createDBTransponder() override;
    std::unique_ptr<IyufdbPosition> createDBPosition(std::int32_t aDtsID, std::int32_t aTPID) override;
    IyufDatasetGroupServices* GroupServices() override { return this; }
    bool GroupMemberRole(TyufGroup* aTeam, std::int32_t aTPID, std::int32_t& aRole) override;
    // IyufDatasetGroupServices
    IyufDatasetServices& Services() override { return *this; }
    IyufDatasetData* DatasetData() override { return this; }
    IyufGameServices* getGame(std::int32_t anIndex) override;
    std::int32_t GetInternalPlayPosInMS() override { return PlayposInMS(); }
    RyufMarkerInfo getMarker(std::int32_t anIndex) override;
    std::int32_t BallPossTeamExtern(std::int32_t aTimeInMS) override;
    std::int32_t BallAliveExtern(std::int32_t aTimeInMS) override;
    std::int32_t BallPossesion(std::int32_t aTimeInMS) override { return FPossession.BallPossesion(aTimeInMS); }
    TyufTransponderIdSet CalcOffSide(std::int32_t aTimeInMS, TyufTransponderData* aPlayerWithBall,
                                     IyufGameServices* aCurrentGame, TyufGroup* aTeamWithBall,
                                     TyufGroup* aTeamOpponent, std::int32_t aBallId) override;
    std::int32_t IncLastVisualisationID() override { return ++FLastVisualisationID; }
    void SetLastVisualisationID(std::int32_t v) override;
    std::unique_ptr<IyufGroupCalculation> createGroupCalculation() override;

private:
    friend class TyufGame;
    friend class TyufGamePart;
    friend class TyufSessionFile;
    friend class TyufAntennaMap; // the list it indexes
    friend class TyufLiveSession; // the transponders and the clock of its update round

    // Runs the work on every transponder as pool tasks and waits for it (DatasetRebuild.cpp).
    bool runOnTransponders(bool aRebuild, const std::function<bool(TyufTransponderData&)>& anOperation,
                           const TyufTransponderFinished& aFinished);
    // The header, then the lines of every transponder of the set by ascending TPid, saved.
    void exportRawLines(const QString& aFileName, const QString& aHeader, const TyufTransponderIdSet& aTransponders,
                        const std::function<void(TyufTransponderData&, QStringList&)>& anExport);
    // Parts of CopyDatasetProperties (DatasetMerge.cpp).
    static void copyAthleteData(TyufTransponderData& aFrom, TyufTransponderData& aTo);
    static void copyInvalidSpans(TyufTransponderData& aFrom, TyufTransponderData& aTo, std::int32_t D);
    void copyGame(TyufGame& aFrom, std::int32_t D);
    // Empties the groups' laps and replays their races from the members' laps (team pursuit).
    void replayGroupLaps();

    // Notice machinery (DatasetNotify.cpp).
    bool onMainThread() const;
    void raise(TyufDatasetSignalType aType, TNotifyObject* anItem, TyufDatasetItemType anItemType, std::int32_t anID);
    void deliver(const TyufDataSetSignalMessage& aMessage);
    void markModified(TyufDatasetItemType anItemType);
    std::vector<IyufDatasetSignals*> subscribersSnapshot() const;

    // Removes every selection that refers to the item (before it is freed).
    void forgetSelection(const void* anItem) { FSelectionAndPlayback.Forget(anItem); }
    // Frees every transponder (taken out of its groups first) and empties the antenna map and the
    // id table, under the exclusive lock.
    void clearTransponderList() { FAntennas.ClearTransponderList(); }
    // Groups of a deleted game lose their game; games lose a deleted group.
    void forgetGame(TyufGame* aGame);
    void forgetGroupInGames(TyufGroup* aGroup);

    mutable TyufDatasetLock FLock;
    // Freed last, after every item (their database rows and calculations use the tables).
    TyufSessionTables FTables;
    TyufSessionTimes FTimes;
    TyufProcessingSettings FSettings;
    TyufSelectionAndPlayback FSelectionAndPlayback;
    TyufPossessionFrames FPossession;
    TyufRebuildRunner FRebuild;
    TyufAntennaMap FAntennas;
    TyufLiveSession FLive;
    // Context of queued notices: lives on the main thread; destroying it drops what is queued.
    std::unique_ptr<QObject> FNotifier;
    mutable std::mutex FSubscribersLock;
    std::vector<IyufDatasetSignals*> FSubscribers;
    IyufDataSetCallBack* FCallBack = nullptr;
    std::int64_t FDatabaseID = 0;
    QUuid FDatasetGUID;
    QString FFilename;
    std::uint8_t FStoredVersion = 0;
    std::unique_ptr<TyufField> FField;
    std::vector<std::unique_ptr<TyufTransponderData>> FTransponders;
    std::vector<std::unique_ptr<TyufMarker>> FMarkers;
    std::int32_t FLastMarkerID = 0;
    std::vector<std::unique_ptr<TyufGame>> FGames;
    std::int32_t FLastGameID = 0;
    std::vector<std::unique_ptr<TyufPlayList>> FPlaylists;
    std::unique_ptr<TyufPlayList> FPlayListRoot;
    std::int32_t FLastPlaylistID = 0;
    std::vector<std::unique_ptr<TyufEvent>> FEvents;
    std::atomic<bool> FEventsModified{false};
    std::int32_t FLastEventID = 0;
    std::vector<std::unique_ptr<TyufGroup>> FGroups;
    std::int32_t FLastGroupID = 0;
    std::int32_t FLastGroupPartID = 1000;
    std::int32_t FLastVisualisationID = 0;
    std::vector<std::unique_ptr<TyufVideoStream>> FVideoStreams;
    std::int32_t FLastVideoStreamID = 0;
    std::vector<std::unique_ptr<TyufStitchFile>> FStitchFiles;
    std::int32_t FLastStitchFileID = 0;
    TNotifyEvent FOnNewLap;
    TNotifyEvent FOnNewGroupLap;
    TNotifyEvent FOnNewSector;
    std::int32_t FRecordingType = 0;
    std::vector<std::unique_ptr<TyufCamera>> FCameras;
    std::unique_ptr<TyufTimeOnIce> FTimeOnIce;
    std::unique_ptr<TyufTimeRecorder> FTimer;
    std::vector<std::unique_ptr<TyufPath>> FPaths;
    std::unique_ptr<IyufTransponderPositions> FPositions;
    std::int32_t FTeamID = 0;
    QString FTeamName;
    QString FTeamSystemID;
    QString FTeamExternalID;
    QString FFieldDefinitionFile;
    std::vector<std::unique_ptr<TyufViewerOptionSet>> FViewerOptionSets;
    std::int32_t FLastViewerOptionID = 0;
    std::atomic<bool> FModified_{false};
    mutable std::mutex FLogLock;
    TyufLogMessageEvent FOnLogMessage;
    TyufGamePart* FLastPart = nullptr;
    std::int32_t FHumidity = -1;
    std::int32_t FTemperature = 0;
    QString FWeather;
    bool FWeatherInfoReceived = false;
    double FWindSpeed = -1.0;
    std::int32_t FWindDirection = -1;
    std::int32_t FClouds = -1;
    std::atomic<bool> FLoading{false};
    QString FExternalID;
    std::unique_ptr<TyufMatchInfo> FMatchInfo;
};

// "Now" as a packed date-time integer of the DOS file-date form: date in the high 16 bits
// (years since 1980, month, day), time in the low 16 bits (hours, minutes, seconds / 2).
std::int64_t PackedDateTime(const QDateTime& aDateTime);

} // namespace yuf
