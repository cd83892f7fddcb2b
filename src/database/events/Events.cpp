/*
 * Maps events, their qualifier values and the two lookup tables behind them to database rows.
 * Lookup rows are searched in a loaded list and saved at once when missing, whereas events and
 * qualifier values are only collected in lists until Store writes them in bulk through storeRows.
 * Event ids are settled in AddEvent, before anything is written, so that qualifier rows can refer
 * to them. RemoveEvents also empties the list of events, so it has to run before new events are
 * added.
 */
#include "database/events/Events.h"

#include "database/dialect/Statements.h"
#include "database/dialect/Transaction.h"
#include "model/dataset/Dataset.h"
#include "model/dataset/Event.h"
#include "shared/db/Database.h"
#include "shared/db/DbLog.h"
#include "shared/types/MathSupport.h"

#include <array>

namespace yuf {

namespace {

// The position is the kind number: 1 is "Pass", 11 is "Goal", 29 is "Offside". TypeByID stores
// these texts in EVENTTYPE, so a new kind belongs at the end; inserting one in the middle would
// give later numbers another name than the rows already stored.
constexpr std::array<const char*, 30> kEventKindNames = {
    "Unknown",      "Pass",     "Reception",     "Interception", "Running with ball",
    "Throu in",     "Corner",   "Penalty",       "Freekick",     "Transition Home to away",
    "Transition Away to home", "Goal", "Out",    "Organized attack", "Ball possession home",
    "Ball possession away", "Sprint", "Near ball", "Acceleration", "Deceleration",
    "Shift",        "Clock running", "Clock stopped", "Pause", "Yellow card",
    "Red card",     "Foul",     "Substitude In", "Substitude Out", "Offside"};

// With the 23 event columns a full statement binds 575 values, with the 5 qualifier columns 125. A
// new column raises these numbers, and databases limit the parameters of one statement.
constexpr int cRowsPerStatement = 25;
constexpr int cQualifierValueLength = 250;

// Values are bound by position, so this order must match eventValues entry for entry. A column
// added here needs its value at the same place there.
const QStringList kEventColumns = {
    "EVT_ID",          "DTS_ID",           "EVTT_ID",              "EVTS_ID",          "EVT_DESCRIPTION",
    "EVT_RESULT",      "EVT_CATEGORY",     "EVT_ATHLETE_TPID",     "EVT_TARGET_TPID",  "EVT_START_TIME_MS",
    "EVT_START_POS_X_IN_M", "EVT_START_POS_Y_IN_M", "EVT_START_ZONE", "EVT_END_TIME_MS", "EVT_END_POS_X_IN_M",
    "EVT_END_POS_Y_IN_M", "EVT_END_ZONE",   "EVT_DIRECTION_DEG",    "EVT_DIRECTION_TXT", "GRP_ID",
    "EXR_ID",          "PRT_ID",           "EVT_PRT_TIME_MS"};

// Same order as qualifierValues; note that the source comes last, after the value.
const QStringList kQualifierColumns = {"EVT_ID", "QLF_ID", "EVTT_ID", "EQ_VALUE", "EVTS_ID"};

// Cutting comes before trimming, so a cut that lands behind a blank leaves no blank at the end.
// The result can be shorter than the limit: 10 leading blanks and 290 other characters are stored
// as 240 characters. Both the bulk and the single-row write use this, so they store the same text.
QString storedQualifierValue(const QString& aValue) { return aValue.left(cQualifierValueLength).trimmed(); }

// A text as the multi-row statements store it: never NULL (an empty text is '').
QVariant text(const QString& v) { return QVariant(v.isNull() ? QStringLiteral("") : v); }

// Numbers as they are (0 too); EVT_CATEGORY, an integer column that this system never fills, is
// NULL.
QVariantList eventValues(const TyufdbEventData& e)
{
    // The empty QVariant in seventh place is EVT_CATEGORY; leaving it out would shift all later
    // values by one column.
    return {e.EvtID(),       e.DtsID,        e.EvttID,      e.EvtsID,       text(e.Description.trimmed()),
            e.Outcome,       QVariant(),     e.AthleteID,   e.TargetID,     e.StartTimeMS,
            e.StartPosXinM,  e.StartPosYinM, e.StartZone,   e.EndTimeMS,    e.EndPosXinM,
            e.EndPosYinM,    e.EndZone,      e.DirectionDeg, text(e.DirectionText), e.GroupID,
            e.ExerciseID,    e.PartID,       e.PartTimeMS};
}

QVariantList qualifierValues(const TyufdbEventQualifier& q)
{
    // The stored text is computed for the binding only; q.Value keeps its full length, also when
    // the write fails.
    return {q.EvtID, q.QlfID, q.TypeID, text(storedQualifierValue(q.Value)), q.SourceID};
}

// Writes the rows in statements of up to 25 rows, all in one transaction. On an error nothing of
// them stays; the error is logged (without the values) and passed on.
template <class Row, class ValuesOf>
void storeRows(TyufDatabase* aDatabase, const char* aWhat, const char* aTable, const QStringList& aColumns,
               std::vector<std::unique_ptr<Row>>& aRows, ValuesOf aValuesOf)
{
    // Without rows no transaction is started and nothing is logged.
    if (aRows.empty())
        return;
    try {
        // The guard lives inside the try block, so on an exception an own transaction is rolled
        // back before the handler below logs and rethrows.
        TyufTransaction transaction(aDatabase);
        // InsertRows asks for the values of one row at a time, by its index in aRows, so the rows
        // must stay unchanged until it returns.
        InsertRows(aDatabase->Connection(), QLatin1String(aTable), aColumns, aRows.size(), cRowsPerStatement,
                   [&](std::size_t i) { return aValuesOf(*aRows[i]); });
        transaction.Commit();
    } catch (const std::exception& e) {
        db::log(QStringLiteral("%1.Store: %2 rows not stored: %3")
                    .arg(QLatin1String(aWhat))
                    .arg(aRows.size())
                    .arg(QString::fromUtf8(e.what())));
        throw;
    }
    // Reached only after Commit, so a failed write keeps the rows for the caller. If the guard had
    // joined an outer transaction, the rows are gone from the list even when that one is rolled
    // back later.
    aRows.clear();
}

} // namespace

QString EventKindName(std::int32_t aKind)
{
    // Checked as signed numbers before the cast to size_t, which would turn a negative kind into a
    // huge index. 29 is the last valid kind; 30 gives an empty name.
    if (aKind < 0 || aKind >= std::int32_t(kEventKindNames.size()))
        return {};
    return QLatin1String(kEventKindNames[std::size_t(aKind)]);
}

// ---------------------------------------------------------------- qualifiers

void TyufdbQualifier::PrepareOpen(TyufQuery& aSQL)
{
    aSQL.SetText("select * from QUALIFIERS where QLF_ID = :QLF_ID");
    aSQL.SetParamAsInteger("QLF_ID", 0);
}

void TyufdbQualifier::PrepareSave(TyufQuery& aSQL)
{
    // The key has two parts, because each source numbers its qualifiers on its own. The parameters
    // stay open here and are filled by PrepareParams.
    aSQL.SetText("select * from QUALIFIERS where QLF_ID = :QLF_ID and EVTS_ID = :EVTS_ID");
}

void TyufdbQualifier::PrepareParams(TyufQuery& aSQL)
{
    aSQL.SetParamAsInteger("QLF_ID", ID);
    aSQL.SetParamAsInteger("EVTS_ID", SourceID);
}

void TyufdbQualifier::DataSetToObject(TyufQuery& aSQL)
{
    ID = aSQL.GetFieldAsInteger("QLF_ID");
    SourceID = aSQL.GetFieldAsInteger("EVTS_ID");
    QualifierName = aSQL.GetFieldAsString("QLF_NAME");
    Values = aSQL.GetFieldAsString("QLF_VALUES");
    Description = aSQL.GetFieldAsString("QLF_DESCRIPTION");
}

void TyufdbQualifier::ObjectToDataSet(TyufQuery& aSQL)
{
    // Both key parts are written along with the texts, since a row that was not found is inserted
    // from these fields and would otherwise lack its key.
    aSQL.SetFieldAsIntegerReq("QLF_ID", ID);
    aSQL.SetFieldAsIntegerReq("EVTS_ID", SourceID);
    aSQL.SetFieldAsString("QLF_NAME", QualifierName);
    aSQL.SetFieldAsString("QLF_DESCRIPTION", Description);
    aSQL.SetFieldAsString("QLF_VALUES", Values);
}

void TyufdbQualifiers::GetListOfQualifiers(TyufEventSource aSource)
{
    // Reset first, so that a second load does not carry on with the highest id of the source
    // loaded before. After eveAll it stays 0.
    FMaxQualifierID = 0;
    FEventSource = aSource;
    sql_->SetText("select * from QUALIFIERS");
    if (aSource != eveAll)
        sql_->Where("EVTS_ID", int(aSource), true, false);  // source 0: no condition
    Retreive();
    // The highest loaded id is the base for the ids that QualifierByName gives out.
    if (aSource != eveAll)
        for (const auto& q : objects_)
            FMaxQualifierID = std::max(FMaxQualifierID, q->ID);
}

TyufdbQualifier* TyufdbQualifiers::append(std::int32_t aID, std::int32_t aSourceID, const QString& aName,
                                          const QString& aDescription)
{
    // The list owns the new object, so the returned pointer is good only until the list is cleared
    // or loaded again.
    TyufdbQualifier* q = AddObject();
    q->ID = aID;
    q->SourceID = aSourceID;
    q->QualifierName = aName;
    q->Description = aDescription;
    // Saved at once rather than collected, so the definition is written before the caller uses its
    // id in other rows.
    Save(q);
    return q;
}

QString TyufdbQualifiers::QualifierByID(std::int32_t aQualifierID, std::int32_t aSourceID)
{
    // Searches the loaded list and not the table, so the source has to be loaded first. Otherwise
    // a qualifier that is already stored counts as missing.
    for (const auto& q : objects_)
        if (q->ID == aQualifierID && q->SourceID == aSourceID)
            return q->QualifierName;
    // Qualifier 77 of a source that lacks it is saved, and returned, with the name "77".
    return append(aQualifierID, aSourceID, QString::number(aQualifierID), QStringLiteral("Unknown Qualifier"))
        ->QualifierName;
}

std::int32_t TyufdbQualifiers::QualifierByName(const QString& aName)
{
    // The source is not compared: if the list holds several sources, the first row with this name
    // wins.
    for (const auto& q : objects_)
        if (q->QualifierName == aName)
            return q->ID;
    // With 120 as the highest loaded id the new qualifier gets 121, and the next one 122. The name
    // also serves as description.
    ++FMaxQualifierID;
    return append(FMaxQualifierID, FEventSource, aName, aName)->ID;
}

// ---------------------------------------------------------------- event types

void TyufdbEventType::PrepareOpen(TyufQuery& aSQL)
{
    aSQL.SetText("select * from EVENTTYPE where EVTT_ID = :EVTT_ID and EVTS_ID = :EVTS_ID");
    aSQL.SetParamAsInteger("EVTT_ID", 0);
    aSQL.SetParamAsInteger("EVTS_ID", 0);
}

void TyufdbEventType::PrepareSave(TyufQuery& aSQL)
{
    // Selects by id and source together, as TypeByID does, so equal numbers of different sources
    // stay separate rows.
    aSQL.SetText("select * from EVENTTYPE where EVTT_ID = :EVTT_ID and EVTS_ID = :EVTS_ID");
}

void TyufdbEventType::PrepareParams(TyufQuery& aSQL)
{
    aSQL.SetParamAsInteger("EVTT_ID", ID);
    aSQL.SetParamAsInteger("EVTS_ID", SourceID);
}

void TyufdbEventType::DataSetToObject(TyufQuery& aSQL)
{
    ID = aSQL.GetFieldAsInteger("EVTT_ID");
    SourceID = aSQL.GetFieldAsInteger("EVTS_ID");
    TypeName = aSQL.GetFieldAsString("EVTT_NAME");
    Description = aSQL.GetFieldAsString("EVTT_DESCRIPTION");
}

void TyufdbEventType::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsIntegerReq("EVTS_ID", SourceID);
    aSQL.SetFieldAsIntegerReq("EVTT_ID", ID);
    aSQL.SetFieldAsString("EVTT_NAME", TypeName);
    aSQL.SetFieldAsString("EVTT_DESCRIPTION", Description);
}

