#pragma once
// Links to the video recorded alongside a session: one video stream per video file or camera
// stream (which camera, where the file is, how it lines up with the session time) and one stitch
// file per stitched video. Owned and numbered by the dataset, stored in the session file.

#include "model/core/NotifyObject.h"
#include "shared/stream/BinaryStream.h"
#include "shared/types/Enums.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace yuf {

class TyufDataset;


class TyufVideoStream : public TNotifyObject {
public:
    static constexpr std::uint8_t cNoCamera = 255;

    // Camera index 255, no presets, everything else empty or 0.
    TyufVideoStream(TyufDataset* aDataSet, std::int32_t anID);

    TyufDataset* DataSet() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v) { FID = v; }

    // Setters that report a change through the dataset (once the stream is initialised).
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& v);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    // Offset between session time and video time, ms.
    std::int32_t OffsetInMS() const { return FOffsetInMS; }
    void SetOffsetInMS(std::int32_t v);
    // Video length, ms (0: unknown).
    std::int64_t DurationInMS() const { return FDurationInMS; }
    void SetDurationInMS(std::int64_t v);
    TyufCamConnection CamState() const { return FCamState; }
    void SetCamState(TyufCamConnection v);
    TyufTrackingMode TrackMode() const { return FTrackMode; }
    void SetTrackMode(TyufTrackingMode v);
    std::int32_t ZoomLevel() const { return FZoomLevel; }
    void SetZoomLevel(std::int32_t v);

    // The measurement time (ms) at which the video started; once the dataset has its first sample
    // the offset follows (first-sample tick minus the start).
    std::int32_t StartJEPtimeInMS() const { return FStartInMS; }
    void SetStartInMS(std::int32_t v);
    void SetStartJEPtimeInMS(std::int32_t v) { SetStartInMS(v); }

    // Plain stores.
    std::uint8_t CameraIndex() const { return FCameraIndex; } // 0-based; cNoCamera for none
    void SetCameraIndex(std::uint8_t v) { FCameraIndex = v; }
    std::int32_t LineIndex() const { return FLineIndex; }
    void SetLineIndex(std::int32_t v) { FLineIndex = v; }
    const QString& IPAddress() const { return FIPAddress; }
    void SetIPAddress(const QString& v) { FIPAddress = v; }
    const QString& RecordingFile() const { return FRecordingFile; }
    void SetRecordingFile(const QString& v) { FRecordingFile = v; }
    // The camera login, kept in memory only (never in the session file).
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& v) { FUserName = v; }
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& v) { FPassword = v; }
    const QString& Manufacturer() const { return FManufacturer; }
    void SetManufacturer(const QString& v) { FManufacturer = v; }
    const QString& GameOnID() const { return FGameOnID; }
    void SetGameOnID(const QString& v) { FGameOnID = v; }
    const QString& RTSPStream() const { return FRTSPStream; }
    void SetRTSPStream(const QString& v) { FRTSPStream = v; }
    QStringList& Presets() { return FPresets; }

    // The camera of a file name without its extension: the two characters after the first "dome"
    // (else those at positions 4 and 5) as a number, less one in a byte; 255 when no number.
    static std::uint8_t CameraIndexFromFileName(const QString& aFilename);

    // ID, file name, description, offset, start, duration (int64), camera index (byte).
    void writeToStream(BinaryWriter& w) const;
    // The record of a session version: id from 20 (before: -1, numbered by the session reader),
    // start from 53, one extra byte in files of exactly version 83, duration from 89, camera index
    // from 90 (before: from the file name). Marks the stream initialised.
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    void changed();

    TyufDataset* FDataSet = nullptr;
    std::int32_t FID = 0;
    QString FFilename;
    QString FDescription;
    std::int32_t FOffsetInMS = 0;
    std::int32_t FStartInMS = 0;
    TyufCamConnection FCamState = comNA;
    std::int32_t FZoomLevel = 0;
    TyufTrackingMode FTrackMode = trkNone;
    QStringList FPresets;
    std::uint8_t FCameraIndex = cNoCamera;
    std::int32_t FLineIndex = 0;
    QString FIPAddress;
    QString FRecordingFile;
    QString FPassword;
    QString FUserName;
    std::int64_t FDurationInMS = 0;
    QString FManufacturer;
    QString FGameOnID;
    QString FRTSPStream;
};

class TyufStitchFile : public TNotifyObject {
public:
    TyufStitchFile(TyufDataset* aDataSet, std::int32_t anID);

    TyufDataset* DataSet() const { return FDataSet; }
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t v) { FID = v; }
    // Setters that report a change through the dataset (once the file is initialised).
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& v);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& v);
    std::int32_t OffsetInMS() const { return FOffsetInMS; }
    void SetOffsetInMS(std::int32_t v);
    std::int32_t StartInMS() const { return FStartInMS; }
    void SetStartInMS(std::int32_t v);

    // ID, file name, description, offset, start (the same in every version).
    void writeToStream(BinaryWriter& w) const;
    void readFromStream(BinaryReader& r, std::int32_t aVersion);

private:
    void changed();

    TyufDataset* FDataSet = nullptr;
    std::int32_t FID = 0;
    QString FFilename;
    QString FDescription;
    std::int32_t FOffsetInMS = 0;
    std::int32_t FStartInMS = 0;
};

} // namespace yuf
