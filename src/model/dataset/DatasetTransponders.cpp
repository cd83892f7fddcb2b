// The antenna map and the transponder list: creating the transponder of an antenna (numbered,
// named and set up from the prepared recording, the transponder inventory or the athlete table),
// loading a prepared recording, removing and renumbering transponders, and the field definition.
// All of it runs on the main thread; the list changes under the exclusive dataset lock, so the
// recorder's updater (which walks the list under its read guard) never sees a half-built one.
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
    return QCoreApplication::translate("TyufDataset", text);
}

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

// Two system types share one data source. A type without a case throws, and SetPrepareRecordingID
// lets that exception through to its caller.
TyufDataSource sourceOfSystem(TyufMeasurementSystemType aType)
{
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

// ---- look-ups of the map -----------------------------------------------------------------------------

std::int32_t TyufDataset::NextAntennaID(std::int32_t anAntennaID) const
{
    // The search starts at the given id and moves in steps of ten, which keeps the last digit:
    // from 7 it tries 7, 17, 27 and so on. A negative id and a map without a free slot on that
    // path both give -1.
    if (anAntennaID < 0)
        return -1;
    TyufDatasetReadGuard guard(FLock);
    for (std::int32_t id = anAntennaID; id < cAntennaMapSize; id += 10)
        if (FAntennaToTransponderID[static_cast<std::size_t>(id)].TPIndex < 0)
            return id;
    return -1;
}

// Antennas that are not mapped are skipped without notice, and several antennas of one transponder
// contribute the same id.
TyufTransponderIdSet TyufDataset::ArrayOfAntennaIDsToTransponderSet(const std::vector<std::uint16_t>& anAntennaIDs)
{
    TyufTransponderIdSet set;
    for (std::uint16_t id : anAntennaIDs)
        if (TyufTransponderData* t = GetTransponderByAtenna(id))
            IncludeInTransponderSet(set, t->TPid());
    return set;
}

std::int32_t TyufDataset::MaxTPid() const
{
    TyufDatasetReadGuard guard(FLock);
    // Starting at 0 makes an empty list answer 0, so the result is never negative.
    std::int32_t result = 0;
    for (const auto& t : FTransponders)
        result = std::max(result, t->TPid());
    return result;
}

// ---- creating the transponder of an antenna --------------------------------------------------------

TyufTransponderData* TyufDataset::AddTransponder(std::int32_t anAntennaID, const RyufPrepareTransponder* aPrepared,
                                                 std::int32_t aPlayerID)
{
    // Refusals are logged once per antenna: the sample path asks again for every sample.
    auto refuse = [this, anAntennaID](const QString& why) -> TyufTransponderData* {
        // The cast folds every id into the 65536 slots, so even a refused negative id has a valid
        // index: -1 uses slot 65535. The table is made at the first refusal, and
        // SetPrepareRecordingID empties it, after which refusals are logged again.
        const std::size_t slot = static_cast<std::uint16_t>(anAntennaID);
        if (FRefusedAntennas.empty())
            FRefusedAntennas.assign(65536, false);
        if (!FRefusedAntennas[slot]) {
            FRefusedAntennas[slot] = true;
            LogMessage(QStringLiteral("TyufDataset.AddTransponder: antenna %1: %2").arg(anAntennaID).arg(why));
        }
        return nullptr;
    };
    // The range is checked before the id is narrowed to 16 bits, because -1 would otherwise pass
    // as antenna 65535.
    if (anAntennaID < 0 || anAntennaID >= cAntennaMapSize)
        return refuse(QStringLiteral("antenna ids run from 0 to %1").arg(cAntennaMapSize - 1));
    const auto antenna = static_cast<std::uint16_t>(anAntennaID);
    // A mapped antenna returns its existing transponder unchanged, even when prepared data is
    // given, so repeated calls make no duplicates.
    if (TyufTransponderData* mapped = GetTransponderByAtenna(antenna))
        return mapped;
    if (getTransponderCount() >= cMaxTransponderID)
        return refuse(QStringLiteral("the session already holds %1 transponders").arg(cMaxTransponderID));

    // The digits of the antenna id feed the vest text and the default athlete: antenna 1234 gives
    // tens 3 and hundreds 12, antenna 305 gives tens 0, which becomes an empty text, and hundreds
    // 3.
    const std::int32_t tens = (anAntennaID % 100) / 10;
    const std::int32_t hundreds = anAntennaID / 100;
    const QString tensText = tens == 0 ? QString() : QString::number(tens);
    // Counts upward from the start, but at least from 1, until no listed transponder has the
    // number. It sets no upper limit; the range check further down refuses a number that has run
    // too high.
    auto firstFreeFrom = [this](std::int32_t start) {
        TyufDatasetReadGuard guard(FLock);
        std::int32_t id = std::max(start, 1);
        while (std::any_of(FTransponders.begin(), FTransponders.end(), [id](const auto& t) { return t->TPid() == id; }))
            ++id;
        return id;
    };

    // The number, vest, athlete and inventory entry first: nothing is made for a refused number.
    std::int32_t tpid = 0;
    QString vest;
    std::int32_t playerID = aPlayerID;
    std::optional<RyufAvailableTransponder> inventory;
    IyufdbPrepareRecordings* prepareRecordings = FTables.PrepareRecordingsIfMade();
    // Three sources for the number: the prepared entry brings its own, an unprepared antenna is
    // numbered past the known ids when the recording tables exist, and without those tables it
    // takes the lowest free number from 1.
    if (aPrepared) {
        tpid = aPrepared->TPid;
        vest = aPrepared->VestID;
        playerID = aPrepared->PlrId;
        // The inventory is asked only when the prepared entry names no athlete.
        if (playerID == 0 && prepareRecordings)
            inventory = prepareRecordings->GetAvailableByAntenna(antenna);
    } else if (prepareRecordings) {
        if (FPrepareRec) {
            // New numbers stay clear of those reserved by the prepared recording as well as those
            // already given out: with a prepared maximum of 20 and FMaxTransponderID at 25, the
            // start of 21 is raised to 26.
            std::int32_t start = FPrepareRec->GetMaxTransponderID() + 1;
            if (start < FMaxTransponderID)
                start = FMaxTransponderID + 1;
            tpid = firstFreeFrom(start);
        } else {
            tpid = FMaxTransponderID + 1;
        }
        inventory = prepareRecordings->GetAvailableByAntenna(antenna);
        // The inventory's description wins; without an entry, antenna 1234 with number 5 gets the
        // vest "35".
        vest = inventory ? inventory->Description : tensText + QString::number(tpid);
    } else {
        tpid = firstFreeFrom(1);
        // The hundreds are padded to two digits: antenna 1234 gives "312" and antenna 305 gives
        // "03".
        vest = tensText + QString::asprintf("%.*d", 2, hundreds);
    }
    if (tpid < 0 || tpid >= cMaxTransponderID)
        return refuse(QStringLiteral("transponder id %1 lies outside 0..%2 (the id of a transponder set)")
                          .arg(tpid)
                          .arg(cMaxTransponderID - 1));

    // Until it is appended to the list, the transponder belongs to this pointer, so an exception
    // during the setup frees it and leaves the list and the antenna map untouched. The raw pointer
    // stays valid after the move, which passes on ownership without moving the object.
    auto owned = std::make_unique<TyufTransponderData>(this, false);
    TyufTransponderData* t = owned.get();
    t->SetAntenna1ID(antenna);
    t->setDataSource(DataSource());
    t->SetDeviceTypeSetting(DeviceTypeSetting());
    t->SetSpeedFrameInterval(SpeedFrameInterval());
    t->SetPositionSensitivity(PositionSensitivity());
    t->SetPositionAlgorithm(PositionAlgorithm());
    t->SetUseSensorSpeed(GetUseSensorSpeed());
    t->SetAccelFrameInterval(AccelFrameInterval());
    // Comes after the dataset-wide settings because the prepared device type has to replace the
    // general one.
    if (aPrepared) {
        t->SetDeviceTypeSetting(aPrepared->DeviceTypeSetting);
        t->SetAthleteName(aPrepared->AthleteName.isEmpty() ? tr("Unknown athlete") : aPrepared->AthleteName);
        t->SetShortCutChar(aPrepared->ShortcutChar);
    }
    t->SetTPid(tpid);
    t->SetVestID(vest);

    // Fills in default body and performance values for a transponder without an athlete record.
    // Name and role are not touched, so each caller sets those itself.
    auto applyProfile = [this, t](const RyufProfile& p) {
        t->SetAthleteCategory(QString());
        t->SetAthleteColor(p.Color);
        t->SetAthleteMaxHeartbeat(p.MaxHeartbeat);
        t->SetAthleteMaxSpeed(MaxSpeed());
        t->SetAthleteMaxAcceleration(7.0);
        t->SetAthleteMaxDeceleration(7.0);
        t->SetShirtNumber(0);
        t->SetAthleteWeight(80.0);
        t->SetAthleteHeight(1.8);
        t->SetAthleteFTP(0.0);
        t->SetAthleteFTPtime(0);
    };
    // An id of 0 means that no antenna is given and leaves the present value alone. A combined
    // entry applies only its first antenna; otherwise 120, 0, 130, 0 sets the first and third and
    // skips the other two.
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

    IyufdbPlayers& players = FTables.Players();
    // Without an athlete id, the hundreds of the antenna pick a default athlete: antenna 1234 asks
    // for number 12. When no athlete is found, the inventory entry decides, and after that the
    // plain athlete defaults.
    IyufdbAthlete* player = playerID != 0 ? players.Locate(playerID) : players.LocateDefault(hundreds);
    if (player) {
        if (IyufdbTransponder* row = t->DBTransponder())
            players.AssignPlayer(*row, *player);
        players.PlayerToTransponder(*player, *t, nrpFirstLast);
        // The game-speed reference values go to the transponder; its calculation takes them over
        // on the thread that steps it.
        IyufMIPInfo* mip = t->Calculation() ? t->Calculation()->FMIPInfo() : nullptr;
        if (IyufdbMIPPlayers* references = FTables.MIPPlayers(); mip && references) {
            references->GetMIPPlayer(playerID, gstDistance);
            if (references->GetObjectCount() > 0)
                t->GameSpeedReference()->Publish(references->GetValues(0));
        }
        // Runs after PlayerToTransponder so that the prepared name, shortcut and antennas have the
        // last word over the athlete record. The name is replaced only if the prepared entry names
        // an athlete itself, not if a default one was found.
        if (aPrepared) {
            if (aPrepared->PlrId != 0)
                t->SetAthleteName(aPrepared->AthleteName);
            t->SetShortCutChar(aPrepared->ShortcutChar);
            setAntennas(aPrepared->Antenna1ID, aPrepared->Antenna2ID, aPrepared->Antenna3ID, aPrepared->Antenna4ID,
                        aPrepared->Combined);
        }
    } else if (inventory) {
        setAntennas(inventory->Antenna1ID, inventory->Antenna2ID, inventory->Antenna3ID, inventory->Antenna4ID, false);
        t->SetRole(static_cast<TyufTransponderRole>(inventory->TPRole));
        // The role decides which defaults apply. The ball gets only a name and a colour, a
        // tracking object the profile with a maximum heartbeat of 0 and no name, and people the
        // athlete profile. Other roles keep the settings made so far.
        switch (inventory->TPRole) {
        case roleBall:
            t->SetAthleteName(tr("Ball"));
            t->SetAthleteColor(clWhite);
            break;
        case rolePlayerTrackingObject:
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
        default:
            break;
        }
    } else {
        // With prepared data the name has already been set above, including the substitute for an
        // empty one.
        if (!aPrepared)
            t->SetAthleteName(tr("Unknown athlete"));
        t->SetRole(roleAthlete);
        applyProfile(cAthleteProfile);
    }

    // Set before the transponder is listed, so a reader that finds it in the list finds it set up.
    t->SetInitialized(true);
    // Listed, numbered and mapped (all its antennas, the asked one as its first tag) in one step.
    {
        TyufDatasetWriteGuard guard(FLock);
        AppendTransponder(std::move(owned));
        // The first antenna may have been replaced by the one from the prepared entry or the
        // inventory. Mapping the asked one as well lets the next call for it find this transponder
        // instead of making another.
        MapAntenna(antenna, t->TPIndex(), 1);
    }
    // Runs after the exclusive lock is released. If it throws, the transponder is already listed
    // and stays there, so subscribers are still told of it before the exception goes on to the
    // caller.
    try {
        t->InitLiveNewTransponder();
    } catch (...) {
        NotifyItemAdded(t, itemTransponder, tpid);
        throw;
    }
    NotifyItemAdded(t, itemTransponder, tpid);
    return t;
}

// ---- removing and renumbering ------------------------------------------------------------------------

void TyufDataset::removeTransponder(std::int32_t anIndex)
{
    if (Recording())
        throw std::runtime_error(tr("It is not possible to remove an athlete during recording").toStdString());
    TyufTransponderData* t = nullptr;
    {
        TyufDatasetReadGuard guard(FLock);
        if (anIndex < 0 || anIndex >= static_cast<std::int32_t>(FTransponders.size()))
            throw std::out_of_range("removeTransponder: list index out of bounds (" + std::to_string(anIndex) + ")");
        t = FTransponders[static_cast<std::size_t>(anIndex)].get();
    }
    // Copied now because the notice after the removal needs the id when the object no longer
    // exists.
    const std::int32_t tpid = t->TPid();
    if (SelectedTransponder() == t)
        SetSelectedTransponder(nullptr);
    // Sent while the transponder is still alive and listed, so subscribers can still use the
    // object. The later deleted notice carries only the id.
    NotifyItemDeleting(t, itemTransponder, tpid);
    {
        TyufDatasetWriteGuard guard(FLock);
        // Counts down because leaving a group can shorten the transponder's group list; going up,
        // the following groups would move into places already passed.
        for (std::int32_t i = t->getGroupCount() - 1; i >= 0; --i)
            t->getGroup(i)->DeleteMember(t, false);
        forgetSelection(t);
        // The antennas are read and unmapped before the erase, which destroys the transponder.
        // Their slots then count as free for NextAntennaID.
        const std::uint16_t antennas[4] = {t->Antenna1ID(), t->Antenna2ID(), t->Antenna3ID(), t->Antenna4ID()};
        for (std::uint16_t a : antennas)
            if (a != 0)
                MapAntenna(a, -1, 0);
        FTransponders.erase(FTransponders.begin() + anIndex);

        // The erase shifts every later entry down by one: removing index 2 of five moves the
        // entries at 3 and 4 to 2 and 3. The id table, each stored index and the antenna map hold
        // list positions, so all three are written again under the same lock.
        std::fill(FTransponderIDToIndex.begin(), FTransponderIDToIndex.end(), -1);
        for (std::size_t i = 0; i < FTransponders.size(); ++i) {
            TyufTransponderData* other = FTransponders[i].get();
            const auto index = static_cast<std::int32_t>(i);
            // An id outside the table gets no entry, which keeps the write within bounds.
            if (other->TPid() >= 0 && other->TPid() < static_cast<std::int32_t>(FTransponderIDToIndex.size()))
                FTransponderIDToIndex[static_cast<std::size_t>(other->TPid())] = index;
            other->SetTPIndex(index);
            const std::uint16_t ids[4] = {other->Antenna1ID(), other->Antenna2ID(), other->Antenna3ID(),
                                          other->Antenna4ID()};
            // The map numbers a transponder's antennas from 1 to 4, hence n + 1.
            for (std::uint8_t n = 0; n < 4; ++n)
                if (ids[n] != 0)
                    MapAntenna(ids[n], index, static_cast<std::uint8_t>(n + 1));
        }
    }
    NotifyItemDeleted(itemTransponder, tpid);
    SetModified(true);
}

// Renumbers the transponders by list position, so the entry at index 0 gets id 1. The groups are
// emptied first, and their members are not put back here.
void TyufDataset::RebuildTransponderIDs()
{
    std::int32_t outOfSet = 0;
    {
        TyufDatasetWriteGuard guard(FLock);
        for (auto& g : FGroups)
            g->ClearMembers();
        const auto n = static_cast<std::int32_t>(FTransponders.size());
        // The table has at least n + 1 entries because the ids run from 1 to n and slot 0 stays at
        // -1.
        FTransponderIDToIndex.assign(static_cast<std::size_t>(std::max(cTransponderIDTableSize, n + 1)), -1);
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t tpid = i + 1;
            FTransponders[static_cast<std::size_t>(i)]->SetTPid(tpid);
            if (tpid < cMaxTransponderID)
                FTransponderIDToIndex[static_cast<std::size_t>(tpid)] = i;
            else
                ++outOfSet;
        }
        // The highest number is never lowered: with 12 transponders and a previous maximum of 40
        // it stays 40.
        FMaxTransponderID = std::max(FMaxTransponderID, n);
    }
    if (outOfSet > 0)
        LogMessage(QStringLiteral("TyufDataset.RebuildTransponderIDs: %1 transponders numbered beyond %2 cannot be "
                                  "looked up by their id or be members of a group")
                       .arg(outOfSet)
                       .arg(cMaxTransponderID - 1));
}

