// Commands that mark the running recording (markers, exercise begins and ends), move events, set
// exercise remarks, read the events and the exercise summary of the recording, list the exercise
// names and plan exercises in a preparation.
#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebMembers.h"

#include "database/prepare/PrepareRecordings.h"
#include "shared/util/DateTime.h"

#include <stdexcept>

namespace yuf {

namespace {

// Called by the four reading commands before they write to w: a missing callback raises while no
// part of the answer has been begun. The setting commands don't use it; they test FCallBack
// themselves, skip the call when it is null and still write their "State".
void requireCallback(const IyufWebInterfaceServerCallback* callback, const char* command)
{
    if (!callback)
        throw std::runtime_error(std::string("TyufWebInterfaceServer.") + command + ": FCallback not assigned");
}

// Pads on the left and never cuts: 7 gives "07", 45 stays "45", and a number of three digits would
// keep all three.
QString twoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// Year, month and day with fixed widths, joined here rather than by a locale's format, so the
// browser gets the same form on any machine: 7 March 2024 gives "2024-03-07".
QString dateText(double dateTime)
{
    const DateTimeParts p = DecodeDateTime(dateTime);
    return QString::number(p.year).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + twoDigits(p.month) +
           QLatin1Char('-') + twoDigits(p.day);
}

// Built from the decoded parts like dateText; hour 9, minute 5, second 0 gives "09:05:00". Parts
// finer than a second are not written.
QString timeText(double dateTime)
{
    const DateTimeParts p = DecodeDateTime(dateTime);
    return twoDigits(p.hour) + QLatin1Char(':') + twoDigits(p.minute) + QLatin1Char(':') + twoDigits(p.second);
}

// The text before the first "=" of a "name=id" line, and the text after it.
QString lineName(const QString& line) { return line.section(QLatin1Char('='), 0, 0); }
// Splits at the first "=" as lineName does, so the two halves belong together: "Sprint=12" gives
// the name "Sprint" and the id "12", "A=B=7" gives "A" and "B=7". A line without "=" is all name
// and has an empty id.
QString lineID(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

} // namespace

// Begin, end and marker commands share one path: the members are taken from the payload and handed
// to WebInterfaceEvent, told apart by the gpet value. A begin carries the description of the
// exercise and the fixed symbol 0.
void TyufWebInterfaceServer::SetStartExercise(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, true, [&] {
        const double time = WebTimeMember(payload, "Timestamp");
        const QString guid = WebGUIDMember(payload, "GUID");
        const QString description = WebTextMember(payload, "Description");
        if (FCallBack)
            FCallBack->WebInterfaceEvent(gpetExerciseBegin, guid, time, description, 0);
        w.Member("State", "OK");
    });
}

// The counterpart of SetStartExercise. An end is passed with the GUID and time of the payload, an
// empty description and symbol 0; a "Description" in the payload is not read.
void TyufWebInterfaceServer::SetStopExercise(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, true, [&] {
        const double time = WebTimeMember(payload, "Timestamp");
        const QString guid = WebGUIDMember(payload, "GUID");
        if (FCallBack)
            FCallBack->WebInterfaceEvent(gpetExerciseEnd, guid, time, QString(), 0);
        w.Member("State", "OK");
    });
}

void TyufWebInterfaceServer::SetMarker(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, true, [&] {
        const double time = WebTimeMember(payload, "Timestamp");
        const QString guid = WebGUIDMember(payload, "GUID");
        const QString description = WebTextMember(payload, "Description");
        // Of the three marking commands this one alone reads a symbol; 0 is the default handed to
        // WebIntMember, the same value that exercise begins and ends pass.
        const std::int32_t symbol = WebIntMember(payload, "Symbol", 0);
        if (FCallBack)
            FCallBack->WebInterfaceEvent(gpetMarker, guid, time, description, symbol);
        w.Member("State", "OK");
    });
}

void TyufWebInterfaceServer::SetEventTimestamp(std::string_view answer, const OrderedJson& payload,
                                               TyufJsonWriter& w)
{
    // Passes false where the other setting commands pass true, and tests inside whether the
    // payload is an object. Any other payload changes no event and gets just the "State".
    Guarded(answer, payload, w, false, [&] {
        if (payload.is_object()) {
            const QString guid = WebGUIDMember(payload, "GUID");
            const std::int32_t ms = WebIntMember(payload, "TimestampMS", 0);
            // The order of the tests matters: an empty GUID or a null callback ends the condition
            // before the call. GUID and time are echoed only when the callback returns true, so
            // these two members tell the browser that the event was moved; "State" is written in
            // either case.
            if (!guid.isEmpty() && FCallBack && FCallBack->WebInterfaceChangeEventTimestamp(guid, ms)) {
                w.Member("GUID", GUIDToJson(guid));
                w.IntTextMember("TimestampMS", ms);
            }
        }
        w.Member("State", "OK");
    });
}

