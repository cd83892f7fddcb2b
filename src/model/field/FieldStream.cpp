// The field definition record: writer (version 27), readers of versions 1 to 27, and the field
// file that holds nothing but the record.
#include "model/field/Field.h"

#include "shared/geometry/Geometry.h"
#include "shared/stream/StreamStrings.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yuf {

namespace {

// Metres along a meridian for 180 degrees of latitude. The constant below it is 180 divided by
// this value, so the two must change together.
constexpr double cHalfCircumference = 20015086.79602057;
constexpr double cLatDegPerMetre = 8.993216059187306e-6;
// Smallest object record: type byte, empty name (4), colour (4), visible (1).
constexpr std::size_t cMinObjectRecord = 10;

// Reads a signed count and hands it to checkCount with the size of one element before the caller
// reserves memory for the list. A stream error from that check becomes an EFieldDefinitionError,
// so callers see one error type for a bad count, whether it is negative or refused by checkCount.
std::size_t readCount(BinaryReader& r, std::size_t elementSize, const char* what)
{
    const std::int32_t n = r.i32();
    if (n < 0)
        throw EFieldDefinitionError(std::string("Error reading field definition: negative ") + what + " count");
    try {
        // The cast relies on the negative test above: -1 would otherwise turn into a huge unsigned
        // count.
        return r.checkCount(static_cast<std::uint64_t>(n), elementSize, what);
    } catch (const EStreamError& e) {
        throw EFieldDefinitionError(std::string("Error reading field definition: ") + e.what());
    }
}

// True when c lies at most 1 mm from a or from b: 1000 matches the pair 999 and 5000, but 1002
// does not. The differences are taken in 64 bits because two int32 values can lie further apart
// than an int32 can hold.
bool within1mm(std::int32_t c, std::int32_t a, std::int32_t b)
{
    const auto d = [](std::int32_t p, std::int32_t q) {
        const std::int64_t v = static_cast<std::int64_t>(p) - q;
        return v < 0 ? -v : v;
    };
    return d(c, a) <= 1 || d(c, b) <= 1;
}

} // namespace

// The order of the calls is the stream layout; readFromStream must take the same values in the
// same order for the newest version. Lists go out as an int32 count followed by their elements.
void TyufField::writeToStream(BinaryWriter& w)
{
    // A field loaded from an older record takes on the newest version here, since no other layout
    // is written.
    FVersion = cFieldVersion;
    w.u16(FVersion);
    w.i32(FColor);
    w.u8(FMaterial);
    writeStringToStream(w, FCustomMaterial);
    w.i32(static_cast<std::int32_t>(FSportType));
    FMeasureBox.write(w);
    w.i32(FTransposeXinMM);
    w.i32(FTransposeYinMM);
    w.u8(FTransposeRotationdegrees);
    FOutOfBoundsBoxLeftTop.write(w);
    FOutOfBoundsBoxRightBottom.write(w);
    w.boolean(FHasTrack);
    w.u8(FTrackOrientation);
    FTrackDefinition.write(w);
    w.i32(FTrackColor);
    w.u8(FTrackMaterial);
    FTrackFinishLeft.write(w);
    FTrackFinishRight.write(w);
    w.i32(FTrackLengthInMM);
    w.i32(FTrackLeftRightRadiusInMM);
    w.boolean(FTrackTeamPursuit);
    w.f64(FPowerFactor);
    w.i32(static_cast<std::int32_t>(FLanes.size()));
    for (const auto& l : FLanes)
        l.write(w);
    w.i32(static_cast<std::int32_t>(FSectors.size()));
    for (const auto& s : FSectors)
        s.write(w);
    w.i32(static_cast<std::int32_t>(FFieldSectors.size()));
    for (const auto& s : FFieldSectors)
        s.write(w);
    w.i32(static_cast<std::int32_t>(FObjects.size()));
    for (const auto& o : FObjects) {
        // The type byte goes ahead of the object's own data because the reader needs it to create
        // the right object before that object can read the rest.
        w.u8(o->ObjectType());
        o->writeToStream(w);
    }
    FFieldBox.write(w);
    w.boolean(FDrawBorder);
    w.f64(FBorderHeight);
    // Finish lines are pointers into the object list, so they are stored by name and looked up
    // again after loading. A missing line is stored as an empty name, which the reader skips.
    writeStringToStream(w, FTrackFinishLine1 ? FTrackFinishLine1->Name() : QString());
    writeStringToStream(w, FTrackFinishLine2 ? FTrackFinishLine2->Name() : QString());
    w.f64(FFieldRotation3DViewer);
    w.f64(FGPSZeroPoint.Latitude);
    w.f64(FGPSZeroPoint.Longitude);
    w.f64(FGPSPoint1.Latitude);
    w.f64(FGPSPoint1.Longitude);
    w.f64(FGPSPoint2.Latitude);
    w.f64(FGPSPoint2.Longitude);
    w.i32(static_cast<std::int32_t>(FIcehockeyPenaltyArea));
    writeStringToStream(w, FSurface);
    // Cleared although the bytes are still only in the writer. A caller that then fails to store
    // them has to restore the flag, as SaveToFile does.
    FModified = false;
}

