#pragma once
// Whether the version service knows a newer build of the program: once at start, off the main
// thread, at most one notice a week.
//
//   TyufVersionCheck check({config.VersionCheckURL(), {}, "yufServer", "2.1.0.9", host, gRegHelper},
//                          [](const QString& newest) { showNotice(newest); });
//   check.Start();
//
// The request names the installation (a GUID kept in the per-user store), the program, its build,
// the computer and the logged-in user. Nothing is asked while no service address is set; the
// service is reached over HTTPS with its certificate checked, and the answer only says which build
// is newest (the download page is a setting, never taken from the answer).

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace yuf {

class TRegistryHelper;

inline constexpr char cVersionCheckPath[] = "/Customers/VersionCheck.php";
inline constexpr char cNewVersionNotification[] = "yufServerNewVersionAvailable";

// True when `newVersion` is a newer four-part build version than `oldVersion` ("2.1.0.10" after
// "2.1.0.9"); texts without exactly four parts are never newer, a part that is no number counts 0.
bool IsNewerBuildVersion(const QString& newVersion, const QString& oldVersion);

// The account the process runs as; the domain is empty on a computer without one. False with both
// empty when the account cannot be found.
bool GetCurrentUserAndDomain(QString& user, QString& domain);

// "domain\user", or the user alone when there is no domain or it is the computer's own name.
QString LoggedInUserText(const QString& user, const QString& domain, const QString& computerName);

struct RyufVersionCheckIdentity {
    QString InstallationGUID;
    QString ApplicationName;
    QString ApplicationVersion;
    QString ComputerName;
    QString LoggedInUser;
};

// The request body: {"auth": {"installationGUID", "applicationName", "applicationVersion",
// "computerName", "loggedInUser"}} in this order, every value a string.
QByteArray VersionCheckRequest(const RyufVersionCheckIdentity& identity);

struct RyufVersionAnswer {
    bool Newer = false;
    QString Newest; // the service's newest build; empty when the answer names none
    QString Error;  // "Invalid JSON: ..." for an answer that is no JSON
};
// Reads the service's answer: the object's "auth" member, when it is an object, names the newest
// build in "LastVersion".
RyufVersionAnswer ReadVersionAnswer(const QByteArray& answer, const QString& ownVersion);

// The installation's GUID ("{...}"), made and stored on first use.
QString InstallationGUID(TRegistryHelper& registry);
// Whether a notice may be shown on `today` (none in the 7 days before); when so, `today` is stored
// as the day of the last notice.
bool TakeWeeklyNotice(TRegistryHelper& registry, const QDate& today);

class TyufVersionCheck : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString ServiceURL; // base address; empty: no check
        QString CAFile;     // authorities to trust in place of the system's (tests)
        QString ApplicationName;
        QString ApplicationVersion;
        QString ComputerName; // this computer's host name when empty
        TRegistryHelper* Registry = nullptr; // gRegHelper when null
        std::function<QDate()> Today;        // the current date when empty
    };
    using Notify = std::function<void(const QString& newest)>;

    TyufVersionCheck(Options options, Notify notify, QObject* parent = nullptr);
    ~TyufVersionCheck() override;

    // Sends the request on a thread of its own; false when no service address is set. The answer is
    // evaluated on this object's thread: a newer build is notified at most once a week.
    bool Start();
    // Why the last check ended without a notice (for the log of a test or of the operator).
    const QString& LastError() const { return FLastError; }

signals:
    // The check ended (with or without a notice).
    void finished();

private:
    void answered(const QByteArray& body, const QString& error);
    // Cancels the request still on the pool and waits until its task has ended.
    void endTask();

    Options FOptions;
    Notify FNotify;
    // The request on the pool: cancelled and waited for when the check is freed, so no task
    // outlives the check nor posts to it once it is gone.
    struct RunningTask;
    std::shared_ptr<RunningTask> FTask;
    // The request's own thread, joined with the check: what the TLS library keeps per thread is
    // freed when it ends, never left to the program's exit.
    std::unique_ptr<QThreadPool> FPool;
    QString FLastError;
};

} // namespace yuf
