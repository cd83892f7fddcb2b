// The power switch client against the simulated switch over loopback: the outlet list, login,
// switching with the switch's redirect, and every outcome the client reports.
#include "measurement/power/ExpertPowerControl.h"

#include "peers/powerswitch/PowerSwitchPeer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace yuf;
using namespace yuf::test;

namespace {

// Builds a client for one outlet of the simulated switch, with the login that the switching tests
// succeed with. Tests that need a failure overwrite single settings afterwards, before the first
// action.
TyufExpertPowerControl clientFor(const PowerSwitchPeer& sw, int outlet, const QString& password = "switch pw")
{
    TyufExpertPowerControl c;
    c.SetHostname(sw.hostname());
    c.SetUserName("User");
    c.SetPassword(password);
    c.SetPortNumber(outlet);
    // Switching goes through /ov.html; the single-outlet test turns this off again to reach
    // /switch.html.
    c.SetUseOVhtml(true);
    return c;
}

} // namespace

TEST(PowerSwitchPage, OutletsAreReadFromThePowerstateLines)
{
    // The lines end in CRLF, a bare LF and a bare CR in turn, so the parser has to split on all
    // three. Only the first three spans count as outlets: the later lines lack the comma, the
    // exact word or the data.
    const QByteArray page = "<html>\r\n"
                            "<span class=\"powerstate\" data-sw=\"Hub,1\">\r\n"
                            "<span class=\"powerstate\" data-sw=\"Camera 2,0\">\n"
                            "<span class=\"powerstate\" data-sw=\"Broken,x\">\r"
                            "<span class=\"powerstate\" data-sw=\"no comma\">\r\n"
                            "<span class=\"powerState\" data-sw=\"Case,1\">\r\n" // the word is case-sensitive
                            "powerstate\r\n"
                            "</html>";
    const std::vector<TyufPowerSwitch> outlets = ParsePowerSwitchPage(page);
    ASSERT_EQ(outlets.size(), 3u);
    EXPECT_EQ(outlets[0].Name, "Hub");
    EXPECT_EQ(outlets[0].State, 1);
    EXPECT_EQ(outlets[1].Name, "Camera 2");
    EXPECT_EQ(outlets[1].State, 0);
    // A state that is not a number keeps the outlet, with state -1, while a line without a comma
    // yields no entry at all.
    EXPECT_EQ(outlets[2].Name, "Broken");
    EXPECT_EQ(outlets[2].State, -1);
    EXPECT_TRUE(ParsePowerSwitchPage("").empty());
    EXPECT_TRUE(ParsePowerSwitchPage("\xff\xfe garbage").empty());
}

TEST(PowerSwitch, SwitchesOffAndOnThroughTheOverviewPagesWithPreemptiveLogin)
{
    PowerSwitchPeer sw;
    // Outlet 2 starts switched on, so the 0 read back after SwitchOff can only come from the
    // command.
    sw.setState(2, 1);
    TyufExpertPowerControl c = clientFor(sw, 2);

    EXPECT_EQ(int(c.SwitchOff()), int(swrPowerOff)) << c.LastError().toStdString();
    EXPECT_EQ(sw.state(2), 0);
    EXPECT_EQ(c.FullUrl(), sw.hostname().prepend("http://") + "/");
    ASSERT_EQ(c.PowerSwitchCount(), 4);
    // The list counts from 0 and the outlets from 1, so outlet 2 is at index 1.
    EXPECT_EQ(c.PowerSwitches()[1].Name, "Outlet 2");
    // Overview without credentials, login, switch (answered by a redirect to the overview), logout.
    EXPECT_EQ(sw.targets(), QStringList({"/ov.html", "/ov.html", "/ov.html?cmd=1&p=2&s=0", "/ov.html", "/"}));
    const std::vector<PeerRequest> requests = sw.requests();
    // Only the first request goes out without credentials. The four after it carry the Basic
    // header, the final one to "/" included.
    EXPECT_TRUE(requests[0].header("Authorization").isEmpty());
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].header("Authorization"), "Basic " + QByteArray("User:switch pw").toBase64()) << i;

    // Forgets the requests of the switch-off, so the target found below belongs to SwitchOn.
    sw.clearRequests();
    EXPECT_EQ(int(c.SwitchOn()), int(swrPowerOn));
    EXPECT_EQ(sw.state(2), 1);
    EXPECT_TRUE(sw.targets().contains("/ov.html?cmd=1&p=2&s=1"));
    EXPECT_EQ(sw.state(1), 0); // the other outlets stay
    EXPECT_TRUE(c.LastError().isEmpty());
}

