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

namespace {

constexpr double cE = 2.718281828; // the weight formulas' constant, as the tables always used it

} // namespace

std::int64_t PackedDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    const std::uint32_t date = (std::uint32_t(d.year() - 1980) << 9) | (std::uint32_t(d.month()) << 5) | std::uint32_t(d.day());
    const std::uint32_t time = (std::uint32_t(t.hour()) << 11) | (std::uint32_t(t.minute()) << 5) | std::uint32_t(t.second() / 2);
    return static_cast<std::int32_t>((date << 16) | time);
}

// ---- construction and destruction ----------------------------------------------------------------

TyufDataset::TyufDataset(TyufDatabase* aDatabase)
    : TNotifyObject(nullptr), FTables(aDatabase), FTimes(this, DaysFromDateTime(QDateTime::currentDateTime()))
{
    FTransponderIDToIndex.assign(cTransponderIDTableSize, -1);
    FNotifier = std::make_unique<QObject>();

    FLoading = false;
    FLostConnection = false;
    FAccelFrameInterval = 50;
    FMaxTransponderID = 0;
    FTeamID = 0;
    FStoreLivePositions = false;
    FStorePositionInterval = 100;
    FLiveIndexCalcDelay = 1050;

    if (IyufdbAnalyzeDefinitionsTable* defs = FTables.AnalyzeDefinitions())
        for (std::int32_t i = 0; i < defs->GetObjectCount(); ++i)
            if (auto* def = defs->GetObjects(i); def && def->Active()) {
                SetAnalyzeDef(def);
                break;
            }

    FBallPossesionTimeFrame = 10;
    FHumidity = -1;
    FTemperature = 0;
    FWeather.clear();
    FClouds = -1;
    FWindSpeed = -1.0;
    FWindDirection = -1;
    FWeatherInfoReceived = false;

    FField = std::make_unique<TyufField>(this);
    FFieldDefinitionFile.clear();
    FPrepareRecordingID = -1;

    FAntennaToTransponderID.assign(cAntennaMapSize, RyufAntennaRec{});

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
    FPlaying = false;
    FInternalPlayPos = 0;
    FLastCadencerTick = 0;
    FUseTelemetryIDs = true;
    FSportType = ClientConfig().Sport();
    FFilename = QStringLiteral("new.yuf");
    TyufTransponderData::SetDefaultToStringType(ClientConfig().DefaultTransponderToString());

    setDataSource(dscJEP);

    FMaxPower = 50;
    FHeartbeatInterval = 5000;
    FHeartbeatSensitivity = 75;
    FNameRepresenting = ClientConfig().NameRepresenting();
    FPositions = DatasetTables().createTransponderPositions(*this);
    FDistanceInterval = 20;
    preCalculateHeartbeatWeights();
    preCalculateAccelerometerWeights();
    FShowHBSpikes = false;
    resetCacheStats();
    resetGaussianStats();
    FSelectionType = dstAroundPlaypos;
    FSelectionAroundPlayPosMSBefore = 30000;
    FSelectionAroundPlayPosMSAfter = 5000;
    FSelectionFixedIntervalStartInMS = 0;
    FSelectionFixedIntervalEndInMS = 0;
    FIndexesNeedsToRebuild = false;
    FStoredVersion = 0;
    FUseLastKnownRawIn3DViewer = false;

    FMaxSpeed = FSportType == sportSoccer ? 15 : FSportType == sportSkiJumping ? 40 : 20;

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

    TyufDatasetWriteGuard guard(FLock);
    FSelectedTransponder = nullptr;
    FSelectedGroup = nullptr;
    FSelectedLap = nullptr;
    FSelectedMatch = FSelectedExercise = FSelectedSession = nullptr;
    FSelectedPart = nullptr;
    FSelectedMarker = nullptr;
    FSelectedEvent = nullptr;
    FSelectedPlayList = nullptr;
    FSelectedPlayListItem = nullptr;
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

    FPrepareRec.reset();
    FAnalyzeDef_ = nullptr;
    // The tables go last (TyufSessionTables), when the members are freed.
}

