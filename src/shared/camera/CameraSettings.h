#pragma once
// Camera settings: one TyufCameraSetting per dome or IP camera (where it hangs, how the follow
// control steers it, its presets, how it is reached and recorded) and the owning list
// TyufCamerasSettings that the server configuration keeps. The list is stored in the server view
// of the settings store: [General] "Camera count" and one section "Dome " + n per camera
// (n = list position + 1), with the presets in "Dome " + n + " Preset " + m.
//
// A camera's list position is its identity throughout the system (CameraIndex).

#include "shared/config/ConfigServices.h"
#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yuf {

class TyufDatabase;
class TyufdbSettings;

// How the follow control tracks a transponder (never stored).
enum TyufTrackingMethod : std::uint8_t { trmNone = 0, trmPosition = 1, trmSpeed = 2 };

// One named camera position: pan and tilt in radians, zoom in the camera's zoom units.
class TyufCamPreset {
public:
    TyufCamPreset(const QString& aDescription, double aPan, double aTilt, double aZoom)
        : FTilt(aTilt), FPan(aPan), FZoom(aZoom), FDescription(aDescription)
    {
    }

    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    double Pan() const { return FPan; }
    void SetPan(double v) { FPan = v; }
    double Tilt() const { return FTilt; }
    void SetTilt(double v) { FTilt = v; }
    double Zoom() const { return FZoom; }
    void SetZoom(double v) { FZoom = v; }

    // Pan, tilt and zoom of the preset; the time stamp stays as `base` holds it.
    TyufPTZRad PTZ(const TyufPTZRad& base = {}) const
    {
        TyufPTZRad r = base;
        r.Pan = FPan;
        r.Tilt = FTilt;
        r.Zoom = FZoom;
        return r;
    }

private:
    double FTilt;
    double FPan;
    double FZoom;
    QString FDescription;
};

// The plain values of a camera setting (everything Assign copies as it is).
struct TyufCameraSettingValues {
    std::int32_t FMinZoomAtInMM = 0;
    double FPanOffset = 0;
    std::int32_t FMinZoomLength = 0;
    double FSpeedFactor = 0;
    std::uint8_t FCameraIndex = 0;
    QString FPort;
    double FPositionFactor = 0;
    std::int32_t FPosZinMM = 0;
    std::int32_t FMaxZoomAtInMM = 0;
    std::int32_t FPosXinMM = 0;
    std::int32_t FPosYinMM = 0;
    std::int32_t FVertAngleX = 0;
    std::int32_t FVertAngleY = 0;
    std::int32_t FMaxZoomLength = 0;
    double FTiltOffset = 0;
    TyufTrackingMethod FTrackingMethod = trmSpeed;
    std::uint16_t FCameraNumber = 0;
    std::int32_t FMinTiltSpeed = 0;
    std::int32_t FMinPanSpeed = 0;
    QString FIPAddress;
    bool FIsIPCamera = true;
    bool FInversePicture = false;
    bool FFollowOnlyOneTP = false;
    std::int32_t FMaxPan = 0;
    double FTiltTPSpeedFactor = 0;
    std::int32_t FMinPan = 0;
    std::int32_t FPredictTimeInMS = 0;
    bool FDailyHomingAtFirstStart = false;
    QString FFinishLine;
    QString FStartLine;
    bool FAutoFollowMode = false;
    TyufLineCrossingDirection FFinishLineDirection = lcdPositiveX;
    TyufLineCrossingDirection FStartLineDirection = lcdPositiveX;
    std::int32_t FFinishLineHeightInMM = 0;
    std::int32_t FStartLineHeightInMM = 0;
    QString FCamAreaName;
    bool FVLCEnableTranscoding = false;
    QString FRTSPUsername;
    std::int32_t FIDSFPS = 0;
    std::int32_t FVLCTranscodeFPS = 0;
    QString FManufacturer = QStringLiteral("Bosch");
    bool FDoRecord = false;
    bool FIDSUndistortEnabled = false;
    bool FDoShow = false;
    std::int32_t FIDSExposureTime = 0;
    QString FVLCTranscodeResolution;
    QString FVLCTranscodeAudioCodec;
    std::int32_t FRecordingServerID = 0;
    QString FVLCTranscodeVideoCodec;
    bool FBoschPTZEnabled = false;
    std::int32_t FIDSIndex = 0;
    std::int32_t FVLCTranscodeBitrate = 0;
    QString FMuxer;
    std::int32_t FStreamIndex = 0;
    QString FRTSPPassword; // plain in memory; stored through the stored-password cipher
    QString FRecordingType;
    bool FEnableAudio = false;
    std::int32_t FMaxZoomSpeed = 0;
    std::int32_t FLineIndex = 0;
    double FZoomSpeedFactor = 0;
    std::int32_t FFFMpegMinFragDurSec = 0;
    bool FFFMpegFragKeyFrame = false;
    std::int32_t FVideoBufferInCam = 0;
    QString FFFMpegTransport;
    std::int32_t FFFMpegTimeoutMS = 0;
    bool FCalibrateTime = false;
    bool FPTZCamera = false;
    TyufCameraType FCameraType = ctBoschIP;
    double FMinPosOffset = 0;
    double FTiltCamSpeedFactor = 0;
    double FPanCamSpeedFactor = 0;
    double FZoomCamSpeedFactor = 0;
    QString FGameOnID;
    std::int32_t FPositionInterval = 0;
    std::int32_t FPositionOffset = 0;
};

