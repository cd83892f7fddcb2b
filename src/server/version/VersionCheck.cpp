/*
 * Asks a web service for the newest build and reports a newer one through a callback, limited by a
 * date kept in the registry. Start() collects the identity on the caller's thread, a pool with a
 * single thread sends the request, and the answer is queued back to the object, where answered()
 * compares versions and emits finished(). The object and its worker share a small task record that
 * carries the cancel flag and the end signal. Starting again or destroying the object cancels the
 * running request and waits for its end.
 */
#include "server/version/VersionCheck.h"

#include "shared/http/HttpClient.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/thread/PoolTask.h"

#include <QHostInfo>
#include <QThreadPool>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <pwd.h>
#include <unistd.h>

namespace yuf {

namespace {

const QString sKelvaro = QStringLiteral("Kelvaro");
const QString sServer = QStringLiteral("yufServer");

// Splits at "." with '"' as quote character (a quoted part may hold points).
QStringList splitVersion(const QString& text)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('.') && !quoted) {
            parts << current;
            current.clear();
        } else
            current += c;
    }
    // The last part is added even when empty, so "1.2.3." has four parts and an empty text has
    // one.
    parts << current;
    return parts;
}

// Text that is no number, or too large for an int, counts as 0: " 12 " gives 12, "12b" gives 0.
int partNumber(const QString& part)
{
    bool ok = false;
    const int n = part.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Counts days from 30 December 1899, the zero day of OLE dates, so 1 January 1900 is 2.
double dayNumber(const QDate& date) { return static_cast<double>(QDate(1899, 12, 30).daysTo(date)); }

} // namespace

bool IsNewerBuildVersion(const QString& newVersion, const QString& oldVersion)
{
    const QStringList a = splitVersion(newVersion);
    const QStringList b = splitVersion(oldVersion);
    if (a.size() != 4 || b.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const int x = partNumber(a[i]);
        const int y = partNumber(b[i]);
        if (x != y)
            return x > y;
    }
    return false;
}

// Reads the name of the effective user from the system's user database. The domain is cleared and
// stays empty here.
bool GetCurrentUserAndDomain(QString& user, QString& domain)
{
    user.clear();
    domain.clear();
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no limit; 16384 bytes are used then.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry is not an error code: the call returns 0 and leaves found null, hence both
    // tests. The name points into the buffer and must be copied before that goes out of scope.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    user = QString::fromLocal8Bit(found->pw_name);
    return !user.isEmpty();
}

// A domain equal to the computer name, in any case, marks a local account and is left out.
QString LoggedInUserText(const QString& user, const QString& domain, const QString& computerName)
{
    if (domain.isEmpty() || domain.compare(computerName, Qt::CaseInsensitive) == 0)
        return user;
    return domain + QLatin1Char('\\') + user;
}

QByteArray VersionCheckRequest(const RyufVersionCheckIdentity& identity)
{
    nlohmann::ordered_json auth;
    auth["installationGUID"] = identity.InstallationGUID.toStdString();
    auth["applicationName"] = identity.ApplicationName.toStdString();
    auth["applicationVersion"] = identity.ApplicationVersion.toStdString();
    auth["computerName"] = identity.ComputerName.toStdString();
    auth["loggedInUser"] = identity.LoggedInUser.toStdString();
    nlohmann::ordered_json body;
    body["auth"] = std::move(auth);
    return QByteArray::fromStdString(body.dump());
}

// Only unreadable JSON sets Error. Valid JSON without the expected fields gives an empty Newest
// and Newer false, which the caller treats as no news.
RyufVersionAnswer ReadVersionAnswer(const QByteArray& answer, const QString& ownVersion)
{
    RyufVersionAnswer result;
    // With false as the last argument a syntax error yields a discarded value instead of an
    // exception.
    const nlohmann::json doc = nlohmann::json::parse(answer.begin(), answer.end(), nullptr, false);
    if (doc.is_discarded()) {
        result.Error = QStringLiteral("Invalid JSON: \"%1\"").arg(QString::fromUtf8(answer.left(200)));
        return result;
    }
    if (!doc.is_object())
        return result;
    const auto auth = doc.find("auth");
    if (auth == doc.end() || !auth->is_object())
        return result;
    const auto last = auth->find("LastVersion");
    // A version sent as something other than a string is taken as its JSON text, since reading it
    // as a string would throw.
    if (last != auth->end() && !last->is_null())
        result.Newest = QString::fromStdString(last->is_string() ? last->get<std::string>() : last->dump());
    result.Newer = !result.Newest.isEmpty() && IsNewerBuildVersion(result.Newest, ownVersion);
    return result;
}

// Creates the GUID on first use and stores it, so later calls identify the same installation.
QString InstallationGUID(TRegistryHelper& registry)
{
    QString guid = registry.ReadString(sKelvaro, QStringLiteral("InstallationGUID"), QString());
    if (guid.isEmpty()) {
        guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        registry.WriteString(sKelvaro, QStringLiteral("InstallationGUID"), guid);
    }
    return guid;
}

