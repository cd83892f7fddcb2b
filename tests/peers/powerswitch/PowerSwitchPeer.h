#pragma once
// A simulated network power switch with built-in web pages, on 127.0.0.1 (its own thread, so the
// blocking client under test may run on the test's thread).
//
// Pages, as the client expects them:
// - "/ov.html": the overview, open to requests without credentials; one line per outlet
//       <span class="powerstate" data-sw="<name>,<state>">
//   With a query "cmd=1&p=<outlet>&s=<0|1>" it switches the outlet and redirects (302) back to
//   the page, as the real pages do.
// - "/switch.html": the same for single-outlet switches.
// - "/": the start page (login and logout).
// Every other request, and every request that carries credentials, needs the right Basic
// credentials (else 401) and gets the "blocked" page once login is blocked. Failure modes: a host
// that is a web server but no switch, a blocked login, an outlet that reports a state other than
// 0 or 1 after switching, and switching that answers with the new page instead of a redirect.

#include "peers/https/HttpsPeer.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace yuf::test {

class PowerSwitchPeer {
public:
    struct Outlet {
        QString name;
        int state = 0;
    };

    explicit PowerSwitchPeer(int outlets = 4, QByteArray user = "User", QByteArray password = "switch pw");

    // "127.0.0.1:<port>", as a host setting names it.
    QString hostname() const;
    quint16 port() const { return peer_.port(); }

    int state(int outlet) const; // 1-based
    void setState(int outlet, int state);
    // Switching to this state on "on" instead of 1 (e.g. 2).
    void setStateAfterOn(int state);
    void setBlocked(bool blocked);
    void setNotASwitch(bool notASwitch);
    void setRedirectAfterSwitch(bool redirect);

    // Paths with query of every request in order ("/ov.html", "/ov.html?cmd=1&p=2&s=0", ...).
    QStringList targets() const;
    std::vector<PeerRequest> requests() const { return peer_.requests(); }
    void clearRequests() { peer_.clearRequests(); }

private:
    PeerResponse answer(const PeerRequest& r);
    QByteArray page() const; // under lock_

    mutable std::mutex lock_;
    std::vector<Outlet> outlets_;
    QByteArray credentials_;
    int stateAfterOn_ = 1;
    bool blocked_ = false;
    bool notASwitch_ = false;
    bool redirect_ = true;
    HttpsPeer peer_{nullptr};
};

} // namespace yuf::test
