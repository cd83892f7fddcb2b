#pragma once
// The hub's system settings files: system.ini (base stations on fibre cable) and system_wlan.ini
// (wireless base stations). Text in the Western single-byte code page, every line ended by CR LF;
// sections in brackets, data lines of blank-separated numbers, comments beginning with ";".
//
//   TyufJEPSystemIniData data;           // hub, base stations (mm), reference, previous lines
//   const TyufJEPIniText text = CreateSystemIni(data);
//   SaveJEPSettingsFile(folder + "system.ini", text.Bytes);   // dated backup, atomic replace

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace yuf {

inline constexpr char cJEPSystemIni[] = "system.ini";
inline constexpr char cJEPSystemWlanIni[] = "system_wlan.ini";

// One base station of the layout (positions in field millimetres).
struct TyufJEPIniBaseStation {
    std::int32_t HubID = 1;
    std::int32_t Port = 0;
    std::int32_t XinMM = 0, YinMM = 0, ZinMM = 0;
    std::int32_t CableM = 0;  // fibre length in m (system.ini)
    std::int32_t Master = 0;  // 1: may be master
};

struct TyufJEPReference {
    std::int32_t XinMM = 0, YinMM = 0, ZinMM = 0;
};

// What both files are written from.
struct TyufJEPSystemIniData {
    std::int32_t HubID = 1;
    std::int32_t RefID = 0;
    std::int32_t SyncID = 0;
    // Written in ascending port order (stable for equal ports).
    std::vector<TyufJEPIniBaseStation> BaseStations;
    std::optional<TyufJEPReference> Reference; // no cell line without it
    QStringList Hubs;   // hub lines of the previous file (system.ini); one default line when empty
    QStringList Points; // point lines of the previous file
};

struct TyufJEPIniText {
    QByteArray Bytes;
    std::int32_t NumberBaseStations = 0;
    QString PortList; // each port preceded by one blank
};

TyufJEPIniText CreateSystemIni(const TyufJEPSystemIniData& data);
TyufJEPIniText CreateSytemWlanIni(const TyufJEPSystemIniData& data);

// Name of the dated backup of a settings file: in its folder, its base name, a blank, the time
// as "yyyymmdd hhnn" and ".ini" ("system 20240506 1430.ini").
QString JEPSettingsBackupName(const QString& fileName, const QDateTime& modified);
// Replaces the file: an existing file is first copied to its dated backup (a taken backup name
// gets " (2)", " (3)" ... before ".ini"), then the new bytes are written atomically. Returns the
// backup's name (empty when there was no file). Raises EIniError when the backup or the file
// cannot be written; the old file then stays.
QString SaveJEPSettingsFile(const QString& fileName, const QByteArray& bytes);

// The data lines of one section ("Section:BaseStations", compared without regard to case), in
// order, each split at runs of blanks (a double-quoted part is one word, without its quotes).
// Lines whose first non-blank character is ";" and empty lines are skipped.
QList<QStringList> ReadJEPSettingsSection(const QByteArray& fileText, const QString& section);
// The same lines as they stand, trimmed.
QStringList ReadJEPSettingsSectionLines(const QByteArray& fileText, const QString& section);

} // namespace yuf
