/*
 * Stands in for the main window in web server tests: a test fills the fields, passes the object as
 * the callback and then reads back what was asked. Apart from log lines and socket states, which
 * are just stored, the operations go through call() first, which records the text and may throw,
 * so a failing one never reaches its answer. Answers come from plain fields or from hooks; an
 * unset hook leaves the caller's object as it was. The lists have no lock, so a test must not read
 * them while another thread may be calling.
 */
#pragma once
// The main window as the web interface server sees it: every callback operation records its call
// and answers from fields the test sets; `failing` names an operation that raises instead.

#include "database/dataset/Positions.h"
#include "database/prepare/PrepareRecordings.h"
#include "outputs/web/WebInterfaceCallback.h"
#include "outputs/web/WebStateTree.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace yuf::test {

class FakeWebCallback : public IyufWebInterfaceServerCallback {
public:
    QStringList log;                   // slot 1
    std::vector<TSocketState> states;  // slot 2
    QStringList calls;                 // every other slot, by name with its arguments
    // Compared as a prefix of the recorded text: "GetPreparation" also stops "GetPreparations",
    // and "GetPreparation 3" stops ids 3 and 30 but not 4. Empty means that nothing raises.
    QString failing;                   // the slot that raises
    QString failureText;               // what it raises (a text naming the call when empty)
    // Handed out by address, so later changes by the test show through pointers the server already
    // has, and those pointers die with this object.
    TyufStateObject tree;              // slot 12 (and 19: its transponders)
    // Makes GetState answer null. GetTransponderState does not look at it and still points into
    // the tree.
    bool noTree = false;
    QString startAnswer;
    std::int32_t vestAnswer = 0;
    bool eventTimestampAnswer = true;
    std::int32_t fieldLength = 105000, fieldWidth = 68000;
    // Slots 3 and 4: the listed preparations (owned by the test); id 0 is `current`.
    std::vector<TyufPrepareRecording*> preparations;
    TyufPrepareRecording* current = nullptr;
    std::function<void(TyufPrepareRecording&)> savePreparation;              // slot 5
    // Receives the list and the two bounds but not the id, which a test can find only in `calls`.
    std::function<void(TyufdbPositionList&, std::int32_t, std::int32_t)> positions; // slot 11
    std::function<void(TyufSpeedAndHeartbeatInfo&)> speedSeries;              // slot 13
    QStringList exerciseNames{QStringLiteral("Warm-up=3")};                  // slot 14
    std::function<void(TyufDataSetInfo&, bool, QString&, std::int32_t&)> exerciseInfo; // slot 15
    std::function<void(TyufEventInfo&)> events;                              // slot 17
    std::function<void(TyufConfiguration*)> config;                          // slot 24
    // Returned as it is and never freed here, so the test keeps ownership and must keep it alive.
    TyufdbAnalyzeDef* analysisDefinition = nullptr;                          // slot 26

