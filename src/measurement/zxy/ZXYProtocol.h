#pragma once
// The tracking server's wire formats, free of any connection.
//
// Daemon connection: every message in both directions is a 16-byte header of four little-endian
// int32 (text length n, reserved 0, addressed process id, sending process id) followed by n bytes
// of text in the single-byte code page. Process 0 takes the login, 1 system and field commands,
// 2 session commands and tag data, 3 beacons and tags. Answers are texts whose items are
// separated by "," (session steps, rename, selection) or ";" (field list, version, tag list).
//
// Data and RAW connections: text lines ended by LF, words separated by single blanks:
//   R 6 1 <unix s> <tag id> <x m> <y m> <z m> - - - <speed m/s> <distance m> <heart rate> - <acc m/s2>
//   R 1 1 <MAC> - - - <unix s> - <satellites> - - - <solution> - - - <validity> - <hex package>

#include "shared/stream/BinaryStream.h"
#include "shared/types/Records.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace yuf {

class IyufMeasurementControl;
class TyufAntennaList;

// The session state of a driver.
enum TyufZXYMeasurementStatus : std::uint8_t {
    zxyNone = 0, zxyError, zxyRunning, zxyDisconnected, zxyConnecting, zxyLogin, zxyLoggedIn,
    zxyCreateSession, zxyOpenSession, zxyStartSession, zxyBeaconOn, zxyActiveAllTags, zxyStopping
};

// Events a driver passes to its owner's notification (with an empty text).
enum TzxyEvents : std::uint8_t {
    zxyEventNone = 0, zxyEventDataConnected, zxyEventControlConnected, zxyEventLoggedIn,
    zxyEventFieldsReceived, zxyEventSystemVersionReceived, zxyEventTagDataReceived
};

// Info types of a tag's info package (only battery, software version and beacon age are used).
enum TyufTagInfoType : std::uint8_t {
    zxyInfoTypeTagID = 0, zxyInfoTypeBatteryStatus, zxyInfoTypeAccCurent, zxyInfoTypeFreqOffsetTemp,
    zxyInfoTypeTxGainTxFreq, zxyInfoTypeRxGanRxFreq, zxyInfoTypeSlotCNT, zxyInfoTypeRTC,
    zxyInfoTypePCB_SW_Version, zxyInfoTypeSyncBeacon, zxyInfoTypeMilliSecondsSinceBeaconPacket,
    zxyInfoType0B, zxyInfoType0C, zxyInfoType0D, zxyInfoType0E,
    zxyInfoTypeF0 = 240, zxyInfoTypeFF = 255
};

// One field (pitch) defined on the server: metres and degrees as the server sends them.
struct TyufZXYField {
    double Length = 0;
    double Width = 0;
    double Latitude = 0;
    double Rotation = 0;
    QString FieldName;
    std::int32_t ID = 0;
    double Longitude = 0;
    bool Selected = false;
};
using TyufZXYFieldList = std::vector<TyufZXYField>;

// ---- daemon frames ----
inline constexpr std::int32_t cZXYDaemonHeaderSize = 16;
// Longest text a daemon frame may announce; a longer (or negative) one is a broken stream.
inline constexpr std::int32_t cZXYMaxDaemonText = 1024 * 1024 - cZXYDaemonHeaderSize;

// The frame of one text for a server process.
ByteBuffer BuildZXYDaemonFrame(std::int32_t processId, const QString& text);
// Length of the first complete frame in data[0..size): 0 while incomplete, -1 when the header
// announces a negative length or one beyond maxText.
std::int32_t ZXYDaemonFrameLength(const std::uint8_t* data, std::int32_t size,
                                  std::int32_t maxText = cZXYMaxDaemonText);
struct RyufZXYDaemonMessage {
    std::int32_t ProcessID = 0; // the sending process
    QString Text;
};
// A complete frame (as ZXYDaemonFrameLength measured it) taken apart.
RyufZXYDaemonMessage DecodeZXYDaemonFrame(const std::uint8_t* frame, std::int32_t size);

// ---- daemon answers ----
// The beacon channel of a "STATUS" text (its fifth word, 0 when not a number); none with fewer
// than five words.
std::optional<std::int32_t> ZXYBeaconChannel(QStringView statusText);
// Rebuilds the list from a "list fields" answer ("list fields;1;<field>;<field>..." with a field
// "<id> <width> <length> <lon> <lat> <rotation> <url-encoded name> [<selected 1>]"). The list is
// empty when the answer is not a successful one.
void ParseZXYFieldList(QStringView answer, TyufZXYFieldList& fields);
// The version of a "system get version" answer ("system get version;1;<version>"; "Unknown" when
// the second item is not 1); none with fewer than three items.
std::optional<QString> ParseZXYVersion(QStringView answer);
// Applies an "admin edit field" answer ("admin edit field,<field>,1"); true when it was a
// successful one (the list changed or the field is unknown).
bool ApplyZXYRename(QStringView answer, TyufZXYFieldList& fields);
// Applies a "system set field" answer ("system set field,<id>,1"); true when successful.
bool ApplyZXYSelection(QStringView answer, TyufZXYFieldList& fields);
// Enters a "tag data" answer ("tag data;1;<tag id> <MAC>;...") into the antenna list: each tag
// gets its MAC address (upper case), a missing antenna is added enabled with the next TP id.
// Items without a MAC address or with an id outside 0..16383 are skipped. True when the answer
// was a successful one.
bool ApplyZXYTagList(QStringView answer, TyufAntennaList& list, IyufMeasurementControl* control);
// The command that renames a field, with the field's current geometry.
QString ZXYEditFieldCommand(const TyufZXYField& field, const QString& newName);
// The items of a session answer split at ","; whether it reports success: at least four items and
// a third item other than "0".
bool ZXYSessionAnswerOk(const QStringList& items);

// ---- data and RAW lines ----
// Longest line the data and RAW connections buffer before they reset the connection.
inline constexpr std::int64_t cZXYMaxLineBytes = 1024 * 1024;
// Length of the first line in data[0..size) through its LF; 0 while no line is complete.
std::int32_t ZXYLineLength(const std::uint8_t* data, std::int32_t size);
// The Unix time in seconds of the start of the given day in local time, so that the lines' Unix
// times become local times of day like those of the other drivers.
std::int64_t ZXYUnixTimeOffset(const QDate& today);
// Milliseconds of the day of a Unix time text: round((seconds - offset) * 1000); raises
// EyufMathError when that leaves the 32-bit range (a word that is not a number reads 0).
std::int32_t ZXYTimeOfDayMS(QStringView unixSeconds, std::int64_t offset);
// One data line (line end optional) as a report; none when it is not a position line ("R 6 1"
// with at least eight words) or its tag id (low 14 bits) is 0. Conversion errors raise.
std::optional<RyufPositionRec> ParseZXYDataLine(QStringView line, std::int64_t offset);
// Applies one RAW line to the antenna with its MAC address; false when nothing was applied (not
// a RAW line of at least 20 words, no such antenna). Conversion errors raise.
bool ApplyZXYRAWLine(QStringView line, std::int64_t offset, TyufAntennaList& list);

} // namespace yuf
