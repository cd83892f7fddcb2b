#pragma once
// The recorded track of one pan-tilt-zoom camera (one entry per camera position report: time, pan,
// tilt, zoom and the transponders it followed) with the camera's follow settings, and the table
// that ties session time to wall-clock time. Both are owned by the dataset and stored in the
// session file.
//
// Threads: the recorder appends camera entries on the main thread while other threads may read
// the track; the entries live in blocks that never move, and the count is published after the
// entry is written. Reading a file and writing one (which trims the allocation) happen while no
// other thread uses the track.

#include "model/transponder/ChunkedStore.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Records.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufDataset;

class TyufCamera {
public:
    // Allocation steps of the track.
    static constexpr std::int32_t cGrowStep = 1000;

    TyufCamera(TyufDataset* aDataSet, std::uint8_t aCameraIndex);

    TyufDataset* DataSet() const { return FDataSet; }
    std::uint8_t CameraIndex() const { return FCameraIndex; }
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v) { FID = v; }
    std::int32_t SectionID() const { return FSectionID; }
    void SetSectionID(std::int32_t v) { FSectionID = v; }
    std::int32_t FollowOrder() const { return FFollowOrder; }
    void SetFollowOrder(std::int32_t v) { FFollowOrder = v; }
    const QString& AutoFollowStartLine() const { return FAutoFollowStartLine; }
    void SetAutoFollowStartLine(const QString& v) { FAutoFollowStartLine = v; }
    const QString& AutoFollowFinishLine() const { return FAutoFollowFinishLine; }
    void SetAutoFollowFinishLine(const QString& v) { FAutoFollowFinishLine = v; }
    // Camera position and pan offset, carried through the session file.
    std::int32_t CamPosX() const { return FCamPosX; }
    std::int32_t CamPosY() const { return FCamPosY; }
    std::int32_t CamPosZ() const { return FCamPosZ; }
    std::int32_t PanOffset() const { return FPanOffset; }

    // Used and allocated entries of the track.
    std::int32_t RawDataCount() const { return FPositionData.count(); }
    std::int32_t Capacity() const { return FPositionData.capacity(); }
    // The entry at an index below RawDataCount.
    const TyufCameraPosition& GetRawData(std::int32_t anIndex) const { return FPositionData.get(anIndex); }
    // Appends one entry (the allocation grows by cGrowStep): the session time, pan, tilt and zoom
    // of the report and the transponders of its followed antennas.
    void AddRecord(std::int32_t aTimeInMS, const RyufCamPosCommunication& aReport);
    // The entry at or before the time (entry times less the offset); the last one for every later
    // time; an all-zero position before the first entry or without entries.
    TyufCameraPosition GetPosition(std::int32_t aTimeInMS, std::int32_t anOffsetInMS) const;

    // The track record; the allocation is first trimmed to the used entries. The id is not stored.
    void writeToStream(BinaryWriter& w);
    // The record of a session version: the camera index as int32 up to 82, the lines, follow order
    // and section from 92, 69-byte entries up to 81 (their followed transponders named by list
    // position in the dataset). Stream errors pass to the caller; what was read before stays.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    TyufDataset* FDataSet = nullptr;
    std::uint8_t FCameraIndex = 0;
    std::int32_t FCamPosX = 0;
    std::int32_t FCamPosY = 0;
    std::int32_t FCamPosZ = 0;
    std::int32_t FPanOffset = 0;
    TyufChunkedStore<TyufCameraPosition, 10, 13> FPositionData;
    std::int32_t FID = 0;
    std::int32_t FSectionID = 0;
    QString FAutoFollowFinishLine;
    std::int32_t FFollowOrder = 0;
    QString FAutoFollowStartLine;
};

// Session ms to wall-clock time.
class TyufTimeRecorder {
public:
    // Allocation steps of the table.
    static constexpr std::int32_t cGrowStep = 30000;
    // One entry in the file: session ms, 4 zero bytes, wall-clock ms.
    static constexpr std::size_t cEntrySize = 16;

    explicit TyufTimeRecorder(TyufDataset* aDataSet) : FDataSet(aDataSet) {}

    // Appends one entry (entries come in rising session time); the wall-clock ms is the date-time
    // times 86,400,000, rounded.
    void AddTime(std::int32_t aTimeInMS, double aDateTime);
    std::int32_t Count() const { return static_cast<std::int32_t>(FTime.size()); }
    std::int32_t Length() const { return FTimeLength; }
    // Trims the allocation to the used entries (when a recording stops).
    void Finish();
    // The wall-clock date-time of a session time, interpolated between the entries around it;
    // the last entry's for later times; the dataset's Timestamp before the first entry or
    // without entries.
    double GetDateTime(std::int32_t aTimeInMS) const;

    // The used entries with their count (never slack beyond them).
    void writeToStream(BinaryWriter& w) const;
    // Nothing before session version 99; then the count and the entries. Stream errors pass to
    // the caller.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    struct Entry {
        std::int32_t JEPTime = 0;  // session ms
        std::int64_t RealTime = 0; // wall-clock ms (date-time * 86,400,000)
    };
    TyufDataset* FDataSet = nullptr;
    std::int32_t FTimeLength = 0;
    std::vector<Entry> FTime;
};

} // namespace yuf
