// The readers of the cloud's answers, the time conversions and the token values, without network.
#include "measurement/asi/ASIAPI.h"
#include "measurement/asi/ASIAuthenticator.h"
#include "measurement/asi/ASIDateUtils.h"
#include "measurement/asi/ASIPreProcessedData.h"
#include "measurement/asi/AsiTestSupport.h"
#include "shared/db/Query.h"
#include "shared/thread/Clock.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

namespace {

// Feeds fixed texts to the parsers and compares frames, device lists, result codes and error
// texts; the token tests do the same with answers and stored values under a fake clock. A parser
// reports a cloud error or a text that is no JSON by its result and LastError, while JSON of an
// unexpected shape raises EyufASIAnswer. Parsers add to the object they are called on, so tests
// clear it or count on what earlier calls left. Expected times come from this helper, which reads
// its arguments in the current local zone, so a zone guard has to be set before it is called.
double local(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return DaysFromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
}

// A live message of three samples; latitude/longitude pairs given per sample.
std::string liveMessage(const std::string& lats, const std::string& lons, const std::string& extra = R"(,"ecg":{"hr":142.4})")
{
    // The arrays belong together by index: sample 1 has the time ending in 100, speed 2.5 and
    // altitude 11. `extra` is inserted as raw text inside the outer object, so it has to begin
    // with a comma; an empty one leaves out "ecg".
    return R"({"gnss":{"timestamp":[1714990000000,1714990000100,1714990000200],"latitude":)" + lats
        + R"(,"longitude":)" + lons + R"(,"speed":[1.5,2.5,3.5],"altitude":[10,11,12]})" + extra + "}";
}

} // namespace

TEST(AsiLiveMessage, ThreeFramesEachWithTheMessagesHeartRate)
{
    // With an antenna number of 0 the device derives one from its ID by keeping the low 14 bits:
    // 20000 - 16384 = 3616.
    TyufASIPreProcessedData d(nullptr, 20000, 0);
    EXPECT_EQ(d.AntennaID(), 3616); // 20000 AND 0x3FFF
    ASSERT_EQ(d.ParseSocketPacket(liveMessage("[52.1,52.2,52.3]", "[6.1,6.2,6.3]")), 0);
    ASSERT_EQ(d.Data.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& f = d.Data[i];
        EXPECT_EQ(f.TimeStampMS, 1714990000000 + 100 * static_cast<std::int64_t>(i));
        EXPECT_EQ(f.Timestamp, UnixTimeMSToDateTime(f.TimeStampMS));
        // The message has a single heart rate for its three samples, and each frame gets a copy.
        EXPECT_DOUBLE_EQ(f.ecgHr, 142.4);
        EXPECT_DOUBLE_EQ(f.Speed, 1.5 + static_cast<double>(i));
        EXPECT_DOUBLE_EQ(f.Altitude, 10.0 + static_cast<double>(i));
        EXPECT_TRUE(f.ValidGPS);
    }
    EXPECT_EQ(d.FirstTimestamp, 1714990000000);
    EXPECT_EQ(d.LastTimestamp, 1714990000200);
    EXPECT_DOUBLE_EQ(d.LatitudeMin, 52.1);
    EXPECT_DOUBLE_EQ(d.LatitudeMax, 52.3);
    EXPECT_DOUBLE_EQ(d.LongitudeMax, 6.3);
}

