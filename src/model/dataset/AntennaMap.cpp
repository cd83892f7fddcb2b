// The antenna map and the TPid table over a session's transponder list: appending, creating the
// transponder of an antenna (numbered, named and set up from the prepared recording, the
// transponder inventory or the athlete table), loading a prepared recording, removing and
// renumbering transponders. The list changes under the exclusive dataset lock, so the recorder's
// updater (which walks the list under its read guard) never sees a half-built one.
#include "model/dataset/AntennaMap.h"

#include "model/dataset/Dataset.h"
#include "model/field/FieldFiles.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/zones/Zones.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace yuf {

namespace {

QString tr(const char* text)
{
    // Texts are looked up under the context "TyufDataset"; one filed under another context comes
    // back untranslated.
    return QCoreApplication::translate("TyufDataset", text);
}

// Default values that differ between a person and a tracked object; AddTransponder applies them
// when no athlete record was found.
struct RyufProfile {
    std::int32_t Color;
    std::int32_t MaxHeartbeat;
};

constexpr RyufProfile cAthleteProfile{clRed, 200};
constexpr RyufProfile cObjectProfile{clBlue, 0};

// A name that may only name a file inside the field folder: no folders, no "." or "..".
bool isBareFileName(const QString& aName)
{
    return !aName.isEmpty() && aName != QLatin1String(".") && aName != QLatin1String("..") &&
           !aName.contains(QLatin1Char('/')) && !aName.contains(QLatin1Char('\\'));
}

TyufDataSource sourceOfSystem(TyufMeasurementSystemType aType)
{
    // Two system types share dscJEP. A type without a source throws instead of falling back to a
    // default.
    switch (aType) {
    case mstPremium:
    case mstW_LAN:
        return dscJEP;
    case mstZXY:
        return dscZXY;
    case mstSTSP:
        return dscSwissTiming;
    case mstASI:
        return dscASI;
    default:
        throw std::runtime_error("SetPrepareRecordingID: Datasource undefined");
    }
}

} // namespace

TyufAntennaMap::TyufAntennaMap(TyufDataset& aDataset)
    : FDataset(aDataset), FAntennaToTransponderID(cAntennaMapSize, RyufAntennaRec{}),
      FTransponderIDToIndex(cTransponderIDTableSize, -1)
{
}

// ---- the tables ----------------------------------------------------------------------------------

void TyufAntennaMap::MapAntenna(std::uint16_t anAntennaID, std::int32_t aTPIndex, std::uint8_t anAntennaIndex)
{
    // An id beyond the table is ignored without a message. The guard below is also taken by
    // callers that already hold it, such as AppendTransponder, so the write guard has to nest on
    // one thread.
    if (anAntennaID >= cAntennaMapSize)
        return;
    TyufDatasetWriteGuard guard(FDataset.Lock());
    auto& rec = FAntennaToTransponderID[anAntennaID];
    // The index is stored in 16 bits, so list positions must fit that range. A negative index
    // frees the antenna and also resets its tag position to 0.
    rec.TPIndex = static_cast<std::int16_t>(aTPIndex);
    rec.AntennaIndex = aTPIndex < 0 ? 0 : anAntennaIndex;
}

std::int32_t TyufAntennaMap::AntennaIndex(std::uint16_t anAntennaID) const
{
    TyufDatasetReadGuard guard(FDataset.Lock());
    return AntennaRec(anAntennaID).AntennaIndex;
}

void TyufAntennaMap::mapAntennasOf(const TyufTransponderData& aTransponder, std::int32_t anIndex)
{
    const std::uint16_t antennas[4] = {aTransponder.Antenna1ID(), aTransponder.Antenna2ID(), aTransponder.Antenna3ID(),
                                       aTransponder.Antenna4ID()};
    // Id 0 means an unused place, and the tag position is the place plus one: antennas 12, 0, 32,
    // 0 map 12 to position 1 and 32 to position 3. An antenna already mapped to another
    // transponder moves to this one.
    for (std::uint8_t n = 0; n < 4; ++n)
        if (antennas[n] != 0)
            MapAntenna(antennas[n], anIndex, static_cast<std::uint8_t>(n + 1));
}

// ---- the list with its tables ------------------------------------------------------------------------