// Declares the getter and the changing setter of a plain value.
#define YUF_CAMERA_PROPERTY(Type, Name, Field)                                                    \
    Type Name() const { return Field; }                                                           \
    void Set##Name(Type v) { store(Field, v); }

class TyufCameraSetting : private TyufCameraSettingValues {
public:
    // After construction: no presets, tracking by speed, a Bosch IP camera; every other value
    // 0, empty or false.
    TyufCameraSetting() = default;
    virtual ~TyufCameraSetting() = default;
    TyufCameraSetting(const TyufCameraSetting&) = delete;
    TyufCameraSetting& operator=(const TyufCameraSetting&) = delete;

    // Copies every value but the modified and log-to-file flags; the presets become copies.
    void Assign(const TyufCameraSetting& source);

    // Appends a preset and returns its position.
    std::int32_t AddPreset(const QString& aDescription, double aPan, double aTilt, double aZoom);
    // Raises std::out_of_range outside 0 .. count - 1.
    TyufCamPreset& GetPreset(std::int32_t index) const;
    TyufCamPreset& Preset(std::int32_t index) const { return GetPreset(index); }
    std::int32_t GetPresetCount() const { return static_cast<std::int32_t>(FPresets.size()); }
    std::int32_t PresetCount() const { return GetPresetCount(); }
    const std::vector<std::unique_ptr<TyufCamPreset>>& Presets() const { return FPresets; }
    void ClearPresets() { FPresets.clear(); }

    // Derives CameraType from Manufacturer (exact text) and IsIPCamera; leaves Modified alone.
    void ChangeCameraType();

    // Set by every setter that changes a value; never cleared.
    bool Modified() const { return FModified; }
    bool LogToFile() const { return FLogToFile; }
    void SetLogToFile(bool v) { FLogToFile = v; }

    // The pan offset in degrees, held rounded to one decimal (halves to even); a new value that
    // rounds to the held one changes nothing.
    double PanOffset() const { return FPanOffset; }
    void SetPanOffset(double v);
    bool IsIPCamera() const { return FIsIPCamera; }
    void SetIsIPCamera(bool v);
    const QString& Manufacturer() const { return FManufacturer; }
    void SetManufacturer(const QString& v);
    // Stores the type as it is (not derived from the manufacturer).
    TyufCameraType CameraType() const { return FCameraType; }
    void SetCameraType(TyufCameraType v) { store(FCameraType, v); }

