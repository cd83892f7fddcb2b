/*
 * Serves the pages of a power switch from a list of outlets in memory. Requests reach answer
 * through the handler given to peer_, and it holds lock_ for the whole request. The setters take
 * the same lock, so a request sees one consistent set of modes. The order of the checks in answer
 * decides which failure a client sees when several apply.
 */
#include "peers/powerswitch/PowerSwitchPeer.h"

#include <QStringList>

namespace yuf::test {

PowerSwitchPeer::PowerSwitchPeer(int outlets, QByteArray user, QByteArray password)
    : credentials_("Basic " + (user + ":" + password).toBase64())
{
    for (int i = 1; i <= outlets; ++i)
        outlets_.push_back(Outlet{QStringLiteral("Outlet %1").arg(i), 0});
    // The handler uses the outlets and the lock. peer_ is the last member declared, so it is
    // destroyed before them.
    peer_.setHandler([this](const PeerRequest& r) { return answer(r); });
}

QString PowerSwitchPeer::hostname() const { return QStringLiteral("127.0.0.1:%1").arg(peer_.port()); }

int PowerSwitchPeer::state(int outlet) const
{
    std::lock_guard<std::mutex> g(lock_);
    // Outlet numbers start at 1 and the vector at 0. at() throws for a number outside the list.
    return outlets_.at(static_cast<std::size_t>(outlet - 1)).state;
}

void PowerSwitchPeer::setState(int outlet, int state)
{
    std::lock_guard<std::mutex> g(lock_);
    outlets_.at(static_cast<std::size_t>(outlet - 1)).state = state;
}

void PowerSwitchPeer::setStateAfterOn(int state)
{
    std::lock_guard<std::mutex> g(lock_);
    stateAfterOn_ = state;
}

void PowerSwitchPeer::setBlocked(bool blocked)
{
    std::lock_guard<std::mutex> g(lock_);
    blocked_ = blocked;
}

void PowerSwitchPeer::setNotASwitch(bool notASwitch)
{
    std::lock_guard<std::mutex> g(lock_);
    notASwitch_ = notASwitch;
}

void PowerSwitchPeer::setRedirectAfterSwitch(bool redirect)
{
    std::lock_guard<std::mutex> g(lock_);
    redirect_ = redirect;
}

QStringList PowerSwitchPeer::targets() const
{
    QStringList out;
    for (const PeerRequest& r : peer_.requests())
        out << QString::fromLatin1(r.target);
    return out;
}

// Takes no lock itself: answer already holds lock_, and a std::mutex cannot be locked twice by one
// thread. Outlet 2 in state 1 gives data-sw="Outlet 2,1".
QByteArray PowerSwitchPeer::page() const
{
    QByteArray html = "<html><head><title>Power switch</title></head><body>\r\n<table>\r\n";
    for (const Outlet& o : outlets_)
        html += "<tr><td>\r\n<span class=\"powerstate\" data-sw=\"" + o.name.toUtf8() + "," + QByteArray::number(o.state)
                + "\">\r\n</td></tr>\r\n";
    return html + "</table>\r\n</body></html>\r\n";
}

PeerResponse PowerSwitchPeer::answer(const PeerRequest& r)
{
    std::lock_guard<std::mutex> g(lock_);
    const PeerResponse html{200, {}, {{"Content-Type", "text/html"}}, false};
    if (notASwitch_) {
        PeerResponse a = html;
        a.body = "<html><body>It works!</body></html>\r\n";
        return a;
    }
    const bool overview = r.path == "/ov.html" || r.path == "/switch.html";
    // This comes before the credentials and blocked checks, so the plain overview stays readable
    // without a login even while login is blocked.
    if (overview && r.query.isEmpty() && r.header("Authorization").isEmpty()) {
        PeerResponse a = html;
        a.body = page();
        return a;
    }
    // Wrong credentials get 401 even when login is blocked; the blocked page needs the right ones.
    if (r.header("Authorization") != credentials_)
        return PeerResponse{401, "<html>Unauthorized</html>", {{"WWW-Authenticate", "Basic realm=\"switch\""}}, false};
    if (blocked_) {
        PeerResponse a = html;
        a.body = "<html><body>Login blocked: too many logins</body></html>\r\n";
        return a;
    }
    if (r.path == "/" || (overview && r.query.isEmpty())) {
        PeerResponse a = html;
        a.body = r.path == "/" ? QByteArray("<html><body>Welcome</body></html>\r\n") : page();
        return a;
    }
    if (!overview)
        return PeerResponse{404, "not found", {}, false};
    const auto q = r.queryFields();
    // A missing field reads as an empty string, which toInt turns into 0. A command without an
    // outlet therefore fails the range check below and gets 400.
    const auto item = [&](const char* name) { return q.count(name) ? q.at(name) : QString(); };
    const int outlet = item("p").toInt();
    if (item("cmd") != "1" || outlet < 1 || outlet > static_cast<int>(outlets_.size()))
        return PeerResponse{400, "bad command", {}, false};
    // Only "1" switches on, to the configured state; another value, or none, switches off.
    outlets_[static_cast<std::size_t>(outlet - 1)].state = item("s") == "1" ? stateAfterOn_ : 0;
    // Location carries the path without the query, so following the redirect fetches the page and
    // does not repeat the command.
    if (redirect_)
        return PeerResponse{302, {}, {{"Location", r.path}}, false};
    PeerResponse a = html;
    a.body = page();
    return a;
}

} // namespace yuf::test
