/*
 * Merges surveyed points from a comma separated file with the stations of a JEP settings file,
 * converts them to field coordinates and writes them to a new settings file or to the camera
 * settings. A row holds survey coordinates in X, Y, Z and field coordinates in X1, Y1, Z1, all in
 * metres; files and cameras take millimetres. FRows keeps the rows in load order, while FGrid
 * lists their indexes in display order. Load fills both, two orientation points tie survey to
 * field, and Transform computes the field coordinates that CreateIniFile and Cameras need for
 * surveyed rows.
 */
#include "measurement/tachymeter/TachymeterImport.h"

#include "measurement/jep/JEPSettingsFiles.h"
#include "shared/camera/CameraSettings.h"
#include "shared/clientconfig/ClientConfig.h"
#include "shared/config/ConfigFolders.h"
#include "shared/config/ServerConfig.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/stream/StreamStrings.h"
#include "shared/types/MathSupport.h"
#include "shared/ui/Translate.h"
#include "shared/ui/UserInteraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace yuf {

namespace {

// Load and CreateIniFile catch this exception and show its text to the user.
[[noreturn]] void conversionError(const QString& text, const char* kind)
{
    throw std::runtime_error(QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(kind)).toStdString());
}

std::int32_t toInteger(const QString& text)
{
    bool ok = false;
    const std::int32_t v = text.trimmed().toInt(&ok);
    if (!ok)
        conversionError(text, "integer");
    return v;
}

// A number of a file: "." as decimal separator; 0 when it is none.
double numberOr0(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

std::int32_t integerOr(const QString& text, std::int32_t otherwise)
{
    bool ok = false;
    const std::int32_t v = text.trimmed().toInt(&ok);
    return ok ? v : otherwise;
}

// Field millimetres of a grid value in metres.
std::int32_t mm(const std::optional<double>& metres)
{
    // An empty coordinate throws instead of becoming 0, so a station without a field position
    // cannot end up at the origin. A value of 12.3456 m gives 12346 mm.
    if (!metres)
        conversionError(QString(), "floating point");
    return RoundInt32(*metres * 1000);
}

QByteArray readFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()).toStdString());
    return f.readAll();
}

// Text decoded by its byte-order mark, else in the Western single-byte code page.
QString decodeText(const QByteArray& bytes)
{
    if (const std::optional<QStringConverter::Encoding> e = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*e); // the mark itself is dropped
        return decode(bytes);
    }
    return fromCP1252(bytes);
}

// Direction of the way from a to b: 0 .. 2 pi, counted from the x axis; 0 for one point.
double angleOf(double ax, double ay, double bx, double by)
{
    const double d = std::hypot(bx - ax, by - ay);
    if (d == 0)
        return 0;
    // Rounding can push the quotient just past 1, where acos gives NaN, hence the clamp. acos
    // covers only 0 to pi, so a way towards smaller y is mirrored: from (0,0) to (0,-5) acos gives
    // pi/2 and the result is 3/2 pi.
    const double a = std::acos(std::clamp((bx - ax) / d, -1.0, 1.0));
    return ay > by ? c2Pi - a : a;
}

} // namespace

TyufTachymeterImport::TyufTachymeterImport(const QString& settingsFolder, bool wireless,
                                           IyufTachymeterImportCallback* callback, TRegistryHelper* registry,
                                           const QString& fieldFolder)
    : FRadeveIniDir(settingsFolder), FWireLess(wireless), FCallback(callback),
      FRegistry(registry ? registry : gRegHelper),
      FFieldFolder(fieldFolder.isEmpty() ? ClientConfig().FieldDir() : fieldFolder)
{
    // The registry may be null even after the fallback to gRegHelper, so each access in this class
    // checks it and uses a default.
    FHubID = FRegistry ? FRegistry->ReadInteger(cRegistrySection, QStringLiteral("HUB"), 1) : 1;
    // The prompt text stands in for a file name until one is chosen; as no such file normally
    // exists, CanLoad then returns false.
    const QString noFile = tx("Select a file...");
    FTachyFile = FRegistry ? FRegistry->ReadString(cRegistrySection, QStringLiteral("TachyFile"), noFile) : noFile;
    for (const QFileInfo& f : QDir(FFieldFolder).entryInfoList({QStringLiteral("*.ifd")}, QDir::Files, QDir::Name))
        FFieldDefinitions << f.completeBaseName();
    FFieldDef = FRegistry ? FRegistry->ReadString(cRegistrySection, QStringLiteral("FieldDef"), QString()) : QString();
    readStoredPoints(FFieldDef);
}