TEST(AsiLiveMessage, PositionsWithoutFixCarryTheLastValidOneOfTheMessage)
{
    struct Case {
        const char* lats;
        const char* lons;
        // Expected values per sample, after positions without a fix have been filled in.
        double lat[3], lon[3];
        bool valid[3];
        double lastLat;
    };
    // In the last case sample 1 is a fix at 0/6.2 and keeps its own position, but is not
    // remembered. Sample 2 is 0/0, so it gets 52.1/6.1 from sample 0 and not 0/6.2 from the sample
    // just before it.
    const Case cases[] = {
        // no fix first: 0/0 and invalid; later no fix: the valid one before
        {"[0,52.2,0]", "[0,6.2,0]", {0, 52.2, 52.2}, {0, 6.2, 6.2}, {false, true, false}, 52.2},
        // latitude 0 alone is a fix, but neither the box nor the last position take it
        {"[52.1,0,52.3]", "[6.1,6.2,6.3]", {52.1, 0, 52.3}, {6.1, 6.2, 6.3}, {true, true, true}, 52.3},
        {"[52.1,0,0]", "[6.1,6.2,0]", {52.1, 0, 52.1}, {6.1, 6.2, 6.1}, {true, true, false}, 52.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lats) + c.lons);
        TyufASIPreProcessedData d(nullptr, 7, 17);
        // If Clear() left this value, the first sample of the first case, which has no fix, would
        // get latitude 99 instead of 0.
        d.LastLatitude = 99; // a message starts from a cleared device
        d.Clear();
        ASSERT_EQ(d.ParseSocketPacket(liveMessage(c.lats, c.lons)), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(d.Data[i].Latitude, c.lat[i]) << i;
            EXPECT_DOUBLE_EQ(d.Data[i].Longitude, c.lon[i]) << i;
            EXPECT_EQ(d.Data[i].ValidGPS, c.valid[i]) << i;
        }
        EXPECT_DOUBLE_EQ(d.LastLatitude, c.lastLat);
        // Each case contains a latitude of 0; one that entered the box would pull the minimum down
        // to 0.
        EXPECT_NE(d.LatitudeMin, 0.0);
    }
}

TEST(AsiLiveMessage, ResultsAndErrors)
{
    TyufASIPreProcessedData d(nullptr, 7, 17);
    // A zero time stamp ends the message: the frames before it stay.
    EXPECT_EQ(d.ParseSocketPacket(R"({"gnss":{"timestamp":[5,0,7],"latitude":[1,2,3],"longitude":[1,2,3],"speed":[0,0,0],"altitude":[0,0,0]},"ecg":{"hr":60}})"), 1);
    // The frame for time 5 is kept although the result is 1, and the sample with time 7 after the
    // zero is not read. A caller cannot take a nonzero result to mean that nothing was added.
    EXPECT_EQ(d.Data.size(), 1u);
    d.Clear();
    EXPECT_EQ(d.ParseSocketPacket(liveMessage("[1,2,3]", "[1,2,3]", "")), 0); // no "ecg": no frames
    EXPECT_TRUE(d.Data.empty());
    EXPECT_EQ(d.ParseSocketPacket(R"({"gnss":{"timestamp":[5],"latitude":[1],"longitude":[1],"speed":[2]},"ecg":{}})"), 0);
    ASSERT_EQ(d.Data.size(), 1u); // without altitudes: altitude 0; without "hr": 0
    EXPECT_EQ(d.Data[0].Altitude, 0);
    EXPECT_EQ(d.Data[0].ecgHr, 0);
    // Result 1 stands for a text that is no JSON and 2 for an error reported by the cloud, in
    // either of the two forms below: detail with a code, or a message alone.
    EXPECT_EQ(d.ParseSocketPacket("not json"), 1);
    EXPECT_EQ(d.LastError, "No JSON");
    EXPECT_EQ(d.ParseSocketPacket(R"({"detail":"Not found.","code":404})"), 2);
    EXPECT_EQ(d.LastError, "404: Not found.");
    EXPECT_EQ(d.ParseSocketPacket(R"({"message":"token expired"})"), 2);
    EXPECT_EQ(d.LastError, "token expired");

    // Answers of another shape raise; what was read before stays.
    d.Clear();
    EXPECT_THROW(d.ParseSocketPacket(R"({"gnss":{"timestamp":[5,6],"latitude":[1,2],"longitude":[1,2],"speed":[3]},"ecg":{}})"),
                 EyufASIAnswer);
    // Sample 0 is complete and becomes a frame; sample 1 has no speed, which raises before a
    // second frame is added.
    EXPECT_EQ(d.Data.size(), 1u);
    // Each text has one member of the wrong type: an array for an object, a text for an array, a
    // text for a number (twice), and an object for the message. They raise instead of returning a
    // code, so callers have to handle both ways of failing.
    for (const char* bad : {R"({"gnss":[1],"ecg":{}})", R"({"gnss":{"timestamp":"5","latitude":[],"longitude":[],"speed":[]},"ecg":{}})",
                            R"({"gnss":{"timestamp":[5],"latitude":["x"],"longitude":[1],"speed":[1]},"ecg":{}})",
                            R"({"gnss":{"timestamp":[5],"latitude":[1],"longitude":[1],"speed":[1]},"ecg":{"hr":"fast"}})",
                            R"({"message":{"a":1}})"})
        EXPECT_THROW(d.ParseSocketPacket(bad), EyufASIAnswer) << bad;
}

