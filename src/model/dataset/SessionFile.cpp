// The session file: TyufDataset::store and retrieve (layout and limits in SessionFile.h).
#include "model/dataset/SessionFile.h"

#include "model/dataset/Dataset.h"
#include "model/group/GroupTypes.h"
#include "model/laps/GroupLapRace.h"
#include "model/transponder/TransponderData.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/progress/Progress.h"
#include "shared/stream/FileStreams.h"
#include "shared/stream/StreamStrings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace yuf {

namespace {

// Writes a session as one stream of sections and reads it back, including the layouts of older
// versions. Both directions pass the sections in the same order with no directory between them, so
// a field added or moved on one side shifts everything after it, and a layout change needs a
// version test in the reader. Reading checks the magic and version first, then runs one method per
// section on an object that shares the reader, the version, a memory budget and the current
// section's name. Later sections build on earlier ones, as the transponders do on the header's
// duration. A final step settles the transponder ids and the modified state.
QString tr(const char* text) { return QCoreApplication::translate("TyufDataset", text); }

// Progress calls that do nothing without a progress object.
class TProgress {
public:
    explicit TProgress(IjepProgress* p) : FProgress(p) {}
    // Null when there is no progress object; meant for calls that take the progress object
    // themselves, such as the reading of a transponder.
    IjepProgress* get() const { return FProgress; }
    void begin(std::int64_t size, std::int64_t end) const
    {
        if (FProgress)
            FProgress->beginSection(size, end);
    }
    void end() const
    {
        if (FProgress)
            FProgress->endSection();
    }
    void message(const QString& text) const
    {
        if (FProgress)
            FProgress->updateMessage(text);
    }
    void details(const QString& text) const
    {
        if (FProgress)
            FProgress->updateDetails(text);
    }
    void position(std::int64_t position) const
    {
        if (FProgress)
            FProgress->updateProgress(position);
    }
    void error(const QString& text) const
    {
        if (FProgress)
            FProgress->SetLastError(text);
    }

private:
    IjepProgress* FProgress;
};

// A section of the progress object, ended on every way out.
class TSection {
public:
    TSection(const TProgress& p, std::int64_t size, std::int64_t end) : FProgress(p) { FProgress.begin(size, end); }
    ~TSection() { FProgress.end(); }
    TSection(const TSection&) = delete;
    TSection& operator=(const TSection&) = delete;

private:
    // Only a reference is kept, so the TProgress has to outlive the section. In write and read it
    // is declared first and is therefore destroyed last.
    const TProgress& FProgress;
};

// The bytes of the file go to the sink through one reused buffer of a few MB.
constexpr std::size_t cOutputChunk = 4u << 20;

// Possession frames as one block of 4-byte records.
void writeBallData(BinaryWriter& w, const std::vector<RyufBallData>& frames)
{
    // Collects 1024 frames of 4 bytes each before handing them on, which spares a writer call per
    // frame. The block is filled exactly, because 4096 is a multiple of the record size; the test
    // for a full block relies on that.
    std::array<std::uint8_t, 4096> block{};
    std::size_t used = 0;
    for (const RyufBallData& f : frames) {
        block[used] = f.TransponderID;
        block[used + 1] = f.TeamID;
        block[used + 2] = f.Transition;
        block[used + 3] = f.BallAlive;
        used += RyufBallData::cSize;
        if (used == block.size()) {
            w.bytes(block.data(), used);
            used = 0;
        }
    }
    // The remainder, which is empty when the number of frames is a multiple of 1024. For 1500
    // frames the loop writes 1024 and this line the other 476, that is 1904 bytes.
    w.bytes(block.data(), used);
}

void readBallData(BinaryReader& r, std::vector<RyufBallData>& frames, std::size_t n)
{
    // Takes all n records in one step, so a short file is noticed before any frame is changed. The
    // caller must already have sized the vector to at least n, since the loop assigns by index and
    // does not grow it.
    const std::span<const std::uint8_t> bytes = r.take(n * RyufBallData::cSize);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = bytes.data() + i * RyufBallData::cSize;
        frames[i] = RyufBallData{p[0], p[1], p[2], p[3]};
    }
}

// A count of a section: refused when negative, beyond the fixed limit, or when that many records
// of at least minBytes could not follow (records that can be empty: at most cMaxEmptyRecords).
std::int32_t readCount(BinaryReader& r, std::size_t minBytes, std::int32_t maxCount, const char* what)
{
    const std::int32_t n = r.i32();
    if (n < 0)
        throw EStreamError(std::string("negative count of ") + what + " (" + std::to_string(n) + ")");
    // Empty records use no bytes, so the remaining file size cannot bound their number and
    // cMaxEmptyRecords steps in, even if the caller passes a larger limit.
    const std::int32_t limit = minBytes == 0 ? std::min(maxCount, cMaxEmptyRecords) : maxCount;
    if (n > limit)
        throw EStreamError(std::string("count of ") + what + " " + std::to_string(n) + " beyond the limit of " +
                           std::to_string(limit));
    // Ties the count to the bytes that are left: 1000 records of at least 12 bytes need 12000
    // more. Callers may therefore reserve memory for n records after this returns.
    if (minBytes > 0)
        r.checkCount(static_cast<std::uint64_t>(n), minBytes, what);
    return n;
}

// For sections without a fixed maximum; their count is then bounded by the remaining bytes, or by
// cMaxEmptyRecords when a record may be empty.
constexpr std::int32_t cNoLimit = std::numeric_limits<std::int32_t>::max();

// What the duration of a file's header may make (see SessionFile.h).
class TDurationBudget {
public:
    // The allowance is a fixed amount plus a share for each byte of the file, so a small file with
    // an enormous duration in its header is refused before memory is reserved for it.
    explicit TDurationBudget(std::size_t aFileSize)
        : FLeft(cDurationAllowanceBytes + cDurationBytesPerFileByte * static_cast<std::uint64_t>(aFileSize))
    {
    }
    // What a time of the header (the session's duration, the heart-rate interval) makes.
    void charge(std::uint64_t aBytes, std::int32_t aTimeInMS, const char* what)
    {
        // Charges add up over the whole load, so several amounts that would each fit can still be
        // refused together. The test comes before the subtraction because the unsigned remainder
        // would wrap round to a huge value.
        if (aBytes > FLeft)
            throw EStreamError(std::string(what) + " of " + std::to_string(aTimeInMS) +
                               " ms is more than the file holds data for");
        FLeft -= aBytes;
    }

private:
    std::uint64_t FLeft;
};

// Old sport numbers of versions 42 to 58.
TyufSports oldSport(std::int32_t value)
{
    switch (value) {
    case 0: return sportGeneric;
    case 1: return sportSoccer;
    case 2: return sportSpeedskating;
    case 3: return sportHockey;
    case 4: return sportIceHockey;
    case 5: return sportHandball;
    case 6: return sportTrack;
    // Numbers outside the table keep their low byte instead of stopping the load: 300 becomes 44.
    // checkedEnum, in contrast, refuses what it does not know.
    default: return static_cast<TyufSports>(static_cast<std::uint8_t>(value));
    }
}

template <typename E>
E checkedEnum(std::int32_t value, const char* what)
{
    // The test runs on the full 32-bit value before the cast, so a large number cannot be cut down
    // to a valid one.
    if (!enumInRange<E>(value))
        throw EStreamError(std::string("unknown ") + what + " " + std::to_string(value));
    return static_cast<E>(value);
}

} // namespace