void TyufdbEventTypes::GetListOfEventTypes(TyufEventSource aSource)
{
    FMaxEventTypeID = 0;
    FEventSource = aSource;
    sql_->SetText("select * from EVENTTYPE");
    // The last argument differs from the one for qualifiers: here the condition also applies to
    // source 0, so eveManual loads only its own types.
    if (aSource != eveAll)
        sql_->Where("EVTS_ID", int(aSource), true, true);
    Retreive();
    // Base for the ids that GetEventTypeID gives out; it stays 0 after eveAll, where that method
    // adds nothing.
    if (aSource != eveAll)
        for (const auto& t : objects_)
            FMaxEventTypeID = std::max(FMaxEventTypeID, t->ID);
}

TyufdbEventType* TyufdbEventTypes::append(std::int32_t aID, std::int32_t aSourceID, const QString& aName,
                                          const QString& aDescription)
{
    TyufdbEventType* t = AddObject();
    t->ID = aID;
    t->SourceID = aSourceID;
    t->TypeName = aName;
    t->Description = aDescription;
    // Written immediately, so a type is saved before the events that refer to it are stored.
    Save(t);
    return t;
}

QString TyufdbEventTypes::TypeByID(std::int32_t aEventType, std::int32_t aSource)
{
    // Id and source must both match. The name is returned trimmed, but the listed object keeps it
    // as loaded.
    for (const auto& t : objects_)
        if (t->ID == aEventType && t->SourceID == aSource)
            return t->TypeName.trimmed();
    TyufdbEventType* t;
    if (aSource == eveOpta) {
        t = append(aEventType, aSource, QString::number(aEventType), QStringLiteral("Unknown Event Type"));
    } else {
        // Only the low byte selects the name, while the row is stored under the full id: 267 is
        // 256 + 11 and is saved as type 267 with the name "Goal". A low byte above 29, as in 300
        // (44), gives a type with an empty name.
        const QString name = EventKindName(aEventType & 0xFF);
        t = append(aEventType, aSource, name, name);
    }
    return t->TypeName.trimmed();
}

