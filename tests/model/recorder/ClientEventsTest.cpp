// Events, games and transponders that clients add to a recorded session: the event time from its
// three sources, markers added and changed, the exercise begin/end state machine as a scenario,
// time changes, and games and transponders taken over from clients.
#include "model/recorder/ClientEvents.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace yuf;

namespace {

constexpr double cDay = 86400000.0;
constexpr double cStart = 45000.5; // the dataset's wall-clock start (days)

// A recording dataset without database.
struct Session {
    TyufDataset ds;
    Session()
    {
        ds.SetTimestampDays(cStart);
        ds.SetFirstSample(100000);
        ds.SetRecording(true);
    }
    ~Session() { ds.SetRecordingFlag(false); }
};

RyufEventFromWeb event(TyufGamePartEventType type, const QUuid& guid, const QString& text = QString())
{
    RyufEventFromWeb e;
    e.EventType = type;
    e.EventGUID = guid;
    e.EventText = text;
    return e;
}

QUuid guid(int n)
{
    return QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

// Games in list order: name, "*" when ended, then the parts after the whole-game part as
// "begin-end" with "o" for an open part.
QString describe(TyufDataset& ds)
{
    QStringList games;
    for (std::int32_t g = 0; g < ds.getGameCount(); ++g) {
        TyufGame* game = ds.getGamePtr(g);
        QStringList parts;
        for (std::int32_t p = 1; p < game->GetPartCount(); ++p) {
            const TyufGamePart* part = game->GetPartPtr(p);
            parts << QStringLiteral("%1-%2%3")
                         .arg(part->BeginTimeInMS())
                         .arg(part->EndTimeInMS())
                         .arg(part->PartIsEnded() ? "" : "o");
        }
        games << game->Name() + (game->GameIsEnded() ? "*" : "") + "(" + parts.join(", ") + ")";
    }
    return games.join(' ');
}

} // namespace

TEST(ClientEvents, TheEventTimeComesFromTheStampTheDateTimeOrNow)
{
    Session s;
    s.ds.SetDurationInMS(10000);
    struct Case {
        const char* what;
        std::uint32_t stamp;   // 0.1 ms
        double afterStartMS;   // date-time, ms after the start; < 0: none
        std::int32_t expected;
    };
    const Case cases[] = {
        {"measurement stamp", 1050000, 3000, 5000}, // the stamp wins over the date-time
        {"date-time", 0, 3000, 3000},
        {"date-time after the data", 0, 99999, 10000},
        {"neither: now", 0, -1, 10000},
    };
    for (const Case& c : cases) {
        RyufEventFromWeb e = event(gpetMarker, QUuid::createUuid());
        e.EventJEPTime = c.stamp;
        e.EventTime = c.afterStartMS < 0 ? 0 : cStart + c.afterStartMS / cDay;
        EXPECT_EQ(EventSessionTime(s.ds, e), c.expected) << c.what;
    }
}

TEST(ClientEvents, MarkersAreAddedThenChangedByTheirGUIDAndTimeChangesMoveThem)
{
    Session s;
    s.ds.SetDurationInMS(20000);
    RyufEventFromWeb add = event(gpetMarker, guid(1), QStringLiteral("Goal"));
    add.EventSymbol = 7;
    add.EventTime = cStart + 4000 / cDay;
    HandleGamePartEvent(s.ds, add);
    ASSERT_EQ(s.ds.getMarkerCount(), 1);
    TyufMarker* m = s.ds.getMarkerPtr(0);
    EXPECT_EQ(m->Description(), "Goal");
    EXPECT_EQ(m->TimeposInMS(), 4000);
    EXPECT_EQ(m->Symbol(), 7);
    EXPECT_EQ(m->GUID(), guid(1));
    EXPECT_EQ(m->MarkerType(), mktNormal);

    // The same GUID with symbol 0: text and time change, the symbol stays.
    RyufEventFromWeb change = event(gpetMarker, guid(1), QStringLiteral("Own goal"));
    change.EventTime = cStart + 6000 / cDay;
    HandleGamePartEvent(s.ds, change);
    ASSERT_EQ(s.ds.getMarkerCount(), 1);
    EXPECT_EQ(m->Description(), "Own goal");
    EXPECT_EQ(m->TimeposInMS(), 6000);
    EXPECT_EQ(m->Symbol(), 7);

    // A time change for the GUID moves it; one for an unknown GUID changes nothing.
    RyufEventFromWeb move = event(gpetAny, guid(1));
    move.EventTime = cStart + 2500 / cDay;
    HandleGamePartEvent(s.ds, move);
    EXPECT_EQ(m->TimeposInMS(), 2500);
    move.EventGUID = guid(99);
    move.EventTime = cStart + 100 / cDay;
    HandleGamePartEvent(s.ds, move);
    EXPECT_EQ(m->TimeposInMS(), 2500);
    EXPECT_EQ(s.ds.getMarkerCount(), 1);
}

TEST(ClientEvents, ExerciseBeginsAndEndsCloseWhatIsOpenAndOpenOnePartAtATime)
{
    Session s;
    for (std::uint16_t a : {1001, 1002})
        s.ds.AddTransponder(a, nullptr, 0);
    struct Step {
        TyufGamePartEventType type;
        int guid;
        const char* text;
        std::int32_t now;
        const char* expected;
    };
    const Step steps[] = {
        // The first begin makes an exercise game named by the text with one open part [t, t].
        {gpetExerciseBegin, 1, "Warm-up", 1000, "Warm-up(1000-1000o)"},
        // A begin with a new GUID closes the first exercise and its part, and opens a second.
        {gpetExerciseBegin, 2, "Sprints", 5000, "Warm-up*(1000-5000) Sprints(5000-5000o)"},
        // An end closes the open part of the last open game and moves the game's end.
        {gpetExerciseEnd, 2, "", 8000, "Warm-up*(1000-5000) Sprints(5000-8000)"},
        // A begin with a known GUID opens a new part in that exercise.
        {gpetExerciseBegin, 2, "", 9000, "Warm-up*(1000-5000) Sprints(5000-8000, 9000-9000o)"},
        // An end goes to the last open game whatever its GUID names.
        {gpetExerciseEnd, 7, "Other", 12000, "Warm-up*(1000-5000) Sprints(5000-8000, 9000-12000)"},
        // The last game is still open and its last part ended: a new part from that end to t.
        {gpetExerciseEnd, 7, "Other", 14000, "Warm-up*(1000-5000) Sprints(5000-8000, 9000-12000, 12000-14000)"},
    };
    for (const Step& st : steps) {
        s.ds.SetDurationInMS(st.now);
        HandleGamePartEvent(s.ds, event(st.type, guid(st.guid), QString::fromUtf8(st.text)));
        EXPECT_EQ(describe(s.ds), st.expected) << "at " << st.now;
    }

    TyufGame* first = s.ds.getGamePtr(0);
    EXPECT_EQ(first->GUID(), guid(1));
    EXPECT_EQ(first->GetGameType(), gameExercise);
    ASSERT_EQ(first->GetTeamCount(), 1);
    EXPECT_EQ(first->GetTeam(0)->getMemberCount(), 2) << "every transponder is a member of the exercise";
    EXPECT_EQ(s.ds.getGamePtr(1)->EndTimeInMS(), 14000);

    // Every game ended, and neither GUID nor name known: everything open is closed and a closed
    // exercise runs from the end of the last part to t.
    s.ds.getGamePtr(1)->SetGameIsEnded(true);
    s.ds.SetDurationInMS(20000);
    HandleGamePartEvent(s.ds, event(gpetExerciseEnd, guid(9), QStringLiteral("Cool-down")));
    EXPECT_EQ(describe(s.ds), "Warm-up*(1000-5000) Sprints*(5000-8000, 9000-12000, 12000-14000) Cool-down(14000-20000)");
    EXPECT_EQ(s.ds.getGamePtr(2)->GUID(), guid(9));
}

TEST(ClientEvents, AnEndOnAGameWithoutPartsAddsOneFromTheGameBegin)
{
    Session s;
    s.ds.SetDurationInMS(3000);
    TyufGame* g = s.ds.addGame(1500, gameExercise, 1, QStringLiteral("Drill"));
    g->SetGameIsEnded(true);
    s.ds.SetDurationInMS(6000);
    HandleGamePartEvent(s.ds, event(gpetExerciseEnd, g->GUID()));
    EXPECT_EQ(describe(s.ds), "Drill*(1500-6000)");
}

TEST(ClientEvents, ClientGamesAreFoundByGUIDAndClientTranspondersByFirstAntenna)
{
    Session s;
    s.ds.SetDurationInMS(60000);
    TyufGame client(nullptr, 0, gameMatch);
    client.SetGUID(guid(5));
    client.SetName(QStringLiteral("Cup final"));
    client.SetBeginTimeInMS(2000);
    client.SetDatasetFirstJEPtime(100000); // the time base it was made on: the session's
    TyufGame* made = HandleGameFromOther(s.ds, client);
    ASSERT_EQ(s.ds.getGameCount(), 1);
    EXPECT_EQ(made->GUID(), guid(5));
    EXPECT_EQ(made->Name(), "Cup final");
    EXPECT_EQ(made->GetGameType(), gameMatch);
    EXPECT_EQ(made->BeginTimeInMS(), 2000);

    client.SetName(QStringLiteral("Cup final (replay)"));
    EXPECT_EQ(HandleGameFromOther(s.ds, client), made);
    EXPECT_EQ(s.ds.getGameCount(), 1);
    EXPECT_EQ(made->Name(), "Cup final (replay)");

    TyufTransponderData* tp = s.ds.AddTransponder(1001, nullptr, 0);
    ASSERT_NE(tp, nullptr);
    TyufTransponderData edited(nullptr, false);
    edited.SetAntenna1ID(1001);
    edited.SetAthleteName(QStringLiteral("Ada"));
    edited.SetAthleteMaxHeartbeat(190);
    EXPECT_EQ(HandleTransponderFromOther(s.ds, edited), tp);
    EXPECT_EQ(tp->GetAthleteName(), "Ada");
    EXPECT_EQ(tp->GetAthleteMaxHeartbeat(), 190);

    edited.SetAntenna1ID(2002);
    edited.SetAthleteName(QStringLiteral("Nobody"));
    EXPECT_EQ(HandleTransponderFromOther(s.ds, edited), nullptr);
    EXPECT_EQ(tp->GetAthleteName(), "Ada");
}

// The relay of game-part events to every client: each argument arrives as given, only while the
// session records and a callback is set.
TEST(ClientEvents, TheRelayHandsEventsToItsCallbackOnlyWhileRecording)
{
    struct Relay final : IyufDataSetCallBack {
        QStringList calls;
        void ReportEventToAllClients(TyufGamePartEventType type, double at, const QString& text, std::uint32_t jep,
                                     const QUuid& id, std::int32_t symbol) override
        {
            calls << QStringLiteral("%1|%2|%3|%4|%5|%6")
                         .arg(int(type))
                         .arg(at, 0, 'f', 3)
                         .arg(text)
                         .arg(jep)
                         .arg(id.toString(QUuid::WithBraces))
                         .arg(symbol);
        }
    } relay;
    Session s;
    s.ds.ReportEventToAllClients(gpetMarker, cStart, "no callback", 5, guid(1), 2); // nothing to hand it to
    s.ds.SetCallBack(&relay);
    s.ds.ReportEventToAllClients(gpetExerciseBegin, cStart + 0.25, "Drill", 1234567, guid(7), 3);
    s.ds.ReportEventToAllClients(gpetAny, 0, QString(), 0, QUuid(), 0);
    EXPECT_EQ(relay.calls, (QStringList{"1|45000.750|Drill|1234567|{00000000-0000-0000-0000-000000000007}|3",
                                        "-1|0.000||0|{00000000-0000-0000-0000-000000000000}|0"}));
    s.ds.SetRecordingFlag(false);
    s.ds.ReportEventToAllClients(gpetMarker, cStart, "after the recording", 5, guid(1), 2);
    EXPECT_EQ(relay.calls.size(), 2);
}