QString TyufDataset::ToString() const
{
    return QFileInfo(FFilename).fileName();
}

// ---- change rule -----------------------------------------------------------------------------------

void TyufDataset::SetChanged(bool Value)
{
    if (UpdateCount() > 0) {
        if (Value) {
            SetModified(true);
            FChanged = true;
        }
        return;
    }
    if (!Value && !FChanged)
        return;
    SetModified(true);
    NotifyItemChanged(this, itemDataSet, -1);
    FChanged = false;
}

// ---- settings ----------------------------------------------------------------------------------------

void TyufDataset::SetSportType(TyufSports aSport)
{
    const std::int32_t maxSpeed = aSport == sportSoccer ? 15 : aSport == sportSkiJumping ? 40 : 20;
    const bool changed = aSport != FSportType || maxSpeed != FMaxSpeed;
    FSportType = aSport;
    FMaxSpeed = maxSpeed;
    if (changed)
        SetChanged(true);
}

void TyufDataset::setDataSource(TyufDataSource aSource)
{
    if (aSource == FDataSource)
        return;
    if (Recording()) {
        LogMessage(QStringLiteral("TyufDataset.setDataSource: the data source is not changed while recording"));
        return;
    }
    FDataSource = aSource;
    {
        if (auto settingID = FTables.DeviceTypes().DeviceTypeSettingID(aSource)) {
            FDeviceTypeSetting = *settingID;
            IyufdbDeviceTypeSettingsTable* stored = FTables.DeviceTypeSettings();
            if (auto* s = stored ? stored->DeviceTypeSettingByID(*settingID) : nullptr) {
                FPositionAlgorithm = s->PositionAlgorithm();
                FPositionSensitivity = s->PositionSensitivity();
                FSpeedFrameInterval = s->SpeedFrameInterval();
                FUseSensorSpeed = s->UseSensorSpeed();
            }
        }
    }
    SetChanged(true);
}

bool TyufDataset::changePositionSetting(const char* anOperation, const std::function<void()>& aStore)
{
    // The transponders rewrite their weight tables from these settings without a lock.
    if (Recording()) {
        LogMessage(QStringLiteral("TyufDataset.%1: not changed while recording").arg(QLatin1String(anOperation)));
        return false;
    }
    aStore();
    SetIndexesNeedsToRebuild(true);
    {
        TyufDatasetReadGuard guard(FLock);
        for (auto& t : FTransponders)
            t->invalidatePositionCache();
    }
    resetGaussianStats();
    NotifyItemChanged(this, itemFilter, 0);
    return true;
}

bool TyufDataset::SetPositionAlgorithm(TyufPositionAlgorithm v)
{
    return v == FPositionAlgorithm ||
           changePositionSetting("SetPositionAlgorithm", [this, v] { FPositionAlgorithm = v; });
}

bool TyufDataset::SetPositionSensitivity(std::int32_t v)
{
    return v == FPositionSensitivity ||
           changePositionSetting("SetPositionSensitivity", [this, v] { FPositionSensitivity = v; });
}

void TyufDataset::SetDistanceInterval(std::int32_t v)
{
    if (v == FDistanceInterval)
        return;
    FDistanceInterval = v;
    SetIndexesNeedsToRebuild(true);
    NotifyItemChanged(this, itemFilter, 0);
}

void TyufDataset::SetSpeedFrameInterval(std::int32_t v)
{
    if (v == FSpeedFrameInterval)
        return;
    FSpeedFrameInterval = v;
    NotifyItemChanged(this, itemFilter, 0);
}

void TyufDataset::SetUseLastKnownRawIn3DViewer(bool v)
{
    if (v == FUseLastKnownRawIn3DViewer)
        return;
    FUseLastKnownRawIn3DViewer = v;
    NotifyItemChanged(this, itemFilter, 0);
}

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
    FTables.Teams().Find(anID, QString(), 0, false, QString(), dscUnknown, QString(), false);
    if (auto* team = FTables.Teams().TeamByID(anID)) {
        FTeamName = team->TeamName();
        FTeamSystemID = team->SystemID();
    }
    FTables.DatasetRow().SetTeamID(anID);
    if (FPrepareRecordingID == 0)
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

