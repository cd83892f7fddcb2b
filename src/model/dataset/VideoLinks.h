#pragma once
// Links to the video recorded alongside a session: one video stream per video file or camera
// stream, one stitch file per stitched video. Owned and numbered by the dataset.

#include "model/core/NotifyObject.h"
#include "shared/types/Enums.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace yuf {

class TyufDataset;

class TyufVideoStream : public TNotifyObject {
public:
    static constexpr std::uint8_t cNoCamera = 255;

    TyufVideoStream(TyufDataset* aDataSet, std::int32_t anID);

    TyufDataset* DataSet() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v) { FID = v; }
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& v) { FFilename = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    // Offset between session time and video time, ms.
    std::int32_t OffsetInMS() const { return FOffsetInMS; }
    void SetOffsetInMS(std::int32_t v) { FOffsetInMS = v; }
    std::int32_t StartJEPtimeInMS() const { return FStartInMS; }
    void SetStartJEPtimeInMS(std::int32_t v) { FStartInMS = v; }
    // 0-based camera number; cNoCamera for none.
    std::uint8_t CameraIndex() const { return FCameraIndex; }
    void SetCameraIndex(std::uint8_t v) { FCameraIndex = v; }
    // The file the camera records into (in the video folder).
    const QString& RecordingFile() const { return FRecordingFile; }
    void SetRecordingFile(const QString& v) { FRecordingFile = v; }
    // Video length, ms (0: unknown).
    std::int64_t DurationInMS() const { return FDurationInMS; }
    void SetDurationInMS(std::int64_t v) { FDurationInMS = v; }

private:
    TyufDataset* FDataSet = nullptr;
    std::int32_t FID = 0;
    QString FFilename;
    QString FDescription;
    std::int32_t FOffsetInMS = 0;
    std::int32_t FStartInMS = 0;
    std::uint8_t FCameraIndex = cNoCamera;
    std::int64_t FDurationInMS = 0;
    QString FRecordingFile;
};

class TyufStitchFile : public TNotifyObject {
public:
    TyufStitchFile(TyufDataset* aDataSet, std::int32_t anID);

    TyufDataset* DataSet() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v) { FID = v; }
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& v) { FFilename = v; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v) { FDescription = v; }
    std::int32_t OffsetInMS() const { return FOffsetInMS; }
    void SetOffsetInMS(std::int32_t v) { FOffsetInMS = v; }
    std::int32_t StartInMS() const { return FStartInMS; }
    void SetStartInMS(std::int32_t v) { FStartInMS = v; }

private:
    TyufDataset* FDataSet = nullptr;
    std::int32_t FID = 0;
    QString FFilename;
    QString FDescription;
    std::int32_t FOffsetInMS = 0;
    std::int32_t FStartInMS = 0;
};

} // namespace yuf
