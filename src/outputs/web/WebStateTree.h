#pragma once
// The status tree of the whole installation that the web interface reads: overall state and
// reason, the measurement system of each pitch with its base stations, the recording ("data")
// state, the cameras, the ball-tracking servers and the live transponders.
//
// The tree holds plain data and builds no JSON. The main window owns the one tree of the process,
// resets it when a pitch and preparation are selected and refreshes it every 500 ms; the web
// interface server reads it through its callback. Everything runs on the main thread: the tree has
// no lock. Lists keep insertion order; lookups are linear from the first entry and answer none
// when nothing matches; Item(position) outside the list raises std::out_of_range.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yuf {

// State of the system or of one of its parts. A higher number is a worse state when the overall
// state is raised.
enum TyufStateKind : std::uint8_t {
    stkUnknown = 0,     // not known yet (after creation and after Clear)
    stkOK = 1,          // working
    stkRecording = 2,   // working and recording
    stkInformation = 3, // working, with a remark
    stkWarning = 4,     // degraded (not connected, initiating, some base stations failed)
    stkError = 5,       // not working
    stkFailed = 6,
    stkTimeOut = 7,
    stkReplay = 8,
};

class TyufStateObject;

// Base of the parts of the tree that report changes to the tree (Owner may be none).
class TyufStateBaseObject {
public:
    explicit TyufStateBaseObject(TyufStateObject* owner) : FOwner(owner) {}
    virtual ~TyufStateBaseObject() = default;
    TyufStateBaseObject(const TyufStateBaseObject&) = delete;
    TyufStateBaseObject& operator=(const TyufStateBaseObject&) = delete;

    TyufStateObject* Owner() const { return FOwner; }
    // Marks the owner modified (nothing without owner).
    void SetModified();

private:
    TyufStateObject* FOwner;
};

// One base station of a measurement system.
struct TyufBasestationStateObject {
    explicit TyufBasestationStateObject(const QString& name) : BSName(name) {}
    void Clear()
    {
        DBValue = 0;
        NormValue = 0;
        Failed = false;
    }
    std::int32_t DBValue = 0; // current signal level in dB, 0..255
    bool Failed = false;
    std::int32_t NormValue = 0; // configured norm level in dB
    QString BSName;
};

// The measurement system of one pitch.
class TyufJEPStateObject : public TyufStateBaseObject {
public:
    TyufJEPStateObject(TyufStateObject* owner, std::int32_t fieldID, const QString& description);

    QString Pitch;
    QString Preparation;
    std::int32_t FailedBaseStations = 0;
    bool Activated = false;
    std::int32_t LostPackages = 0;
    std::int32_t InvalidPacketSize = 0;
    TyufStateKind State = stkUnknown;
    std::int32_t PreparationID = 0;
    std::int32_t ReceivingErors = 0;
    QString Reason;

    const QString& Description() const { return FDescription; }
    std::int32_t FieldID() const { return FFieldID; }

    // The base station of that name (the last one when several have it); a new one with every
    // value 0 is appended when there is none. None for an empty name.
    TyufBasestationStateObject* GetBaseStation(const QString& name);
    TyufBasestationStateObject* BaseStation(const QString& name) { return GetBaseStation(name); }
    int BaseStationCount() const { return static_cast<int>(FBaseStations.size()); }
    const TyufBasestationStateObject& BaseStationItem(int index) const;

    // Empties texts, counters, flags and the base-station list; field id and description stay.
    void Clear();

private:
    std::vector<std::unique_ptr<TyufBasestationStateObject>> FBaseStations;
    QString FDescription;
    std::int32_t FFieldID;
};

// The measurement systems by field id.
class TyufJEPSystemsStateObject : public TyufStateBaseObject {
public:
    using TyufStateBaseObject::TyufStateBaseObject;

    // The entry with that field id (its description unchanged), else a new one appended.
    TyufJEPStateObject* AddJEPSystem(std::int32_t fieldID, const QString& description);
    TyufJEPStateObject* JEPByFieldID(std::int32_t fieldID) const;
    int Count() const { return static_cast<int>(FJEPSystems.size()); }
    TyufJEPStateObject* Item(int index) const;
    void Clear() { FJEPSystems.clear(); }

private:
    std::vector<std::unique_ptr<TyufJEPStateObject>> FJEPSystems;
};

// The recording state.
class TyufDataStateObject : public TyufStateBaseObject {
public:
    using TyufStateBaseObject::TyufStateBaseObject;