void TyufDataset::SetMaxPower(double v)
{
    if (v == FMaxPower)
        return;
    FMaxPower = v;
    SetChanged(true);
}

void TyufDataset::SetAnalyzeDefID(std::int32_t anID)
{
    // The dataset's power cap stays: a session file or a prepared recording brings its own.
    IyufdbAnalyzeDefinitionsTable* defs = FTables.AnalyzeDefinitions();
    if (auto* def = defs ? defs->AnalyzeDefRowByID(anID) : nullptr) {
        FAnalyzeDef_ = def;
        FAnalyzeDefID = anID;
    }
}

void TyufDataset::SetAnalyzeDef(IyufdbAnalyzeDefRow* aDef)
{
    FAnalyzeDef_ = aDef;
    if (aDef) {
        FAnalyzeDefID = aDef->ID();
        // A definition without a power cap (0 or NULL) keeps the dataset's: a cap of 0 would make
        // every metabolic power and energy figure 0.
        if (aDef->PowerMax() > 0)
            FMaxPower = aDef->PowerMax();
    } else {
        FAnalyzeDefID = 0;
    }
}

void TyufDataset::SetHeartbeatInterval(std::int32_t v)
{
    if (v == FHeartbeatInterval)
        return;
    FHeartbeatInterval = v;
    preCalculateHeartbeatWeights();
    SetChanged(true);
}

void TyufDataset::SetHeartbeatSensitivity(std::int32_t v)
{
    if (v == FHeartbeatSensitivity)
        return;
    FHeartbeatSensitivity = v;
    preCalculateHeartbeatWeights();
    SetChanged(true);
}

void TyufDataset::SetLastViewerOptionID(std::int32_t v)
{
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
        const auto id32 = static_cast<std::int32_t>(anID);
        TyufDatasetReadGuard guard(FLock);
        for (auto& t : FTransponders) {
            if (auto* row = t->DBTransponder())
                row->SetDtsID(id32);
            if (auto* calc = t->Calculation())
                AnalysisEngine().SetDtsID(*calc, id32);
        }
    }
    SetChanged(true);
}