std::int32_t TyufdbEventTypes::GetEventTypeID(const QString& aName, std::int32_t aEventID)
{
    // A new type needs one definite source, which a list of all sources cannot supply.
    if (FEventSource == eveAll)
        return 0;
    // A match by name returns the id already stored, even if aEventID asks for another.
    for (const auto& t : objects_)
        if (t->TypeName.compare(aName, Qt::CaseInsensitive) == 0)
            return t->ID;
    std::int32_t id = aEventID;
    // A given id is used as it is and does not advance FMaxEventTypeID; only ids made here count
    // up.
    if (id == 0)
        id = ++FMaxEventTypeID;
    return append(id, FEventSource, aName, QString())->ID;
}

// ---------------------------------------------------------------- qualifier values

void TyufdbEventQualifier::PrepareOpen(TyufQuery& aSQL) { aSQL.SetText("select * from EVENT_QUALIFIERS where 0=1"); }

// The condition 0=1 never matches, so the query delivers the columns but no row. Saving therefore
// adds a new row and never changes a stored one.
void TyufdbEventQualifier::PrepareSave(TyufQuery& aSQL) { PrepareOpen(aSQL); }

void TyufdbEventQualifier::DataSetToObject(TyufQuery& aSQL)
{
    EvtID = aSQL.GetFieldAsInteger("EVT_ID");
    QlfID = aSQL.GetFieldAsInteger("QLF_ID");
    SourceID = aSQL.GetFieldAsInteger("EVTS_ID");
    TypeID = aSQL.GetFieldAsInteger("EVTT_ID");
    Value = aSQL.GetFieldAsString("EQ_VALUE");
}