// The writer and reader of the session file; a friend of the dataset and of the items whose
// reading the Part of the dataset takes over.
class TyufSessionFile {
public:
    using Sink = std::function<void(const std::uint8_t*, std::size_t)>;

    static void write(TyufDataset& ds, const Sink& aSink, IjepProgress* aProgress);
    static std::int32_t read(TyufDataset& ds, std::span<const std::uint8_t> aBytes, IjepProgress* aProgress);

private:
    // The reader and the progress wrapper are held by reference and must live as long as this
    // object. The budget is set from the full size of the file, not from what is left to read.
    TyufSessionFile(TyufDataset& ds, BinaryReader& r, std::int32_t v, const TProgress& p)
        : ds(ds), r(r), v(v), progress(p), budget(r.size())
    {
    }
    static void completeTeamName(TyufDataset& ds);
    static void writeHeader(TyufDataset& ds, BinaryWriter& w);

    void readHeader();
    void readPositionSettings();
    void resolveTeam();
    void readTransponders();
    void readSlotTransponders();
    void arrangeTransponders();
    void readGroups();
    void readMarkers();
    void readOldExercises();
    void readEvents();
    void readPlaylists();
    void readVideoStreams();
    void readStitchFiles();
    void readGames();
    void readBallPossession();
    void readCameras();
    void readViewerOptionSets();
    void finish();
    // Names the section for the error message that read composes. Only the pointer is kept, so
    // pass string literals.
    void at(const char* aSection) { section = aSection; }
    // A counted section: each item made by `make` reads its record, is shown to `after` and
    // joins the list.
    template <class T, class Make, class After>
    void readSection(const char* what, std::size_t minBytes, std::vector<std::unique_ptr<T>>& list, Make make,
                     After after);
    // The same, but each item joins the list before it reads, so that whatever it links to while
    // reading finds it listed.
    template <class T, class Make, class After>
    void readListedSection(const char* what, std::size_t minBytes, std::vector<std::unique_ptr<T>>& list, Make make,
                           After after);

    TyufDataset& ds;
    BinaryReader& r;
    // The file's version, which decides for each field and section whether it is present and in
    // what form.
    const std::int32_t v;
    const TProgress& progress;
    // Shared by the header and the transponders, so what the duration costs in one place is
    // missing in the other.
    TDurationBudget budget;
    const char* section = "header";
};

// ---- writing -------------------------------------------------------------------------------------

void TyufSessionFile::completeTeamName(TyufDataset& ds)
{
    // The file holds the team's name but not its id, so a session that knows only the id would
    // lose its team on storing.
    if (ds.FTeamID == 0 || !ds.FTeamName.isEmpty())
        return;
    // The tables' connection belongs to the dataset's thread (a recorder writes on a worker).
    if (!ds.IsMainThread()) {
        // On another thread the lookup is skipped and logged, and the file gets an empty name.
        ds.LogMessage(QStringLiteral("TyufDataset.store: the name of team %1 is only looked up on the dataset's thread")
                          .arg(ds.FTeamID));
        return;
    }
    // The name only completes the file: a database that cannot answer leaves it empty.
    try {
        IyufdbTeams& teams = ds.FTables.Teams();
        if (IyufdbTeam* team = teams.TeamByID(ds.FTeamID)) {
            ds.FTeamName = team->TeamName();
            return;
        }
        // The search runs only when TeamByID has no answer; the first team it finds gives the
        // name.
        teams.Find(ds.FTeamID, QString(), 0, true, QString(), dscUnknown, QString(), false);
        if (teams.GetObjectCount() > 0)
            if (IyufdbTeam* team = teams.GetObjects(0))
                ds.FTeamName = team->TeamName();
    } catch (const std::exception& e) {
        ds.LogMessage(QStringLiteral("TyufDataset.store: the name of team %1 could not be read: %2")
                          .arg(ds.FTeamID)
                          .arg(QString::fromUtf8(e.what())));
    }
}

// Writes the fields in exactly the order in which readHeader takes them for the current version.
// The values carry no tags, so the order and width of each one are the format.
void TyufSessionFile::writeHeader(TyufDataset& ds, BinaryWriter& w)
{
    w.bytes(cDATASET_FILE_MAGIC, sizeof cDATASET_FILE_MAGIC);
    w.u8(cDATASET_FILE_VERSION);
    w.i32(ds.FLastEventID);
    w.i32(ds.FLastGroupID);
    // The place of a counter that readHeader reads and drops; it has to stay so that the counters
    // after it keep their positions.
    w.i32(0);
    w.i32(ds.FLastMarkerID);
    w.i32(ds.FLastVideoStreamID);
    w.i32(ds.FLastStitchFileID);
    w.i32(ds.FLastVisualisationID);
    w.i32(ds.FLastViewerOptionID);
    w.f64(ds.FTimes.FTimestamp);
    w.i32(ds.FTimes.FSynchronisationJEPTimestamp);
    w.f64(ds.FTimes.FSynchronisationNTPTimestamp);
    w.i32(static_cast<std::int32_t>(ds.FDatabaseID));
    writeStringToStream(w, GUIDToString(ds.FDatasetGUID));
    w.u32(ds.FirstSampleTick());
    w.i32(ds.DurationInMS());
    w.boolean(ds.FSettings.FUseTelemetryIDs);
    w.i32(ds.FSettings.FSportType);
    w.i32(ds.FSettings.FNameRepresenting);
    writeStringToStream(w, ds.FExternalID);
    w.i32(ds.FSettings.FDataSource);
    w.u8(static_cast<std::uint8_t>(ds.FSettings.FPositionAlgorithm));
    w.i32(ds.FSettings.FPositionSensitivity);
    w.i32(ds.FSettings.FHeartbeatInterval);
    w.i32(ds.FSettings.FDistanceInterval);
    w.i32(ds.FSettings.FSpeedFrameInterval);
    w.boolean(ds.FSettings.FUseLastKnownRawIn3DViewer);
    w.i32(ds.FRecordingType);
    w.f64(ds.FSettings.FMaxPower);
    w.boolean(ds.FWeatherInfoReceived);
    w.i32(ds.FTemperature);
    w.i32(ds.FHumidity);
    w.f64(ds.FWindSpeed);
    w.i32(ds.FWindDirection);
    w.i32(ds.FClouds);
    w.f64(ds.FTimes.FBeginTraining);
    w.f64(ds.FTimes.FEndTraining);
    writeStringToStream(w, ds.FWeather);
    ds.FMatchInfo->writeToStream(w);
    w.i32(ds.FSettings.FAnalyzeDefID);
    // Stored so that a session whose indexes were still due for a rebuild is known as such after
    // loading.
    w.boolean(ds.IndexesNeedsToRebuild());
    // Has to come before the name is written on the next line; after it, the completed name would
    // miss this file.
    completeTeamName(ds);
    writeStringToStream(w, ds.FTeamName);
    writeStringToStream(w, ds.FTeamExternalID);
    writeStringToStream(w, ds.FTeamSystemID);
    ds.FField->writeToStream(w);
    ds.FTables.AgilityDefinitions().WriteToStream(w);
}