// Values go straight into the members as they are read, so an exception leaves those read up to
// that point in place. A value that an older version lacks mostly keeps what the field held
// before; the exceptions are set explicitly in the else branches.
void TyufField::readFromStream(BinaryReader& r)
{
    // Both pointers refer to entries of FObjects, so they are dropped before that list is cleared
    // further down.
    FTrackFinishLine1 = nullptr;
    FTrackFinishLine2 = nullptr;

    // FVersion keeps the number as stored while v drives the layout tests: a stored 30 leaves
    // FVersion at 30 and v at 27.
    FVersion = r.u16();
    // A newer record is read as the newest layout known here.
    const std::uint16_t v = std::min<std::uint16_t>(FVersion, cFieldVersion);

    FColor = r.i32();
    FMaterial = static_cast<TyufMaterialType>(r.u8());
    if (v >= cFieldVersionWithCustomMaterial)
        FCustomMaterial = readStringFromStream(r);
    if (v >= cFieldVersionWithSportType) {
        // Four bytes are stored but only the lowest one counts. The data set is told at once, so
        // field and data set agree on the sport.
        FSportType = static_cast<TyufSports>(static_cast<std::uint8_t>(r.i32() & 0xFF));
        if (FDataSet)
            FDataSet->SetSportType(FSportType);
    } else if (FDataSet) {
        // Records without a sport take it from the data set; with no data set the old value stays.
        // The choice matters again for the penalty area near the end.
        FSportType = FDataSet->SportType();
    }
    FMeasureBox = RyufFieldBox::read(r);
    if (v >= cFieldVersionWithTranspose) {
        FTransposeXinMM = r.i32();
        FTransposeYinMM = r.i32();
    }
    if (v >= cFieldVersionWithTransposeRotation)
        FTransposeRotationdegrees = r.u8();
    FOutOfBoundsBoxLeftTop = RyufFieldPosition::read(r);
    FOutOfBoundsBoxRightBottom = RyufFieldPosition::read(r);
    FHasTrack = r.boolean();
    if (v >= cFieldVersionWithTrack)
        FTrackOrientation = static_cast<TyufTrackOrientation>(r.u8());
    FTrackDefinition = RyufTrackDefinition::read(r);
    FTrackColor = r.i32();
    FTrackMaterial = static_cast<TyufMaterialType>(r.u8());
    if (v >= cFieldVersionWithTrack) {
        FTrackFinishLeft = RyufFieldPosition::read(r);
        FTrackFinishRight = RyufFieldPosition::read(r);
        FTrackLengthInMM = r.i32();
        FTrackLeftRightRadiusInMM = r.i32();
    }
    if (v >= cFieldVersionWithTeamPursuit)
        FTrackTeamPursuit = r.boolean();
    if (v >= cFieldVersionWithPowerFactor)
        FPowerFactor = r.f64();
    if (v >= cFieldVersionWithTrack) {
        // Lanes and sectors are collected in local lists and moved in when complete, so a read
        // error halfway through a list leaves the previous list whole.
        const std::size_t lanes = readCount(r, RyufLaneDef::cStreamSize, "lane");
        std::vector<RyufLaneDef> newLanes;
        newLanes.reserve(lanes);
        for (std::size_t i = 0; i < lanes; ++i)
            newLanes.push_back(RyufLaneDef::read(r));
        FLanes = std::move(newLanes);
        const std::size_t sectors = readCount(r, RyufSectorDef::cStreamSize, "sector");
        std::vector<RyufSectorDef> newSectors;
        newSectors.reserve(sectors);
        for (std::size_t i = 0; i < sectors; ++i)
            newSectors.push_back(RyufSectorDef::read(r));
        FSectors = std::move(newSectors);
    }
    // Cleared for every version, so a record from before field sectors leaves none behind.
    FFieldSectors.clear();
    if (v >= cFieldVersionWithFieldSectors) {
        const std::size_t n = readCount(r, RyufFieldSectorDef::cStreamSize, "field sector");
        FFieldSectors.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            FFieldSectors.push_back(RyufFieldSectorDef::read(r));
    }

    clearObjects();
    // Object records differ in length, so the count can only be checked against the smallest
    // possible one.
    const std::size_t objects = readCount(r, cMinObjectRecord, "object");
    for (std::size_t i = 0; i < objects; ++i) {
        const std::uint8_t code = r.u8();
        TyufFieldObject* o = createFieldObject(code, this);
        // The record holds no object length, so an unknown type cannot be skipped and the load has
        // to stop.
        if (!o)
            throw EFieldDefinitionError("Error reading field definition: Object type (" + std::to_string(code)
                                        + ") is not defined");
        o->readFromStream(r, static_cast<std::uint8_t>(v & 0xFF));
    }

    if (v >= cFieldVersionWithFieldBox)
        FFieldBox = RyufFieldBox::read(r);
    else
        FFieldBox = FMeasureBox;
    if (v >= cFieldVersionWithBorder)
        FDrawBorder = r.boolean();
    // Records without a stored height get 0.5 rather than the height the field had before.
    FBorderHeight = v >= cFieldVersionWithBorderHeight ? r.f64() : 0.5;

    // The names can only be resolved here, after the objects have been read. A name without a
    // matching line leaves the pointer null.
    if (v >= cFieldVersionWithFinishLineNames) {
        const QString name1 = readStringFromStream(r);
        const QString name2 = readStringFromStream(r);
        // Only line objects can serve as finish lines; the last match in list order wins.
        for (const auto& o : FObjects) {
            if (o->ObjectType() != fotLine)
                continue;
            if (!name1.isEmpty() && sameName(o->Name(), name1)) {
                FTrackFinishLine1 = static_cast<TyufFieldLineObject*>(o.get());
                FTrackFinishDirection1 = lcdPositiveY;
            }
            if (!name2.isEmpty() && sameName(o->Name(), name2)) {
                FTrackFinishLine2 = static_cast<TyufFieldLineObject*>(o.get());
                FTrackFinishDirection2 = lcdPositiveY;
            }
        }
    }
    // With a track whose first finish line was not found by name, the line is sought by its
    // position instead.
    if (!FHasTrack) {
        RecalculatePenaltyArea();
    } else if (!FTrackFinishLine1) {
        for (const auto& o : FObjects) {
            if (o->ObjectType() != fotLine)
                continue;
            auto* line = static_cast<TyufFieldLineObject*>(o.get());
            const auto& s = line->StartPoint();
            const auto& e = line->EndPoint();
            // Each finish coordinate may match either end of the line, so the direction in which
            // it was drawn does not matter. A finish from (5000, 0) to (9000, 0) matches a line
            // from (9001, 0) to (5000, -1).
            if (within1mm(FTrackFinishLeft.XinMM, s.XinMM, e.XinMM) && within1mm(FTrackFinishLeft.YinMM, s.YinMM, e.YinMM)
                && within1mm(FTrackFinishRight.XinMM, s.XinMM, e.XinMM)
                && within1mm(FTrackFinishRight.YinMM, s.YinMM, e.YinMM)) {
                FTrackFinishLine1 = line;
                // Here the first match in list order wins, unlike the search by name.
                break;
            }
        }
    }

    if (v == cFieldVersionWithShort3DRotation)
        r.skip(4); // an older 4-byte form of the 3-D rotation; the rotation keeps its value
    else if (v >= cFieldVersionWith3DRotation)
        FFieldRotation3DViewer = r.f64();

    if (v >= cFieldVersionWithGPSPoints) {
        FGPSZeroPoint.Latitude = r.f64();
        FGPSZeroPoint.Longitude = r.f64();
        FGPSPoint1.Latitude = r.f64();
        FGPSPoint1.Longitude = r.f64();
        FGPSPoint2.Latitude = r.f64();
        FGPSPoint2.Longitude = r.f64();
        // A degree of longitude shrinks with the cosine of the latitude. At 60 degrees the cosine
        // is 0.5, so FGPSLongDegM becomes twice FGPSLatDegM.
        const double lat0 = FGPSZeroPoint.Latitude * std::numbers::pi / 180;
        FGPSLatDegM = cLatDegPerMetre;
        FGPSLongDegM = 180 / (std::cos(lat0) * cHalfCircumference);
        // The step from point 1 to point 2 in metres, east and north, from which the rotation
        // angle follows.
        const double dx = (FGPSPoint2.Longitude - FGPSPoint1.Longitude) * cHalfCircumference / 180 * std::cos(lat0);
        const double dy = (FGPSPoint2.Latitude - FGPSPoint1.Latitude) * cHalfCircumference / 180;
        // A zero dx would divide by zero, so due north and south are set directly; coinciding
        // points count as north. Because atan covers only the eastern half, pi is added for
        // western directions: dx = -10 and dy = 10 give -pi/4 + pi = 3pi/4.
        if (dx == 0)
            FGPSRotation = dy < 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
        else if (dx < 0)
            FGPSRotation = std::atan(dy / dx) + std::numbers::pi;
        else
            FGPSRotation = std::atan(dy / dx);
    } else {
        // Without reference points both axes use the latitude scale and the field is not turned.
        FGPSLatDegM = cLatDegPerMetre;
        FGPSLongDegM = cLatDegPerMetre;
        FGPSRotation = 0;
    }

    // Read for any sport, so that the surface text after it is found at the right place.
    const std::int32_t side = v >= cFieldVersionWithPenaltyAreaSide ? r.i32() : 0;
    // For ice hockey, values other than 1 and 2, including the 0 of older records, become ipaPosY.
    if (FSportType == sportIceHockey)
        FIcehockeyPenaltyArea = (side == 1 || side == 2) ? static_cast<TyufIceHockeyPenaltyArea>(side) : ipaPosY;
    else
        FIcehockeyPenaltyArea = ipaNone;

    if (v >= cFieldVersionWithSurface)
        FSurface = readStringFromStream(r);
}

