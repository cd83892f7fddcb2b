// Sections, cameras, planned exercises and connected agility tests of a preparation.
#include "database/prepare/PrepareRecordings.h"

#include "database/dialect/RowFields.h"
#include "database/prepare/ReplaceRows.h"

#include <stdexcept>

namespace yuf {

namespace {

// Deletes the row whose preparation and own id are the given ones (both bound).
void deleteChild(TyufQuery& aSQL, const char* aTable, const char* aIdColumn, std::int32_t aPrcID, std::int32_t aID)
{
    // The table and column names are spliced into the text because a bound parameter can stand for
    // a value only. With PREPARE_CAMERA and CAM_INDEX the text becomes "delete from PREPARE_CAMERA
    // where PRC_ID = :PRC_ID and CAM_INDEX = :CAM_INDEX".
    aSQL.SetText(QStringLiteral("delete from %1 where PRC_ID = :PRC_ID and %2 = :%2")
                     .arg(QLatin1String(aTable), QLatin1String(aIdColumn)));
    aSQL.SetParamAsInteger("PRC_ID", aPrcID);
    // The parameter carries the column's name, so it has to match the placeholder built from %2
    // above.
    aSQL.SetParamAsInteger(QLatin1String(aIdColumn), aID);
    aSQL.ExecSQL();
}

// The row of a child is always found by its whole key, also when an id is 0.
void keyParams(TyufQuery& aSQL, const char* aIdColumn, std::int32_t aPrcID, std::int32_t aID)
{
    // The selects set by PrepareOpen and PrepareSave in this file name no key; these two
    // conditions narrow them to one row.
    aSQL.Where("PRC_ID", aPrcID, true, true);
    aSQL.Where(QLatin1String(aIdColumn), aID, true, true);
}

} // namespace

// ---------------------------------------------------------------- cameras

void TyufPrepareCamera::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from PREPARE_CAMERA"); }
void TyufPrepareCamera::PrepareSave(TyufQuery& aSQL) { PrepareOpen(aSQL); }
// A camera is keyed by preparation and camera index. Its section is an ordinary column, so moving
// a camera to another section leaves the key as it is.
void TyufPrepareCamera::PrepareParams(TyufQuery& aSQL) { keyParams(aSQL, "CAM_INDEX", FPrcID, FCamIndex); }
void TyufPrepareCamera::Delete(TyufQuery& aSQL) { deleteChild(aSQL, "PREPARE_CAMERA", "CAM_INDEX", FPrcID, FCamIndex); }

void TyufPrepareCamera::DataSetToObject(TyufQuery& aSQL)
{
    // Loading writes the fields directly, while the setters go through ChangeField. Code that
    // loads a row and then uses setters has to reset the modified flag itself.
    FPrcID = aSQL.GetFieldAsInteger("PRC_ID");
    FCamIndex = aSQL.GetFieldAsInteger("CAM_INDEX");
    FFollowOrder = aSQL.GetFieldAsInteger("PCM_ORDER");
    FPrsID = aSQL.GetFieldAsInteger("PRS_ID");
    FLineStart = aSQL.GetFieldAsString("PCM_LINE_START");
    FLineStartDirection = aSQL.GetFieldAsInteger("PCM_LINE_START_DIRECTION");
    FLineFinish = aSQL.GetFieldAsString("PCM_LINE_FINISH");
    FLineFinishDirection = aSQL.GetFieldAsInteger("PCM_LINE_FINISH_DIRECTION");
}

// Writes the same eight columns that DataSetToObject reads. A new column needs a line in both, and
// one in Assign, or the copies held by sections lose it.
void TyufPrepareCamera::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("PRC_ID", FPrcID);
    aSQL.SetFieldAsIntegerReq("CAM_INDEX", FCamIndex);
    aSQL.SetFieldAsIntegerReq("PCM_ORDER", FFollowOrder);
    aSQL.SetFieldAsIntegerReq("PRS_ID", FPrsID);
    aSQL.SetFieldAsString("PCM_LINE_START", FLineStart);
    aSQL.SetFieldAsIntegerReq("PCM_LINE_START_DIRECTION", FLineStartDirection);
    aSQL.SetFieldAsString("PCM_LINE_FINISH", FLineFinish);
    aSQL.SetFieldAsIntegerReq("PCM_LINE_FINISH_DIRECTION", FLineFinishDirection);
}