    YUF_CAMERA_PROPERTY(std::int32_t, MinZoomAtInMM, FMinZoomAtInMM)
    YUF_CAMERA_PROPERTY(std::int32_t, MinZoomLength, FMinZoomLength)
    YUF_CAMERA_PROPERTY(double, PanTPSpeedFactor, FSpeedFactor)
    YUF_CAMERA_PROPERTY(std::uint8_t, CameraIndex, FCameraIndex)
    YUF_CAMERA_PROPERTY(QString, Port, FPort)
    YUF_CAMERA_PROPERTY(double, PositionFactor, FPositionFactor)
    YUF_CAMERA_PROPERTY(std::int32_t, PosZinMM, FPosZinMM)
    YUF_CAMERA_PROPERTY(std::int32_t, MaxZoomAtInMM, FMaxZoomAtInMM)
    YUF_CAMERA_PROPERTY(std::int32_t, PosXinMM, FPosXinMM)
    YUF_CAMERA_PROPERTY(std::int32_t, PosYinMM, FPosYinMM)
    YUF_CAMERA_PROPERTY(std::int32_t, VertAngleX, FVertAngleX)
    YUF_CAMERA_PROPERTY(std::int32_t, VertAngleY, FVertAngleY)
    YUF_CAMERA_PROPERTY(std::int32_t, MaxZoomLength, FMaxZoomLength)
    YUF_CAMERA_PROPERTY(double, TiltOffset, FTiltOffset)
    YUF_CAMERA_PROPERTY(TyufTrackingMethod, TrackingMethod, FTrackingMethod)
    YUF_CAMERA_PROPERTY(std::uint16_t, CameraNumber, FCameraNumber)
    YUF_CAMERA_PROPERTY(std::int32_t, MinTiltSpeed, FMinTiltSpeed)
    YUF_CAMERA_PROPERTY(std::int32_t, MinPanSpeed, FMinPanSpeed)
    YUF_CAMERA_PROPERTY(QString, IPAddress, FIPAddress)
    YUF_CAMERA_PROPERTY(bool, InversePicture, FInversePicture)
    YUF_CAMERA_PROPERTY(bool, FollowOnlyOneTP, FFollowOnlyOneTP)
    YUF_CAMERA_PROPERTY(std::int32_t, MaxPan, FMaxPan)
    YUF_CAMERA_PROPERTY(double, TiltTPSpeedFactor, FTiltTPSpeedFactor)
    YUF_CAMERA_PROPERTY(std::int32_t, MinPan, FMinPan)
    YUF_CAMERA_PROPERTY(std::int32_t, PredictTimeInMS, FPredictTimeInMS)
    YUF_CAMERA_PROPERTY(bool, DailyHomingAtFirstStart, FDailyHomingAtFirstStart)
    YUF_CAMERA_PROPERTY(QString, FinishLine, FFinishLine)
    YUF_CAMERA_PROPERTY(QString, StartLine, FStartLine)
    YUF_CAMERA_PROPERTY(bool, AutoFollowMode, FAutoFollowMode)
    YUF_CAMERA_PROPERTY(TyufLineCrossingDirection, FinishLineDirection, FFinishLineDirection)
    YUF_CAMERA_PROPERTY(TyufLineCrossingDirection, StartLineDirection, FStartLineDirection)
    YUF_CAMERA_PROPERTY(std::int32_t, FinishLineHeightInMM, FFinishLineHeightInMM)
    YUF_CAMERA_PROPERTY(std::int32_t, StartLineHeightInMM, FStartLineHeightInMM)
    YUF_CAMERA_PROPERTY(QString, CamAreaName, FCamAreaName)
    YUF_CAMERA_PROPERTY(bool, VLCEnableTranscoding, FVLCEnableTranscoding)
    YUF_CAMERA_PROPERTY(QString, RTSPUsername, FRTSPUsername)
    YUF_CAMERA_PROPERTY(std::int32_t, IDSFPS, FIDSFPS)
    YUF_CAMERA_PROPERTY(std::int32_t, VLCTranscodeFPS, FVLCTranscodeFPS)
    YUF_CAMERA_PROPERTY(bool, DoRecord, FDoRecord)
    YUF_CAMERA_PROPERTY(bool, IDSUndistortEnabled, FIDSUndistortEnabled)
    YUF_CAMERA_PROPERTY(bool, DoShow, FDoShow)
    YUF_CAMERA_PROPERTY(std::int32_t, IDSExposureTime, FIDSExposureTime)
    YUF_CAMERA_PROPERTY(QString, VLCTranscodeResolution, FVLCTranscodeResolution)
    YUF_CAMERA_PROPERTY(QString, VLCTranscodeAudioCodec, FVLCTranscodeAudioCodec)
    YUF_CAMERA_PROPERTY(std::int32_t, RecordingServerID, FRecordingServerID)
    YUF_CAMERA_PROPERTY(QString, VLCTranscodeVideoCodec, FVLCTranscodeVideoCodec)
    YUF_CAMERA_PROPERTY(bool, BoschPTZEnabled, FBoschPTZEnabled)
    YUF_CAMERA_PROPERTY(std::int32_t, IDSIndex, FIDSIndex)
    YUF_CAMERA_PROPERTY(std::int32_t, VLCTranscodeBitrate, FVLCTranscodeBitrate)
    YUF_CAMERA_PROPERTY(QString, Muxer, FMuxer)
    YUF_CAMERA_PROPERTY(std::int32_t, StreamIndex, FStreamIndex)
    YUF_CAMERA_PROPERTY(QString, RTSPPassword, FRTSPPassword)
    YUF_CAMERA_PROPERTY(QString, RecordingType, FRecordingType)
    YUF_CAMERA_PROPERTY(bool, EnableAudio, FEnableAudio)
    YUF_CAMERA_PROPERTY(std::int32_t, MaxZoomSpeed, FMaxZoomSpeed)
    YUF_CAMERA_PROPERTY(std::int32_t, LineIndex, FLineIndex)
    YUF_CAMERA_PROPERTY(double, ZoomTPSpeedFactor, FZoomSpeedFactor)
    YUF_CAMERA_PROPERTY(std::int32_t, FFMpegMinFragDurSec, FFFMpegMinFragDurSec)
    YUF_CAMERA_PROPERTY(bool, FFMpegFragKeyFrame, FFFMpegFragKeyFrame)
    YUF_CAMERA_PROPERTY(std::int32_t, VideoBufferInCam, FVideoBufferInCam)
    YUF_CAMERA_PROPERTY(QString, FFMpegTransport, FFFMpegTransport)
    YUF_CAMERA_PROPERTY(std::int32_t, FFMpegTimeoutMS, FFFMpegTimeoutMS)
    YUF_CAMERA_PROPERTY(bool, CalibrateTime, FCalibrateTime)
    YUF_CAMERA_PROPERTY(bool, PTZCamera, FPTZCamera)
    YUF_CAMERA_PROPERTY(double, MinPosOffset, FMinPosOffset)
    YUF_CAMERA_PROPERTY(double, TiltCamSpeedFactor, FTiltCamSpeedFactor)
    YUF_CAMERA_PROPERTY(double, PanCamSpeedFactor, FPanCamSpeedFactor)
    YUF_CAMERA_PROPERTY(double, ZoomCamSpeedFactor, FZoomCamSpeedFactor)
    YUF_CAMERA_PROPERTY(QString, GameOnID, FGameOnID)
    YUF_CAMERA_PROPERTY(std::int32_t, PositionInterval, FPositionInterval)
    YUF_CAMERA_PROPERTY(std::int32_t, PositionOffset, FPositionOffset)

private:
    template <class T>
    bool store(T& field, const T& v)
    {
        bool differs;
        if constexpr (std::is_floating_point_v<T>)
            differs = field != v || std::isnan(field) || std::isnan(v);
        else
            differs = !(field == v);
        if (differs) {
            field = v;
            FModified = true;
        }
        return differs;
    }

