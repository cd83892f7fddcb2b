#pragma once
// Settings of one measurement pitch ("field"): its measurement system and how to reach it, the
// playing and measurement areas, the transposition from the measurement system's coordinates into
// the pitch's coordinates, the GPS reference points, and the cameras, ball-tracking servers and
// power switches that belong to the pitch.
//
// Coordinates are integer millimetres, origin at the pitch's centre, X along its length, Y across,
// positive towards the top edge; angles are radians, counter-clockwise.

#include "shared/types/Enums.h"
#include "shared/types/Records.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufBallTrackingServer;
class TyufServerConfig;

// Record format in which a JEP hub sends positions over UDP.
enum TjepDataProtocol : std::uint8_t {
    dtpDisabled = 0,
    dtpShortDataformat = 1,
    dtpMiddleDataFormat = 2,
    dtpLongDataFormat = 3,
    dtpDebugDataFormat = 4,
    dtpOldShortDataformat = 5,
};

// Byte size of one record of the protocol; 56 for any value outside the enumeration.
std::int32_t JEPDataSize(TjepDataProtocol protocol);

// A rotation about the origin followed by a shift, applied to integer positions: each rotated
// coordinate is rounded to whole millimetres, halves to even.
struct TyufTransposition {
    double Rotation = 0;     // radians
    std::int32_t XinMM = 0;  // shift added after the rotation
    std::int32_t YinMM = 0;

    // Measurement coordinates to pitch coordinates. (0, 0) means "no position" and stays (0, 0).
    void Apply(std::int32_t& x, std::int32_t& y) const;
    // The inverse: subtract the shift, then rotate by -Rotation. No exception for (0, 0).
    // Exact for rotations by whole quarter turns; for other angles the two roundings can leave the
    // result one millimetre off (a rotation with rounding is not one-to-one on whole millimetres).
    void Revert(std::int32_t& x, std::int32_t& y) const;
};

class TyufFieldSettings {
public:
    TyufFieldSettings();
    virtual ~TyufFieldSettings() = default;
    TyufFieldSettings(const TyufFieldSettings&) = default;
    TyufFieldSettings& operator=(const TyufFieldSettings&) = default;

    // The configuration whose ball-tracking servers GetBallTrackingServer looks in (the program's
    // ServerConfig() when none is set). The configuration sets it for the pitches it owns.
    void SetOwner(const TyufServerConfig* owner) { FOwner = owner; }

    // Copies everything but the roaming transposition, the GPS results and Modified; true.
    bool Assign(const TyufFieldSettings& source);