QString TyufTachymeterImport::SettingsFileName() const
{
    return cfg::IncludeTrailingPathDelimiter(FRadeveIniDir)
           + QLatin1String(FWireLess ? cJEPSystemWlanIni : cJEPSystemIni);
}

QString TyufTachymeterImport::Caption() const { return tx("Tachymeter Import") + QStringLiteral(": ") + SettingsFileName(); }

bool TyufTachymeterImport::CanLoad() const { return QFileInfo(FTachyFile).isFile(); }

const RyufTachyRow& TyufTachymeterImport::Row(int gridRow) const
{
    // Grid rows are positions in FGrid, not in FRows. The checked at() throws for a row outside
    // the grid, and a negative one becomes a huge index and throws as well.
    return FRows.at(FGrid.at(static_cast<std::size_t>(gridRow)));
}

RyufTachyRow& TyufTachymeterImport::gridRow(int gridRow) { return FRows.at(FGrid.at(static_cast<std::size_t>(gridRow))); }

void TyufTachymeterImport::SetRowHub(int row, std::int32_t hub) { gridRow(row).HUB = hub; }
void TyufTachymeterImport::SetRowCableLength(int row, std::optional<std::int32_t> metres) { gridRow(row).CableLength = metres; }
void TyufTachymeterImport::SetRowMaster(int row, bool master) { gridRow(row).Master = master ? 1 : 0; }

void TyufTachymeterImport::sortRows()
{
    // The index list is rebuilt from scratch, so it also covers rows just added to FRows. Only
    // indexes are sorted; rows with the same key stay in load order.
    FGrid.resize(FRows.size());
    for (std::size_t i = 0; i < FGrid.size(); ++i)
        FGrid[i] = i;
    std::stable_sort(FGrid.begin(), FGrid.end(), [this](std::size_t a, std::size_t b) { return FRows[a].BS < FRows[b].BS; });
}

void TyufTachymeterImport::addRow(RyufTachyRow row)
{
    FRows.push_back(std::move(row));
    sortRows();
}

RyufTachyRow* TyufTachymeterImport::rowByID(const QString& id)
{
    // Searched from the end, so the row loaded last wins among duplicate IDs. The pointer is meant
    // for use before FRows grows again, since that may move the rows.
    for (auto it = FRows.rbegin(); it != FRows.rend(); ++it)
        if (it->ID == id)
            return &*it;
    return nullptr;
}

void TyufTachymeterImport::readStoredPoints(const QString& fieldDef)
{
    for (int n = 1; n <= 2; ++n) {
        RyufOrientationPoint& p = FPoints[n - 1];
        // Keys are built per field definition: for "Pitch" and point 1 they are "PitchOr1ID",
        // "PitchOr1xOrg", "PitchOr1yOrg" and "PitchOr1zOrg". writeStoredPoints must use the same
        // scheme. A missing coordinate reads 0, and X and Y both 0 mean "not set" to Transform.
        const QString key = fieldDef + QStringLiteral("Or%1").arg(n);
        p.ID = FRegistry ? FRegistry->ReadString(cRegistrySection, key + QStringLiteral("ID"), QString()) : QString();
        const auto coordinate = [&](const char* axis) {
            return FRegistry ? FRegistry->ReadFloat(cRegistrySection, key + QLatin1String(axis) + QStringLiteral("Org"), 0) : 0.0;
        };
        p.Field = {coordinate("x"), coordinate("y"), coordinate("z")};
    }
}