void TyufSessionFile::write(TyufDataset& ds, const Sink& aSink, IjepProgress* aProgress)
{
    const TProgress progress(aProgress);
    // The whole write counts to 100. The transponders get a section of their own with one step
    // each, and the sections after it continue at 92 and end at 100.
    const TSection whole(progress, 100, 0);
    BinaryWriter w(aSink, cOutputChunk);
    // Other threads may read meanwhile; the game clock's changes wait until the file is written.
    TyufDatasetReadGuard guard(ds.FLock);

    writeHeader(ds, w);

    // Counts are written as 32-bit numbers in front of their records, and the read guard held
    // above covers both, so count and list belong together.
    const auto transponders = static_cast<std::int32_t>(ds.FTransponders.size());
    w.i32(transponders);
    {
        const TSection section(progress, transponders, 90);
        for (std::int32_t i = 0; i < transponders; ++i) {
            progress.message(tr("Writing transponder %1").arg(i));
            ds.FTransponders[static_cast<std::size_t>(i)]->writeToStream(w, aProgress, false);
                    progress.position(i + 1);
        }
    }
    progress.details(QString());

    progress.message(tr("Writing groups"));
    w.i32(static_cast<std::int32_t>(ds.FGroups.size()));
    for (const auto& g : ds.FGroups) {
        // While recording, the updater may be handing laps to the group's race.
        std::unique_lock<std::recursive_mutex> race(g->RaceLock(), std::defer_lock);
        // Taken only while recording and after the dataset's lock; code that needs both should
        // keep this order. The lock object releases it at the end of each pass, also when writing
        // the group throws.
        if (ds.Recording())
            race.lock();
        g->writeToStream(w, true);
        }
    progress.position(92);

    progress.message(tr("Writing markers"));
    w.i32(static_cast<std::int32_t>(ds.FMarkers.size()));
    for (const auto& m : ds.FMarkers)
        m->writeToStream(w);
    progress.position(95);

    progress.message(tr("Writing events"));
    w.i32(static_cast<std::int32_t>(ds.FEvents.size()));
    for (const auto& e : ds.FEvents) {
        e->writeToStream(w);
        }
    // Follows the last event record, where readEvents expects it.
    w.boolean(ds.EventsModified());
    progress.position(96);

    progress.message(tr("Writing Playlists"));
    w.i32(static_cast<std::int32_t>(ds.FPlaylists.size()));
    for (const auto& p : ds.FPlaylists)
        p->writeToStream(w);
    progress.position(97);

    progress.message(tr("Writing videostream connections"));
    w.i32(static_cast<std::int32_t>(ds.FVideoStreams.size()));
    for (const auto& s : ds.FVideoStreams)
        s->writeToStream(w);
    progress.message(tr("Writing StitchFile connections"));
    w.i32(static_cast<std::int32_t>(ds.FStitchFiles.size()));
    for (const auto& s : ds.FStitchFiles)
        s->writeToStream(w);
    progress.position(98);

    // A reserved word between the stitch files and the games; the reader skips it, so it cannot be
    // left out.
    w.i32(0);

    progress.message(tr("Writing games"));
    w.i32(static_cast<std::int32_t>(ds.FGames.size()));
    for (const auto& g : ds.FGames) {
        g->writeToStream(w, false, true);
        }

    // The reader would take a frame length of 0 as 10 ms and log it, so the value is settled
    // before it goes into the file.
    if (ds.FPossession.FBallPossesionTimeFrame == 0)
        ds.FPossession.FBallPossesionTimeFrame = 10;
    w.i32(static_cast<std::int32_t>(ds.FPossession.FPlayerWithBallData.size()));
    w.i32(ds.FPossession.FBallPossesionTimeFrame);
    writeBallData(w, ds.FPossession.FPlayerWithBallData);
    w.i32(static_cast<std::int32_t>(ds.FPossession.FPlayerWithBallExternal.size()));
    w.i32(ds.FPossession.FBallPossessionExternalFramerate);
    writeBallData(w, ds.FPossession.FPlayerWithBallExternal);

    progress.message(tr("Writing camara data"));
    w.i32(static_cast<std::int32_t>(ds.FCameras.size()));
    for (std::size_t i = 0; i < ds.FCameras.size(); ++i) {
        progress.details(tr("camera %1").arg(i));
        ds.FCameras[i]->writeToStream(w);
        }
    progress.position(99);

    ds.FTimeOnIce->writeToStream(w);
    // A reserved byte which the reader skips in front of the viewer option sets.
    w.u8(0);
    w.i32(static_cast<std::int32_t>(ds.FViewerOptionSets.size()));
    for (const auto& s : ds.FViewerOptionSets)
        s->writeToStream(w);
    ds.FTimer->writeToStream(w);
    writeStringToStream(w, ds.FTimes.FGameOnGUID);
    // Hands what is still buffered to the sink. It must happen before write returns, because store
    // commits its file right afterwards.
    w.flush();
    progress.position(100);
}

// ---- reading: header -----------------------------------------------------------------------------

void TyufSessionFile::readPositionSettings()
{
    // The settings were laid out differently over the versions: the current form, one single
    // version with its own form, and older ones where each field came in at its own version. Each
    // branch must consume exactly the bytes its versions wrote, even where a value is dropped.
    if (v >= cSessionFileVersionWithPositionSettings) {
        // Read as a signed byte: 255 becomes -1 before the range test, so negative values are
        // judged as such.
        const auto algorithm = static_cast<std::int8_t>(r.u8());
        ds.FSettings.FPositionAlgorithm = checkedEnum<TyufPositionAlgorithm>(algorithm, "position algorithm");
        ds.FSettings.FPositionSensitivity = r.i32();
        // Four settings that later versions no longer store; they are read only to get past them.
        if (v < cSessionFileVersionWithoutPositionFilterSettings) {
            r.u8();
            r.i32();
            r.u8();
            r.i32();
        }
        ds.FSettings.FHeartbeatInterval = r.i32();
    } else if (v == cSessionFileVersionWithPositionAlgorithm) {
        const std::uint8_t algorithm = r.u8();
        // This version's algorithm numbers above 4 fall back to the weighted average instead of
        // stopping the load.
        ds.FSettings.FPositionAlgorithm = algorithm > 4 ? posWeightedAverage : static_cast<TyufPositionAlgorithm>(algorithm);
        r.i32();
        r.i32();
        r.i32();
        ds.FSettings.FHeartbeatInterval = r.i32();
    } else {
        if (v >= cSessionFileVersionWithPositionWord)
            r.i32();
        if (v >= cSessionFileVersionWithHeartbeatInterval)
            ds.FSettings.FHeartbeatInterval = r.i32();
        // Older files store the sensitivity on a scale ten times as large: 250 becomes 25, while 5
        // divides to 0 and is raised to 1, and 5000 is capped at 100.
        if (v >= cSessionFileVersionWithPositionSensitivity)
            ds.FSettings.FPositionSensitivity = std::clamp(r.i32() / 10, 1, 100);
    }
}

