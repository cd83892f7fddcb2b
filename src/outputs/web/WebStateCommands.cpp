// Commands that report the state tree, switch transponders, steer the cameras, tell the server's
// time and name the server to a browser that searches for it.
#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebMembers.h"
#include "outputs/web/WebStateTree.h"

#include "database/pitch/MeasurementPitches.h"
#include "shared/db/Database.h"
#include "shared/system/NetUtils.h"
#include "shared/thread/Clock.h"

#include <stdexcept>

namespace yuf {

namespace {

// Indexed by the number of TyufStateKind, so the order must follow that enum. The null entry at 7
// belongs to stkTimeOut, which has no text; it also keeps "Replay" at index 8, where stkReplay
// looks for it.
const char* const cStateTexts[] = {"Unknown", "OK", "Recording", "Information", "Warning", "Error", "Failed",
                                   nullptr, "Replay"};

// The description of the first measurement server of the client database with exactly that
// address; empty when none has it or there is no client database.
QString measurementServerName(const QString& address)
{
    TyufDatabase* db = gDatabaseManager ? gDatabaseManager->Database(dbctClient) : nullptr;
    // Covers a missing database manager, a missing client database and a closed connection alike;
    // GetDiscover then falls back to the computer name.
    if (!db || !db->Connected())
        return {};
    TyufDBMeasurementServers servers(db);
    servers.GetAll();
    const TyufMeasurementServer* server = servers.ServerByIP(address);
    // The description is returned as a string of its own, because the server entry comes from the
    // local list, which ends with this function.
    return server ? server->Description() : QString();
}

} // namespace

// Writes one "State" member into the object that the caller has open. It takes a plain int and
// checks the range itself, so a number outside the enum cannot read past the table.
void TyufWebInterfaceServer::StateToJSON(TyufJsonWriter& w, int state)
{
    w.Name("State");
    // The range test must come before the table access. For example, 2 gives "Recording", while 7,
    // 9 and -1 all end as null.
    const char* text = state >= 0 && state <= stkReplay ? cStateTexts[state] : nullptr;
    if (text)
        w.Value(text);
    else
        w.NullValue();
}

// Writes a "Transponders" member, so the caller must have an object open. GetState and
// GetTransponderState share it and thus give the client the same layout.
void TyufWebInterfaceServer::WriteTransponders(TyufJsonWriter& w, const TyufTranspondersInfo& info)
{
    w.Name("Transponders");
    w.BeginArray();
    for (int i = 0; i < info.Count(); ++i) {
        const TyufTransponderStateObject& t = *info.Item(i);
        w.BeginObject();
        w.IntTextMember("TPID", t.TpID);
        w.Member("VestID", t.VestID);
        w.Member("AthleteName", t.Athletename);
        w.IntTextMember("Active", t.Active);
        w.IntTextMember("Frequency", t.Frequency);
        w.IntTextMember("Quality", t.Quality);
        w.IntTextMember("BaseStations", t.BaseStations);
        w.IntTextMember("BatteryValue", t.BatteryValue);
        w.Member("Followed", t.Followed);
        w.EndObject();
    }
    w.EndArray();
}

// Gives the commands a tree they can use without null tests: a missing callback or a missing tree
// becomes an exception. The reference is borrowed. Both texts name GetState, also when GetPing is
// the caller.
TyufStateObject& TyufWebInterfaceServer::StateTree() const
{
    if (!FCallBack)
        throw std::runtime_error("TyufWebInterfaceServer.GetState: FCallback not assigned");
    TyufStateObject* tree = FCallBack->WebInterfaceGetState();
    if (!tree)
        throw std::runtime_error("TyufWebInterfaceServer.GetState: No state available");
    return *tree;
}

// The short form of GetState: the overall state and reason, plus the recording's data when there
// is one to speak of.
void TyufWebInterfaceServer::GetPing(std::string_view answer, const OrderedJson& /*payload*/, TyufJsonWriter& w)
{
    // Fetched before anything is written; if it throws, no half-finished object is left in the
    // writer.
    const TyufStateObject& tree = StateTree();
    const TyufDataStateObject& data = tree.Data();
    w.Name(answer);
    w.BeginObject();
    StateToJSON(w, tree.State());
    w.Member("Reason", tree.Reason());
    w.IntTextMember("PreparationID", tree.PreparationID());
    // The Recording flag is tested, not the overall state, because a worse part can hide the
    // recording there: with a camera at stkWarning the overall state is a warning although the
    // recording runs on.
    if (data.Recording || tree.State() == stkReplay) {
        w.Member("DatasetGUID", GUIDToJson(data.DatasetGUID()));
        w.IntTextMember("RemainingInMS", data.RemainingInMS);
        w.IntTextMember("DurationInMS", data.DurationInMS);
    }
    w.EndObject();
}

// Writes the tree part by part into one object. The two long lists, base stations and
// transponders, are added only on request; the other parts are written each time, except "jep",
// which needs a measurement system.
void TyufWebInterfaceServer::GetState(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    const TyufStateObject& tree = StateTree();
    // A flag that is absent reads as 0 and leaves its list out; any number other than 0 asks for
    // it.
    const bool withBaseStations = WebIntMember(payload, "Basestations", 0) != 0;
    const bool withTransponders = WebIntMember(payload, "Transponders", 0) != 0;

    w.Name(answer);
    w.BeginObject();
    StateToJSON(w, tree.State());
    w.Member("Reason", tree.Reason());

    const TyufJEPSystemsStateObject& systems = tree.JEPSytems();
    // Only the first measurement system is reported, the same one that RaiseOverallState takes
    // into account. Without an entry the whole "jep" member is absent, so a client must not count
    // on it.
    if (systems.Count() > 0) {
        const TyufJEPStateObject& jep = *systems.Item(0);
        w.Name("jep");
        w.BeginObject();
        StateToJSON(w, jep.State);
        w.Member("Reason", jep.Reason);
        w.IntTextMember("Basestation Count", jep.BaseStationCount());
        w.IntTextMember("Failed Basestations", jep.FailedBaseStations);
        w.Member("Pitch", jep.Pitch);
        w.Member("Preparation", jep.Preparation);
        w.IntTextMember("PreparationID", jep.PreparationID);
        // The list sits inside "jep"; asking for base stations has no effect while there is no
        // measurement system.
        if (withBaseStations) {
            w.Name("Basestations");
            w.BeginArray();
            for (int i = 0; i < jep.BaseStationCount(); ++i) {
                const TyufBasestationStateObject& bs = jep.BaseStationItem(i);
                w.BeginObject();
                w.Member("Name", bs.BSName);
                w.IntTextMember("NormValue", bs.NormValue);
                w.FlagMember("Failed", bs.Failed);
                w.IntTextMember("DBValue", bs.DBValue);
                w.EndObject();
            }
            w.EndArray();
        }
        w.EndObject();
    }

    // Placed beside "jep" in the answer object, not inside it, so it is written even without a
    // measurement system.
    if (withTransponders)
        WriteTransponders(w, tree.TranspondersInfo());

    // Unlike in GetPing, these members are written whether or not a recording runs; after a Clear
    // the times are 0 and the GUID text is empty in the tree.
    const TyufDataStateObject& data = tree.Data();
    w.Name("data");
    w.BeginObject();
    StateToJSON(w, data.State);
    w.Member("Reason", data.Reason);
    w.FlagMember("Recording", data.Recording);
    w.IntTextMember("Duration", data.DurationInMS);
    w.IntTextMember("Remaining", data.RemainingInMS);
    w.Member("DatasetGUID", GUIDToJson(data.DatasetGUID()));
    w.EndObject();

    // "cameraInfo" holds the state of the camera list as a whole, which RaiseState derives from
    // the cameras; the "cameras" array after it holds the state of each one.
    const TyufCamerasStateObject& cameras = tree.Cameras();
    w.Name("cameraInfo");
    w.BeginObject();
    StateToJSON(w, cameras.State);
    w.Member("Reason", cameras.Reason);
    w.IntTextMember("Count", cameras.Count());
    w.EndObject();
    w.Name("cameras");
    w.BeginArray();
    for (int i = 0; i < cameras.Count(); ++i) {
        const TyufCameraStateObject& c = *cameras.Item(i);
        w.BeginObject();
        StateToJSON(w, c.State);
        w.Member("Reason", c.Reason);
        // The index given to AddCamera, not the position in this array; the two can differ.
        w.IntTextMember("ID", c.CamIndex());
        w.Member("Camera", c.Camera);
        w.FlagMember("PTZ", c.PTZ);
        w.FlagMember("Recording", c.Recording);
        w.IntTextMember("Filesize", c.Filesize);
        w.Member("Filename", c.Filename);
        // One text with ";" between the vest ids, for example "3;7", not a JSON array. Presets
        // below has the same form.
        w.Member("Following", c.GetFollowing());
        w.Member("RTSPStream", c.RTSPStream);
        w.Member("Presets", c.GetPresets());
        w.EndObject();
    }
    w.EndArray();

    // Split like the cameras: first the state of the list as a whole, then one object per server.
    const TyufBallTrackingServersStateObject& balls = tree.BallTracking();
    w.Name("BallTrackingInfo");
    w.BeginObject();
    StateToJSON(w, balls.State);
    w.Member("Reason", balls.Reason);
    w.NumberMember("Count", balls.Count());
    w.EndObject();
    w.Name("balltracking");
    w.BeginArray();
    for (int i = 0; i < balls.Count(); ++i) {
        const TyufBallTrackingStateObject& b = *balls.Item(i);
        w.BeginObject();
        w.IntTextMember("ID", b.ID);
        w.Member("Name", b.Name);
        StateToJSON(w, b.State);
        w.Member("Reason", b.Reason);
        w.FlagMember("Active", b.Active);
        w.FlagMember("Recording", b.Recording);
        // The number of cameras configured for the server; ActiveCameras beside it is the number
        // active, so the two can be compared.
        w.IntTextMember("Cameras", b.ConfiguredCameras);
        w.IntTextMember("ActiveCameras", b.ActiveCameras);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// Asks the callback for the transponder list directly and does not go through StateTree. A missing
// callback or list therefore gives an empty object where GetState would throw.
void TyufWebInterfaceServer::GetTransponderState(std::string_view answer, const OrderedJson& /*payload*/,
                                                 TyufJsonWriter& w)
{
    w.Name(answer);
    w.BeginObject();
    if (FCallBack) {
        if (const TyufTranspondersInfo* info = FCallBack->WebInterfaceGetTransponderState()) {
            w.IntTextMember("PreparationID", info->PreparationID());
            WriteTransponders(w, *info);
        }
    }
    w.EndObject();
}

void TyufWebInterfaceServer::SetTransponderState(std::string_view answer, const OrderedJson& payload,
                                                 TyufJsonWriter& w)
{
    if (!FCallBack)
        return;
    Guarded(answer, payload, w, true, [&] {
        const OrderedJson* tpid = GetJSONValue(payload, "TPid");
        const std::int32_t id = JSONToInt(tpid, 0);
        // The 0 also stands for a TPid that is missing or cannot be read, so a transponder with id
        // 0 cannot be switched by this command.
        if (id == 0)
            throw EWebRequestError("Invalid transponder id");
        // Without an Active member the value is 0, which switches the transponder off.
        const std::int32_t active = WebIntMember(payload, "Active", 0);
        FCallBack->WebInterfaceSetTransponderState(id, active != 0);
        w.Member("TPid", JSONToString(tpid, QString()));
        // Repeats the number as it was sent, not the switch made of it: 5 enables the transponder
        // and comes back as 5.
        w.NumberMember("Active", active);
    });
}

// The answer's name carries the text directly, without an object around it. Hours run from 00 to
// 23 and milliseconds have three digits, so 14:07:09 and 42 ms ends in "140709.042". The text
// names no time zone.
void TyufWebInterfaceServer::GetTime(std::string_view answer, const OrderedJson& /*payload*/, TyufJsonWriter& w)
{
    w.Member(answer, FClock->now().toString(QStringLiteral("yyyyMMdd HHmmss.zzz")));
}

// Camera and VestIDs are checked for presence only, not for content: an empty vest text is passed
// on to the callback as it is.
void TyufWebInterfaceServer::SetFollowTransponders(std::string_view answer, const OrderedJson& payload,
                                                   TyufJsonWriter& w)
{
    Guarded(answer, payload, w, true, [&] {
        const OrderedJson* camera = GetJSONValue(payload, "Camera");
        if (!camera)
            throw EWebRequestError("Property Camera not found");
        const OrderedJson* vests = GetJSONValue(payload, "VestIDs");
        if (!vests)
            throw EWebRequestError("Property VestIDs not found");
        if (FCallBack)
            FCallBack->WebInterfaceFollowVests(JSONToString(camera, QString()), JSONToString(vests, QString()));
        w.Member("State", "OK");
    });
}

// A speed that is left out counts as 0, not as unchanged: a request with only PanSpeed 5 also
// sends 0 for tilt and zoom. No range is checked here; the numbers reach the callback as read.
void TyufWebInterfaceServer::SetPTZSpeed(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, true, [&] {
        const QString camera = WebTextMember(payload, "Camera");
        const std::int32_t pan = WebIntMember(payload, "PanSpeed", 0);
        const std::int32_t tilt = WebIntMember(payload, "TiltSpeed", 0);
        const std::int32_t zoom = WebIntMember(payload, "ZoomSpeed", 0);
        if (FCallBack)
            FCallBack->WebInterfaceSetPanTiltZoomSpeed(camera, pan, tilt, zoom);
        w.Member("State", "OK");
    });
}

void TyufWebInterfaceServer::SetCameraPreset(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, true, [&] {
        const QString camera = WebTextMember(payload, "Camera");
        const QString preset = WebTextMember(payload, "Preset");
        // Tests the text and not the member, so an empty Camera is refused like a missing one. The
        // same holds for Preset, and both are tested before the callback is asked.
        if (camera.isEmpty())
            throw EWebRequestError("Property 'Camera' not present");
        if (preset.isEmpty())
            throw EWebRequestError("Property 'Preset' not present");
        if (FCallBack)
            FCallBack->WebInterfaceSetCameraPreset(camera, preset);
        w.Member("State", "OK");
    });
}

// Looks for a name in two steps: the description of the measurement server with the address the
// client sent, then the name of this computer.
void TyufWebInterfaceServer::GetDiscover(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, false, [&] {
        if (!payload.is_object())
            return;
        QString name;
        if (const OrderedJson* ip = GetJSONValue(payload, "IP")) {
            const QString address = JSONToString(ip, QString());
            // The address is sent back even when no measurement server has it, so the client can
            // match the answer to the address it asked for.
            w.Member("IP", address);
            name = measurementServerName(address);
        }
        // Reached without an IP member, with an unknown address, without a connected client
        // database, and also when the server found has an empty description.
        if (name.isEmpty())
            name = GetW32ComputerName();
        w.Member("Name", name);
        w.Member("State", "OK");
    });
}

} // namespace yuf
