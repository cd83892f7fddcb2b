/*
 * Keeps camera settings in memory and moves them to and from the settings store. Loading runs from
 * TyufCamerasSettings::Load, which adds one object per stored camera, through LoadCameraSettings,
 * which wraps the view in accessors, to ReadCameraKeys, which holds key names, defaults and
 * fix-ups. SaveCameraSettings is the way back, so key names and units stand in two places that
 * must agree. The camera index selects the section and therefore has to be set before a camera is
 * loaded or saved.
 */
#include "shared/camera/CameraSettings.h"

#include "shared/db/Settings.h"
#include "shared/system/NetUtils.h"
#include "shared/types/MathSupport.h"
#include "shared/util/StoredPassword.h"

#include <stdexcept>

namespace yuf {

namespace {

const QString sGeneral = QStringLiteral("General");

// Guards the cast from a stored integer: a number outside the enumeration gives def instead of an
// undefined enumerator.
template <class E>
E enumOrDefault(int v, E def)
{
    return enumInRange<E>(v) ? static_cast<E>(v) : def;
}

} // namespace

QString CameraSectionName(int n)
{
    return QStringLiteral("Dome ") + QString::number(n);
}

// Camera 2 with preset 3 gives "Dome 2 Preset 3"; reading and saving both build the name here, so
// the two always meet in the same section.
QString CameraPresetSectionName(int n, int m)
{
    return CameraSectionName(n) + QStringLiteral(" Preset ") + QString::number(m);
}

// Scales by ten, rounds to a whole number and scales back: 12.25 becomes 122.5, then 122, then
// 12.2. Above 1e15 neighbouring doubles lie at least 0.125 apart, so tenths can no longer be told
// apart and the value passes unchanged.
double RoundToOneDecimal(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 1e15)
        return v;
    return static_cast<double>(Round(v * 10.0)) / 10.0;
}

// ---- TyufCameraSetting ----------------------------------------------------------------------

void TyufCameraSetting::Assign(const TyufCameraSetting& source)
{
    // Without this test, clearing FPresets below would destroy the presets that are about to be
    // copied.
    if (&source == this)
        return;
    // The casts limit the copy to the plain-value base, so the two flags of the derived class stay
    // as they are. The camera index belongs to that base and is taken over from the source too.
    static_cast<TyufCameraSettingValues&>(*this) = static_cast<const TyufCameraSettingValues&>(source);
    FPresets.clear();
    // Each preset is built anew, because the unique pointers cannot be shared between two
    // settings.
    for (const auto& p : source.FPresets)
        FPresets.push_back(std::make_unique<TyufCamPreset>(p->Description(), p->Pan(), p->Tilt(), p->Zoom()));
}

std::int32_t TyufCameraSetting::AddPreset(const QString& aDescription, double aPan, double aTilt, double aZoom)
{
    FPresets.push_back(std::make_unique<TyufCamPreset>(aDescription, aPan, aTilt, aZoom));
    return static_cast<std::int32_t>(FPresets.size()) - 1;
}

