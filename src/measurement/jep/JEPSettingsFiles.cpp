/*
 * Builds the two hub settings files as text, saves them with a dated backup and reads their
 * sections back. Both builders collect lines in an IniText, sort the stations by port, write one
 * line per station while gathering the port list, and use that list in the cell line, so the
 * station loop has to come first. The text becomes bytes once, at the end. Reading takes two
 * stages: the lines of a section first, then the words of each line.
 */
#include "measurement/jep/JEPSettingsFiles.h"

#include "shared/ini/IniFile.h"
#include "shared/stream/StreamStrings.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace yuf {

namespace {

// Lines of a settings file; written in the single-byte code page with CR LF after every line.
class IniText {
public:
    IniText& operator<<(const QString& line)
    {
        lines_ << line;
        return *this;
    }
    // The literals are decoded as UTF-8, which keeps signs like the degree sign intact until
    // bytes() converts them to the code page.
    IniText& operator<<(const char* line) { return *this << QString::fromUtf8(line); }
    QByteArray bytes() const
    {
        QByteArray out;
        for (const QString& line : lines_)
            out += toCP1252(line) + "\r\n";
        return out;
    }

private:
    QStringList lines_;
};

QString stars()
{
    return QStringLiteral(";") + QString(100, QLatin1Char('*'));
}

QString dashes()
{
    return QStringLiteral(";") + QString(100, QLatin1Char('-'));
}

template <class... Args>
QString format(const char* pattern, Args... args)
{
    // snprintf cuts a longer result to 255 characters. The arguments must match the pattern: the
    // callers pass 32-bit integers for %d and a C string for %s.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return QString::fromLatin1(buffer);
}

void header(IniText& t)
{
    t << stars() << "; System ini file" << ";" << "; JEP system setup containing hubs, base stations and cells."
      << ";" << "; Note: Cells can contain base stations that are already used by other cells!"
      << "; Note: Use the semicolon ';' to add comments to this file if necessary." << stars();
}

void antennaLines(IniText& t)
{
    t << "; antDir        [°] Orientation of the antenna" << "; antType       Type of the antenna"
      << ";                1 .. H+S 11dB +-90°" << ";                2 .. H+S 11dB +-60°"
      << ";                3 .. Omnidirectional";
}

void referenceLines(IniText& t)
{
    t << "; refID         ID of the reference transponder for the cell"
      << "; refX          [mm] x position of the reference transponder"
      << "; refY          [mm] y position of the reference transponder"
      << "; refZ          [mm] z position of the reference transponder"
      << "; syncID        ID of the sync transponder for the cell"
      << "; syncX         [mm] x position of the sync transponder"
      << "; syncY         [mm] y position of the sync transponder"
      << "; syncZ         [mm] z position of the sync transponder";
}

void points(IniText& t, const QStringList& lines)
{
    t << "" << "[Section:Points]" << dashes() << "; Points for coordinate transofrmation:" << dashes()
      << "; point         ID of the point" << "; X             [mm] x position of the point"
      << "; Y             [mm] y position of the point"
      << "; Z             [mm] z position of the point (not used for calculations!)"
      << "; lat           [°] Latitude value in decimal degrees notation (zero value will be ignored)"
      << "; lon           [°] Longitude value in decimal degrees notation (zero value will be ignored)" << ";"
      << dashes() << ";point        X        Y        Z           lat           lon" << dashes();
    for (const QString& line : lines)
        t << line;
}

std::vector<TyufJEPIniBaseStation> byPort(const std::vector<TyufJEPIniBaseStation>& stations)
{
    // Sorts a copy, since the caller's data is const; equal ports keep their given order, so the
    // same input gives the same file.
    std::vector<TyufJEPIniBaseStation> sorted = stations;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TyufJEPIniBaseStation& a, const TyufJEPIniBaseStation& b) { return a.Port < b.Port; });
    return sorted;
}

} // namespace

