/*
 * Holds the state of a camera settings form: a table describes the fields, and a value with
 * edited, hidden and disabled flags is kept for each by index. User edits and stored settings both
 * pass through put, which normalizes the value and applies rules that may change other fields.
 * Fields changed during an edit are marked, and saving copies just the marked ones into the camera
 * setting. Edits are reported to a callback after their rules have run, while loading stays
 * silent. The window model wraps the form, saves it on each reported edit and writes to the
 * database on a separate call.
 */
#include "video/panel/DomeSettingsModel.h"

#include "model/field/Field.h"
#include "model/field/FieldObjects.h"
#include "shared/camera/CameraSettings.h"
#include "shared/config/ServerConfig.h"
#include "shared/db/Database.h"
#include "shared/types/MathSupport.h"
#include "shared/ui/Translate.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace yuf {

namespace {

using F = TyufDomeField;
using K = TyufDomeFieldKind;
using G = TyufDomeGroup;

// As a bound for positions in millimetres this is 10 km to either side of the origin.
constexpr double cBig = 10000000;

// Builds the field table. Info finds a row by the field's index, so the rows must stand in the
// order of the enumeration. A row that ends in false takes part in loading and saving, but its
// edit does not call the value callback, so it is stored by the next save that something else
// starts.
std::vector<TyufDomeFieldInfo> makeFields()
{
    // Control name, caption, unit, kind, group, range, decimals, step, reports an edit.
    return {
        {F::IPAddress, "edtIPAddress", "IP Address", "", K::Text, G::Connection},
        {F::PTZCamera, "cbxPTZ", "PTZ camera", "", K::Check, G::Connection, 0, 0, 0, 1, false},
        {F::PTZByComPort, "cbxPTZComPort", "PTZ by Serial port", "", K::Check, G::Connection},
        {F::ComPort, "cbxCamComPort", "", "", K::List, G::ComPort},
        {F::CameraNumber, "spnCamCameraNumber", "Number", "", K::Integer, G::ComPort, 1, 16383},
        {F::InversePicture, "cbxInversePicture", "Inverse picture", "", K::Check, G::Connection},
        {F::CalibrateTime, "cbxCalibrateTime", "Calibrate time", "", K::Check, G::Connection, 0, 0, 0, 1, false},
        {F::FollowOnlyOneTP, "cbxFollowOnly1TP", "Only one transponder can be followed at the time", "", K::Check,
         G::Connection},
        {F::DailyHoming, "cbxDailyHomingAtFirstStart", "Daily calibrate home position at first start", "", K::Check,
         G::Connection, 0, 0, 0, 1, false},

        {F::Manufacturer, "cbxCameraManufacturer", "Camera manufacturer", "", K::List, G::Recorder},
        {F::RecordingType, "cbxRecordingType", "Recording Type", "", K::List, G::Recorder},
        {F::Muxer, "cbxMuxer", "Muxer", "", K::List, G::Recorder},
        {F::Username, "edtUsername", "Username", "", K::Text, G::Recorder},
        {F::Password, "edtPassword", "Password", "", K::Password, G::Recorder},
        {F::StreamIndex, "edtStreamIndex", "Stream index", "", K::Integer, G::Recorder, 1, 99},
        {F::LineIndex, "edtLineindex", "Line index", "", K::Integer, G::Recorder, 1, 99},
        {F::EnableAudio, "cbxEnableAudio", "Enable audio", "", K::Check, G::Recorder},
        {F::EnableTranscoding, "cbxEnableTranscoding", "Enable Transcoding", "", K::Check, G::Recorder},
        {F::VideoCodec, "cbxVideoCodec", "Video codec", "", K::List, G::Transcoding},
        {F::AudioCodec, "cbxAudioCodec", "Audio Codec", "", K::List, G::Transcoding},
        {F::Bitrate, "spnBitrate", "Bitrate", "", K::Integer, G::Transcoding, 0, 100000, 0, 100},
        {F::Resolution, "cbxResolution", "Resolution", "", K::List, G::Transcoding},
        {F::TranscodeFPS, "spnTranscodeFPS", "FPS", "", K::Integer, G::Transcoding, 1, 60},
        {F::FFMpegTransport, "cbxFFMpegTransport", "Transport protocol", "", K::List, G::FFMpeg},
        {F::FFMpegTimeout, "spnFFMpegTimeout", "Connection timeout", "sec", K::Integer, G::FFMpeg, 0, 60},
        {F::VideoBufferInCam, "spnVideoBufferInCam", "Videobuffer in cam", "msec", K::Integer, G::FFMpeg, 0, 10000, 0,
         10},
        {F::GameOnID, "edtGameOnID", "GameOn ID", "", K::Text, G::GameOn},
        {F::IDSIndex, "spnIDSIndex", "Index", "", K::Integer, G::IDS, -1, 16383},
        {F::IDSFPS, "spnIDSFPS", "FPS", "", K::Integer, G::IDS, 1, 60},
        {F::IDSExposureTime, "spnIDSExposureTime", "Exposure time", "", K::Integer, G::IDS, 0, cBig},
        {F::IDSUndistort, "cbxUndistortion", "Undistortion", "", K::Check, G::IDS, 0, 0, 0, 1, false},

        {F::PanTPSpeedFactor, "spnedtPanTPSpeedFactor", "Pan TP Speed factor", "", K::Real, G::Follow, 0.1, 20, 1, 0.1},
        {F::PanCamSpeedFactor, "spnPanCamPosfactor", "Pan Cam Position factor", "", K::Real, G::Follow, -20, 20, 1, 0.1},
        {F::TiltTPSpeedFactor, "edtTiltTPSpeedFactor", "Tilt TP Speed factor", "", K::Real, G::Follow, 0.1, 20, 1, 0.1},
        {F::TiltCamSpeedFactor, "spedtTiltCamSpeedFactor", "Tilt Cam Speed factor", "", K::Real, G::Follow, 0.1, 20, 1,
         0.1},
        {F::ZoomTPSpeedFactor, "edtZoomTPSpeedFactor", "Zoom TP speed factor", "", K::Real, G::Follow, 0.1, 20, 1, 0.1},
        {F::ZoomCamSpeedFactor, "edtZoomCamSpeedFactor", "Zoom Cam speed factor", "", K::Real, G::Follow, 0.1, 20, 1,
         0.1},
        {F::MaxZoomSpeed, "edtMaxZoomSpeed", "Max Zoom speed", "", K::Integer, G::Follow, 1, 7},
        {F::PosOffset, "edtPosOffset", "Position offset", "m", K::Real, G::Follow, 0.01, 20, 2, 0.01},
        {F::MinPan, "edtMinPanPos", "Pan between", "", K::Integer, G::FollowHidden, -360, 360},
        {F::MaxPan, "edtMaxPanPos", "and", "degrees", K::Integer, G::FollowHidden, -360, 360},
        {F::PredictTime, "edtPredictTime", "Predict time", "ms", K::Integer, G::FollowHidden, 0, 100000, 0, 100},
        {F::MinPanSpeed, "edtMinPanSpeed", "Min Pan speed", "", K::Integer, G::FollowHidden, 0, 20},
        {F::MinTiltSpeed, "edtMinTiltSpeed", "Min Tilt Speed", "", K::Integer, G::FollowHidden, 0, 20},
        {F::AutoFollowMode, "cbxAutoFollow", "Auto follow when crossing line", "", K::Check, G::AutoFollow},
        {F::StartLine, "cbxStartLine", "Start line", "", K::List, G::AutoFollow},
        {F::StartDirection, "icbLineDirectionStart", "", "", K::Direction, G::AutoFollow, -1, 7},
        {F::StartHeight, "edtStartLineHeight", "", "m", K::Real, G::AutoFollow, 0, 1000, 1, 0.1},
        {F::FinishLine, "cbxFinishLine", "Finish line", "", K::List, G::AutoFollow},
        {F::FinishDirection, "icbLineDirectionFinish", "", "", K::Direction, G::AutoFollow, -1, 7},
        {F::FinishHeight, "edtFinishLineHeight", "", "m", K::Real, G::AutoFollow, 0, 1000, 1, 0.1},
        {F::CamArea, "cbxCamArea", "Area", "", K::List, G::AutoFollow},

        {F::PosX, "edtCamPosX", "Position X", "mm", K::Integer, G::Position, -cBig, cBig, 0, 1000},
        {F::PosY, "edtCamPosY", "Position Y", "mm", K::Integer, G::Position, -cBig, cBig, 0, 1000},
        {F::PosZ, "edtCamPosZ", "Position Z", "mm", K::Integer, G::Position, -cBig, cBig, 0, 1000},
        {F::VertAngleX, "spnCamVertAngleX", "Vertical angle X", "mm", K::Integer, G::Position, -cBig, cBig},
        {F::VertAngleY, "spnCamVertAngleY", "Vertical angle Y", "mm", K::Integer, G::Position, -cBig, cBig},
        {F::PanOffset, "spnCamPanOffset", "Pan Offset", "degrees", K::Real, G::Position, 0, 359, 1, 0.1},
        {F::TiltOffset, "spnCamTiltOffset", "Tilt Offset", "degrees", K::Real, G::Position, -359, 359, 1, 0.1},
        {F::MinZoomDist, "spnCamMinZoomDist", "Min zoom at", "m", K::Integer, G::Position, 0, 359},
        {F::MaxZoomDist, "spnCamMaxZoomDist", "Max zoom at", "m", K::Integer, G::Position, 0, 359},
        {F::MinZoomLength, "spnCamMinZoomLenght", "Min zoom", "mm", K::Real, G::Position, 0.1, 792, 1, 0.1},
        {F::MaxZoomLength, "spnCamMaxZoomLength", "Max zoom", "mm", K::Real, G::Position, 3.4, 792, 1, 0.1},
        {F::PositionInterval, "edtIntervalIP", "Position Interval", "ms", K::Integer, G::Position, 1, 500},
        {F::PositionOffset, "edtPositionOffsetIP", "Position offset", "ms", K::Integer, G::Position, 1, 1000},
    };
}

// Also the filter for loading: a stored manufacturer that is not listed here is not taken over.
const QStringList cManufacturers{"Bosch", "Axis", "Hikvision", "Pixellot"};
// Runs parallel to the values on the next line: the same position holds the shown text and the
// stored word, so "Bosch SDK" stands for "Autodome". Insert or remove entries in both lists
// together.
const QStringList cRecordingTypeTexts{"Bosch SDK", "VLC", "FFMpeg", "GameOn"};
const QStringList cRecordingTypeValues{"Autodome", "VlcVideo", "FFMpeg", "GameOn"};
// These are choices offered, not a limit: normalized accepts any text, so a rule can set a muxer
// that is not listed.
const QStringList cMuxers{"mp4", "ts"};
const QStringList cVideoCodecs{"AASC", "cvid", "CYUV", "DVDv", "DVSD", "FLIC", "FLV1", "H263", "H264",
                               "HFYU", "IV20", "IV40", "MJPG", "mp1v", "mp2v", "mp4v", "MRLE", "QPEG",
                               "RV10", "SVQ1", "SVQ3", "theo", "VP31", "VP8",  "WMV1", "WMV2", "WMV3"};
const QStringList cAudioCodecs{"mpga", "mp3", "mp4a", "a52", "vorb", "spx", "flac"};
const QStringList cResolutions{"1920x1080", "1600x900", "1366x768", "1280x720", "720x480"};
const QStringList cTransports{"UDP", "TCP", "UDPMulticast", "HTTP", "Default"};
const QString cNoPort = QStringLiteral("<None>");

// Scales, rounds to a whole number and scales back. In the default rounding mode halves go to the
// even neighbour: 0.25 with one decimal becomes 2.5, then 2, then 0.2.
double roundTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(v * scale) / scale;
}

