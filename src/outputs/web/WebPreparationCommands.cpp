// Commands on the prepared recordings: list them and their players, edit the players, move an
// athlete to another vest, start and stop a recording.
#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebMembers.h"

#include "database/prepare/PrepareRecordings.h"
#include "shared/ui/Translate.h"

#include <stdexcept>

namespace yuf {

namespace {

// Fallback length in minutes when StartRecording gets no Duration, one that is no integer, or one
// below 1.
constexpr std::int32_t cDefaultRecordingMinutes = 240;
// Upper limit in minutes; a longer request is shortened to it and not refused, so 600 becomes 480.
constexpr std::int32_t cMaxRecordingMinutes = 480;

const QString cClass = QStringLiteral("TyufWebInterfaceServer");

// The member's text form read as a decimal integer; none when it is no integer.
std::optional<std::int32_t> textFormAsInt(const OrderedJson* value)
{
    // The result stays optional so that each caller picks its own fallback with value_or: 0 for
    // ids, the default length for a duration.
    return TextToInt32(JSONToString(value, QString()));
}

// What SetPlayers changes of a prepared transponder, to be put back when the change is not stored.
struct PlayerValues {
    // Borrowed from the preparation, not owned. It is used only while SetPlayers runs, so the
    // preparation must keep its transponders until that call ends.
    TyufPrepareTransponder* tp;
    QString name;
    std::int32_t playerID;
    bool enabled;
};

} // namespace

// Asks the callback to fill a local list and writes one object per preparation. The array is
// opened and closed outside the callback test, so a server without callback answers with an empty
// array and the JSON stays balanced.
void TyufWebInterfaceServer::GetPreparations(std::string_view answer, const OrderedJson& /*payload*/,
                                             TyufJsonWriter& w)
{
    w.Name(answer);
    w.BeginArray();
    if (FCallBack) {
        std::vector<TyufPrepareRecording*> preparations;
        FCallBack->WebInterfaceGetPreparations(preparations);
        for (const TyufPrepareRecording* p : preparations) {
            // The list may hold null entries; they are left out, so the array can be shorter than
            // the list.
            if (!p)
                continue;
            w.BeginObject();
            w.IntTextMember("ID", p->PrcID());
            w.Member("Description", p->Description());
            w.IntTextMember("PitchID", p->PitchID());
            w.Member("PitchName", p->FieldName());
            w.EndObject();
        }
    }
    w.EndArray();
}

// Looks the preparation up by id and writes its transponders as players. An id that is not found
// gives the client the same empty array as a preparation without transponders; only the log tells
// the two apart.
void TyufWebInterfaceServer::GetPlayers(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    const std::int32_t id = WebIntMember(payload, "PreparationID", 0);
    w.Name(answer);
    w.BeginArray();
    if (FCallBack) {
        const TyufPrepareRecording* prep = FCallBack->WebInterfaceGetPreparation(id);
        if (!prep) {
            LogMessage(cClass + QStringLiteral(".GetPlayers: PreparationID ") + QString::number(id) +
                       QStringLiteral(" not found"));
        } else {
            for (const auto& tp : prep->Transponders()) {
                // Display name only; the transponder itself is not changed. Vest "17" without
                // athlete name is listed as "Unknown Athlete (17)", with the words before the
                // bracket translated, so that the client can still tell unnamed players apart.
                const QString name = tp->AthleteName().isEmpty()
                                         ? tx("Unknown Athlete") + QStringLiteral(" (") + tp->VestID() + QLatin1Char(')')
                                         : tp->AthleteName();
                w.BeginObject();
                w.IntTextMember("TPID", tp->TPid());
                w.Member("VestID", tp->VestID());
                w.NumberMember("AntennaID", tp->Antenna1ID());
                w.IntTextMember("PlayerID", tp->PlrId());
                w.Member("AthleteName", name);
                w.NumberMember("MaxHB", tp->MaxHB());
                w.FlagMember("Active", tp->Enabled());
                w.EndObject();
            }
        }
    }
    w.EndArray();
}

// Applies the edits straight to the transponders in memory and keeps the old values beside them.
// The request counts as a whole: an exception at any point, from a malformed player up to a
// failing callback, puts every changed transponder back before the error goes on to Guarded.
void TyufWebInterfaceServer::SetPlayers(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, false, [&] {
        // Declared outside the try block because the handler below needs it to undo the changes.
        std::vector<PlayerValues> changed;
        try {
            if (!payload.is_object())
                throw EWebRequestError("Invalid payload");
            const OrderedJson* idValue = GetJSONValue(payload, "PreparationID");
            if (!idValue)
                throw EWebRequestError("Property 'PreparationID' not found");
            LogMessage(cClass + QStringLiteral(".SetPlayers: Preparation ") + JSONToString(idValue, QString()));
            if (!FCallBack)
                throw std::runtime_error("TyufWebInterfaceServer.SetPlayers: FCallback not assigned");
            // An id that is no integer is looked up as 0, so "abc" is reported as "PreparationID 0
            // not found" when no preparation has that id.
            const std::int32_t id = textFormAsInt(idValue).value_or(0);
            TyufPrepareRecording* prep = FCallBack->WebInterfaceGetPreparation(id);
            if (!prep)
                throw EWebRequestError("PreparationID " + std::to_string(id) + " not found");
            const OrderedJson* players = GetJSONValue(payload, "Players");
            if (!players)
                throw EWebRequestError("Property 'Players' not found");
            if (!players->is_array())
                throw EWebRequestError("Unknown structure of players property");

            // Position in the Players array, counted from 1 for the error text: if the second
            // entry lacks Active, the message starts with "Player 2". Entries skipped for an
            // unknown vest count too.
            int number = 0;
            for (const OrderedJson& player : *players) {
                ++number;
                const OrderedJson* vest = GetJSONValue(player, "VestID");
                const OrderedJson* name = GetJSONValue(player, "AthleteName");
                const OrderedJson* playerID = GetJSONValue(player, "PlayerID");
                const OrderedJson* active = GetJSONValue(player, "Active");
                // All four members are required, even when only one of them is to change. One
                // incomplete entry fails the request and also undoes the entries applied before
                // it.
                if (!vest || !name || !playerID || !active)
                    throw EWebRequestError("Player " + std::to_string(number) +
                                           " is no object with VestID, AthleteName, PlayerID and Active");
                TyufPrepareTransponder* tp = prep->TransponderByVest(JSONToString(vest, QString()));
                // A vest that the preparation does not have is passed over without error or log
                // line; the remaining players are still applied and the answer can still be
                // "Finished".
                if (!tp)
                    continue;
                // The old values must be stored before the first setter runs. If a setter then
                // throws, the handler already knows this transponder and can restore it.
                changed.push_back({tp, tp->AthleteName(), tp->PlrId(), tp->Enabled()});
                tp->SetAthleteName(JSONToString(name, QString()));
                // A player id that is no integer is stored as 0 and does not fail the request.
                tp->SetPlrId(textFormAsInt(playerID).value_or(0));
                // Only the exact text "1" enables the transponder; other texts, such as "0",
                // "true" or an empty one, disable it.
                tp->SetEnabled(JSONToString(active, QString()) == QLatin1String("1"));
            }
            // The main window is told of the changed players, which stay in memory only (nothing is
            // written to the database); a failure of the call takes the changes back.
            FCallBack->WebInterfaceSavePreparation(*prep);
            // Written after the callback has returned, so a change that is taken back is not
            // announced as finished.
            w.Member("State", "Finished");
        } catch (...) {
            // Undone from last to first because a vest can occur twice in one request. If its name
            // went from A to B and then to C, the saved names are A and B; going backwards
            // restores B and then A, while going forwards would end at B.
            for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
                it->tp->SetAthleteName(it->name);
                it->tp->SetPlrId(it->playerID);
                it->tp->SetEnabled(it->enabled);
            }
            // A request the client got wrong is logged once, as the guard's line.
            if (!IsWebRequestError(std::current_exception()))
                LogMessage(cClass + QStringLiteral(".SetPlayers: ") + WebExceptionText(std::current_exception()));
            // Passes the same exception on to Guarded; without it the failed request would look
            // like a completed one.
            throw;
        }
    });
}

