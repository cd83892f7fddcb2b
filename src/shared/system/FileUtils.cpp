/*
 * Wraps Qt's file and folder services in small helpers that report failure through their return
 * value: -1, an empty path, false or a result code. The share check is a plain directory test, run
 * as a pool task because a hung mount can block it indefinitely. The caller waits for that task
 * only up to a limit, and the two sides share a small reference-counted state.
 */
#include "shared/system/FileUtils.h"

#include "shared/thread/PoolTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace yuf {

QString RemoveInvalidFileChar(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        // Characters are dropped, not replaced: "a:b?.txt" becomes "ab.txt". Different texts can
        // therefore end up equal, and the result can be empty.
        if (!cInvalidCharacters.contains(c))
            result += c;
    }
    return result;
}

std::int64_t FileSize(const QString& fileName)
{
    QFileInfo info(fileName);
    // A directory also gives -1, while an existing empty file gives 0.
    if (fileName.isEmpty() || !info.exists() || !info.isFile())
        return -1;
    return info.size();
}

QString GetSpecialFolderPath(TyufSpecialFolder folder)
{
    QString path;
    switch (folder) {
    case TyufSpecialFolder::CommonAppData:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case TyufSpecialFolder::AppData:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        break;
    case TyufSpecialFolder::LocalAppData:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        break;
    case TyufSpecialFolder::Documents:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case TyufSpecialFolder::Desktop:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case TyufSpecialFolder::Temp:
        path = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        break;
    case TyufSpecialFolder::Home:
        path = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        break;
    }
    // An unknown folder has to stay empty; adding the slash would turn it into the root folder.
    if (path.isEmpty())
        return {};
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString CommonAppDataFolder()
{
    return GetSpecialFolderPath(TyufSpecialFolder::CommonAppData);
}

bool DeleteFileRB(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    QFile file(fileName);
    return file.moveToTrash();
}

int ConnectShareProcess(const QString& /*drive*/, const QString& remotePath, const QString& /*userName*/,
                        const QString& /*password*/)
{
    QString path = remotePath;
    // Cuts "/mnt/share//" to "/mnt/share" but keeps the last character, so "/" stays the root.
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() ? cConnectShareOK : cConnectShareBadNetName;
}

int runWithTimeout(const std::function<int()>& check, int waitMs, int timedOutResult)
{
    struct State {
        std::mutex lock;
        std::condition_variable cond;
        bool done = false;
        int result = 0;
    };
    auto state = std::make_shared<State>();
    // The task keeps its own reference: it may finish after we stopped waiting.
    startPoolTask(nullptr, [state, check] {
        const int r = check();
        // Locked only after check() has returned, so a hanging check never holds the mutex that
        // the waiter needs to wake up and time out.
        std::lock_guard<std::mutex> guard(state->lock);
        state->result = r;
        state->done = true;
        state->cond.notify_all();
    });
    std::unique_lock<std::mutex> guard(state->lock);
    // The predicate covers a task that finished before the wait began as well as spurious
    // wake-ups. The lock is released while waiting.
    if (!state->cond.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return state->done; }))
        return timedOutResult;
    return state->result;
}

int ConnectShare(const QString& drive, const QString& remotePath, const QString& userName,
                 const QString& password)
{
    // Captures copies of the strings, since the task may still run after this call has returned
    // and the caller's strings are gone.
    return runWithTimeout([=] { return ConnectShareProcess(drive, remotePath, userName, password); }, 1000,
                          cConnectShareTimedOut);
}

} // namespace yuf