// Milliradians shown as whole degrees, and back.
int mradToDegrees(std::int32_t mrad) { return RoundInt32(mrad * 0.18 / cPi); }
// 90 degrees gives about 1570.8, stored as 1571, which is shown as 90 again. One degree is some 17
// milliradians, so rounding to whole milliradians does not lose a whole degree.
std::int32_t degreesToMrad(int degrees) { return RoundInt32(degrees * cPi / 0.18); }

// Sets `flag` for the scope, clears it at the end (also when an exception leaves).
class FlagScope {
public:
    explicit FlagScope(bool& flag) : FFlag(flag), FOld(flag) { FFlag = true; }
    // Puts back the former value rather than plain false, so with nested scopes the flag stays set
    // until the outermost one ends.
    ~FlagScope() { FFlag = FOld; }
    // A copy would restore the flag a second time, possibly after another scope had set it.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    // Refers to the caller's flag, which must outlive the scope.
    bool& FFlag;
    bool FOld;
};

} // namespace

// Lists the system location of each port, such as /dev/ttyS0 on Linux, rather than its short name.
QStringList SerialPortNames()
{
    QStringList names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        names << port.systemLocation();
    return names;
}

const std::vector<TyufDomeFieldInfo>& TyufDomeSettingsModel::Fields()
{
    // Built on the first call and then shared by all models, so the references handed out stay
    // valid.
    static const std::vector<TyufDomeFieldInfo> fields = makeFields();
    return fields;
}