    bool Recording = false;
    std::int32_t RemainingInMS = 0; // recording time left
    std::int32_t DurationInMS = 0;  // recording time so far
    TyufStateKind State = stkUnknown;
    QString Reason;

    const QString& DatasetGUID() const { return FDatasetGUID; }
    // A GUID other than the stored one starts a new recording: the owner forgets what belonged
    // to the previous one (TyufStateObject::ClearRecording), then the GUID is stored and the
    // owner marked modified. An equal text changes nothing.
    void SetDatasetGUID(const QString& guid);

    void Clear();

private:
    QString FDatasetGUID;
};

// One camera.
class TyufCameraStateObject : public TyufStateBaseObject {
public:
    TyufCameraStateObject(TyufStateObject* owner, std::int32_t camIndex, const QString& camera, bool ptz);

    QString Filename; // file name (without folder) of the current recording
    bool Recording = false;
    QString Camera; // "Cam " followed by the camera id
    std::int64_t Filesize = 0;
    TyufStateKind State = stkOK;
    QString Reason;
    bool PTZ = false;
    QString RTSPStream;

    std::int32_t CamIndex() const { return FID; }

    // The followed vest ids and the preset names, read and written as one ";"-separated text
    // (only ";" separates; an empty text is an empty list).
    QString GetFollowing() const { return FFollowing.join(QLatin1Char(';')); }
    void SetFollowing(const QString& text);
    QString GetPresets() const { return FPresets.join(QLatin1Char(';')); }
    void SetPresets(const QString& text);
    int GetPresetCount() const { return static_cast<int>(FPresets.size()); }
    QString GetPreset(int index) const;
    // Whether the vest id is one of the followed ones (letter case ignored, as lists compare).
    bool IsFollowingVest(const QString& vestID) const;

private:
    std::int32_t FID;
    QStringList FFollowing;
    QStringList FPresets;
};

// The cameras of the selected pitch.
class TyufCamerasStateObject : public TyufStateBaseObject {
public:
    using TyufStateBaseObject::TyufStateBaseObject;

    TyufStateKind State = stkUnknown;
    QString Reason;

    // A new camera state: state OK, not recording, empty file name and lists.
    TyufCameraStateObject* AddCamera(std::int32_t index, const QString& description, bool ptz);
    TyufCameraStateObject* CamByIndex(std::int32_t index) const;
    int Count() const { return static_cast<int>(FCameras.size()); }
    TyufCameraStateObject* Item(int index) const;
    void Clear() { FCameras.clear(); }
    // State and reason from the cameras: starting from OK, a camera whose state number is higher
    // takes over, with the reason "<camera>: <reason>" above stkRecording, else its reason alone.
    void RaiseState();

private:
    std::vector<std::unique_ptr<TyufCameraStateObject>> FCameras;
};

// One ball-tracking server.
class TyufBallTrackingStateObject : public TyufStateBaseObject {
public:
    TyufBallTrackingStateObject(TyufStateObject* owner, std::int32_t id, const QString& name)
        : TyufStateBaseObject(owner), Name(name), ID(id)
    {
    }
    QString Name;
    bool Recording = false;
    std::int32_t ActiveCameras = 0;
    bool Active = false;
    TyufStateKind State = stkUnknown;
    std::int32_t ConfiguredCameras = 0;
    std::int32_t ID = 0;
    QString Reason;
};

class TyufBallTrackingServersStateObject : public TyufStateBaseObject {
public:
    using TyufStateBaseObject::TyufStateBaseObject;

    TyufStateKind State = stkUnknown;
    QString Reason;

    TyufBallTrackingStateObject* AddBallTracking(std::int32_t id, const QString& name);
    int Count() const { return static_cast<int>(FBallTrackings.size()); }
    TyufBallTrackingStateObject* Item(int index) const;
    void Clear() { FBallTrackings.clear(); }
    // State and reason from the servers: starting from OK, a server whose state number is higher
    // takes over with the reason "Baltracking: <reason>".
    void RaiseState();

private:
    std::vector<std::unique_ptr<TyufBallTrackingStateObject>> FBallTrackings;
};

// One live transponder.
struct TyufTransponderStateObject {
    explicit TyufTransponderStateObject(std::int32_t tpID) : TpID(tpID) {}
    void Clear() { *this = TyufTransponderStateObject(0); }

