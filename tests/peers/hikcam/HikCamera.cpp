/*
 * Plays a camera whose position is set by the test and changed by the client's own requests. Each
 * request reaches answer() on the HTTP server's thread, which looks at the dropping mode first,
 * then the credentials, then the path. lock_ guards the camera state against the setters called by
 * the test. The request log stays in the HTTP peer until stop() copies it out, so the same query
 * methods work before and after stopping.
 */
#include "peers/hikcam/HikCamera.h"

namespace yuf::peers {

using yuf::test::PeerRequest;
using yuf::test::PeerResponse;

namespace {

// Finds the first opening tag without attributes and the closing tag after it: <zoom>10</zoom>
// gives 10. If either tag is missing the result is empty, which toInt() then reports as a failure.
QByteArray element(const QByteArray& text, const QByteArray& name)
{
    const QByteArray open = "<" + name + ">";
    const qsizetype b = text.indexOf(open);
    const qsizetype e = text.indexOf("</" + name + ">", b);
    return b < 0 || e < 0 ? QByteArray() : text.mid(b + open.size(), e - b - open.size());
}

PeerResponse xml(const QByteArray& body)
{
    return PeerResponse{200, R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n" + body,
                        {{"Content-Type", "application/xml; charset=\"UTF-8\""}}};
}

} // namespace

// The whole expected header value is built once, so a request needs just one comparison: user u
// with password p gives "Basic dTpw". The null authority makes the peer speak plain HTTP.
HikCamera::HikCamera(QString user, QString password)
    : auth_("Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64()),
      http_(std::make_unique<yuf::test::HttpsPeer>(nullptr))
{
    // Kept as a copy so that port() still answers after stop() has destroyed the peer.
    port_ = http_->port();
    http_->setHandler([this](const PeerRequest& r) { return answer(r); });
}

HikCamera::~HikCamera() = default;

void HikCamera::stop()
{
    // The log has to be copied before reset() destroys its owner. lock_ is not taken here, because
    // reset() joins the peer's thread and answer() may be waiting for that lock there.
    closed_ = http_->requests();
    http_.reset();
}

void HikCamera::setMode(Mode mode)
{
    std::lock_guard<std::mutex> g(lock_);
    mode_ = mode;
}

void HikCamera::setLateMs(int ms)
{
    std::lock_guard<std::mutex> g(lock_);
    lateMs_ = ms;
}

void HikCamera::setPosition(int elevation, int azimuth, int zoom)
{
    std::lock_guard<std::mutex> g(lock_);
    elevation_ = elevation;
    azimuth_ = azimuth;
    zoom_ = zoom;
}

void HikCamera::setConfig(bool proportionalPan, QByteArray keyboardSpeed, QByteArray manualSpeed)
{
    std::lock_guard<std::mutex> g(lock_);
    proportionalPan_ = proportionalPan;
    keyboard_ = std::move(keyboardSpeed);
    manual_ = std::move(manualSpeed);
}

std::vector<PeerRequest> HikCamera::requests() const
{
    return http_ ? http_->requests() : closed_;
}

// Compares the path without its query, so /a?x=1 counts as /a. Each comparison adds 0 or 1.
int HikCamera::count(const QByteArray& method, const QByteArray& path) const
{
    int n = 0;
    for (const PeerRequest& r : requests())
        n += r.method == method && r.path == path;
    return n;
}

std::vector<QByteArray> HikCamera::bodies(const QByteArray& path) const
{
    std::vector<QByteArray> b;
    for (const PeerRequest& r : requests())
        if (r.path == path)
            b.push_back(r.body);
    return b;
}

void HikCamera::clearRequests()
{
    // After stop() there is no peer to clear, and the requests saved in closed_ stay.
    if (http_)
        http_->clearRequests();
}

PeerResponse HikCamera::answer(const PeerRequest& r)
{
    std::lock_guard<std::mutex> g(lock_);
    // Comes before the login check, so in this mode even a request with wrong credentials gets no
    // answer. The last true is the drop flag; the false before it is hang.
    if (mode_ == Mode::Drop)
        return PeerResponse{200, {}, {}, false, true};
    // An absent header reads as empty and so fails the comparison as well.
    if (mode_ == Mode::Unauthorized || r.header("Authorization") != auth_)
        return PeerResponse{401, "<html><head><title>Document Error: Unauthorized</title></head>"
                                 "<body><h2>Access Error: 401 -- Unauthorized</h2></body></html>",
                            {{"Content-Type", "text/html"}}};
    // The default answer. The branches below replace it, change its status or leave it as it is.
    PeerResponse a = xml(R"(<ResponseStatus version="2.0"><statusCode>1</statusCode><statusString>OK</statusString></ResponseStatus>)");
    if (r.method == "GET" && r.path == "/PTZCtrl/channels/1/status") {
        const QByteArray e = QByteArray::number(elevation_), z = QByteArray::number(zoom_);
        const QByteArray az = QByteArray::number(azimuth_);
        // Garbled spoils just the elevation, since 4x5 is not a number, while the other two values
        // stay readable. Missing leaves out the azimuth here and also thins out the two
        // configuration answers further down.
        if (mode_ == Mode::Garbled)
            a = xml("<PTZStatus><AbsoluteHigh><elevation>4x5</elevation><azimuth>" + az +
                    "</azimuth><absoluteZoom>" + z + "</absoluteZoom></AbsoluteHigh></PTZStatus>");
        else if (mode_ == Mode::Missing)
            a = xml("<PTZStatus><AbsoluteHigh><elevation>" + e + "</elevation><absoluteZoom>" + z +
                    "</absoluteZoom></AbsoluteHigh></PTZStatus>");
        else
            a = xml("<PTZStatus version=\"2.0\"><AbsoluteHigh><elevation>" + e + "</elevation><azimuth>" + az +
                    "</azimuth><absoluteZoom>" + z + "</absoluteZoom></AbsoluteHigh></PTZStatus>");
    } else if (r.method == "PUT" && r.path == "/PTZCtrl/channels/1/absolute") {
        bool okE = false, okA = false, okZ = false;
        const int e = element(r.body, "elevation").toInt(&okE), az = element(r.body, "azimuth").toInt(&okA);
        const int z = element(r.body, "absoluteZoom").toInt(&okZ);
        // The position changes only if all three numbers parse. A body with elevation 450 and
        // azimuth 900 but no absoluteZoom gets 400 and moves nothing.
        if (okE && okA && okZ) {
            elevation_ = e;
            azimuth_ = az;
            zoom_ = z;
        } else {
            a.status = 400;
        }
    } else if (r.method == "GET" && r.path == "/ISAPI/Image/channels/1/proportionalpan") {
        a = xml(mode_ == Mode::Missing ? QByteArray("<ProportionalPan/>")
                                       : "<proportionalpan version=\"2.0\"><enabled>" +
                                             QByteArray(proportionalPan_ ? "true" : "false") +
                                             "</enabled></proportionalpan>");
    } else if (r.method == "GET" && r.path == "/ISAPI/PTZCtrl/channels/1") {
        a = xml(mode_ == Mode::Missing
                    ? QByteArray("<PTZChannel><id>1</id></PTZChannel>")
                    : "<PTZChannel version=\"2.0\"><id>1</id><keyBoardControlSpeed>" + keyboard_ +
                          "</keyBoardControlSpeed><manualControlSpeed>" + manual_ +
                          "</manualControlSpeed></PTZChannel>");
    } else if (r.path == "/PTZCtrl/channels/1/continuous" || r.path == "/PTZCtrl/channels/1/homeposition/goto" ||
               r.path == "/Image/channels/1/proportionalpan" || r.path == "/System/reboot" ||
               r.path == "/System/time/localTime") {
        // taken
    } else {
        a.status = 404;
        a.body = "<ResponseStatus><statusCode>4</statusCode><statusString>Invalid Operation</statusString></ResponseStatus>";
    }
    // Delays whatever the path produced, the 404 included, but not the 401, which has returned
    // already. The peer's timer does the waiting, so lock_ is not held meanwhile.
    if (mode_ == Mode::Late)
        a.delayMs = lateMs_;
    return a;
}

} // namespace yuf::peers
