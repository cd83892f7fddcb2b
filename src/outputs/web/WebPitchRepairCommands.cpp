// Commands that keep the record of damage to the playing surface: the wear heatmap and the list of
// pitch-repair events, each in its own file. A file is read when its object is still empty, before
// it is answered or changed, so that a write never drops what the file held; every write runs on a
// pool thread. The event list's text is made there from the list of the moment the write begins,
// so adding or changing one event costs the main thread no pass over the whole list; the list
// takes at most TyufPitchRepairEvents::cMaxEvents events and answers further ones clearly.
#include "outputs/web/WebInterfaceServer.h"
#include "outputs/web/WebMembers.h"

#include <QFile>

namespace yuf {

namespace {

const QString cClass = QStringLiteral("TyufWebInterfaceServer");

QString parseFailure(int result, const QString& lastError)
{
    return QString::number(result) + QStringLiteral(" - ") + lastError;
}

// "State" of a saved document: "OK", or "Failed" with the parse result and its error.
void writeSaveState(TyufJsonWriter& w, int result, const QString& lastError)
{
    if (result == prpOK) {
        w.Member("State", "OK");
    } else {
        w.Member("State", "Failed");
        w.Member("Reason", parseFailure(result, lastError));
    }
}

} // namespace

// Reads the object's file when the object is still empty and the file exists. A file that cannot
// be taken in is logged and kept as a backup when the file is next written.
template <class T>
void TyufWebInterfaceServer::readWhenEmpty(T& object, bool& backupBeforeWrite)
{
    if (object.Count() > 0 || !QFile::exists(object.Filename))
        return;
    if (const int result = object.ReadFile(); result != prpOK) {
        LogMessage(cClass + QStringLiteral(".ReadFile: ") + object.Filename + QStringLiteral(" not read - ") +
                   parseFailure(result, object.LastError()));
        backupBeforeWrite = true;
    }
}

void TyufWebInterfaceServer::LoadPitchEvents()
{
    readWhenEmpty(*FPitchEvents, FBackupUnreadPitchEvents);
}

void TyufWebInterfaceServer::LoadHeatmap() { readWhenEmpty(*FHeatmap, FBackupUnreadHeatmap); }

void TyufWebInterfaceServer::WritePitchEvents(bool makeBackup)
{
    // The writer is freed (waiting for its writes) before the list: it is declared after it.
    const TyufPitchRepairEvents* events = FPitchEvents.get();
    FPitchEventsWriter->Write([events] { return events->SnapshotJSON(); }, makeBackup || FBackupUnreadPitchEvents);
    FBackupUnreadPitchEvents = false;
}

void TyufWebInterfaceServer::WriteHeatmap(bool makeBackup)
{
    FHeatmapWriter->Write(FHeatmap->ToJSON(), makeBackup || FBackupUnreadHeatmap);
    FBackupUnreadHeatmap = false;
}

void TyufWebInterfaceServer::GetHeatmap(std::string_view answer, const OrderedJson& /*payload*/, TyufJsonWriter& w)
{
    LoadHeatmap();
    w.Name(answer);
    w.BeginObject();
    FHeatmap->WriteJSON(w);
    w.EndObject();
}

void TyufWebInterfaceServer::SaveHeatmap(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, false, [&] {
        const int result = FHeatmap->ParseJSON(payload.dump());
        WriteHeatmap(true);
        writeSaveState(w, result, FHeatmap->LastError());
        if (result != prpOK)
            LogBadRequest(cClass + QStringLiteral(".SaveHeatmap: ") + parseFailure(result, FHeatmap->LastError()));
    });
}

void TyufWebInterfaceServer::GetPitchEvents(std::string_view answer, const OrderedJson& /*payload*/,
                                            TyufJsonWriter& w)
{
    LoadPitchEvents();
    w.Name(answer);
    w.BeginObject();
    FPitchEvents->WriteJSON(w);
    w.EndObject();
}

void TyufWebInterfaceServer::SavePitchEvents(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    Guarded(answer, payload, w, false, [&] {
        const int result = FPitchEvents->ParseJSON(payload.dump());
        WritePitchEvents(true);
        writeSaveState(w, result, FPitchEvents->LastError());
        if (result != prpOK)
            LogBadRequest(cClass + QStringLiteral(".SavePitchEvents: ") +
                          parseFailure(result, FPitchEvents->LastError()));
    });
}

void TyufWebInterfaceServer::SetPitchEvent(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    const std::int32_t id = WebNumberMember(payload, "eventId");
    w.Name(answer);
    w.BeginObject();
    w.NumberMember("eventId", id);
    const bool actualDamage = WebStrictIntMember(payload, "actualDamage") != 0;
    const bool repaired = WebStrictIntMember(payload, "repaired") != 0;
    const bool handled = WebStrictIntMember(payload, "handled") != 0;
    LoadPitchEvents();
    if (FPitchEvents->SetFlags(id, actualDamage, repaired, handled)) {
        WritePitchEvents(false);
        w.NumberMember("saved", 1);
    } else {
        w.NumberMember("saved", 0);
    }
    w.EndObject();
}

void TyufWebInterfaceServer::AddPitchEvent(std::string_view answer, const OrderedJson& payload, TyufJsonWriter& w)
{
    // Everything is read before the event is added, so a bad request adds nothing.
    const OrderedJson* nameValue = GetJSONValue(payload, "eventName");
    const QString name = nameValue && !nameValue->is_null() ? JSONValueText(*nameValue) : QStringLiteral("Manual");
    const std::int32_t x = WebNumberMember(payload, "positionX");
    const std::int32_t y = WebNumberMember(payload, "positionY");
    const bool actualDamage = WebStrictIntMember(payload, "actualDamage") != 0;
    const bool repaired = WebStrictIntMember(payload, "repaired") != 0;
    const bool handled = WebStrictIntMember(payload, "handled") != 0;

    LoadPitchEvents();
    TyufPitchRepairEvent values;
    values.EventName = name;
    values.PosXmm = x;
    values.PosYmm = y;
    values.ActualDamage = actualDamage;
    values.Repaired = repaired;
    values.Handled = handled;
    const TyufPitchRepairEvent e = FPitchEvents->AddItem(values);

    w.Name(answer);
    w.BeginObject();
    if (e.EventID == 0) {
        w.NumberMember("eventId", 0);
        w.NumberMember("saved", 0);
        w.Member("Reason", QStringLiteral("The pitch-repair list holds its most events (%1)")
                               .arg(TyufPitchRepairEvents::cMaxEvents));
        w.EndObject();
        return;
    }
    WritePitchEvents(false);
    w.NumberMember("eventId", e.EventID);
    w.NumberMember("saved", 1);
    w.Member("eventName", e.EventName);
    w.NumberMember("positionX", e.PosXmm);
    w.NumberMember("positionY", e.PosYmm);
    w.NumberMember("actualDamage", e.ActualDamage ? 1 : 0);
    w.NumberMember("repaired", e.Repaired ? 1 : 0);
    w.NumberMember("handled", e.Handled ? 1 : 0);
    w.EndObject();
}

} // namespace yuf