TyufTransponderData* TyufAntennaMap::AppendTransponder(std::unique_ptr<TyufTransponderData> aTransponder)
{
    // The bare pointer is kept because the unique pointer is moved into the list below, while the
    // object is still used and returned.
    TyufTransponderData* t = aTransponder.get();
    const std::int32_t tpid = t->TPid();
    bool outOfSet = false;
    {
        // List entry, id table and antenna map change under one guard, so a reader sees the
        // transponder with all its look-ups or not at all.
        TyufDatasetWriteGuard guard(FDataset.Lock());
        auto& list = FDataset.FTransponders;
        const auto index = static_cast<std::int32_t>(list.size());
        t->SetTPIndex(index);
        list.push_back(std::move(aTransponder));
        if (tpid >= 0 && tpid < cMaxTransponderID) {
            // The id table grows on demand: an id equal to its size adds one entry. If two
            // transponders carry the same id, the later one takes over the look-up.
            if (tpid >= static_cast<std::int32_t>(FTransponderIDToIndex.size()))
                FTransponderIDToIndex.resize(static_cast<std::size_t>(tpid) + 1, -1);
            FTransponderIDToIndex[static_cast<std::size_t>(tpid)] = index;
        } else {
            outOfSet = true;
        }
        // Raised here and not lowered when transponders are removed or cleared, so numbers derived
        // from it are not given out twice.
        FMaxTransponderID = std::max(FMaxTransponderID, tpid);
        mapAntennasOf(*t, index);
    }
    // Logged after the inner guard is released. AddTransponder, which holds its own guard around
    // this call, has already refused such ids.
    if (outOfSet)
        FDataset.LogMessage(
            QStringLiteral("TyufDataset.AppendTransponder: transponder id %1 lies outside 0..%2 and cannot be "
                           "looked up or be a member of a group")
                .arg(tpid)
                .arg(cMaxTransponderID - 1));
    return t;
}

void TyufAntennaMap::ClearTransponderList()
{
    TyufDatasetWriteGuard guard(FDataset.Lock());
    FAntennaToTransponderID.assign(cAntennaMapSize, RyufAntennaRec{});
    auto& list = FDataset.FTransponders;
    for (auto& t : list) {
        // Groups and the selection hold references to the transponder, so they let go of it before
        // the list frees it. The walk runs backwards because leaving a group can shorten the list
        // being walked.
        for (std::int32_t i = t->getGroupCount() - 1; i >= 0; --i)
            t->getGroup(i)->DeleteMember(t.get(), false);
        FDataset.SelectionAndPlayback().Forget(t.get());
    }
    list.clear();
    // FMaxTransponderID keeps its value, so numbering continues after a clear instead of starting
    // again.
    std::fill(FTransponderIDToIndex.begin(), FTransponderIDToIndex.end(), -1);
}

void TyufAntennaMap::removeTransponder(std::int32_t anIndex)
{
    if (FDataset.Recording())
        throw std::runtime_error(tr("It is not possible to remove an athlete during recording").toStdString());
    auto& list = FDataset.FTransponders;
    TyufTransponderData* t = nullptr;
    {
        // A read guard is enough to fetch the pointer. It is released before the notices below,
        // which are sent without this method holding the lock.
        TyufDatasetReadGuard guard(FDataset.Lock());
        if (anIndex < 0 || anIndex >= static_cast<std::int32_t>(list.size()))
            throw std::out_of_range("removeTransponder: list index out of bounds (" + std::to_string(anIndex) + ")");
        t = list[static_cast<std::size_t>(anIndex)].get();
    }
    // Saved now because the erase below frees the object, while the last notice still needs its
    // id.
    const std::int32_t tpid = t->TPid();
    // Deselecting and the deleting notice both come while the object is still listed and complete,
    // so listeners can read it.
    if (FDataset.SelectedTransponder() == t)
        FDataset.SetSelectedTransponder(nullptr);
    FDataset.NotifyItemDeleting(t, itemTransponder, tpid);
    {
        TyufDatasetWriteGuard guard(FDataset.Lock());
        for (std::int32_t i = t->getGroupCount() - 1; i >= 0; --i)
            t->getGroup(i)->DeleteMember(t, false);
        FDataset.SelectionAndPlayback().Forget(t);
        const std::uint16_t antennas[4] = {t->Antenna1ID(), t->Antenna2ID(), t->Antenna3ID(), t->Antenna4ID()};
        // Freed before the erase, since the loop below maps just the antennas of the remaining
        // transponders and would leave these entries pointing at a wrong index.
        for (std::uint16_t a : antennas)
            if (a != 0)
                MapAntenna(a, -1, 0);
        // This frees the transponder and moves every later entry down by one, which makes their
        // stored indexes stale until the loop below has run.
        list.erase(list.begin() + anIndex);

        // Both look-ups are rebuilt for the whole list. Removing index 1 from the ids 4, 7, 9
        // leaves id 4 at index 0 and id 9 at index 1; the ids themselves do not change.
        std::fill(FTransponderIDToIndex.begin(), FTransponderIDToIndex.end(), -1);
        for (std::size_t i = 0; i < list.size(); ++i) {
            TyufTransponderData* other = list[i].get();
            const auto index = static_cast<std::int32_t>(i);
            if (other->TPid() >= 0 && other->TPid() < static_cast<std::int32_t>(FTransponderIDToIndex.size()))
                FTransponderIDToIndex[static_cast<std::size_t>(other->TPid())] = index;
            other->SetTPIndex(index);
            mapAntennasOf(*other, index);
        }
    }
    FDataset.NotifyItemDeleted(itemTransponder, tpid);
    FDataset.SetModified(true);
}