void TyufWebInterfaceServer::SetExerciseRemark(std::string_view answer, const OrderedJson& payload,
                                               TyufJsonWriter& w)
{
    Guarded(answer, payload, w, true, [&] {
        const QString guid = WebGUIDMember(payload, "GUID");
        const QString remark = WebTextMember(payload, "Remark");
        if (FCallBack)
            FCallBack->WebInterfaceSetExerciseRemark(guid, remark);
        // The echo repeats what was read from the payload, not what the recording holds after the
        // call.
        w.Member("GUID", GUIDToJson(guid));
        w.Member("Remark", remark);
        w.Member("State", "OK");
    });
}

void TyufWebInterfaceServer::GetEvents(std::string_view answer, const OrderedJson& /*payload*/, TyufJsonWriter& w)
{
    requireCallback(FCallBack, "GetEvents");
    // The callback fills the server's own FEventInfo, and the loop below writes whatever it holds
    // afterwards. Nothing is cleared here, so emptying the old events is up to the callback.
    FCallBack->WebInterfaceGetEvents(*FEventInfo);
    w.Name(answer);
    w.BeginArray();
    for (int i = 0; i < FEventInfo->DataCount(); ++i) {
        const TyufEventData& e = FEventInfo->Data(i);
        w.BeginObject();
        w.IntTextMember("ID", e.ID);
        w.Member("GUID", GUIDToJson(e.GUID));
        // The range test keeps the index inside cEventTypes: a type below evtNone or above
        // evtEndExercise is written as an empty text instead of being looked up. A new event type
        // beyond evtEndExercise needs both this bound and the table extended.
        w.Member("Type", e.EventType >= evtNone && e.EventType <= evtEndExercise ? cEventTypes[e.EventType] : "");
        w.Member("Description", e.Description);
        w.NumberMember("Symbol", e.Symbol);
        w.IntTextMember("BeginTimeMS", e.BeginTimeMS);
        w.IntTextMember("EndTimeMS", e.EndTimeMS);
        w.EndObject();
    }
    w.EndArray();
}

