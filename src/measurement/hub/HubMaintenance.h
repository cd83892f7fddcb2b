#pragma once
// The hub driver's two maintenance jobs, each a task of the thread pool because it blocks:
// - the power cycle of a hub that failed: the outlet that feeds it (a power switch setting of the
//   server configuration, found by its device name) is switched off, and on again a second later;
//   then the driver is told on the main thread;
// - the copy of one of the hub's log files into the measurement save folder with pscp, and its
//   removal on the hub with plink when asked (see PuttyTools.h for how the tools are run). One
//   copy per hub file name runs at a time; different files copy side by side.
// Both are asked for on the main thread, which is where the settings are read; the jobs write
// their lines to the log the driver hands over.
//
//   TyufJEPHubMaintenance maintenance;          // lives as long as the program
//   SetJEPServices({tables, &maintenance});

#include "measurement/jep/JEPServices.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace yuf {

class TyufJEPHubMaintenance final : public IyufJEPHubMaintenance {
public:
    // The outlet stays off this long.
    static constexpr int cPowerOffPauseMS = 1000;

    TyufJEPHubMaintenance();
    // Running jobs finish on their own; their reports to the driver are dropped when it is gone.
    ~TyufJEPHubMaintenance() override;

    void ResetHUB(const QString& deviceName, const TyufHubLog& log, std::function<void()> finished) override;
    void StoreHubFile(const RyufHubFile& file, const TyufHubLog& log) override;

    // The hub files whose copy runs now.
    QStringList StoringFiles() const;
    // Waits until every job started so far has ended (tests; the program's end).
    void WaitForJobs() const;

private:
    struct Shared {
        mutable std::mutex Lock;
        mutable std::condition_variable Ended;
        QStringList StoringFileList;
        int Running = 0;
    };
    // Counts a job as running until the returned guard goes.
    static std::shared_ptr<void> jobGuard(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> FShared;
};

} // namespace yuf