void TyufAntennaMap::RebuildTransponderIDs()
{
    std::int32_t outOfSet = 0;
    {
        // Numbers the transponders by list position plus one, so three of them get the ids 1, 2
        // and 3. The groups are emptied first, because membership depends on the ids, and they
        // stay empty afterwards.
        TyufDatasetWriteGuard guard(FDataset.Lock());
        for (std::int32_t g = 0; g < FDataset.getGroupCount(); ++g)
            FDataset.getGroup(g)->ClearMembers();
        auto& list = FDataset.FTransponders;
        const auto n = static_cast<std::int32_t>(list.size());
        // Ids run from 1 to n, so n + 1 entries are needed and entry 0 stays at -1. The table does
        // not shrink below its standard size.
        FTransponderIDToIndex.assign(static_cast<std::size_t>(std::max(cTransponderIDTableSize, n + 1)), -1);
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t tpid = i + 1;
            list[static_cast<std::size_t>(i)]->SetTPid(tpid);
            // A transponder beyond the range still gets its number, but no look-up entry; these
            // are counted and reported once after the lock is released.
            if (tpid < cMaxTransponderID)
                FTransponderIDToIndex[static_cast<std::size_t>(tpid)] = i;
            else
                ++outOfSet;
        }
        FMaxTransponderID = std::max(FMaxTransponderID, n);
    }
    if (outOfSet > 0)
        FDataset.LogMessage(
            QStringLiteral("TyufDataset.RebuildTransponderIDs: %1 transponders numbered beyond %2 cannot be "
                           "looked up by their id or be members of a group")
                .arg(outOfSet)
                .arg(cMaxTransponderID - 1));
}

// ---- creating the transponder of an antenna --------------------------------------------------------