// The record is built in memory first and then written through QSaveFile, which replaces the
// target only on commit. A failed save therefore leaves an existing file as it was.
void TyufField::SaveToFile(const QString& aFilename)
{
    BinaryWriter w;
    // Both values are taken before writeToStream, which changes them.
    const bool wasModified = FModified;
    const std::uint16_t oldVersion = FVersion;
    writeToStream(w);
    QSaveFile file(aFilename);
    // Puts the flag and version back and throws, so the code after a call to it runs only when
    // that step succeeded.
    const auto fail = [&](const QString& why) {
        FModified = wasModified;
        FVersion = oldVersion;
        throw std::runtime_error(QStringLiteral("Cannot write field file \"%1\": %2").arg(aFilename, why).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    const auto& bytes = w.buffer();
    if (file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()))
        != static_cast<qint64>(bytes.size()))
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
}

// Reads the whole file into memory and parses it from there. A content error is thrown again as
// the same type with the file name added, so callers can still tell the two kinds apart.
void TyufField::LoadFromFile(const QString& aFilename)
{
    QFile file(aFilename);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open field file \"%1\": %2").arg(aFilename, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    BinaryReader r(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Errors about the content name the file they came from.
    const auto named = [&aFilename](const char* what) {
        return QStringLiteral("Field file \"%1\": %2").arg(aFilename, QString::fromUtf8(what)).toStdString();
    };
    try {
        readFromStream(r);
    } catch (const EFieldDefinitionError& e) {
        throw EFieldDefinitionError(named(e.what()));
    } catch (const EStreamError& e) {
        throw EStreamError(named(e.what()));
    }
}

} // namespace yuf
