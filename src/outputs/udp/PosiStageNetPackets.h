#pragma once
// PosiStageNet (version 2) packets of the live trackers, as the protocol lays them out: chunks
// with a 32-bit little-endian header (bits 0-15 id, 16-30 data length, 31 has-subchunks).
// - Info packet 0x6756: packet header (0), system name (1), tracker list (2) of trackers (their
//   id) holding a name chunk (0).
// - Data packet 0x6755: packet header (0), tracker list (1) of trackers (their id) holding
//   position (0, metres), speed (1), orientation (2), status (3), acceleration (4) and target (5);
//   all but the position are 0.
// - Packet header: time stamp (uint64, microseconds), version high and low, frame id, number of
//   packets of the frame. A frame that does not fit one Ethernet frame's payload (1472 bytes, at
//   most 15 trackers) is split into several packets that share its frame id and packet count.
// - Frame ids count 1, 2, ... 255, 0, 1 ..., the info and the data frames each on their own.
// Names are written as UTF-8.

#include "shared/types/Records.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace yuf {

class TyufPSNPackets {
public:
    static constexpr std::uint16_t cInfoPacketID = 0x6756;
    static constexpr std::uint16_t cDataPacketID = 0x6755;
    static constexpr int cMaxPacketBytes = 1472;
    static constexpr int cMaxTrackersPerPacket = 15;

    explicit TyufPSNPackets(const QString& aSystemName = QStringLiteral("Kelvaro"));

    // The tracker of the antenna: renamed when there is one, else appended (its id is its index).
    // Its height offset: 1.0 m for the names "A" and "B", 1.5 m for "D", else 0.
    std::int32_t AddTracker(const QString& aName, std::uint16_t anAntennaID);
    std::int32_t TrackerCount() const { return static_cast<std::int32_t>(FTrackers.size()); }
    std::uint16_t AntennaID(std::int32_t anIndex) const { return FTrackers.at(std::size_t(anIndex)).AntennaID; }
    const QString& Name(std::int32_t anIndex) const { return FTrackers.at(std::size_t(anIndex)).Name; }

    // The tracker's position from the antenna's newest report (all 0 when it has none): in the
    // cycle in which a new report arrives, moved on by aPredictMS along its step from the previous
    // report; later cycles, and the first report after none, give the report's own position.
    // Metres, plus the height offset.
    void SetPosition(std::int32_t anIndex, const RyufPositionRec& aReport, std::int32_t aPredictMS);
    // The position last set (x, y, z in metres).
    std::array<float, 3> Position(std::int32_t anIndex) const;

    // The packets of the next info frame and the next data frame.
    std::vector<QByteArray> InfoPackets(std::uint64_t aTimestampUS);
    std::vector<QByteArray> DataPackets(std::uint64_t aTimestampUS);

    // The 32-bit chunk header.
    static std::uint32_t ChunkHeader(std::uint16_t anID, std::uint32_t aDataLength, bool aHasSubchunks);

private:
    struct Tracker {
        std::uint16_t AntennaID = 0;
        QString Name;
        QByteArray NameBytes;
        double ZOffset = 0;
        RyufPositionRec LastPos;
        float X = 0, Y = 0, Z = 0;
    };
    // Trackers [first, last) split into packets.
    std::vector<std::pair<std::size_t, std::size_t>> split(bool anInfo) const;

    QByteArray FSystemName;
    std::vector<Tracker> FTrackers;
    std::uint8_t FInfoFrameID = 0;
    std::uint8_t FDataFrameID = 0;
};

} // namespace yuf