TyufTransponderData* TyufAntennaMap::AddTransponder(std::int32_t anAntennaID, const RyufPrepareTransponder* aPrepared,
                                                    std::int32_t aPlayerID)
{
    // Works in the order check, number, build, list, initialise. A refusal therefore leaves the
    // list and the tables unchanged, and the new object is in neither until AppendTransponder
    // lists it. Null means refused.
    TyufDataset& ds = FDataset;
    // Refusals are logged once per antenna: the sample path asks again for every sample.
    auto refuse = [this, anAntennaID](const QString& why) -> TyufTransponderData* {
        // The cast wraps any id into the 65536 entries, so ids outside the range have a slot too:
        // -1 uses slot 65535. The table is made at the first refusal and emptied by
        // SetPrepareRecordingID, after which refusals are logged again.
        const std::size_t slot = static_cast<std::uint16_t>(anAntennaID);
        if (FRefusedAntennas.empty())
            FRefusedAntennas.assign(65536, false);
        if (!FRefusedAntennas[slot]) {
            FRefusedAntennas[slot] = true;
            FDataset.LogMessage(QStringLiteral("TyufDataset.AddTransponder: antenna %1: %2").arg(anAntennaID).arg(why));
        }
        return nullptr;
    };
    if (anAntennaID < 0 || anAntennaID >= cAntennaMapSize)
        return refuse(QStringLiteral("antenna ids run from 0 to %1").arg(cAntennaMapSize - 1));
    const auto antenna = static_cast<std::uint16_t>(anAntennaID);
    // An antenna that is already mapped returns its transponder unchanged; aPrepared and aPlayerID
    // are then not used.
    if (TyufTransponderData* mapped = ds.GetTransponderByAtenna(antenna))
        return mapped;
    if (ds.getTransponderCount() >= cMaxTransponderID)
        return refuse(QStringLiteral("the session already holds %1 transponders").arg(cMaxTransponderID));

    // Antenna 1234 gives tens 3 and hundreds 12. Tens of 0 adds no prefix to the vest text.
    const std::int32_t tens = (anAntennaID % 100) / 10;
    const std::int32_t hundreds = anAntennaID / 100;
    const QString tensText = tens == 0 ? QString() : QString::number(tens);
    auto firstFreeFrom = [&ds](std::int32_t start) {
        TyufDatasetReadGuard guard(ds.Lock());
        const auto& list = ds.FTransponders;
        // Starts at 1 or higher, so 0 is not handed out, and skips ids in use: with 1, 2 and 4
        // taken, a start of 1 gives 3.
        std::int32_t id = std::max(start, 1);
        while (std::any_of(list.begin(), list.end(), [id](const auto& t) { return t->TPid() == id; }))
            ++id;
        return id;
    };

    // The number, vest, athlete and inventory entry first: nothing is made for a refused number.
    TyufSessionTables& tables = ds.Tables();
    std::int32_t tpid = 0;
    QString vest;
    std::int32_t playerID = aPlayerID;
    std::optional<RyufAvailableTransponder> inventory;
    IyufdbPrepareRecordings* prepareRecordings = tables.PrepareRecordingsIfMade();
    if (aPrepared) {
        // Prepared data decides number, vest and athlete, and aPlayerID is ignored. The inventory
        // is asked just when no athlete was prepared.
        tpid = aPrepared->TPid;
        vest = aPrepared->VestID;
        playerID = aPrepared->PlrId;
        if (playerID == 0 && prepareRecordings)
            inventory = prepareRecordings->GetAvailableByAntenna(antenna);
    } else if (prepareRecordings) {
        if (FPrepareRec) {
            // The number must lie above the prepared ids as well as those already given. With a
            // prepared maximum of 20 and a highest id of 25, the start moves from 21 to 26; with a
            // highest id of 21 it stays 21, and the search skips it if it is taken.
            std::int32_t start = FPrepareRec->GetMaxTransponderID() + 1;
            if (start < FMaxTransponderID)
                start = FMaxTransponderID + 1;
            tpid = firstFreeFrom(start);
        } else {
            tpid = FMaxTransponderID + 1;
        }
        inventory = prepareRecordings->GetAvailableByAntenna(antenna);
        // Without an inventory description the vest is the tens digit followed by the id: antenna
        // 1234 with id 7 gives "37".
        vest = inventory ? inventory->Description : tensText + QString::number(tpid);
    } else {
        // Without the preparation tables the lowest free id is taken, so gaps are filled. The vest
        // comes from the antenna alone, with at least two digits for the hundreds: 1234 gives
        // "312" and 504 gives "05".
        tpid = firstFreeFrom(1);
        vest = tensText + QString::asprintf("%.*d", 2, hundreds);
    }
    if (tpid < 0 || tpid >= cMaxTransponderID)
        return refuse(QStringLiteral("transponder id %1 lies outside 0..%2 (the id of a transponder set)")
                          .arg(tpid)
                          .arg(cMaxTransponderID - 1));

    auto owned = std::make_unique<TyufTransponderData>(&ds, false);
    TyufTransponderData* t = owned.get();
    const TyufProcessingSettings& settings = ds.Processing();
    // The session's settings go in first as a base; prepared values, the athlete record or the
    // inventory entry then overwrite parts of it.
    t->SetAntenna1ID(antenna);
    t->setDataSource(settings.DataSource());
    t->SetDeviceTypeSetting(settings.DeviceTypeSetting());
    t->SetSpeedFrameInterval(settings.SpeedFrameInterval());
    t->SetPositionSensitivity(settings.PositionSensitivity());
    t->SetPositionAlgorithm(settings.PositionAlgorithm());
    t->SetUseSensorSpeed(settings.GetUseSensorSpeed());
    t->SetAccelFrameInterval(settings.AccelFrameInterval());
    if (aPrepared) {
        t->SetDeviceTypeSetting(aPrepared->DeviceTypeSetting);
        t->SetAthleteName(aPrepared->AthleteName.isEmpty() ? tr("Unknown athlete") : aPrepared->AthleteName);
        t->SetShortCutChar(aPrepared->ShortcutChar);
    }
    t->SetTPid(tpid);
    t->SetVestID(vest);

    // Leaves name and role alone, so the branches below can set those before or after calling it.
    auto applyProfile = [&settings, t](const RyufProfile& p) {
        t->SetAthleteCategory(QString());
        t->SetAthleteColor(p.Color);
        t->SetAthleteMaxHeartbeat(p.MaxHeartbeat);
        t->SetAthleteMaxSpeed(settings.MaxSpeed());
        t->SetAthleteMaxAcceleration(7.0);
        t->SetAthleteMaxDeceleration(7.0);
        t->SetShirtNumber(0);
        t->SetAthleteWeight(80.0);
        t->SetAthleteHeight(1.8);
        t->SetAthleteFTP(0.0);
        t->SetAthleteFTPtime(0);
    };
    // An id of 0 keeps what is already set, so the asked antenna remains the first one when no
    // other is given. For a combined transponder the other three ids are not taken over.
    auto setAntennas = [t](std::uint16_t a1, std::uint16_t a2, std::uint16_t a3, std::uint16_t a4, bool combined) {
        if (a1 != 0)
            t->SetAntenna1ID(a1);
        if (combined)
            return;
        if (a2 != 0)
            t->SetAntenna2ID(a2);
        if (a3 != 0)
            t->SetAntenna3ID(a3);
        if (a4 != 0)
            t->SetAntenna4ID(a4);
    };

    IyufdbPlayers& players = tables.Players();
    // Without an athlete id the hundreds of the antenna id select a default athlete: antenna 1234
    // looks for 12.
    IyufdbAthlete* player = playerID != 0 ? players.Locate(playerID) : players.LocateDefault(hundreds);
    if (player) {
        if (IyufdbTransponder* row = t->DBTransponder())
            players.AssignPlayer(*row, *player);
        players.PlayerToTransponder(*player, *t, nrpFirstLast);
        // The game-speed reference values go to the transponder; its calculation takes them over
        // on the thread that steps it.
        IyufMIPInfo* mip = t->Calculation() ? t->Calculation()->FMIPInfo() : nullptr;
        if (IyufdbMIPPlayers* references = tables.MIPPlayers(); mip && references) {
            references->GetMIPPlayer(playerID, gstDistance);
            if (references->GetObjectCount() > 0)
                t->GameSpeedReference()->Publish(references->GetValues(0));
        }
        if (aPrepared) {
            // The prepared name replaces the one copied from the athlete record just when an
            // athlete was prepared; a default athlete keeps the record's name. The shortcut is set
            // again after that copy.
            if (aPrepared->PlrId != 0)
                t->SetAthleteName(aPrepared->AthleteName);
            t->SetShortCutChar(aPrepared->ShortcutChar);
            setAntennas(aPrepared->Antenna1ID, aPrepared->Antenna2ID, aPrepared->Antenna3ID, aPrepared->Antenna4ID,
                        aPrepared->Combined);
        }
    } else if (inventory) {
        // Reached when no athlete was found. The inventory entry supplies the antennas and the
        // role, and the role then decides the name and the default values.
        setAntennas(inventory->Antenna1ID, inventory->Antenna2ID, inventory->Antenna3ID, inventory->Antenna4ID, false);
        t->SetRole(static_cast<TyufTransponderRole>(inventory->TPRole));
        switch (inventory->TPRole) {
        case roleBall:
            t->SetAthleteName(tr("Ball"));
            t->SetAthleteColor(clWhite);
            break;
        case rolePlayerTrackingObject:
            // A tracked object gets the blue profile with a maximum heart rate of 0 and an empty
            // name.
            applyProfile(cObjectProfile);
            t->SetAthleteName(QString());
            break;
        case roleAthlete:
        case roleReferee:
        case rolePlayerHome:
        case rolePlayerVisitor:
            t->SetAthleteName(aPrepared && !aPrepared->AthleteName.isEmpty() ? aPrepared->AthleteName
                                                                             : tr("Unknown athlete"));
            applyProfile(cAthleteProfile);
            break;
        // Other roles are stored as they are, without a name or default values being set here.
        default:
            break;
        }
    } else {
        // With prepared data the name, or its placeholder, was already set above.
        if (!aPrepared)
            t->SetAthleteName(tr("Unknown athlete"));
        t->SetRole(roleAthlete);
        applyProfile(cAthleteProfile);
    }

    // Comes after all the setters because it also clears the changed flag, so filling in the
    // starting values does not count as a change.
    t->SetInitialized(true);
    // Listed, numbered and mapped (all its antennas, the asked one as its first tag) in one step.
    {
        TyufDatasetWriteGuard guard(ds.Lock());
        AppendTransponder(std::move(owned));
        // Must follow AppendTransponder, which numbers antennas by their place among the four. If
        // the inventory lists the asked antenna second, its position changes here from 2 to 1; if
        // it is not among the four, this is what maps it.
        MapAntenna(antenna, t->TPIndex(), 1);
    }
    try {
        // Runs after the guard is released, when the transponder is already listed. If it throws,
        // the transponder stays in the list, so the added notice still goes out before the
        // exception is passed on.
        t->InitLiveNewTransponder();
    } catch (...) {
        ds.NotifyItemAdded(t, itemTransponder, tpid);
        throw;
    }
    ds.NotifyItemAdded(t, itemTransponder, tpid);
    return t;
}