// ---- prepared recording and field ---------------------------------------------------------------------

void TyufDataset::clearTransponderList()
{
    TyufDatasetWriteGuard guard(FLock);
    FAntennaToTransponderID.assign(cAntennaMapSize, RyufAntennaRec{});
    for (auto& t : FTransponders) {
        for (std::int32_t i = t->getGroupCount() - 1; i >= 0; --i)
            t->getGroup(i)->DeleteMember(t.get(), false);
        forgetSelection(t.get());
    }
    FTransponders.clear();
    std::fill(FTransponderIDToIndex.begin(), FTransponderIDToIndex.end(), -1);
}

void TyufDataset::SetPrepareRecordingID(std::int32_t anID)
{
    // Both checks come before anything is cleared: without a database, or with the id already in
    // use, the present transponders stay.
    if (!FTables.Database())
        throw std::runtime_error(tr("No database connection is active").toStdString());
    if (anID == FPrepareRecordingID)
        return;

    clearTransponderList();
    FRefusedAntennas.clear();

    FPrepareRecordingID = anID;
    // A reference to the dataset's own record, emptied first so that nothing of the previous
    // recording remains in fields the tables do not fill.
    RyufPrepareRecording& prep = PrepareRecording();
    prep = RyufPrepareRecording{};
    IyufdbPrepareRecordings& tables = PrepareRecordingTables();
    tables.GetPrepareRecordingAndAntennas(anID, prep);
    tables.GetCameraSetup(prep);

    // Team and recording type are taken over only while they are still 0, so earlier choices
    // stand; the analysis definition is replaced each time.
    if (FTeamID == 0)
        SetTeamID(prep.GetTeamID());
    if (FRecordingType == 0)
        SetRecordingType(prep.DatasetType);
    SetAnalyzeDefID(prep.AnalyzeDefID);

    IyufdbPlayers& players = FTables.Players();
    players.LoadPrepareRec(anID);
    // A prepared recording without players falls back to those of the team, if one is set. This
    // has to happen before the transponders are added, since AddTransponder looks up athletes in
    // this table.
    if (players.GetPlayerCount() == 0 && FTeamID != 0)
        players.Find(FTeamID);

    if (prep.PitchID != 0) {
        std::unique_ptr<IyufDBMeasurementPitches> pitches = DatasetTables().createMeasurementPitches(FTables.Database());
        pitches->GetPitchID(prep.PitchID);
        // The data source changes only when exactly one pitch matches. It is set before the
        // transponders are made because each copies it on creation.
        if (pitches->GetObjectCount() == 1)
            setDataSource(sourceOfSystem(pitches->GetMPTSystemType(0)));
    }

    // A field that is already loaded is kept. Otherwise an empty, refused or missing file name
    // ends at the default field.
    if (FFieldDefinitionFile.isEmpty()) {
        const TyufClientConfig& config = ClientConfig();
        QString file;
        if (!prep.FieldName.isEmpty()) {
            if (isBareFileName(prep.FieldName))
                file = fieldFileInFolder(config.FieldDir(), prep.FieldName);
            else
                LogMessage(QStringLiteral("TyufDataset.SetPrepareRecordingID: field file name refused (a file of "
                                          "the field folder is named without folders): %1")
                               .arg(prep.FieldName));
        }
        if (file.isEmpty() || !QFileInfo::exists(file))
            file = config.DefaultField();
        LoadFieldDefinition(file);
    }

    tables.GetConnectedAgilityTests(prep);
    for (std::int32_t i = 0; i < prep.GetAglCount(); ++i)
        AddAgilityDef(prep.GetAgilityTest(i));

    // A copy: adding may not change the list, but the prepared data must outlive the calls.
    const std::vector<RyufPrepareTransponder> prepared = prep.Transponders;
    // Disabled entries are skipped. The athlete id is passed as 0 because AddTransponder takes it
    // from the prepared entry.
    for (const RyufPrepareTransponder& p : prepared)
        if (p.Enabled)
            AddTransponder(p.Antenna1ID, &p, 0);
}

void TyufDataset::LoadFieldDefinition(const QString& aFieldDefinition)
{
    // An empty path or one that is not a file leaves the present field and its stored name as they
    // are; the agility definitions below are added either way.
    if (!aFieldDefinition.isEmpty() && QFileInfo(aFieldDefinition).isFile()) {
        FFieldDefinitionFile = aFieldDefinition;
        FField->LoadFromFile(aFieldDefinition);
    }
    IyufdbAgilityDefinitionList& agility = FTables.AgilityDefinitions();
    for (std::int32_t i = 0; i < agility.Count(); ++i)
        if (IyufdbAgilityDef* def = agility.GetAgilityDef(i))
            AddAgilityDef(def->AgilityID());
}

} // namespace yuf
