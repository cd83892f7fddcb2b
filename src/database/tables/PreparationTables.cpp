/*
 * Reads prepared recordings, the transponder inventory and measurement pitches from their tables
 * and passes them to the model as plain records. The last preparation read is kept, so that the
 * calls for cameras, agility tests and settings text can work on it without another read; they
 * read again when asked for a different ID. The inventory is loaded on the first antenna lookup
 * after a preparation was requested. The two functions at the end are the way in for the table
 * factory.
 */
#include "database/tables/PreparationTables.h"

#include "database/pitch/MeasurementPitches.h"
#include "database/prepare/PrepareRecordings.h"

namespace yuf {

namespace {

// Narrows a stored ID to the 16 bits the model uses. Values outside 1..65535 become 0 and do not
// wrap: 70000 gives 0, where a bare cast would give 4464, another antenna's number.
std::uint16_t antennaID(std::int32_t id)
{
    return id > 0 && id <= 0xFFFF ? static_cast<std::uint16_t>(id) : 0;
}

// The preparation rows are read into the table's own row objects and handed over as the model's
// plain records; the last preparation read stays for the camera, agility and settings-text calls.
class TPrepareRecordings final : public IyufdbPrepareRecordings {
public:
    explicit TPrepareRecordings(TyufDatabase* db) : FDatabase(db), FTable(db) {}

    // Fills rec and returns true when the preparation was found. On false rec is left as it was.
    bool GetPrepareRecordingAndAntennas(std::int32_t id, RyufPrepareRecording& rec) override
    {
        // Makes the next GetAvailableByAntenna load the inventory afresh, even if the same
        // preparation is requested again.
        FInventoryRead = false;
        // Reads in any case and does not use the kept row, so changes made in the database since
        // then are seen.
        TyufPrepareRecording* row = read(id);
        // The row's own ID shows whether the read found anything. An ID of 0 is refused apart,
        // since a row that reports 0 would match it.
        if (row->PrcID() != id || id == 0)
            return false;
        rec.ID = row->PrcID();
        rec.PitchID = row->PitchID();
        rec.FieldName = row->FieldName();
        rec.DatasetType = row->DatasetType();
        rec.AnalyzeDefID = row->AnalyzeDefID();
        rec.TeamID = row->GetTeamID();
        // A record that is used again must not keep the transponders of the preparation before.
        rec.Transponders.clear();
        for (const auto& t : row->Transponders()) {
            RyufPrepareTransponder p;
            p.TPid = t->TPid();
            p.VestID = t->VestID();
            p.PlrId = t->PlrId();
            p.DeviceTypeSetting = t->DeviceTypeSetting();
            p.AthleteName = t->AthleteName();
            p.ShortcutChar = t->ShortcutChar();
            p.MaxHB = t->MaxHB();
            p.TeamID = t->TeamID();
            p.Antenna1ID = antennaID(t->Antenna1ID());
            p.Antenna2ID = antennaID(t->Antenna2ID());
            p.Antenna3ID = antennaID(t->Antenna3ID());
            p.Antenna4ID = antennaID(t->Antenna4ID());
            p.Combined = t->Combined();
            p.Enabled = t->Enabled();
            p.ASIDeviceID = t->ASIDeviceID();
            rec.Transponders.push_back(p);
        }
        return true;
    }

    // Adds the cameras to a record filled earlier; rec.ID picks the preparation.
    void GetCameraSetup(RyufPrepareRecording& rec) override
    {
        // Normally the row kept from GetPrepareRecordingAndAntennas; another ID causes a new read,
        // which replaces it.
        TyufPrepareRecording* row = rowOf(rec.ID);
        FTable.GetCameraSetup(row);
        rec.Cameras.clear();
        for (const auto& c : row->Cameras()) {
            RyufPrepareCamera camera;
            camera.CameraIndex = c->CamIndex();
            camera.LineStart = c->LineStart();
            camera.LineFinish = c->LineFinish();
            camera.FollowOrder = c->FollowOrder();
            camera.PrsID = c->PrsID();
            rec.Cameras.push_back(camera);
        }
    }

    void GetConnectedAgilityTests(RyufPrepareRecording& rec) override
    {
        TyufPrepareRecording* row = rowOf(rec.ID);
        FTable.GetConnectedAgilityTests(row);
        rec.AgilityTestIDs.clear();
        for (int i = 0; i < row->GetAglCount(); ++i)
            rec.AgilityTestIDs.push_back(row->GetAgilityTest(i)->AglID());
    }

    // Looks up one antenna in the inventory; empty when it is not there.
    std::optional<RyufAvailableTransponder> GetAvailableByAntenna(std::uint16_t antenna) override
    {
        // One load serves the lookups that follow, until the next preparation is requested.
        if (!FInventoryRead) {
            FTable.AvailableTransponders().GetAll();
            FInventoryRead = true;
        }
        const TyufAvailableTransponder* atp = FTable.GetAvailableByAntenna(antenna);
        if (!atp)
            return std::nullopt;
        RyufAvailableTransponder r;
        r.Antenna1ID = antennaID(atp->Antenna1ID());
        r.Antenna2ID = antennaID(atp->Antenna2ID());
        r.Antenna3ID = antennaID(atp->Antenna3ID());
        r.Antenna4ID = antennaID(atp->Antenna4ID());
        r.TPRole = atp->TPRole();
        r.Description = atp->Description();
        return r;
    }

    void CreateRadeveTPIni(const RyufPrepareRecording* rec, QStringList& lines, bool allDisabled) override
    {
        // Emptied before the test, so a null rec gives an empty list and not the lines of an
        // earlier call.
        lines.clear();
        if (rec)
            FTable.CreateRadeveTPIni(rowOf(rec->ID), &lines, allDisabled);
    }

private:
    // Replaces the kept row by a new object, so nothing of the previous preparation shows through.
    // Pointers from earlier read or rowOf calls are invalid afterwards. The result is not null
    // even if nothing was found.
    TyufPrepareRecording* read(std::int32_t id)
    {
        FRow = std::make_unique<TyufPrepareRecording>(FDatabase);
        FTable.GetPrepareRecordingAndAntennas(id, FRow.get());
        return FRow.get();
    }
    // The kept row if it has this ID, else a new read. It leaves FInventoryRead alone.
    TyufPrepareRecording* rowOf(std::int32_t id) { return FRow && FRow->PrcID() == id ? FRow.get() : read(id); }

    TyufDatabase* FDatabase;
    TyufdbPrepareRecordings FTable;
    std::unique_ptr<TyufPrepareRecording> FRow;
    bool FInventoryRead = false;
};

class TMeasurementPitches final : public IyufDBMeasurementPitches {
public:
    explicit TMeasurementPitches(TyufDatabase* db) : FTable(db) {}
    void GetPitchID(std::int32_t pitchID) override { FTable.GetPitchID(pitchID); }
    std::int32_t GetObjectCount() const override { return FTable.GetObjectCount(); }
    TyufMeasurementSystemType GetMPTSystemType(std::int32_t index) const override
    {
        // The listed pitch is used without a null test, so index must lie within GetObjectCount().
        return FTable.GetObjects(index)->SystemType();
    }

private:
    TyufDBMeasurementPitches FTable;
};

} // namespace

std::unique_ptr<IyufdbPrepareRecordings> CreatePrepareRecordingsSeam(TyufDatabase* db)
{
    return std::make_unique<TPrepareRecordings>(db);
}

std::unique_ptr<IyufDBMeasurementPitches> CreateMeasurementPitchesSeam(TyufDatabase* db)
{
    return std::make_unique<TMeasurementPitches>(db);
}

} // namespace yuf