void TyufSessionFile::readHeader()
{
    // Counters for new ids. Files without them leave these fields untouched here, and the sections
    // that number their own items take over.
    if (v >= cSessionFileVersionWithItemIDs) {
        ds.FLastEventID = r.i32();
        ds.FLastGroupID = r.i32();
        r.i32();
        ds.FLastMarkerID = r.i32();
        ds.FLastVideoStreamID = r.i32();
    }
    if (v >= cSessionFileVersionWithStitchFiles)
        ds.FLastStitchFileID = r.i32();
    if (v >= cSessionFileVersionWithViewerOptionSets) {
        ds.FLastVisualisationID = r.i32();
        ds.FLastViewerOptionID = r.i32();
    }
    ds.FTimes.FTimestamp = r.f64();
    if (v >= cSessionFileVersionWithSynchronisation) {
        ds.FTimes.FSynchronisationJEPTimestamp = r.i32();
        ds.FTimes.FSynchronisationNTPTimestamp = r.f64();
    } else {
        // Without stored synchronisation the session's own timestamp serves as the reference,
        // which is why it is read before this test.
        ds.FTimes.FSynchronisationJEPTimestamp = 0;
        ds.FTimes.FSynchronisationNTPTimestamp = ds.FTimes.FTimestamp;
    }
    ds.FDatabaseID = v >= cSessionFileVersionWithDatabaseID ? r.i32() : 0;
    // A session without a database id gets one made from its timestamp, so the timestamp has to be
    // in place by now.
    if (ds.FDatabaseID == 0)
        ds.FDatabaseID = PackedDateTime(ds.Timestamp());
    if (v >= cSessionFileVersionWithDatasetGUID) {
        const QUuid guid(readStringFromStream(r));
        // A text that gives no valid GUID leaves the dataset's present GUID in place instead of
        // storing a null one.
        if (!guid.isNull())
            ds.FDatasetGUID = guid;
    }
    if (v >= cSessionFileVersionWithFirstSampleTick) {
        ds.SetFirstSampleTick(r.u32());
        ds.FTimes.FFirstSampleSet = true;
    }

    const std::int32_t duration = r.i32();
    ds.SetDurationInMS(duration);
    // The next calculation divides by this value, so zero or less is replaced first.
    if (ds.FPossession.FBallPossesionTimeFrame <= 0)
        ds.FPossession.FBallPossesionTimeFrame = 10;
    // One frame more than the whole intervals, so that the last moment has one too: 60000 ms in
    // frames of 10 ms gives 6001 frames, or 24004 bytes. A strongly negative duration gives none.
    const std::int64_t frames = std::max<std::int64_t>(0, duration / ds.FPossession.FBallPossesionTimeFrame + 1);
    // Charged before the vector is made; the other order would reserve the memory first and refuse
    // the file afterwards.
    budget.charge(static_cast<std::uint64_t>(frames) * RyufBallData::cSize, duration, "the session's duration");
    ds.FPossession.FPlayerWithBallData.assign(static_cast<std::size_t>(frames), RyufBallData{});

    ds.FSettings.FUseTelemetryIDs = v >= cSessionFileVersionWithTelemetryIDs ? r.boolean() : false;
    if (v >= cSessionFileVersionWithSportType) {
        // A number this program does not know is kept as it stands (as the field keeps its own).
        const std::int32_t sport = r.i32();
        ds.SetSportType(v < cSessionFileVersionWithCurrentSportNumbers
                            ? oldSport(sport)
                            : static_cast<TyufSports>(static_cast<std::uint8_t>(sport)));
    } else {
        // Files that do not name a sport take it from the client's configuration, as the name
        // representation does below, so the same file can load differently on two installations.
        ds.SetSportType(ClientConfig().Sport());
    }
    ds.FSettings.FNameRepresenting = v >= cSessionFileVersionWithNameRepresentation
                               ? checkedEnum<TyufNameRepresenting>(r.i32(), "name representation")
                               : ClientConfig().NameRepresenting();
    if (v >= cSessionFileVersionWithExternalID)
        ds.FExternalID = readStringFromStream(r);
    ds.FSettings.FDataSource = v >= cSessionFileVersionWithDataSource ? checkedEnum<TyufDataSource>(r.i32(), "data source") : dscJEP;
    readPositionSettings();
    if (v >= cSessionFileVersionWithDistanceInterval)
        ds.FSettings.FDistanceInterval = r.i32();
    if (v >= cSessionFileVersionWithSpeedFrameInterval)
        ds.FSettings.FSpeedFrameInterval = r.i32();
    if (v >= cSessionFileVersionWithLastKnownRawIn3DViewer)
        ds.FSettings.FUseLastKnownRawIn3DViewer = r.boolean();
    if (v >= cSessionFileVersionWithRecordingType)
        ds.FRecordingType = r.i32();
    ds.FSettings.FMaxPower = v >= cSessionFileVersionWithMaxPower ? r.f64() : 50.0;
    if (v >= cSessionFileVersionWithWeatherInfo) {
        ds.FWeatherInfoReceived = r.boolean();
        ds.FTemperature = r.i32();
        ds.FHumidity = r.i32();
    }
    if (v >= cSessionFileVersionWithWind) {
        ds.FWindSpeed = r.f64();
        ds.FWindDirection = r.i32();
        ds.FClouds = r.i32();
    }
    if (v >= cSessionFileVersionWithTrainingTimes) {
        ds.FTimes.FBeginTraining = r.f64();
        ds.FTimes.FEndTraining = r.f64();
        ds.FWeather = readStringFromStream(r);
    }
    if (v >= cSessionFileVersionWithMatchInfo)
        ds.FMatchInfo->readFromStream(r);
    if (v >= cSessionFileVersionWithAnalyzeDefID)
        ds.SetAnalyzeDefID(r.i32());
    // Only versions in this span have the list. Its records have no use now but must be read field
    // by field, since a string's length is known only from the string itself.
    if (v >= cSessionFileVersionWithOldSettings && v < cSessionFileVersionWithoutOldSettings) {
        const std::int32_t n = readCount(r, 8 + 8 + 4, cNoLimit, "old settings");
        for (std::int32_t i = 0; i < n; ++i) {
            r.f64();
            r.f64();
            readStringFromStream(r);
        }
    }

    // Zero means not set. It is replaced before the charge and the weights below, which both
    // depend on the final value; a negative interval is charged as 0.
    if (ds.FSettings.FHeartbeatInterval == 0)
        ds.FSettings.FHeartbeatInterval = ClientConfig().CalcHeartbeatInterval();
    // One weight per ms of the heart-rate interval.
    budget.charge(static_cast<std::uint64_t>(std::max(0, ds.FSettings.FHeartbeatInterval)) * sizeof(double),
                  ds.FSettings.FHeartbeatInterval, "heart-rate interval");
    progress.position(static_cast<std::int64_t>(r.pos()));
    ds.preCalculateHeartbeatWeights();
    ds.preCalculateAccelerometerWeights();
    progress.position(static_cast<std::int64_t>(r.pos()));

    // Files from before this flag are taken as needing new indexes.
    ds.SetIndexesNeedsToRebuild(v >= cSessionFileVersionWithIndexRebuildFlag ? r.boolean() : true);
    if (v >= cSessionFileVersionWithTeam) {
        // The file does not store the id; resolveTeam looks for it once the name, external id and
        // system id have been read.
        ds.FTeamID = 0;
        ds.FTeamName = readStringFromStream(r);
        ds.FTeamExternalID = v >= cSessionFileVersionWithTeamExternalID ? readStringFromStream(r) : QString();
        if (v >= cSessionFileVersionWithTeamSystemID)
            ds.FTeamSystemID = readStringFromStream(r);
        resolveTeam();
    }
    if (v >= cSessionFileVersionWithFieldDefinition) {
        at("field definition");
        ds.FField->readFromStream(r);
    }
    if (v >= cSessionFileVersionWithAgilityDefinitions) {
        at("agility definitions");
        ds.FTables.AgilityDefinitions().ReadFromStream(r);
    }
    progress.position(static_cast<std::int64_t>(r.pos()));
}