TyufCamPreset& TyufCameraSetting::GetPreset(std::int32_t index) const
{
    // The range is tested on the signed index, before the cast below would turn -1 into a huge
    // position.
    if (index < 0 || index >= GetPresetCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *FPresets[static_cast<std::size_t>(index)];
}

// The IP flag matters for "Bosch" alone; the other names ignore it. The comparison is
// case-sensitive, so "bosch" ends as ctNone. The field is assigned directly and not through
// store(), which would set the modified flag.
void TyufCameraSetting::ChangeCameraType()
{
    if (FManufacturer == QLatin1String("Bosch"))
        FCameraType = FIsIPCamera ? ctBoschIP : ctBoschSD;
    else if (FManufacturer == QLatin1String("Hikvision"))
        FCameraType = ctHikvision;
    else if (FManufacturer == QLatin1String("Pixellot"))
        FCameraType = ctPixellot;
    else
        FCameraType = ctNone;
}

// Compares rounded with rounded: with 0.0 held, 0.04 rounds to 0.0 and leaves value and flag
// alone, while 0.06 stores 0.1. NaN on either side counts as a change.
void TyufCameraSetting::SetPanOffset(double v)
{
    const double rounded = RoundToOneDecimal(v);
    const double held = RoundToOneDecimal(FPanOffset);
    if (held != rounded || std::isnan(held) || std::isnan(rounded)) {
        FPanOffset = rounded;
        FModified = true;
    }
}

// The type is derived again only when the flag really changes, so a type set through SetCameraType
// survives writing the same flag once more. SetManufacturer follows the same rule.
void TyufCameraSetting::SetIsIPCamera(bool v)
{
    if (store(FIsIPCamera, v))
        ChangeCameraType();
}

void TyufCameraSetting::SetManufacturer(const QString& v)
{
    if (store(FManufacturer, v))
        ChangeCameraType();
}

// ---- TyufCamerasSettings --------------------------------------------------------------------

TyufCameraSetting& TyufCamerasSettings::Add()
{
    // The list holds pointers, so the returned reference stays valid when later calls make the
    // vector grow.
    FCameras.push_back(std::make_unique<TyufCameraSetting>());
    TyufCameraSetting& c = *FCameras.back();
    c.SetCameraIndex(static_cast<std::uint8_t>(FCameras.size() - 1));
    return c;
}

TyufCameraSetting& TyufCamerasSettings::GetCamera(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *FCameras[static_cast<std::size_t>(index)];
}

void TyufCamerasSettings::Load(TyufdbSettings* aStore, const QString& aServerName)
{
    // Declared outside the block because aStore points into it until the end of the load.
    std::unique_ptr<TyufdbSettings> own;
    if (!aStore) {
        if (!FDatabase)
            throw std::logic_error("TyufCamerasSettings.Load: no settings view and no database");
        own = std::make_unique<TyufdbSettings>(FDatabase, stServerPC, 0,
                                               aServerName.isEmpty() ? GetW32ComputerName() : aServerName);
        // A view created here has to be filled first; a view passed by the caller is read as it
        // stands.
        own->LoadSettings();
        aStore = own.get();
    }
    const int count = aStore->ReadInteger(sGeneral, QStringLiteral("Camera count"), 0);
    // The comparison looks at the number of cameras, not their contents. To force a fresh read,
    // call Clear() first: with 3 stored and 0 held, the counts differ and all three are read.
    if (count == Count())
        return;
    // Destroys the previous settings, so references obtained from GetCamera or Add end here. A
    // negative stored count leaves the list empty, since the loop then does not run.
    FCameras.clear();
    for (int n = 1; n <= count; ++n) {
        // Add() sets the index from which LoadCameraSettings derives the section, so it has to
        // come first.
        TyufCameraSetting& c = Add();
        LoadCameraSettings(c, *aStore);
    }
}

void TyufCamerasSettings::LoadCameraSettings(TyufCameraSetting& c, const TyufdbSettings& s)
{
    // The accessors capture the view by reference, which is enough because r does not outlive this
    // call. Decryption happens in the password accessor, so ReadCameraKeys gets clear text
    // whatever the source is.
    TyufCameraKeyReader r;
    r.str = [&](const QString& sec, const QString& key, const QString& def) { return s.ReadString(sec, key, def); };
    r.integer = [&](const QString& sec, const QString& key, int def) { return s.ReadInteger(sec, key, def); };
    r.boolean = [&](const QString& sec, const QString& key, bool def) { return s.ReadBool(sec, key, def); };
    r.real = [&](const QString& sec, const QString& key, double def) { return s.ReadFloat(sec, key, def); };
    r.password = [&](const QString& sec, const QString& key) { return DecriptPassword(s.ReadString(sec, key, {})); };
    ReadCameraKeys(c, c.CameraIndex() + 1, r);
}

// Overwrites the values of c key by key, with the default given here for an absent key. The
// section follows from n alone; the index held in c is neither read nor changed.
void ReadCameraKeys(TyufCameraSetting& c, int n, const TyufCameraKeyReader& r)
{
    const QString sec = CameraSectionName(n);
    auto str = [&](const char* key, const QString& def) { return r.str(sec, QLatin1String(key), def); };
    auto integer = [&](const char* key, int def) { return r.integer(sec, QLatin1String(key), def); };
    auto boolean = [&](const char* key, bool def) { return r.boolean(sec, QLatin1String(key), def); };
    auto real = [&](const char* key, double def) { return r.real(sec, QLatin1String(key), def); };

    c.SetPort(str("Port", {}));
    c.SetCameraNumber(static_cast<std::uint16_t>(integer("Camera Number", 1)));
    c.SetPosXinMM(integer("X", 0));
    c.SetPosYinMM(integer("Y", 0));
    c.SetPosZinMM(integer("Height", 0));
    c.SetPanOffset(real("Pan offset", 0));
    c.SetMinPanSpeed(integer("Min Pan Speed", 1));
    c.SetTiltOffset(real("Tilt offset", 0));
    c.SetMinTiltSpeed(integer("Min Tilt Speed", 1));
    // Stored in thousandths: the default 10 becomes 0.01 in memory, and SaveCameraSettings
    // multiplies by 1000 again.
    c.SetMinPosOffset(integer("Min Position offset", 10) / 1000.0);
    c.SetMinZoomAtInMM(integer("Min zoom at", 0));
    c.SetMaxZoomAtInMM(integer("Max zoom at", 100000));
    // For a source without these keys c keeps the values it had, which are 0 in a new object.
    if (r.positionTiming) {
        c.SetPositionInterval(integer("Position Interval", 100));
        c.SetPositionOffset(integer("Position Offset", 500));
    }
    // A zero maximum is replaced before the range is compared. A stored 5000 and 0 thus become
    // 5000 to 100000; in the other order the check below would reset the minimum as well.
    if (c.MaxZoomAtInMM() == 0)
        c.SetMaxZoomAtInMM(100000);
    // An empty or reversed range, such as 8000 to 8000, is replaced as a whole, so that the
    // minimum lies below the maximum from here on.
    if (c.MinZoomAtInMM() >= c.MaxZoomAtInMM()) {
        c.SetMinZoomAtInMM(0);
        c.SetMaxZoomAtInMM(100000);
    }
    // The spelling of this key is part of the stored format and has to match the one in
    // SaveCameraSettings; changing it makes existing entries fall back to 1224.
    c.SetMaxZoomLength(integer("Max zoom Lenght", 1224));
    c.SetMinZoomLength(integer("Min zoom Length", 34));
    c.SetMaxZoomSpeed(integer("Max zoom speed", 3));
    c.SetZoomTPSpeedFactor(real("Zoom Speed Factor", 1));
    c.SetZoomCamSpeedFactor(real("Zoom Cam Speed Factor", 1));
    c.SetVertAngleX(integer("Vertical angle X", 0));
    c.SetVertAngleY(integer("Vertical angle Y", 0));
    c.SetPanTPSpeedFactor(real("Pan TP Speed Factor", 4));
    c.SetPanCamSpeedFactor(real("Pan Cam Speed Factor", 1));
    c.SetPositionFactor(real("Position Factor", 0));
    c.SetIPAddress(str("IP Address", {}));
    c.SetIsIPCamera(boolean("Is IP Camera", false));
    c.SetPTZCamera(boolean("PTZ Camera", true));
    c.SetInversePicture(boolean("Inverse picture", false));
    // The inner read supplies the default: "Pan Kalman Velo" decides only where "Follow only 1 TP"
    // is absent. Saving writes the latter, so it decides from then on.
    c.SetFollowOnlyOneTP(boolean("Follow only 1 TP", boolean("Pan Kalman Velo", false)));
    c.SetMaxPan(integer("Max Pan Position", 0));
    c.SetMinPan(integer("Min Pan Position", 0));
    c.SetTiltTPSpeedFactor(real("Tilt TP Speed Factor", 1));
    c.SetTiltCamSpeedFactor(real("Tilt Cam Speed Factor", 1));
    c.SetPredictTimeInMS(integer("Predict time in msec", 100));
    c.SetDailyHomingAtFirstStart(boolean("Daily Find Home At Start", false));
    c.SetCalibrateTime(boolean("Calibrate time", false));
    // AddPreset appends, so reading into a used object would otherwise double its presets.
    c.ClearPresets();
    const int presets = integer("Preset count", 0);
    for (int m = 1; m <= presets; ++m) {
        const QString ps = CameraPresetSectionName(n, m);
        c.AddPreset(r.str(ps, QStringLiteral("Description"), {}), r.real(ps, QStringLiteral("Pan"), 0),
                    r.real(ps, QStringLiteral("Tilt"), 0), r.real(ps, QStringLiteral("Zoom"), 32));
    }
    c.SetAutoFollowMode(boolean("Auto Follow Mode", false));
    c.SetStartLine(str("Startline", {}));
    // An unknown direction number, here and for the finish line, falls back to lcdPositiveX.
    c.SetStartLineDirection(enumOrDefault(integer("StartLineDirection", 0), lcdPositiveX));
    c.SetStartLineHeightInMM(integer("StartLineHeight", 0));
    c.SetFinishLine(str("Finishline", {}));
    c.SetFinishLineDirection(enumOrDefault(integer("FinishLineDirection", 0), lcdPositiveX));
    c.SetFinishLineHeightInMM(integer("FinishLineHeight", 0));
    c.SetCamAreaName(str("Area", {}));
    c.SetManufacturer(str("Manufacturer", QStringLiteral("Bosch")));
    // SetManufacturer derives the type only on a change, so this call covers a section whose
    // values equal the ones already held. The "CameraType" key that saving writes is not
    // consulted.
    c.ChangeCameraType();
    c.SetRecordingType(str("RecordingType", QStringLiteral("ffmpeg")));
    c.SetMuxer(str("Muxer", QStringLiteral("mp4")));
    c.SetRTSPUsername(str("RTSPUsername", {}));
    c.SetRTSPPassword(r.password(sec, QStringLiteral("RTSPPassword")));
    c.SetStreamIndex(integer("StreamIndex", 1));
    c.SetLineIndex(integer("LineIndex", 1));
    c.SetEnableAudio(boolean("Enable Audio", false));
    c.SetIDSIndex(integer("IDS Index", 0));
    c.SetIDSFPS(integer("IDS FPS", 30));
    c.SetIDSExposureTime(integer("IDS ExposureTime", 0));
    c.SetIDSUndistortEnabled(boolean("IDS Undistort Enabled", false));
    c.SetVLCEnableTranscoding(boolean("VLC enable Transcode", false));
    c.SetVLCTranscodeVideoCodec(str("VLC Transcode video codec", QStringLiteral("H264")));
    c.SetVLCTranscodeAudioCodec(str("VLC Transcode audio codec", QStringLiteral("mp3")));
    c.SetVLCTranscodeBitrate(integer("VLC Transcode Bitrate", 3500));
    c.SetVLCTranscodeResolution(str("VLC Transcode Resolution", QStringLiteral("1280x720")));
    c.SetVLCTranscodeFPS(integer("VLC Transcode FPS", 30));
    // These two are fixed at load time and not read from the section, so values saved under their
    // keys do not come back.
    c.SetFFMpegFragKeyFrame(false);
    c.SetFFMpegMinFragDurSec(0);
    c.SetFFMpegTransport(str("FFMpeg Transport", QStringLiteral("tcp")));
    c.SetFFMpegTimeoutMS(integer("FFMpeg Timeout", 0));
    c.SetVideoBufferInCam(integer("Videobuffer in Camera", 330));
    c.SetGameOnID(str("GameOn ID", {}));
    c.SetBoschPTZEnabled(boolean("Bosch PTZ Enabled", false));
    c.SetRecordingServerID(integer("Recorder Server ID", -1));
    c.SetDoRecord(boolean("Do Record", true));
    c.SetDoShow(boolean("Do Show", true));
}

// Sections of cameras beyond the new count are not removed here; Load stops at "Camera count" and
// so passes over them.
void TyufCamerasSettings::Save(TyufdbSettings& aStore)
{
    aStore.WriteInteger(sGeneral, QStringLiteral("Camera count"), Count());
    for (const auto& c : FCameras)
        SaveCameraSettings(*c, aStore);
}

void TyufCamerasSettings::SaveCameraSettings(const TyufCameraSetting& c, TyufdbSettings& s)
{
    // Turns the zero-based index into the one-based section number that ReadCameraKeys receives:
    // index 0 is stored in "Dome 1".
    const int n = c.CameraIndex() + 1;
    const QString sec = CameraSectionName(n);
    auto str = [&](const char* key, const QString& v) { s.WriteString(sec, QLatin1String(key), v); };
    auto integer = [&](const char* key, int v) { s.WriteInteger(sec, QLatin1String(key), v); };
    auto boolean = [&](const char* key, bool v) { s.WriteBool(sec, QLatin1String(key), v); };
    auto real = [&](const char* key, double v) { s.WriteFloat(sec, QLatin1String(key), v); };

    str("Port", c.Port());
    integer("Camera Number", c.CameraNumber());
    integer("X", c.PosXinMM());
    integer("Y", c.PosYinMM());
    integer("Height", c.PosZinMM());
    boolean("PTZ Camera", c.PTZCamera());
    real("Pan offset", c.PanOffset());
    integer("Min Pan Speed", c.MinPanSpeed());
    real("Tilt offset", c.TiltOffset());
    integer("Min Tilt Speed", c.MinTiltSpeed());
    integer("Min zoom at", c.MinZoomAtInMM());
    integer("Max zoom at", c.MaxZoomAtInMM());
    integer("Position Interval", c.PositionInterval());
    integer("Position Offset", c.PositionOffset());
    // Rounding instead of truncating keeps a product that lands just below a whole number from
    // losing one thousandth on each round trip.
    integer("Min Position offset", RoundInt32(c.MinPosOffset() * 1000.0));
    integer("Max zoom Lenght", c.MaxZoomLength());
    integer("Min zoom Length", c.MinZoomLength());
    integer("Max zoom speed", c.MaxZoomSpeed());
    real("Zoom Speed Factor", c.ZoomTPSpeedFactor());
    real("Zoom Cam Speed Factor", c.ZoomCamSpeedFactor());
    integer("Vertical angle X", c.VertAngleX());
    integer("Vertical angle Y", c.VertAngleY());
    real("Pan TP Speed Factor", c.PanTPSpeedFactor());
    real("Pan Cam Speed Factor", c.PanCamSpeedFactor());
    real("Position Factor", c.PositionFactor());
    str("IP Address", c.IPAddress());
    boolean("Is IP Camera", c.IsIPCamera());
    boolean("Inverse picture", c.InversePicture());
    boolean("Follow only 1 TP", c.FollowOnlyOneTP());
    integer("Max Pan Position", c.MaxPan());
    integer("Min Pan Position", c.MinPan());
    real("Tilt TP Speed Factor", c.TiltTPSpeedFactor());
    real("Tilt Cam Speed Factor", c.TiltCamSpeedFactor());
    integer("Predict time in msec", c.PredictTimeInMS());
    boolean("Daily Find Home At Start", c.DailyHomingAtFirstStart());
    boolean("Calibrate time", c.CalibrateTime());
    integer("Preset count", c.PresetCount());
    // Section names count from 1 and the list from 0, hence m - 1. Preset sections above the
    // current count stay untouched and are not read back.
    for (int m = 1; m <= c.PresetCount(); ++m) {
        const TyufCamPreset& p = c.GetPreset(m - 1);
        const QString ps = CameraPresetSectionName(n, m);
        s.WriteString(ps, QStringLiteral("Description"), p.Description());
        s.WriteFloat(ps, QStringLiteral("Pan"), p.Pan());
        s.WriteFloat(ps, QStringLiteral("Tilt"), p.Tilt());
        s.WriteFloat(ps, QStringLiteral("Zoom"), p.Zoom());
    }
    boolean("Auto Follow Mode", c.AutoFollowMode());
    str("Startline", c.StartLine());
    // The directions are stored as numbers, so renumbering the enumeration would change the
    // meaning of existing settings.
    integer("StartLineDirection", static_cast<int>(c.StartLineDirection()));
    integer("StartLineHeight", c.StartLineHeightInMM());
    str("Finishline", c.FinishLine());
    integer("FinishLineDirection", static_cast<int>(c.FinishLineDirection()));
    integer("FinishLineHeight", c.FinishLineHeightInMM());
    str("Area", c.CamAreaName());
    str("Manufacturer", c.Manufacturer());
    integer("CameraType", static_cast<int>(c.CameraType()));
    str("RecordingType", c.RecordingType());
    str("Muxer", c.Muxer());
    str("RTSPUsername", c.RTSPUsername());
    // The counterpart of the decryption in LoadCameraSettings; both have to use the same scheme,
    // or the stored password can no longer be read.
    str("RTSPPassword", EncriptPassword(c.RTSPPassword()));
    integer("StreamIndex", c.StreamIndex());
    integer("LineIndex", c.LineIndex());
    boolean("Enable Audio", c.EnableAudio());
    integer("IDS Index", c.IDSIndex());
    integer("IDS FPS", c.IDSFPS());
    integer("IDS ExposureTime", c.IDSExposureTime());
    boolean("IDS Undistort Enabled", c.IDSUndistortEnabled());
    boolean("VLC enable Transcode", c.VLCEnableTranscoding());
    str("VLC Transcode video codec", c.VLCTranscodeVideoCodec());
    str("VLC Transcode audio codec", c.VLCTranscodeAudioCodec());
    integer("VLC Transcode Bitrate", c.VLCTranscodeBitrate());
    str("VLC Transcode Resolution", c.VLCTranscodeResolution());
    integer("VLC Transcode FPS", c.VLCTranscodeFPS());
    boolean("FFMpeg Frag Keyframe", c.FFMpegFragKeyFrame());
    integer("FFMpeg Min frag duration", c.FFMpegMinFragDurSec());
    integer("Videobuffer in Camera", c.VideoBufferInCam());
    str("FFMpeg Transport", c.FFMpegTransport());
    integer("FFMpeg Timeout", c.FFMpegTimeoutMS());
    str("GameOn ID", c.GameOnID());
    boolean("Bosch PTZ Enabled", c.BoschPTZEnabled());
    integer("Recorder Server ID", c.RecordingServerID());
    boolean("Do Record", c.DoRecord());
    boolean("Do Show", c.DoShow());
}

// Writes the section of this one camera and leaves "Camera count" alone, so a camera appended to
// the list needs Save() before Load can find it.
void TyufCamerasSettings::SaveCamera(const TyufCameraSetting& aCamera, TyufDatabase& aDatabase)
{
    TyufdbSettings view(&aDatabase, stServerPC, 0, GetW32ComputerName());
    SaveCameraSettings(aCamera, view);
    // SaveCameraSettings only writes into the view; this step commits it before the local view
    // goes out of scope.
    view.SaveSettings();
}

} // namespace yuf
