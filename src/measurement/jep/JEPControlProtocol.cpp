/*
 * Converts control messages of three 32-bit words between struct and bytes, tells how long the
 * next frame in a buffer is, turns message ids into readable log lines, and splits a dotted IPv4
 * address into octets. For received data, JEPControlFrameLength comes before Decode, since Decode
 * does not check how many bytes it is given. The decoded id and parameters can then go to
 * JEPMessageLogLine, which looks the id up in the message table. That constant table is the only
 * data the functions share, so calls do not affect one another.
 */
#include "measurement/jep/JEPControlProtocol.h"

namespace yuf {

namespace {

// Reads four bytes with the lowest first, whatever the byte order or alignment rules of the
// machine. The bytes A1 86 01 00 give 161 + 134 * 256 + 1 * 65536 = 100001, the id of
// MSG_TCP_VERSION. The caller must make sure that four bytes can be read at p.
std::uint32_t le32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned 32 bits before its shift. Without the cast it would be
    // promoted to a signed int, and a top byte of 0x80 or more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void putLE32(std::uint8_t* p, std::uint32_t v)
{
    // Shifts by 0, 8, 16 and 24 bits, and the cast keeps the low eight bits of each result. 200001
    // is 0x00030D41 and is written as 41 0D 03 00, which le32 reads back to the same number.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A decimal number as the start-up packet reads it: 0 when the text is no number.
std::uint8_t octet(const QString& text)
{
    bool ok = false;
    // Blanks around the digits are dropped first, so " 12 " reads as 12. Empty text, letters and
    // numbers too large for 64 bits clear ok, which leads to the 0 below.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // Keeps the lowest eight bits: 255 stays 255, and 300 becomes 300 - 256 = 44.
    return ok ? static_cast<std::uint8_t>(v & 0xFF) : 0;
}

} // namespace

// Writes the id at offset 0, Param0 at 4 and Param1 at 8, so the bytes sent do not depend on the
// struct's layout in memory or on the machine's byte order. The last word ends at byte 12, so
// cSize must not be smaller than that. Decode reads the same offsets; a change to one has to be
// made in the other.
std::array<std::uint8_t, TRadeveCP::cSize> TRadeveCP::Encode() const
{
    std::array<std::uint8_t, cSize> out{};
    putLE32(out.data(), msgID);
    putLE32(out.data() + 4, Param0);
    putLE32(out.data() + 8, Param1);
    return out;
}

TRadeveCP TRadeveCP::Decode(const std::uint8_t* data)
{
    // The values are passed by position, so this line relies on the struct taking the id first,
    // then Param0, then Param1. Encode writes the fields by name and would not notice a new order.
    // Twelve bytes are read from data without a check.
    return TRadeveCP{le32(data), le32(data + 4), le32(data + 8)};
}

// The frame length is fixed, so the bytes themselves are not looked at. -1 means that the buffer
// does not yet hold a whole frame. A longer buffer still gives the length of one frame, and the
// rest belongs to what follows: with 12-byte frames, 30 buffered bytes yield 12, the remaining 18
// yield 12 again, and the last 6 yield -1.
std::int32_t JEPControlFrameLength(const std::uint8_t*, std::int32_t size)
{
    return size >= TRadeveCP::cSize ? TRadeveCP::cSize : -1;
}

// Commands, responses, errors, each in ascending id.
const std::array<TyufMessageDescription, cMaxMessages> cyufMessagesarray = {{
    {0, "MSG_TCP_NONE", ""},
    {100001, "MSG_TCP_VERSION", "Request version"},
    {100002, "MSG_TCP_CONNECT", "Establish connection"},
    {100003, "MSG_TCP_DISCONNECT", "Drop connection"},
    {100004, "MSG_TCP_INITIALIZE", "Initialize system"},
    {100005, "MSG_TCP_STOP", "Stop JEP server"},
    {100006, "MSG_TCP_START", "Start JEP server"},
    {100101, "MSG_TCP_TP_ACTIVATE", "Activate transponder"},
    {100102, "MSG_TCP_TP_DEACTIVATE", "Deactivate transponder"},
    {100103, "MSG_TCP_TP_TRACKMODE", "Set transponder track mode"},
    {100104, "MSG_TCP_TP_QX", "Set transponder process noise x"},
    {100105, "MSG_TCP_TP_QY", "Set transponder process noise y"},
    {100106, "MSG_TCP_TP_QZ", "Set transponder process noise z"},
    {100107, "MSG_TCP_TP_PAUSE", "Pause transponder"},
    {100108, "MSG_TCP_SET_PARAMETER", "Set parameter"},
    {100109, "MSG_TCP_TP_SIG_XY", "Set transponder measurement sigma xy"},
    {100110, "MSG_TCP_TP_SIG_Z", "Set transponder measurement sigma z"},
    {100111, "MSG_TCP_TP_SIGA_XY", "Set transponder acceleration sigma xy"},
    {100112, "MSG_TCP_TP_SIGV_Z", "Set transponder velocity sigma z"},
    {100113, "MSG_TCP_TP_MAXXI2_XY", "Set transponder chi-square limit xy"},
    {100114, "MSG_TCP_TP_MAXXI2_Z", "Set transponder chi-square limit z"},
    {100115, "MSG_TCP_TP_SPIKEDETECT", "Set transponder spike detection"},
    {100116, "MSG_TCP_TP_SPIKE_PERANT", "Set transponder spikes per antenna"},
    {100117, "MSG_TCP_TP_SPIKE_WINDOW", "Set transponder spike window"},
    {100118, "MSG_TCP_TP_SPIKE_MINCNT", "Set transponder spike minimum count"},
    {100119, "MSG_TCP_TP_SPIKE_WEIGHT", "Set transponder spike weight"},
    {100201, "MSG_TCP_RECEIVE_FILE", "Receive file from JEP server"},
    {100202, "MSG_TCP_SEND_FILE", "Send file to JEP server"},
    {100203, "MSG_TCP_DATALOG_ENABLE", "Enable writing of data.log file"},
    {100204, "MSG_TCP_DATALOG_DISABLE", "Disable writing of data.log file"},
    {100301, "MSG_TCP_BS_ENABLE", "Enable base station"},
    {100302, "MSG_TCP_BS_DISABLE", "Disable base station"},
    {100303, "MSG_TCP_BS_MASTER_ENABLE", "Enable master base station"},
    {100304, "MSG_TCP_BS_MASTER_DISABLE", "Disable master base station"},
    {100305, "MSG_TCP_BS_MASTER_SET", "Set master base station"},
    {0, "RSP_TCP_NONE", ""},
    {200000, "RSP_TCP_ALARM", "Alarm message - system has been halted"},
    {200001, "RSP_TCP_VERSION", "Version information"},
    {200002, "RSP_TCP_CONNECT", "Connection successfully established"},
    {200003, "RSP_TCP_DISCONNECT", "Connection dropped"},
    {200004, "RSP_TCP_INITIALIZE", "Initialization successful"},
    {200005, "RSP_TCP_STOP", "JEP server has been stopped"},
    {200006, "RSP_TCP_START", "JEP server has been started"},
    {200101, "RSP_TCP_TP_ACTIVATE", "Transponder has been activated"},
    {200102, "RSP_TCP_TP_DEACTIVATE", "Transponder has been deactivated"},
    {200103, "RSP_TCP_TP_TRACKMODE", "Transponder track mode set"},
    {200104, "RSP_TCP_TP_QX", "Transponder process noise x set"},
    {200105, "RSP_TCP_TP_QY", "Transponder process noise y set"},
    {200106, "RSP_TCP_TP_QZ", "Transponder process noise z set"},
    {200107, "RSP_TCP_TP_PAUSE", "Transponder has been paused"},
    {200108, "RSP_TCP_SET_PARAMETER", "Parameter set"},
    {200109, "RSP_TCP_TP_SIG_XY", "Transponder measurement sigma xy set"},
    {200110, "RSP_TCP_TP_SIG_Z", "Transponder measurement sigma z set"},
    {200111, "RSP_TCP_TP_SIGA_XY", "Transponder acceleration sigma xy set"},
    {200112, "RSP_TCP_TP_SIGV_Z", "Transponder velocity sigma z set"},
    {200113, "RSP_TCP_TP_MAXXI2_XY", "Transponder chi-square limit xy set"},
    {200114, "RSP_TCP_TP_MAXXI2_Z", "Transponder chi-square limit z set"},
    {200115, "RSP_TCP_TP_SPIKEDETECT", "Transponder spike detection set"},
    {200116, "RSP_TCP_TP_SPIKE_PERANT", "Transponder spikes per antenna set"},
    {200117, "RSP_TCP_TP_SPIKE_WINDOW", "Transponder spike window set"},
    {200118, "RSP_TCP_TP_SPIKE_MINCNT", "Transponder spike minimum count set"},
    {200119, "RSP_TCP_TP_SPIKE_WEIGHT", "Transponder spike weight set"},
    {200201, "RSP_TCP_RECEIVE_FILE", "File sent to PC successfully"},
    {200202, "RSP_TCP_SEND_FILE", "File received from PC successfully"},
    {200203, "RSP_TCP_DATALOG_ENABLE", "Writing data.log file enabled"},
    {200204, "RSP_TCP_DATALOG_DISABLE", "Writing data.log file disabled"},
    {200301, "RSP_TCP_BS_ENABLE", "Base station has been enabled"},
    {200302, "RSP_TCP_BS_DISABLE", "Base station has been disabled"},
    {200303, "RSP_TCP_BS_MASTER_ENABLE", "Master base station has been enabled"},
    {200304, "RSP_TCP_BS_MASTER_DISABLE", "Master base station has been disabled"},
    {200305, "RSP_TCP_BS_MASTER_SET", "Master base station changed"},
    {300001, "RSP_TCP_ERR_START", "Error starting JEP server"},
    {300002, "RSP_TCP_ERR_STOP", "Error stopping JEP server"},
    {300011, "RSP_TCP_ERR_OPEN_FILE", "Error opening file"},
    {300012, "RSP_TCP_ERR_READ_FILE", "Error reading file"},
    {300013, "RSP_TCP_ERR_WRITE_FILE", "Error writing file"},
    {300014, "RSP_TCP_ERR_RECEIVE_FILE", "Error receiving file"},
    {300015, "RSP_TCP_ERR_SEND_FILE", "Error sending file"},
    {300021, "RSP_TCP_ERR_SEND_UDP", "Error sending UDP data"},
    {300031, "RSP_TCP_ERR_OPEN_FIFO", "Error opening FIFO"},
    {300032, "RSP_TCP_ERR_READ_FIFO", "Error reading FIFO"},
    {300033, "RSP_TCP_ERR_WRITE_FIFO", "Error writing FIFO"},
    {300034, "RSP_TCP_ERR_FIFO_CLOSED", "FIFO has been closed"},
    {300035, "RSP_TCP_ERR_INVALID_FIFO", "Invalid FIFO"},
    {300036, "RSP_TCP_ERR_COMPARE_CONFIG", "Configuration files do not match"},
    {300037, "RSP_TCP_ERR_TIMEOUT_CONFIG", "Timeout reading configuration"},
    {300101, "RSP_TCP_ERR_OPEN_CDEFAULTS", "Error opening defaults.ini"},
    {300102, "RSP_TCP_ERR_OPEN_CPARAMETER", "Error opening parameter.ini"},
    {300103, "RSP_TCP_ERR_OPEN_CSYSTEM", "Error opening system.ini"},
    {300104, "RSP_TCP_ERR_OPEN_CTRANSPONDER", "Error opening transponder.ini"},
    {300201, "RSP_TCP_ERR_OPEN_LCURRENT", "Error opening current log file"},
    {300202, "RSP_TCP_ERR_OPEN_LHISTORY", "Error opening history log file"},
    {300301, "RSP_TCP_ERR_HUB_ID", "Invalid hub ID"},
    {300302, "RSP_TCP_ERR_HUB_ORDER", "Invalid hub order"},
    {300303, "RSP_TCP_ERR_HUB_PORT", "Invalid hub port"},
    {300304, "RSP_TCP_ERR_HUB_NOT_AVAIL", "Hub not available"},
    {300305, "RSP_TCP_ERR_HUB_INIT", "Hub init failed"},
    {300306, "RSP_TCP_ERR_HUB_COUNT", "Invalid number of hubs"},
    {300307, "RSP_TCP_ERR_HUB_DUPL", "Duplicate hub ID"},
    {300401, "RSP_TCP_ERR_BS_NUMBER", "Invalid base station number"},
    {300402, "RSP_TCP_ERR_BS_CABLE_LEN", "Invalid base station cable length"},
    {300403, "RSP_TCP_ERR_BS_MASTER", "No master base station defined"},
    {300404, "RSP_TCP_ERR_BS_INIT", "Base station init failed"},
    {300405, "RSP_TCP_ERR_BS_DUPL", "Duplicate base station"},
    {300406, "RSP_TCP_ERR_BS_ENABLE", "Error enabling base station"},
    {300407, "RSP_TCP_ERR_BS_DISABLE", "Error disabling base station"},
    {300408, "RSP_TCP_ERR_BS_MASTER_ENABLE", "Error enabling master base station"},
    {300409, "RSP_TCP_ERR_BS_MASTER_DISABLE", "Error disabling master base station"},
    {300410, "RSP_TCP_ERR_BS_MASTER_SET", "Error changing master base station"},
    {300501, "RSP_TCP_ERR_TP_ID", "Invalid transponder ID"},
    {300502, "RSP_TCP_ERR_TP_INIT", "Transponder init failed"},
    {300503, "RSP_TCP_ERR_TP_ACTIVATE", "Error activating transponder"},
    {300504, "RSP_TCP_ERR_TP_DEACTIVATE", "Error deactivating transponder"},
    {300505, "RSP_TCP_ERR_TP_ENABLED", "Transponder is not enabled"},
    {300506, "RSP_TCP_ERR_TP_TRACKMODE", "Invalid transponder track mode"},
    {300507, "RSP_TCP_ERR_TP_COUNT", "Too many transponders"},
    {300508, "RSP_TCP_ERR_TP_DUPL", "Duplicate transponder ID"},
    {300509, "RSP_TCP_ERR_TP_SET_TRACKMODE", "Error setting transponder track mode"},
    {300510, "RSP_TCP_ERR_TP_SET_QX", "Error setting transponder process noise x"},
    {300511, "RSP_TCP_ERR_TP_SET_QY", "Error setting transponder process noise y"},
    {300512, "RSP_TCP_ERR_TP_SET_QZ", "Error setting transponder process noise z"},
    {300513, "RSP_TCP_ERR_PARENT_TP_ID", "Invalid parent transponder ID"},
    {300514, "RSP_TCP_ERR_TP_USE_SENSORS", "Error using transponder sensors"},
    {300515, "RSP_TCP_ERR_TP_PAUSE", "Error pausing transponder"},
    {300516, "RSP_TCP_ERR_TP_SET_PARAMETER", "Error setting transponder parameter"},
    {300517, "RSP_TCP_ERR_TP_INV_PARAMETER", "Invalid transponder parameter"},
    {300518, "RSP_TCP_ERR_TP_PARAMETER_LOCKED", "Transponder parameter is locked"},
    {300519, "RSP_TCP_ERR_TP_SET_SIG_XY", "Error setting transponder measurement sigma xy"},
    {300520, "RSP_TCP_ERR_TP_SET_SIG_Z", "Error setting transponder measurement sigma z"},
    {300521, "RSP_TCP_ERR_TP_SET_SIGA_XY", "Error setting transponder acceleration sigma xy"},
    {300522, "RSP_TCP_ERR_TP_SET_SIGV_Z", "Error setting transponder velocity sigma z"},
    {300523, "RSP_TCP_ERR_TP_SET_MAXXI2_XY", "Error setting transponder chi-square limit xy"},
    {300524, "RSP_TCP_ERR_TP_SET_MAXXI2_Z", "Error setting transponder chi-square limit z"},
    {300525, "RSP_TCP_ERR_TP_SET_SPIKEDETECT", "Error setting transponder spike detection"},
    {300526, "RSP_TCP_ERR_TP_SET_SPIKE_PERANT", "Error setting transponder spikes per antenna"},
    {300527, "RSP_TCP_ERR_TP_SET_SPIKE_WINDOW", "Error setting transponder spike window"},
    {300528, "RSP_TCP_ERR_TP_SET_SPIKE_MINCNT", "Error setting transponder spike minimum count"},
    {300529, "RSP_TCP_ERR_TP_SET_SPIKE_WEIGHT", "Error setting transponder spike weight"},
    {300601, "RSP_TCP_ERR_REF_ID", "Invalid reference transponder ID"},
    {300602, "RSP_TCP_ERR_REF_INIT", "Reference transponder init failed"},
    {300603, "RSP_TCP_ERR_BS_COUNT", "Invalid number of base stations in cell"},
    {300604, "RSP_TCP_ERR_CELL_REFID", "Invalid cell reference ID"},
    {300605, "RSP_TCP_ERR_CELL_PORT", "Invalid cell port"},
    {300606, "RSP_TCP_ERR_CELL_PORT_NOT_AVAIL", "Cell port not available"},
    {300607, "RSP_TCP_ERR_CELL_DUPL", "Duplicate cell"},
    {300701, "RSP_TCP_ERR_PAR_UNKNOWN", "Unknown parameter"},
    {300702, "RSP_TCP_ERR_PAR_TYPE", "Invalid parameter type"},
    {300801, "RSP_TCP_ERR_CALIB_START", "Error starting calibration"},
    {300802, "RSP_TCP_ERR_CALIB_STOP", "Error stopping calibration"},
    {300803, "RSP_TCP_ERR_CALIBRATE", "Calibration failed"},
    {300901, "RSP_TCP_ERR_POINT_INDEX", "Invalid point index"},
    {300902, "RSP_TCP_ERR_POINT_DUPL", "Duplicate point"},
}};

// Searches from the front, and the first match wins. That matters for id 0, which both
// MSG_TCP_NONE and RSP_TCP_NONE carry: the answer is MSG_TCP_NONE. The second 0 in the middle also
// means that the table as a whole is not sorted, so a binary search over it would not work. The
// pointer leads into the constant table; it stays valid for the life of the program and must not
// be deleted.
const TyufMessageDescription* FindJEPMessage(std::uint32_t id)
{
    // The array's size is cMaxMessages, so surplus rows in the list would not compile, while
    // missing ones would leave zeroed rows at the end. Those would have id 0 too, and the first
    // row would still be found before them.
    for (const TyufMessageDescription& row : cyufMessagesarray)
        if (static_cast<std::uint32_t>(row.ID) == id)
            return &row;
    return nullptr;
}

QString JEPMessageLogLine(std::uint32_t id, std::uint32_t param0, std::uint32_t param1)
{
    const TyufMessageDescription* row = FindJEPMessage(id);
    // An id that is not in the table gives an empty string, not a line with the bare number, so a
    // caller that wants to log unknown ids has to test for it.
    if (!row)
        return {};
    // The id is padded with blanks on the left to six characters, which lines up id 0 with the
    // six-digit ones. The parameters are shown as signed numbers, so 0xFFFFFFFF appears as -1: id
    // 100101 with 7 and 0xFFFFFFFF gives "100101:7:-1 | MSG_TCP_TP_ACTIVATE | Activate
    // transponder". Name and description are filled in by one call, so a percent sign in the name
    // could not be taken for the description's place.
    return QStringLiteral("%1:%2:%3 | %4 | %5")
        .arg(static_cast<std::int32_t>(id), 6)
        .arg(static_cast<std::int32_t>(param0))
        .arg(static_cast<std::int32_t>(param1))
        .arg(QLatin1String(row->Value), QLatin1String(row->Descr));
}

// Answers true when the text has exactly three dots; it does not tell whether the parts were
// numbers, as octet turns other text into 0. The octets are written while the text is being read,
// so after false the packet may already be partly changed, and octets not reached keep their
// former values. "10.1.2" returns false with the first two octets set.
bool IPToRecord(const QString& address, TIPRecord& packet)
{
    int i = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype dot = address.indexOf(QLatin1Char('.'), start);
        // The limit on i keeps the write below inside the four octets when the address has more
        // dots. "1.2.3.4.5" fills all four, leaves the loop with i at 4 and is refused at the end.
        if (dot < 0 || i >= 4)
            break;
        packet.Octets[static_cast<std::size_t>(i)] = octet(address.mid(start, dot - start));
        start = dot + 1;
        ++i;
    }
    // The last part has no dot after it, so the loop never stores it. At most three characters are
    // taken: "1.2.3.1234" ends in 123. An address that ends with its third dot leaves an empty
    // part, which gives 0.
    if (i == 3)
        packet.Octets[3] = octet(address.mid(start, 3));
    return i == 3;
}

} // namespace yuf