void TyufSessionFile::resolveTeam()
{
    // The team only links the session to the database: a database that cannot answer leaves it 0.
    try {
        // Tries the keys one after the other and stops at the first that gives an id: the name,
        // the system id, then the external id together with the data source. Each later step tests
        // FTeamID for 0, so their order decides which team wins when the keys disagree.
        IyufdbTeams& teams = ds.FTables.Teams();
        auto first = [&teams]() { return teams.GetObjectCount() > 0 ? teams.GetObjects(0) : nullptr; };
        if (!ds.FTeamName.isEmpty()) {
            teams.Find(0, ds.FTeamName, 0, false, QString(), dscUnknown, QString(), true);
            if (IyufdbTeam* team = first()) {
                ds.FTeamID = team->ID();
                // The database's system id replaces the one from the file, because the match was
                // made on another key.
                ds.SetTeamSystemID(team->SystemID());
            }
        }
        if (ds.FTeamID == 0 && !ds.FTeamSystemID.isEmpty()) {
            teams.Find(0, QString(), 0, false, ds.FTeamSystemID, dscUnknown, QString(), false);
            if (IyufdbTeam* team = first())
                ds.FTeamID = team->ID();
        }
        if (ds.FTeamID == 0 && !ds.FTeamExternalID.isEmpty() && ds.FSettings.FDataSource != dscUnknown) {
            teams.Find(0, QString(), 0, false, QString(), ds.FSettings.FDataSource, ds.FTeamExternalID, false);
            if (IyufdbTeam* team = first()) {
                ds.FTeamID = team->ID();
                ds.SetTeamSystemID(team->SystemID());
            }
        }
        // Loading can add a team to the database, but only when the file gives both a name and an
        // external id; with one of them alone the session stays without a team.
        if (ds.FTeamID == 0 && !ds.FTeamName.isEmpty() && !ds.FTeamExternalID.isEmpty()) {
            if (IyufdbTeam* team = teams.AddObject()) {
                team->SetTeamName(ds.FTeamName);
                team->SetExternalID(ds.FTeamExternalID);
                team->SetDatasource(ds.FSettings.FDataSource);
                team->SetActive(true);
                teams.Save(*team);
                ds.FTeamID = team->ID();
            }
        }
    } catch (const std::exception& e) {
        // The failure may come after an id was already set, so it is put back to 0 and loading
        // continues.
        ds.FTeamID = 0;
        ds.LogMessage(QStringLiteral("TyufDataset.retrieve: the team \"%1\" could not be found or added: %2")
                          .arg(ds.FTeamName, QString::fromUtf8(e.what())));
    }
}

// ---- reading: transponders -----------------------------------------------------------------------

void TyufSessionFile::readTransponders()
{
    at("transponders");
    // Before 77 the layout has 100 slots whatever count versions from 15 on store in front of them.
    std::int32_t count = cMaxTransponderID;
    if (v >= cSessionFileVersionWithTransponderCount)
        count = readCount(r, 1, cMaxTransponderID, "transponders");
    else if (v >= cSessionFileVersionWithSlotCountWord)
        r.i32();
    // Records join the list one at a time, and their indexes count from its present size, so it
    // has to be empty first.
    ds.clearTransponderList();
    // Old layouts rebuild indexes over the whole session for every transponder.
    const std::uint64_t sessionSlots = static_cast<std::uint64_t>(std::max(0, ds.DurationInMS())) / 100 + 1;
    // Charged once per transponder: the oldest records need all indexes of the session made anew,
    // later ones only the accelerometer index, and the newest nothing. A session of 60000 ms
    // counts as 601 slots.
    const std::uint64_t perTransponder =
        v < TyufTransponderData::cRecordVersionWithSlotEnergy           ? sessionSlots * cRebuiltIndexBytesPerSlot
        : v < TyufTransponderData::cRecordVersionWithAccelerometerIndex ? sessionSlots * cAccelerometerIndexBytesPerSlot
                                                                        : 0;
    // Reads one record and returns its place in the list. The budget is charged before the object
    // exists, so the transponder that goes too far is refused before it reserves its memory.
    auto readOne = [&](std::int32_t tpid, bool slotLayout) {
        budget.charge(perTransponder, ds.DurationInMS(), "the session's duration");
        auto t = std::make_unique<TyufTransponderData>(&ds, false);
        const auto index = static_cast<std::int32_t>(ds.FTransponders.size());
        t->SetTPIndex(index);
        // In the slot layout the slot number is the id, and it is set together with the vest id
        // before the record is read.
        if (slotLayout) {
            t->SetTPid(tpid);
            t->SetVestID(QString::number(tpid));
        }
        t->readFromStream(r, v, progress.get());
        // Locked only for joining the list, so other threads can work while the long record is
        // read, and they find no half-read transponder.
        TyufDatasetWriteGuard guard(ds.FLock);
        ds.FTransponders.push_back(std::move(t));
        return index;
    };

    if (v >= cSessionFileVersionWithTransponderCount) {
        ds.FAntennas.FMaxTransponderID = 0;
        for (std::int32_t n = 0; n < count; ++n) {
            progress.message(tr("loading transponder %1").arg(n));
            readOne(0, false);
            const std::int32_t tpid = ds.FTransponders.back()->TPid();
            // An id outside the range does not raise the maximum; arrangeTransponders gives such
            // transponders numbers above it.
            if (tpid >= 0 && tpid < cMaxTransponderID)
                ds.FAntennas.FMaxTransponderID = std::max(ds.FAntennas.FMaxTransponderID, tpid);
            progress.position(static_cast<std::int64_t>(r.pos()));
        }
        // Needs all records, because new ids may only start above the highest id in the whole
        // file.
        arrangeTransponders();
    } else {
        // Each slot begins with a byte that tells whether a record follows. With slots 3 and 7 in
        // use, their transponders get the indexes 0 and 1. This layout is not sorted afterwards,
        // so the table entries made here stay right.
        for (std::int32_t s = 0; s < cMaxTransponderID; ++s) {
            if (r.u8() != 0) {
                progress.message(tr("loading transponder %1").arg(s));
                const std::int32_t index = readOne(s, true);
                // The guard inside readOne has ended by now, so the lock is taken a second time
                // and not nested.
                TyufDatasetWriteGuard guard(ds.FLock);
                ds.FAntennas.FTransponderIDToIndex[static_cast<std::size_t>(s)] = index;
                ds.FAntennas.FMaxTransponderID = std::max(ds.FAntennas.FMaxTransponderID, s);
            }
            progress.position(static_cast<std::int64_t>(r.pos()));
        }
    }
}