TEST(AsiRestPage, FlatMembersNumbersAsTextAndTheCarryRule)
{
    TyufASIPreProcessedData d(nullptr, 7, 17);
    // Members have flat names with a dot instead of nested objects, and numbers may arrive as
    // text: "52.5" and 6.5 are both accepted.
    const char* page = R"({"count":4,"page":0,"next":2,"previous":0,"results":[
        {"gnss.timestamp":"1000","gnss.latitude":"52.5","gnss.longitude":6.5,"gnss.speed":"3.25","ecg.hr":150,
         "gnss.xEast":1,"gnss.yNorth":2,"gnss.zUp":3,"gnss.altitude":4},
        {"gnss.timestamp":2000,"gnss.latitude":0,"gnss.longitude":6.7},
        {"gnss.latitude":1}]})";
    EXPECT_EQ(d.ParsePage(page), 1); // the last element has no time stamp
    // Taken from "count" as the cloud sent it; the page itself has three elements, of which two
    // become frames.
    EXPECT_EQ(d.TotalFrames, 4);
    EXPECT_EQ(d.NextPage, 2);
    ASSERT_EQ(d.Data.size(), 2u);
    const auto& a = d.Data[0];
    EXPECT_TRUE(a.ValidGPS);
    EXPECT_DOUBLE_EQ(a.Latitude, 52.5);
    EXPECT_DOUBLE_EQ(a.Speed, 3.25);
    EXPECT_EQ(a.ecgHr, 150);
    EXPECT_EQ(a.xEast + a.yNorth + a.zUp + a.Altitude, 10);
    // Latitude 0 on a page is no fix: the last valid position.
    EXPECT_FALSE(d.Data[1].ValidGPS);
    EXPECT_DOUBLE_EQ(d.Data[1].Latitude, 52.5);
    // The element's own longitude of 6.7 is replaced together with the latitude, so the position
    // is one that was really measured. In a live message, latitude 0 with a longitude other than 0
    // would have counted as a fix.
    EXPECT_DOUBLE_EQ(d.Data[1].Longitude, 6.5);
    // Pages append.
    EXPECT_EQ(d.ParsePage(R"({"results":[{"gnss.timestamp":3000}]})"), 0);
    // Two frames of the first page and one of this one. A caller that wants a single range has to
    // clear the device before the first page.
    EXPECT_EQ(d.Data.size(), 3u);
    EXPECT_EQ(d.ParsePage(R"({"results":[]})"), 0);
    EXPECT_THROW(d.ParsePage(R"({"results":{"a":1}})"), EyufASIAnswer);
}

