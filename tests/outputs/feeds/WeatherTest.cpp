// The weather query: reading replies of the current-weather API, and one query against a
// simulated service on loopback.
#include "outputs/feeds/LiveOutputs.h"
#include "outputs/feeds/WeatherApi.h"

#include "peers/https/HttpsPeer.h"
#include "shared/config/ServerConfig.h"

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

TEST(Weather, RepliesAreReadMemberByMember)
{
    // The expected values are compared even where the result is false, because a refused reply may
    // still have filled some members.
    struct Case {
        const char* name;
        QByteArray reply;
        bool result;
        RyufWeatherInfo expected;
    };
    // Pressure defaults to 1000 because that is what a reply with a "main" object but no pressure
    // gives. Cases without a usable "main" pass 0 explicitly.
    auto info = [](int t, int h, QString w, double ws, int wd, int c, int p = 1000) {
        RyufWeatherInfo i;
        i.Temperature = t;
        i.Humidity = h;
        i.Weather = std::move(w);
        i.WindSpeed = ws;
        i.WindDirection = wd;
        i.Clouds = c;
        i.Pressure = p;
        return i;
    };
    // Temperatures arrive in kelvin: 300.15 - 273.15 = 27. Halves go to the even number, so 1.5
    // becomes 2, 42.5 becomes 42 and 359.5 becomes 360; a number given as text, "12.5", is read as
    // well. The result depends on "weather" being an array, even an empty one, while "main" is
    // read regardless.
    const Case cases[] = {
        {"full",
         R"({"weather":[{"id":500,"description":"light rain"}],"main":{"temp":300.15,"humidity":81,"pressure":1012},
             "wind":{"speed":4.6,"deg":359.5},"clouds":{"all":75}})",
         true, info(27, 81, "light rain", 4.6, 360, 75, 1012)},
        {"main without weather", R"({"main":{"temp":280.15,"humidity":50}})", false, info(7, 50, "", 0, 0, 0)},
        {"empty weather array", R"({"weather":[],"main":{"temp":273.15}})", true, info(0, 0, "", 0, 0, 0)},
        {"weather without main", R"({"weather":[{"description":"clear sky"}]})", true, info(0, 0, "clear sky", 0, 0, 0, 0)},
        {"halves to even", R"({"weather":[{}],"main":{"temp":274.65,"humidity":42.5},"clouds":{"all":"12.5"}})", true,
         info(2, 42, "", 0, 0, 12)},
        {"members of the wrong kind", R"({"weather":{"description":"x"},"main":[1],"wind":"calm","clouds":{"all":true}})",
         false, info(0, 0, "", 0, 0, 0, 0)},
        {"numbers of the wrong kind", R"({"weather":[{"description":7}],"main":{"temp":"warm","humidity":null}})", true,
         info(0, 0, "", 0, 0, 0)},
        {"not an object", R"([{"weather":[]}])", false, info(0, 0, "", 0, 0, 0, 0)},
        {"not JSON", "<html>502</html>", false, info(0, 0, "", 0, 0, 0, 0)},
        {"empty", "", false, info(0, 0, "", 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so that members the reply does not supply show their
        // defaults and not the previous case's values.
        RyufWeatherInfo got;
        EXPECT_EQ(ParseWeatherReply(c.reply, got), c.result) << c.name;
        EXPECT_EQ(got.Temperature, c.expected.Temperature) << c.name;
        EXPECT_EQ(got.Humidity, c.expected.Humidity) << c.name;
        EXPECT_EQ(got.Weather, c.expected.Weather) << c.name;
        EXPECT_DOUBLE_EQ(got.WindSpeed, c.expected.WindSpeed) << c.name;
        EXPECT_EQ(got.WindDirection, c.expected.WindDirection) << c.name;
        EXPECT_EQ(got.Clouds, c.expected.Clouds) << c.name;
        EXPECT_EQ(got.Pressure, c.expected.Pressure) << c.name;
    }
}

TEST(Weather, OneQueryWithTheKeyAndLocationEncoded)
{
    HttpsPeer peer(nullptr);
    // The handler captures this by reference, so changing it later changes the answer of the same
    // peer.
    int status = 200;
    peer.setHandler([&](const PeerRequest&) {
        return PeerResponse::json(status, R"({"weather":[{"description":"mist"}],"main":{"temp":283.15,"humidity":93}})");
    });
    TyufServerConfig& config = *ServerConfig();
    // Copied, changed in one member and set again, which leaves the other feed settings as they
    // were.
    TyufLiveFeedSettings feeds = config.LiveFeeds();
    feeds.OpenWeatherMapsURL = peer.baseUrl(); // a trailing "/" is not doubled
    config.SetLiveFeeds(feeds);
    TyufLiveOutputs outputs;
    // The key and place contain characters with a meaning in a query. Unencoded, "k&y=1" would end
    // the key at "k" and start a parameter "y".
    std::unique_ptr<IyufWeatherApi> api = outputs.createWeatherApi("k&y=1", "Den Haag,NL");
    ASSERT_TRUE(api->GetWeatherInfo());
    EXPECT_EQ(api->Temperature(), 10);
    EXPECT_EQ(api->Humidity(), 93);
    EXPECT_EQ(api->Weather(), "mist");
    // Reading the values above must not have caused further queries.
    ASSERT_EQ(peer.requestCount(), 1);
    const PeerRequest r = peer.requests().front();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/data/2.5/weather?q=Den%20Haag%2CNL&APPID=k%26y%3D1");

    status = 401; // a refused key: false, nothing read
    // The reply body is still the valid one with humidity 93, so the 0 below shows that the status
    // is checked before the body is read.
    TyufOpenWeatherMapsApi refused("bad", "Oslo", peer.baseUrl());
    EXPECT_FALSE(refused.GetWeatherInfo());
    EXPECT_EQ(refused.Humidity(), 0);
}
