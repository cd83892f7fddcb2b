#pragma once
// What the hub driver needs from outside its layer, as interfaces the program fills in:
//
// - the base-station table of the server database (signal norms per pitch, hub and port, and the
//   day status of each station), opened per use on the calling thread;
// - hub maintenance: power-cycling the hub through the outlet that feeds it, and copying the
//   hub's log files to this computer.
//
// Without them the driver runs on: norms are neither loaded nor stored, a failed hub is only
// logged, and no log file is copied.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace yuf {

// One stored base station.
class IyufBaseStationRow {
public:
    virtual ~IyufBaseStationRow() = default;
    // Date of the stored norm; invalid when none was stored.
    virtual QDate NormDate() const = 0;
    virtual std::int32_t NormValue() const = 0;
    virtual void SetNormDate(const QDate& date) = 0;
    virtual void SetNormValue(std::int32_t value) = 0;
    // The day status: the level of the day and whether the station failed.
    virtual void SetState(const QDateTime& now, std::int32_t dbValue, bool failed) = 0;
};

// The base stations of the server database.
class IyufBaseStationTable {
public:
    virtual ~IyufBaseStationTable() = default;
    // Loads the rows of the pitch.
    virtual void GetBS(std::int32_t pitchId) = 0;
    // The loaded row of that pitch, hub and port (the first), or a new one; address and position
    // are set on it either way. The table keeps the row.
    virtual IyufBaseStationRow& AddBS(std::int32_t pitchId, std::int32_t hubId, std::int32_t portId,
                                      const QString& ipAddress, std::int32_t x, std::int32_t y, std::int32_t z) = 0;
    // Stores every listed row with its day status. Raises on failure.
    virtual void SaveAll(std::int32_t pitchId) = 0;
};

// Opens the table on the server database for the calling thread (any thread). Raises when the
// database cannot be reached.
using TyufBaseStationTableFactory = std::function<std::unique_ptr<IyufBaseStationTable>()>;

// The hub's log file to copy, and where it comes from.
struct RyufHubFile {
    QString HubAddress;  // the hub's address
    QString LinuxPath;   // the hub's log folder, "" or ending in "/"
    QString FieldName;   // part of the local name
    QString FileName;    // "data.log", "jep.log"
    bool DeleteAfterCopy = false; // removed on the hub once copied
};

// Where maintenance jobs write their lines: the driver's log. Callable from any thread.
using TyufHubLog = std::function<void(const QString& line)>;

class IyufJEPHubMaintenance {
public:
    virtual ~IyufJEPHubMaintenance() = default;
    // Switches the outlet `deviceName` off and on again in the background and returns at once.
    // `finished` is to run on the main thread once the cycle has ended (not after an error).
    virtual void ResetHUB(const QString& deviceName, const TyufHubLog& log, std::function<void()> finished) = 0;
    // Copies the hub's file in the background (nothing when copying is off or a copy of that
    // file runs).
    virtual void StoreHubFile(const RyufHubFile& file, const TyufHubLog& log) = 0;
};

} // namespace yuf