TEST(AsiDeviceList, AggregatesSkipEmptyDevices)
{
    TyufASIPreProcessedDataDevices list;
    // The pointers are used after further devices are added, so the list must not move its devices
    // when it grows.
    TyufASIPreProcessedData* a = list.AddDevice(1, 10);
    TyufASIPreProcessedData* b = list.AddDevice(2, 20);
    list.AddDevice(3, 30); // never filled
    a->AddTimeframe(5000);
    a->SetLatLon(52.1, 6.1);
    b->AddTimeframe(3000);
    b->AddTimeframe(9000);
    b->SetLatLon(52.3, 5.9);
    EXPECT_EQ(list.DeviceByAntenna(20), b);
    EXPECT_EQ(list.DeviceByAntenna(99), nullptr);
    // The empty third device must be skipped here, or its unset times and positions would enter
    // the minimum.
    EXPECT_EQ(list.FirstTimestampInMS(), 3000);
    EXPECT_EQ(list.LastTimestampInMS(), 9000);
    // Runs from the earliest frame of any device to the latest, 9000 - 3000; the one frame of the
    // first device lies in between.
    EXPECT_EQ(list.DurationInMS(), 6000);
    EXPECT_DOUBLE_EQ(list.LatitudeMin(), 52.1);
    EXPECT_DOUBLE_EQ(list.LatitudeMax(), 52.3);
    EXPECT_DOUBLE_EQ(list.LongitudeMin(), 5.9);
    EXPECT_TRUE(list.IsOnField(1, 1)); // no field: everywhere
    // Clears the frames but keeps the devices, so the pointer can still be used on the next line.
    list.ClearData();
    EXPECT_TRUE(a->Data.empty());
}

TEST(AsiAnswers, DevicesOwnershipAndPairing)
{
    TyufASIDevices devices;
    const char* list = R"({"count":2,"next":0,"results":[
        {"id":11,"device_name":"A","serial_number":"S1","device_type":"T","firmware_version":"1","hardware_version":"2"},
        {"id":12,"device_name":"B","serial_number":"S2","device_type":"T","firmware_version":"1","hardware_version":"2"}]})";
    EXPECT_EQ(devices.ParseListDevicesJSON(list), 0);
    EXPECT_EQ(devices.Count(), 2);
    EXPECT_EQ(devices.TotalAmountOfDevices, 2);
    EXPECT_EQ(devices.LastAddedDeviceID, 12);
    EXPECT_EQ(devices.Item(0).SerialNumber, "S1");
    // Two devices have the indexes 0 and 1; 2 is the first one outside and raises instead of
    // returning an empty device.
    EXPECT_THROW(devices.Item(2), std::out_of_range);
    // A device without its serial number, type and versions is refused as a whole, not added with
    // gaps.
    EXPECT_THROW(devices.ParseDeviceJSON(R"({"id":13,"device_name":"C"})"), EyufASIAnswer);
    // An error answer leaves the devices already listed in place; the pairing below still finds
    // number 11.
    EXPECT_EQ(devices.ParseListDevicesJSON(R"({"detail":"Not found.","code":404})"), 2);
    EXPECT_EQ(devices.LastError, "404: Not found.");

    EXPECT_EQ(devices.ParseBluetoothConfig(11, R"({"data":{"target":{"pairing_1":{"mac_address":"AA:BB","name":"belt"}}}})"), 0);
    EXPECT_EQ(devices.DeviceByID(11)->BluetoothMacAddress, "AA:BB");
    EXPECT_EQ(devices.DeviceByID(11)->BluetoothName, "belt");
    // A configuration can be stored only on a device already in the list, so the list has to be
    // read first.
    EXPECT_EQ(devices.ParseBluetoothConfig(99, "{}"), 3);
    EXPECT_EQ(devices.LastError, "Device not found in local device list");

    struct Release {
        const char* text;
        int result;
        const char* error;
        int countAfter;
    };
    // The rows run on one list and depend on their order. The three failures leave both devices;
    // the empty text counts as success and removes the first, and "{}" removes the other: 2, 2, 2,
    // 1, 0.
    for (const Release& r : {Release{R"({"detail":"not yours"})", 2, "not yours", 2},
                             Release{R"({"message":"busy"})", 3, "busy", 2}, Release{"<html>", 1, "No JSON", 2},
                             Release{"", 0, "", 1}, Release{"{}", 0, "", 0}}) {
        // The first device's ID is read anew for each row because a success removes that device.
        // The count is checked first, since Item(0) raises on an empty list.
        EXPECT_EQ(devices.ParseReleaseOwnerShip(devices.Count() ? devices.Item(0).ID : 0, r.text), r.result) << r.text;
        EXPECT_EQ(devices.LastError, r.error);
        EXPECT_EQ(devices.Count(), r.countAfter);
    }

    struct Pairing {
        const char* text;
        int result;
        const char* error;
    };
    // "detail" may be a text or a list of objects with "msg". An empty list gives 3, and an
    // element that is no such object gives 4. LastError is also filled on success, with the
    // cloud's message, so the result and not the text tells whether pairing worked.
    for (const Pairing& p : {Pairing{R"({"status":"success","message":"paired"})", 0, "paired"},
                             Pairing{R"({"status":"failed","detail":[{"msg":"bad mac"}]})", 2, "bad mac"},
                             Pairing{R"({"detail":"no device"})", 2, "no device"},
                             Pairing{R"({"status":"failed","detail":[]})", 3, "Unknown answer"},
                             Pairing{R"({"detail":[5]})", 4, "Invalid input"}, Pairing{"x", 1, "No JSON"}}) {
        TyufASIBlueToothPairing pairing;
        EXPECT_EQ(pairing.ParseAnswer(p.text), p.result) << p.text;
        EXPECT_EQ(pairing.LastError, p.error);
    }
}