void TyufTachymeterImport::writeStoredPoints()
{
    if (!FRegistry)
        return;
    // The constructor reads this name back to restore the points of the field used last.
    FRegistry->WriteString(cRegistrySection, QStringLiteral("FieldDef"), FFieldDef);
    for (int n = 1; n <= 2; ++n) {
        const RyufOrientationPoint& p = FPoints[n - 1];
        const QString key = FFieldDef + QStringLiteral("Or%1").arg(n);
        FRegistry->WriteString(cRegistrySection, key + QStringLiteral("ID"), p.ID);
        FRegistry->WriteFloat(cRegistrySection, key + QStringLiteral("xOrg"), p.Field.X);
        FRegistry->WriteFloat(cRegistrySection, key + QStringLiteral("yOrg"), p.Field.Y);
        FRegistry->WriteFloat(cRegistrySection, key + QStringLiteral("zOrg"), p.Field.Z);
    }
}

void TyufTachymeterImport::copyPointsFromGrid()
{
    // Runs through all rows without stopping at a match, so the last of several equal IDs wins, as
    // in rowByID.
    for (RyufOrientationPoint& p : FPoints)
        for (const RyufTachyRow& r : FRows)
            if (r.ID == p.ID) {
                p.X = r.X;
                p.Y = r.Y;
                p.Z = r.Z;
            }
}

void TyufTachymeterImport::SelectFieldDefinition(const QString& name)
{
    FFieldDef = FFieldDefinitions.contains(name) ? name : QString();
    // The stored IDs must be read first, because copyPointsFromGrid looks up the survey
    // coordinates by them.
    readStoredPoints(FFieldDef);
    copyPointsFromGrid();
}

bool TyufTachymeterImport::Browse()
{
    const QString lastDir = FRegistry ? FRegistry->ReadString(cRegistrySection, QStringLiteral("LastDir"), QString()) : QString();
    const QString file = UserInteraction().OpenFileName(tx("Tachymeter file"), lastDir, tx("Comma separated files (*.csv)"));
    if (file.isEmpty())
        return false;
    if (FRegistry) {
        FRegistry->WriteString(cRegistrySection, QStringLiteral("LastDir"), QFileInfo(file).absolutePath());
        FRegistry->WriteString(cRegistrySection, QStringLiteral("TachyFile"), file);
    }
    FTachyFile = file;
    // Load shows its own errors. The true returned below says that a file was chosen, not that it
    // could be read.
    Load();
    return true;
}

bool TyufTachymeterImport::Load()
{
    try {
        // The survey comes first because loadTachymeterFile clears all rows, and loadSettingsFile
        // then adds its values to the rows with matching IDs. Without a survey file the settings
        // are merged into the rows already present.
        if (CanLoad())
            loadTachymeterFile();
        loadSettingsFile();
        return true;
    } catch (const std::exception& e) {
        UserInteraction().ShowMessage(umkError, QString::fromUtf8(e.what()));
        return false;
    }
}

void TyufTachymeterImport::loadTachymeterFile()
{
    FRows.clear();
    FGrid.clear();
    FCamerasVisible = false;
    // "\r\n" is tried first; otherwise each such line end would count as two and add an empty
    // line.
    QStringList lines = decodeText(readFile(FTachyFile)).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the end of the last line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList items = lines[i].split(QLatin1Char(','));
        // Lines with fewer than four items, such as empty ones, are skipped; items after the
        // fourth are ignored.
        if (items.size() < 4)
            continue;
        RyufTachyRow row;
        row.ID = items[0];
        row.X = numberOr0(items[1]);
        row.Y = numberOr0(items[2]);
        row.Z = numberOr0(items[3]);
        row.HUB = FHubID;
        // The ID's prefix decides the sort key: "BS12" sorts as 12. Text after "BS" or "CAM" that
        // is not a number makes toInteger throw, which ends the load with a message.
        if (row.ID.startsWith(QLatin1String("BS"))) {
            row.BS = toInteger(row.ID.mid(2, 4));
            // A surveyed station counts as master unless the settings file says otherwise.
            row.Master = 1;
        } else if (row.ID.startsWith(QLatin1String("REF"))) {
            row.BS = cReferenceSortKey;
        } else if (row.ID.startsWith(QLatin1String("CAM"))) {
            row.BS = toInteger(row.ID.mid(3, 4)) + cCameraSortKey;
            FCamerasVisible = true;
        } else {
            // Adding the line index keeps all other points in file order.
            row.BS = cOtherSortKey + static_cast<std::int32_t>(i);
        }
        // The orientation points' IDs may already be known from the registry, so they pick up
        // their survey coordinates while the rows are read.
        for (RyufOrientationPoint& p : FPoints)
            if (row.ID == p.ID) {
                p.X = row.X;
                p.Y = row.Y;
                p.Z = row.Z;
            }
        addRow(std::move(row));
    }
}