// A plain index lookup without a search: a missing or misplaced row in makeFields would give a
// field the range and kind of another.
const TyufDomeFieldInfo& TyufDomeSettingsModel::Info(TyufDomeField f)
{
    return Fields()[static_cast<std::size_t>(index(f))];
}

// A null config is allowed, since Config() then falls back to the global one. An empty port list
// is replaced by the ports found on this machine.
TyufDomeSettingsModel::TyufDomeSettingsModel(TyufServerConfig* config, QStringList ports, QObject* parent)
    : QObject(parent), FConfig(config), FCaption(tx("Parameters camera %d")),
      FValues(cFieldCount), FEdited(cFieldCount, false), FHidden(cFieldCount, false),
      FDisabled(cFieldCount, false), FPorts(ports.isEmpty() ? SerialPortNames() : std::move(ports))
{
    // The "none" choice comes first and is there even when no serial port exists.
    FPorts.prepend(cNoPort);
    // The design values until the first load.
    const std::pair<F, QVariant> defaults[] = {
        {F::IPAddress, QStringLiteral("255.255.255.255")},
        {F::ComPort, cNoPort},
        {F::CameraNumber, 1},
        {F::Manufacturer, cManufacturers[0]},
        {F::Muxer, cMuxers[0]},
        {F::StreamIndex, 1},
        {F::LineIndex, 1},
        {F::VideoCodec, QStringLiteral("H264")},
        {F::AudioCodec, QStringLiteral("mp3")},
        {F::Bitrate, 3500},
        {F::Resolution, QStringLiteral("1280x720")},
        {F::TranscodeFPS, 30},
        {F::FFMpegTransport, cTransports[0]},
        {F::FFMpegTimeout, 30},
        {F::VideoBufferInCam, 330},
        {F::IDSIndex, -1},
        {F::IDSFPS, 30},
        {F::PanTPSpeedFactor, 4.0},
        {F::PanCamSpeedFactor, 0.1},
        {F::TiltTPSpeedFactor, 4.0},
        {F::TiltCamSpeedFactor, 4.0},
        {F::ZoomTPSpeedFactor, 1.0},
        {F::ZoomCamSpeedFactor, 1.0},
        {F::MaxZoomSpeed, 3},
        {F::PosOffset, 1.0},
        {F::PredictTime, 1000},
        {F::MinPanSpeed, 1},
        {F::MinTiltSpeed, 1},
        {F::StartDirection, -1},
        {F::FinishDirection, -1},
        {F::MinZoomDist, 3},
        {F::MaxZoomDist, 100},
        {F::MinZoomLength, 5.6},
        {F::MaxZoomLength, 122.4},
        {F::PositionInterval, 100},
        {F::PositionOffset, 500},
    };
    // Each value first gets an empty content of its own kind, so later comparisons in SetValue are
    // between equal types.
    for (const auto& info : Fields()) {
        switch (info.Kind) {
        case K::Check: FValues[index(info.Field)] = false; break;
        case K::Integer: case K::Direction: FValues[index(info.Field)] = 0; break;
        case K::Real: FValues[index(info.Field)] = 0.0; break;
        default: FValues[index(info.Field)] = QString(); break;
        }
    }
    // Written straight into FValues instead of through put, so no rule runs and nothing counts as
    // edited.
    for (const auto& [f, v] : defaults)
        FValues[index(f)] = normalized(f, v);
}

// The result can still be null, so the callers test it.
TyufServerConfig* TyufDomeSettingsModel::Config() const
{
    return FConfig ? FConfig : ServerConfig();
}

// Looks the camera up anew on each call and returns null for a missing configuration or an index
// outside the list. The pointer leads to the camera in the list itself, so what SaveSettings
// writes is seen by other users of that configuration.
TyufCameraSetting* TyufDomeSettingsModel::Settings() const
{
    TyufServerConfig* config = Config();
    auto* cameras = config ? dynamic_cast<TyufCamerasSettings*>(config->Cameras()) : nullptr;
    if (!cameras || FCameraIndex < 0 || FCameraIndex >= cameras->Count())
        return nullptr;
    return &cameras->GetCamera(FCameraIndex);
}