TEST(AsiTimes, UnixTimeAndUtcTextsFollowTheLocalZone)
{
    TimeZoneGuard zone("Asia/Kolkata"); // UTC+05:30
    // Millisecond 0 is midnight UTC, which this zone shows as 05:30.
    EXPECT_DOUBLE_EQ(UnixTimeMSToDateTime(0), local(1970, 1, 1, 5, 30, 0));
    EXPECT_EQ(DateTimeToUnixTimeMS(local(1970, 1, 1, 5, 30, 0)), 0);
    // 12:00:01 local is 06:30:01 UTC, 23401 seconds into the day.
    EXPECT_EQ(DateTimeToUnixTimeMS(local(2024, 5, 6, 12, 0, 1)), 1714977001000);
    // The text goes into a query, so its colons are already escaped as %3A. The local 10:00
    // becomes 04:30 and the milliseconds are kept.
    EXPECT_EQ(DateTimeToUTCQueryText(local(2024, 5, 6, 10, 0, 0, 250)), "2024-05-06T04%3A30%3A00.250Z");

    TyufASIActivities activities(7);
    EXPECT_EQ(activities.ParsePage(R"({"count":2,"results":[
        {"start":"2024-05-06T04:30:00.000Z","stop":"2024-05-06T05:00:00.000Z","size":12},
        {"start":"2024-05-06T06:00:00.000Z","stop":"2024-05-06T07:00:00.000Z","size":0}]})"),
              0);
    ASSERT_EQ(activities.Activities.size(), 1u); // size 0 is not listed
    // The UTC texts become local times again: 04:30 plus 5:30 is 10:00, and the stop at 05:00 is
    // 10:30.
    EXPECT_DOUBLE_EQ(activities.Activities[0]->StartTime, local(2024, 5, 6, 10, 0, 0));
    EXPECT_DOUBLE_EQ(activities.Activities[0]->StopTime, local(2024, 5, 6, 10, 30, 0));
    EXPECT_THROW(activities.ParsePage(R"({"results":[{"start":"x","size":1}]})"), EyufASIAnswer);
}

// ---- tokens -----------------------------------------------------------------------------------------