// Distinct ids, the order of the vest ids, the id table and the antenna map.
void TyufSessionFile::arrangeTransponders()
{
    std::vector<QString> unmapped;
    {
        TyufDatasetWriteGuard guard(ds.FLock);
        // A TPid outside 0..99 counts as taken: the transponder gets a new id, and the ids are
        // numbered afresh at the end.
        std::array<bool, cMaxTransponderID> seen{};
        for (auto& t : ds.FTransponders) {
            const std::int32_t id = t->TPid();
            if (id >= 0 && id < cMaxTransponderID && !seen[static_cast<std::size_t>(id)]) {
                seen[static_cast<std::size_t>(id)] = true;
                continue;
            }
            // The first transponder with an id keeps it. With ids 5, 5 and 130 the maximum is 5,
            // so the second gets 6 and the third 7. Numbers above the maximum cannot meet an id
            // that comes later in the list.
            const std::int32_t fresh = ++ds.FAntennas.FMaxTransponderID;
            t->SetTPid(fresh);
            if (fresh < cMaxTransponderID)
                seen[static_cast<std::size_t>(fresh)] = true;
        }
        // Stable, so transponders with equal vest ids keep the order of the file. The indexes
        // given while reading no longer hold after this, hence the loop that sets them again.
        std::stable_sort(ds.FTransponders.begin(), ds.FTransponders.end(),
                         [](const auto& a, const auto& b) { return VestIDLess(a->VestID(), b->VestID()); });
        for (std::size_t i = 0; i < ds.FTransponders.size(); ++i) {
            TyufTransponderData& t = *ds.FTransponders[i];
            const auto index = static_cast<std::int32_t>(i);
            t.SetTPIndex(index);
            const std::int32_t tpid = t.TPid();
            if (tpid >= 0 && tpid < cMaxTransponderID)
                ds.FAntennas.FTransponderIDToIndex[static_cast<std::size_t>(tpid)] = index;
            const std::uint16_t antennas[4] = {t.Antenna1ID(), t.Antenna2ID(), t.Antenna3ID(), t.Antenna4ID()};
            for (std::uint8_t k = 0; k < 4; ++k) {
                std::int32_t entry = antennas[k];
                // An entry below 20 counts as no antenna. The first antenna then gets a number
                // made from the transponder's id, such as 701 for id 7; the other three are left
                // out.
                if (entry < 20) {
                    if (k > 0)
                        continue;
                    entry = tpid * 100 + 1;
                }
                if (entry < 0 || entry >= cAntennaMapSize) {
                    unmapped.push_back(QString::number(entry));
                    continue;
                }
                // When two transponders name the same antenna, the later one in vest order takes
                // the entry. Antennas are numbered from 1 here, while k counts from 0.
                RyufAntennaRec& rec = ds.FAntennas.FAntennaToTransponderID[static_cast<std::size_t>(entry)];
                rec.TPIndex = static_cast<std::int16_t>(index);
                rec.AntennaIndex = static_cast<std::uint8_t>(k + 1);
            }
        }
    }
    // All rejected numbers go into one message, written after the lock has been released.
    if (!unmapped.empty())
        ds.LogMessage(QStringLiteral("TyufDataset.retrieve: antenna ids %1 lie outside 0..%2 and are not mapped")
                          .arg(QStringList(unmapped.begin(), unmapped.end()).join(QStringLiteral(", ")))
                          .arg(cAntennaMapSize - 1));
}

// ---- reading: the other sections -----------------------------------------------------------------

template <class T, class Make, class After>
void TyufSessionFile::readSection(const char* what, std::size_t minBytes, std::vector<std::unique_ptr<T>>& list,
                                  Make make, After after)
{
    at(what);
    const std::int32_t n = readCount(r, minBytes, cNoLimit, what);
    for (std::int32_t i = 0; i < n; ++i) {
        // Until it joins the list the item belongs to this loop alone, so if reading or `after`
        // throws, it is freed and the list holds only complete items.
        std::unique_ptr<T> item = make();
        item->readFromStream(r, v);
        after(*item);
        {
            TyufDatasetWriteGuard guard(ds.FLock);
            list.push_back(std::move(item));
        }
        progress.position(static_cast<std::int64_t>(r.pos()));
    }
}

template <class T, class Make, class After>
void TyufSessionFile::readListedSection(const char* what, std::size_t minBytes,
                                        std::vector<std::unique_ptr<T>>& list, Make make, After after)
{
    at(what);
    const std::int32_t n = readCount(r, minBytes, cNoLimit, what);
    for (std::int32_t i = 0; i < n; ++i) {
        T* item = nullptr;
        {
            std::unique_ptr<T> made = make();
            TyufDatasetWriteGuard guard(ds.FLock);
            list.push_back(std::move(made));
            // The address stays valid when the list grows, since the vector moves its owning
            // pointers and not the items. Unlike in readSection, an item whose reading fails
            // remains in the list.
            item = list.back().get();
        }
        // Runs without the lock, so the item is visible to other threads while it is still being
        // filled.
        item->readFromStream(r, v);
        after(*item);
        progress.position(static_cast<std::int64_t>(r.pos()));
    }
}

void TyufSessionFile::readGroups()
{
    progress.message(tr("Read groups"));
    progress.details(QString());
    // The counter from the header is dropped and both are found again from the groups themselves.
    // Parts count from 1000 and other groups from 0, so the two kinds keep separate numbers.
    ds.FLastGroupPartID = 1000;
    ds.FLastGroupID = 0;
    std::int32_t lastPart = 1000;
    std::int32_t lastGroup = 0;
    readListedSection(
        "groups", v < cGroupVersionWithRecord ? 0 : 9, ds.FGroups,
        [this] {
            // Records without ids are numbered in file order: 1, 2, 3.
            if (v < cSessionFileVersionWithItemIDs)
                ++ds.FLastGroupID;
            return std::make_unique<TyufGroup>(&ds, ds.FLastGroupID, gtGroup);
        },
        [&](TyufGroup& g) {
            // Each group raises only the counter of its own kind: groups 1 and 2 with a part 1003
            // end in 2 and 1003.
            std::int32_t& last = g.GroupType() == gtPart ? lastPart : lastGroup;
            last = std::max(last, g.ID());
        });
    ds.FLastGroupID = lastGroup;
    ds.FLastGroupPartID = lastPart;
}

void TyufSessionFile::readMarkers()
{
    at("markers");
    const std::int32_t n = readCount(r, TyufMarker::minRecordSize(v), cNoLimit, "markers");
    // One object reads all the records; addMarker then makes the real marker and its remaining
    // fields are copied over, with the id from the record replacing the one it was given.
    TyufMarker scratch(&ds, -1, QString());
    // Adding a marker advances the counter; the file's own counter (or the highest id) holds.
    std::int32_t last = ds.FLastMarkerID;
    for (std::int32_t i = 0; i < n; ++i) {
        scratch.readFromStream(r, v);
        if (v < cSessionFileVersionWithItemIDs)
            scratch.FID = ++last;
        TyufMarker* m = ds.addMarker(scratch.TimeposInMS(), QString(), mktNormal, 0, QString());
        m->FDescription = scratch.FDescription;
        m->FSymbol = scratch.FSymbol;
        m->FID = scratch.FID;
        m->FMarkerType = scratch.FMarkerType;
        last = std::max(last, scratch.FID);
        // Undoes the advance made by addMarker. With a counter of 12 in the header and markers 3
        // and 15 the result is 15; with 3 and 7 it remains 12.
        ds.FLastMarkerID = last;
        progress.position(static_cast<std::int64_t>(r.pos()));
    }
}