void TyufTachymeterImport::loadSettingsFile()
{
    const QString fileName = SettingsFileName();
    // Having no settings file is no error; the rows then hold just the survey.
    if (!QFileInfo(fileName).isFile())
        return;
    const QByteArray text = readFile(fileName);
    // Counts words from 1, unlike w[]: word(w, 4) is w[3].
    const auto word = [](const QStringList& w, int n) { return numberOr0(w[n - 1]); };

    for (const QStringList& w : ReadJEPSettingsSection(text, FWireLess ? QStringLiteral("Section:LANBaseStations")
                                                                       : QStringLiteral("Section:BaseStations"))) {
        std::int32_t hub = 1, port = 0, cable = 0, master = 0;
        double x = 0, y = 0, z = 0;
        // Wireless lines carry neither hub nor cable length, so these keep 1 and 0. The size
        // checks cover the highest index read, w[8] here and w[9] for wired lines.
        if (FWireLess) {
            if (w.size() < 9)
                continue;
            port = integerOr(w[0], 0);
            x = word(w, 4), y = word(w, 5), z = word(w, 6);
            master = integerOr(w[8], 0);
        } else {
            if (w.size() < 10)
                continue;
            hub = integerOr(w[0], 0);
            port = integerOr(w[1], 0);
            x = word(w, 3), y = word(w, 4), z = word(w, 5);
            cable = integerOr(w[7], 0);
            master = integerOr(w[9], 0);
        }
        // integerOr turned text that is no number into 0, so such lines are skipped here as well.
        if (hub == 0 || port == 0)
            continue;
        // The hub of the last accepted station stays in FHubID, which CreateIniFile passes on as
        // the file's hub.
        FHubID = hub;
        const QString id = QStringLiteral("BS%1").arg(port);
        RyufTachyRow* row = rowByID(id);
        // A station known only from the settings gets no survey coordinates, and Transform
        // therefore leaves its field position alone.
        if (!row) {
            RyufTachyRow added;
            added.ID = id;
            added.BS = port;
            FRows.push_back(std::move(added));
            row = &FRows.back();
        }
        // The file holds millimetres: 12500 becomes 12.5 m, and mm() reverses this on writing.
        row->X1 = x / 1000, row->Y1 = y / 1000, row->Z1 = z / 1000;
        row->CableLength = cable;
        row->Master = master;
        row->HUB = hub;
        sortRows();
    }

    for (const QStringList& w : ReadJEPSettingsSection(text, FWireLess ? QStringLiteral("Section:LANCells")
                                                                       : QStringLiteral("Section:Cells"))) {
        if (w.size() < 9)
            continue;
        // With several cells the last one sets both IDs and the position of the "REF" row. 266 and
        // 100 apply when the word is not a number.
        FRefID = integerOr(w[0], 266);
        FSyncID = integerOr(w[4], 100);
        RyufTachyRow* row = rowByID(QStringLiteral("REF"));
        if (!row) {
            RyufTachyRow added;
            added.ID = QStringLiteral("REF");
            added.BS = cReferenceSortKey;
            FRows.push_back(std::move(added));
            row = &FRows.back();
        }
        row->X1 = word(w, 2) / 1000, row->Y1 = word(w, 3) / 1000, row->Z1 = word(w, 4) / 1000;
        row->Master = 0;
        sortRows();
    }

    // These lines are not interpreted here, only kept so that CreateIniFile can hand them to the
    // writer.
    FSectionPoints = ReadJEPSettingsSectionLines(text, QStringLiteral("Section:Points"));
    FHubs = ReadJEPSettingsSectionLines(text, QStringLiteral("Section:Hubs"));
}

QString TyufTachymeterImport::PointCaption(int n) const
{
    QString caption = tx("Orientation point") + QString::number(n);
    if (PointBold(n))
        caption += tx("(Double click row in grid)");
    return caption;
}