void TyufdbEventQualifier::ObjectToDataSet(TyufQuery& aSQL)
{
    aSQL.SetFieldAsIntegerReq("EVT_ID", EvtID);
    aSQL.SetFieldAsIntegerReq("QLF_ID", QlfID);
    aSQL.SetFieldAsIntegerReq("EVTS_ID", SourceID);
    aSQL.SetFieldAsIntegerReq("EVTT_ID", TypeID);
    // Cut here as well, so a single save stores the same text as Store.
    aSQL.SetFieldAsString("EQ_VALUE", storedQualifierValue(Value));
}

TyufdbEventQualifier* TyufdbEventQualifiers::Add(std::int32_t aEventID, std::int32_t aQualifierID,
                                                 std::int32_t aTypeID, std::int32_t aSourceID, const QString& aValue)
{
    // Only lists the value; nothing reaches the database before Store. The event id is copied, so
    // the event needs its final id by now, unless SetEvtID of the owning row passes it on later.
    TyufdbEventQualifier* q = AddObject();
    q->EvtID = aEventID;
    q->QlfID = aQualifierID;
    q->TypeID = aTypeID;
    q->SourceID = aSourceID;
    q->Value = aValue;
    return q;
}

void TyufdbEventQualifiers::Store()
{
    storeRows(database_, "TyufdbEventQualifiers", "EVENT_QUALIFIERS", kQualifierColumns, objects_, qualifierValues);
}

