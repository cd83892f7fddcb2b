#pragma once
// The live video compilation and what it asks of the main window.

#include <QString>

#include <cstdint>

namespace yuf {

class IyufRecordingServerInterface;
class TyufPrepareRecording;
class TyufAntennaData;

class IyufLiveVideoCompilationCallback {
public:
    virtual ~IyufLiveVideoCompilationCallback() = default;
    // Start of the running recording (days since 30 December 1899; 0 when none runs).
    virtual double GetRecordingStartedAt() = 0;
    virtual void SendPlaylistItem(std::uint8_t aKind, std::uint16_t aCameraID, std::int32_t aValue1,
                                  std::int32_t aValue2, std::int32_t aValue3, std::int32_t aValue4,
                                  std::int32_t aValue5) = 0;
    virtual void SendCreatedClip(const QString& aFileName, std::uint16_t aCameraID, std::int32_t aValue1,
                                 std::int32_t aValue2, std::int32_t aValue3) = 0;
    virtual void LiveVideoLogMessage(const QString& aText) = 0;
};

class IyufLiveVideoCompilation {
public:
    virtual ~IyufLiveVideoCompilation() = default;
    // The recording server the clips are cut from (non-owning).
    virtual void Init(IyufRecordingServerInterface* aRecordingServer) = 0;
    // Whether clips are cut for the measurement, and the sections of its prepared recording (none
    // without one) that say which camera follows an athlete when.
    virtual void SetPreparation(bool aLiveCompilation, const TyufPrepareRecording* aPreparation) = 0;
    // A camera started or stopped following the athlete while the session records; the time is
    // ms since local midnight.
    virtual void CameraStartedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAthlete,
                                        std::int32_t aTimeOfDayMS) = 0;
    virtual void CameraStoppedFollowing(std::uint8_t aCameraIndex, TyufAntennaData* anAthlete,
                                        std::int32_t aTimeOfDayMS) = 0;
    // Whether a section of the compilation uses the camera (it then records it a second time).
    virtual bool CameraInUse(std::int32_t aCameraIndex) const = 0;
    // The compilation recorder of the camera was asked to start (ms since local midnight), was
    // started by the recording server (its file and recorder), stopped, and reported its start
    // delay.
    virtual void CameraStartRecording(std::int32_t aCameraIndex, std::int32_t aTimeOfDayMS) = 0;
    virtual void CameraStartedRecording(std::int32_t aCameraIndex, const QString& aFileName,
                                        std::int32_t aRecorderID) = 0;
    virtual void CameraStoppedRecording(std::int32_t aCameraIndex) = 0;
    virtual void CameraRecordingStatus(std::int32_t aCameraIndex, std::int32_t aStartDelayMS) = 0;
};

} // namespace yuf
