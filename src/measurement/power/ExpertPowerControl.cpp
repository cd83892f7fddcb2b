/*
 * Switches one outlet of a network power switch over HTTP and reports the outcome as a result
 * code. An action runs in a fixed order: build the base address, read the outlet list without
 * credentials, log in, check the outlet number, switch, read the new state, log out. The steps
 * share the outlet list, which each parsed page replaces, and the last error text, which the page
 * requests with credentials set when they fail.
 */
#include "measurement/power/ExpertPowerControl.h"

#include "shared/http/HttpClient.h"

#include <QRegularExpression>
#include <QStringList>

namespace yuf {

namespace {

constexpr qsizetype cWordLength = 10; // "powerstate"
constexpr qsizetype cSkippedAfterWord = 11;
constexpr std::size_t cMaxPageBytes = 1024 * 1024;

} // namespace

std::vector<TyufPowerSwitch> ParsePowerSwitchPage(const QByteArray& page)
{
    std::vector<TyufPowerSwitch> outlets;
    const QString text = QString::fromUtf8(page);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines) {
        const qsizetype at = line.indexOf(QLatin1String("powerstate"));
        if (at < 0)
            continue;
        // When the line ends before this offset, the rest is empty, has no comma, and the line is
        // skipped.
        const QString rest = line.mid(at + cWordLength + cSkippedAfterWord);
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        TyufPowerSwitch s;
        s.Name = rest.left(comma);
        // Leaves out the name, the comma and the two closing characters. For "Lamp,1xy" the size
        // is 8 and the comma is at 4, so 8 - 2 - 5 = 1 character, the "1", is read. A length of
        // zero or less leaves ok false and the state -1.
        const qsizetype stateLength = rest.size() - 2 - (comma + 1);
        bool ok = false;
        const int state = stateLength > 0 ? rest.mid(comma + 1, stateLength).trimmed().toInt(&ok) : 0;
        s.State = ok ? state : -1;
        outlets.push_back(std::move(s));
    }
    return outlets;
}

void TyufExpertPowerControl::InitHTTP()
{
    FFullUrl = QStringLiteral("http://") + FHostname;
    if (!FHostname.contains(QLatin1Char(':')))
        FFullUrl += QStringLiteral(":80");
    FFullUrl += QLatin1Char('/');
    FPowerSwitches.clear();
    FLastError.clear();
}

std::optional<QByteArray> TyufExpertPowerControl::DoGet(const QString& url) const
{
    TyufHttpRequest r;
    r.URL = url;
    r.ConnectTimeoutMS = cOverviewConnectTimeoutMS;
    r.TimeoutMS = cOverviewTimeoutMS;
    r.MaxResponseBytes = cMaxPageBytes;
    const TyufHttpResponse a = HttpPerform(r);
    if (!a.Completed)
        return std::nullopt;
    // An error status yields an empty page, which lists no outlets, so ExecuteAction reports
    // swrHostIsNotPowerSwitch and not swrHostNotFound.
    return a.Ok() ? a.Body : QByteArray();
}

bool TyufExpertPowerControl::ProcessMode(const QByteArray& page)
{
    FPowerSwitches = ParsePowerSwitchPage(page);
    return !FPowerSwitches.empty();
}

std::optional<QByteArray> TyufExpertPowerControl::pageGet(const QString& url)
{
    TyufHttpRequest r;
    r.URL = url;
    r.User = FUsername;
    r.Password = FPassword;
    r.MaxRedirects = cPageMaxRedirects;
    r.ConnectTimeoutMS = cPageConnectTimeoutMS;
    r.StallTimeoutMS = cPageReadTimeoutMS;
    r.TimeoutMS = cPageRequestTimeoutMS;
    r.MaxResponseBytes = cMaxPageBytes;
    const TyufHttpResponse a = HttpPerform(r);
    if (!a.Completed) {
        FLastError = a.Error;
        return std::nullopt;
    }
    if (a.Status < 200 || a.Status >= 300) {
        FLastError = QStringLiteral("HTTP %1 %2").arg(a.Status).arg(QString::fromLatin1(a.Reason)).trimmed();
        return std::nullopt;
    }
    return a.Body;
}

std::optional<bool> TyufExpertPowerControl::Login(TyufPowerSwitchActions action)
{
    QString url = FFullUrl;
    if (action != psaNone)
        url += (PowerSwitchCount() != 1 || FUseOVhtml) ? QStringLiteral("ov.html") : QStringLiteral("switch.html");
    // The page chosen depends on the outlet count, so the overview must have been parsed before.
    // An empty page or one containing "blocked" counts as a refused login.
    const std::optional<QByteArray> page = pageGet(url);
    if (!page)
        return std::nullopt;
    return !page->isEmpty() && !page->contains("blocked");
}

bool TyufExpertPowerControl::Switch(TyufPowerSwitchActions action)
{
    if (action == psaToggle) {
        // The index relies on the range check in ExecuteAction. Any state other than 0, also the
        // unreadable -1, toggles to off.
        const std::int32_t state = FPowerSwitches[static_cast<std::size_t>(FPortNumber - 1)].State;
        action = state != 0 ? psaOff : psaOn;
    }
    if (action != psaOn && action != psaOff)
        return true;
    const QString url = FFullUrl + (FUseOVhtml ? QStringLiteral("ov") : QStringLiteral("switch"))
                        + QStringLiteral(".html?cmd=1&p=%1&s=%2").arg(FPortNumber).arg(action == psaOn ? 1 : 0);
    const std::optional<QByteArray> page = pageGet(url);
    if (!page)
        return false;
    // The answer replaces the outlet list, even with an empty one if it names no outlets.
    ProcessMode(*page);
    return true;
}

void TyufExpertPowerControl::Logout()
{
    // The outlet's state is known by now: a failed logout does not change the outcome.
    const QString error = FLastError;
    pageGet(FFullUrl);
    FLastError = error;
}

TyufSwitchResult TyufExpertPowerControl::ExecuteAction(TyufPowerSwitchActions action)
{
    InitHTTP();

    const std::optional<QByteArray> overview = DoGet(FFullUrl + QStringLiteral("ov.html"));
    if (!overview || !ProcessMode(*overview))
        return overview ? swrHostIsNotPowerSwitch : swrHostNotFound;

    const std::optional<bool> admitted = Login(action);
    if (!admitted)
        return swrNone;
    if (!*admitted)
        return swrLoginError;

    if (FPortNumber < 1 || FPortNumber > PowerSwitchCount())
        return swrPortNotFound;

    if (!Switch(action))
        return swrNone;
    TyufSwitchResult result = swrNone;
    // The port is compared with the count again because the page read by Switch may list fewer
    // outlets than the overview did.
    if (action != psaNone && action != psaOnWaitOff && action != psaOffWaitOn
        && FPortNumber <= PowerSwitchCount()) {
        const std::int32_t state = FPowerSwitches[static_cast<std::size_t>(FPortNumber - 1)].State;
        result = state == 1 ? swrPowerOn : state == 0 ? swrPowerOff : swrNone;
    }
    Logout();
    return result;
}

} // namespace yuf