// ---------------------------------------------------------------- events

TyufdbEventData::TyufdbEventData(TyufDatabase* aDatabase)
    : TyufDBComponent(aDatabase), FQualifiers(std::make_unique<TyufdbEventQualifiers>(aDatabase))
{
}

TyufdbEventData::~TyufdbEventData() = default;

void TyufdbEventData::PrepareOpen(TyufQuery& aSQL)
{
    aSQL.SetText("select * from EVENTDATA where EVT_ID = :EVT_ID");
    aSQL.SetParamAsInteger("EVT_ID", 0);
}

void TyufdbEventData::PrepareSave(TyufQuery& aSQL) { aSQL.SetText("select * from EVENTDATA where EVT_ID = :EVT_ID"); }

void TyufdbEventData::PrepareParams(TyufQuery& aSQL) { aSQL.SetParamAsInteger("EVT_ID", FEvtID); }

void TyufdbEventData::AfterInsert(TyufQuery& aSQL)
{
    // An id given beforehand is kept. Only a row inserted with id 0 takes over the key from the
    // database, through SetEvtID so that its qualifier rows get it too.
    if (FEvtID == 0)
        SetEvtID(GetPrimaryKey(aSQL, "EVT_ID", "EVENTDATA"));
}

void TyufdbEventData::SetEvtID(std::int32_t v)
{
    FEvtID = v;
    // Each qualifier row holds its own copy of the event id; without this loop they would still
    // point to the old one.
    for (const auto& q : FQualifiers->ObjectList())
        q->EvtID = v;
}

