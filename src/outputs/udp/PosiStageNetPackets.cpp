/*
 * Builds PosiStageNet info and data packets from a list of trackers. AddTracker and SetPosition
 * fill FTrackers; InfoPackets and DataPackets advance their frame id, let split divide the list
 * into parts that fit, and write one packet for each part. Chunks are built from the inside out,
 * because a chunk header needs the length of its content. The byte counts in split must match what
 * the two packet methods write, so a change to the layout has to be made in both places.
 */
#include "outputs/udp/PosiStageNetPackets.h"

#include <cstring>

namespace yuf {

namespace {

// Chunk header plus content: an 8-byte time stamp and four single bytes.
constexpr int cPacketHeaderChunk = 4 + 12;
// The tracker's chunk header, then six fields with 4-byte headers (24 bytes) and 16 floats (64
// bytes).
constexpr int cTrackerDataBytes = 4 + 88;

// Little-endian writing into a byte array.
void u32(QByteArray& out, std::uint32_t v)
{
    // Shifting gives the low byte first whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}
void u64(QByteArray& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}
void f32(QByteArray& out, float v)
{
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    // Copies the bit pattern of the float; a cast would convert the value to a whole number
    // instead.
    std::memcpy(&bits, &v, sizeof bits);
    u32(out, bits);
}
// Writes the header only; the caller must append exactly length bytes after it.
void chunk(QByteArray& out, std::uint16_t id, qsizetype length, bool sub)
{
    u32(out, TyufPSNPackets::ChunkHeader(id, static_cast<std::uint32_t>(length), sub));
}

QByteArray header(std::uint64_t timestampUS, std::uint8_t versionLow, std::uint8_t frameID, std::uint8_t packets)
{
    QByteArray h;
    chunk(h, 0, 12, false);
    u64(h, timestampUS);
    h.append(char(2));
    h.append(static_cast<char>(versionLow));
    h.append(static_cast<char>(frameID));
    h.append(static_cast<char>(packets));
    return h;
}

QByteArray wrap(std::uint16_t id, const QByteArray& content)
{
    QByteArray out;
    chunk(out, id, content.size(), true);
    return out + content;
}

} // namespace

TyufPSNPackets::TyufPSNPackets(const QString& aSystemName) : FSystemName(aSystemName.toUtf8()) {}

std::uint32_t TyufPSNPackets::ChunkHeader(std::uint16_t anID, std::uint32_t aDataLength, bool aHasSubchunks)
{
    // The mask limits the length to 15 bits (32767), so that it can never spill into the
    // has-subchunks bit. Example: id 1, length 92 with subchunks gives 0x805C0001.
    return static_cast<std::uint32_t>(anID) | ((aDataLength & 0x7fffu) << 16) | (aHasSubchunks ? 0x80000000u : 0u);
}

std::int32_t TyufPSNPackets::AddTracker(const QString& aName, std::uint16_t anAntennaID)
{
    for (std::size_t i = 0; i < FTrackers.size(); ++i) {
        // A known antenna keeps its index, which is the tracker id in both kinds of packet.
        if (FTrackers[i].AntennaID == anAntennaID) {
            FTrackers[i].Name = aName;
            FTrackers[i].NameBytes = aName.toUtf8();
            return static_cast<std::int32_t>(i);
        }
    }
    Tracker t;
    t.AntennaID = anAntennaID;
    t.Name = aName;
    t.NameBytes = aName.toUtf8().left(1024); // a name never outgrows a packet
    if (aName == QStringLiteral("A") || aName == QStringLiteral("B"))
        t.ZOffset = 1.0;
    else if (aName == QStringLiteral("D"))
        t.ZOffset = 1.5;
    // Until the first SetPosition the tracker stands at the origin, raised by its offset.
    t.Z = static_cast<float>(t.ZOffset);
    FTrackers.push_back(t);
    return static_cast<std::int32_t>(FTrackers.size() - 1);
}

void TyufPSNPackets::SetPosition(std::int32_t anIndex, const RyufPositionRec& aReport, std::int32_t aPredictMS)
{
    Tracker& t = FTrackers.at(std::size_t(anIndex));
    // Without a previous report (a new tracker, or one whose antenna fell silent) there is no step
    // to extrapolate along: the report's own position goes out.
    const bool hasPrevious = t.LastPos != RyufPositionRec{};
    // A report passed in again gives 0, and one from after midnight gives a negative step. Neither
    // can be extrapolated, so f stays 0.
    const std::int32_t dt = aReport.TimeStampInMS - t.LastPos.TimeStampInMS;
    const double f = hasPrevious && dt >= 1 ? static_cast<double>(aPredictMS) / dt : 0.0;
    // Example: X goes from 1000 to 1200 mm in 100 ms with aPredictMS 50. Then f is 0.5 and X
    // becomes (1200 + 200 * 0.5) / 1000 = 1.3 m; the same report in the next cycle gives 1.2 m.
    t.X = static_cast<float>((aReport.XinMM + (aReport.XinMM - t.LastPos.XinMM) * f) / 1000.0);
    t.Y = static_cast<float>((aReport.YinMM + (aReport.YinMM - t.LastPos.YinMM) * f) / 1000.0);
    t.Z = static_cast<float>(t.ZOffset + (aReport.ZinMM + (aReport.ZinMM - t.LastPos.ZinMM) * f) / 1000.0);
    // Stored last, since all three axes need the previous report. Storing an empty report makes
    // the next one count as a first report.
    t.LastPos = aReport;
}

std::array<float, 3> TyufPSNPackets::Position(std::int32_t anIndex) const
{
    const Tracker& t = FTrackers.at(std::size_t(anIndex));
    return {t.X, t.Y, t.Z};
}

std::vector<std::pair<std::size_t, std::size_t>> TyufPSNPackets::split(bool anInfo) const
{
    // Bytes of a packet around its trackers: packet chunk, header chunk, tracker-list chunk (and
    // the system name in the info packet).
    const int overhead = 4 + cPacketHeaderChunk + 4 + (anInfo ? 4 + static_cast<int>(FSystemName.size()) : 0);
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t first = 0;
    int bytes = overhead;
    for (std::size_t i = 0; i < FTrackers.size(); ++i) {
        // In the info packet a tracker takes two chunk headers, its own and that of its name, plus
        // the name bytes.
        const int size = anInfo ? 8 + static_cast<int>(FTrackers[i].NameBytes.size()) : cTrackerDataBytes;
        // A part closes before the tracker that would exceed a limit. The test i > first keeps
        // parts from being empty, so a tracker too large for the limit still gets a part of its
        // own. With 20 data trackers the parts are [0, 15) and [15, 20); 15 of them take 24 + 15 *
        // 92 = 1404 bytes.
        if (i > first && (static_cast<int>(i - first) >= cMaxTrackersPerPacket || bytes + size > cMaxPacketBytes)) {
            parts.emplace_back(first, i);
            first = i;
            bytes = overhead;
        }
        bytes += size;
    }
    // Closes the last part. Without trackers this is [0, 0), so a frame still consists of one
    // packet, with an empty tracker list.
    parts.emplace_back(first, FTrackers.size());
    return parts;
}

std::vector<QByteArray> TyufPSNPackets::InfoPackets(std::uint64_t aTimestampUS)
{
    // Advanced once per call, not per packet, so that a receiver can put the parts of a frame
    // together.
    ++FInfoFrameID;
    const auto parts = split(true);
    std::vector<QByteArray> packets;
    for (const auto& [first, last] : parts) {
        QByteArray trackers;
        for (std::size_t i = first; i < last; ++i) {
            QByteArray name;
            chunk(name, 0, FTrackers[i].NameBytes.size(), false);
            name += FTrackers[i].NameBytes;
            // The id is the index in the whole list and does not restart in a later packet, so
            // info and data packets name the same tracker even where they split differently.
            trackers += wrap(static_cast<std::uint16_t>(i), name);
        }
        QByteArray systemName;
        chunk(systemName, 1, FSystemName.size(), false);
        systemName += FSystemName;
        packets.push_back(wrap(cInfoPacketID, header(aTimestampUS, 0, FInfoFrameID, static_cast<std::uint8_t>(parts.size())) +
                                                  systemName + wrap(2, trackers)));
    }
    return packets;
}

std::vector<QByteArray> TyufPSNPackets::DataPackets(std::uint64_t aTimestampUS)
{
    ++FDataFrameID;
    const auto parts = split(false);
    std::vector<QByteArray> packets;
    for (const auto& [first, last] : parts) {
        QByteArray trackers;
        for (std::size_t i = first; i < last; ++i) {
            const Tracker& t = FTrackers[i];
            QByteArray fields;
            for (std::uint16_t id = 0; id <= 5; ++id) {
                // Field 3 is a single float, the others have three; the 64 float bytes in
                // cTrackerDataBytes rest on this.
                const int floats = id == 3 ? 1 : 3;
                chunk(fields, id, 4 * floats, false);
                if (id == 0) {
                    f32(fields, t.X);
                    f32(fields, t.Y);
                    f32(fields, t.Z);
                } else {
                    for (int k = 0; k < floats; ++k)
                        f32(fields, 0.0f);
                }
            }
            trackers += wrap(static_cast<std::uint16_t>(i), fields);
        }
        packets.push_back(wrap(cDataPacketID, header(aTimestampUS, 2, FDataFrameID, static_cast<std::uint8_t>(parts.size())) +
                                                  wrap(1, trackers)));
    }
    return packets;
}

} // namespace yuf
