/*
 * Runs two kinds of hub job on the thread pool: power-cycling a hub's outlet, and copying a hub
 * file to this computer with the PuTTY tools. What a job needs from the configuration is copied
 * before it starts, so the job itself does not touch the configuration. The lock, job count and
 * list of files being copied sit in a shared block that every job holds too, so it outlives this
 * object if a job does.
 */
#include "measurement/hub/HubMaintenance.h"

#include "measurement/base/DriverLogFile.h"
#include "measurement/hub/PuttyTools.h"
#include "measurement/power/ExpertPowerControl.h"
#include "shared/config/ServerConfig.h"
#include "shared/system/FileUtils.h"
#include "shared/thread/PoolTask.h"
#include "shared/ui/Translate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <exception>

namespace yuf {

namespace {

const QString cCopyOrigin = QStringLiteral("TdmJEPControl.DoStorePSCPFile: ");

// One power switch outlet as the cycle needs it, copied on the main thread.
struct OutletSetting {
    QString DeviceName;
    QString Host;
    std::int32_t Outlet = 0;
    QString UserName;
    QString Password;
    bool UseOVhtml = false;
};

} // namespace

TyufJEPHubMaintenance::TyufJEPHubMaintenance() : FShared(std::make_shared<Shared>()) {}

TyufJEPHubMaintenance::~TyufJEPHubMaintenance() = default;

// Counts a job as running until the returned guard is gone. A shared_ptr made from nullptr with a
// deleter still calls that deleter, once, when its last copy goes; so the count drops however the
// job ends, and copies of the task do not count twice.
std::shared_ptr<void> TyufJEPHubMaintenance::jobGuard(const std::shared_ptr<Shared>& shared)
{
    {
        std::lock_guard<std::mutex> g(shared->Lock);
        ++shared->Running;
    }
    return std::shared_ptr<void>(nullptr, [shared](void*) {
        std::lock_guard<std::mutex> g(shared->Lock);
        --shared->Running;
        shared->Ended.notify_all();
    });
}

// Also waits for jobs that are queued but not yet begun, as they are counted when handed over.
// Called from inside a job it would never return, because that job's own guard is still held.
void TyufJEPHubMaintenance::WaitForJobs() const
{
    std::unique_lock<std::mutex> g(FShared->Lock);
    FShared->Ended.wait(g, [this] { return FShared->Running == 0; });
}

QStringList TyufJEPHubMaintenance::StoringFiles() const
{
    std::lock_guard<std::mutex> g(FShared->Lock);
    return FShared->StoringFileList;
}

// The log function is called both here and from the job, so it has to work on either thread. An
// unknown switch returns without calling finished.
void TyufJEPHubMaintenance::ResetHUB(const QString& deviceName, const TyufHubLog& log, std::function<void()> finished)
{
    const TyufServerConfig* config = ServerConfig();
    const TyufEPCConfig* epc = config ? config->ExpertPowerControlByName(deviceName) : nullptr;
    if (!epc) {
        log(QStringLiteral("TyufJEPHubMaintenance.ResetHUB: there is no power switch \"%1\"").arg(deviceName));
        return;
    }
    const OutletSetting outlet{deviceName, epc->IPAddress(), epc->PortNumber(), epc->UserName(), epc->UserPassword(),
                               epc->UseOVhtml()};
    // jobGuard runs while the capture is built, on the calling thread, so a WaitForJobs right
    // after this call already sees the job.
    startPoolTask(nullptr, [outlet, log, finished = std::move(finished), guard = jobGuard(FShared)] {
        try {
            log(tx("Do power cycle switch \"%1\"").arg(outlet.DeviceName));
            TyufExpertPowerControl power;
            power.SetHostname(outlet.Host);
            power.SetPortNumber(outlet.Outlet);
            power.SetUserName(outlet.UserName);
            power.SetPassword(outlet.Password);
            power.SetUseOVhtml(outlet.UseOVhtml);
            // A refused switch-off is only logged; the switch-on still follows, so the outlet is
            // not left off on account of an unclear answer.
            if (power.SwitchOff() != swrPowerOff)
                log(tx("Power switch \"%1\" is not switched OFF").arg(outlet.DeviceName));
            QThread::msleep(cPowerOffPauseMS);
            if (power.SwitchOn() != swrPowerOn)
                log(tx("Power switch \"%1\" is not switched ON").arg(outlet.DeviceName));
            // Posted to the application object rather than called here, so it runs on that
            // object's thread. It follows a refused switching too, but not an exception.
            if (finished)
                postQueuedCall(QCoreApplication::instance(), finished);
        } catch (const std::exception& e) {
            log(tx("Error switching power device \"%1\", %2").arg(outlet.DeviceName, QString::fromUtf8(e.what())));
        }
    });
}

void TyufJEPHubMaintenance::StoreHubFile(const RyufHubFile& file, const TyufHubLog& log)
{
    const TyufServerConfig* config = ServerConfig();
    if (!config || !config->JEPStoreDataLog())
        return;
    const TyufSshLogin login{file.HubAddress, config->JEPHubUserName(), config->JEPHubPassword(), config->JEPHubHostKey()};
    // These values become arguments of the external tools, and the path and file name also part of
    // the rm command on the hub, so they are checked before anything is started.
    if (!IsPlainSshLogin(login) || !IsPlainHubPath(file.LinuxPath) || !IsPlainHubFileName(file.FileName)) {
        log(cCopyOrigin + QStringLiteral("\"%1\" is not copied: the hub address, user name, host key or path holds "
                                         "characters that are not allowed there")
                              .arg(file.FileName));
        return;
    }
    {
        // Looking up and entering the name under one lock keeps two calls from both starting a
        // copy of the same file.
        std::lock_guard<std::mutex> g(FShared->Lock);
        if (FShared->StoringFileList.contains(file.FileName))
            return;
        FShared->StoringFileList << file.FileName;
    }
    const QString remote = QStringLiteral("//jep/") + file.LinuxPath + file.FileName;
    // The time, field name and file name are joined by underscores, so copies of the same file
    // made in different seconds do not overwrite each other. Only the field name needs cleaning
    // here, as the file name has been checked above.
    const QString local = QFileInfo(DriverSaveFolder()
                                    + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")) + QLatin1Char('_')
                                    + RemoveInvalidFileChar(file.FieldName) + QLatin1Char('_') + file.FileName)
                              .absoluteFilePath();
    const QString pscpSetting = config->PscpProgram();
    const QString plinkSetting = config->PlinkProgram();
    const std::shared_ptr<Shared> shared = FShared;
    // The body uses the local shared pointer instead of the member, so the task does not depend on
    // this object being alive.
    startPoolTask(nullptr, [=, guard = jobGuard(FShared)] {
        try {
            // The tools get the password by file name; the object stays in scope for both the copy
            // and the delete.
            TyufPuttyPasswordFile password(login.Password);
            if (!password.Ok()) {
                log(cCopyOrigin + QStringLiteral("the password file could not be written"));
            } else {
                const QString pscp = FindPuttyTool(pscpSetting);
                const QStringList args = PscpCopyArguments(login, password.FileName(), remote, local);
                log(cCopyOrigin + QLatin1Char('"') + (pscp.isEmpty() ? pscpSetting : pscp) + QLatin1Char(' ')
                    + args.join(QLatin1Char(' ')) + QLatin1Char('"'));
                const int exitCode = RunPuttyTool(pscp, args);
                log(cCopyOrigin + QStringLiteral("ExitCode:%1 moving %2 to %3").arg(exitCode).arg(file.FileName, local));
                // The hub's file is removed only after exit code 0, so a failed copy leaves the
                // original in place.
                if (exitCode == 0 && file.DeleteAfterCopy)
                    RunPuttyTool(FindPuttyTool(plinkSetting),
                                 PlinkCommandArguments(login, password.FileName(), QStringLiteral("rm ") + remote));
            }
        } catch (const std::exception& e) {
            log(cCopyOrigin + QString::fromUtf8(e.what()));
        }
        // Outside the try block, so a copy that failed or threw a std::exception also frees the
        // name for another attempt. This lock ends with the body, before the guard is destroyed,
        // which matters because the guard takes the same non-recursive mutex.
        std::lock_guard<std::mutex> g(shared->Lock);
        shared->StoringFileList.removeAll(file.FileName);
    });
}

} // namespace yuf