// Copies the key along with the values, so the copy stands for the same stored row. The database
// comes from the constructor and is not taken over from the source.
void TyufPrepareCamera::Assign(const TyufPrepareCamera& o)
{
    SetPrcID(o.PrcID());
    SetCamIndex(o.CamIndex());
    SetFollowOrder(o.FollowOrder());
    SetPrsID(o.PrsID());
    SetLineFinish(o.LineFinish());
    SetLineStart(o.LineStart());
    SetLineFinishDirection(o.LineFinishDirection());
    SetLineStartDirection(o.LineStartDirection());
}

void TyufPrepareCamera::SetPrcID(std::int32_t v) { ChangeField(*this, FPrcID, v); }
void TyufPrepareCamera::SetCamIndex(std::int32_t v) { ChangeField(*this, FCamIndex, v); }
void TyufPrepareCamera::SetPrsID(std::int32_t v) { ChangeField(*this, FPrsID, v); }
void TyufPrepareCamera::SetFollowOrder(std::int32_t v) { ChangeField(*this, FFollowOrder, v); }
void TyufPrepareCamera::SetLineStart(const QString& v) { ChangeField(*this, FLineStart, v); }
void TyufPrepareCamera::SetLineStartDirection(std::int32_t v) { ChangeField(*this, FLineStartDirection, v); }
void TyufPrepareCamera::SetLineFinish(const QString& v) { ChangeField(*this, FLineFinish, v); }
void TyufPrepareCamera::SetLineFinishDirection(std::int32_t v) { ChangeField(*this, FLineFinishDirection, v); }

namespace {
// Turns a stored number into a direction; a number outside the enumeration's range reads as
// lcdNone instead of becoming an invalid enumerator.
TyufLineCrossingDirection crossing(std::int32_t v)
{
    // The test relies on lcdNone being the lowest value and lcdTopRightToBottomLeft the highest. A
    // direction added beyond that end reads as lcdNone until this bound is moved.
    return v >= lcdNone && v <= lcdTopRightToBottomLeft ? TyufLineCrossingDirection(v) : lcdNone;
}
} // namespace

// The direction is worked out at each call and the raw number stays in the field, so a value
// unknown here is written back unchanged on save.
TyufLineCrossingDirection TyufPrepareCamera::StartDirection() const { return crossing(FLineStartDirection); }
TyufLineCrossingDirection TyufPrepareCamera::FinishDirection() const { return crossing(FLineFinishDirection); }

// ---------------------------------------------------------------- sections

void TyufPrepareSection::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from PREPARE_SECTION"); }
void TyufPrepareSection::PrepareSave(TyufQuery& aSQL) { PrepareOpen(aSQL); }
void TyufPrepareSection::PrepareParams(TyufQuery& aSQL) { keyParams(aSQL, "PRS_ID", FPrcID, FPrsID); }
// Removes the section's own row only; this statement does not touch the rows in PREPARE_CAMERA
// that refer to the section.
void TyufPrepareSection::Delete(TyufQuery& aSQL) { deleteChild(aSQL, "PREPARE_SECTION", "PRS_ID", FPrcID, FPrsID); }

// Fills the section's own columns. Its camera list comes separately, from
// TyufPrepareSections::RetreiveByPreparation.
void TyufPrepareSection::DataSetToObject(TyufQuery& aSQL)
{
    FPrcID = aSQL.GetFieldAsInteger("PRC_ID");
    FPrsID = aSQL.GetFieldAsInteger("PRS_ID");
    FTimeToAddMS = aSQL.GetFieldAsInteger("PRS_TIME_PRIOR_MS");
    FDescription = aSQL.GetFieldAsString("PRS_DESCRIPTION");
}

void TyufPrepareSection::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("PRC_ID", FPrcID);
    aSQL.SetFieldAsIntegerReq("PRS_ID", FPrsID);
    aSQL.SetFieldAsString("PRS_DESCRIPTION", FDescription);
    aSQL.SetFieldAsIntegerReq("PRS_TIME_PRIOR_MS", FTimeToAddMS);
}

void TyufPrepareSection::SetPrsID(std::int32_t v) { ChangeField(*this, FPrsID, v); }
void TyufPrepareSection::SetPrcID(std::int32_t v) { ChangeField(*this, FPrcID, v); }
void TyufPrepareSection::SetDescription(const QString& v) { ChangeField(*this, FDescription, v); }
void TyufPrepareSection::SetTimeToAddMS(std::int32_t v) { ChangeField(*this, FTimeToAddMS, v); }

