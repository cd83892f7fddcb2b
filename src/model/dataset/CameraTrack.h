#pragma once
// The recorded track of one pan-tilt-zoom camera (one entry per camera position report) and the
// table that ties session time to wall-clock time. Both are owned by the dataset.
//
// The entries, their growth in never-moving blocks, the session-file records and the camera
// reports come with the session records; here are the identity, follow settings and look-ups the
// dataset needs.

#include <QString>

#include <cstdint>
#include <vector>

namespace yuf {

class TyufDataset;

class TyufCamera {
public:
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

private:
    TyufDataset* FDataSet = nullptr;
    std::uint8_t FCameraIndex = 0;
    std::int32_t FID = 0;
    std::int32_t FSectionID = 0;
    QString FAutoFollowFinishLine;
    std::int32_t FFollowOrder = 0;
    QString FAutoFollowStartLine;
};

// Session ms to wall-clock time.
class TyufTimeRecorder {
public:
    explicit TyufTimeRecorder(TyufDataset* aDataSet) : FDataSet(aDataSet) {}

    // Appends one entry (entries come in rising session time).
    void AddTime(std::int32_t aTimeInMS, double aDateTime);
    std::int32_t Count() const { return static_cast<std::int32_t>(FTime.size()); }
    // Gives back the room not used (when a recording stops).
    void Finish() { FTime.shrink_to_fit(); }
    // The wall-clock date-time of a session time, interpolated between the entries around it;
    // the last entry's for later times; the dataset's Timestamp before the first entry or
    // without entries.
    double GetDateTime(std::int32_t aTimeInMS) const;

private:
    struct Entry {
        std::int32_t JEPTime = 0;  // session ms
        std::int64_t RealTime = 0; // wall-clock ms (date-time * 86,400,000)
    };
    TyufDataset* FDataSet = nullptr;
    std::vector<Entry> FTime;
};

} // namespace yuf
