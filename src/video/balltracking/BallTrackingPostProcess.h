#pragma once
// Post-processing of a ball-data recording of the ball-tracking server: the outside tool turns
// "<base>.lpp" in the server's recording folder into "<base>.processed" in the output folder.
// Runs on a worker thread; everything it needs is copied into the job first.

#include <QString>

#include <cstdint>
#include <functional>

namespace yuf {

struct TyufBallTrackingPostProcessJob {
    QString BaseName;        // "YYYYMMDD_HHNNSS"
    QString InputFolder;     // the server's recording folder
    QString Tool;            // the post-processing program (an executable file)
    QString OutputFolder;    // where "<base>.processed" goes
    bool InputShareLogin = false;  // the recording folder names a network share with a log-in
    bool OutputShareLogin = false; // the output folder likewise
    std::int32_t TimeOutMs = 60000;
};

// True for a network share path ("\\host\share..." or "//host/share..."): such folders must be
// mounted by the system, this program logs in to none.
bool IsNetworkSharePath(const QString& path);

// Runs the tool on the job's input and moves its output into place. Every step is reported
// through `log`; answers "<base>.processed" when the file was put in place, else an empty text.
QString RunBallTrackingPostProcess(const TyufBallTrackingPostProcessJob& job,
                                   const std::function<void(const QString&)>& log);

} // namespace yuf
