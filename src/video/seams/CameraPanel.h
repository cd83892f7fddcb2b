#pragma once
// One camera's panel (its driver, follow control and recording) as the main window drives it, and
// what the panel asks of the main window.

#include "outputs/protocol/Protocol.h"
#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace yuf {

class TyufAntennaData;
class TyufAntennaList;
class TyufField;
class TyufFieldSettings;

class IyufRaduZidivirCallbacks {
public:
    virtual ~IyufRaduZidivirCallbacks() = default;
    virtual void CameraFollowingAntennaIDs(std::int32_t aCameraIndex, const TyufArrayOfWord& anAntennaIDs,
                                           TyufTrackingMode aMode) = 0;
    virtual void CameraZoomChanged(std::int32_t aCameraIndex, std::int32_t aZoomPercent) = 0;
    virtual void CameraStateChange(std::int32_t aCameraIndex, TyufCamConnection aState) = 0;
    virtual void CameraJEPStartSet(std::int32_t aCameraIndex, std::int32_t aStartMS) = 0;
    virtual void CameraStoppedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) = 0;
    virtual void CameraStartedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAntenna) = 0;
    virtual void SendCamPosition(const RyufCamPosCommunication& aPosition) = 0;
    // The field definition of the current measurement (none without one).
    virtual TyufField* GetFieldDef() = 0;
    virtual TyufMeasurementStatus GetMeasurementState() = 0;
    // Measurement time in ms of the newest live position; 0 without a live server.
    virtual std::int32_t GetTimeStampLastPos() = 0;
    virtual TyufAntennaList* GetAntennaList() = 0;
    virtual std::int32_t GetBaseStationsPos(std::int32_t aPitchID, TyufArrayOfPositionRec& aPositions) = 0;
};

class IyufCameraPanel {
public:
    virtual ~IyufCameraPanel() = default;
    virtual std::int32_t CameraIndex() const = 0;
    // (Re)reads the camera's settings and connects its driver; may raise.
    virtual void Initialize() = 0;
    // Stops following and recording before the panel is freed.
    virtual void Finalize() = 0;
    virtual TyufTrackingMode TrackMode() const = 0;
    virtual void SetTrackMode(TyufTrackingMode aMode) = 0;
    // Whether the camera belongs to the current measurement.
    virtual bool InUse() const = 0;
    // The camera can follow athletes on its own (its auto-follow rule is set up).
    virtual bool AutoFollowPossible() const = 0;
    // In use: the driver connects (and the camera log goes to its file when the camera logs).
    virtual void SetInUse(bool aValue) = 0;
    // Settings changed in the panel and not saved yet.
    virtual bool HasUnsavedSettings() const = 0;
    virtual TyufArrayOfWord FollowingAntennaIDs() const = 0;
    virtual std::int32_t ZoomPercent() const = 0;
    virtual TyufCamConnection ConnectionState() const = 0;
    virtual QString RTSPStream() const = 0;
    virtual QStringList PresetDescriptions() const = 0;

    // The pitch: its settings (for the driver's transposition) and its field definition with
    // the camera's start line, finish line and area.
    virtual void SetField(TyufFieldSettings* aField) = 0;
    virtual void SetFieldDefinition(TyufField* aField) = 0;
    virtual void AutoFollowSettings(TyufField* aField, const QString& aStartLine, const QString& aFinishLine,
                                    TyufLineCrossingDirection aStartDirection,
                                    TyufLineCrossingDirection aFinishDirection) = 0;

    // The follow list; every change is reported through CameraFollowingAntennaIDs.
    virtual void FollowAntennasAdd(std::int32_t anAntennaID) = 0;
    virtual void FollowAntennasDelete(std::int32_t anAntennaID) = 0;
    virtual void FollowAntennasClear() = 0;
    virtual void SetFollowAntennasIDs(const TyufArrayOfWord& anIDs) = 0;
    virtual bool IsFollowingAntenna(std::int32_t anAntennaID) const = 0;

    // Manual control: a named preset (track mode trkNone), speeds as fractions -1 .. 1 (track
    // mode trkJoystick), the zoom percentage of the follow modes.
    virtual void GotoPreset(const QString& aPresetName) = 0;
    virtual void PTZSpeed(double aPan, double aTilt, double aZoom) = 0;
    virtual void SetZoomPercentage(std::int32_t aValue) = 0;
    virtual void Reboot() = 0;
    virtual void Connect() = 0;
    virtual bool Connected() const = 0;

    // Recording state: recorded by the panel or by the recording server (whose file the main
    // window polls through SetRecordingFilesize, -1 for no file).
    virtual bool Recording() const = 0;
    virtual void SetRecording(bool aValue) = 0;
    // The panel records the camera's stream itself into that file (a name without folder in the
    // video folder) until StopRecording.
    virtual void StartRecording(const QString& aFileName) = 0;
    virtual void StopRecording() = 0;
    virtual void SetRecordingFilesize(std::int64_t aSize) = 0;
    virtual void ResetRecordingState() = 0;
    // The file name; a playlist name (".m3u8") is given with the extension ".ts".
    virtual QString RecordingFilename() const = 0;
    virtual void SetRecordingFilename(const QString& aName) = 0;
    // Measurement time (ms) at which the recording was asked for.
    virtual void SetRecordingInitiatedAt(std::int32_t aMS) = 0;
    virtual void SetRecordingStartDelayInMS(std::int32_t aMS) = 0;
    // The recording start in measurement time from a reply's measurement time and the time (ms)
    // it was received.
    virtual void RecordingJEPTimeAtTimeStamp(std::int32_t aReplyMS, std::int32_t aReceivedMS) = 0;
    // Recording start in measurement time, 0.1 ms units (start delay included).
    virtual std::int32_t RecordingStartAtJEPTime() const = 0;
    virtual bool RecordingJEPTimeSet() const = 0;
    // Bytes of the recording file at the last poll (-1 for no file).
    virtual std::int64_t RecordingFilesize() const = 0;
};

} // namespace yuf