// Stores a copy, so later changes to aCamera do not reach the section, nor the other way round.
// The section owns the copy, and the returned pointer stays valid while more cameras are added,
// because the list holds pointers. The camera index is not looked up first: adding the same camera
// twice gives two entries.
TyufPrepareCamera* TyufPrepareSection::AddCamera(const TyufPrepareCamera& aCamera)
{
    auto copy = std::make_unique<TyufPrepareCamera>(Database());
    copy->Assign(aCamera);
    FCameras.push_back(std::move(copy));
    return FCameras.back().get();
}

std::int32_t TyufPrepareSection::CameraIndex(int i) const
{
    // Indexing the list does no range check of its own, so the position is tested first. With two
    // cameras, 0 and 1 are accepted, while -1 and 2 throw.
    if (i < 0 || i >= CameraCount())
        throw std::out_of_range("Argument out of range");
    return FCameras[i]->CamIndex();
}

// The position i and the returned order number are separate things: the camera at position 0 may
// well have follow order 3.
std::int32_t TyufPrepareSection::CameraFollowOrder(int i) const
{
    if (i < 0 || i >= CameraCount())
        throw std::out_of_range("Argument out of range");
    return FCameras[i]->FollowOrder();
}

// ---------------------------------------------------------------- planned exercises

void TyufDBPrepareExercise::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from PREPARE_EXERCISES"); }
void TyufDBPrepareExercise::PrepareSave(TyufQuery& aSQL) { PrepareOpen(aSQL); }
void TyufDBPrepareExercise::PrepareParams(TyufQuery& aSQL) { keyParams(aSQL, "EXN_ID", FPrcID, FExnID); }
void TyufDBPrepareExercise::Delete(TyufQuery& aSQL) { deleteChild(aSQL, "PREPARE_EXERCISES", "EXN_ID", FPrcID, FExnID); }

void TyufDBPrepareExercise::DataSetToObject(TyufQuery& aSQL)
{
    FPrcID = aSQL.GetFieldAsInteger("PRC_ID");
    FExnID = aSQL.GetFieldAsInteger("EXN_ID");
    FOrder = aSQL.GetFieldAsInteger("PRE_ORDER");
    // The name comes from EXERCISE_TYPES through the join in
    // TyufDBPrepareExercises::RetreiveByPreparation. When a query lacks that column, the
    // description already held is kept.
    if (aSQL.FieldExists("EXT_NAME"))
        FDescription = aSQL.GetFieldAsString("EXT_NAME");
    FExpectedParts = aSQL.GetFieldAsInteger("PRE_EXPECTED_PARTS");
}

// The description is left out because it belongs to the exercise type; only its id is stored with
// the preparation.
void TyufDBPrepareExercise::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsIntegerReq("PRC_ID", FPrcID);
    aSQL.SetFieldAsIntegerReq("EXN_ID", FExnID);
    aSQL.SetFieldAsIntegerReq("PRE_ORDER", FOrder);
    aSQL.SetFieldAsIntegerReq("PRE_EXPECTED_PARTS", FExpectedParts);
}

// ---------------------------------------------------------------- connected agility tests

void TyufConnectedAgilityTest::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from PREPARE_AGILITY"); }
void TyufConnectedAgilityTest::PrepareSave(TyufQuery& aSQL) { PrepareOpen(aSQL); }
void TyufConnectedAgilityTest::PrepareParams(TyufQuery& aSQL) { keyParams(aSQL, "AGL_ID", FPrcID, FAglID); }
void TyufConnectedAgilityTest::Delete(TyufQuery& aSQL) { deleteChild(aSQL, "PREPARE_AGILITY", "AGL_ID", FPrcID, FAglID); }

// This class reads and writes just the two key columns: the row does no more than link a test to a
// preparation.
void TyufConnectedAgilityTest::DataSetToObject(TyufQuery& aSQL)
{
    FPrcID = aSQL.GetFieldAsInteger("PRC_ID");
    FAglID = aSQL.GetFieldAsInteger("AGL_ID");
}

void TyufConnectedAgilityTest::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsInteger("PRC_ID", FPrcID);
    aSQL.SetFieldAsIntegerReq("AGL_ID", FAglID);
}

// ---------------------------------------------------------------- child lists of a preparation