// Hands the vest change to the callback and turns its numeric result into State and Reason. The
// number 0 means success; the others select a text.
void TyufWebInterfaceServer::SetAthleteVest(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, false, [&] {
        // Stays at -2 only when the payload is no object, because the callback is then not asked.
        std::int32_t result = -2; // no payload
        if (payload.is_object()) {
            if (!FCallBack)
                throw std::runtime_error("TyufWebInterfaceServer.SetAthleteVest: FCallback not assigned");
            result = FCallBack->WebInterfaceChangeAthletesVest(WebIntMember(payload, "PreperationID", 0),
                                                               WebTextMember(payload, "OldVestID"),
                                                               WebTextMember(payload, "NewVestID"));
        }
        if (result == 0) {
            w.Member("State", "OK");
            // Leaves the lambda only; control goes back to Guarded.
            return;
        }
        w.Member("State", "Failed");
        w.Name("Reason");
        switch (result) {
        case 1: w.Value("Save prepare transponder failed"); break;
        case 2: w.Value("Not old and new vests where found in database"); break;
        case 3: w.Value("Preparation ID not found"); break;
        case -1: w.Value("Unknown"); break;
        case -2: w.Value("No payload is found"); break;
        // The name "Reason" is already written, so a value has to follow. A result without a text,
        // for example 4, therefore gives null.
        default: w.NullValue(); break;
        }
    });
}