// ---- the prepared recording -----------------------------------------------------------------------------

RyufPrepareRecording& TyufAntennaMap::PrepareRecording()
{
    // Made on first use. Its existence also changes the numbering in AddTransponder, which from
    // then on searches above the prepared ids.
    if (!FPrepareRec)
        FPrepareRec = std::make_unique<RyufPrepareRecording>();
    return *FPrepareRec;
}

void TyufAntennaMap::SetPrepareRecordingID(std::int32_t anID)
{
    TyufDataset& ds = FDataset;
    if (!ds.Tables().Database())
        throw std::runtime_error(tr("No database connection is active").toStdString());
    // Setting the current id again does nothing, so it does not reload the recording.
    if (anID == FPrepareRecordingID)
        return;

    // The transponders of the previous recording go first; otherwise their antennas would still be
    // mapped and AddTransponder would return them instead of making the prepared ones.
    ClearTransponderList();
    FRefusedAntennas.clear();

    FPrepareRecordingID = anID;
    RyufPrepareRecording& prep = PrepareRecording();
    // Reset in place, so references obtained earlier from PrepareRecording stay valid and see the
    // new content.
    prep = RyufPrepareRecording{};
    IyufdbPrepareRecordings& tables = ds.Tables().PrepareRecordings();
    tables.GetPrepareRecordingAndAntennas(anID, prep);
    tables.GetCameraSetup(prep);

    // Team and recording type are filled in just when the session has none, while the analysis
    // definition is always replaced.
    if (ds.TeamID() == 0)
        ds.SetTeamID(prep.GetTeamID());
    if (ds.RecordingType() == 0)
        ds.SetRecordingType(prep.DatasetType);
    ds.SetAnalyzeDefID(prep.AnalyzeDefID);

    IyufdbPlayers& players = ds.Tables().Players();
    // The athletes must be loaded before the transponders are added, because AddTransponder looks
    // them up here. If the preparation lists none, the team's athletes are used.
    players.LoadPrepareRec(anID);
    if (players.GetPlayerCount() == 0 && ds.TeamID() != 0)
        players.Find(ds.TeamID());

    if (prep.PitchID != 0) {
        std::unique_ptr<IyufDBMeasurementPitches> pitches =
            DatasetTables().createMeasurementPitches(ds.Tables().Database());
        pitches->GetPitchID(prep.PitchID);
        // The data source changes just when exactly one pitch was found, and before any
        // transponder is made, since each new one copies the session's source.
        if (pitches->GetObjectCount() == 1)
            ds.setDataSource(sourceOfSystem(pitches->GetMPTSystemType(0)));
    }

    // A field the session already has is kept. Otherwise the prepared file is used, and the
    // default field steps in when the name is empty, refused or names a file that does not exist.
    if (ds.FieldDefinitionFile().isEmpty()) {
        const TyufClientConfig& config = ClientConfig();
        QString file;
        if (!prep.FieldName.isEmpty()) {
            if (isBareFileName(prep.FieldName))
                file = fieldFileInFolder(config.FieldDir(), prep.FieldName);
            else
                ds.LogMessage(QStringLiteral("TyufDataset.SetPrepareRecordingID: field file name refused (a file of "
                                             "the field folder is named without folders): %1")
                                  .arg(prep.FieldName));
        }
        if (file.isEmpty() || !QFileInfo::exists(file))
            file = config.DefaultField();
        ds.LoadFieldDefinition(file);
    }

    tables.GetConnectedAgilityTests(prep);
    for (std::int32_t i = 0; i < prep.GetAglCount(); ++i)
        ds.AddAgilityDef(prep.GetAgilityTest(i));

    // A copy: adding may not change the list, but the prepared data must outlive the calls.
    const std::vector<RyufPrepareTransponder> prepared = prep.Transponders;
    // Disabled entries are skipped, and a refused one does not stop the rest. The player argument
    // is 0 because the prepared athlete id takes its place.
    for (const RyufPrepareTransponder& p : prepared)
        if (p.Enabled)
            AddTransponder(p.Antenna1ID, &p, 0);
}

