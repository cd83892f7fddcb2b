#pragma once
// The RCP+ commands and answers of the dome cameras, and the conversions between the follow
// control's units and the camera's.
//
// At the camera pan and tilt are hundredths of a degree, pan counted clockwise (360 degrees minus
// the field pan corrected by PanOffset), tilt from the horizon side unless the picture is
// inverted; zoom is hundredths of the camera's zoom value. The follow control's zoom unit for
// these cameras is the camera's zoom value.
//
// Every command is a reset packet (version 3) with action request, read/write = write and data
// type P_OCTET unless said otherwise; the driver sets the client id when it sends it.

#include "shared/types/Enums.h"
#include "shared/types/Records.h"
#include "video/rcp/RCPPacket.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace yuf {

class TyufCameraSetting;

inline constexpr char cBoschRCPPort[] = "1756";
// The 16-bit codes in payload bytes 3..4 of the Bicom answers the driver handles.
inline constexpr std::uint16_t cBicomPositionCode = 0x01D0;
inline constexpr std::uint16_t cBicomPropSpeedCode = 0x0190;
// Auxiliary numbers: homing, proportional speed.
inline constexpr std::int32_t cAuxHoming = 110;
inline constexpr std::int32_t cAuxPropSpeed = 88;

// Client registration with the user (single-byte code page; "live" when empty) and the password
// (the low byte of each character). None when the two do not fit into one packet's payload.
std::optional<RyufRCPPacket> RCPClientRegistration(const QString& aUser, const QString& aPassword);
// Position of all axes.
RyufRCPPacket RCPGetPosition();
// Absolute position in camera units (low 16 bits of each value).
RyufRCPPacket RCPSetPosition(std::uint16_t aPan, std::uint16_t aTilt, std::uint16_t aZoom);
// Speed steps: pan and tilt -127 .. 127, zoom likewise (values beyond are cut).
RyufRCPPacket RCPSpeed(std::int32_t aPan, std::int32_t aTilt, std::int32_t aZoom);
RyufRCPPacket RCPAuxCommand(TyufAUXType aType, std::int32_t aNumber);
RyufRCPPacket RCPPropSpeedStatus();
RyufRCPPacket RCPReboot();
// The local date and time to the second.
RyufRCPPacket RCPSetTime(const QDateTime& aLocalTime);

// Speed bytes: pan sets bit 7 for speeds >= 0, tilt and zoom for negative ones; the low 7 bits
// carry the magnitude.
std::uint8_t BoschPanSpeedByte(std::int32_t aStep);
std::uint8_t BoschTiltZoomSpeedByte(std::int32_t aStep);

// The 16-bit code of a Bicom answer (payload bytes 3..4).
std::uint16_t BicomAnswerCode(const RyufRCPPacket& aPacket);
// A position answer in the follow control's units (time stamp 0); zoom 0 while zooming by hand.
TyufPTZRad BoschAnswerToPTZ(const RyufRCPPacket& aPacket, const TyufCameraSetting& aSettings, bool aManualZooming);

// Camera values of an absolute position (the inverse of BoschAnswerToPTZ).
struct RyufBoschPosition {
    std::uint16_t Pan = 0;
    std::uint16_t Tilt = 0;
    std::uint16_t Zoom = 0;
    bool operator==(const RyufBoschPosition&) const = default;
};
RyufBoschPosition BoschPositionValues(const TyufPTZRad& aPosition, const TyufCameraSetting& aSettings);

// One pan or tilt step for `aDegPerSec` at the zoom z10 (tenths of the zoom value): the speed
// itself with aUseMaxDomeSpeed or without zoom, else scaled by the camera's zoom curve; -127..127.
std::int32_t BoschSpeedStep(double aDegPerSec, std::int32_t aZ10, bool aUseMaxDomeSpeed);
struct RyufBoschSpeed {
    std::int32_t Pan = 0;
    std::int32_t Tilt = 0;
    std::int32_t Zoom = 0;
    bool operator==(const RyufBoschSpeed&) const = default;
};
// The speed command's steps for speeds in rad/s (pan, tilt) and zoom units at the current zoom.
RyufBoschSpeed BoschSpeedSteps(const TyufPTZRad& aSpeed, double aCurrentZoom, bool aUseMaxDomeSpeed,
                               const TyufCameraSetting& aSettings);

// The camera's stream address (-1 takes the setting); the GameOn stream for RecordingType "GameOn".
QString BoschStreamAddress(const TyufCameraSetting& aSettings, const QString& aGameonHost,
                           std::int32_t aStreamIndex, std::int32_t aLineIndex);

// Zoom that shows a view angle (rad), and the inverse curve.
double BoschViewAngleToZoom(double anAngle);
double BoschZoomToViewAngle(std::int32_t aZoom);

} // namespace yuf
