// The start-up version check: the version comparison, the request and answer, the weekly notice,
// and a check against a simulated version service over HTTPS on loopback.
#include "server/version/VersionCheck.h"

#include "peers/https/HttpsPeer.h"
#include "peers/https/TestCA.h"
#include "shared/registry/RegistryHelper.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace yuf;
using namespace yuf::test;

TEST(VersionCheck, NewerBuildVersions)
{
    struct Case {
        const char* newer;
        const char* older;
        bool expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"2.1.0.10", "2.1.0.9", true},
             {"2.1.0.9", "2.1.0.10", false},
             {"3.0.0.0", "2.9.9.9", true},
             {"2.1.0", "1.0.0.0", false},   // three parts
             {"2.1.0.0", "2.1.0", false},
             {"2.1.x.0", "2.1.0.0", false}, // not a number: 0
             {"2.1.1.0", "2.1.x.9", true},
             {"2.1.0.9", "2.1.0.9", false},
             {"", "", false},
             {"\"2.1\".0.0.1", "2.1.0.0", false}, // a quoted point does not split
         })
        EXPECT_EQ(IsNewerBuildVersion(c.newer, c.older), c.expected) << c.newer << " vs " << c.older;
}

// The domain is left out when it is empty or names the computer itself, whatever the case: pc1
// matches PC1. Any other domain goes in front with a backslash.
TEST(VersionCheck, RequestMembersInOrderAndTheUserWithoutOwnDomain)
{
    EXPECT_EQ(LoggedInUserText("anna", "", "PC1"), "anna");
    EXPECT_EQ(LoggedInUserText("anna", "pc1", "PC1"), "anna");
    EXPECT_EQ(LoggedInUserText("anna", "CLUB", "PC1"), "CLUB\\anna");
    QString user, domain;
    // The current user comes back with an empty domain here. The service test further down relies
    // on this when it puts the bare user name into the body it expects.
    ASSERT_TRUE(GetCurrentUserAndDomain(user, domain));
    EXPECT_FALSE(user.isEmpty());
    EXPECT_TRUE(domain.isEmpty());

    // The body is compared as text, so the order of the members and the absence of spaces are both
    // fixed. The user is CLUB\an"na, and its backslash and quote must each leave with a backslash
    // in front.
    const QByteArray body = VersionCheckRequest({"{G}", "yufServer", "2.1.0.9", "PC1", "CLUB\\an\"na"});
    EXPECT_EQ(body, R"({"auth":{"installationGUID":"{G}","applicationName":"yufServer","applicationVersion":"2.1.0.9",)"
                    R"("computerName":"PC1","loggedInUser":"CLUB\\an\"na"}})");
}

TEST(VersionCheck, AnswersThatShowNothing)
{
    struct Case {
        const char* answer;
        bool newer;
        const char* newest;
    };
    // Member names are matched with their case, so Auth finds nothing. A wrong shape, such as a
    // string under auth or an array at the top, reads as no version and is not an error.
    for (const Case& c : std::initializer_list<Case>{
             {R"({"auth":{"LastVersion":"2.1.0.10"}})", true, "2.1.0.10"},
             {R"({"auth":{"LastVersion":"2.1.0.8"},"other":1})", false, "2.1.0.8"},
             {R"({"Auth":{"LastVersion":"9.0.0.0"}})", false, ""},
             {R"({"auth":{"LastVersion":""}})", false, ""},
             {R"({"auth":"9.0.0.0"})", false, ""},
             {R"({"auth":{}})", false, ""},
             {R"(["auth"])", false, ""},
         }) {
        const RyufVersionAnswer a = ReadVersionAnswer(c.answer, "2.1.0.9");
        EXPECT_EQ(a.Newer, c.newer) << c.answer;
        EXPECT_EQ(a.Newest, c.newest) << c.answer;
        EXPECT_TRUE(a.Error.isEmpty());
    }
    // Text that is not JSON is the case that sets Error, and the message quotes what was received.
    const RyufVersionAnswer bad = ReadVersionAnswer("<html>", "2.1.0.9");
    EXPECT_FALSE(bad.Newer);
    EXPECT_EQ(bad.Error, "Invalid JSON: \"<html>\"");
}

TEST(VersionCheck, OneNoticeAWeekAndOneInstallationGUID)
{
    TempDir dir;
    TRegistryHelper registry(dir.qpath() + "/registry.ini");
    const QDate today(2026, 12, 18);
    // Nothing is stored yet, so the first call grants the notice and stores its day, 11 December.
    EXPECT_TRUE(TakeWeeklyNotice(registry, today.addDays(-7)));
    // A notice needs more than 7 days since the last one: 11 to 18 December is 7 and is refused,
    // 19 December is 8 and is granted. The refusal must leave the stored day alone, or the next
    // call would count 1 day and be refused too.
    EXPECT_FALSE(TakeWeeklyNotice(registry, today)); // exactly 7 days later
    EXPECT_TRUE(TakeWeeklyNotice(registry, today.addDays(1)));
    // The granted notice has moved the stored day to 19 December, so a second call on that day is
    // refused.
    EXPECT_FALSE(TakeWeeklyNotice(registry, today.addDays(1)));

    const QString guid = InstallationGUID(registry);
    EXPECT_TRUE(QRegularExpression("^\\{[0-9A-F-]{36}\\}$").match(guid).hasMatch()) << guid.toStdString();
    // The first call makes the GUID and stores it; later calls must return the stored one, so that
    // an installation keeps its identity.
    EXPECT_EQ(InstallationGUID(registry), guid);
}