// Start and finish line share one list. Fields that are not a choice get an empty one.
QStringList TyufDomeSettingsModel::Items(TyufDomeField f) const
{
    switch (f) {
    case F::ComPort: return FPorts;
    case F::Manufacturer: return cManufacturers;
    case F::RecordingType: return cRecordingTypeTexts;
    case F::Muxer: return cMuxers;
    case F::VideoCodec: return cVideoCodecs;
    case F::AudioCodec: return cAudioCodecs;
    case F::Resolution: return cResolutions;
    case F::FFMpegTransport: return cTransports;
    case F::StartLine: case F::FinishLine: return FLines;
    case F::CamArea: return FAreas;
    default: return {};
    }
}

// Only the recording type stores something other than the text it shows; for the other lists the
// two are the same.
QStringList TyufDomeSettingsModel::ItemValues(TyufDomeField f) const
{
    return f == F::RecordingType ? cRecordingTypeValues : Items(f);
}

// Brings a value to the kind and range of its field. A text that is no number reads as 0 and is
// then clamped: "abc" or 0 in the stream index (1 to 99) becomes 1, and 150 becomes 99. Texts pass
// unchecked, also for list fields.
QVariant TyufDomeSettingsModel::normalized(TyufDomeField f, const QVariant& v) const
{
    const TyufDomeFieldInfo& info = Info(f);
    switch (info.Kind) {
    case K::Check:
        return v.toBool();
    case K::Integer:
    case K::Direction: {
        const double d = v.toDouble();
        // NaN is replaced before the clamp, which would let it through, and converting NaN to int
        // is undefined.
        return static_cast<int>(std::clamp(std::isnan(d) ? info.Min : std::nearbyint(d), info.Min, info.Max));
    }
    case K::Real: {
        const double d = v.toDouble();
        // Rounded first and clamped last, so rounding cannot leave the range: a position offset of
        // 0.004 rounds to 0.00 and ends at the minimum of 0.01.
        return std::clamp(std::isnan(d) ? info.Min : roundTo(d, info.Decimals), info.Min, info.Max);
    }
    default:
        return v.toString();
    }
}

// The entry point for user edits. The comparison uses the normalized value, so entering 150 where
// the maximum 99 already stands changes nothing and returns false. Otherwise the value and its
// rules are applied first, then the callback runs, and the signal comes last.
bool TyufDomeSettingsModel::SetValue(TyufDomeField f, const QVariant& v)
{
    const QVariant n = normalized(f, v);
    if (n == FValues[index(f)])
        return false;
    {
        // While this flag is on, put marks what it writes as edited. That includes fields changed
        // by a rule, so they are saved along with the edit. The scope ends before the report, so
        // values put by the callback are not taken for edits.
        FlagScope editing(FEditing);
        put(f, n);
    }
    if (Info(f).Reports)
        report(f);
    emit changed();
    return true;
}

// The common way in for edits, loads and rules. It emits no signal, so a caller can put many
// values and announce them once. The recursion through applyRule ends after one level, because the
// fields that rules write have no rule of their own.
void TyufDomeSettingsModel::put(TyufDomeField f, const QVariant& v)
{
    FValues[index(f)] = normalized(f, v);
    if (FEditing)
        FEdited[index(f)] = true;
    applyRule(f);
}

// Runs on loads as well as on edits, so the hidden and disabled flags and the page follow the
// stored values too.
void TyufDomeSettingsModel::applyRule(TyufDomeField f)
{
    const QVariant v = FValues[index(f)];
    switch (f) {
    case F::PTZCamera:
        // The second page exists only for a PTZ camera, so switching PTZ off must leave it.
        if (!v.toBool())
            FActivePage = 0;
        break;
    // The type sets a muxer, locks or frees that choice and selects the extra group to show. An
    // unknown type matches no branch and leaves everything as it was.
    case F::RecordingType: {
        const QString type = v.toString();
        auto show = [this](F field, bool shown) { FHidden[index(field)] = !shown; };
        if (type == QLatin1String("Autodome")) {
            // The muxer is set and then locked, so the user cannot choose another while this type
            // is selected.
            put(F::Muxer, QStringLiteral("asf"));
            FDisabled[index(F::Muxer)] = true;
            // Audio and transcoding are switched off as well as hidden, so no unseen option stays
            // on. The transcoding group disappears with its check box.
            put(F::EnableAudio, false);
            show(F::EnableAudio, false);
            put(F::EnableTranscoding, false);
            show(F::EnableTranscoding, false);
            FShowFFMpeg = FShowIDS = false;
        } else if (type == QLatin1String("VlcVideo")) {
            put(F::Muxer, QStringLiteral("mp4"));
            FDisabled[index(F::Muxer)] = false;
            show(F::EnableAudio, true);
            show(F::EnableTranscoding, true);
            FShowFFMpeg = FShowIDS = FShowGameOn = false;
        } else if (type == QLatin1String("FFMpeg")) {
            put(F::Muxer, QStringLiteral("mp4"));
            FDisabled[index(F::Muxer)] = false;
            show(F::EnableAudio, true);
            show(F::EnableTranscoding, false);
            FShowFFMpeg = true;
            FShowIDS = FShowGameOn = false;
        } else if (type == QLatin1String("IDSuEye")) {
            put(F::Muxer, QStringLiteral("ts"));
            FDisabled[index(F::Muxer)] = true;
            show(F::EnableAudio, false);
            show(F::EnableTranscoding, false);
            FShowIDS = true;
            FShowFFMpeg = FShowGameOn = false;
        } else if (type == QLatin1String("GameOn")) {
            put(F::Muxer, QStringLiteral("mp4"));
            FDisabled[index(F::Muxer)] = false;
            show(F::EnableAudio, false);
            FShowGameOn = true;
            FShowFFMpeg = FShowIDS = false;
        }
        break;
    }
    // Remembers the last line that was really chosen. An empty value does not erase it, which lets
    // AssignFieldLines bring the choice back when the line is in the list again.
    case F::StartLine:
        if (!v.toString().isEmpty())
            FStartLine = v.toString();
        break;
    case F::FinishLine:
        if (!v.toString().isEmpty())
            FFinishLine = v.toString();
        break;
    case F::CamArea:
        if (!v.toString().isEmpty())
            FCamArea = v.toString();
        break;
    default:
        break;
    }
}