TyufJEPIniText CreateSystemIni(const TyufJEPSystemIniData& data)
{
    TyufJEPIniText result;
    IniText t;
    header(t);
    t << "[Section:Hubs]" << dashes() << "; Field descriptions:" << ";"
      << "; ID            ID of the hub (coded at hub-main card)" << ";               Valid ID range is 1 to 30"
      << ";               The order of the hubs in this file represents how the hubs are connected physically."
      << ";               This means the hub that is connected to the JEP server needs to be on top of"
      << ";               the list, then comes the hub that is connected to the first one and so on!"
      << "; lowPower      [dB] Threshold for low power level" << ";" << dashes() << ";ID lowPower" << dashes();
    // Without earlier hub lines one is made from HubID with a low-power threshold of 85; earlier
    // lines are written back unchanged, which keeps thresholds edited by hand.
    if (data.Hubs.isEmpty())
        t << format("%3d       85", data.HubID);
    for (const QString& line : data.Hubs)
        t << line;
    t << "";
    t << "[Section:BaseStations]" << dashes() << "; Field descriptions:" << ";"
      << "; hubID         ID of the hub where the base station is connected"
      << "; hubPort       Number of the port on the hub where the base station is connected"
      << "; x             [mm] x position" << "; y             [mm] y position" << "; z             [mm] z position";
    antennaLines(t);
    t << "; cable         [m] Length of the fiber cable (max. 4000m)"
      << "; offset        [mm] Correction value to compensate a fixed base station offset"
      << "; master        Use as master base station flag"
      << ";               At least one master base station must be defined. The nearest master base station"
      << ";               will be used to activate the measurement transponder."
      << ";                0 .. Do not use the base station as master" << ";                1 .. Base station can be master"
      << ";" << dashes() << ";hub port        x        y        z antDir antType cable offset master" << dashes();
    for (const TyufJEPIniBaseStation& bs : byPort(data.BaseStations)) {
        // Antenna direction 50, type 2 and offset 0 are the same for each station; hub, port,
        // position, cable length and master flag come from the data.
        t << format("%4d %4d %8d %8d %8d   50       2   %5d    0 %6d", bs.HubID, bs.Port, bs.XinMM, bs.YinMM,
                    bs.ZinMM, bs.CableM, bs.Master);
        ++result.NumberBaseStations;
        // Ports 3 and 7 give " 3 7"; the cell line appends this text as it stands, so its order is
        // that of the station lines.
        result.PortList += QStringLiteral(" %1").arg(bs.Port);
    }
    t << "";
    t << "[Section:Cells]" << dashes() << "; Field descriptions:" << dashes();
    referenceLines(t);
    t << "; hub           ID of the hub where the base stations for this cell are connected"
      << "; ports         Ports where the base stations are connected that are used for this cell (max. 20)" << ";"
      << dashes() << ";refId     refX     refY     refZ  syncID    syncX    syncY    syncZ hub  ports" << dashes();
    // Written after the station loop because it needs the finished PortList. The sync transponder
    // gets position 0, 0, 0.
    if (data.Reference)
        t << format("   %d %8d %8d %8d     %d        0        0        0 %3d ", data.RefID, data.Reference->XinMM,
                    data.Reference->YinMM, data.Reference->ZinMM, data.SyncID, data.HubID)
                + result.PortList;
    // Here the points section, heading included, is left out when there are no points;
    // CreateSytemWlanIni writes the heading in either case.
    if (!data.Points.isEmpty())
        points(t, data.Points);
    result.Bytes = t.bytes();
    return result;
}

TyufJEPIniText CreateSytemWlanIni(const TyufJEPSystemIniData& data)
{
    TyufJEPIniText result;
    IniText t;
    header(t);
    t << "";
    t << "[Section:LANBaseStations]" << dashes() << "; Field descriptions:" << ";"
      << "; id            Id of the base station [1...20]" << "; IP address    IP address of the base station"
      << "; port          Communication port" << "; x             [mm] x position" << "; y             [mm] y position"
      << "; z             [mm] z position";
    antennaLines(t);
    t << "; master        'Use as master' base station flag" << ";               One master base station has to be defined."
      << ";               When more master base stations are defined, the first one accessible is used."
      << ";               The master base station is used to activate the measurement transponder."
      << ";                0 .. Do not use the base station as master" << ";                1 .. Base station can be master"
      << ";" << dashes() << "; id     IP address    port        x        y        z antDir antType master" << dashes();
    for (const TyufJEPIniBaseStation& bs : byPort(data.BaseStations)) {
        // The port is also the last number of the station's address. The padding makes up for
        // missing digits, two blanks for 7, one for 12, none for 112, so the columns that follow
        // line up.
        const char* padding = bs.Port < 10 ? "  " : (bs.Port < 100 ? " " : "");
        t << format("%5d   192.168.4.%d%s 10001 %8d %8d %8d    50     2     %d", bs.Port, bs.Port, padding, bs.XinMM,
                    bs.YinMM, bs.ZinMM, bs.Master);
        ++result.NumberBaseStations;
        result.PortList += QStringLiteral(" %1").arg(bs.Port);
    }
    t << "";
    t << "[Section:LANCells]" << dashes() << "; Field descriptions:" << dashes();
    referenceLines(t);
    t << "; bsIds         IDs of the base stations that are used for this cell (max. 20)" << ";" << dashes()
      << ";refId     refX     refY     refZ  syncID    syncX    syncY    syncZ   bsIds" << dashes();
    if (data.Reference)
        t << format("   266 %8d %8d %8d     100        0        0        0  ", data.Reference->XinMM,
                    data.Reference->YinMM, data.Reference->ZinMM)
                + result.PortList;
    points(t, data.Points);
    result.Bytes = t.bytes();
    return result;
}