namespace {

// Joins an HTTPS peer, whose certificate comes from the shared test CA, to a registry file in a
// temporary folder. The registry lives as long as the test, so the notice date and the GUID carry
// over from one check() to the next within a test but not between tests.
struct VersionService : ::testing::Test {
    VersionService() : peer(&TestCA::shared()), registry(dir.qpath() + "/registry.ini") {}

    // Runs one check against the peer; the notices it gave.
    QStringList check(const QString& url, const QDate& today)
    {
        QStringList notices;
        // The day is passed in as a function, so a test can move time forward without waiting. The
        // notice callback writes to a local list, which outlives the check because it is declared
        // first.
        TyufVersionCheck c({url, TestCA::shared().caFile(), "yufServer", "2.1.0.9", "PC1", &registry,
                            [today] { return today; }},
                           [&](const QString& newest) { notices << newest; });
        bool done = false;
        // Connected before Start, so that a quick finish cannot be missed.
        QObject::connect(&c, &TyufVersionCheck::finished, [&] { done = true; });
        // The wait is skipped when Start returns false, since done might then stay false until the
        // wait timed out.
        if (c.Start()) {
            EXPECT_TRUE(waitUntil([&] { return done; }));
        }
        // Copied out because the check is a local object and is gone once this method returns.
        lastError = c.LastError();
        return notices;
    }

    // Must stay above registry: members are built in the order they are declared, and the registry
    // path is taken from this folder.
    TempDir dir;
    HttpsPeer peer;
    TRegistryHelper registry;
    QString lastError;
};

} // namespace

TEST_F(VersionService, NewerBuildGivesOneNoticeAWeek)
{
    peer.setHandler([](const PeerRequest&) {
        return PeerResponse::json(200, R"({"auth":{"LastVersion":"2.1.0.10"}})");
    });
    const QDate today(2026, 12, 18);
    EXPECT_EQ(check(peer.baseUrl(), today), QStringList({"2.1.0.10"}));
    // The date is stored as a count of days from 30 December 1899, with no time of day.
    EXPECT_DOUBLE_EQ(registry.ReadDatetime("yufServer", "LastVersionChecked", 0),
                     QDate(1899, 12, 30).daysTo(today));
    // Three days later the service is still asked, as the two requests below show; the weekly rule
    // holds back the notice, not the check.
    EXPECT_TRUE(check(peer.baseUrl(), today.addDays(3)).isEmpty());

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/Customers/VersionCheck.php");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    const QString guid = registry.ReadString("Kelvaro", "InstallationGUID", "");
    QString user, domain;
    GetCurrentUserAndDomain(user, domain);
    EXPECT_EQ(requests[0].body, VersionCheckRequest({guid, "yufServer", "2.1.0.9", "PC1", user}));
    EXPECT_EQ(requests[1].body, requests[0].body); // the same GUID again
}

TEST_F(VersionService, OlderBuildFailuresAndNoAddressGiveNothing)
{
    peer.setHandler([](const PeerRequest&) {
        return PeerResponse::json(200, R"({"auth":{"LastVersion":"2.1.0.8"}})");
    });
    const QDate today(2026, 12, 18);
    EXPECT_TRUE(check(peer.baseUrl(), today).isEmpty());
    EXPECT_TRUE(check("", today).isEmpty());
    EXPECT_EQ(peer.requests().size(), 1u);
    // The default of 0 comes back, so an older build does not use up the week's notice.
    EXPECT_DOUBLE_EQ(registry.ReadDatetime("yufServer", "LastVersionChecked", 0), 0);

    // A service whose certificate the client was not told to trust is never asked.
    QStringList notices;
    // No CA file is given, so the peer's certificate fails verification. Start still succeeds, and
    // the failure arrives later through finished and LastError.
    TyufVersionCheck untrusted({peer.baseUrl(), {}, "yufServer", "2.1.0.9", "PC1", &registry, {}},
                               [&](const QString& n) { notices << n; });
    bool done = false;
    QObject::connect(&untrusted, &TyufVersionCheck::finished, [&] { done = true; });
    ASSERT_TRUE(untrusted.Start());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(untrusted.LastError().isEmpty());
    // Still the one request from the first check: the TLS handshake fails before an HTTP request
    // is sent.
    EXPECT_EQ(peer.requests().size(), 1u);
}

TEST_F(VersionService, FreeingTheCheckEndsItsRequestOnAPeerThatNeverAnswers)
{
    peer.setHandler([](const PeerRequest&) {
        PeerResponse r;
        r.hang = true;
        return r;
    });
    // Declared outside the block because the lambdas hold references to them, and these must stay
    // valid after the check is freed.
    QStringList notices;
    bool done = false;
    {
        TyufVersionCheck c({peer.baseUrl(), TestCA::shared().caFile(), "yufServer", "2.1.0.9", "PC1", &registry, {}},
                           [&](const QString& n) { notices << n; });
        QObject::connect(&c, &TyufVersionCheck::finished, [&] { done = true; });
        ASSERT_TRUE(c.Start());
        // Waits until the peer has the request, so that the destructor really meets one in flight.
        ASSERT_TRUE(waitUntil([&] { return peer.requestCount() == 1; }));
        // Freed while its request is outstanding: the request is cancelled and its pool task
        // has ended, its thread joined, when the destructor returns (the peer would hold it
        // until the test ends).
    }
    // Runs whatever is still queued for this thread, so a late finished signal or notice would
    // show up before the two checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    EXPECT_TRUE(notices.isEmpty());
}
