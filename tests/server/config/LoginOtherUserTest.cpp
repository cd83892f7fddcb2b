// "Login as other user" of the settings editor against the simulated device cloud over loopback TLS:
// the stored login is forgotten and the browser login runs with the configured cloud.
#include "server/config/ServerConfigEditor.h"

#include "measurement/asi/ASIAuthenticator.h"
#include "measurement/asi/ASIBrowserLogin.h"
#include "shared/db/Query.h"
#include "measurement/asi/AsiTestSupport.h"
#include "shared/config/ServerConfig.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <optional>

using namespace yuf;
using namespace yuf::test;

TEST(LoginAsOtherUser, ForgetsTheStoredLoginAndLogsInThroughTheBrowser)
{
    AsiCloudPeer cloud;
    TokenStore tokens;
    CurlBrowser browser;
    const quint16 port = freePort();
    TyufServerConfig config;
    config.SetASICloud(cloudSettings(cloud, port));

    // A valid login of the user before.
    TyufASIAuthenticator before(config.ASICloud(), nullptr, tokens.store.get());
    before.SetAccessToken(cloud.issueTokens());
    const QString oldToken = before.AccessToken();
    before.SetRefreshToken(cloud.refreshToken());
    before.SetAccessTokenExpiry(DaysFromDateTime(QDateTime::currentDateTime().addSecs(3600)));
    ASSERT_EQ(before.SaveAuthOnRegistry(), "");

    {
        TyufServerConfigEditor editor(config);
        TyufASIAPIOptions client;
        client.Store = tokens.store.get();
        client.Launcher = browser.launcher();
        client.BrowserLoginTimeoutMS = 30000;
        std::optional<bool> result;
        editor.LoginAsOtherUser([&](bool ok) { result = ok; }, client);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
        EXPECT_TRUE(*result);
    }
    ASITokenPool().waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the editor's client
    EXPECT_EQ(browser.opened, 1);
    EXPECT_TRUE(browser.last.toString().startsWith(cloud.baseUrl()));

    // The new login is what the next start finds.
    TyufASIAuthenticator after(config.ASICloud(), nullptr, tokens.store.get());
    after.LoadAuthFromRegistry();
    EXPECT_EQ(after.AccessToken(), cloud.accessToken());
    EXPECT_NE(after.AccessToken(), oldToken);
}