struct AsiTokens : ::testing::Test {
    // Time stands still at 10:00 local until a test moves it, so expiry times can be compared
    // exactly.
    FakeClock clock{0, QDateTime(QDate(2024, 5, 6), QTime(10, 0))};
    TokenStore tokens;
    // Holds pointers to the clock and the store, so both are declared before it and outlive it.
    TyufASIAuthenticator auth{TyufASICloudSettings{"https://cloud.example/", "id", "secret", 6764, {}}, &clock,
                              tokens.store.get()};
};

TEST_F(AsiTokens, PresetForTheCloud)
{
    EXPECT_EQ(auth.EndPointName, "ASI_API");
    // The two parts are joined to form the address of the token request, so a change to one has to
    // fit the other.
    EXPECT_EQ(auth.AccessTokenEndpoint + auth.AccessTokenParamName, "https://cloud.example/oauth2/token/");
    EXPECT_EQ(auth.AuthorizationEndpoint, "https://cloud.example/oauth2/authorize");
    EXPECT_EQ(auth.RedirectionEndpoint, "http://127.0.0.1:6764/");
    EXPECT_EQ(auth.Scope, "all");
}

TEST_F(AsiTokens, TheProviderRegistryHoldsTheCloudsEndpoints)
{
    // The entry must be gone after the call: the list is replaced, not extended.
    QStringList names{"stale"};
    auth.GetProviderNames(names);
    EXPECT_EQ(names, QStringList{"ASI_API"});
    TyufOAuth2Provider cloud;
    ASSERT_TRUE(auth.GetAuthProvider("ASI_API", cloud));
    EXPECT_EQ(cloud.AuthorizationEndpoint, "https://cloud.example/oauth2/authorize");
    EXPECT_EQ(cloud.AccessTokenEndpoint, "https://cloud.example/oauth2/token/");
    EXPECT_EQ(cloud.RedirectionEndpoint, "http://127.0.0.1:6764/");
    EXPECT_EQ(cloud.ResponseType, "code");
    EXPECT_EQ(auth.RedirectPort(), 6764);

    auth.RegisterProvider("other", "https://o.example/auth", "https://o.example/token", "http://127.0.0.1:9/", "code", 1);
    // The same name with other values takes the place of the first entry, so the list keeps one
    // "other" and a lookup returns the second set.
    auth.RegisterProvider("other", "https://o.example/a2", "https://o.example/t2", "http://127.0.0.1:9/", "token", 3);
    auth.GetProviderNames(names);
    EXPECT_EQ(names, (QStringList{"ASI_API", "other"})) << "registered again: replaced in its place";
    TyufOAuth2Provider other;
    ASSERT_TRUE(auth.GetAuthProvider("other", other));
    EXPECT_EQ(other.AuthorizationEndpoint, "https://o.example/a2");
    EXPECT_EQ(other.ResponseType, "token");
    EXPECT_EQ(other.Options, 3u);
    EXPECT_TRUE(auth.UnRegisterProvider("other"));
    EXPECT_FALSE(auth.UnRegisterProvider("other"));
    EXPECT_FALSE(auth.GetAuthProvider("other", other));
    // A failed lookup must not write to the caller's object, which still has the values from the
    // successful one before.
    EXPECT_EQ(other.AuthorizationEndpoint, "https://o.example/a2") << "untouched";
    EXPECT_FALSE(auth.GetAuthProvider("asi_api", other)) << "names are exact";
}

