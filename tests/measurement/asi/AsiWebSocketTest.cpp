// The live-data web socket of one device against the simulated cloud over loopback TLS.
#include "measurement/asi/ASIAuthenticator.h"
#include "measurement/asi/ASIDeviceWebSocket.h"
#include "measurement/asi/ASIPreProcessedData.h"
#include "measurement/asi/AsiTestSupport.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

struct Owner : IyufASIDeviceWebSocketCallback {
    void LogMessage(const QString& text) override { log << text; }
    TyufASIAuthenticator* GetASIOAuth2Authenticator() override { return auth.get(); }
    void PositionDataReceived(TyufASIPreProcessedData* device) override
    {
        reports.push_back(device->Data);
        errors << device->LastError;
    }
    bool logged(const QString& text) const { return log.contains(text); }

    std::unique_ptr<TyufASIAuthenticator> auth;
    QStringList log, errors;
    std::vector<std::vector<TyufASIPreProcessedGNSS>> reports;
};

struct AsiWebSocket : ::testing::Test {
    AsiWebSocket()
    {
        owner.auth = std::make_unique<TyufASIAuthenticator>(cloudSettings(cloud, 6764));
        owner.auth->SetAccessToken(cloud.issueTokens());
    }
    bool opened(int connections = 1)
    {
        return waitUntil([&] { return cloud.connections(7) >= connections && cloud.isOpen(7) && socket.Connected(); });
    }

    AsiCloudPeer cloud;
    Owner owner;
    TyufASIPreProcessedData device{nullptr, 7, 17};
    TyufASIDeviceWebSocket socket{&owner, &device};
};

} // namespace

TEST_F(AsiWebSocket, SendsTheTokenAndReadsEveryMessage)
{
    EXPECT_EQ(socket.Address().toString(), cloud.baseUrl().replace("https:", "wss:") + "api/ws/preprocessed-data/7/");
    socket.Connect();
    ASSERT_TRUE(opened());
    ASSERT_TRUE(waitUntil([&] { return cloud.messages(7).size() == 1; }));
    EXPECT_EQ(cloud.messages(7).front(),
              R"({"token":"access-1","params":{"buffer_size":3,"drop_older":false,"flush_timeout":62}})");
    EXPECT_TRUE(owner.logged("7: Send token"));
    const PeerRequest upgrade = cloud.http().requests().back();
    EXPECT_EQ(upgrade.path, "/api/ws/preprocessed-data/7/");
    EXPECT_EQ(upgrade.header("User-Agent"), "KelvaroASIConnector");
    EXPECT_EQ(upgrade.header("Content-Language"), "en-US");

    // Each message refills the device; the owner is told whatever the result, except for an
    // answer of another shape.
    cloud.send(7, R"({"gnss":{"timestamp":[1,2,3],"latitude":[52.1,0,52.3],"longitude":[6.1,0,6.3],)"
                  R"("speed":[1,2,3],"altitude":[0,0,0]},"ecg":{"hr":142.4}})");
    ASSERT_TRUE(waitUntil([&] { return owner.reports.size() == 1; }));
    ASSERT_EQ(owner.reports[0].size(), 3u);
    EXPECT_DOUBLE_EQ(owner.reports[0][2].ecgHr, 142.4);
    EXPECT_DOUBLE_EQ(owner.reports[0][1].Latitude, 52.1);
    cloud.send(7, R"({"gnss":{"timestamp":[1,2],"latitude":[1],"longitude":[1,2],"speed":[1,2]},"ecg":{}})");
    cloud.send(7, R"({"gnss":{"timestamp":[9,0],"latitude":[1,1],"longitude":[1,1],"speed":[1,1]},"ecg":{}})");
    cloud.send(7, "no json");
    ASSERT_TRUE(waitUntil([&] { return owner.reports.size() == 3; }));
    EXPECT_EQ(owner.reports[1].size(), 1u); // time stamp 0 ends the message
    EXPECT_EQ(owner.errors[2], "No JSON");
    EXPECT_TRUE(owner.logged("7: Invalid answer: \"latitude\" holds fewer values than \"timestamp\""));
}

TEST_F(AsiWebSocket, AnyEndByTheCloudReconnectsOnlyTheOwnersCloseDoesNot)
{
    socket.Connect();
    ASSERT_TRUE(opened());
    ASSERT_TRUE(waitUntil([&] { return cloud.messages(7).size() == 1; }));
    cloud.drop(7);
    // Only the retry timer logs "Retry connect": the end was handled and the retry was pending
    // until the timer ran. (The pending state itself lasts only the retry interval, too short to
    // be seen reliably from here on a loaded machine.)
    ASSERT_TRUE(waitUntil([&] { return owner.logged("7: Retry connect"); })) << owner.log.join('\n').toStdString();
    const QStringList ends = owner.log.filter("7: Connection was closed with error: ");
    ASSERT_EQ(ends.size(), 1) << owner.log.join('\n').toStdString();
    EXPECT_LT(owner.log.indexOf(ends.front()), owner.log.indexOf("7: Retry connect"));
    ASSERT_TRUE(opened(2));
    ASSERT_TRUE(waitUntil([&] { return cloud.messages(7).size() == 2; })); // the token again

    // A normal close by the cloud while the data are still wanted: the same retry.
    cloud.closeNormal(7);
    ASSERT_TRUE(waitUntil([&] { return owner.log.filter("7: Retry connect").size() == 2; }))
        << owner.log.join('\n').toStdString();
    EXPECT_LT(owner.log.indexOf("7: Goodbye!"), owner.log.lastIndexOf("7: Retry connect"));
    EXPECT_EQ(owner.log.filter("7: Connection was closed with error: ").size(), 1);
    ASSERT_TRUE(opened(3));
    ASSERT_TRUE(waitUntil([&] { return cloud.messages(7).size() == 3; }));

    // Closed by the owner: no retry.
    socket.Close();
    ASSERT_TRUE(waitUntil([&] { return !cloud.isOpen(7); }));
    EXPECT_FALSE(socket.RetryPending());
    EXPECT_FALSE(socket.Connected());
    EXPECT_EQ(owner.log.filter("7: Retry connect").size(), 2);
    EXPECT_EQ(cloud.connections(7), 3);
}

TEST_F(AsiWebSocket, AServerOutsideTheTrustedAuthoritiesIsRefused)
{
    owner.auth->CAFile.clear(); // the system's authorities only
    socket.Connect();
    ASSERT_TRUE(waitUntil([&] { return socket.RetryPending(); }));
    EXPECT_EQ(cloud.messages(7).size(), 0);
    EXPECT_FALSE(owner.log.filter("7: Connection was closed with error: ").isEmpty());
    socket.Close();
    EXPECT_FALSE(socket.RetryPending());
}