// Stays silent while values come from the program and not from the user. FChanging is on for the
// length of the callback, and Reload does nothing during that time.
void TyufDomeSettingsModel::report(TyufDomeField f)
{
    if (!FOnValueChanged || FInitializing || FLoading)
        return;
    FlagScope changing(FChanging);
    FOnValueChanged(f);
}

// Some groups depend on a check box value, others on the flags set by the recording type rule.
// FollowHidden is never shown, yet its fields are loaded like the others.
bool TyufDomeSettingsModel::GroupVisible(TyufDomeGroup g) const
{
    switch (g) {
    case G::ComPort: return Value(F::PTZByComPort).toBool();
    case G::Transcoding: return Value(F::EnableTranscoding).toBool();
    case G::FFMpeg: return FShowFFMpeg;
    case G::IDS: return FShowIDS;
    case G::GameOn: return FShowGameOn;
    case G::FollowHidden: return false;
    case G::AutoFollow: return FAutoFollowing;
    case G::Follow: case G::Position: return ControlPageVisible();
    default: return true;
    }
}

// Both must agree: a field that is not hidden itself still disappears with its group.
bool TyufDomeSettingsModel::Visible(TyufDomeField f) const
{
    return GroupVisible(Info(f).Group) && !FHidden[index(f)];
}

// The connection lock covers two whole groups and goes first; after that the field's own flag
// decides, such as the muxer lock of a recording type.
bool TyufDomeSettingsModel::Enabled(TyufDomeField f) const
{
    const G g = Info(f).Group;
    if (!FConnectionEditable && (g == G::Connection || g == G::ComPort))
        return false;
    return !FDisabled[index(f)];
}

bool TyufDomeSettingsModel::ControlPageVisible() const
{
    return Value(F::PTZCamera).toBool();
}

// Any number other than 1 leads to page 0, and so does 1 without a PTZ camera. The signal is sent
// only when the page really changes.
void TyufDomeSettingsModel::SetActivePage(int aPage)
{
    const int page = (aPage == 1 && ControlPageVisible()) ? 1 : 0;
    if (page == FActivePage)
        return;
    FActivePage = page;
    emit changed();
}

void TyufDomeSettingsModel::SetConnectionEditable(bool v)
{
    FConnectionEditable = v;
    emit changed();
}

// Replaces the mark in a copy, so FCaption keeps its %d for the next camera. Index 0 is shown as
// camera 1.
QString TyufDomeSettingsModel::Caption() const
{
    QString caption = FCaption;
    return caption.replace(QLatin1String("%d"), QString::number(FCameraIndex + 1));
}

// Finds the two end points, in millimetres, of the line that belongs to a direction field; any
// field but the finish direction is taken as the start. Without a field definition, a chosen name
// or a line object of that name, the default result is returned. A leading true marks a found
// line.
TyufDomeSettingsModel::LinePoints TyufDomeSettingsModel::DirectionLine(TyufDomeField f) const
{
    const QString name = Value(f == F::FinishDirection ? F::FinishLine : F::StartLine).toString();
    if (!FFieldDefinition || name.isEmpty())
        return {};
    auto* line = dynamic_cast<TyufFieldLineObject*>(FFieldDefinition->FieldObjectByName(name));
    if (!line)
        return {};
    return {true, line->StartPoint().XinMM, line->StartPoint().YinMM, line->EndPoint().XinMM, line->EndPoint().YinMM};
}

// The order matters. The index must be set before Settings() can find the camera, and the lines
// and areas must be known before Reload, because load blanks a name that is not in the lists.
void TyufDomeSettingsModel::Initialize(std::int32_t aCameraIndex, TyufCameraSetting* aSetting,
                                       const QStringList* aLines, const QStringList* anAreas)
{
    FInitializing = true;
    // The local object's destructor clears the flag on every way out, also when an exception
    // leaves.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{FInitializing};
    FCameraIndex = aCameraIndex;
    // A setting passed in is used for this load only; later saves and reloads go by the camera
    // index.
    TyufCameraSetting* setting = aSetting ? aSetting : Settings();
    TyufServerConfig* config = Config();
    // Lists given by the caller win over those of the configuration. With neither, the pointer is
    // null and the present list stays.
    AssignFieldLines(aLines ? aLines : (config ? &config->CamFieldLines() : nullptr));
    AssignFieldRectangles(anAreas ? anAreas : (config ? &config->CamFieldAreas() : nullptr));
    if (setting)
        Reload(*setting);
    emit changed();
}

// A null list means no change, while an empty list is taken over and blanks both choices.
void TyufDomeSettingsModel::AssignFieldLines(const QStringList* aLines)
{
    if (!aLines)
        return;
    FLines = *aLines;
    // With "A" remembered, a list of only "B" blanks the field and a later list with "A" and "B"
    // selects "A" again. Outside an edit the blank is not marked as edited, so it does not
    // overwrite the stored name.
    put(F::StartLine, FLines.contains(FStartLine) ? FStartLine : QString());
    put(F::FinishLine, FLines.contains(FFinishLine) ? FFinishLine : QString());
    emit changed();
}

void TyufDomeSettingsModel::AssignFieldRectangles(const QStringList* anAreas)
{
    if (!anAreas)
        return;
    FAreas = *anAreas;
    // Works as for the lines: the remembered area returns once the list contains it.
    put(F::CamArea, FAreas.contains(FCamArea) ? FCamArea : QString());
    emit changed();
}

void TyufDomeSettingsModel::SetAutoFollowing(bool aValue)
{
    FAutoFollowing = aValue;
    emit changed();
}

// Without a camera for the index the shown values stay as they are, and no signal is sent.
void TyufDomeSettingsModel::Reload()
{
    if (TyufCameraSetting* s = Settings())
        Reload(*s);
}