bool TyufDataset::LoadFieldFromFolder(const QString& aName)
{
    const QString file = fieldFileInFolder(ClientConfig().FieldDir(), aName);
    if (file.isEmpty()) {
        LogMessage(QStringLiteral("TyufDataset.LoadFieldFromFolder: field file name refused: %1").arg(aName));
        return false;
    }
    if (!QFileInfo::exists(file))
        return true;
    FFieldDefinitionFile = file;
    FField->LoadFromFile(file);
    return true;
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

RyufPrepareRecording& TyufDataset::PrepareRecording()
{
    if (!FPrepareRec)
        FPrepareRec = std::make_unique<RyufPrepareRecording>();
    return *FPrepareRec;
}

// ---- times -----------------------------------------------------------------------------------------

double TyufDataset::GetRealTime() const
{
    return FTimer->GetDateTime(PlayposInMS());
}

// ---- weights and statistics ---------------------------------------------------------------------------

void TyufDataset::preCalculateAccelerometerWeights()
{
    const double sigma = 4.0 / 3.0;
    for (std::size_t i = 0; i < FAccelerometerWeight.size(); ++i) {
        const double x = static_cast<double>(i) / 15.0;
        FAccelerometerWeight[i] = std::pow(cE, -(x * x) / (2 * sigma * sigma));
    }
}

void TyufDataset::preCalculateHeartbeatWeights()
{
    const std::int32_t n = std::max(FHeartbeatInterval, 0);
    const double a = FHeartbeatSensitivity / 75.0;
    std::vector<double> weights(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const double x = i / (FHeartbeatInterval / 5.0);
        weights[static_cast<std::size_t>(i)] = std::pow(cE, -(x * x) / (2 * a * a));
    }
    FHeartbeatWeight = std::move(weights);
}

double TyufDataset::getAccelerometerWeight(std::int32_t aDistance) const
{
    const std::int32_t d = std::abs(aDistance);
    return d < static_cast<std::int32_t>(FAccelerometerWeight.size()) ? FAccelerometerWeight[static_cast<std::size_t>(d)] : 0.0;
}

double TyufDataset::getHeartbeatWeight(std::int32_t aDistance) const
{
    const std::int64_t d = std::abs(static_cast<std::int64_t>(aDistance));
    return d < static_cast<std::int64_t>(FHeartbeatWeight.size()) ? FHeartbeatWeight[static_cast<std::size_t>(d)] : 0.0;
}

// ---- transponder list -----------------------------------------------------------------------------------

TyufTransponderData* TyufDataset::AppendTransponder(std::unique_ptr<TyufTransponderData> aTransponder)
{
    TyufTransponderData* t = aTransponder.get();
    const std::int32_t tpid = t->TPid();
    bool outOfSet = false;
    {
        TyufDatasetWriteGuard guard(FLock);
        const auto index = static_cast<std::int32_t>(FTransponders.size());
        t->SetTPIndex(index);
        FTransponders.push_back(std::move(aTransponder));
        if (tpid >= 0 && tpid < cMaxTransponderID) {
            if (tpid >= static_cast<std::int32_t>(FTransponderIDToIndex.size()))
                FTransponderIDToIndex.resize(static_cast<std::size_t>(tpid) + 1, -1);
            FTransponderIDToIndex[static_cast<std::size_t>(tpid)] = index;
        } else {
            outOfSet = true;
        }
        FMaxTransponderID = std::max(FMaxTransponderID, tpid);
        const std::uint16_t antennas[4] = {t->Antenna1ID(), t->Antenna2ID(), t->Antenna3ID(), t->Antenna4ID()};
        for (std::uint8_t n = 0; n < 4; ++n)
            if (antennas[n] != 0)
                MapAntenna(antennas[n], index, static_cast<std::uint8_t>(n + 1));
    }
    if (outOfSet)
        LogMessage(QStringLiteral("TyufDataset.AppendTransponder: transponder id %1 lies outside 0..%2 and cannot be "
                                  "looked up or be a member of a group")
                       .arg(tpid)
                       .arg(cMaxTransponderID - 1));
    return t;
}

void TyufDataset::MapAntenna(std::uint16_t anAntennaID, std::int32_t aTPIndex, std::uint8_t anAntennaIndex)
{
    if (anAntennaID >= cAntennaMapSize)
        return;
    TyufDatasetWriteGuard guard(FLock);
    auto& rec = FAntennaToTransponderID[anAntennaID];
    rec.TPIndex = static_cast<std::int16_t>(aTPIndex);
    rec.AntennaIndex = aTPIndex < 0 ? 0 : anAntennaIndex;
}

const RyufAntennaRec& TyufDataset::AntennaRec(std::uint16_t anAntennaID) const
{
    static const RyufAntennaRec cNone{};
    return anAntennaID < cAntennaMapSize ? FAntennaToTransponderID[anAntennaID] : cNone;
}

std::int32_t TyufDataset::AntennaIndex(std::uint16_t anAntennaID) const
{
    TyufDatasetReadGuard guard(FLock);
    return AntennaRec(anAntennaID).AntennaIndex;
}

void TyufDataset::IncludeInTransponderSet(TyufTransponderIdSet& aSet, std::int32_t aTPID)
{
    if (aTPID < 0 || aTPID >= cMaxTransponderID) {
        LogMessage(QStringLiteral("TyufDataset: transponder id %1 does not fit a transponder set (0..%2); left out")
                       .arg(aTPID)
                       .arg(cMaxTransponderID - 1));
        return;
    }
    aSet.include(aTPID);
}

} // namespace yuf