TEST_F(AsiTokens, TheAuthorizationCodeOfARedirectAddress)
{
    struct Case {
        const char* address;
        const char* parameter;
        const char* code; // nullptr: none found
    };
    // The caller names the parameter, so the third row returns Z9 although a "code" is present
    // too. A parameter without a value counts as missing, and the address may be complete or just
    // the request target.
    const Case cases[] = {
        {"http://127.0.0.1:6764/?code=AbC&state=x", "code", "AbC"},
        {"/?state=x&code=a%2Fb%20c", "code", "a/b c"}, // a redirect's request target, decoded
        {"/callback?auth_code=Z9&code=other", "auth_code", "Z9"},
        {"/?code=&state=x", "code", nullptr},
        {"/?state=x", "code", nullptr},
        {"/callback", "code", nullptr},
        {"", "code", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // A code already held shows that a failed search leaves it alone instead of clearing it.
        auth.SetAuthCode("held");
        bool close = false;
        EXPECT_EQ(auth.ExtractAuthorizationCodeFromURL(c.address, c.parameter, close), c.code != nullptr);
        EXPECT_EQ(close, c.code != nullptr);
        EXPECT_EQ(auth.AuthCode(), c.code ? QString::fromUtf8(c.code) : QStringLiteral("held"));
    }
}

TEST_F(AsiTokens, ExpiresInSetsTheExpiryAndTheTenSecondMargin)
{
    struct Case {
        QByteArray expiresIn;
        double expiry;
        bool expiredNow;
    };
    // 3600 seconds after 10:00 is 11:00, and 0 gives 10:00 itself, which has already expired. A
    // negative number or a text gives expiry 0, meaning unknown: the token does not count as
    // expired, but a refresh is due.
    const Case cases[] = {
        {"3600", local(2024, 5, 6, 11, 0, 0), false},
        {"0", local(2024, 5, 6, 10, 0, 0), true},
        {"-5", 0, false},
        {"\"soon\"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiresIn.toStdString());
        // An unusable "expires_in" does not spoil the answer; the tokens in it are still taken.
        ASSERT_TRUE(auth.ReadTokenAnswer(R"({"access_token":"a1","refresh_token":"r1","expires_in":)" + c.expiresIn + "}"));
        EXPECT_DOUBLE_EQ(auth.AccessTokenExpiry(), c.expiry);
        EXPECT_EQ(auth.IsExpired(), c.expiredNow);
        EXPECT_EQ(auth.RefreshDue(), c.expiredNow || c.expiry == 0); // requests refresh without an expiry too
    }
    ASSERT_TRUE(auth.ReadTokenAnswer(R"({"access_token":"a1","expires_in":3600})"));
    // The token runs until 11:00:00 and counts as expired ten seconds earlier. One millisecond
    // before 10:59:50 it is still good, and at 10:59:50 exactly it is not.
    clock.setNow(QDateTime(QDate(2024, 5, 6), QTime(10, 59, 49, 999)));
    EXPECT_FALSE(auth.IsExpired());
    clock.setNow(QDateTime(QDate(2024, 5, 6), QTime(10, 59, 50)));
    EXPECT_TRUE(auth.IsExpired());

    // Absent members keep their values; a token answer of another kind changes nothing.
    ASSERT_TRUE(auth.ReadTokenAnswer(R"({"id_token":"i1","token_type":"Bearer","access_token":5})"));
    // The answer's access token is a number and not a text, so it is treated like an absent one.
    EXPECT_EQ(auth.AccessToken(), "a1");
    // Still from the answers read in the loop; the later ones had no refresh token. Refreshing
    // therefore works on even if the cloud does not send a new one each time.
    EXPECT_EQ(auth.RefreshToken(), "r1");
    EXPECT_EQ(auth.IDToken(), "i1");
    EXPECT_FALSE(auth.ReadTokenAnswer("[1]"));
    auth.SetAccessToken(QString());
    EXPECT_TRUE(auth.IsExpired());
}

TEST_F(AsiTokens, StoredOwnerOnlyInTheStoredPasswordFormAndReadBack)
{
    auth.ReadTokenAnswer(R"({"access_token":"acc\"ess-token-value","refresh_token":"refresh-token-value","expires_in":3600})");
    // Compared character by character, with line ends and spacing. The quote inside the token is
    // escaped, or the text could not be parsed again; the expiry is one hour after the fake
    // clock's 10:00.
    EXPECT_EQ(auth.StoredAuthText(), "{\"auth\": {\r\n  \"accessToken\": \"acc\\\"ess-token-value\",\r\n"
                                     "  \"refreshToken\": \"refresh-token-value\",\r\n"
                                     "  \"accessTokenExpiry\":\"2024-05-06T11:00:00.000Z\"\r\n} }\r\n");
    ASSERT_EQ(auth.SaveAuthOnRegistry(), "");
    QFile file(tokens.store->FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("TyufEnhancedOAuth2Authenticator_ASI_API"));
    // Both tokens end in this text, so one search shows that neither is readable in the file,
    // while the section name above is.
    EXPECT_FALSE(stored.contains("token-value"));

    TyufASIAuthenticator again{TyufASICloudSettings{"https://cloud.example/", "id", "secret", 6764, {}}, &clock,
                               tokens.store.get()};
    again.LoadAuthFromRegistry();
    // The quote escaped on saving comes back as a plain one.
    EXPECT_EQ(again.AccessToken(), "acc\"ess-token-value");
    EXPECT_EQ(again.RefreshToken(), "refresh-token-value");
    EXPECT_DOUBLE_EQ(again.AccessTokenExpiry(), local(2024, 5, 6, 11, 0, 0));

    again.RemoveAuthFromRegistry();
    EXPECT_TRUE(again.AccessToken().isEmpty());
    // Removal sets the expiry to the clock's present time, not to 0, so the state is expired and
    // not unknown.
    EXPECT_DOUBLE_EQ(again.AccessTokenExpiry(), local(2024, 5, 6, 10, 0, 0));
    // This object still had its tokens in memory. Loading from the emptied store must replace them
    // with nothing, or a removed login would live on here.
    auth.LoadAuthFromRegistry();
    EXPECT_TRUE(auth.AccessToken().isEmpty());
}

TEST_F(AsiTokens, UnreadableStoredValuesGiveNoToken)
{
    // The section is the store's application name, a backslash, and the authenticator's name with
    // its endpoint name. The test writes there directly to plant values that saving would not
    // produce.
    const QString section = tokens.store->AppName() + "\\TyufEnhancedOAuth2Authenticator_ASI_API";
    struct Case {
        QString stored;
        QString access;
        double expiry;
    };
    // The first three rows fail one layer further in each time: the encoding, the JSON, and the
    // missing "auth" object. In the fourth the empty expiry means unknown and gives 0, while the
    // access token is still taken.
    const Case cases[] = {
        {"not base64 at all", "", 0},
        {EncriptPassword("no json"), "", 0},
        {EncriptPassword(R"({"other": {}})"), "", 0},
        {EncriptPassword(R"({"auth": {"accessToken": "a", "refreshToken": "r", "accessTokenExpiry":""}})"), "a", 0},
        // an unreadable expiry is now: the token counts as expired
        {EncriptPassword(R"({"auth": {"accessToken": "a", "refreshToken": "r", "accessTokenExpiry":"later"}})"), "a",
         local(2024, 5, 6, 10, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // Starts each row from an unknown expiry, so a time left by the row before cannot appear
        // in the comparison.
        auth.SetAccessTokenExpiry(0);
        tokens.store->WriteString(section, "auth", c.stored);
        // A token held before shows that an unreadable value clears it; keeping it would make a
        // broken store look like a valid login.
        auth.SetAccessToken("old");
        auth.LoadAuthFromRegistry();
        EXPECT_EQ(auth.AccessToken(), c.access);
        EXPECT_DOUBLE_EQ(auth.AccessTokenExpiry(), c.expiry);
    }
}

TEST_F(AsiTokens, ExchangeWithoutACodeFailsBeforeAnyRequest)
{
    QString error;
    // No code was set and no cloud runs in this fixture, so the failure and its text have to come
    // from the check made before sending.
    EXPECT_FALSE(auth.ChangeAuthCodeToAccesToken("verifier", &error));
    EXPECT_EQ(error, "OAuth2 authorization code is needed before it can be changed into an access token.");
}
