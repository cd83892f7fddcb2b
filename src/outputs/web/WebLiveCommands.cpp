// Commands that deliver the live data of the running recording: the latest position and figures of
// every transponder, and the speed and heart-rate series of one transponder.
#include "outputs/web/WebCallbackSupport.h"
#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebMembers.h"

#include "database/dataset/Positions.h"
#include "model/dataset/Dataset.h"
#include "shared/thread/Clock.h"
#include "shared/thread/CrashReport.h"
#include "shared/util/Utils.h"
#include "shared/zones/Zones.h"

#include <QElapsedTimer>

#include <stdexcept>

namespace yuf {

namespace {

// The caller opens and closes the surrounding object; this only adds members to it. Figures with
// decimals go through WebDecimal, so a NaN or infinite value is written as 0 instead of breaking
// the answer.
void writePosition(TyufJsonWriter& w, const RyufdbPositionFields& p)
{
    w.Member("acceleration", WebDecimal(p.FAcceleration, 1));
    w.Member("distance", WebDecimal(p.FDistanceInM, 2));
    w.Member("accel_index", WebDecimal(p.FAccelIndex, 0));
    w.Member("name", p.FAthleteName);
    w.Member("shirt_color", ColorToHTML(p.FAthleteColor));
    w.IntTextMember("nr_actions", p.FSprints);
    w.Member("actions_per_cat", ArrayOfIntToStr(p.FSprintsArray));
    w.Member("decel_index", WebDecimal(p.FDecelIndex, 0));
    w.IntTextMember("nr_accel", p.FAccelerations);
    w.Member("accel_per_cat", ArrayOfIntToStr(p.FAccelArray));
    w.Member("heartrate_index", WebDecimal(p.FHRIndex, 0));
    w.IntTextMember("heartbeat_hi_time", p.FHeartbeatHITimeMS);
    w.IntTextMember("teamnr", p.FTeamID);
    w.Member("speed_index", WebDecimal(p.FSpeedIndex, 0));
    w.Member("speed_distibute", p.FSpeedDistribute); // spelled so on the wire
    w.Member("hid", WebDecimal(p.FHIDinM, 0));
    w.IntTextMember("nr_decel", p.FDecelerations);
    w.Member("decel_per_cat", ArrayOfIntToStr(p.FDecelArray));
    w.Member("heartbeat", WebDecimal(p.FHeartbeat, 0));
    w.IntTextMember("heartbeat_max_value", p.FHeartbeatMaxValue);
    // Three decimals here, and a tiny negative loses its sign: -0.0004 formats as "-0.000", which
    // is nothing but zeros, and so becomes "0.000".
    w.Member("x", WebDecimal(p.Fx_pos, 3));
    w.Member("y", WebDecimal(p.Fy_pos, 3));
    w.Member("z", WebDecimal(p.Fz_pos, 3));
    w.Member("speed", WebDecimal(p.FSpeed, 1));
    w.Member("speed_max_value", WebDecimal(p.FSpeedMaxValue, 1));
    w.IntTextMember("playerid", p.FPlrID);
    w.Member("vestid", p.FVestID);
    w.IntTextMember("tpid", p.FTpID);
    w.FlagMember("active", p.FActive);
    w.IntTextMember("antennaid", p.FAntennaID);
    w.Member("athlete_max_speed", WebDecimal(p.FAthleteMaxSpeed, 1));
    w.IntTextMember("athlete_max_heartbeat", p.FAthleteMaxHB);
    w.Member("athlete_max_acceleration", WebDecimal(p.FAthleteMaxAccel, 1));
    w.Member("athlete_max_deceleration", WebDecimal(p.FAthleteMaxDecel, 1));
    w.IntTextMember("number_shifts", p.FNumberIcehockeyShifts);
    w.IntTextMember("avg_toi_shift", p.FAvgTOIShiftInMS);
}

} // namespace

// aPositions stays as the caller passed it when there is no dataset, when its positions are of
// another type, or when Refresh returns false.
void CopyDatasetPositions(TyufDataset* aDataset, std::int32_t aBeginMS, std::int32_t aEndMS,
                          TyufdbPositionList& aPositions)
{
    if (!aDataset)
        return;
    // The cast is done on a pointer, so another type gives null, where a cast of the reference
    // would throw.
    auto* list = dynamic_cast<TyufTransponderPositions*>(&aDataset->Positions());
    if (list && list->Refresh(aBeginMS, aEndMS))
        list->Copy(aPositions);
}

void TyufWebInterfaceServer::GetPositions(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    // Milliseconds since midnight, so a request at 10:00:00.250 gets 36000250. The number ties the
    // log lines of one request to its callback; it starts again each day and is no unique key.
    const std::int64_t requestID = FClock->now().time().msecsSinceStartOfDay();
    QElapsedTimer watch;
    watch.start();
    const QString tag = QString::number(requestID);

    w.Name(answer);
    w.BeginObject();
    // Taken just after the answer object is opened, so the catch block can close whatever is
    // nested deeper and still add members to this object.
    const int depth = w.Depth();
    if (FCallBack) {
        TyufdbPositionList positions;
        try {
            // "timestamp" takes precedence over "EndTimeMS". Zero counts as not given: a timestamp
            // of 0 with an EndTimeMS of 5000 ends at 5000.
            std::int32_t end = WebIntMember(payload, "timestamp", 0);
            if (end == 0)
                end = WebIntMember(payload, "EndTimeMS", 0);
            const std::int32_t begin = WebIntMember(payload, "BeginTimeMS", 0);
            FCallBack->WebInterfaceGetPositions(positions, begin, end, requestID);
            // restart() also sets the watch back to zero, so after a successful callback the
            // closing log line counts only the work that follows it.
            LogMessage(tag + QStringLiteral("  CallBack Took") + QString::number(watch.restart()) +
                       QStringLiteral(" milliseconds"));
            // With no positions the answer object stays empty. The check also protects front(),
            // whose time stands for the whole list.
            if (!positions.empty()) {
                w.IntTextMember("timestamp", positions.front()->Fields().FTimestampMS);
                std::int32_t length = 0, width = 0;
                FCallBack->WebInterfaceGetFieldSize(length, width);
                w.NumberMember("fieldLengthInMM", length);
                w.NumberMember("fieldWidthInMM", width);
                w.Name("positions");
                w.BeginArray();
                for (const auto& position : positions) {
                    if (const QString log = position->Log(); !log.isEmpty())
                        LogMessage(log);
                    w.BeginObject();
                    writePosition(w, position->Fields());
                    w.EndObject();
                }
                w.EndArray();
            }
        } catch (...) {
            const QString text = WebExceptionText(std::current_exception());
            // Members already written remain in the answer: if the third position throws, its
            // object and the array are closed here, and "State" and "Reason" follow them.
            w.CloseTo(depth);
            w.Member("State", "Failed");
            w.Member("Reason", text);
            // A client's error is only logged; any other failure also raises a crash report.
            if (IsWebRequestError(std::current_exception())) {
                LogBadRequest(QStringLiteral("TyufWebInterfaceServer.GetPositions: ") + text);
            } else {
                LogMessage(QStringLiteral("TyufWebInterfaceServer.GetPositions: ") + text);
                silentCrashReport(QStringLiteral("TyufWebInterfaceServer.GetPositions: ") + text);
            }
        }
    }
    w.EndObject();
    LogMessage(tag + QStringLiteral("  GetPositions takes ") + QString::number(watch.elapsed()) +
               QStringLiteral(" milliseconds"));
    // Runs after success and failure alike, and after the answer object is closed, so its output
    // lands beside the answer and not inside it.
    GetPing("Ping", payload, w);
}

// The info object is a member that outlives the request. The time range is set anew on each call,
// but the transponder is set and the object marked modified only when the id changes.
void TyufWebInterfaceServer::GetSpeedAndHeartbeat(std::string_view answer, const OrderedJson& payload,
                                                  TyufJsonWriter& w)
{
    Guarded(answer, payload, w, true, [&] {
        // Only a JSON number is accepted: 17.9 is read as 17, while the text "17" gives 0 and is
        // refused like a missing member. The two times below may also be texts of digits.
        const std::int32_t tpid = WebNumberMember(payload, "tpid");
        if (tpid == 0)
            throw EWebRequestError("Property \"tpid\" is not found");
        TyufSpeedAndHeartbeatInfo& info = *FSpeedAndHeartbeatInfo;
        if (tpid != info.TransponderID()) {
            info.SetTransponderID(tpid);
            info.SetModified(true);
        }
        info.SetBeginTimeMS(WebIntMember(payload, "BeginTimeMS", 0));
        info.SetEndTimeMS(WebIntMember(payload, "EndTimeMS", 0));
        if (FCallBack)
            FCallBack->WebInterfaceGetSpeedAndHeartbeat(info);

        w.IntTextMember("tpid", info.TransponderID());
        // Guards Data(0) and the last index. An empty series leaves these four members out but
        // still gets an empty "data" array.
        if (info.DataCount() > 0) {
            // The times of the first and last samples, not the range asked for: a request for 0 to
            // 10000 with samples from 1200 to 9800 answers 1200 and 9800.
            w.IntTextMember("BeginTimeMS", info.Data(0).TimeStampInMS);
            w.IntTextMember("EndTimeMS", info.Data(info.DataCount() - 1).TimeStampInMS);
            w.Member("MaxSpeed", WebDecimal(info.MaxSpeed(), 2));
            w.IntTextMember("MaxHeartbeat", info.MaxHeartbeat());
        }
        w.Name("data");
        w.BeginArray();
        for (int i = 0; i < info.DataCount(); ++i) {
            const TyufSpeedAndHeartbeatData& d = info.Data(i);
            w.BeginObject();
            w.IntTextMember("t", d.TimeStampInMS);
            w.Member("s", WebDecimal(d.Speed, 2));
            w.Member("h", WebDecimal(d.Heartbeat, 2));
            w.EndObject();
        }
        w.EndArray();
        // Written last, so it is reached only when nothing before it has thrown.
        w.Member("State", "OK");
    });
}

} // namespace yuf
