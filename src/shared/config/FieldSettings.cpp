/*
 * Keeps the settings of one field and converts positions between coordinate frames.
 * InitiateGPSOrientation derives degrees per metre and the field's angle from the GPS points;
 * GPStoMetric needs these results, so the derivation must run first and again after the points
 * change. Transposition and RoamingTransposition feed two separate sets of turn and shift into the
 * same Apply and Revert code. Enabled ball-tracking servers are held as IDs and looked up in the
 * server configuration, while power controls are held as name=state entries with a quoted text
 * form.
 */
#include "shared/config/FieldSettings.h"

#include "shared/config/BallTrackingServer.h"
#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/types/MathSupport.h"

#include <cmath>

namespace yuf {

using namespace cfg;

namespace {
// The conversions treat the earth as a sphere: one degree of latitude is 40030173.59 / 360, about
// 111195 m.
constexpr double cEarthCircumferenceM = 40030173.59204114;
constexpr double cHalfEarthCircumferenceM = 20015086.79602057;
constexpr double cLatDegPerM = 8.993216059187306e-6; // 360 / cEarthCircumferenceM
} // namespace

std::int32_t JEPDataSize(TjepDataProtocol protocol)
{
    // Switching on the integer lets a value outside the enumeration reach the default, which gives
    // 56.
    switch (static_cast<int>(protocol)) {
    case dtpDisabled: return 0;
    case dtpShortDataformat: return 24;
    case dtpMiddleDataFormat: return 56;
    case dtpLongDataFormat: return 304;
    case dtpDebugDataFormat: return 368;
    case dtpOldShortDataformat: return 56;
    default: return 56;
    }
}

void TyufTransposition::Apply(std::int32_t& x, std::int32_t& y) const
{
    // The point (0, 0) is neither turned nor shifted. With no rotation and a shift of 1000 in X,
    // (1, 0) becomes (1001, 0) while (0, 0) stays.
    if (x == 0 && y == 0)
        return;
    RotateRAD(Rotation, x, y);
    x += XinMM;
    y += YinMM;
}

void TyufTransposition::Revert(std::int32_t& x, std::int32_t& y) const
{
    // Takes the steps of Apply in reverse order. Turning back before removing the shift would turn
    // the shift as well.
    x -= XinMM;
    y -= YinMM;
    RotateRAD(-Rotation, x, y);
}

TyufFieldSettings::TyufFieldSettings() = default;

// Leaves the object marked modified even when all values are equal, because the transposition
// setters raise the flag without comparing. The roaming transposition and the results of
// InitiateGPSOrientation are not copied, so that method has to run on the target before
// GPStoMetric.
bool TyufFieldSettings::Assign(const TyufFieldSettings& s)
{
    FEnabledCameras = s.FEnabledCameras;
    SetRadeveSettingsDirectory(s.FRadeveSettingsDirectory);
    SetFieldName(s.FFieldName);
    FFieldID = s.FFieldID;
    SetEnabledPowerControls(s.GetEnabledPowerControls());
    FFieldBoxXLeft = s.FFieldBoxXLeft;
    FFieldBoxYBottom = s.FFieldBoxYBottom;
    FFieldBoxXRight = s.FFieldBoxXRight;
    FFieldBoxYTop = s.FFieldBoxYTop;
    FMeasurementBoxXLeft = s.FMeasurementBoxXLeft;
    FMeasurementBoxYBottom = s.FMeasurementBoxYBottom;
    FMeasurementBoxXRight = s.FMeasurementBoxXRight;
    FMeasurementBoxYTop = s.FMeasurementBoxYTop;
    FGPSZeroPointLat = s.FGPSZeroPointLat;
    FGPSZeroPointLon = s.FGPSZeroPointLon;
    FGPSPointNegXLat = s.FGPSPointNegXLat;
    FGPSPointNegXLon = s.FGPSPointNegXLon;
    FGPSPointPosXLat = s.FGPSPointPosXLat;
    FGPSPointPosXLon = s.FGPSPointPosXLon;
    SetFieldTransposeXinMM(s.FFieldTransposeXinMM);
    SetFieldTransposeYinMM(s.FFieldTransposeYinMM);
    FFieldTransposeRotation = s.FFieldTransposeRotation;
    FUDPListenPort = s.FUDPListenPort;
    FJEPDataProtocol = s.FJEPDataProtocol;
    FZXYUsername = s.FZXYUsername;
    FZXYPassword = s.FZXYPassword;
    FZXYServerIPAddress = s.FZXYServerIPAddress;
    FZXYControlPort = s.FZXYControlPort;
    FZXYDataPort = s.FZXYDataPort;
    FSTSPServerIPAddress = s.FSTSPServerIPAddress;
    FSTSPDataPort = s.FSTSPDataPort;
    FIPRadeveServer = s.FIPRadeveServer;
    FIPDataReceiver = s.FIPDataReceiver;
    FIPControlePC = s.FIPControlePC;
    FJEPPort = s.FJEPPort;
    FJEPPathLinux = s.FJEPPathLinux;
    FNumberOfBaseStations = s.FNumberOfBaseStations;
    FSystemType = s.FSystemType;
    FStoreLiveData = s.FStoreLiveData;
    FPosiStageNetEnabled = s.FPosiStageNetEnabled;
    FGameOnEnabled = s.FGameOnEnabled;
    FNokiaEnabled = s.FNokiaEnabled;
    FSCGEnabled = s.FSCGEnabled;
    FQualogyEnabled = s.FQualogyEnabled;
    FAMQPEnabled = s.FAMQPEnabled;
    FEPCHUB = s.FEPCHUB;
    // EnableBTS only adds, so the old IDs have to go first.
    ClearBTS();
    for (std::uint8_t id : s.FEnabledBTSIds)
        EnableBTS(id);
    return true;
}

void TyufFieldSettings::SetFieldName(const QString& v)
{
    if (v != FFieldName) {
        FFieldName = v;
        FModified = true;
    }
}

void TyufFieldSettings::SetRadeveSettingsDirectory(const QString& v)
{
    // Empty stays empty, since appending a delimiter would turn it into "/".
    FRadeveSettingsDirectory = v.isEmpty() ? v : IncludeTrailingPathDelimiter(v);
}

void TyufFieldSettings::EnableBTS(std::uint8_t id)
{
    // EnabledBTSID returns 0 for a position out of range, so 0 is kept out of the list. Duplicates
    // are dropped too, and the order of enabling is preserved.
    if (id == 0)
        return;
    for (std::uint8_t e : FEnabledBTSIds)
        if (e == id)
            return;
    FEnabledBTSIds.push_back(id);
}

std::uint8_t TyufFieldSettings::EnabledBTSID(std::int32_t position) const
{
    if (position < 0 || position >= EnabledBTSIDCount())
        return 0;
    return FEnabledBTSIds[static_cast<std::size_t>(position)];
}

TyufSetOfByte TyufFieldSettings::GetEnabledBTSIds() const
{
    TyufSetOfByte set;
    for (std::uint8_t id : FEnabledBTSIds)
        set.include(id);
    return set;
}

TyufBallTrackingServer* TyufFieldSettings::GetBallTrackingServer(std::int32_t position) const
{
    // The owning configuration is preferred over the program-wide one. The position counts through
    // the enabled IDs and is not itself an ID.
    const TyufServerConfig* config = FOwner ? FOwner : ServerConfig();
    if (!config || position < 0 || position >= EnabledBTSIDCount())
        return nullptr;
    return config->BallTrackingServerByID(EnabledBTSID(position));
}

// Entries A=1 and B=0 give 'A=1;B=0'. A quote inside an entry is doubled, so that
// SetEnabledPowerControls does not take it for the closing one.
QString TyufFieldSettings::GetEnabledPowerControls() const
{
    QString joined = FEnabledPowerControls.join(QLatin1Char(';'));
    joined.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + joined + QLatin1Char('\'');
}

void TyufFieldSettings::SetEnabledPowerControls(const QString& text)
{
    FEnabledPowerControls.clear();
    QString t = text;
    if (t.startsWith(QLatin1Char('\''))) {
        // One level of single quotes: up to the closing quote, doubled quotes read as one. A text
        // without a closing quote is taken as it is.
        QString inner;
        bool closed = false;
        // For 'A''B=1' the doubled quote adds one quote and the index skips its twin, giving
        // A'B=1. Text after the closing quote is dropped.
        for (qsizetype i = 1; i < t.size(); ++i) {
            if (t[i] == QLatin1Char('\'')) {
                if (i + 1 < t.size() && t[i + 1] == QLatin1Char('\'')) {
                    inner += QLatin1Char('\'');
                    ++i;
                    continue;
                }
                closed = true;
                break;
            }
            inner += t[i];
        }
        if (closed)
            t = inner;
    }
    // Splitting an empty text would yield one empty piece and so an entry "=1"; the '' of an empty
    // list ends here instead.
    if (t.trimmed().isEmpty())
        return;
    const QStringList pieces = t.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (QString piece : pieces) {
        // A bare name gets state 1: "A;B=0" becomes A=1 and B=0.
        if (!piece.contains(QLatin1Char('=')))
            piece += QLatin1String("=1");
        FEnabledPowerControls << piece;
    }
}

// The first entry whose name matches, ignoring case, decides. -1 stands both for an unknown device
// and for a state that is not a whole number.
std::int32_t TyufFieldSettings::GetPowerControlState(const QString& deviceName) const
{
    for (const QString& e : FEnabledPowerControls) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? e : e.left(eq);
        if (name.compare(deviceName, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int v = (eq < 0 ? QString() : e.mid(eq + 1)).trimmed().toInt(&ok);
        return ok ? v : -1;
    }
    return -1;
}

void TyufFieldSettings::SetPowerControlState(const QString& deviceName, std::int32_t state)
{
    for (QString& e : FEnabledPowerControls) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? e : e.left(eq);
        if (name.compare(deviceName, Qt::CaseInsensitive) == 0) {
            // The stored spelling of the name survives: setting "hub" to 0 on "HUB=1" gives
            // "HUB=0".
            e = name + QLatin1Char('=') + QString::number(state);
            return;
        }
    }
    FEnabledPowerControls << deviceName + QLatin1Char('=') + QString::number(state);
}

bool TyufFieldSettings::InMeasurementBox(const RyufPositionRec& p) const
{
    // The edges belong to the box. With left and right or bottom and top swapped, no position
    // would be inside.
    return p.Valid && p.XinMM >= FMeasurementBoxXLeft && p.XinMM <= FMeasurementBoxXRight &&
           p.YinMM >= FMeasurementBoxYBottom && p.YinMM <= FMeasurementBoxYTop;
}

void TyufFieldSettings::InitiateGPSOrientation()
{
    FGPSFieldAngle = 0;
    FLatDeg_M = cLatDegPerM;
    const double c = std::cos(FGPSZeroPointLat * cPi / 180.0);
    // Degrees of longitude shrink towards the poles: at latitude 60 the cosine is 0.5, so a metre
    // spans twice as many degrees as it does in latitude.
    FLongDeg_M = checkedDiv(360.0, c * cEarthCircumferenceM);
    // dx and dy are the metres east and north from the negative-X point to the positive-X point,
    // so their direction is that of the field's X axis.
    const double dx = (FGPSPointPosXLon - FGPSPointNegXLon) * cHalfEarthCircumferenceM / 180.0 * c;
    const double dy = (FGPSPointPosXLat - FGPSPointNegXLat) * cHalfEarthCircumferenceM / 180.0;
    // atan covers only the half plane with positive dx, hence the added pi: dx = -1 and dy = 1
    // give -45 + 180 = 135 degrees. dx = 0 is handled apart to avoid the division.
    if (dx == 0.0)
        FGPSFieldAngle = dy < 0 ? -cPiHalf : cPiHalf;
    else if (dx < 0)
        FGPSFieldAngle = std::atan(dy / dx) + cPi;
    else
        FGPSFieldAngle = std::atan(dy / dx);
}

RyufPositionRec TyufFieldSettings::GPStoMetric(double latitude, double longitude) const
{
    RyufPositionRec r;
    // Without InitiateGPSOrientation both factors are 0: no position can be derived.
    if (FLongDeg_M == 0.0 || FLatDeg_M == 0.0)
        return r;
    // Degrees divided by degrees per metre give metres, and 1000 makes them millimetres: 0.001
    // degrees of latitude are about 111195 mm. The turn by the negative angle then aligns the
    // result with the field's axes.
    double x = (longitude - FGPSZeroPointLon) * 1000.0 / FLongDeg_M;
    double y = (latitude - FGPSZeroPointLat) * 1000.0 / FLatDeg_M;
    RotateRAD(-FGPSFieldAngle, x, y);
    r.XinMM = RoundInt32(x);
    r.YinMM = RoundInt32(y);
    return r;
}

// Marks the settings modified even when the value is equal, unlike SetFieldName.
void TyufFieldSettings::SetFieldTransposeXinMM(std::int32_t v)
{
    FFieldTransposeXinMM = v;
    FModified = true;
}

void TyufFieldSettings::SetFieldTransposeYinMM(std::int32_t v)
{
    FFieldTransposeYinMM = v;
    FModified = true;
}

// Leaves FModified alone, in contrast to the setters of the field transposition.
void TyufFieldSettings::SetRoamingTranspose(std::int32_t xInMM, std::int32_t yInMM, double rotation)
{
    FRoamingTransposeXinMM = xInMM;
    FRoamingTransposeYinMM = yInMM;
    FRoamingTransposeRotation = rotation;
}

void TyufFieldSettings::TransposeClear()
{
    FRoamingTransposeRotation = 0;
    FRoamingTransposeXinMM = 0;
    FRoamingTransposeYinMM = 0;
}

TyufTransposition TyufFieldSettings::Transposition() const
{
    // The values go in by position: rotation first, then X and Y.
    return {TransposeRotation(), TransposeXinMM(), TransposeYinMM()};
}

TyufTransposition TyufFieldSettings::RoamingTransposition() const
{
    return {FRoamingTransposeRotation, FRoamingTransposeXinMM, FRoamingTransposeYinMM};
}

RyufPositionRec TyufFieldSettings::TransposePos(const RyufPositionRec& position) const
{
    // Working on a copy carries the record's other members over unchanged.
    RyufPositionRec r = position;
    Transposition().Apply(r.XinMM, r.YinMM);
    return r;
}

RyufPositionRec TyufFieldSettings::TransposePosRoaming(const RyufPositionRec& position) const
{
    RyufPositionRec r = position;
    RoamingTransposition().Apply(r.XinMM, r.YinMM);
    return r;
}

// Brings a point from TransposePos back only while the transposition is still the same; after a
// turn, whole millimetres can leave a small difference.
RyufPositionRec TyufFieldSettings::RevertePos(const RyufPositionRec& position) const
{
    RyufPositionRec r = position;
    Transposition().Revert(r.XinMM, r.YinMM);
    return r;
}

} // namespace yuf