QString JEPSettingsBackupName(const QString& fileName, const QDateTime& modified)
{
    const QFileInfo info(fileName);
    // completeBaseName drops only the last suffix, so "system.old.ini" keeps "system.old". In the
    // pattern MM is the month and mm the minute; names have no finer step than a minute, which is
    // why SaveJEPSettingsFile must expect a taken one.
    return info.dir().filePath(info.completeBaseName() + QLatin1Char(' ')
                               + modified.toString(QStringLiteral("yyyyMMdd hhmm")) + QStringLiteral(".ini"));
}

QString SaveJEPSettingsFile(const QString& fileName, const QByteArray& bytes)
{
    QString backup;
    const QFileInfo info(fileName);
    if (info.exists()) {
        const QString plain = JEPSettingsBackupName(fileName, info.lastModified());
        backup = plain;
        // Backups of files modified in the same minute want the same name. The four characters of
        // ".ini" are cut off first, so "a.ini" becomes "a (2).ini", then "a (3).ini", until a name
        // is free.
        for (int n = 2; QFileInfo::exists(backup); ++n)
            backup = plain.left(plain.size() - 4) + QStringLiteral(" (%1).ini").arg(n);
        // QFile::copy does not overwrite and reports failure by its result. Throwing here, before
        // the write below, leaves the old file untouched.
        if (!QFile::copy(fileName, backup))
            throw EIniError(QStringLiteral("Cannot back up %1 as %2").arg(fileName, backup).toStdString());
    }
    writeFileAtomically(fileName, bytes, IniFile::Access::Keep);
    return backup;
}

QStringList ReadJEPSettingsSectionLines(const QByteArray& fileText, const QString& section)
{
    QStringList lines;
    const QString text = fromCP1252(fileText);
    const QString wanted = QLatin1Char('[') + section + QLatin1Char(']');
    bool inSection = false;
    // Splitting at LF alone is enough: trimmed() removes the CR of a CR LF ending.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Each line that starts with a bracket is a heading and sets the flag, on for the wanted
        // section and off for others. A section that appears twice therefore yields the lines of
        // both parts, and a data line must not begin with a bracket.
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(wanted, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        lines << line;
    }
    return lines;
}

QList<QStringList> ReadJEPSettingsSection(const QByteArray& fileText, const QString& section)
{
    QList<QStringList> lines;
    for (const QString& line : ReadJEPSettingsSectionLines(fileText, section)) {
        QStringList words;
        QString word;
        // quoted is true between double quotes, where blanks belong to the word. inWord is kept
        // apart from the word's content so that a pair of quotes with nothing inside still counts:
        // 1 "" 5 gives three words, the second one empty.
        bool quoted = false, inWord = false;
        for (QChar c : line) {
            if (c == QLatin1Char('"')) {
                // The quote switches the mode and is not copied; one without a partner makes the
                // rest of the line part of a single word.
                quoted = !quoted;
                inWord = true;
            } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
                if (inWord)
                    words << word;
                word.clear();
                inWord = false;
            } else {
                word += c;
                inWord = true;
            }
        }
        // The line is trimmed, so no blank ends the last word; it is added here.
        if (inWord)
            words << word;
        lines << words;
    }
    return lines;
}

} // namespace yuf
