#pragma once
// What the HTTP pan-tilt-zoom driver says to its camera and reads from it, without the network:
// the request paths and XML bodies, the answer readers, the conversion between the follow
// control's radians and the camera's tenths of a degree, and the speed steps of the camera's
// speed classes.
//
// Camera units: azimuth (pan) clockwise from the camera's zero and elevation (tilt) from the
// horizon, both in tenths of a degree; absolute zoom in tenths of the zoom factor.

#include "shared/types/Records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace yuf {

class TyufCameraSetting;

// The camera's manual-control speed class (columns of the speed table).
enum THikManualControlSpeed : std::uint8_t {
    hikmcsCompatible, hikmcsPedestrian, hikmcsNonMotorVehicle, hikmcsMotorVehicle, hikmcsSelfAdaptive
};
enum THikKeyboardControlSpeed : std::uint8_t { hikkcsLow, hikkcsMedium, hikkcsHigh };

// Pan speed in degrees per second at the speed steps 0, 10, ... 100, per speed class.
extern const std::array<std::array<double, 5>, 11> cHikSpeedArray;

// Request paths (relative to "http://<address>/").
inline constexpr char cHikPathProportionalPanState[] = "ISAPI/Image/channels/1/proportionalpan";
inline constexpr char cHikPathPTZChannel[] = "ISAPI/PTZCtrl/channels/1";
inline constexpr char cHikPathStatus[] = "PTZCtrl/channels/1/status";
inline constexpr char cHikPathHoming[] = "PTZCtrl/channels/1/homeposition/goto";
inline constexpr char cHikPathAbsolute[] = "PTZCtrl/channels/1/absolute";
inline constexpr char cHikPathContinuous[] = "PTZCtrl/channels/1/continuous";
inline constexpr char cHikPathProportionalPan[] = "Image/channels/1/proportionalpan";
inline constexpr char cHikPathReboot[] = "System/reboot";
inline constexpr char cHikPathLocalTime[] = "System/time/localTime";
// What the camera answers when it refuses the credentials.
inline constexpr char cHikUnauthorized[] = "Document Error: Unauthorized";

// The camera's view of its position: azimuth, elevation and absolute zoom as integers.
struct RyufHikPosition {
    std::int32_t Elevation = 0;
    std::int32_t Azimuth = 0;
    std::int32_t Zoom = 0;
};

// The camera's configuration as far as the speed conversion needs it; a field stays unset when
// its element is missing from the answer.
struct RyufHikConfig {
    std::optional<bool> ProportionalPan;
    std::optional<THikKeyboardControlSpeed> KeyboardSpeed;
    std::optional<THikManualControlSpeed> ManualSpeed;
};

// The speed conversion's view of the camera.
struct RyufHikSpeedState {
    std::int32_t CurrentZoom = 0; // camera units
    bool ProportionalPan = true;
    THikManualControlSpeed ManualSpeed = hikmcsSelfAdaptive;
    THikKeyboardControlSpeed KeyboardSpeed = hikkcsMedium;
};

// Reads the position answer: each element searched after the previous one; a missing element or
// a text that is not a number gives 0.
RyufHikPosition HikParsePosition(const QByteArray& anAnswer);
// Reads the proportional-pan answer into aConfig (unchanged unless it holds the element).
void HikParseProportionalPan(const QByteArray& anAnswer, RyufHikConfig& aConfig);
// Reads the PTZ channel answer into aConfig (each missing element leaves its field unset).
void HikParsePTZChannel(const QByteArray& anAnswer, RyufHikConfig& aConfig);

// Camera position to the follow control's (with the setting's pan and tilt offsets).
TyufPTZRad HikPositionToPTZ(const RyufHikPosition& aPosition, const TyufCameraSetting& aSettings);
// The inverse: the absolute position the camera is sent.
RyufHikPosition HikPTZToPosition(const TyufPTZRad& aPosition, const TyufCameraSetting& aSettings);

// The signed speed step (-100 .. 100) for an angular speed in rad/s.
std::int32_t HikSpeedStep(double aSpeed, const RyufHikSpeedState& aState);
// The zoom step of a zoom speed: -Round(speed / 10) beyond 10, else 0.
std::int32_t HikZoomStep(double aZoomSpeed);

QByteArray HikAbsoluteBody(const RyufHikPosition& aPosition);
QByteArray HikSpeedBody(std::int32_t aPan, std::int32_t aTilt, std::int32_t aZoom);
// The continuous-move body of a speed command in rad/s (tilt step with its sign reversed).
QByteArray HikSpeedBody(const TyufPTZRad& aSpeed, const RyufHikSpeedState& aState);
// The continuous-move body of joystick fractions (-1 .. 1).
QByteArray HikSpeedPercBody(double aPan, double aTilt, double aZoom);
QByteArray HikProportionalPanBody(bool anEnabled);
// "2024-03-05T14:07:09".
QByteArray HikTimeBody(const QDateTime& aLocalTime);

// Stream address: the live playlist of the stream service for "GameOn" recordings, else
// "rtsp://[user[:password]@]address/Streaming/channels/<stream>" (-1: the setting's stream).
// Holds the password: log it only through MaskStreamCredentials.
QString HikStreamAddress(const TyufCameraSetting& aSettings, const QString& aGameonHost, std::int32_t aStreamIndex);

} // namespace yuf