// Tells whether a notice is due and, if so, records today at once, so a second call on the same
// day gives false. After a notice on the 1st, the 8th is still refused (1 >= 8 - 7) and the 9th is
// accepted. A missing date reads as 0 and is due.
bool TakeWeeklyNotice(TRegistryHelper& registry, const QDate& today)
{
    const double last = registry.ReadDatetime(sServer, QStringLiteral("LastVersionChecked"), 0);
    if (last >= dayNumber(today.addDays(-7)))
        return false;
    registry.WriteDatetime(sServer, QStringLiteral("LastVersionChecked"), dayNumber(today));
    return true;
}

TyufVersionCheck::TyufVersionCheck(Options options, Notify notify, QObject* parent)
    : QObject(parent), FOptions(std::move(options)), FNotify(std::move(notify))
{
    if (!FOptions.Registry)
        FOptions.Registry = gRegHelper;
    if (FOptions.ComputerName.isEmpty())
        FOptions.ComputerName = QHostInfo::localHostName();
}

// Held through a shared_ptr by both the check and the worker, so the mutex and condition outlive
// whichever side lets go first.
struct TyufVersionCheck::RunningTask {
    std::atomic<bool> Cancel{false};
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
};

TyufVersionCheck::~TyufVersionCheck()
{
    endTask();
    FPool.reset(); // joins its thread
}

// Blocks the calling thread until the worker has set Done; the cancel flag is there to shorten
// that wait.
void TyufVersionCheck::endTask()
{
    if (!FTask)
        return;
    FTask->Cancel.store(true);
    std::unique_lock<std::mutex> lock(FTask->Lock);
    FTask->Ended.wait(lock, [this] { return FTask->Done; });
    // Released before the reset, which may destroy the mutex.
    lock.unlock();
    FTask.reset();
}

// True means only that the request was queued; the outcome comes with finished(). False means
// there is no service address or no registry.
bool TyufVersionCheck::Start()
{
    if (FOptions.ServiceURL.isEmpty() || !FOptions.Registry)
        return false;
    QString user, domain;
    GetCurrentUserAndDomain(user, domain);
    const RyufVersionCheckIdentity identity{InstallationGUID(*FOptions.Registry), FOptions.ApplicationName,
                                            FOptions.ApplicationVersion, FOptions.ComputerName,
                                            LoggedInUserText(user, domain, FOptions.ComputerName)};
    TyufHttpRequest request;
    request.Method = "POST";
    QString base = FOptions.ServiceURL;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    request.URL = base + QLatin1String(cVersionCheckPath);
    request.Headers = {{"Content-Type", "application/json"}};
    request.Body = VersionCheckRequest(identity);
    request.ConnectTimeoutMS = 2500;
    request.TimeoutMS = 12500;
    request.MaxResponseBytes = 64 * 1024;
    request.CAFile = FOptions.CAFile;
    endTask(); // one request at a time
    FTask = std::make_shared<RunningTask>();
    if (!FPool) {
        FPool = std::make_unique<QThreadPool>();
        FPool->setMaxThreadCount(1);
    }
    startPoolTask(FPool.get(), [this, task = FTask, request = std::move(request)]() mutable {
        {
            request.Cancel = &task->Cancel;
            const TyufHttpResponse answer = HttpPerform(request);
            QString error = answer.Completed ? QString() : answer.Error;
            // Any status other than 200 is an error, even if a body came with it.
            if (error.isEmpty() && answer.Status != 200)
                error = QStringLiteral("HTTP status %1").arg(answer.Status);
            // The destructor waits for this task, so the check is still alive here; a call
            // queued to it is dropped when it is freed first.
            if (!task->Cancel.load())
                postQueuedCall(this, [this, body = answer.Body, error] { answered(body, error); });
            // Frees the request, with its pointer to the cancel flag, before the end is signalled.
            request = TyufHttpRequest();
        }
        // Done changes under the lock, so endTask() cannot miss the signal between testing it and
        // going to sleep.
        std::lock_guard<std::mutex> lock(task->Lock);
        task->Done = true;
        task->Ended.notify_all();
    });
    return true;
}

// Runs on the object's own thread. The first error found is kept: transport, then empty body, then
// JSON. finished() follows in each case, after a possible notice; a cancelled request queues no
// call and so emits nothing.
void TyufVersionCheck::answered(const QByteArray& body, const QString& error)
{
    FLastError = error;
    if (FLastError.isEmpty() && body.isEmpty())
        FLastError = QStringLiteral("empty answer");
    if (FLastError.isEmpty()) {
        const RyufVersionAnswer a = ReadVersionAnswer(body, FOptions.ApplicationVersion);
        FLastError = a.Error;
        if (a.Newer) {
            const QDate today = FOptions.Today ? FOptions.Today() : QDate::currentDate();
            if (TakeWeeklyNotice(*FOptions.Registry, today) && FNotify)
                FNotify(a.Newest);
        }
    }
    emit finished();
}

} // namespace yuf
