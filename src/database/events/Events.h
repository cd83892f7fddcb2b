#pragma once
// The events of a session in the database: one EVENTDATA row per event (key EVT_ID from the
// sequence "EVENTDATA") and one EVENT_QUALIFIERS row per qualifier value of an event. Event types
// (EVENTTYPE) and qualifier definitions (QUALIFIERS) are kept per event source and made on demand,
// so that every stored event finds its type row and every value its qualifier row.
//
// The dataset properties writer stores a dataset's events as a whole:
//
//   TyufdbEventsData events(db);
//   events.RemoveEvents(dtsID, eveAll);
//   TyufdbEventTypes types(db);  types.GetListOfEventTypes(eveAll);
//   ... types.TypeByID(type, source); events.AddEvent(event, false); qualifiers.Add(...) ...
//   events.Store();  qualifiers.Store();    // bound values, each Store in one transaction
//
// Both Stores write multi-row statements of up to 25 rows with bound values inside one
// transaction: a failure leaves nothing of that Store in the table, keeps the rows listed and
// reaches the caller (logged without the rows' contents).

#include "shared/db/DBComponent.h"
#include "shared/types/Enums.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace yuf {

class TyufEvent;

// The stored name of a built-in event kind ("Pass", ...); empty for a value without a kind.
QString EventKindName(std::int32_t aKind);

// ---- qualifier definitions ---------------------------------------------------------------------

class TyufdbQualifier : public TyufDBComponent {
public:
    explicit TyufdbQualifier(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t ID = 0;        // QLF_ID
    std::int32_t SourceID = 0;  // EVTS_ID
    QString QualifierName;
    QString Values;
    QString Description;
};

class TyufdbQualifiers : public TyufGenericDatabaseObject<TyufdbQualifier> {
public:
    explicit TyufdbQualifiers(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Loads the qualifiers of a source; eveAll and eveManual load those of every source.
    void GetListOfQualifiers(TyufEventSource aSource);
    // The name of the qualifier of that id and source; a missing one is stored first (named by
    // its number, "Unknown Qualifier").
    QString QualifierByID(std::int32_t aQualifierID, std::int32_t aSourceID);
    // The id of the qualifier named exactly so (case-sensitive); a missing one is stored first
    // under the next id of the loaded source.
    std::int32_t QualifierByName(const QString& aName);

    std::int32_t MaxQualifierID() const { return FMaxQualifierID; }
    TyufEventSource EventSource() const { return FEventSource; }

private:
    TyufdbQualifier* append(std::int32_t aID, std::int32_t aSourceID, const QString& aName,
                            const QString& aDescription);

    std::int32_t FMaxQualifierID = 0;
    TyufEventSource FEventSource = eveAll;
};

// ---- event types -------------------------------------------------------------------------------

class TyufdbEventType : public TyufDBComponent {
public:
    explicit TyufdbEventType(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t ID = 0;        // EVTT_ID
    std::int32_t SourceID = 0;  // EVTS_ID
    QString TypeName;
    QString Description;
};

class TyufdbEventTypes : public TyufGenericDatabaseObject<TyufdbEventType> {
public:
    explicit TyufdbEventTypes(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Loads the types of a source (eveManual: those of source 0 only); eveAll loads every source.
    void GetListOfEventTypes(TyufEventSource aSource);
    // The name (trimmed) of the type of that id and source; a missing one is stored first:
    // named after the built-in kind of the id's low byte, or for the Opta source by its number
    // with "Unknown Event Type".
    QString TypeByID(std::int32_t aEventType, std::int32_t aSource);
    // The id of the type named so (without regard to case); a missing one is stored first (id
    // aEventID when not 0, else the next of the loaded source). 0 after a load of every source.
    std::int32_t GetEventTypeID(const QString& aName, std::int32_t aEventID);

    std::int32_t MaxEventTypeID() const { return FMaxEventTypeID; }
    TyufEventSource EventSource() const { return FEventSource; }

private:
    TyufdbEventType* append(std::int32_t aID, std::int32_t aSourceID, const QString& aName,
                            const QString& aDescription);

    std::int32_t FMaxEventTypeID = 0;
    TyufEventSource FEventSource = eveAll;
};

// ---- qualifier values of events ----------------------------------------------------------------

class TyufdbEventQualifier : public TyufDBComponent {
public:
    explicit TyufdbEventQualifier(TyufDatabase* aDatabase) : TyufDBComponent(aDatabase) {}

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t EvtID = 0;
    std::int32_t QlfID = 0;
    std::int32_t SourceID = 0;  // EVTS_ID
    std::int32_t TypeID = 0;    // EVTT_ID
    QString Value;              // stored cut to 250 characters, then trimmed
};

class TyufdbEventQualifiers : public TyufGenericDatabaseObject<TyufdbEventQualifier> {
public:
    explicit TyufdbEventQualifiers(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    TyufdbEventQualifier* Add(std::int32_t aEventID, std::int32_t aQualifierID, std::int32_t aTypeID,
                              std::int32_t aSourceID, const QString& aValue);
    void Clear() { ClearList(); }
    // Writes the listed rows (see the notes at the top) and empties the list.
    void Store();
};

// ---- events ------------------------------------------------------------------------------------

class TyufdbEventData : public TyufDBComponent {
public:
    explicit TyufdbEventData(TyufDatabase* aDatabase);
    ~TyufdbEventData() override;