TEST(PowerSwitch, OutcomesOfTheSwitchAndItsOutlets)
{
    struct Case {
        const char* name;
        std::function<void(PowerSwitchPeer&, TyufExpertPowerControl&)> setup;
        TyufPowerSwitchActions action;
        TyufSwitchResult expected;
        int outlet1StateAfter; // -9: not checked
    };
    // Similar cases end differently: a blocked login is swrLoginError, but a wrong password is
    // swrNone. Toggle switches on only from a known off state: outlet 1 at -1 is switched off and
    // ends at 0, while at 0 it is switched on and ends at 1. A state of 2 after switching on
    // confirms neither result, hence swrNone.
    const std::vector<Case> cases = {
        {"outlet 6 of 4", [](auto&, auto& c) { c.SetPortNumber(6); }, psaOn, swrPortNotFound, 0},
        {"outlet 0", [](auto&, auto& c) { c.SetPortNumber(0); }, psaOn, swrPortNotFound, 0},
        {"blocked login", [](auto& s, auto&) { s.setBlocked(true); }, psaOn, swrLoginError, 0},
        {"wrong password", [](auto&, auto& c) { c.SetPassword("guess"); }, psaOn, swrNone, 0},
        {"state 2 after on", [](auto& s, auto&) { s.setStateAfterOn(2); }, psaOn, swrNone, 2},
        {"web server but no switch", [](auto& s, auto&) { s.setNotASwitch(true); }, psaOn, swrHostIsNotPowerSwitch, -9},
        {"toggle of an unreadable outlet", [](auto& s, auto&) { s.setState(1, -1); }, psaToggle, swrPowerOff, 0},
        {"toggle of an off outlet", [](auto&, auto&) {}, psaToggle, swrPowerOn, 1},
        {"switch answering without redirect", [](auto& s, auto&) { s.setRedirectAfterSwitch(false); }, psaOn, swrPowerOn, 1},
        {"no action", [](auto&, auto&) {}, psaNone, swrNone, 0},
        {"timed action", [](auto&, auto&) {}, psaOffWaitOn, swrNone, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case gets its own switch and client, so no state, block or password carries over to
        // the next one.
        PowerSwitchPeer sw;
        TyufExpertPowerControl c = clientFor(sw, 1);
        k.setup(sw, c);
        EXPECT_EQ(int(c.ExecuteAction(k.action)), int(k.expected)) << c.LastError().toStdString();
        if (k.outlet1StateAfter != -9) {
            EXPECT_EQ(sw.state(1), k.outlet1StateAfter);
        }
        // The error text must not reveal the password, neither the wrong one of the login case nor
        // the right one.
        EXPECT_FALSE(c.LastError().contains("guess"));
        EXPECT_FALSE(c.LastError().contains("switch pw"));
    }
}

// The overview is still asked for first, without which /switch.html is not used here; the command,
// the page after it and the logout then follow.
TEST(PowerSwitch, SingleOutletSwitchesUseTheirSwitchPage)
{
    PowerSwitchPeer sw(1);
    TyufExpertPowerControl c = clientFor(sw, 1);
    c.SetUseOVhtml(false);
    EXPECT_EQ(int(c.SwitchOn()), int(swrPowerOn));
    EXPECT_EQ(sw.targets(), QStringList({"/ov.html", "/switch.html", "/switch.html?cmd=1&p=1&s=1", "/switch.html", "/"}));
}

TEST(PowerSwitch, AHostWithoutAnswerIsNotFoundAndThePageAddressKeepsAGivenPort)
{
    TyufExpertPowerControl c;
    c.SetHostname("127.0.0.1:1"); // nothing listens there
    c.SetPortNumber(1);
    EXPECT_EQ(int(c.SwitchOn()), int(swrHostNotFound));
    EXPECT_EQ(c.FullUrl(), "http://127.0.0.1:1/");

    c.SetHostname("10.1.1.9");
    // No action is needed to check the address: a host given without a port gets :80, while the
    // one above kept its :1.
    c.ExecuteAction(psaNone);
    EXPECT_EQ(c.FullUrl(), "http://10.1.1.9:80/");
    EXPECT_EQ(TyufExpertPowerControl().UserName(), "admin");
}
