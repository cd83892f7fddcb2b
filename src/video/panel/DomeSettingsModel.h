#pragma once
// The editor of one camera's settings without its widgets: the fields of the camera settings
// frame with their ranges and conversions, which of them show, and how they are loaded from and
// saved into the TyufCameraSetting that the server configuration holds (never a copy).
//
// Saving writes only the fields that were edited since the last load (by the operator or by a
// rule that an edit ran), so whole-metre, whole-degree and whole-second fields and the ranges of
// the spin fields never round or clip a stored value that nobody touched. The values the frame
// never shows are forced on every save.
//
//   TyufDomeSettingsModel m;
//   m.Initialize(0, nullptr, nullptr, nullptr);   // camera 1 of the configuration
//   m.SetValue(TyufDomeField::PositionInterval, 200);
//   m.SaveSettings();
//
// The frame widget (video/views/DomeSettingsForm.h) builds one control per field of Fields() and
// redraws on `changed`.

#include "shared/types/Enums.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

namespace yuf {

class TyufCameraSetting;
class TyufField;
class TyufServerConfig;

// Every field of the frame, in the order the frame shows them.
enum class TyufDomeField : int {
    // "General" page, group "Connection"
    IPAddress, PTZCamera, PTZByComPort, ComPort, CameraNumber, InversePicture, CalibrateTime,
    FollowOnlyOneTP, DailyHoming,
    // group "Recorder settings"
    Manufacturer, RecordingType, Muxer, Username, Password, StreamIndex, LineIndex, EnableAudio,
    EnableTranscoding, VideoCodec, AudioCodec, Bitrate, Resolution, TranscodeFPS, FFMpegTransport,
    FFMpegTimeout, VideoBufferInCam, GameOnID, IDSIndex, IDSFPS, IDSExposureTime, IDSUndistort,
    // "Control" page, group "Follow settings"
    PanTPSpeedFactor, PanCamSpeedFactor, TiltTPSpeedFactor, TiltCamSpeedFactor, ZoomTPSpeedFactor,
    ZoomCamSpeedFactor, MaxZoomSpeed, PosOffset, MinPan, MaxPan, PredictTime, MinPanSpeed,
    MinTiltSpeed, AutoFollowMode, StartLine, StartDirection, StartHeight, FinishLine,
    FinishDirection, FinishHeight, CamArea,
    // group "Position"
    PosX, PosY, PosZ, VertAngleX, VertAngleY, PanOffset, TiltOffset, MinZoomDist, MaxZoomDist,
    MinZoomLength, MaxZoomLength, PositionInterval, PositionOffset,
    Count
};

enum class TyufDomeFieldKind { Text, Password, Check, Integer, Real, List, Direction };

// The groups and panels of the frame; a field shows only while its group shows.
enum class TyufDomeGroup {
    Connection, ComPort, Recorder, Transcoding, FFMpeg, GameOn, IDS, // "General"
    Follow, FollowHidden, AutoFollow, Position                        // "Control"
};

struct TyufDomeFieldInfo {
    TyufDomeField Field;
    const char* Control; // object name of the control
    const char* Caption; // label ("" for none)
    const char* Unit;    // unit label ("" for none)
    TyufDomeFieldKind Kind;
    TyufDomeGroup Group;
    double Min = 0;
    double Max = 0;
    int Decimals = 0;
    double Step = 1;
    bool Reports = true; // an edit is reported (OnValueChanged)
};

// Serial port names of this machine ("/dev/ttyS0", ...).
QStringList SerialPortNames();

class TyufDomeSettingsModel : public QObject {
    Q_OBJECT
public:
    static constexpr int cFieldCount = static_cast<int>(TyufDomeField::Count);
    static constexpr int cMaxZoomSpeed = 7;

    // config: where the camera settings live (ServerConfig() when null). ports: the serial port
    // list after "<None>" (this machine's when empty).
    explicit TyufDomeSettingsModel(TyufServerConfig* config = nullptr, QStringList ports = {},
                                   QObject* parent = nullptr);

    static const std::vector<TyufDomeFieldInfo>& Fields();
    static const TyufDomeFieldInfo& Info(TyufDomeField f);
    // The fixed items of a list field (shown texts); the line, area and port lists as assigned.
    QStringList Items(TyufDomeField f) const;
    // The stored values of the items (equal to Items except for the recording type).
    QStringList ItemValues(TyufDomeField f) const;

