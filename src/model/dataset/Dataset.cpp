// Construction and destruction of the dataset, its settings and properties, weight tables and
// statistics.
#include "model/dataset/Dataset.h"

#include "model/field/FieldFiles.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/db/Query.h"
#include "shared/log/Logger.h"
#include "shared/types/MathSupport.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QTime>

#include <cmath>

namespace yuf {

// Worked example: 5 March 2024, 14:30:10 gives date (44 << 9) | (3 << 5) | 5 = 22629 and time (14
// << 11) | (30 << 5) | 5 = 29637, so the result is 22629 * 65536 + 29637 = 1483043781. Because the
// year sits in the highest bits and the seconds in the lowest, a later moment gives a larger
// unsigned 32-bit value.
std::int64_t PackedDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    const std::uint32_t date = (std::uint32_t(d.year() - 1980) << 9) | (std::uint32_t(d.month()) << 5) | std::uint32_t(d.day());
    // Seconds are halved to fit five bits, so :30 and :31 both store 15 and two moments within
    // such a pair give the same number.
    const std::uint32_t time = (std::uint32_t(t.hour()) << 11) | (std::uint32_t(t.minute()) << 5) | std::uint32_t(t.second() / 2);
    // Going through int32 keeps the value equal to what GetDtsID returns after its own narrowing.
    // From 2044 on the year offset reaches 64, which sets the top bit, and the result is negative.
    return static_cast<std::int32_t>((date << 16) | time);
}

// ---- construction and destruction ----------------------------------------------------------------

TyufDataset::TyufDataset(TyufDatabase* aDatabase)
    : TNotifyObject(nullptr), FTables(aDatabase), FTimes(this, DaysFromDateTime(QDateTime::currentDateTime())),
      FSettings(*this), FSelectionAndPlayback(*this), FAntennas(*this), FLive(*this)
{
    // A QObject belongs to the thread that creates it, so the thread constructing the dataset is
    // the one that queued notices run on. It has to exist before the first notice is raised
    // further down.
    FNotifier = std::make_unique<QObject>();

    FLoading = false;
    FLive.SetLostConnection(false);
    FTeamID = 0;

    FHumidity = -1;
    FTemperature = 0;
    FWeather.clear();
    FClouds = -1;
    FWindSpeed = -1.0;
    FWindDirection = -1;
    FWeatherInfoReceived = false;

    // The companions made here and below receive a pointer to a dataset that is still being built:
    // FPositions and FMatchInfo are null until the end of this constructor.
    FField = std::make_unique<TyufField>(this);
    FFieldDefinitionFile.clear();


    FPlayListRoot = std::make_unique<TyufPlayList>(this, 0, -1);
    FTimeOnIce = std::make_unique<TyufTimeOnIce>(this);
    FTimer = std::make_unique<TyufTimeRecorder>(this);
    FLastPlaylistID = FLastMarkerID = FLastGameID = FLastEventID = FLastGroupID = 0;
    FLastVisualisationID = FLastVideoStreamID = FLastStitchFileID = FLastViewerOptionID = 0;
    FLastGroupPartID = 1000;

    // The creation moment; session time 0, the recording's start and the synchronisation pair's
    // date-time are that moment as well.
    FDatabaseID = PackedDateTime(FTimes.Timestamp());
    FDatasetGUID = QUuid::createUuid();
    FFilename = QStringLiteral("new.yuf");
    TyufTransponderData::SetDefaultToStringType(ClientConfig().DefaultTransponderToString());

    // The processing setting stored for the source takes the place of the defaults.
    FSettings.setDataSource(dscJEP);

    FPositions = DatasetTables().createTransponderPositions(*this);
    FStoredVersion = 0;

    NotifyItemAdded(this, itemDataSet, 0);

    FMatchInfo = std::make_unique<TyufMatchInfo>();
    SetInitialized(true);
}