TyufPrepareSection* TyufPrepareRecording::AddSection(std::int32_t aSectionID, const QString& aDescription,
                                                     std::int32_t aTimeMS)
{
    // An id already in the list is updated instead of added again: AddSection(2, "A", 500)
    // followed by AddSection(2, "B", 800) leaves one section 2 with description "B" and time 800.
    TyufPrepareSection* section = SectionById(aSectionID);
    if (!section) {
        FSections.push_back(std::make_unique<TyufPrepareSection>(Database()));
        section = FSections.back().get();
        section->SetPrsID(aSectionID);
        // Both key parts are set only on creation; the section takes the id that the preparation
        // holds at this moment.
        section->SetPrcID(FPrcID);
    }
    section->SetDescription(aDescription);
    section->SetTimeToAddMS(aTimeMS);
    return section;
}

TyufPrepareSection* TyufPrepareRecording::SectionById(std::int32_t aSectionID) const
{
    for (const auto& s : FSections)
        if (s->PrsID() == aSectionID)
            return s.get();
    return nullptr;
}

TyufPrepareCamera* TyufPrepareRecording::AddCamera(std::int32_t aCamIndex, std::int32_t aSectionID,
                                                   std::int32_t aFollowOrder, const QString& aLineStart,
                                                   std::int32_t aStartDirection, const QString& aLineFinish,
                                                   std::int32_t aFinishDirection)
{
    // Works like AddSection, with the camera index as the key. A second call with another section
    // id therefore moves the camera instead of adding one. Copies already held by a section do not
    // follow the change.
    TyufPrepareCamera* camera = CameraByIndex(aCamIndex);
    if (!camera) {
        FCameras.push_back(std::make_unique<TyufPrepareCamera>(Database()));
        camera = FCameras.back().get();
        camera->SetCamIndex(aCamIndex);
        camera->SetPrcID(FPrcID);
    }
    camera->SetPrsID(aSectionID);
    camera->SetFollowOrder(aFollowOrder);
    camera->SetLineStart(aLineStart);
    camera->SetLineStartDirection(aStartDirection);
    camera->SetLineFinish(aLineFinish);
    camera->SetLineFinishDirection(aFinishDirection);
    return camera;
}

TyufPrepareCamera* TyufPrepareRecording::CameraByIndex(std::int32_t aCamIndex) const
{
    for (const auto& c : FCameras)
        if (c->CamIndex() == aCamIndex)
            return c.get();
    return nullptr;
}

TyufConnectedAgilityTest* TyufPrepareRecording::AddConnectedAgilityTest(std::int32_t aAglID)
{
    // The id -1 stands for "not known yet": the lookup is skipped and each such call adds another
    // entry. Two calls with 5 give one test, two calls with -1 give two.
    if (aAglID != -1) {
        for (auto it = FAgilityTests.rbegin(); it != FAgilityTests.rend(); ++it)
            if ((*it)->AglID() == aAglID)
                return it->get();
    }
    FAgilityTests.push_back(std::make_unique<TyufConnectedAgilityTest>(Database()));
    TyufConnectedAgilityTest* test = FAgilityTests.back().get();
    // Without an id, both key fields stay as the constructor left them, so the caller has to set
    // the test and preparation ids before saving.
    if (aAglID != -1) {
        test->SetAglID(aAglID);
        test->SetPrcID(FPrcID);
    }
    return test;
}

// Answers without side effects, whereas AddConnectedAgilityTest would create the missing entry.
bool TyufPrepareRecording::IsConnectedAgility(std::int32_t aAglID) const
{
    for (const auto& t : FAgilityTests)
        if (t->AglID() == aAglID)
            return true;
    return false;
}

TyufConnectedAgilityTest* TyufPrepareRecording::GetAgilityTest(int i) const
{
    if (i < 0 || i >= GetAglCount())
        throw std::out_of_range("Argument out of range");
    return FAgilityTests[i].get();
}