// Writes the whole summary with all its exercises and parts; the request narrows down only the
// player data. Without an object as payload the defaults stay: player data wanted, empty GUID,
// part -1.
void TyufWebInterfaceServer::GetExerciseInfo(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    bool playerData = true;
    QString guid;
    std::int32_t partID = -1;
    if (payload.is_object()) {
        // The member is the reverse of the variable: "Info Only" 1 switches the player data off, 0
        // or a missing member leaves it on.
        playerData = WebIntMember(payload, "Info Only", 0) == 0;
        guid = WebGUIDMember(payload, "ExerciseGUID");
        partID = WebIntMember(payload, "PartID", -1);
        LogMessage(QStringLiteral("GetExerciseInfo: ") + guid + QLatin1Char(' ') + QString::number(partID));
    }
    requireCallback(FCallBack, "GetExerciseInfo");
    // Has to come before info is read below, as it brings FDataSetInfo up to date for the same
    // choice of exercise and part that the loops apply again.
    FCallBack->WebInterfaceGetExerciseInfo(*FDataSetInfo, playerData, guid, partID);

    const TyufDataSetInfo& info = *FDataSetInfo;
    w.Name(answer);
    w.BeginObject();
    w.Name("DatasetInfo");
    w.BeginObject();
    w.Member("Date", dateText(info.RecordingDate()));
    w.Member("BeginTime", timeText(info.BeginTime()));
    w.Member("EndTime", timeText(info.EndTime()));
    w.NumberMember("Temperature", info.Temperature);
    w.NumberMember("Humidity", info.Humidity);
    w.Member("Surface", info.Surface);
    // GUID and part as requested, not as found, so the browser can match the answer to its
    // request; -1 means that no part was named.
    w.Member("ExerciseGUID", GUIDToJson(guid));
    w.NumberMember("PartID", partID);
    w.Name("Exercises");
    w.BeginArray();
    for (int i = 0; i < info.ExerciseInfoCount(); ++i) {
        const TyufExerciseInfo& exercise = *info.ExerciseInfo(i);
        w.BeginObject();
        w.Member("GUID", GUIDToJson(exercise.GUID()));
        w.NumberMember("ID", exercise.ID());
        w.Member("Name", exercise.ExerciseName);
        w.IntTextMember("BeginTimeInMS", exercise.BeginTimeInMS());
        w.IntTextMember("EndTimeInMS", exercise.EndTimeInMS());
        w.Member("Remark", exercise.Remark());
        w.Name("Parts");
        w.BeginArray();
        for (int p = 0; p < exercise.PartCount(); ++p) {
            const TyufExercisePartData& part = *exercise.Part(p);
            w.BeginObject();
            w.NumberMember("Number", part.PartID());
            w.Member("Name", part.PartName);
            w.IntTextMember("BeginTimeMS", part.BeginTimeInMS());
            w.IntTextMember("EndTimeMS", part.EndTimeInMS());
            w.IntTextMember("Duration", part.DurationInMS());
            w.IntTextMember("RestTime", part.RestTimeInMS);
            w.Member("Dimensions", part.Dimensions);
            // Both GUID and part number must match, since part numbers recur from one exercise to
            // the next: a request for part 2 of one exercise adds no players to part 2 of another.
            // Parts that don't match have no "PlayerData" member at all, not an empty array.
            if (playerData && exercise.GUID() == guid && part.PartID() == partID) {
                w.Name("PlayerData");
                w.BeginArray();
                for (int k = 0; k < part.PlayerdataCount(); ++k) {
                    const TyufExercisePlayerData& player = *part.PlayerData(k);
                    w.BeginObject();
                    w.IntTextMember("TPID", player.TpID);
                    w.IntTextMember("PlayerID", player.PlayerID);
                    w.Member("Name", player.Athletename);
                    // Runs over the enum from soeDistance to soeHeartbeatMax inclusive, so the
                    // enum's order is the order of the members. A value added between the two is
                    // written too and needs its JSONName in cSummaryValue.
                    for (int v = soeDistance; v <= soeHeartbeatMax; ++v)
                        w.Member(cSummaryValue[v].JSONName,
                                 WebDecimal(player.Value(static_cast<TyufSummaryValuesEnum>(v)), 1));
                    w.EndObject();
                }
                w.EndArray();
            }
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    // Ends "DatasetInfo", which encloses the exercises as well; the EndObject after it ends the
    // answer's own object.
    w.EndObject();
    w.EndObject();
}

void TyufWebInterfaceServer::GetExerciseNames(std::string_view answer, const OrderedJson& /*payload*/,
                                              TyufJsonWriter& w)
{
    requireCallback(FCallBack, "GetExerciseNames");
    QStringList names;
    FCallBack->WebInterfaceGetExerciseNames(names);
    w.Name(answer);
    w.BeginArray();
    for (const QString& line : names) {
        w.BeginObject();
        w.Member("ID", lineID(line));
        w.Member("Name", lineName(line));
        w.EndObject();
    }
    w.EndArray();
}

// Merges two lists: the planned exercises first, in the order of FPreparedExercises, then the
// known names that are not planned.
void TyufWebInterfaceServer::GetPreparedExercises(std::string_view answer, const OrderedJson& /*payload*/,
                                                  TyufJsonWriter& w)
{
    requireCallback(FCallBack, "GetPreparedExercises");
    QStringList names;
    FCallBack->WebInterfaceGetExerciseNames(names);
    w.Name(answer);
    w.BeginArray();
    for (int i = 0; i < FPreparedExercises->Count(); ++i) {
        const TyufPreparedExercise& planned = *FPreparedExercises->Item(i);
        // Takes the planned exercise out of the names so that it isn't listed again below. With
        // the names "Sprint=4" and "Rondo=7" and a planned "sprint", the planned entry is written
        // and only Rondo is left. A planned exercise without a matching name is written all the
        // same.
        for (qsizetype k = 0; k < names.size(); ++k)
            if (lineName(names[k]).compare(planned.Description, Qt::CaseInsensitive) == 0) {
                names.removeAt(k);
                // Leaves at once because removeAt has shifted the later names down; one planned
                // exercise thus removes one name at most.
                break;
            }
        w.BeginObject();
        w.IntTextMember("ID", planned.ExnID());
        w.Member("Name", planned.Description);
        w.IntTextMember("Order", planned.Order);
        w.IntTextMember("ExpectedParts", planned.Parts);
        w.EndObject();
    }
    for (const QString& line : names) {
        w.BeginObject();
        w.Member("ID", lineID(line));
        w.Member("Name", lineName(line));
        // Order and parts of 0 mark an exercise that is known but not planned.
        w.Member("Order", "0");
        w.Member("ExpectedParts", "0");
        w.EndObject();
    }
    w.EndArray();
}

void TyufWebInterfaceServer::SetAddExercise(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, true, [&] {
        // The members are read only when there is a callback to take them. A missing "Parts"
        // counts as 1, missing ids as 0.
        if (FCallBack)
            FCallBack->WebInterfaceAddExercise(WebIntMember(payload, "PreparationID", 0),
                                               WebIntMember(payload, "ExerciseID", 0), WebTextMember(payload, "Name"),
                                               WebIntMember(payload, "Parts", 1));
        w.Member("State", "OK");
    });
}

// Fills the list that GetPreparedExercises answers from. It is cleared first, so a second call
// replaces the plan instead of doubling it, and the entries keep the sequence of aPrepRec; they
// are not sorted by Order.
void TyufWebInterfaceServer::StorePreparedExercises(TyufPrepareRecording& aPrepRec)
{
    FPreparedExercises->Clear();
    for (const auto& exercise : aPrepRec.Exercises()) {
        TyufPreparedExercise* entry = FPreparedExercises->Add(exercise->ExnID());
        entry->Description = exercise->Description();
        entry->Order = exercise->Order();
        entry->Parts = exercise->ExpectedParts();
    }
}

} // namespace yuf