// ---- look-ups by antenna ----------------------------------------------------------------------------------

std::int32_t TyufAntennaMap::NextAntennaID(std::int32_t anAntennaID) const
{
    if (anAntennaID < 0)
        return -1;
    TyufDatasetReadGuard guard(FDataset.Lock());
    // Steps of 10 keep the last digit: from 123 the ids 123, 133, 143 and so on are tried. The
    // given id itself counts if it is free, and -1 means none was left.
    for (std::int32_t id = anAntennaID; id < cAntennaMapSize; id += 10)
        if (FAntennaToTransponderID[static_cast<std::size_t>(id)].TPIndex < 0)
            return id;
    return -1;
}

TyufTransponderIdSet TyufAntennaMap::ArrayOfAntennaIDsToTransponderSet(const std::vector<std::uint16_t>& anAntennaIDs) const
{
    TyufTransponderIdSet set;
    // Antennas without a transponder are skipped, and several antennas of one transponder add the
    // same id.
    for (std::uint16_t id : anAntennaIDs)
        if (TyufTransponderData* t = FDataset.GetTransponderByAtenna(id))
            FDataset.IncludeInTransponderSet(set, t->TPid());
    return set;
}

std::int32_t TyufAntennaMap::MaxTPid() const
{
    TyufDatasetReadGuard guard(FDataset.Lock());
    // The highest id among the listed transponders, 0 for an empty list. Unlike FMaxTransponderID
    // it drops when the highest one is removed.
    std::int32_t result = 0;
    for (const auto& t : FDataset.FTransponders)
        result = std::max(result, t->TPid());
    return result;
}

std::int32_t TyufAntennaMap::FreeMergeAntennaID(std::int32_t aFirstAntennaID) const
{
    // Starts five above the given antenna and goes on in tens: 1230 tries 1235, then 1245. A start
    // outside the usable range begins at 1015, and the last id of the map is not handed out.
    std::int32_t id = aFirstAntennaID + 5;
    if (id >= cAntennaMapSize - 1 || id < 1)
        id = 1015;
    // Every id of the sequence is tried at most once: beyond the map's size it starts again at
    // 1015, so the walk is over once that start comes round a second time.
    bool wrapped = false;
    for (std::int32_t tries = 0; tries < cAntennaMapSize; ++tries) {
        if (!FDataset.GetTransponderByAtenna(static_cast<std::uint16_t>(id)))
            return id;
        id += 10;
        if (id >= cAntennaMapSize - 1) {
            if (wrapped)
                break;
            wrapped = true;
            id = 1015;
        }
    }
    return -1;
}

} // namespace yuf