void TyufDomeSettingsModel::Reload(const TyufCameraSetting& aSetting)
{
    // A callback that saves may cause a reload while an edit is still being reported; that would
    // overwrite the form in the middle of the edit.
    if (FChanging)
        return;
    {
        FlagScope loading(FLoading);
        load(aSetting);
    }
    // The form now equals the stored setting, so edits that were not saved before this point are
    // given up.
    std::fill(FEdited.begin(), FEdited.end(), false);
    emit changed();
}

// Fills the form through put without marking anything as edited. A stored value outside its range
// is therefore only shown clamped: a stream index of 0 appears as 1, but the setting keeps 0 until
// the user edits that field.
void TyufDomeSettingsModel::load(const TyufCameraSetting& s)
{
    put(F::IPAddress, s.IPAddress());
    put(F::PTZCamera, s.PTZCamera());
    // The form asks the opposite question of the setting, so the value is negated here and again
    // in SaveSettings.
    put(F::PTZByComPort, !s.IsIPCamera());
    put(F::ComPort, s.Port());
    put(F::CameraNumber, s.CameraNumber());
    put(F::InversePicture, s.InversePicture());
    put(F::CalibrateTime, s.CalibrateTime());
    put(F::FollowOnlyOneTP, s.FollowOnlyOneTP());
    put(F::DailyHoming, s.DailyHomingAtFirstStart());
    put(F::Muxer, s.Muxer());
    put(F::Username, s.RTSPUsername());
    put(F::Password, s.RTSPPassword());
    put(F::StreamIndex, s.StreamIndex());
    put(F::LineIndex, s.LineIndex());
    put(F::EnableAudio, s.EnableAudio());
    put(F::EnableTranscoding, s.VLCEnableTranscoding());
    put(F::VideoCodec, s.VLCTranscodeVideoCodec());
    put(F::AudioCodec, s.VLCTranscodeAudioCodec());
    put(F::Bitrate, s.VLCTranscodeBitrate());
    put(F::Resolution, s.VLCTranscodeResolution());
    put(F::TranscodeFPS, s.VLCTranscodeFPS());
    put(F::FFMpegTransport, s.FFMpegTransport());
    // The setting holds milliseconds and the form seconds: 30000 is shown as 30.
    put(F::FFMpegTimeout, s.FFMpegTimeoutMS() / 1000);
    put(F::VideoBufferInCam, s.VideoBufferInCam());
    put(F::GameOnID, s.GameOnID());
    put(F::IDSIndex, s.IDSIndex());
    put(F::IDSFPS, s.IDSFPS());
    put(F::IDSExposureTime, s.IDSExposureTime());
    put(F::IDSUndistort, s.IDSUndistortEnabled());

    put(F::PanTPSpeedFactor, s.PanTPSpeedFactor());
    put(F::PanCamSpeedFactor, s.PanCamSpeedFactor());
    put(F::TiltTPSpeedFactor, s.TiltTPSpeedFactor());
    put(F::TiltCamSpeedFactor, s.TiltCamSpeedFactor());
    put(F::ZoomTPSpeedFactor, s.ZoomTPSpeedFactor());
    put(F::ZoomCamSpeedFactor, s.ZoomCamSpeedFactor());
    put(F::MaxZoomSpeed, s.MaxZoomSpeed());
    put(F::PosOffset, s.MinPosOffset());
    // Stored in milliradians and shown in whole degrees, so 1571 appears as 90.
    put(F::MinPan, mradToDegrees(s.MinPan()));
    put(F::MaxPan, mradToDegrees(s.MaxPan()));
    put(F::PredictTime, s.PredictTimeInMS());
    put(F::MinPanSpeed, s.MinPanSpeed());
    put(F::MinTiltSpeed, s.MinTiltSpeed());
    put(F::AutoFollowMode, s.AutoFollowMode());
    // A stored line that is missing from the present list is shown blank, because the form can
    // only offer lines it knows. The stored name itself is kept.
    put(F::StartLine, FLines.contains(s.StartLine()) ? s.StartLine() : QString());
    put(F::StartDirection, static_cast<int>(s.StartLineDirection()));
    // Millimetres become metres with a fraction: 1500 is shown as 1.5.
    put(F::StartHeight, s.StartLineHeightInMM() / 1000.0);
    put(F::FinishLine, FLines.contains(s.FinishLine()) ? s.FinishLine() : QString());
    put(F::FinishDirection, static_cast<int>(s.FinishLineDirection()));
    put(F::FinishHeight, s.FinishLineHeightInMM() / 1000.0);
    put(F::CamArea, FAreas.contains(s.CamAreaName()) ? s.CamAreaName() : QString());

    put(F::PosX, s.PosXinMM());
    put(F::PosY, s.PosYinMM());
    put(F::PosZ, s.PosZinMM());
    put(F::VertAngleX, s.VertAngleX());
    put(F::VertAngleY, s.VertAngleY());
    put(F::PanOffset, s.PanOffset());
    put(F::TiltOffset, s.TiltOffset());
    put(F::MinZoomDist, s.MinZoomAtInMM() / 1000);
    put(F::MaxZoomDist, s.MaxZoomAtInMM() / 1000);
    // The zoom lengths are stored in tenths of a millimetre, so 56 is shown as 5.6.
    put(F::MinZoomLength, s.MinZoomLength() / 10.0);
    put(F::MaxZoomLength, s.MaxZoomLength() / 10.0);
    put(F::PositionInterval, s.PositionInterval());
    put(F::PositionOffset, s.PositionOffset());

    TyufServerConfig* config = Config();
    FAutoFollowing = config && config->AutoSelectFollowing();
    // For a manufacturer outside the list the form keeps the one it showed before.
    if (cManufacturers.contains(s.Manufacturer()))
        put(F::Manufacturer, s.Manufacturer());
    put(F::RecordingType, s.RecordingType());
}

