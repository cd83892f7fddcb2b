// Events, event types and qualifiers on every backend: types and qualifiers made on demand per
// source, the loads per source, the names of the built-in kinds, and the event writers (bound
// values, statements of 25 rows, one transaction per Store, nothing half-stored on a failure).
#include "database/support/ScratchDatabase.h"

#include "database/events/Events.h"
#include "model/dataset/Dataset.h"
#include "shared/db/DatabaseConnection.h"
#include "shared/db/DbLog.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using EventsTest = DatabaseTest;

// Collects log lines for as long as it lives. The sink holds this object's address, so it must be
// cleared in the destructor before lines goes away, and the object must not be copied or moved.
struct LogCapture {
    QStringList lines;
    LogCapture() { db::setLogSink([this](const QString& l) { lines << l; }); }
    ~LogCapture() { db::setLogSink({}); }
};

} // namespace

// TypeByID makes a missing type instead of failing. Apart from Opta, the name comes from the low
// byte: 257 is 0x101, low byte 1, so "Pass", and 256 has low byte 0, so "Unknown". Kinds without a
// built-in name, here 30 and 255, get an empty one. Opta ids are outside this numbering and are
// named by their full number.
TEST_P(EventsTest, MissingTypesAreNamedAfterTheKindOfTheirLowByteOrByNumberForOpta)
{
    TyufdbEventTypes types(Db());
    types.GetListOfEventTypes(eveAll);
    struct Case {
        int type, source;
        QString name;
    };
    // Type 257 appears twice on purpose: a type is identified by id and source together, so the
    // seven cases must give seven rows.
    for (const Case& c : {Case{256, eveManual, "Unknown"}, Case{257, eveGenerated, "Pass"},
                          Case{29, eveClock, "Offside"}, Case{30, eveManual, ""}, Case{255, eveManual, ""},
                          Case{5, eveOpta, "5"}, Case{257, eveOpta, "257"}})
        EXPECT_EQ(types.TypeByID(c.type, c.source), c.name) << c.type << " of source " << c.source;
    // The description follows the name, except for Opta, where it is a fixed text.
    EXPECT_EQ(Scratch().Cli("select EVTS_ID, EVTT_ID, EVTT_NAME, EVTT_DESCRIPTION from EVENTTYPE "
                            "order by EVTS_ID, EVTT_ID"),
              (QStringList{"0|30||", "0|255||", "0|256|Unknown|Unknown", "1|257|Pass|Pass", "7|29|Offside|Offside",
                           "10|5|5|Unknown Event Type", "10|257|257|Unknown Event Type"}));

    // found again in the list and in a fresh load; the stored name is trimmed on the way out
    Scratch().Exec("update EVENTTYPE set EVTT_NAME = '  Pass ' where EVTT_ID = 257 and EVTS_ID = 1");
    // A second object has to read the table, so the changed name can't come from the list that
    // made the types. The row count of 7 below shows that the look-up found the row and made no
    // new one.
    TyufdbEventTypes again(Db());
    again.GetListOfEventTypes(eveAll);
    EXPECT_EQ(again.TypeByID(257, eveGenerated), "Pass");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from EVENTTYPE"), "7");
}

// Source 0 means different things to the two lists: qualifiers of every source, but types of
// source 0 alone. Look-ups by name work on what was loaded last, so the order of loads and
// look-ups matters here.
TEST_P(EventsTest, LoadsPerSourceAndNameLookUps)
{
    Scratch().Exec("insert into QUALIFIERS (QLF_ID, QLF_NAME, EVTS_ID) values (1, 'Head', 0), (7, 'Foot', 3)");
    Scratch().Exec("insert into EVENTTYPE (EVTT_ID, EVTT_NAME, EVTS_ID) values (4, 'Shot', 0), (9, 'Tackle', 3)");

    TyufdbQualifiers qualifiers(Db());
    qualifiers.GetListOfQualifiers(eveManual);
    EXPECT_EQ(qualifiers.Count(), 2) << "source 0 loads the qualifiers of every source";
    EXPECT_EQ(qualifiers.MaxQualifierID(), 7);
    // A load replaces the list: with one match the count is 1, not 3.
    qualifiers.GetListOfQualifiers(eveStatsEvent);
    ASSERT_EQ(qualifiers.Count(), 1);
    EXPECT_EQ(qualifiers.QualifierByName("Foot"), 7);
    // No match means that a qualifier is made with the next id, one above the highest: 7 + 1 = 8.
    EXPECT_EQ(qualifiers.QualifierByName("foot"), 8) << "names of qualifiers are compared with case";
    EXPECT_EQ(qualifiers.QualifierByID(1, eveStatsEvent), "1") << "id 1 of another source is another row";
    // A qualifier made from a name repeats it as its description, while one made from an id is
    // named by the number and described as unknown. The row 0|1|Head stays as it was, as the
    // source is part of the key.
    EXPECT_EQ(Scratch().Cli("select EVTS_ID, QLF_ID, QLF_NAME, QLF_DESCRIPTION from QUALIFIERS order by EVTS_ID, QLF_ID"),
              (QStringList{"0|1|Head|", "3|1|1|Unknown Qualifier", "3|7|Foot|", "3|8|foot|foot"}));

    TyufdbEventTypes types(Db());
    types.GetListOfEventTypes(eveManual);
    ASSERT_EQ(types.Count(), 1) << "the types of source 0 only";
    EXPECT_EQ(types.GetEventTypeID("SHOT", 0), 4) << "type names without regard to case";
    // The new id is counted within the loaded source: the highest type of source 0 is 4, so 5
    // comes next, although source 3 already has a 9.
    EXPECT_EQ(types.GetEventTypeID("Save", 0), 5);
    // A second argument other than 0 is used as the id of the new type, instead of the next free
    // one.
    EXPECT_EQ(types.GetEventTypeID("Block", 40), 40);
    types.GetListOfEventTypes(eveAll);
    // The four are 4, 5 and 40 of source 0 and 9 of source 3.
    EXPECT_EQ(types.Count(), 4);
    // With all sources listed, a new type would have no single source to belong to, so an unknown
    // name gives 0 and the table keeps its four rows.
    EXPECT_EQ(types.GetEventTypeID("Header", 0), 0) << "nothing is made after a load of every source";
    EXPECT_EQ(Scratch().CliScalar("select count(*) from EVENTTYPE"), "4");
}