void TyufdbEventData::DataSetToObject(TyufQuery& aSQL)
{
    // Fills the fields of the event row only; qualifier values are not loaded with it.
    FEvtID = aSQL.GetFieldAsInteger("EVT_ID");
    DtsID = aSQL.GetFieldAsInteger("DTS_ID");
    EvttID = aSQL.GetFieldAsInteger("EVTT_ID");
    EvtsID = aSQL.GetFieldAsInteger("EVTS_ID");
    Description = aSQL.GetFieldAsString("EVT_DESCRIPTION");
    Outcome = aSQL.GetFieldAsInteger("EVT_RESULT");
    Category = aSQL.GetFieldAsString("EVT_CATEGORY");
    AthleteID = aSQL.GetFieldAsInteger("EVT_ATHLETE_TPID");
    TargetID = aSQL.GetFieldAsInteger("EVT_TARGET_TPID");
    StartTimeMS = aSQL.GetFieldAsInteger("EVT_START_TIME_MS");
    StartPosXinM = aSQL.GetFieldAsInteger("EVT_START_POS_X_IN_M");
    StartPosYinM = aSQL.GetFieldAsInteger("EVT_START_POS_Y_IN_M");
    StartZone = aSQL.GetFieldAsInteger("EVT_START_ZONE");
    EndTimeMS = aSQL.GetFieldAsInteger("EVT_END_TIME_MS");
    EndPosXinM = aSQL.GetFieldAsInteger("EVT_END_POS_X_IN_M");
    EndPosYinM = aSQL.GetFieldAsInteger("EVT_END_POS_Y_IN_M");
    EndZone = aSQL.GetFieldAsInteger("EVT_END_ZONE");
    DirectionDeg = aSQL.GetFieldAsInteger("EVT_DIRECTION_DEG");
    DirectionText = aSQL.GetFieldAsString("EVT_DIRECTION_TXT");
    GroupID = aSQL.GetFieldAsInteger("GRP_ID");
    ExerciseID = aSQL.GetFieldAsInteger("EXR_ID");
    PartID = aSQL.GetFieldAsInteger("PRT_ID");
    PartTimeMS = aSQL.GetFieldAsInteger("EVT_PRT_TIME_MS");
}

void TyufdbEventData::ObjectToDataSet(TyufQuery& aSQL)
{
    // Path for saving one row; the bulk path takes its values from eventValues instead, so a new
    // field has to be added in both. The description is written as it is here, while eventValues
    // trims it.
    aSQL.SetFieldAsIntegerReq("EVT_START_POS_X_IN_M", StartPosXinM);
    aSQL.SetFieldAsIntegerReq("EVT_START_TIME_MS", StartTimeMS);
    aSQL.SetFieldAsIntegerReq("EVT_START_POS_Y_IN_M", StartPosYinM);
    aSQL.SetFieldAsIntegerReq("EVT_END_TIME_MS", EndTimeMS);
    aSQL.SetFieldAsIntegerReq("EVT_RESULT", Outcome);
    aSQL.SetFieldAsIntegerReq("EVT_DIRECTION_DEG", DirectionDeg);
    aSQL.SetFieldAsIntegerReq("EVT_END_POS_X_IN_M", EndPosXinM);
    aSQL.SetFieldAsIntegerReq("EVT_END_POS_Y_IN_M", EndPosYinM);
    aSQL.SetFieldAsInteger("EVT_END_ZONE", EndZone);
    aSQL.SetFieldAsInteger("EVT_TARGET_TPID", TargetID);
    aSQL.SetFieldAsInteger("EVTS_ID", EvtsID);
    aSQL.SetFieldAsInteger("DTS_ID", DtsID);
    aSQL.SetFieldAsInteger("EVTT_ID", EvttID);
    aSQL.SetFieldAsInteger("EVT_ATHLETE_TPID", AthleteID);
    aSQL.SetFieldAsIntegerReq("EVT_ID", FEvtID);
    aSQL.SetFieldAsInteger("EVT_START_ZONE", StartZone);
    aSQL.SetFieldAsInteger("GRP_ID", GroupID);
    aSQL.SetFieldAsInteger("EXR_ID", ExerciseID);
    aSQL.SetFieldAsInteger("PRT_ID", PartID);
    aSQL.SetFieldAsInteger("EVT_PRT_TIME_MS", PartTimeMS);
    aSQL.SetFieldAsString("EVT_DESCRIPTION", Description);
    aSQL.SetFieldAsString("EVT_DIRECTION_TXT", DirectionText);
    // The check lets a single save also work on a table without this column.
    if (aSQL.FieldExists("EVT_CATEGORY"))
        aSQL.FieldClear("EVT_CATEGORY");  // never filled
}