    QString Athletename;
    std::int32_t TpID = 0; // transponder id within the preparation: the key of the list
    QString VestID;
    std::int32_t Frequency = 0; // positions per second over the last 5 s
    QString Followed;           // ids of the cameras following it, ";"-separated
    std::int32_t BaseStations = 0;
    std::int32_t BatteryValue = 0; // percent
    std::int32_t Quality = 0;      // percent of reports with status OK
    std::int32_t Active = 0;       // 1 enabled, 0 disabled
};

class TyufTranspondersInfo {
public:
    // The state with that TP id, else a new one appended.
    TyufTransponderStateObject* AddTransponder(std::int32_t tpID);
    TyufTransponderStateObject* TransponderStateByTPid(std::int32_t tpID) const;
    void DeleteByTPid(std::int32_t tpID);
    // Empties the list and sets PreparationID to 0.
    void Clear();
    // Empties the list; the preparation id stays.
    void ClearTransponders() { FTransponders.clear(); }
    int Count() const { return static_cast<int>(FTransponders.size()); }
    TyufTransponderStateObject* Item(int index) const;

    std::int32_t PreparationID() const { return FPreparationID; }
    void SetPreparationID(std::int32_t id) { FPreparationID = id; }

private:
    std::vector<std::unique_ptr<TyufTransponderStateObject>> FTransponders;
    std::int32_t FPreparationID = 0;
};

using TyufSystemStateChangedEvent = std::function<void(TyufStateKind oldState, TyufStateKind newState)>;

// The root of the tree.
class TyufStateObject {
public:
    TyufStateObject();
    ~TyufStateObject();
    TyufStateObject(const TyufStateObject&) = delete;
    TyufStateObject& operator=(const TyufStateObject&) = delete;

    TyufDataStateObject& Data() const { return *FDataState; }
    TyufCamerasStateObject& Cameras() const { return *FCameras; }
    TyufJEPSystemsStateObject& JEPSytems() const { return *FJEPSystems; }
    TyufTranspondersInfo& TranspondersInfo() const { return *FTranspondersInfo; }
    TyufBallTrackingServersStateObject& BallTracking() const { return *FBallTrackings; }

    // The first measurement-system entry; on an empty list an entry for field id 0 with an
    // empty description is added first.
    TyufJEPStateObject* GetJEPStateObject();
    TyufJEPStateObject* JEP() { return GetJEPStateObject(); }

    TyufStateKind State() const { return FState; }
    // Nothing for the current value; otherwise notifies OnSystemStateChanged (old, new), stores
    // the value and marks the tree modified.
    void SetState(TyufStateKind value);
    const QString& StateDescription() const { return FStateDescription; }
    const QString& Reason() const { return FStateDescription; }
    void SetReason(const QString& text) { FStateDescription = text; }
    void SetStateDescription(const QString& text) { FStateDescription = text; }

    std::int32_t PreparationID() const { return FPreparationID; }
    void SetPreparationID(std::int32_t id) { FPreparationID = id; }

    bool IsModified() const { return FModified; }
    void SetModified() { FModified = true; }
    void ClearModified() { FModified = false; }

    // State unknown (without notification), reason emptied, every list and the data state
    // cleared (the transponder list also forgets its preparation id). PreparationID and the
    // modified flag keep their values.
    void Clear();
    // What belongs to one recording: the data state is cleared, the overall state is unknown
    // (without notification) until the next refresh raises it again, and the transponder states
    // are dropped. What the pitch selection set up stays: the measurement-system entries, the
    // cameras, the ball-tracking servers and the transponder list's preparation id.
    void ClearRecording();

    // The overall state from the parts, in this order: the first measurement system ("JEP: " +
    // its reason), the data state ("Data: " + its reason), the camera list and the ball-tracking
    // list (their own reasons). Starting from OK with the reason "Ok", a part whose state number
    // is higher than the current one takes over. The state is set once, at the end.
    void RaiseOverallState();

    TyufSystemStateChangedEvent OnSystemStateChanged;

private:
    bool FModified = false;
    std::unique_ptr<TyufDataStateObject> FDataState;
    std::unique_ptr<TyufCamerasStateObject> FCameras;
    std::unique_ptr<TyufJEPSystemsStateObject> FJEPSystems;
    std::unique_ptr<TyufTranspondersInfo> FTranspondersInfo;
    std::unique_ptr<TyufBallTrackingServersStateObject> FBallTrackings;
    TyufStateKind FState = stkUnknown;
    QString FStateDescription;
    std::int32_t FPreparationID = 0;
};

} // namespace yuf