void TyufSessionFile::readOldExercises()
{
    if (v < cSessionFileVersionWithOldExercises || v >= cSessionFileVersionWithoutOldExercises)
        return;
    at("old exercises");
    const std::int32_t n =
        readCount(r, 4 + 4 + 12 + 13 + (v >= cSessionFileVersionWithExerciseParent ? 4 : 0), cNoLimit, "old exercises");
    // The count has been checked against the remaining bytes, so this vector cannot be made far
    // larger than the file supports.
    std::vector<RyufExercise> exercises(static_cast<std::size_t>(n));
    for (RyufExercise& e : exercises)
        e.readFromStream(r, v);
    // All records are read before any game is made, because a child may stand before its parent.
    // Those with parent -1 become games, and their children become parts of these games.
    for (const RyufExercise& e : exercises) {
        if (e.Parent != -1)
            continue;
        TyufGame* g = nullptr;
        {
            // Listed before its team and parts are added, as in readGames, so that whatever they
            // link to finds the game.
            auto game = std::make_unique<TyufGame>(&ds, ds.FLastGameID + 1, gameExercise);
            TyufDatasetWriteGuard guard(ds.FLock);
            ds.FGames.push_back(std::move(game));
            g = ds.FGames.back().get();
        }
        g->FGameName = e.Description;
        g->SetBeginTimeInMS(e.BeginInMS);
        g->SetEndTimeInMS(e.EndInMS);
        if (TyufGroup* team = g->AddTeam(tr("Members"))) {
            TyufTransponderIdSet members;
            for (std::int32_t id = 0; id < cMaxTransponderID; ++id)
                if (e.Members.contains(id))
                    members.include(id);
            team->setMemberSet(members);
        }
        for (const RyufExercise& child : exercises)
            if (child.Parent == e.ID)
                g->AddPart(child.Description, -1, child.BeginInMS, child.EndInMS, false);
        ds.FLastGameID = std::max(ds.FLastGameID, g->ID());
    }
}

void TyufSessionFile::readEvents()
{
    if (v < cSessionFileVersionWithEvents)
        return;
    readSection(
        "events", TyufEvent::minRecordSize(v), ds.FEvents, [this] { return std::make_unique<TyufEvent>(&ds, -1); },
        [](TyufEvent&) {});
    // The flag lies behind the events, so it can be read only now; older files count as
    // unmodified.
    ds.SetEventsModified(v >= cSessionFileVersionWithEventsModifiedFlag ? r.boolean() : false);
}

void TyufSessionFile::readPlaylists()
{
    ds.ClearPlayList();
    ds.FLastPlaylistID = 0;
    if (v < cSessionFileVersionWithPlaylists)
        return;
    at("playlists");
    const std::int32_t n = readCount(r, 12, cNoLimit, "playlists");
    for (std::int32_t i = 0; i < n; ++i) {
        auto p = std::make_unique<TyufPlayList>(&ds, -1, -1);
        // Reading can link the playlist to its parent before it fails. The object is freed as the
        // exception leaves, so the links must go first, or a parent would keep a pointer to freed
        // memory.
        try {
            p->readFromStream(r, v);
        } catch (...) {
            // It may have joined its parent already.
            ds.FPlayListRoot->RemoveChild(p.get());
            for (const auto& other : ds.FPlaylists)
                other->RemoveChild(p.get());
            throw;
        }
        ds.FLastPlaylistID = std::max(ds.FLastPlaylistID, p->ID());
        TyufDatasetWriteGuard guard(ds.FLock);
        ds.FPlaylists.push_back(std::move(p));
    }
}

void TyufSessionFile::readVideoStreams()
{
    if (v < cSessionFileVersionWithVideoStreams)
        return;
    readSection(
        "video streams", 12, ds.FVideoStreams, [this] { return std::make_unique<TyufVideoStream>(&ds, -1); },
        [this](TyufVideoStream& s) {
            // Older files have no ids, so each stream takes the next number; otherwise the counter
            // is only raised to the highest id met.
            if (v < cSessionFileVersionWithItemIDs)
                s.SetID(++ds.FLastVideoStreamID);
            ds.FLastVideoStreamID = std::max(ds.FLastVideoStreamID, s.ID());
        });
}

void TyufSessionFile::readStitchFiles()
{
    if (v < cSessionFileVersionWithStitchFiles)
        return;
    readSection(
        "stitch files", 20, ds.FStitchFiles, [this] { return std::make_unique<TyufStitchFile>(&ds, -1); },
        [](TyufStitchFile&) {});
}

void TyufSessionFile::readGames()
{
    if (v < cSessionFileVersionWithGames)
        return;
    // Listed before they read: the groups a game makes for its parts always find their game.
    readListedSection(
        "games", 8, ds.FGames, [this] { return std::make_unique<TyufGame>(&ds, ds.FLastGameID + 1, gameNone); },
        [this](TyufGame& g) { ds.FLastGameID = std::max(ds.FLastGameID, g.ID()); });
}

void TyufSessionFile::readBallPossession()
{
    if (v >= cSessionFileVersionWithPossessionFrames) {
        at("possession frames");
        const auto n = static_cast<std::size_t>(readCount(r, RyufBallData::cSize, cNoLimit, "possession frames"));
        std::int32_t frame = r.i32();
        if (frame <= 0) {
            ds.LogMessage(QStringLiteral("TyufDataset.retrieve: possession frames of %1 ms taken as 10 ms").arg(frame));
            frame = 10;
        }
        ds.FPossession.FBallPossesionTimeFrame = frame;
        // The vector already has the length the header's duration calls for. It grows for a longer
        // list but does not shrink for a shorter one, whose missing frames keep their default
        // values.
        if (ds.FPossession.FPlayerWithBallData.size() < n)
            ds.FPossession.FPlayerWithBallData.resize(n);
        readBallData(r, ds.FPossession.FPlayerWithBallData, n);
    }
    if (v >= cSessionFileVersionWithExternalPossession) {
        at("external possession frames");
        const auto n =
            static_cast<std::size_t>(readCount(r, RyufBallData::cSize, cNoLimit, "external possession frames"));
        ds.FPossession.FBallPossessionExternalFramerate = r.i32();
        ds.FPossession.FPlayerWithBallExternal.assign(n, RyufBallData{});
        readBallData(r, ds.FPossession.FPlayerWithBallExternal, n);
    }
}

void TyufSessionFile::readCameras()
{
    if (v < cSessionFileVersionWithCameras)
        return;
    readListedSection(
        "cameras", 21, ds.FCameras,
        [this] {
            auto camera = std::make_unique<TyufCamera>(&ds, 255);
            // The camera is not listed yet at this point, so the size plus one numbers them 1, 2,
            // 3.
            camera->SetID(static_cast<std::int32_t>(ds.FCameras.size()) + 1);
            return camera;
        },
        [](TyufCamera&) {});
}

void TyufSessionFile::readViewerOptionSets()
{
    if (v < cSessionFileVersionWithViewerOptionSets)
        return;
    readSection(
        "viewer option sets", 16, ds.FViewerOptionSets,
        [this] { return std::make_unique<TyufViewerOptionSet>(&ds, 0); }, [](TyufViewerOptionSet&) {});
}

