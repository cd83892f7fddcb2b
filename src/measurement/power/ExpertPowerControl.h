#pragma once
// The client of one outlet of a network power switch, switched through the switch's built-in web
// pages. Each call blocks for its requests (worker threads, or the main thread where a short wait
// is accepted); one client is used by one thread at a time.
//
//   TyufExpertPowerControl epc;
//   epc.SetHostname(setting.IPAddress());     // "10.1.1.9" or "10.1.1.9:8080"
//   epc.SetPortNumber(setting.PortNumber());  // the outlet, from 1
//   epc.SetUserName(setting.UserName());
//   epc.SetPassword(setting.UserPassword());
//   epc.SetUseOVhtml(setting.UseOVhtml());
//   if (epc.SwitchOff() != swrPowerOff) log(...);
//
// The switch's overview page "ov.html" lists its outlets, one "powerstate" line each; it is read
// without credentials. Login, switching ("ov.html?cmd=1&p=<outlet>&s=<0|1>", or "switch.html..."
// on single-outlet switches) and logout go through the page client, which sends Basic
// authentication with the first request and follows the switch's redirects. Nothing raises; every
// outcome is a TyufSwitchResult. The password never reaches a log or an error text.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace yuf {

// One outlet of the last page read: its name and state (1 on, 0 off, -1 not readable).
struct TyufPowerSwitch {
    QString Name;
    std::int32_t State = -1;
};

enum TyufPowerSwitchActions : std::uint8_t {
    psaNone = 0,
    psaOn = 1,
    psaOff = 2,
    psaToggle = 3,
    psaOnWaitOff = 4, // declared for timed switching; no request exists for them
    psaOffWaitOn = 5,
};

// The outcome of switching an outlet, here and behind IyufPowerSwitch: the outlet's new state, or
// why it is not known.
enum TyufSwitchResult : std::uint8_t {
    swrNone = 0, // no outcome; also every failed request
    swrPowerOn = 1,
    swrPowerOff = 2,
    swrHostNotFound = 3,
    swrPortNotFound = 4,
    swrLoginError = 5,
    swrHostIsNotPowerSwitch = 6,
};

// The outlets that a switch page lists: every line holding "powerstate" names one outlet in the
// text after it (past the 11 characters that follow the word): "<name>,<state>" and two closing
// characters. Lines without a comma there are no outlet.
std::vector<TyufPowerSwitch> ParsePowerSwitchPage(const QByteArray& page);

class TyufExpertPowerControl {
public:
    // The page client: read time-out (no byte for this long ends a request), connect time-out,
    // whole-request cap and redirects followed.
    static constexpr int cPageReadTimeoutMS = 1000;
    static constexpr int cPageConnectTimeoutMS = 1000;
    static constexpr int cPageRequestTimeoutMS = 10000;
    static constexpr int cPageMaxRedirects = 5;
    // The plain client of the overview page.
    static constexpr int cOverviewConnectTimeoutMS = 1000;
    static constexpr int cOverviewTimeoutMS = 5000;

    TyufExpertPowerControl() = default;

    const QString& Hostname() const { return FHostname; }
    void SetHostname(const QString& v) { FHostname = v; }
    const QString& UserName() const { return FUsername; }
    void SetUserName(const QString& v) { FUsername = v; }
    const QString& Password() const { return FPassword; }
    void SetPassword(const QString& v) { FPassword = v; }
    std::int32_t PortNumber() const { return FPortNumber; }
    void SetPortNumber(std::int32_t v) { FPortNumber = v; }
    bool UseOVhtml() const { return FUseOVhtml; }
    void SetUseOVhtml(bool v) { FUseOVhtml = v; }

    TyufSwitchResult SwitchOn() { return ExecuteAction(psaOn); }
    TyufSwitchResult SwitchOff() { return ExecuteAction(psaOff); }
    // Reads the outlet list, logs in, switches the outlet (on, off or toggled) and logs out; the
    // outlet's new state gives the result. psaNone and the timed actions switch nothing and end
    // with swrNone.
    TyufSwitchResult ExecuteAction(TyufPowerSwitchActions action);

    // The outlets of the last page read, and the base address of the pages ("http://host:80/").
    const std::vector<TyufPowerSwitch>& PowerSwitches() const { return FPowerSwitches; }
    std::int32_t PowerSwitchCount() const { return static_cast<std::int32_t>(FPowerSwitches.size()); }
    const QString& FullUrl() const { return FFullUrl; }
    // Why the last action ended with swrNone (a transport error or an error status); empty after
    // an action without failure. Holds no credential.
    const QString& LastError() const { return FLastError; }

private:
    void InitHTTP();
    // The overview page through the plain client; none when the switch gave no answer at all
    // (an error status answers with an empty page).
    std::optional<QByteArray> DoGet(const QString& url) const;
    // Reads the outlet list of a page; whether at least one outlet was found.
    bool ProcessMode(const QByteArray& page);
    // A page through the page client; none after a failure (kept in FLastError).
    std::optional<QByteArray> pageGet(const QString& url);
    // std::nullopt: a request failed; otherwise whether the switch let us in.
    std::optional<bool> Login(TyufPowerSwitchActions action);
    // false: the request failed.
    bool Switch(TyufPowerSwitchActions action);
    void Logout();

    std::vector<TyufPowerSwitch> FPowerSwitches;
    QString FFullUrl;
    QString FUsername = QStringLiteral("admin");
    QString FPassword;
    std::int32_t FPortNumber = 0;
    QString FHostname;
    bool FUseOVhtml = false;
    QString FLastError;
};

} // namespace yuf
