#pragma once
// The recorder as the live server drives it. The live server owns one; the session recorder of
// the data core provides it (through a small adapter here, since games travel as the protocol's
// game objects), tests give a fake. Every call comes from the main thread.

#include "shared/types/Records.h"
#include "shared/types/SharedData.h"

#include <QString>

#include <cstdint>

namespace yuf {

class IyufProtocolGame;
class IyufRecorderCallback;
class TyufFieldSettings;
class TyufTransponderData;

class IyufServerRecorder {
public:
    virtual ~IyufServerRecorder() = default;

    // The owner the recorder reports to (held weakly); set once by the server.
    virtual void SetCallback(IyufRecorderCallback* callback) = 0;

    virtual bool Recording() const = 0;
    // Starts recording with the ring slot `ringIndex` as the first sample; with createFile the
    // recording makes a dataset and a session file.
    virtual void StartRecording(std::int32_t ringIndex, bool createFile) = 0;
    virtual void StopRecording() = 0;
    // Moves the video files of the last saved dataset next to it (right after a stop).
    virtual void MoveVideoFiles() = 0;
    // Maximum length of the next recording in minutes; 0 = none.
    virtual void SetMaxRecordingTimeInMin(std::int32_t minutes) = 0;
    // Ms until the stop time; 0 when not recording, -1 without a maximum.
    virtual std::int32_t GetRemainingRecordingTimeInMS() const = 0;
    // Ms recorded so far; 0 when not recording.
    virtual std::int32_t GetRecordingDurationInMS() const = 0;
    // False when not recording or when the recording time is used up.
    virtual bool CheckContinueRecording() = 0;

    // Ring slot of the next sample to hand on; the server wraps it after the last slot.
    virtual std::int32_t LastSampleRecorded() const = 0;
    virtual void SetLastSampleRecorded(std::int32_t index) = 0;
    virtual void IncLastSampleRecorded() = 0;
    // One ring sample, in ring order.
    virtual void ProcessPositionSample(RyufJEPSample& sample) = 0;

    // Prepared recording that the next recording loads.
    virtual void SetPreparationID(std::int32_t preparationId) = 0;
    // The pitch and the roaming pitches of the next recording (kept as given, not owned; none
    // for no pitch), and whether it stores the live figures.
    virtual void SetField(TyufFieldSettings* field) = 0;
    virtual void AddRoamingField(TyufFieldSettings* field) = 0;
    virtual void ClearRoamingFields() = 0;
    virtual void SetStoreLiveData(bool store) = 0;
    // A camera's position while recording.
    virtual void ProcessCameraPos(const RyufCamPosCommunication& report) = 0;
    // An athlete moved from one vest to another: the recording's transponder follows.
    virtual void ChangeAthletesVest(const QString& oldVestId, const QString& newVestId) = 0;
    // Items from desktop clients; the caller frees games and transponders after the call, so the
    // recorder copies what it keeps.
    virtual void ProcessEventFromWeb(const RyufEventFromWeb& event) = 0;
    virtual void ProcessGameFromClient(IyufProtocolGame& game) = 0;
    virtual void ProcessTPFromClient(TyufTransponderData& transponder) = 0;
};

} // namespace yuf