TEST_P(EventsTest, EventsAndTheirQualifiersRoundTripWithBoundValues)
{
    TyufDataset ds(Db());
    ds.SetDBDtsID(4711);
    // Quotes, a backslash and characters outside ASCII would be damaged or break the statement if
    // the text were pasted into the SQL.
    const QString label = QStringLiteral("O'Neil \\ \"x\" Ünal 東京");
    TyufEvent* e = ds.AddEvent(eveGenerated, 1200, 1900, 3, 5, label, 10.5, -2.5, evkPass);
    // Without this the event would keep the dataset's low number, which the key drawn for noID
    // below could take as well.
    e->SetID(1000);  // the dataset numbers from 1, as the key sequence does
    e->SetEndXinM(11.5);
    // Not a number stands for a missing position and must arrive in the table as 0.
    e->SetEndYinM(std::numeric_limits<double>::quiet_NaN());
    e->SetOutcome(1);
    e->SetExerciseID(2);
    e->SetPartID(1);
    e->SetTeamID(6);
    // The value is 248 letters, two blanks, a "b" and nine more letters, 260 in all. Cutting at
    // 250 leaves the two blanks at the end and trimming removes them, which gives 248 characters.
    // Trimming before the cut would leave the blanks in.
    e->Qualifiers().Add(12, "Height", QString(260, QLatin1Char('a')).replace(248, 3, QStringLiteral("  b")));
    e->Qualifiers().Add(13, "Body", QStringLiteral("  it's left  "));
    TyufEvent noID(&ds, 0);

    TyufdbEventsData events(Db());
    TyufdbEventQualifiers qualifiers(Db());
    // With true the row takes over the event's qualifiers, which the loop below then hands to the
    // qualifier writer.
    TyufdbEventData* row = events.AddEvent(*e, true);
    for (TyufdbEventQualifier* q : {row->Qualifiers().GetObjects(0), row->Qualifiers().GetObjects(1)})
        qualifiers.Add(q->EvtID, q->QlfID, q->TypeID, q->SourceID, q->Value);
    events.AddEvent(noID, false);
    EXPECT_NE(noID.ID(), 0) << "an event without id takes the next key and keeps it";
    events.Store();
    qualifiers.Store();
    // A successful Store empties its list, so a second call would not write the same rows again.
    EXPECT_EQ(events.Count(), 0);
    EXPECT_EQ(qualifiers.Count(), 0);

    const QString id = QString::number(e->ID());
    // 10.5 becomes 10 and -2.5 becomes -2, where rounding halves away from zero would give 11 and
    // -3; 11.5 becomes 12 either way. The coalesce turns a NULL category into -1 so that it can be
    // told from an empty text.
    EXPECT_EQ(Scratch().Cli("select DTS_ID, EVTT_ID, EVTS_ID, EVT_RESULT, EVT_ATHLETE_TPID, EVT_TARGET_TPID, "
                            "EVT_START_TIME_MS, EVT_START_POS_X_IN_M, EVT_START_POS_Y_IN_M, EVT_END_TIME_MS, "
                            "EVT_END_POS_X_IN_M, EVT_END_POS_Y_IN_M, GRP_ID, EXR_ID, PRT_ID, "
                            "coalesce(EVT_CATEGORY, -1) from EVENTDATA where EVT_ID = " + id),
              QStringList{"4711|1|1|1|3|5|1200|10|-2|1900|12|0|6|2|1|-1"})
        << "positions rounded halves to even, a missing position 0, the category NULL";
    EXPECT_EQ(Scratch().Scalar("select EVT_DESCRIPTION from EVENTDATA where EVT_ID = " + id).toString(), label);
    EXPECT_EQ(Scratch().Scalar("select count(*) from EVENTDATA where EVT_ID = ?", {noID.ID()}).toInt(), 1);
    const QString cut = QString(248, QLatin1Char('a')) + QStringLiteral("  ");
    EXPECT_EQ(Scratch().Cli("select QLF_ID, EVTT_ID, EVTS_ID, EQ_VALUE from EVENT_QUALIFIERS order by QLF_ID"),
              (QStringList{"12|1|1|" + cut.trimmed(), "13|1|1|it's left"}))
        << "cut to 250 characters, then trimmed";
    // No type was loaded or made in this test before Store, so the row can only come from there.
    EXPECT_EQ(Scratch().CliScalar("select EVTT_NAME from EVENTTYPE where EVTT_ID = 1 and EVTS_ID = 1"), "Pass")
        << "Store made the missing type";
}

