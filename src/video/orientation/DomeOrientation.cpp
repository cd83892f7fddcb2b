/*
 * Finds out how a dome camera is mounted by comparing where targets really are with where the
 * camera says it looks. Focus() fills a grid row with a target's position and the camera's
 * reading, Calculate() derives the pan offset and the vertical axis from the first two rows, and
 * Store() writes them to the camera settings. Goto() drives the camera to a target with the
 * settings in force. SetSettings() must come first, as it names the readings file and loads the
 * grid from it. FGridGeneration changes whenever rows may have moved, which lets late camera
 * answers be dropped.
 */
#include "video/orientation/DomeOrientation.h"

#include "measurement/antennas/AntennaList.h"
#include "shared/camera/CameraSettings.h"
#include "shared/db/Database.h"
#include "shared/geometry/Geometry.h"
#include "shared/ini/IniFile.h"
#include "shared/types/MathSupport.h"
#include "shared/ui/UserInteraction.h"

#include <QDir>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace yuf {

namespace {

constexpr char cGeneral[] = "GENERAL";
constexpr int cMaxRows = 1000; // a readings file asking for more is cut there

double toDeg(double aRad) { return aRad * 180 / cPi; }
double toRad(double aDeg) { return aDeg * cPi / 180; }

// Nearest integer, halves to even.
double roundEven(double v) { return std::nearbyint(v); }

// The range is checked after rounding and before the cast, because casting a double outside the
// 32-bit range is undefined. NaN and infinity give no value.
std::optional<std::int32_t> toInt32(double v)
{
    const double r = roundEven(v);
    if (!std::isfinite(r) || r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

// 15 significant digits let a decimal value pass through the readings file without visible change.
QString number(double v) { return QString::number(v, 'g', 15); }

} // namespace

// Gives the direction from the camera to a point in radians. Pan is 0 along +X and grows towards
// +Y. Tilt is the angle to the axis (aVertX, aVertY, 1000), where Z counts downwards: with both at
// 0, a point at camera height has tilt 90 degrees and a steeper look down has less. Returns false
// with both angles 0 when the point is no more than 10 mm away horizontally, where pan has no
// meaning.
bool CalculatePanTilt(const RyufPoint3& aCamera, const RyufPoint3& aPoint, std::int32_t aVertX, std::int32_t aVertY,
                      double& aPan, double& aTilt)
{
    aPan = 0;
    aTilt = 0;
    // Widened first, since the difference of two 32-bit coordinates may not fit into 32 bits.
    const std::int64_t dx = std::int64_t(aPoint.X) - aCamera.X;
    const std::int64_t dy = std::int64_t(aPoint.Y) - aCamera.Y;
    const double d = std::floor(std::hypot(static_cast<float>(dx), static_cast<float>(dy)));
    if (!(d > 10))
        return false;
    // A float holds whole numbers exactly only up to 16777216, so d can come out slightly below
    // |dx|; the clamp keeps acos from returning NaN then.
    aPan = std::acos(std::clamp(static_cast<double>(dx) / d, -1.0, 1.0));
    // acos covers only half a turn. For dx = 0 and dy = -1000 it gives 90 degrees, which is
    // mirrored to 270.
    if (aPoint.Y < aCamera.Y)
        aPan = c2Pi - aPan;
    aTilt = AngleBetweenVectors(RyufVectorRec{dx, dy, std::int64_t(aCamera.Z) - aPoint.Z},
                                RyufVectorRec{aVertX, aVertY, 1000});
    return true;
}

RyufVector3 CalculateCrossProduct(const RyufVector3& a, const RyufVector3& b)
{
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

const std::vector<QString>& TyufDomeOrientationModel::ColumnNames()
{
    // These names are the keys in the readings file, and LoadGridValues() and StoreGridValues()
    // address them by index. Renaming one loses stored cells; reordering mixes up the columns.
    static const std::vector<QString> names = {
        QStringLiteral("colTransponder"), QStringLiteral("colGoTo"),   QStringLiteral("colFocused"),
        QStringLiteral("colTPx"),         QStringLiteral("colTPY"),    QStringLiteral("colTPz"),
        QStringLiteral("colCamPan"),      QStringLiteral("colCamTilt"), QStringLiteral("colCamZoom"),
        QStringLiteral("colPanOffset")};
    return names;
}

TyufDomeOrientationModel::TyufDomeOrientationModel(QObject* anOwner) : QObject(anOwner)
{
    // Two empty rows, the fewest that Calculate() accepts.
    FRows.resize(2);
}

void TyufDomeOrientationModel::error(const QString& aText) const
{
    UserInteraction().ShowMessage(umkError, aText);
}

// The settings pointer is kept and later written by Store(), so the object must outlive its use
// here. Each camera index has its own readings file, with 0 used when there are no settings.
void TyufDomeOrientationModel::SetSettings(TyufCameraSetting* aSettings, const QString& aConfigFolder)
{
    FSettings = aSettings;
    FFileNamePoints = QDir(aConfigFolder).filePath(QStringLiteral("StoredPoints_Cam") +
                                                   QString::number(aSettings ? aSettings->CameraIndex() : 0) +
                                                   QStringLiteral(".ini"));
    LoadGridValues();
}

void TyufDomeOrientationModel::SetCallBack(IyufDomeOrientaionCallBacks* aCallBack)
{
    FCallBack = aCallBack;
    FBSPos.clear();
    // The base station positions are copied once, here; later changes show only after another
    // SetCallBack().
    if (FCallBack)
        FCallBack->GetBaseStationsPos(0, FBSPos);
    FillTransponderColumn();
    emit Changed();
}

void TyufDomeOrientationModel::FillTransponderColumn()
{
    FChoices.clear();
    // The captions are set before the callback is checked, so they are right even while there is
    // nothing to choose from.
    if (FUseBaseStations) {
        FTransponderCaption = QStringLiteral("Basestation");
        FHeightCaption = QStringLiteral("BS height offset");
    } else {
        FTransponderCaption = QStringLiteral("Transponder");
        FHeightCaption = QStringLiteral("Transponde height");
    }
    if (!FCallBack)
        return;
    if (FUseBaseStations) {
        for (std::size_t i = 0; i < FBSPos.size(); ++i) {
            // The time stamp field serves as a two-part number in the label: 1203 at the first
            // station shows as "BS1 (12-3)". The choice value is the index plus one, which leaves
            // 0 to mean nothing chosen.
            const std::int32_t t = FBSPos[i].TimeStampInMS;
            FChoices.emplace_back(std::int32_t(i + 1), QStringLiteral("BS%1 (%2-%3)").arg(i + 1).arg(t / 100).arg(t % 100));
        }
        return;
    }
    TyufAntennaList* list = FCallBack->GetAntennaList();
    if (!list)
        return;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        const TyufAntennaData* a = list->GetItems(i);
        if (a && a->Enabled() != 0)
            FChoices.emplace_back(a->AntennaID(), a->VestID());
    }
}

// ---- grid and edits ------------------------------------------------------------------------------

void TyufDomeOrientationModel::SetTransponder(int aRow, std::optional<std::int32_t> aValue)
{
    Row(aRow).Transponder = aValue;
    emit Changed();
}

void TyufDomeOrientationModel::InsertRow(int anIndex)
{
    // An index below 0 inserts at the front and one past the end appends.
    const auto at = std::clamp<std::ptrdiff_t>(anIndex, 0, std::ptrdiff_t(FRows.size()));
    FRows.insert(FRows.begin() + at, RyufOrientationRow{});
    // A pending Focus() answer knows its row only by number, which may now belong to another row.
    ++FGridGeneration;
    emit Changed();
}

void TyufDomeOrientationModel::ClearGrid()
{
    FRows.assign(2, RyufOrientationRow{});
    ++FGridGeneration;
    emit Changed();
}

void TyufDomeOrientationModel::SetHeight(double aMetres)
{
    // The height is in metres; NaN or infinity would spoil every later target, so it becomes 0.
    FHeight = std::isfinite(aMetres) ? aMetres : 0;
    emit Changed();
}

void TyufDomeOrientationModel::SetUseBaseStations(bool aValue)
{
    FUseBaseStations = aValue;
    FillTransponderColumn();
    emit Changed();
}

RyufPoint3 TyufDomeOrientationModel::cameraPosition() const
{
    return FSettings ? RyufPoint3{FSettings->PosXinMM(), FSettings->PosYinMM(), FSettings->PosZinMM()} : RyufPoint3{};
}

// Looks up the chosen target in mm and adds the height offset. Failures are reported here, so
// callers simply return. aGoto changes only the wording of one message.
std::optional<RyufPoint3> TyufDomeOrientationModel::targetPosition(std::int32_t aChoice, bool aGoto)
{
    RyufPoint3 p;
    if (FUseBaseStations) {
        if (aChoice <= 0 || std::size_t(aChoice) > FBSPos.size()) {
            error(aGoto ? QStringLiteral("There is no BS selected") : QStringLiteral("There is no Transponder selected"));
            return std::nullopt;
        }
        const RyufPositionRec& b = FBSPos[std::size_t(aChoice - 1)];
        p = {b.XinMM, b.YinMM, b.ZinMM};
    } else {
        TyufAntennaList* list = FCallBack ? FCallBack->GetAntennaList() : nullptr;
        // The range is checked before narrowing to 16 bits; 65537 would otherwise turn into
        // antenna 1.
        const RyufPositionRec r = list && aChoice > 0 && aChoice <= 0xFFFF
                                      ? list->LastKnownPos(static_cast<std::uint16_t>(aChoice))
                                      : RyufPositionRec{};
        if (!r.Valid) {
            error(QStringLiteral("Transponder ") + QString::number(aChoice) +
                  QStringLiteral(" does not return a valid position"));
            return std::nullopt;
        }
        p = {r.XinMM, r.YinMM, r.ZinMM};
    }
    // Added up in double and clamped, so a huge height cannot overflow the coordinate. A height of
    // 1.25 adds 1250.
    p.Z = static_cast<std::int32_t>(std::clamp<double>(p.Z + roundEven(FHeight * 1000), -2.0e9, 2.0e9));
    return p;
}

// ---- buttons -------------------------------------------------------------------------------------

void TyufDomeOrientationModel::Focus(int aRow)
{
    RyufOrientationRow& row = Row(aRow);
    const std::int32_t n = row.Transponder.value_or(0);
    // A negative number becomes huge as std::size_t and is refused along with those past the end.
    if (n == 0 || (FUseBaseStations && std::size_t(n) > FBSPos.size())) {
        error(QStringLiteral("There is no Transponder selected"));
        return;
    }
    if (!FCallBack)
        return;
    const std::optional<RyufPoint3> target = targetPosition(n, false);
    if (!target)
        return;
    // The target goes into the row at once, while the camera cells and the focused mark wait for
    // the answer.
    row.TPX = target->X;
    row.TPY = target->Y;
    row.TPZ = target->Z;
    emit Changed();

    const std::uint32_t generation = FGridGeneration;
    // The answer may come after the model is gone or the grid has changed; QPointer and the
    // generation cover both. The target is captured by value, so the offset is worked out against
    // the position at the time of the request, even if the athlete has moved since.
    FCallBack->GetPTZPosition([self = QPointer<TyufDomeOrientationModel>(this), aRow, generation,
                               target = *target](bool anOK, double aPan, double aTilt, double aZoom) {
        if (!self || self->FGridGeneration != generation || aRow >= int(self->FRows.size()))
            return;
        if (!anOK) {
            self->error(QStringLiteral("Camera does not return a valid position"));
            return;
        }
        RyufOrientationRow& r = self->Row(aRow);
        const TyufCameraSetting* s = self->FSettings;
        // The position reported contains the offsets of the settings. They are taken out so that
        // the row holds the raw reading, independent of an earlier calibration: 5 degrees with an
        // offset of 20 gives -15, thus 345.
        double camPan = aPan - toRad(s ? s->PanOffset() : 0);
        if (camPan < 0)
            camPan += c2Pi;
        const double camTilt = aTilt - toRad(s ? s->TiltOffset() : 0);
        r.CamPan = toDeg(camPan);
        r.CamTilt = toDeg(camTilt);
        r.CamZoom = aZoom;
        double calcPan = 0, calcTilt = 0;
        // The axis is taken as plumb here because the true one is not known yet.
        CalculatePanTilt(self->cameraPosition(), target, 0, 0, calcPan, calcTilt);
        // A calculated pan of 10 degrees against a reading of 345 gives -335, which becomes an
        // offset of 25. It is then rounded to a tenth of a degree.
        double offset = calcPan - camPan;
        if (offset < 0)
            offset += c2Pi;
        r.PanOffset = std::floor(toDeg(offset) * 10 + 0.5) / 10;
        r.Focused = true;
        emit self->Changed();
    });
}

// Moves the camera to the row's target with the zoom read at focusing, hence the demand for a zoom
// first. Pan and tilt are computed anew from the target's present position.
void TyufDomeOrientationModel::Goto(int aRow)
{
    const RyufOrientationRow& row = Row(aRow);
    if (!row.CamZoom) {
        error(QStringLiteral("\"Cam Zoom\" is empty in row ") + QString::number(aRow + 1));
        return;
    }
    const double zoom = *row.CamZoom;
    const std::int32_t n = row.Transponder.value_or(0);
    if (FUseBaseStations && (n == 0 || std::size_t(n) > FBSPos.size())) {
        error(QStringLiteral("There is no BS selected"));
        return;
    }
    if (!FUseBaseStations && n == 0) {
        error(QStringLiteral("There is no Transponder selected"));
        return;
    }
    if (!FCallBack)
        return;
    const std::optional<RyufPoint3> target = targetPosition(n, true);
    if (!target || !FSettings)
        return;
    double pan = 0, tilt = 0;
    // The axis comes from the settings, so a result of Calculate() takes effect here only after
    // Store(). A target within 10 mm horizontally sends no command.
    if (CalculatePanTilt(cameraPosition(), *target, FSettings->VertAngleX(), FSettings->VertAngleY(), pan, tilt))
        FCallBack->SetPTZPosition(pan, tilt, zoom);
}

// Returns true when the calculation went through, which does not yet mean that the result may be
// stored; FStoreEnabled tells that.
bool TyufDomeOrientationModel::Calculate()
{
    // All rows must be chosen and focused, including those beyond the two that determine the
    // result.
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const RyufOrientationRow& r = FRows[i];
        if (!r.Transponder) {
            error(QStringLiteral("No transponder is selected in row ") + QString::number(i + 1));
            return false;
        }
        if (!r.Focused) {
            error(QStringLiteral("Transponder %1 is not focused in row %2").arg(*r.Transponder).arg(i + 1));
            return false;
        }
    }
    if (FRows.size() < 2) {
        error(QStringLiteral("Two focused rows are needed"));
        return false;
    }
    // Saved before the calculation, so the readings are kept even if it fails.
    StoreGridValues();

    const RyufPoint3 cam = cameraPosition();
    // Writes the row's pan offset and, if aV is given, a vector lying in the dome's own horizontal
    // plane at the target's bearing.
    const auto rowOffset = [&](std::size_t i, RyufVector3* aV) -> bool {
        RyufOrientationRow& r = FRows[i];
        if (!r.TPX || !r.TPY || !r.TPZ || !r.CamPan || !r.CamTilt) {
            error(QStringLiteral("Row %1 holds an empty position or camera reading").arg(i + 1));
            return false;
        }
        const RyufPoint3 p{*r.TPX, *r.TPY, toInt32(*r.TPZ).value_or(0)};
        double pan = 0, tilt = 0;
        CalculatePanTilt(cam, p, 0, 0, pan, tilt);
        double offset = toDeg(pan) - *r.CamPan;
        if (offset < 0)
            offset += 360;
        r.PanOffset = offset;
        if (aV) {
            // The difference between read and plumb tilt is how far the dome leans at this
            // bearing. Reading 62 degrees where 60 is calculated, at 10000 mm distance, gives a Z
            // of tan(2 degrees) * 10000 = 349, counted downwards.
            const double e = toRad(*r.CamTilt - toDeg(tilt));
            const double dx = double(p.X) - cam.X, dy = double(p.Y) - cam.Y;
            *aV = {dx, dy, std::tan(e) * std::hypot(dx, dy)};
        }
        return true;
    };

    RyufVector3 v0, v1;
    if (!rowOffset(0, &v0) || !rowOffset(1, &v1))
        return false;
    // The first row alone sets the offset, to a tenth of a degree; the second serves below to
    // check it.
    FPanOffset = roundEven(*FRows[0].PanOffset * 10) / 10;

    // Both vectors lie in the dome's horizontal plane, so their cross product is its axis. It is
    // scaled to Z = 1000, the form CalculatePanTilt() expects, which also cancels the sign that
    // the order of the rows gives it. For (10000, 0, 349) and (0, 10000, 0) the result is -35 and
    // 0.
    const RyufVector3 n = CalculateCrossProduct(v0, v1);
    const std::optional<std::int32_t> vx = n.Z != 0 ? toInt32(n.X * 1000 / n.Z) : std::nullopt;
    const std::optional<std::int32_t> vy = n.Z != 0 ? toInt32(n.Y * 1000 / n.Z) : std::nullopt;
    if (!vx || !vy) {
        // FVertX and FVertY may still hold an earlier result, which must not be stored together
        // with the new pan offset.
        FStoreEnabled = false;
        emit Changed();
        error(QStringLiteral("The vertical axis cannot be calculated: the two transponders lie in one vertical "
                             "plane with the camera"));
        return false;
    }
    FVertX = vx;
    FVertY = vy;

    const RyufOrientationRow& r0 = FRows[0];
    double pan = 0, tilt = 0;
    // Cross-check: with the new axis, the calculated tilt of the first row must match its reading
    // to the whole degree, or storing stays disabled.
    CalculatePanTilt(cam, RyufPoint3{*r0.TPX, *r0.TPY, toInt32(*r0.TPZ).value_or(0)}, *vx, *vy, pan, tilt);
    FStoreEnabled = roundEven(toDeg(tilt)) == roundEven(*r0.CamTilt);

    const float diff = std::fabs(static_cast<float>(*FRows[0].PanOffset) - static_cast<float>(*FRows[1].PanOffset));
    // Offsets more than one degree apart mean that the two readings contradict each other. The
    // negated comparison makes NaN count as a contradiction as well.
    FHintRed = !(diff <= 1.0f);
    if (FHintRed)
        FStoreEnabled = false;

    // Further rows only get their offset refreshed for display. Incomplete ones are passed over
    // here, since rowOffset() would raise a message for them.
    for (std::size_t i = 2; i < FRows.size(); ++i)
        if (FRows[i].TPX && FRows[i].TPY && FRows[i].TPZ && FRows[i].CamPan && FRows[i].CamTilt)
            rowOffset(i, nullptr);
    emit Changed();
    return true;
}

bool TyufDomeOrientationModel::Store()
{
    if (!FSettings || !FStoreEnabled || !FPanOffset || !FVertX || !FVertY)
        return false;
    // The database is looked up before the settings are touched, so without one they stay as they
    // were.
    TyufDatabase* database = gDatabaseManager ? gDatabaseManager->Database(dbctServer) : nullptr;
    if (!database) {
        error(QStringLiteral("The camera settings cannot be stored: no server database"));
        return false;
    }
    // SaveCamera() is given the settings object itself, so the new values go in first; they remain
    // there if saving throws.
    FSettings->SetVertAngleX(*FVertX);
    FSettings->SetVertAngleY(*FVertY);
    FSettings->SetPanOffset(*FPanOffset);
    try {
        TyufCamerasSettings::SaveCamera(*FSettings, *database);
    } catch (const std::exception& e) {
        error(QStringLiteral("The camera settings cannot be stored: ") + QString::fromUtf8(e.what()));
        return false;
    }
    // Reported only after a successful save.
    if (FCallBack)
        FCallBack->SettingsSaved();
    return true;
}

// ---- the readings file ---------------------------------------------------------------------------

void TyufDomeOrientationModel::LoadGridValues()
{
    IniFile ini;
    try {
        ini.load(FFileNamePoints);
    } catch (const EIniError& e) {
        // Loading goes on after the message, and keys that are not found take the defaults given
        // below.
        error(QStringLiteral("The stored readings cannot be read: ") + QString::fromUtf8(e.what()));
    }
    const QString general = QLatin1String(cGeneral);
    // The file holds whole millimetres: 1250 is read as 1.25 metres.
    FHeight = ini.readInteger(general, QStringLiteral("Height Offset"), 0) / 1000.0;
    FUseBaseStations = ini.readBool(general, QStringLiteral("USE_BS"), false);
    // Must follow the line above, as the choices and captions depend on FUseBaseStations.
    FillTransponderColumn();
    // A negative count becomes 0, and the grid is filled up to two rows at the end.
    const int count = std::clamp(ini.readInteger(general, QStringLiteral("RecordCount"), 0), 0, cMaxRows);
    FRows.assign(std::size_t(count), RyufOrientationRow{});
    const auto& names = ColumnNames();
    for (int i = 0; i < count; ++i) {
        const QString section = QStringLiteral("Record") + QString::number(i);
        RyufOrientationRow& r = FRows[std::size_t(i)];
        const auto text = [&](std::size_t column) { return ini.readString(section, names[column]).trimmed(); };
        // A cell stays unset unless its whole text is a number, so cells stored as empty come back
        // as empty instead of 0.
        const auto integer = [&](std::size_t column, std::optional<std::int32_t>& cell) {
            bool ok = false;
            const int v = text(column).toInt(&ok);
            if (ok)
                cell = v;
        };
        const auto decimal = [&](std::size_t column, std::optional<double>& cell) {
            bool ok = false;
            const double v = text(column).toDouble(&ok);
            if (ok && std::isfinite(v))
                cell = v;
        };
        integer(0, r.Transponder);
        // Lower-cased because StoreGridValues() writes "True" and "False".
        const QString focused = text(2).toLower();
        r.Focused = focused == QLatin1String("true") || focused == QLatin1String("1");
        integer(3, r.TPX);
        integer(4, r.TPY);
        decimal(5, r.TPZ);
        decimal(6, r.CamPan);
        decimal(7, r.CamTilt);
        decimal(8, r.CamZoom);
        decimal(9, r.PanOffset);
    }
    if (FRows.size() < 2)
        FRows.resize(2);
    // The rows have been replaced, so a pending Focus() answer must no longer land in them.
    ++FGridGeneration;
    emit Changed();
}

void TyufDomeOrientationModel::StoreGridValues() const
{
    IniFile ini;
    ini.setFileName(FFileNamePoints);
    const QString general = QLatin1String(cGeneral);
    // Written without an exponent: the default format would turn 1250000 into "1.25e+06", which is
    // no integer text to read back.
    ini.writeString(general, QStringLiteral("Height Offset"), QString::number(roundEven(FHeight * 1000), 'f', 0));
    ini.writeString(general, QStringLiteral("USE_BS"), FUseBaseStations ? QStringLiteral("1") : QStringLiteral("0"));
    ini.writeString(general, QStringLiteral("RecordCount"), QString::number(FRows.size()));
    const auto& names = ColumnNames();
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const RyufOrientationRow& r = FRows[i];
        const QString section = QStringLiteral("Record") + QString::number(i);
        const auto integer = [](const std::optional<std::int32_t>& v) { return v ? QString::number(*v) : QString(); };
        const auto decimal = [](const std::optional<double>& v) { return v ? number(*v) : QString(); };
        // Must match ColumnNames() in order and length, because the loop below runs over the
        // names. The second entry, the go-to column, holds no data and is stored empty.
        const QString values[] = {integer(r.Transponder), QString(),
                                  r.Focused ? QStringLiteral("True") : QStringLiteral("False"),
                                  integer(r.TPX),      integer(r.TPY),      decimal(r.TPZ),
                                  decimal(r.CamPan),   decimal(r.CamTilt),  decimal(r.CamZoom),
                                  decimal(r.PanOffset)};
        for (std::size_t c = 0; c < names.size(); ++c)
            ini.writeString(section, names[c], values[c]);
    }
    try {
        ini.save();
    } catch (const EIniError& e) {
        // A failed save is only reported, so Calculate() carries on with the readings in memory.
        error(QStringLiteral("The readings cannot be stored: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace yuf