    QVariant Value(TyufDomeField f) const { return FValues[index(f)]; }
    // An edit: the value is brought into the field's range and decimals, the field's rule runs
    // and the change is reported. Returns false when nothing changed.
    bool SetValue(TyufDomeField f, const QVariant& v);
    bool Edited(TyufDomeField f) const { return FEdited[index(f)]; }
    bool Visible(TyufDomeField f) const;
    bool Enabled(TyufDomeField f) const;
    bool GroupVisible(TyufDomeGroup g) const;

    // Pages: "Control" shows (and tabs show) only for a PTZ camera.
    bool ControlPageVisible() const;
    // 0 "General", 1 "Control".
    int ActivePage() const { return FActivePage; }
    void SetActivePage(int aPage);
    QString Caption() const;
    bool ConnectionEditable() const { return FConnectionEditable; }
    void SetConnectionEditable(bool v);

    // The line the direction field's choices suit: whether it is known, then its start and end
    // points in mm.
    struct LinePoints {
        bool Known = false;
        std::int32_t StartX = 0, StartY = 0, EndX = 0, EndY = 0;
    };
    LinePoints DirectionLine(TyufDomeField f) const;
    // The field definition whose lines give the direction choices.
    void SetFieldDefinition(TyufField* aField) { FFieldDefinition = aField; }

    // ---- the frame's operations ---------------------------------------------------------------
    void Initialize(std::int32_t aCameraIndex, TyufCameraSetting* aSetting, const QStringList* aLines,
                    const QStringList* anAreas);
    void Reload(const TyufCameraSetting& aSetting);
    void Reload();
    void SaveSettings();
    void UpdatePosition();
    void AssignFieldLines(const QStringList* aLines);
    void AssignFieldRectangles(const QStringList* anAreas);
    void SetAutoFollowing(bool aValue);
    std::int32_t CameraIndex() const { return FCameraIndex; }
    // The configuration's camera at CameraIndex (null when there is none).
    TyufCameraSetting* Settings() const;
    TyufServerConfig* Config() const;

    // Called with the edited field after every reported edit (not while loading).
    void SetOnValueChanged(std::function<void(TyufDomeField)> f) { FOnValueChanged = std::move(f); }

signals:
    void changed();

private:
    static int index(TyufDomeField f) { return static_cast<int>(f); }
    QVariant normalized(TyufDomeField f, const QVariant& v) const;
    // Sets a value from a rule or a load: edited when an edit runs the rule.
    void put(TyufDomeField f, const QVariant& v);
    void applyRule(TyufDomeField f);
    void report(TyufDomeField f);
    void load(const TyufCameraSetting& s);

    TyufServerConfig* FConfig;
    std::int32_t FCameraIndex = 0;
    QString FCaption;
    std::function<void(TyufDomeField)> FOnValueChanged;
    bool FInitializing = true;
    bool FLoading = false;
    bool FChanging = false;
    bool FEditing = false;
    QString FStartLine, FFinishLine, FCamArea;
    std::vector<QVariant> FValues;
    std::vector<bool> FEdited;
    std::vector<bool> FHidden;
    std::vector<bool> FDisabled;
    QStringList FPorts, FLines, FAreas;
    bool FShowFFMpeg = false, FShowIDS = false, FShowGameOn = false, FAutoFollowing = true;
    bool FConnectionEditable = true;
    int FActivePage = 0;
    TyufField* FFieldDefinition = nullptr;
};

// The camera settings window of a panel: one frame whose every reported edit goes into the
// configuration at once and is applied to the running camera (onApplied); "Save" stores the
// camera in the server database.
class TyufDomeSettingsWindowModel {
public:
    TyufDomeSettingsWindowModel(TyufServerConfig* config, std::function<void()> onApplied);

    // Auto-follow group shown, the field definition's line and rectangle names as the lists,
    // the connection not editable, nothing changed.
    void Initialize(std::int32_t aCameraIndex, TyufField* aFieldDefinition);
    void Reload() { FFrame.Reload(); }
    bool SettingsModified() const { return FChanged; }
    // Stores the camera through the database manager's server database; raises
    // std::runtime_error when there is none.
    void Save();
    TyufDomeSettingsModel& Frame() { return FFrame; }
    static QString Caption();

private:
    TyufDomeSettingsModel FFrame;
    std::function<void()> FOnApplied;
    bool FChanged = false;
};

} // namespace yuf