// Takes over just the three coordinates, for a position that was changed outside the form. Other
// edits that are not yet saved survive, unlike with Reload.
void TyufDomeSettingsModel::UpdatePosition()
{
    TyufCameraSetting* s = Settings();
    if (!s)
        return;
    const std::pair<F, std::int32_t> position[] = {
        {F::PosX, s->PosXinMM()}, {F::PosY, s->PosYinMM()}, {F::PosZ, s->PosZinMM()}};
    for (const auto& [f, v] : position) {
        put(f, v);
        // The value now comes from the setting, so an earlier edit of this coordinate must not be
        // written back.
        FEdited[index(f)] = false;
    }
    emit changed();
}

// Writes the edited fields only, so values the form merely rounded or clamped for display do not
// replace the stored ones. The flags stay set afterwards, until a reload clears them, and a
// further call writes the same fields again. The fixed values at the end are written on every call
// that finds a camera, edited or not.
void TyufDomeSettingsModel::SaveSettings()
{
    TyufCameraSetting* s = Settings();
    if (!s)
        return;
    auto ed = [this](F f) { return FEdited[index(f)]; };
    auto i = [this](F f) { return Value(f).toInt(); };
    auto d = [this](F f) { return Value(f).toDouble(); };
    auto b = [this](F f) { return Value(f).toBool(); };
    auto t = [this](F f) { return Value(f).toString(); };
    // The number comes from a field limited to -1 to 7, so nothing outside that range is cast.
    auto dir = [&](F f) { return static_cast<TyufLineCrossingDirection>(i(f)); };

    if (ed(F::ComPort)) s->SetPort(t(F::ComPort));
    if (ed(F::PosX)) s->SetPosXinMM(i(F::PosX));
    if (ed(F::PosY)) s->SetPosYinMM(i(F::PosY));
    if (ed(F::PosZ)) s->SetPosZinMM(i(F::PosZ));
    if (ed(F::PTZCamera)) s->SetPTZCamera(b(F::PTZCamera));
    if (ed(F::PanOffset)) s->SetPanOffset(d(F::PanOffset));
    if (ed(F::MinPanSpeed)) s->SetMinPanSpeed(i(F::MinPanSpeed));
    if (ed(F::TiltOffset)) s->SetTiltOffset(d(F::TiltOffset));
    if (ed(F::MinTiltSpeed)) s->SetMinTiltSpeed(i(F::MinTiltSpeed));
    if (ed(F::PosOffset)) s->SetMinPosOffset(d(F::PosOffset));
    // Back from metres to millimetres: 3 is stored as 3000.
    if (ed(F::MinZoomDist)) s->SetMinZoomAtInMM(i(F::MinZoomDist) * 1000);
    if (ed(F::MaxZoomDist)) s->SetMaxZoomAtInMM(i(F::MaxZoomDist) * 1000);
    // Rounded because a product such as 122.4 * 10 need not be exactly 1224 in floating point, and
    // cutting it off could lose a tenth.
    if (ed(F::MinZoomLength)) s->SetMinZoomLength(RoundInt32(d(F::MinZoomLength) * 10));
    if (ed(F::MaxZoomLength)) s->SetMaxZoomLength(RoundInt32(d(F::MaxZoomLength) * 10));
    // Capped by the constant as well as by the field's own range, so the lower of the two limits
    // holds.
    if (ed(F::MaxZoomSpeed)) s->SetMaxZoomSpeed(std::min(i(F::MaxZoomSpeed), cMaxZoomSpeed));
    if (ed(F::ZoomTPSpeedFactor)) s->SetZoomTPSpeedFactor(d(F::ZoomTPSpeedFactor));
    if (ed(F::VertAngleX)) s->SetVertAngleX(i(F::VertAngleX));
    if (ed(F::VertAngleY)) s->SetVertAngleY(i(F::VertAngleY));
    if (ed(F::PanTPSpeedFactor)) s->SetPanTPSpeedFactor(d(F::PanTPSpeedFactor));
    if (ed(F::PanCamSpeedFactor)) s->SetPanCamSpeedFactor(d(F::PanCamSpeedFactor));
    // The field ends at 16383, so the cast to 16 bits loses nothing.
    if (ed(F::CameraNumber)) s->SetCameraNumber(static_cast<std::uint16_t>(i(F::CameraNumber)));
    if (ed(F::PTZByComPort)) s->SetIsIPCamera(!b(F::PTZByComPort));
    if (ed(F::IPAddress)) s->SetIPAddress(t(F::IPAddress));
    if (ed(F::InversePicture)) s->SetInversePicture(b(F::InversePicture));
    if (ed(F::FollowOnlyOneTP)) s->SetFollowOnlyOneTP(b(F::FollowOnlyOneTP));
    if (ed(F::PositionInterval)) s->SetPositionInterval(i(F::PositionInterval));
    if (ed(F::PositionOffset)) s->SetPositionOffset(i(F::PositionOffset));
    // The reverse of the conversion in load: 90 degrees is stored as 1571.
    if (ed(F::MinPan)) s->SetMinPan(degreesToMrad(i(F::MinPan)));
    if (ed(F::MaxPan)) s->SetMaxPan(degreesToMrad(i(F::MaxPan)));
    if (ed(F::TiltTPSpeedFactor)) s->SetTiltTPSpeedFactor(d(F::TiltTPSpeedFactor));
    if (ed(F::TiltCamSpeedFactor)) s->SetTiltCamSpeedFactor(d(F::TiltCamSpeedFactor));
    if (ed(F::ZoomCamSpeedFactor)) s->SetZoomCamSpeedFactor(d(F::ZoomCamSpeedFactor));
    if (ed(F::PredictTime)) s->SetPredictTimeInMS(i(F::PredictTime));
    if (ed(F::DailyHoming)) s->SetDailyHomingAtFirstStart(b(F::DailyHoming));
    if (ed(F::CalibrateTime)) s->SetCalibrateTime(b(F::CalibrateTime));
    if (ed(F::AutoFollowMode)) s->SetAutoFollowMode(b(F::AutoFollowMode));
    if (ed(F::StartLine)) s->SetStartLine(t(F::StartLine));
    if (ed(F::FinishLine)) s->SetFinishLine(t(F::FinishLine));
    if (ed(F::StartDirection)) s->SetStartLineDirection(dir(F::StartDirection));
    if (ed(F::FinishDirection)) s->SetFinishLineDirection(dir(F::FinishDirection));
    // Metres become whole millimetres, so 1.5 is stored as 1500.
    if (ed(F::StartHeight)) s->SetStartLineHeightInMM(RoundInt32(d(F::StartHeight) * 1000));
    if (ed(F::FinishHeight)) s->SetFinishLineHeightInMM(RoundInt32(d(F::FinishHeight) * 1000));
    if (ed(F::CamArea)) s->SetCamAreaName(t(F::CamArea));
    if (ed(F::Manufacturer)) s->SetManufacturer(t(F::Manufacturer));
    if (ed(F::RecordingType)) s->SetRecordingType(t(F::RecordingType));
    if (ed(F::Muxer)) s->SetMuxer(t(F::Muxer));
    if (ed(F::Username)) s->SetRTSPUsername(t(F::Username));
    if (ed(F::Password)) s->SetRTSPPassword(t(F::Password));
    if (ed(F::StreamIndex)) s->SetStreamIndex(i(F::StreamIndex));
    if (ed(F::LineIndex)) s->SetLineIndex(i(F::LineIndex));
    if (ed(F::IDSIndex)) s->SetIDSIndex(i(F::IDSIndex));
    if (ed(F::IDSFPS)) s->SetIDSFPS(i(F::IDSFPS));
    if (ed(F::IDSExposureTime)) s->SetIDSExposureTime(i(F::IDSExposureTime));
    if (ed(F::IDSUndistort)) s->SetIDSUndistortEnabled(b(F::IDSUndistort));
    if (ed(F::EnableAudio)) s->SetEnableAudio(b(F::EnableAudio));
    if (ed(F::EnableTranscoding)) s->SetVLCEnableTranscoding(b(F::EnableTranscoding));
    if (ed(F::VideoCodec)) s->SetVLCTranscodeVideoCodec(t(F::VideoCodec));
    if (ed(F::AudioCodec)) s->SetVLCTranscodeAudioCodec(t(F::AudioCodec));
    if (ed(F::Bitrate)) s->SetVLCTranscodeBitrate(i(F::Bitrate));
    if (ed(F::Resolution)) s->SetVLCTranscodeResolution(t(F::Resolution));
    if (ed(F::TranscodeFPS)) s->SetVLCTranscodeFPS(i(F::TranscodeFPS));
    if (ed(F::FFMpegTransport)) s->SetFFMpegTransport(t(F::FFMpegTransport));
    // The form's seconds go back to milliseconds, 30 as 30000.
    if (ed(F::FFMpegTimeout)) s->SetFFMpegTimeoutMS(i(F::FFMpegTimeout) * 1000);
    if (ed(F::VideoBufferInCam)) s->SetVideoBufferInCam(i(F::VideoBufferInCam));
    if (ed(F::GameOnID)) s->SetGameOnID(t(F::GameOnID));

    // What the frame never shows.
    s->SetBoschPTZEnabled(false);
    s->SetRecordingServerID(-1);
    s->SetDoRecord(true);
    s->SetDoShow(true);
}