    void WebInterfaceLogMessage(const QString& aText) override { log << aText; }
    void WebInterfaceStateChanged(TSocketState aState) override { states.push_back(aState); }
    void WebInterfaceGetPreparations(std::vector<TyufPrepareRecording*>& list) override
    {
        call("GetPreparations");
        // Replaces whatever the caller's list held, unlike GetExerciseNames, which appends. Only
        // the pointers are copied.
        list = preparations;
    }
    TyufPrepareRecording* WebInterfaceGetPreparation(std::int32_t id) override
    {
        call(QStringLiteral("GetPreparation %1").arg(id));
        // Decided before the search, so a listed preparation whose id is 0 is never returned, and
        // the answer is null while `current` is unset. Listed entries must not be null, since
        // their ids are read.
        if (id == 0)
            return current;
        for (TyufPrepareRecording* p : preparations)
            if (p->PrcID() == id)
                return p;
        return nullptr;
    }
    void WebInterfaceSavePreparation(TyufPrepareRecording& prep) override
    {
        // The recorded text says nothing about which preparation was saved; a test that cares must
        // look at it in the hook.
        call("SavePreparation");
        if (savePreparation)
            savePreparation(prep);
    }
    QString WebInterfaceStartRecording(std::int32_t id, std::int32_t minutes) override
    {
        call(QStringLiteral("StartRecording %1 %2").arg(id).arg(minutes));
        return startAnswer;
    }
    void WebInterfaceStopRecording() override { call("StopRecording"); }
    void WebInterfaceEvent(TyufGamePartEventType type, const QString& guid, double time, const QString& text,
                           std::int32_t symbol) override
    {
        call(QStringLiteral("Event %1 %2 %3 %4 %5").arg(int(type)).arg(guid).arg(time).arg(text).arg(symbol));
    }
    bool WebInterfaceChangeEventTimestamp(const QString& guid, std::int32_t ms) override
    {
        call(QStringLiteral("ChangeEventTimestamp %1 %2").arg(guid).arg(ms));
        return eventTimestampAnswer;
    }
    void WebInterfaceSetExerciseRemark(const QString& guid, const QString& remark) override
    {
        // Both texts go into one arg call, so a "%2" inside the guid is kept as text and not
        // replaced by the remark.
        call(QStringLiteral("SetExerciseRemark %1 %2").arg(guid, remark));
    }
    void WebInterfaceGetPositions(std::vector<std::unique_ptr<TyufdbPosition>>& list, std::int32_t b, std::int32_t e,
                                  std::int64_t id) override
    {
        call(QStringLiteral("GetPositions %1 %2 %3").arg(b).arg(e).arg(id));
        if (positions)
            positions(list, b, e);
    }
    TyufStateObject* WebInterfaceGetState() override
    {
        call("GetState");
        return noTree ? nullptr : &tree;
    }
    void WebInterfaceGetSpeedAndHeartbeat(TyufSpeedAndHeartbeatInfo& info) override
    {
        call("GetSpeedAndHeartbeat");
        if (speedSeries)
            speedSeries(info);
    }
    void WebInterfaceGetExerciseNames(QStringList& names) override
    {
        call("GetExerciseNames");
        names << exerciseNames;
    }
    void WebInterfaceGetExerciseInfo(TyufDataSetInfo& info, bool playerData, QString& guid, std::int32_t& part) override
    {
        // Recorded before the hook runs, so guid and part appear as the caller passed them even if
        // the hook then changes them. playerData shows as 0 or 1.
        call(QStringLiteral("GetExerciseInfo %1 %2 %3").arg(playerData).arg(guid).arg(part));
        if (exerciseInfo)
            exerciseInfo(info, playerData, guid, part);
    }
    void WebInterfaceFollowVests(const QString& cam, const QString& vests) override
    {
        call(QStringLiteral("FollowVests %1 %2").arg(cam, vests));
    }
    void WebInterfaceGetEvents(TyufEventInfo& info) override
    {
        call("GetEvents");
        if (events)
            events(info);
    }
    std::int32_t WebInterfaceChangeAthletesVest(std::int32_t id, const QString& oldVest, const QString& newVest) override
    {
        call(QStringLiteral("ChangeAthletesVest %1 %2 %3").arg(id).arg(oldVest, newVest));
        return vestAnswer;
    }
    TyufTranspondersInfo* WebInterfaceGetTransponderState() override
    {
        call("GetTransponderState");
        return &tree.TranspondersInfo();
    }
    void WebInterfaceSetTransponderState(std::int32_t tpid, bool active) override
    {
        call(QStringLiteral("SetTransponderState %1 %2").arg(tpid).arg(active));
    }
    void WebInterfaceAddExercise(std::int32_t prep, std::int32_t ex, const QString& text, std::int32_t parts) override
    {
        call(QStringLiteral("AddExercise %1 %2 %3 %4").arg(prep).arg(ex).arg(text).arg(parts));
    }
    void WebInterfaceSetPanTiltZoomSpeed(const QString& cam, std::int32_t p, std::int32_t t, std::int32_t z) override
    {
        call(QStringLiteral("SetPanTiltZoomSpeed %1 %2 %3 %4").arg(cam).arg(p).arg(t).arg(z));
    }
    void WebInterfaceSetCameraPreset(const QString& cam, const QString& preset) override
    {
        call(QStringLiteral("SetCameraPreset %1 %2").arg(cam, preset));
    }
    void WebInterfaceGetConfig(TyufConfiguration* c) override
    {
        call("GetConfig");
        if (config)
            config(c);
    }
    void WebInterfaceGetFieldSize(std::int32_t& length, std::int32_t& width) override
    {
        // May throw before either reference is written, so on a failure the caller's length and
        // width keep their values.
        call("GetFieldSize");
        length = fieldLength;
        width = fieldWidth;
    }
    TyufdbAnalyzeDef* WebInterfaceGetAnalDef() override
    {
        call("GetAnalDef");
        return analysisDefinition;
    }

private:
    void call(const QString& what)
    {
        // Recorded before the throw, so a test also sees the call that failed.
        calls << what;
        // Every text starts with an empty string, so without the isEmpty test a default object
        // would raise on each call. With failing "GetEvents" and no failureText the error reads
        // "main window failed in GetEvents".
        if (!failing.isEmpty() && what.startsWith(failing))
            throw std::runtime_error((failureText.isEmpty() ? "main window failed in " + what : failureText).toStdString());
    }
};

} // namespace yuf::test