// With aOrder 0 the exercise goes to the end; with another value it is inserted there and those at
// or behind that place move up by one. Given orders 1, 2, 3, an aOrder of 2 turns them into 1, 3,
// 4 and the new exercise gets 2, while an aOrder of 0 gives it 4. In an empty list, 0 leads to
// order 1.
TyufDBPrepareExercise* TyufPrepareRecording::AddExercise(std::int32_t aTypeID, const QString& aName,
                                                         std::int32_t aExpectedParts, std::int32_t aOrder)
{
    std::int32_t highest = 0;
    for (auto& e : FExercises) {
        if (aOrder != 0) {
            if (e->Order() >= aOrder)
                e->SetOrder(e->Order() + 1);
        } else if (e->Order() > highest) {
            // The highest order is gathered only when appending; for an insertion it stays 0 and
            // is not used.
            highest = e->Order();
        }
    }
    TyufDBPrepareExercise* exercise = IsExerciseSelected(aTypeID);
    // Name, type and requested order are set for a new entry only. For a type already planned,
    // this call writes just the expected parts and the preparation id.
    if (!exercise) {
        FExercises.push_back(std::make_unique<TyufDBPrepareExercise>(Database()));
        exercise = FExercises.back().get();
        exercise->SetDescription(aName);
        exercise->SetExnID(aTypeID);
        exercise->SetOrder(aOrder != 0 ? aOrder : highest + 1);
    }
    exercise->SetExpectedParts(aExpectedParts);
    exercise->SetPrcID(FPrcID);
    return exercise;
}

// Doubles as a lookup: the caller gets the planned exercise itself, or nullptr when the type is
// not in the plan.
TyufDBPrepareExercise* TyufPrepareRecording::IsExerciseSelected(std::int32_t aTypeID) const
{
    for (const auto& e : FExercises)
        if (e->ExnID() == aTypeID)
            return e.get();
    return nullptr;
}

// ---------------------------------------------------------------- collections

void TyufPrepareCameras::RetreiveByPreparation(std::int32_t aPrcID, List* aList)
{
    // Sorting by section and then by order matters to TyufPrepareSections::RetreiveByPreparation,
    // which appends the cameras in this sequence and does not sort them again.
    sql_->SetText("select * from PREPARE_CAMERA where PRC_ID = :PRC_ID order by PRS_ID, PCM_ORDER");
    sql_->SetParamAsInteger("PRC_ID", aPrcID);
    Retreive(aList);
}

void TyufPrepareCameras::DeleteByPreparation(std::int32_t aPrcID) { DeleteWhere(*sql_, {"PREPARE_CAMERA"}, "PRC_ID", aPrcID); }

void TyufPrepareSections::RetreiveByPreparation(std::int32_t aPrcID, List* aList)
{
    // Binding one reference to the caller's list or the own one makes sure that the list filled by
    // Retreive is also the one that gets the cameras below.
    List& sections = aList ? *aList : objects_;
    sql_->SetText("select * from PREPARE_SECTION where PRC_ID = :PRC_ID");
    sql_->SetParamAsInteger("PRC_ID", aPrcID);
    Retreive(&sections);
    if (aPrcID == 0)
        return;
    // This collection lives only until the method returns, which is why the sections take copies
    // of its cameras and not pointers to them.
    TyufPrepareCameras cameras(database_);
    cameras.RetreiveByPreparation(aPrcID);
    // Each camera goes to the section with its PRS_ID; one that matches no section is left out.
    // Copying runs through the setters, so the modified flag is cleared afterwards and a freshly
    // loaded camera does not count as changed.
    for (const auto& camera : cameras.ObjectList())
        for (auto& section : sections)
            if (section->PrsID() == camera->PrsID())
                section->AddCamera(*camera)->SetModified(false);
}

void TyufPrepareSections::DeleteByPreparation(std::int32_t aPrcID) { DeleteWhere(*sql_, {"PREPARE_SECTION"}, "PRC_ID", aPrcID); }

void TyufDBPrepareExercises::RetreiveByPreparation(std::int32_t aPrcID, List* aList)
{
    // prc.* supplies the columns that DataSetToObject expects, and EXT_NAME adds the optional one
    // it takes as the description.
    sql_->SetText("select prc.*, ext.EXT_NAME from PREPARE_EXERCISES prc");
    sql_->AddLine(" inner join EXERCISE_TYPES ext on (prc.EXN_ID = ext.EXT_ID)");
    sql_->AddLine("where prc.PRC_ID = :PRC_ID order by PRE_ORDER");
    sql_->SetParamAsInteger("PRC_ID", aPrcID);
    Retreive(aList);
}

void TyufDBPrepareExercises::SaveAll(std::int32_t aPrcID, List& aList)
{
    ReplacePreparationRows(database_, *sql_, "PREPARE_EXERCISES", aPrcID, aList, true);
}

void TyufDBPrepareExercises::DeleteByPreparation(std::int32_t aPrcID)
{
    DeleteWhere(*sql_, {"PREPARE_EXERCISES"}, "PRC_ID", aPrcID);
}

} // namespace yuf
