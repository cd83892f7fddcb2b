/*
 * Keeps the status tree consistent while it is filled, emptied and summed up. The lists own their
 * entries on the heap and hand out plain pointers, which stay valid when the list grows but not
 * after the entry is deleted or the list cleared. States travel upwards: RaiseState folds the
 * cameras or ball-tracking servers into the state of their list, and RaiseOverallState folds the
 * parts into the root. The lists must be raised first, since the root reads only their stored
 * result. A new dataset GUID goes up to the root too, which drops the data of the previous
 * recording.
 */
#include "outputs/web/WebStateTree.h"

#include <stdexcept>

namespace yuf {

namespace {

// Shared by the Item methods and BaseStationItem. The list keeps ownership of the entry; the last
// parameter only names the caller in the error text.
template <class List>
auto* itemAt(const List& list, int index, const char* what)
{
    // The negative test is needed because the index is cast to an unsigned type below, where -1
    // would become a huge position. In a list of two entries, 0 and 1 are accepted and 2 throws.
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw std::out_of_range(std::string(what) + ": list index out of bounds (" + std::to_string(index) + ")");
    return list[static_cast<std::size_t>(index)].get();
}

QStringList splitStrict(const QString& text)
{
    // Splitting an empty text while keeping empty parts would give one empty entry, so "follows
    // nobody" would count as one vest. Empty parts inside a text do stay: "3;;7" gives three
    // entries, and joining them gives the same text again.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
}

} // namespace

void TyufStateBaseObject::SetModified()
{
    if (FOwner)
        FOwner->SetModified();
}

// ---- measurement systems

TyufJEPStateObject::TyufJEPStateObject(TyufStateObject* owner, std::int32_t fieldID, const QString& description)
    : TyufStateBaseObject(owner), FDescription(description), FFieldID(fieldID)
{
}

// A lookup that can change the tree: an unknown name is appended as a new station. Code that only
// wants to read should use BaseStationItem.
TyufBasestationStateObject* TyufJEPStateObject::GetBaseStation(const QString& name)
{
    // The one case that gives null; a caller whose name may be empty has to test for it.
    if (name.isEmpty())
        return nullptr;
    for (auto it = FBaseStations.rbegin(); it != FBaseStations.rend(); ++it)
        if ((*it)->BSName == name)
            return it->get();
    FBaseStations.push_back(std::make_unique<TyufBasestationStateObject>(name));
    return FBaseStations.back().get();
}

const TyufBasestationStateObject& TyufJEPStateObject::BaseStationItem(int index) const
{
    return *itemAt(FBaseStations, index, "TyufJEPStateObject.BaseStation");
}

// Destroys the base stations, so pointers from GetBaseStation end here. The modified flag of the
// owner is not touched.
void TyufJEPStateObject::Clear()
{
    Pitch.clear();
    Preparation.clear();
    Reason.clear();
    FailedBaseStations = 0;
    LostPackages = 0;
    InvalidPacketSize = 0;
    ReceivingErors = 0;
    PreparationID = 0;
    Activated = false;
    State = stkUnknown;
    FBaseStations.clear();
}

TyufJEPStateObject* TyufJEPSystemsStateObject::AddJEPSystem(std::int32_t fieldID, const QString& description)
{
    // Keeps one entry per field id. The description passed in is ignored when the entry exists.
    if (auto* existing = JEPByFieldID(fieldID))
        return existing;
    FJEPSystems.push_back(std::make_unique<TyufJEPStateObject>(Owner(), fieldID, description));
    return FJEPSystems.back().get();
}

TyufJEPStateObject* TyufJEPSystemsStateObject::JEPByFieldID(std::int32_t fieldID) const
{
    for (const auto& j : FJEPSystems)
        if (j->FieldID() == fieldID)
            return j.get();
    return nullptr;
}

TyufJEPStateObject* TyufJEPSystemsStateObject::Item(int index) const
{
    return itemAt(FJEPSystems, index, "TyufJEPSystemsStateObject.Item");
}

// ---- data state

void TyufDataStateObject::SetDatasetGUID(const QString& guid)
{
    if (guid == FDatasetGUID)
        return;
    // Must run before the new GUID is stored, since both branches empty the stored one: the
    // owner's ClearRecording calls Clear on this object as well.
    if (Owner())
        Owner()->ClearRecording();
    else
        Clear();
    FDatasetGUID = guid;
    // Needed here because clearing does not set the modified flag.
    SetModified();
}

void TyufDataStateObject::Clear()
{
    Recording = false;
    RemainingInMS = 0;
    DurationInMS = 0;
    State = stkUnknown;
    Reason.clear();
    FDatasetGUID.clear();
}

// ---- cameras

TyufCameraStateObject::TyufCameraStateObject(TyufStateObject* owner, std::int32_t camIndex, const QString& camera,
                                             bool ptz)
    : TyufStateBaseObject(owner), Camera(camera), PTZ(ptz), FID(camIndex)
{
}

void TyufCameraStateObject::SetFollowing(const QString& text) { FFollowing = splitStrict(text); }
void TyufCameraStateObject::SetPresets(const QString& text) { FPresets = splitStrict(text); }

QString TyufCameraStateObject::GetPreset(int index) const
{
    if (index < 0 || index >= FPresets.size())
        throw std::out_of_range("TyufCameraStateObject.Preset: list index out of bounds (" + std::to_string(index) + ")");
    return FPresets.at(index);
}

bool TyufCameraStateObject::IsFollowingVest(const QString& vestID) const
{
    // Whole entries are compared, so vest "1" is not found in a list that holds only "12".
    return FFollowing.contains(vestID, Qt::CaseInsensitive);
}

// Does not look for an existing index, unlike AddJEPSystem. If an index is added twice, both
// entries stay and CamByIndex finds the first.
TyufCameraStateObject* TyufCamerasStateObject::AddCamera(std::int32_t index, const QString& description, bool ptz)
{
    FCameras.push_back(std::make_unique<TyufCameraStateObject>(Owner(), index, description, ptz));
    return FCameras.back().get();
}

TyufCameraStateObject* TyufCamerasStateObject::CamByIndex(std::int32_t index) const
{
    for (const auto& c : FCameras)
        if (c->CamIndex() == index)
            return c.get();
    return nullptr;
}

TyufCameraStateObject* TyufCamerasStateObject::Item(int index) const
{
    return itemAt(FCameras, index, "TyufCamerasStateObject.Item");
}

// Rebuilds state and reason from scratch, so a fault that is gone leaves no trace. An empty list
// gives stkOK with an empty reason.
void TyufCamerasStateObject::RaiseState()
{
    State = stkOK;
    Reason.clear();
    for (const auto& c : FCameras) {
        // Equal states do not take over, so the first camera in the list supplies the reason. With
        // "Cam 1" OK and "Cam 2" and "Cam 3" both at stkWarning, the result is a warning with the
        // reason of "Cam 2".
        if (c->State <= State)
            continue;
        State = c->State;
        Reason = c->State > stkRecording ? c->Camera + QStringLiteral(": ") + c->Reason : c->Reason;
    }
}

// ---- ball tracking

TyufBallTrackingStateObject* TyufBallTrackingServersStateObject::AddBallTracking(std::int32_t id, const QString& name)
{
    FBallTrackings.push_back(std::make_unique<TyufBallTrackingStateObject>(Owner(), id, name));
    return FBallTrackings.back().get();
}

TyufBallTrackingStateObject* TyufBallTrackingServersStateObject::Item(int index) const
{
    return itemAt(FBallTrackings, index, "TyufBallTrackingServersStateObject.Item");
}

void TyufBallTrackingServersStateObject::RaiseState()
{
    State = stkOK;
    Reason.clear();
    for (const auto& b : FBallTrackings) {
        // A server still at stkUnknown ranks below the starting value stkOK and so does not count;
        // if all are unknown, the list reports stkOK.
        if (b->State <= State)
            continue;
        State = b->State;
        Reason = QStringLiteral("Baltracking: ") + b->Reason;
    }
}

// ---- transponders

TyufTransponderStateObject* TyufTranspondersInfo::AddTransponder(std::int32_t tpID)
{
    // Keeps the TP id unique in the list, which DeleteByTPid relies on when it stops at the first
    // match.
    if (auto* existing = TransponderStateByTPid(tpID))
        return existing;
    FTransponders.push_back(std::make_unique<TyufTransponderStateObject>(tpID));
    return FTransponders.back().get();
}

TyufTransponderStateObject* TyufTranspondersInfo::TransponderStateByTPid(std::int32_t tpID) const
{
    for (const auto& t : FTransponders)
        if (t->TpID == tpID)
            return t.get();
    return nullptr;
}

void TyufTranspondersInfo::DeleteByTPid(std::int32_t tpID)
{
    for (auto it = FTransponders.begin(); it != FTransponders.end(); ++it)
        if ((*it)->TpID == tpID) {
            // Erasing invalidates the iterator, so the method must return at once and not go on
            // with the loop.
            FTransponders.erase(it);
            return;
        }
}

void TyufTranspondersInfo::Clear()
{
    FTransponders.clear();
    FPreparationID = 0;
}

TyufTransponderStateObject* TyufTranspondersInfo::Item(int index) const
{
    return itemAt(FTransponders, index, "TyufTranspondersInfo.Item");
}

// ---- root

TyufStateObject::TyufStateObject()
    : FDataState(std::make_unique<TyufDataStateObject>(this)),
      FCameras(std::make_unique<TyufCamerasStateObject>(this)),
      FJEPSystems(std::make_unique<TyufJEPSystemsStateObject>(this)),
      FTranspondersInfo(std::make_unique<TyufTranspondersInfo>()),
      FBallTrackings(std::make_unique<TyufBallTrackingServersStateObject>(this))
{
}

TyufStateObject::~TyufStateObject() = default;

// Does not return null: an empty list gets its entry first. The pointer lasts until the list is
// next cleared.
TyufJEPStateObject* TyufStateObject::GetJEPStateObject()
{
    if (FJEPSystems->Count() == 0)
        FJEPSystems->AddJEPSystem(0, QString());
    return FJEPSystems->Item(0);
}

void TyufStateObject::SetState(TyufStateKind value)
{
    if (value == FState)
        return;
    // The handler runs before the value is stored, so State() still gives the old one inside it. A
    // handler must not set the same new value again: the equality test above would not stop it and
    // it would be called anew.
    if (OnSystemStateChanged)
        OnSystemStateChanged(FState, value);
    FState = value;
    FModified = true;
}

void TyufStateObject::Clear()
{
    // Written directly and not through SetState, so the handler is not called and the modified
    // flag stays as it is.
    FState = stkUnknown;
    FStateDescription.clear();
    FJEPSystems->Clear();
    FDataState->Clear();
    FCameras->Clear();
    FBallTrackings->Clear();
    FTranspondersInfo->Clear();
}

void TyufStateObject::ClearRecording()
{
    FState = stkUnknown;
    FStateDescription.clear();
    // Uses Clear and not SetDatasetGUID, which itself calls this method.
    FDataState->Clear();
    FTranspondersInfo->ClearTransponders();
}

// The outcome is collected in local variables, so observers see no intermediate states.
void TyufStateObject::RaiseOverallState()
{
    TyufStateKind state = stkOK;
    QString reason = QStringLiteral("Ok");
    auto raise = [&](TyufStateKind partState, const QString& partReason) {
        // Only a strictly higher number takes over, so the earlier part wins a tie: with the
        // measurement system and the cameras both at stkWarning, the reason starts with "JEP: ".
        if (partState > state) {
            state = partState;
            reason = partReason;
        }
    };
    // Tests the count and does not call GetJEPStateObject, which would add an entry to an empty
    // list.
    if (FJEPSystems->Count() > 0) {
        const auto* jep = FJEPSystems->Item(0);
        raise(jep->State, QStringLiteral("JEP: ") + jep->Reason);
    }
    raise(FDataState->State, QStringLiteral("Data: ") + FDataState->Reason);
    raise(FCameras->State, FCameras->Reason);
    raise(FBallTrackings->State, FBallTrackings->Reason);
    // Stored before SetState, so the change handler already reads the new reason. A new reason
    // with an unchanged state does not mark the tree modified.
    FStateDescription = reason;
    SetState(state);
}

} // namespace yuf