// Thirty rows make two statements, rows 0 to 24 and rows 25 to 29. Row 27 is refused, so the first
// statement succeeds and the second fails, which shows whether one transaction spans both.
TEST_P(EventsTest, AFailingStoreLeavesNothingAndKeepsItsRows)
{
    TyufDataset ds(Db());
    ds.SetDBDtsID(8);
    TyufdbEventsData events(Db());
    TyufdbEventQualifiers qualifiers(Db());
    for (int i = 0; i < 30; ++i) {
        TyufEvent* e = ds.AddEvent(eveManual, i * 100, i * 100 + 50, 1, 0, i == 27 ? "FAIL" : "secret-label", 0, 0,
                                   evkGoal);
        events.AddEvent(*e, false);
        qualifiers.Add(e->ID(), 1, evkGoal, eveManual, i == 27 ? "FAIL" : "secret-value");
    }
    Scratch().FailWritesOf("EVENTDATA", "EVT_DESCRIPTION");
    Scratch().FailWritesOf("EVENT_QUALIFIERS", "EQ_VALUE");
    // Set up after the rows are added, so that it holds just what the two failing stores log.
    LogCapture log;
    const auto writes = Db()->Connection().WriteStatementCount();
    EXPECT_THROW(events.Store(), EyufDatabaseError);
    EXPECT_THROW(qualifiers.Store(), EyufDatabaseError);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from EVENTDATA"), "0") << "the first statement was rolled back";
    EXPECT_EQ(Scratch().CliScalar("select count(*) from EVENT_QUALIFIERS"), "0");
    // The rows stay listed after a failure, so the caller can correct them and call Store again.
    EXPECT_EQ(events.Count(), 30);
    EXPECT_EQ(qualifiers.Count(), 30);
    EXPECT_GE(Db()->Connection().WriteStatementCount() - writes, 4u) << "two statements of each table were tried";
    // One line per failed Store. The neighbours of the refused row are in the same statement and
    // carry "secret" texts, so a log line with bound values would show them.
    ASSERT_EQ(log.lines.size(), 2);
    for (const QString& line : log.lines)
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();

    // without the refused rows the rest goes in, 25 rows per statement
    events.Remove(events.GetObjects(27));
    // Index 27 is still the refused row because the failed Store kept the order of the list.
    qualifiers.Remove(qualifiers.GetObjects(27));
    const auto before = Db()->Connection().WriteStatementCount();
    events.Store();
    qualifiers.Store();
    // 29 rows are 25 + 4, so two statements for each of the two tables.
    EXPECT_EQ(Db()->Connection().WriteStatementCount() - before, 4u);
    EXPECT_EQ(Scratch().CliScalar("select count(*) from EVENTDATA where DTS_ID = 8"), "29");
    EXPECT_EQ(Scratch().CliScalar("select count(*) from EVENT_QUALIFIERS"), "29");
}

// RemoveEvents returns the number of events removed and takes their qualifiers along. Event 3 has
// the source asked for but another dataset, so it must survive both calls.
TEST_P(EventsTest, RemoveEventsOfOneSourceOrAll)
{
    Scratch().Exec("insert into EVENTDATA (EVT_ID, DTS_ID, EVTS_ID) values (1, 5, 0), (2, 5, 3), (3, 6, 3)");
    Scratch().Exec("insert into EVENT_QUALIFIERS (EVT_ID, QLF_ID, EVTS_ID) values (1, 1, 0), (2, 1, 3), (3, 1, 3)");
    TyufdbEventsData events(Db());
    EXPECT_EQ(events.RemoveEvents(5, eveStatsEvent), 1);
    EXPECT_EQ(Scratch().Cli("select EVT_ID from EVENT_QUALIFIERS order by EVT_ID"), (QStringList{"1", "3"}));
    // Event 1 is the one left in dataset 5; eveAll drops the condition on the source.
    EXPECT_EQ(events.RemoveEvents(5, eveAll), 1);
    EXPECT_EQ(Scratch().Cli("select EVT_ID from EVENTDATA"), QStringList{"3"});
    EXPECT_EQ(Scratch().Cli("select EVT_ID from EVENT_QUALIFIERS"), QStringList{"3"});
}

// The TEST_P bodies above run only when the suite is instantiated with parameters, here the
// backends.
YUF_DATABASE_BACKENDS(EventsTest);