    bool FModified = false;
    bool FLogToFile = false;
    std::vector<std::unique_ptr<TyufCamPreset>> FPresets;
};

#undef YUF_CAMERA_PROPERTY

// The owning camera list of the server configuration.
class TyufCamerasSettings : public IyufCamerasSettings {
public:
    // aDatabase: the database whose settings the list belongs to (not owned, may be null when
    // Load is always given a settings view).
    explicit TyufCamerasSettings(TyufDatabase* aDatabase = nullptr) : FDatabase(aDatabase) {}
    ~TyufCamerasSettings() override = default;
    TyufCamerasSettings(const TyufCamerasSettings&) = delete;
    TyufCamerasSettings& operator=(const TyufCamerasSettings&) = delete;

    // Appends a new camera setting whose CameraIndex is its list position.
    TyufCameraSetting& Add();
    std::int32_t Count() const { return static_cast<std::int32_t>(FCameras.size()); }
    // Raises std::out_of_range outside 0 .. count - 1.
    TyufCameraSetting& GetCamera(std::int32_t index) const;
    TyufCameraSetting& Camera(std::int32_t index) const { return GetCamera(index); }
    const std::vector<std::unique_ptr<TyufCameraSetting>>& Cameras() const { return FCameras; }
    void Clear() { FCameras.clear(); }
    TyufDatabase* Database() const { return FDatabase; }