// Writes its answer object itself, without Guarded. The checks run from the outside in: local
// recording configured, payload an object, PreparationID present, callback set. The recording is
// requested only when all four hold.
void TyufWebInterfaceServer::StartRecording(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    w.Name(answer);
    w.BeginObject();
    if (!FCreateYufFile) {
        w.Member("State", "Failed");
        w.Member("Reason", "Server is not configured to do a local recording");
        LogMessage(cClass + QStringLiteral(".StartRecording: Server is not configured to do a local recording"));
    } else if (payload.is_object()) {
        const OrderedJson* idValue = GetJSONValue(payload, "PreparationID");
        if (!idValue) {
            w.Member("State", "Failed");
            w.Member("Reason", "PreparationID not found");
            LogMessage(cClass + QStringLiteral(".StartRecording: Property PreparationID not found"));
        } else {
            // An id that is no integer goes to the callback as 0; whether such a preparation
            // exists is for the callback to decide.
            const std::int32_t id = textFormAsInt(idValue).value_or(0);
            const OrderedJson* durationValue = GetJSONValue(payload, "Duration");
            std::int32_t minutes = durationValue ? textFormAsInt(durationValue).value_or(cDefaultRecordingMinutes)
                                                 : cDefaultRecordingMinutes;
            // Too small and too large values are treated differently: 0 or -5 gives the default
            // 240, not 1, while 600 is cut to 480. A value from 1 to 480, such as 90, is used as
            // sent.
            if (minutes < 1)
                minutes = cDefaultRecordingMinutes;
            else if (minutes > cMaxRecordingMinutes)
                minutes = cMaxRecordingMinutes;
            if (FCallBack) {
                const QString result = FCallBack->WebInterfaceStartRecording(id, minutes);
                // The callback reports success by an empty text; any other text is the reason for
                // the failure and is passed to the client unchanged.
                if (result.isEmpty()) {
                    w.Member("State", "OK");
                    w.Member("Reason", "Started");
                } else {
                    w.Member("State", "Failed");
                    w.Member("Reason", result);
                }
            }
        }
    }
    w.EndObject();
}

// Takes no preparation id, so the payload is ignored. The callback's call gives no result that is
// looked at here: "OK" means that it returned without an exception.
void TyufWebInterfaceServer::StopRecording(std::string_view answer, const OrderedJson& /*payload*/, TyufJsonWriter& w)
{
    LogMessage(cClass + QStringLiteral(".StopRecording: received"));
    w.Name(answer);
    w.BeginObject();
    if (FCallBack) {
        FCallBack->WebInterfaceStopRecording();
        w.Member("State", "OK");
        w.Member("Reason", "Stopped");
    } else {
        w.Member("State", "Failed");
        w.Member("Reason", "Unknown");
    }
    w.EndObject();
}

// Gives the same refusal to every request, without looking at the payload or asking the callback.
void TyufWebInterfaceServer::GetPlayerPicture(std::string_view answer, const OrderedJson& /*payload*/,
                                              TyufJsonWriter& w)
{
    w.Name(answer);
    w.BeginObject();
    w.Member("State", "Failed");
    w.Member("Reason", "Temporary disabled");
    w.EndObject();
}

} // namespace yuf