TyufDataset::~TyufDataset()
{
    // Subscribers let go of the dataset on this notice, before anything is freed.
    NotifyItemDeleting(this, itemDataSet, 0);
    // Queued notices of this dataset are dropped from here on.
    FNotifier.reset();

    // Taken only after the deleting notice, since notices are raised without the lock. The
    // exclusive lock waits for threads still inside a read section, so none of them is using an
    // item when it is freed.
    TyufDatasetWriteGuard guard(FLock);
    // Selections and the last part are plain pointers into the collections, so they are dropped
    // before the items they point to.
    FSelectionAndPlayback.ForgetAll();
    FLastPart = nullptr;

    FTransponders.clear();
    FPositions.reset();
    FMatchInfo.reset();
    FMarkers.clear();
    FEvents.clear();
    // Groups before games: a group's destructor still reads its game; games forget their parts'
    // groups as they go.
    for (auto& game : FGames) {
        game->FTeams.clear();
        for (auto& part : game->FParts)
            part->SetGroup(nullptr);
    }
    FGroups.clear();
    FGames.clear();
    FVideoStreams.clear();
    FStitchFiles.clear();
    FField.reset();
    {
        // The subscriber list has its own mutex, separate from the collection lock.
        std::lock_guard l(FSubscribersLock);
        FSubscribers.clear();
    }
    FCameras.clear();
    FTimeOnIce.reset();
    FTimer.reset();
    FPlaylists.clear();
    FPlayListRoot.reset();
    FViewerOptionSets.clear();
    FPaths.clear();

    // The tables go last (TyufSessionTables), when the members are freed.
}

QString TyufDataset::ToString() const
{
    return QFileInfo(FFilename).fileName();
}

// ---- change rule -----------------------------------------------------------------------------------

void TyufDataset::SetChanged(bool Value)
{
    // Inside an update, true is remembered in FChanged and false is ignored. Two SetChanged(true)
    // calls in an update followed by SetChanged(false) after it therefore raise a single notice.
    if (UpdateCount() > 0) {
        if (Value) {
            SetModified(true);
            FChanged = true;
        }
        return;
    }
    // Outside an update, false only flushes a remembered change and does nothing without one; true
    // goes through in either case.
    if (!Value && !FChanged)
        return;
    SetModified(true);
    NotifyItemChanged(this, itemDataSet, -1);
    FChanged = false;
}

// ---- settings ----------------------------------------------------------------------------------------

void TyufDataset::SetRecordingType(std::int32_t v)
{
    if (v == FRecordingType)
        return;
    FRecordingType = v;
    NotifyItemChanged(this, itemDataSet, 0);
}

void TyufDataset::SetTeamID(std::int32_t anID)
{
    if (anID == FTeamID)
        return;
    FTeamID = anID;
    // Find runs before the look-up by id on the same table. When the id is still unknown
    // afterwards, the previous team name and system id stay as they were.
    FTables.Teams().Find(anID, QString(), 0, false, QString(), dscUnknown, QString(), false);
    if (auto* team = FTables.Teams().TeamByID(anID)) {
        FTeamName = team->TeamName();
        FTeamSystemID = team->SystemID();
    }
    FTables.DatasetRow().SetTeamID(anID);
    // Players are looked up by team only without a prepared recording; loading one sets up the
    // players itself.
    if (PrepareRecordingID() == 0)
        FTables.Players().Find(anID);
    NotifyItemChanged(this, itemDataSet, 0);
}

void TyufDataset::SetTeamSystemID(const QString& v)
{
    if (v == FTeamSystemID)
        return;
    FTeamSystemID = v;
    NotifyItemChanged(this, itemDataSet, 0);
}

void TyufDataset::SetLastViewerOptionID(std::int32_t v)
{
    // The counter only rises: ids 7 and then 3 leave it at 7, so the next new set gets 8 and no id
    // is handed out twice.
    if (v > FLastViewerOptionID)
        FLastViewerOptionID = v;
}

void TyufDataset::SetLastVisualisationID(std::int32_t v)
{
    if (v > FLastVisualisationID)
        FLastVisualisationID = v;
}