    // Reads the list from a settings view (or, with none, from a view of its own on the list's
    // database: server settings of `aServerName`, this computer's name when empty). When the
    // list already holds exactly the stored count, nothing is read and unsaved changes stay.
    // Store errors propagate.
    void Load(TyufdbSettings* aStore, const QString& aServerName = {});
    // Writes "Camera count" and every camera into the view; the caller commits the view.
    void Save(TyufdbSettings& aStore) override;

    // One camera's section (and its presets) in the view.
    static void SaveCameraSettings(const TyufCameraSetting& aCamera, TyufdbSettings& aStore);
    // Writes and commits one camera in this computer's server settings on `aDatabase`.
    static void SaveCamera(const TyufCameraSetting& aCamera, TyufDatabase& aDatabase);
    // Reads one camera (values and presets) from section "Dome " + (CameraIndex + 1).
    static void LoadCameraSettings(TyufCameraSetting& aCamera, const TyufdbSettings& aStore);

    // The list as the server configuration sees it.
    int CamCount() const override { return Count(); }
    void Load(TyufdbSettings& serverView) override { Load(&serverView, {}); }

private:
    std::vector<std::unique_ptr<TyufCameraSetting>> FCameras;
    TyufDatabase* FDatabase;
};

// Accessors through which one camera section is read: the settings store, or an older ini file.
struct TyufCameraKeyReader {
    std::function<QString(const QString& section, const QString& key, const QString& def)> str;
    std::function<int(const QString& section, const QString& key, int def)> integer;
    std::function<bool(const QString& section, const QString& key, bool def)> boolean;
    std::function<double(const QString& section, const QString& key, double def)> real;
    // The stored password of a key, in clear text.
    std::function<QString(const QString& section, const QString& key)> password;
    // Whether "Position Interval" and "Position Offset" are keys of the camera section.
    bool positionTiming = true;
};

// Reads camera n's section (1-based) and its presets into c, with the fix-ups of the zoom range.
void ReadCameraKeys(TyufCameraSetting& c, int n, const TyufCameraKeyReader& r);

// Section name of camera n (1-based) and of its preset m (1-based).
QString CameraSectionName(int n);
QString CameraPresetSectionName(int n, int m);
// The value rounded to one decimal, halves to even (non-finite values unchanged).
double RoundToOneDecimal(double v);

} // namespace yuf