TyufdbEventData* TyufdbEventsData::AddEvent(TyufEvent& aEvent, bool aAddQualifiers)
{
    TyufdbEventData* row = AddObject();
    // The key is drawn now and kept in the event, because the bulk insert reports no keys back and
    // the qualifier rows need one. Adding the same event again reuses its id.
    if (aEvent.ID() == 0)
        aEvent.SetID(database_->GetNextValue(QStringLiteral("EVENTDATA")));
    row->SetEvtID(aEvent.ID());
    // An event outside a dataset is stored with dataset id 0.
    row->DtsID = aEvent.Dataset() ? aEvent.Dataset()->GetDtsID() : 0;
    row->EvttID = aEvent.EventType();
    row->EvtsID = aEvent.EventSource();
    row->Description = aEvent.LabelsText();
    row->AthleteID = aEvent.AthleteID();
    row->TargetID = aEvent.TargetID();
    row->StartTimeMS = aEvent.TimeStart();
    // The row holds positions as whole numbers, so fractions of a metre are lost. Zones and
    // direction are not taken from the event and keep their defaults, 0 and an empty text.
    row->StartPosXinM = RoundClamped<std::int32_t>(aEvent.XinM());
    row->StartPosYinM = RoundClamped<std::int32_t>(aEvent.YinM());
    row->EndTimeMS = aEvent.TimeEnd();
    row->EndPosXinM = RoundClamped<std::int32_t>(aEvent.EndXinM());
    row->EndPosYinM = RoundClamped<std::int32_t>(aEvent.EndYinM());
    row->Outcome = aEvent.Outcome();
    row->GroupID = aEvent.TeamID();
    row->ExerciseID = aEvent.ExerciseID();
    row->PartID = aEvent.PartID();
    row->PartTimeMS = aEvent.PartTimeMS();
    // These values go into the row's own qualifier list. Store of the events writes EVENTDATA only
    // and then destroys the rows together with these lists.
    if (aAddQualifiers) {
        TyufEventQualifiers& qualifiers = aEvent.Qualifiers();
        for (std::int32_t i = 0; i < qualifiers.Count(); ++i)
            row->Qualifiers().Add(row->EvtID(), qualifiers.Item(i)->ID, row->EvttID, row->EvtsID,
                                  qualifiers.Item(i)->Value);
    }
    return row;
}

std::int32_t TyufdbEventsData::RemoveEvents(std::int32_t aDtsID, TyufEventSource aSource)
{
    TyufQuery& q = *sql_;
    TyufTransaction transaction(database_);
    // Qualifier values go first: they are found through the EVENTDATA rows of the dataset, and
    // once those are deleted nothing would link the values to it.
    QString sub = QStringLiteral("delete from EVENT_QUALIFIERS where EVT_ID in (select EVT_ID from EVENTDATA where "
                                 "DTS_ID = :DTS_ID ");
    sub += aSource == eveAll ? QStringLiteral(")") : QStringLiteral("and EVTS_ID = :EVTS_ID )");
    q.SetText(sub);
    q.SetParamAsInteger("DTS_ID", aDtsID);
    q.SetParamAsInteger("EVTS_ID", aSource);
    q.ExecSQL();
    q.SetText("delete from EVENTDATA");
    q.Where("DTS_ID", aDtsID, true, true);
    // Source 0 is a real condition here, as in the statement above; only eveAll removes the events
    // of every source.
    if (aSource != eveAll)
        q.Where("EVTS_ID", int(aSource), true, true);
    // Counts the events alone, not the qualifier values deleted before.
    const std::int32_t deleted = q.ExecSQL();
    transaction.Commit();
    // Also drops rows that were added but not yet stored. After an error this line is not reached
    // and the list stays as it was.
    ClearList();
    return deleted;
}

void TyufdbEventsData::Store()
{
    {
        // Runs before storeRows opens its transaction, so types saved here are not undone by its
        // rollback, unless the caller's own transaction covers both.
        TyufdbEventTypes types(database_);
        types.GetListOfEventTypes(eveAll);
        // Called for its side effect; the name is not used. A missing type is saved for the first
        // event that has it and then found in the list for the others, so 500 events of one new
        // type add a single row.
        for (const auto& row : objects_)
            types.TypeByID(row->EvttID, row->EvtsID);
    }
    storeRows(database_, "TyufdbEventsData", "EVENTDATA", kEventColumns, objects_, eventValues);
}

} // namespace yuf