void TyufDataset::SetDBDtsID(std::int64_t anID)
{
    if (anID != FDatabaseID) {
        FDatabaseID = anID;
        // Database rows and calculations hold the id in 32 bits, so each transponder's copies are
        // brought in line with the new one; a transponder without a row or calculation is skipped.
        const auto id32 = static_cast<std::int32_t>(anID);
        TyufDatasetReadGuard guard(FLock);
        for (auto& t : FTransponders) {
            if (auto* row = t->DBTransponder())
                row->SetDtsID(id32);
            if (auto* calc = t->Calculation())
                AnalysisEngine().SetDtsID(*calc, id32);
        }
    }
    // Reached even when the id is the same, and outside the block above so that the read guard is
    // released before the notice is raised.
    SetChanged(true);
}

bool TyufDataset::LoadFieldFromFolder(const QString& aName)
{
    const QString file = fieldFileInFolder(ClientConfig().FieldDir(), aName);
    if (file.isEmpty()) {
        LogMessage(QStringLiteral("TyufDataset.LoadFieldFromFolder: field file name refused: %1").arg(aName));
        return false;
    }
    // The result tells whether the name was accepted, not whether a field was read: a missing file
    // also returns true, with FFieldDefinitionFile unchanged.
    if (!QFileInfo::exists(file))
        return true;
    FFieldDefinitionFile = file;
    FField->LoadFromFile(file);
    return true;
}

void TyufDataset::LoadFieldDefinition(const QString& aFieldDefinition)
{
    if (!aFieldDefinition.isEmpty() && QFileInfo(aFieldDefinition).isFile()) {
        FFieldDefinitionFile = aFieldDefinition;
        FField->LoadFromFile(aFieldDefinition);
    }
    IyufdbAgilityDefinitionList& agility = FTables.AgilityDefinitions();
    for (std::int32_t i = 0; i < agility.Count(); ++i)
        if (IyufdbAgilityDef* def = agility.GetAgilityDef(i))
            AddAgilityDef(def->AgilityID());
}

void TyufDataset::SetOnLogMessage(TyufLogMessageEvent h)
{
    std::lock_guard l(FLogLock);
    FOnLogMessage = std::move(h);
}

void TyufDataset::ReportEventToAllClients(TyufGamePartEventType anEventType, double anEventDateTime,
                                          const QString& aText, std::uint32_t aJEPTime, const QUuid& aGUID,
                                          std::int32_t aSymbol)
{
    if (FCallBack && Recording())
        FCallBack->ReportEventToAllClients(anEventType, anEventDateTime, aText, aJEPTime, aGUID, aSymbol);
}

void TyufDataset::LogMessage(const QString& aText)
{
    TyufLogMessageEvent handler;
    {
        // The handler is copied under the lock and called outside it. It may therefore log or
        // replace the handler itself without deadlocking on this non-recursive mutex; a handler
        // replaced meanwhile can still receive this one text.
        std::lock_guard l(FLogLock);
        handler = FOnLogMessage;
    }
    if (!handler) {
        Logger().LogMessage(aText);
        return;
    }
    try {
        handler(aText);
    } catch (...) {
    }
}

// ---- times -----------------------------------------------------------------------------------------

double TyufDataset::GetRealTime() const
{
    return FTimer->GetDateTime(PlayposInMS());
}

// ---- transponder sets -----------------------------------------------------------------------------------

void TyufDataset::IncludeInTransponderSet(TyufTransponderIdSet& aSet, std::int32_t aTPID)
{
    // The check comes first so that only ids the set can hold reach include: 99 is added, while -1
    // and 100 are logged and leave the set unchanged.
    if (aTPID < 0 || aTPID >= cMaxTransponderID) {
        LogMessage(QStringLiteral("TyufDataset: transponder id %1 does not fit a transponder set (0..%2); left out")
                       .arg(aTPID)
                       .arg(cMaxTransponderID - 1));
        return;
    }
    aSet.include(aTPID);
}

} // namespace yuf