    static void PrepareOpen(TyufQuery& aSQL);
    void PrepareSave(TyufQuery& aSQL) override;
    void PrepareParams(TyufQuery& aSQL) override;
    void AfterInsert(TyufQuery& aSQL) override;
    void DataSetToObject(TyufQuery& aSQL) override;
    void ObjectToDataSet(TyufQuery& aSQL) override;

    std::int32_t EvtID() const { return FEvtID; }
    // Also the event id of every qualifier row.
    void SetEvtID(std::int32_t v);

    std::int32_t DtsID = 0;
    std::int32_t EvttID = 0;
    std::int32_t EvtsID = 0;
    std::int32_t GroupID = 0;
    std::int32_t ExerciseID = 0;
    std::int32_t PartID = 0;
    std::int32_t PartTimeMS = 0;
    QString Description;
    std::int32_t Outcome = 0;
    QString Category;  // never filled here: stored NULL
    std::int32_t AthleteID = 0;
    std::int32_t TargetID = 0;
    std::int32_t StartTimeMS = 0;
    std::int32_t StartPosXinM = 0;
    std::int32_t StartPosYinM = 0;
    std::int32_t StartZone = 0;
    std::int32_t EndTimeMS = 0;
    std::int32_t EndPosXinM = 0;
    std::int32_t EndPosYinM = 0;
    std::int32_t EndZone = 0;
    std::int32_t DirectionDeg = 0;
    QString DirectionText;
    TyufdbEventQualifiers& Qualifiers() { return *FQualifiers; }

private:
    std::int32_t FEvtID = 0;
    std::unique_ptr<TyufdbEventQualifiers> FQualifiers;
};

class TyufdbEventsData : public TyufGenericDatabaseObject<TyufdbEventData> {
public:
    explicit TyufdbEventsData(TyufDatabase* aDatabase) : TyufGenericDatabaseObject(aDatabase) {}

    // Appends a row made from the event (an event without id first gets the next key of
    // "EVENTDATA", kept by the event); with aAddQualifiers its qualifier values too.
    TyufdbEventData* AddEvent(TyufEvent& aEvent, bool aAddQualifiers);
    // Deletes the stored events of a dataset (of one source, or eveAll) with their qualifier
    // values, in one transaction; the number of events deleted. The list is emptied.
    std::int32_t RemoveEvents(std::int32_t aDtsID, TyufEventSource aSource);
    // Makes sure every listed row's type exists, then writes the rows (see the notes at the top)
    // and empties the list.
    void Store();
};

} // namespace yuf
