#pragma once
// What the recorder needs of its owner, the live server: the camera configuration, a log, and
// the time base of the first position of the current measurement; and where it reports the id
// that GameOn assigned to a recording. The live server implements it; the recorder holds it as a
// weak, non-owning reference and calls it on the main thread (inside the live server's 20 ms
// tick while it hands samples on).

#include "shared/types/Records.h"

#include <QString>

#include <cstdint>

namespace yuf {

class IyufRecorderCallback {
public:
    // Empties the array, then fills it with the configured cameras.
    virtual void GetCameraConfig(TyufArrayOfCamSetting& cameras) = 0;
    // One line of the server log.
    virtual void LogMessage(const QString& text) = 0;
    // Local time of day in ms at which the first position since the measurement (re)started
    // arrived (0: none yet).
    virtual std::int32_t GetFirstDataTimestampMS() = 0;
    // Local date-time (days since 30 December 1899) of that first position, corrected by the
    // time-server difference (0: none yet).
    virtual double GetFirstNTPTimestamp() = 0;
    // GameOn assigned this recording id; the server tells every desktop client with live data.
    virtual void GameOnGUIDAssigned(const QString& guid) = 0;

protected:
    IyufRecorderCallback() = default;
    IyufRecorderCallback(const IyufRecorderCallback&) = default;
    IyufRecorderCallback& operator=(const IyufRecorderCallback&) = default;
    virtual ~IyufRecorderCallback() = default;
};

} // namespace yuf