// ---- the settings window -------------------------------------------------------------------------

TyufDomeSettingsWindowModel::TyufDomeSettingsWindowModel(TyufServerConfig* config, std::function<void()> onApplied)
    : FFrame(config), FOnApplied(std::move(onApplied))
{
}

QString TyufDomeSettingsWindowModel::Caption()
{
    return tx("Dome settings");
}

// Prepares the window for one camera. The choices of lines and areas come from the objects of the
// field definition, not from the configuration.
void TyufDomeSettingsWindowModel::Initialize(std::int32_t aCameraIndex, TyufField* aFieldDefinition)
{
    FFrame.SetAutoFollowing(true);
    QStringList lines;
    QStringList areas;
    // Without a definition both lists stay empty, and since they are still passed on, the form
    // then offers no lines or areas.
    if (aFieldDefinition)
        for (const auto& object : aFieldDefinition->FieldObjects()) {
            if (object->ObjectType() == fotLine)
                lines << object->Name();
            else if (object->ObjectType() == fotRectangle)
                areas << object->Name();
        }
    // The form keeps this pointer for DirectionLine, so the definition must stay alive while the
    // form uses it.
    FFrame.SetFieldDefinition(aFieldDefinition);
    // The null setting lets the form find the camera by its index.
    FFrame.Initialize(aCameraIndex, nullptr, &lines, &areas);
    // Each reported edit goes into the camera setting at once, and only then is the owner told, so
    // it reads the new values. Capturing this works because the form is a member of this object.
    FFrame.SetOnValueChanged([this](TyufDomeField) {
        FFrame.SaveSettings();
        if (FOnApplied)
            FOnApplied();
        FChanged = true;
    });
    // The connection and serial port fields can be seen but not edited in this window.
    FFrame.SetConnectionEditable(false);
    // Cleared last, so the window starts out without changes to store.
    FChanged = false;
}

// The step that makes the edits permanent; until then they exist only in the setting in memory. A
// missing camera or server database is reported by an exception, not passed over in silence.
void TyufDomeSettingsWindowModel::Save()
{
    TyufCameraSetting* s = FFrame.Settings();
    TyufDatabase* database = gDatabaseManager ? gDatabaseManager->Database(dbctServer) : nullptr;
    if (!s || !database)
        throw std::runtime_error("The camera settings cannot be stored: no server database");
    TyufCamerasSettings::SaveCamera(*s, *database);
    // Reached only when the store did not throw, so after a failure the window still counts as
    // changed.
    FChanged = false;
}

} // namespace yuf