void TyufTachymeterImport::RowDoubleClicked(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    // Double clicks fill the two points in turn; any FBoldPoint other than 1 addresses point 2.
    const int target = FBoldPoint == 1 ? 1 : 2;
    RyufOrientationPoint& p = FPoints[target - 1];
    const RyufTachyRow& r = Row(row);
    p.ID = r.ID;
    p.X = r.X;
    p.Y = r.Y;
    p.Z = r.Z;
    // A row's field position is taken over only when X1 and Y1 are both present and not 0;
    // otherwise the point keeps the field coordinates it had.
    if (r.X1 && r.Y1 && *r.X1 != 0 && *r.Y1 != 0)
        p.Field = {*r.X1, *r.Y1, r.Z1.value_or(0)};
    FBoldPoint = target == 1 ? 2 : 1;
}

// Each row is moved by -e, turned by c and moved by +h, with g added to its height. Manual values
// leave e at 0, so they turn about the survey's origin; the orientation points turn about point 1.
// With neither manual values nor two set points everything stays 0 and the field coordinates equal
// the survey coordinates.
bool TyufTachymeterImport::Transform()
{
    double c = 0, e1 = 0, e2 = 0, h1 = 0, h2 = 0, g = 0;
    const RyufOrientationPoint& p1 = FPoints[0];
    const RyufOrientationPoint& p2 = FPoints[1];
    if (FTransform.UseManualValues) {
        c = FTransform.RotationDeg * cPi / 180;
        h1 = FTransform.TransposeX;
        h2 = FTransform.TransposeY;
        g = FTransform.TransposeZ;
    } else if (!((p1.Field.X == 0 && p1.Field.Y == 0) || (p2.Field.X == 0 && p2.Field.Y == 0))) {
        // Stored before the distance question below, so the points are remembered even when the
        // user declines.
        writeStoredPoints();
        const double p1x = p1.X.value_or(0), p1y = p1.Y.value_or(0), p1z = p1.Z.value_or(0);
        const double p2x = p2.X.value_or(0), p2y = p2.Y.value_or(0), p2z = p2.Z.value_or(0);
        // These two only record how far point 1 moves; the calculation below uses e and h instead.
        FTransform.TransposeX = p1.Field.X - p1x;
        FTransform.TransposeY = p1.Field.Y - p1y;
        e1 = p1x, e2 = p1y;
        h1 = p1.Field.X, h2 = p1.Field.Y;
        // The rotation is the direction from point 1 to point 2 in the field minus the same
        // direction in the survey. For survey points (10,20) and (10,30) and field points (5,5)
        // and (15,5) that is 0 - 90 = -90 degrees.
        c = angleOf(p1.Field.X, p1.Field.Y, p2.Field.X, p2.Field.Y) - angleOf(p1x, p1y, p2x, p2y);
        const double fieldDistance = std::hypot(p2.Field.X - p1.Field.X, p2.Field.Y - p1.Field.Y);
        const double tachyDistance = std::hypot(p2x - p1x, p2y - p1y);
        // The transformation never scales, so a difference in distance cannot be evened out and
        // shows up as an error at point 2. Declining returns before any row is changed.
        if (std::abs(fieldDistance - tachyDistance) > cMaxOrientationMismatchM
            && !UserInteraction().Confirm(tx("The distance between the 2 orientation points differs more then 1 meter. "
                                             "Do you want to continue?")))
            return false;
        FTransform.RotationDeg = c * 180 / cPi;
        // The height shift is the mean of both points' differences: 0.2 m and 0.4 m give 0.3 m.
        g = FTransform.IgnoreZ ? 0 : ((p1.Field.Z - p1z) + (p2.Field.Z - p2z)) / 2;
        FTransform.TransposeZ = g;
    }
    const double cosC = std::cos(c), sinC = std::sin(c);
    for (RyufTachyRow& r : FRows) {
        // Rows without survey coordinates come from the settings file and are in field coordinates
        // already.
        if (!r.X)
            continue;
        // With the points above, survey (10,30) gives u = 0 and v = 10; at -90 degrees X1 = 10 + 5
        // = 15 and Y1 = 0 + 5 = 5, exactly field point 2. Starting from X and not from X1 lets
        // Transform be repeated without adding up.
        const double u = *r.X - e1, v = r.Y.value_or(0) - e2;
        r.X1 = u * cosC - v * sinC + h1;
        r.Y1 = u * sinC + v * cosC + h2;
        r.Z1 = r.Z.value_or(0) + g;
    }
    FTransformed = true;
    return true;
}