void TyufSessionFile::finish()
{
    // Transponder ids start at 1 and stay within the sets' range.
    bool rebuild = false;
    {
        TyufDatasetReadGuard guard(ds.FLock);
        // Id 0 passes arrangeTransponders and can also come from the slot layout, and new ids
        // there can reach 100 or more. One id outside 1..99 is enough to have them all numbered
        // again.
        for (const auto& t : ds.FTransponders)
            rebuild = rebuild || t->TPid() < 1 || t->TPid() >= cMaxTransponderID;
    }
    if (rebuild)
        ds.RebuildTransponderIDs();
    // Also clears a modified state left from reading, except for files older than the index flag,
    // which count as modified.
    ds.SetModified(v < cSessionFileVersionWithIndexRebuildFlag);
    // Overrides the flag taken from the header, and so has to come after it.
    if (v < TyufTransponderData::cRecordVersionWithIntegerSlots)
        ds.SetIndexesNeedsToRebuild(true);
}

std::int32_t TyufSessionFile::read(TyufDataset& ds, std::span<const std::uint8_t> aBytes, IjepProgress* aProgress)
{
    const TProgress progress(aProgress);
    progress.message(tr("loading dataset..."));
    // Progress is counted in bytes of the file, which is why the sections report the reader's
    // position.
    const TSection whole(progress, static_cast<std::int64_t>(aBytes.size()), 0);
    BinaryReader r(aBytes);
    if (aBytes.size() >= sizeof cDATASET_FILE_MAGIC + 1)
        ds.FStoredVersion = aBytes[sizeof cDATASET_FILE_MAGIC];
    // A foreign file and a newer version end in a result code with a message for the user, before
    // any section is read. Damaged content met later ends in an exception instead.
    if (aBytes.size() < sizeof cDATASET_FILE_MAGIC ||
        std::memcmp(aBytes.data(), cDATASET_FILE_MAGIC, sizeof cDATASET_FILE_MAGIC) != 0) {
        progress.error(tr("The file you try to load is not an yuf-file. File can not be loaded"));
        return rtrNoSessionFile;
    }
    r.skip(sizeof cDATASET_FILE_MAGIC);
    const std::int32_t v = r.u8();
    if (v > cDATASET_FILE_VERSION) {
        progress.error(tr("You try to load a file which is created with a newer version. Please update your version"));
        return rtrNewerVersion;
    }

    // Made outside the try block so that the handler can still ask it for the section that failed.
    TyufSessionFile f(ds, r, v, progress);
    try {
        if (v < cSessionFileFirstVersion)
            throw EStreamError("unknown file version 0");
        f.readHeader();
        f.readTransponders();
        f.readGroups();
        f.readMarkers();
        f.readOldExercises();
        f.readEvents();
        f.readPlaylists();
        f.readVideoStreams();
        // Files from before custom descriptions get default ones for all items, which takes the
        // complete playlists.
        if (v < cSessionFileVersionWithPlaylistItemCustomDescription)
            ds.FPlayListRoot->SetItemsDefaultDescription();
        f.readStitchFiles();
        if (v >= cSessionFileVersionWithReservedWord) {
            f.at("reserved word");
            r.i32();
        }
        f.readGames();
        ds.RecalculatePartsRestTime();
        f.readBallPossession();
        if (v >= cSessionFileVersionWithMarkerTypes && ds.FField->TrackTeamPursuit()) {
            TyufDatasetReadGuard guard(ds.FLock);
            for (const auto& g : ds.FGroups)
                TyufGroupLapRace::OnAfterLoadDataSet(*g);
        }
        f.readCameras();
        if (v >= cSessionFileVersionWithGameClock) {
            f.at("game clock");
            ds.FTimeOnIce->readFromStream(r, v);
        }
        if (v >= cSessionFileVersionWithReservedByte)
            r.u8();
        f.readViewerOptionSets();
        if (v >= cSessionFileVersionWithWallClockTable) {
            f.at("wall-clock table");
            ds.FTimer->readFromStream(r, v);
        }
        if (v >= cSessionFileVersionWithGameOnGUID) {
            f.at("GameOn GUID");
            ds.FTimes.FGameOnGUID = readStringFromStream(r);
        }
    } catch (const EStreamError& e) {
        // Adds file, version, section and byte position to the bare message. A part without its
        // own at() call appears under the previous name, such as the reserved byte under the game
        // clock. Other kinds of exception pass through unchanged.
        throw EStreamError(QStringLiteral("Session file \"%1\" (version %2), %3 at byte %4: %5")
                               .arg(ds.FFilename)
                               .arg(v)
                               .arg(QString::fromLatin1(f.section))
                               .arg(r.pos())
                               .arg(QString::fromUtf8(e.what()))
                               .toStdString());
    }
    // Reached only after all sections were read; a load that threw skips it and keeps the ids as
    // they were.
    f.finish();
    return rtrLoaded;
}

// ---- the dataset's entry points ------------------------------------------------------------------

namespace {

// Loading is set while a file is read; afterwards the dataset is initialised, whatever happened.
class TLoading {
public:
    explicit TLoading(TyufDataset& ds) : FDataset(ds) { FDataset.SetLoading(true); }
    ~TLoading()
    {
        // Runs on early returns and exceptions too, so after a failed load the dataset counts as
        // initialized while holding only what was read until then.
        FDataset.SetLoading(false);
        FDataset.SetInitialized(true);
    }
    TLoading(const TLoading&) = delete;
    TLoading& operator=(const TLoading&) = delete;

private:
    TyufDataset& FDataset;
};

} // namespace

void TyufDataset::storeToSink(const std::function<void(const std::uint8_t*, std::size_t)>& aSink,
                              IjepProgress* aProgress)
{
    // Leaves the file name, stored version and modified state alone, so a session written to a
    // sink still counts as unsaved if it did before.
    TyufSessionFile::write(*this, aSink, aProgress);
}

void TyufDataset::store(const QString& aFileName, IjepProgress* aProgress)
{
    FFilename = aFileName;
    TyufFileReplacement file(aFileName, TyufFileReplacement::Access::Keep, true);
    TyufSessionFile::write(*this, [&file](const std::uint8_t* data, std::size_t n) { file.write(data, n); },
                           aProgress);
    // Reached only when the whole session was written. If writing throws, the stored version and
    // the modified state below keep their old values, though the new file name stays.
    file.commit();
    FStoredVersion = cDATASET_FILE_VERSION;
    SetModified(false);
}

std::int32_t TyufDataset::retrieveFromBytes(std::span<const std::uint8_t> aBytes, IjepProgress* aProgress)
{
    const TLoading loading(*this);
    // The file name is not set here, so a read error names whatever file the dataset had before.
    return TyufSessionFile::read(*this, aBytes, aProgress);
}

std::int32_t TyufDataset::retrieve(const QString& aFileName, IjepProgress* aProgress)
{
    const TLoading loading(*this);
    // Set before the file is looked for, so that errors can name it; it stays even if loading
    // fails.
    FFilename = aFileName;
    if (!QFileInfo::exists(aFileName)) {
        TProgress(aProgress).error(tr("The file you try to load doesn't exists"));
        return rtrFileMissing;
    }
    // The reader works directly on these bytes, so the mapping must last until read returns.
    const TyufMappedFile file(aFileName);
    return TyufSessionFile::read(*this, file.bytes(), aProgress);
}

} // namespace yuf