    // ---- identity and measurement system --------------------------------------------------
    std::int32_t FieldID() const { return FFieldID; }
    void SetFieldID(std::int32_t v) { FFieldID = v; }
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& v); // marks Modified when the text differs
    TyufMeasurementSystemType SystemType() const { return FSystemType; }
    void SetSystemType(TyufMeasurementSystemType v) { FSystemType = v; }

    const QString& IPRadeveServer() const { return FIPRadeveServer; }
    void SetIPRadeveServer(const QString& v) { FIPRadeveServer = v; }
    const QString& IPControlePC() const { return FIPControlePC; }
    void SetIPControlePC(const QString& v) { FIPControlePC = v; }
    const QString& IPDataReceiver() const { return FIPDataReceiver; }
    void SetIPDataReceiver(const QString& v) { FIPDataReceiver = v; }
    std::int32_t JEPPort() const { return FJEPPort; }
    void SetJEPPort(std::int32_t v) { FJEPPort = v; }
    std::int32_t UDPListenPort() const { return FUDPListenPort; }
    void SetUDPListenPort(std::int32_t v) { FUDPListenPort = v; }
    TjepDataProtocol JEPDataProtocol() const { return FJEPDataProtocol; }
    void SetJEPDataProtocol(TjepDataProtocol v) { FJEPDataProtocol = v; }
    std::int32_t GetJEPDataSize() const { return JEPDataSize(FJEPDataProtocol); }
    const QString& JEPPathLinux() const { return FJEPPathLinux; }
    void SetJEPPathLinux(const QString& v) { FJEPPathLinux = v; }
    std::int32_t NumberOfBaseStations() const { return FNumberOfBaseStations; }
    void SetNumberOfBaseStations(std::int32_t v) { FNumberOfBaseStations = v; }
    const QString& RadeveSettingsDirectory() const { return FRadeveSettingsDirectory; }
    // A non-empty folder without a trailing path delimiter gets one ("/"; a folder ending with "\"
    // keeps it).
    void SetRadeveSettingsDirectory(const QString& v);

    const QString& ZXYServerIPAddress() const { return FZXYServerIPAddress; }
    void SetZXYServerIPAddress(const QString& v) { FZXYServerIPAddress = v; }
    std::int32_t ZXYDataPort() const { return FZXYDataPort; }
    void SetZXYDataPort(std::int32_t v) { FZXYDataPort = v; }
    std::int32_t ZXYControlPort() const { return FZXYControlPort; }
    void SetZXYControlPort(std::int32_t v) { FZXYControlPort = v; }
    const QString& ZXYUsername() const { return FZXYUsername; }
    void SetZXYUsername(const QString& v) { FZXYUsername = v; }
    // Plain text in memory; stored only in the stored-password form.
    const QString& ZXYPassword() const { return FZXYPassword; }
    void SetZXYPassword(const QString& v) { FZXYPassword = v; }
    const QString& STSPServerIPAddress() const { return FSTSPServerIPAddress; }
    void SetSTSPServerIPAddress(const QString& v) { FSTSPServerIPAddress = v; }
    std::int32_t STSPDataPort() const { return FSTSPDataPort; }
    void SetSTSPDataPort(std::int32_t v) { FSTSPDataPort = v; }

    // ---- cameras and ball-tracking servers -------------------------------------------------
    const TyufSetOfByte& EnabledCameraIndexes() const { return FEnabledCameras; }
    void SetEnabledCameraIndexes(const TyufSetOfByte& v) { FEnabledCameras = v; }
    void EnableCamera(std::uint8_t index) { FEnabledCameras.include(index); }

    // Appends the id; 0 and an id already enabled are ignored.
    void EnableBTS(std::uint8_t id);
    void ClearBTS() { FEnabledBTSIds.clear(); }
    // The id at that position; 0 at or past the count.
    std::uint8_t EnabledBTSID(std::int32_t position) const;
    std::int32_t EnabledBTSIDCount() const { return static_cast<std::int32_t>(FEnabledBTSIds.size()); }
    const std::vector<std::uint8_t>& EnabledBTSIdList() const { return FEnabledBTSIds; }
    bool BallTrackingEnabled() const { return !FEnabledBTSIds.empty(); }
    TyufSetOfByte GetEnabledBTSIds() const;
    // The configured server whose ID is the enabled id at that position; nullptr when none.
    TyufBallTrackingServer* GetBallTrackingServer(std::int32_t position) const;

    // ---- power switches --------------------------------------------------------------------
    // Entries "device name=state": 0 off, 1 on, other values leave the switch alone.
    void ClearPowerControls() { FEnabledPowerControls.clear(); }
    // The entries joined with ";" and quoted with single quotes ("''" for none).
    QString GetEnabledPowerControls() const;
    void SetEnabledPowerControls(const QString& text);
    // State of the first entry whose name matches without regard to case; -1 when there is none
    // or its value is no integer.
    std::int32_t GetPowerControlState(const QString& deviceName) const;
    void SetPowerControlState(const QString& deviceName, std::int32_t state);
    const QStringList& PowerControlEntries() const { return FEnabledPowerControls; }

    // ---- areas -------------------------------------------------------------------------------
    std::int32_t FieldBoxXLeft() const { return FFieldBoxXLeft; }
    std::int32_t FieldBoxYBottom() const { return FFieldBoxYBottom; }
    std::int32_t FieldBoxXRight() const { return FFieldBoxXRight; }
    std::int32_t FieldBoxYTop() const { return FFieldBoxYTop; }
    void SetFieldBoxXLeft(std::int32_t v) { FFieldBoxXLeft = v; }
    void SetFieldBoxYBottom(std::int32_t v) { FFieldBoxYBottom = v; }
    void SetFieldBoxXRight(std::int32_t v) { FFieldBoxXRight = v; }
    void SetFieldBoxYTop(std::int32_t v) { FFieldBoxYTop = v; }
    std::int32_t MeasurementBoxXLeft() const { return FMeasurementBoxXLeft; }
    std::int32_t MeasurementBoxYBottom() const { return FMeasurementBoxYBottom; }
    std::int32_t MeasurementBoxXRight() const { return FMeasurementBoxXRight; }
    std::int32_t MeasurementBoxYTop() const { return FMeasurementBoxYTop; }
    void SetMeasurementBoxXLeft(std::int32_t v) { FMeasurementBoxXLeft = v; }
    void SetMeasurementBoxYBottom(std::int32_t v) { FMeasurementBoxYBottom = v; }
    void SetMeasurementBoxXRight(std::int32_t v) { FMeasurementBoxXRight = v; }
    void SetMeasurementBoxYTop(std::int32_t v) { FMeasurementBoxYTop = v; }
    // The record is valid and lies inside the measurement box, edges included (measurement
    // system coordinates).
    bool InMeasurementBox(const RyufPositionRec& position) const;

    // ---- GPS ---------------------------------------------------------------------------------
    double GPSZeroPointLat() const { return FGPSZeroPointLat; }
    double GPSZeroPointLon() const { return FGPSZeroPointLon; }
    double GPSPointNegXLat() const { return FGPSPointNegXLat; }
    double GPSPointNegXLon() const { return FGPSPointNegXLon; }
    double GPSPointPosXLat() const { return FGPSPointPosXLat; }
    double GPSPointPosXLon() const { return FGPSPointPosXLon; }
    void SetGPSZeroPointLat(double v) { FGPSZeroPointLat = v; }
    void SetGPSZeroPointLon(double v) { FGPSZeroPointLon = v; }
    void SetGPSPointNegXLat(double v) { FGPSPointNegXLat = v; }
    void SetGPSPointNegXLon(double v) { FGPSPointNegXLon = v; }
    void SetGPSPointPosXLat(double v) { FGPSPointPosXLat = v; }
    void SetGPSPointPosXLon(double v) { FGPSPointPosXLon = v; }
    double GPSFieldAngle() const { return FGPSFieldAngle; }
    // Computes the pitch's X-axis direction and the degrees per metre; before GPStoMetric.
    void InitiateGPSOrientation();
    // A cleared record at the pitch position (mm) of the GPS position; its valid flag is clear.
    RyufPositionRec GPStoMetric(double latitude, double longitude) const;

    // ---- transposition -------------------------------------------------------------------------
    double FieldTransposeRotation() const { return FFieldTransposeRotation; }
    void SetFieldTransposeRotation(double v) { FFieldTransposeRotation = v; }
    std::int32_t FieldTransposeXinMM() const { return FFieldTransposeXinMM; }
    std::int32_t FieldTransposeYinMM() const { return FFieldTransposeYinMM; }
    void SetFieldTransposeXinMM(std::int32_t v); // always marks Modified
    void SetFieldTransposeYinMM(std::int32_t v); // always marks Modified
    double TransposeRotation() const { return FFieldTransposeRotation + FRoamingTransposeRotation; }
    std::int32_t TransposeXinMM() const { return FFieldTransposeXinMM + FRoamingTransposeXinMM; }
    std::int32_t TransposeYinMM() const { return FFieldTransposeYinMM + FRoamingTransposeYinMM; }
    double RoamingTransposeRotation() const { return FRoamingTransposeRotation; }
    std::int32_t RoamingTransposeXinMM() const { return FRoamingTransposeXinMM; }
    std::int32_t RoamingTransposeYinMM() const { return FRoamingTransposeYinMM; }
    void SetRoamingTranspose(std::int32_t xInMM, std::int32_t yInMM, double rotation);
    void TransposeClear();
    // The total transposition (field plus roaming) and the roaming part alone.
    TyufTransposition Transposition() const;
    TyufTransposition RoamingTransposition() const;

    // Measurement coordinates to pitch coordinates (rotation, then shift); (0, 0) unchanged.
    RyufPositionRec TransposePos(const RyufPositionRec& position) const;
    // The same with the roaming transposition alone.
    RyufPositionRec TransposePosRoaming(const RyufPositionRec& position) const;
    // Pitch coordinates back to this pitch's measurement coordinates.
    RyufPositionRec RevertePos(const RyufPositionRec& position) const;

    // ---- live outputs ------------------------------------------------------------------------
    bool StoreLiveData() const { return FStoreLiveData; }
    void SetStoreLiveData(bool v) { FStoreLiveData = v; }
    bool PosiStageNetEnabled() const { return FPosiStageNetEnabled; }
    void SetPosiStageNetEnabled(bool v) { FPosiStageNetEnabled = v; }
    bool GameOnEnabled() const { return FGameOnEnabled; }
    void SetGameOnEnabled(bool v) { FGameOnEnabled = v; }
    bool NokiaEnabled() const { return FNokiaEnabled; }
    void SetNokiaEnabled(bool v) { FNokiaEnabled = v; }
    bool SCGEnabled() const { return FSCGEnabled; }
    void SetSCGEnabled(bool v) { FSCGEnabled = v; }
    bool QualogyEnabled() const { return FQualogyEnabled; }
    void SetQualogyEnabled(bool v) { FQualogyEnabled = v; }
    bool AMQPEnabled() const { return FAMQPEnabled; }
    void SetAMQPEnabled(bool v) { FAMQPEnabled = v; }
    const QString& EPCHUB() const { return FEPCHUB; }
    void SetEPCHUB(const QString& v) { FEPCHUB = v; }

    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }

private:
    const TyufServerConfig* FOwner = nullptr;
    std::vector<std::uint8_t> FEnabledBTSIds;
    TyufSetOfByte FEnabledCameras;
    QString FFieldName;
    QString FRadeveSettingsDirectory;
    QStringList FEnabledPowerControls;
    std::int32_t FFieldBoxYBottom = 0, FFieldBoxYTop = 0, FFieldBoxXLeft = 0, FFieldBoxXRight = 0;
    QString FIPRadeveServer;
    QString FIPDataReceiver;
    QString FIPControlePC;
    std::int32_t FFieldID = 0;
    std::int32_t FNumberOfBaseStations = 0;
    TyufMeasurementSystemType FSystemType = mstPremium;
    bool FPosiStageNetEnabled = false, FGameOnEnabled = false, FStoreLiveData = false, FSCGEnabled = false;
    bool FModified = false;
    QString FEPCHUB;
    QString FJEPPathLinux;
    bool FNokiaEnabled = false;
    std::int32_t FJEPPort = 1135;
    std::int32_t FMeasurementBoxXRight = 0, FMeasurementBoxYBottom = 0, FMeasurementBoxXLeft = 0,
                 FMeasurementBoxYTop = 0;
    double FFieldTransposeRotation = 0;
    std::int32_t FFieldTransposeXinMM = 0, FFieldTransposeYinMM = 0;
    double FRoamingTransposeRotation = 0;
    std::int32_t FRoamingTransposeXinMM = 0, FRoamingTransposeYinMM = 0;
    double FGPSZeroPointLon = 0, FGPSZeroPointLat = 0, FGPSPointPosXLon = 0, FGPSPointPosXLat = 0,
           FGPSPointNegXLon = 0, FGPSPointNegXLat = 0;
    double FGPSFieldAngle = 0;
    double FLatDeg_M = 0, FLongDeg_M = 0;
    std::int32_t FUDPListenPort = 70;
    TjepDataProtocol FJEPDataProtocol = dtpLongDataFormat;
    bool FQualogyEnabled = false, FAMQPEnabled = false;
    QString FZXYPassword, FZXYUsername;
    std::int32_t FZXYDataPort = 7049, FZXYControlPort = 1818;
    QString FZXYServerIPAddress = QStringLiteral("10.19.0.2");
    std::int32_t FSTSPDataPort = 40013;
    QString FSTSPServerIPAddress;
};

} // namespace yuf