bool TyufTachymeterImport::CreateIniFile()
{
    try {
        TyufJEPSystemIniData data;
        data.HubID = FHubID;
        data.RefID = FRefID;
        data.SyncID = FSyncID;
        data.Hubs = FHubs;
        data.Points = FSectionPoints;
        // Going through FGrid writes the stations in sorted order.
        for (const std::size_t i : FGrid) {
            const RyufTachyRow& r = FRows[i];
            if (!r.ID.startsWith(QLatin1String("BS")))
                continue;
            bool ok = false;
            const std::int32_t port = r.ID.mid(2).toInt(&ok);
            if (!ok || port <= 0)
                continue;
            TyufJEPIniBaseStation bs;
            bs.HubID = r.HUB;
            bs.Port = port;
            // Throws for a station that has no field position yet, for example one just surveyed
            // before Transform. Nothing has been saved at this point, so the existing file stays
            // as it is.
            bs.XinMM = mm(r.X1), bs.YinMM = mm(r.Y1), bs.ZinMM = mm(r.Z1);
            if (!FWireLess) {
                // Only wired stations need a cable length; a missing one stops the creation
                // instead of being written as 0.
                if (!r.CableLength)
                    conversionError(QString(), "integer");
                bs.CableM = *r.CableLength;
            }
            bs.Master = r.Master;
            data.BaseStations.push_back(bs);
        }
        // The first reference row in load order is used, not the first in the grid.
        for (const RyufTachyRow& r : FRows)
            if (r.ID.startsWith(QLatin1String("REF"))) {
                data.Reference = TyufJEPReference{mm(r.X1), mm(r.Y1), mm(r.Z1)};
                break;
            }
        // Loading wireless stations sets FHubID to 1, so it is stored only for wired systems and
        // does not replace their remembered hub.
        if (!FWireLess && FRegistry)
            FRegistry->WriteInteger(cRegistrySection, QStringLiteral("HUB"), FHubID);
        const TyufJEPIniText text = FWireLess ? CreateSytemWlanIni(data) : CreateSystemIni(data);
        SaveJEPSettingsFile(SettingsFileName(), text.Bytes);
        // Set only once saving has returned without an exception.
        FNumberBaseStations = text.NumberBaseStations;
        FCreated = true;
    } catch (const std::exception& e) {
        UserInteraction().ShowMessage(umkError, QString::fromUtf8(e.what()));
        return false;
    }
    UserInteraction().ShowMessage(umkInformation, tx("File is created"));
    return true;
}

void TyufTachymeterImport::Cameras()
{
    // Without a server configuration, or with cameras of another type, this is null. The search
    // below then finds nothing, and each camera row is reported as not found.
    auto* cameras = ServerConfig() ? dynamic_cast<TyufCamerasSettings*>(ServerConfig()->Cameras()) : nullptr;
    for (const std::size_t i : FGrid) {
        const RyufTachyRow& r = FRows[i];
        // Cameras without a field position are passed over, so surveyed ones need Transform first.
        if (!r.ID.startsWith(QLatin1String("CAM")) || !r.X1)
            continue;
        bool ok = false;
        const std::int32_t number = r.ID.mid(3).toInt(&ok);
        if (!ok || number <= 0)
            continue;
        std::int32_t index = -1;
        // Names count from 1 and CameraIndex from 0: "CAM3" is the camera with CameraIndex 2. The
        // place k in the list may differ from both.
        for (std::int32_t k = 0; cameras && k < cameras->Count() && index < 0; ++k)
            if (cameras->GetCamera(k).CameraIndex() + 1 == number)
                index = k;
        if (index < 0) {
            UserInteraction().ShowMessage(umkInformation, tx("There is no camera found with number %1").arg(number));
            continue;
        }
        TyufCameraSetting& camera = cameras->GetCamera(index);
        camera.SetPosXinMM(mm(r.X1));
        camera.SetPosYinMM(mm(r.Y1));
        camera.SetPosZinMM(mm(r.Z1));
        // Called after all three coordinates are set, with the camera's place in the list and not
        // its number.
        if (FCallback)
            FCallback->UpdateCameraPosition(index);
    }
}

} // namespace yuf
