#pragma once
// Shared pieces of the cloud driver's tests: the per-user store and password key of a test, and
// settings for the simulated cloud.

#include "measurement/asi/ASIAPI.h"
#include "measurement/support/TimeZoneGuard.h"
#include "peers/asicloud/AsiCloudPeer.h"
#include "peers/https/TestCA.h"
#include "shared/registry/RegistryHelper.h"
#include "shared/util/StoredPassword.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTcpServer>

#include <memory>

namespace yuf::test {

// The per-user store and password key of one test, in a folder of its own.
struct TokenStore {
    TokenStore()
    {
        SetPasswordKeyFolder(dir.qpath());
        store = std::make_unique<TRegistryHelper>(dir.qpath() + QStringLiteral("/jep3D.ini"));
    }
    ~TokenStore() { SetPasswordKeyFolder(QString()); }
    TempDir dir;
    std::unique_ptr<TRegistryHelper> store;
};

// A port on 127.0.0.1 that nothing listens on just now.
// The login's redirect port: one the code under test listens on later, so it comes from below the
// system's own port range (freeProgramPort), where no test running beside it is handed it meanwhile.
inline quint16 freePort()
{
    return freeProgramPort();
}

inline TyufASICloudSettings cloudSettings(const AsiCloudPeer& cloud, quint16 redirectPort)
{
    TyufASICloudSettings s;
    s.BaseURL = cloud.baseUrl();
    s.ClientID = AsiCloudPeer::clientId();
    s.ClientSecret = AsiCloudPeer::clientSecret();
    s.RedirectPort = redirectPort;
    s.CAFile = TestCA::shared().caFile();
    return s;
}

// A browser stand-in: fetches the authorization address with curl, which follows the cloud's
// redirect to the login's listener. Counts its calls.
struct CurlBrowser {
    int opened = 0;
    QUrl last;
    TyufBrowserLauncher launcher()
    {
        return [this](const QUrl& address) {
            ++opened;
            last = address;
            return start({"-s", "-L", "--max-redirs", "2", "--cacert", TestCA::shared().caFile(), "-o", "/dev/null",
                          address.toString(QUrl::FullyEncoded)});
        };
    }
    // curl in the background (the event loop serves the login's listener meanwhile).
    static bool start(const QStringList& args) { return QProcess::startDetached(QStringLiteral("curl"), args); }
};

} // namespace yuf::test
