#pragma once
// A simulated pan-tilt-zoom camera with an XML web interface on 127.0.0.1, on a thread of its own.
// It keeps azimuth, elevation and zoom (tenths), takes absolute positions and continuous moves,
// and answers the position, the proportional-pan state and the PTZ channel configuration. Every
// request must carry Basic credentials (sent with the first request, no challenge); wrong or
// missing ones get 401 with the camera's "Document Error: Unauthorized" page. Every request is
// recorded with method, path, body and headers.
//
// Failure modes: refuse every login, answer late, leave out or garble answer elements, drop the
// connection without an answer; stop() closes the port so that connections are refused.

#include "peers/https/HttpsPeer.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace yuf::peers {

class HikCamera {
public:
    enum class Mode { Normal, Unauthorized, Late, Garbled, Missing, Drop };

    HikCamera(QString user, QString password);
    ~HikCamera();

    quint16 port() const { return port_; }
    // Closes the port (requests recorded so far stay).
    void stop();

    void setMode(Mode mode);
    // How late a Late answer comes (ms).
    void setLateMs(int ms);
    void setPosition(int elevation, int azimuth, int zoom);
    // The configuration the camera reports.
    void setConfig(bool proportionalPan, QByteArray keyboardSpeed, QByteArray manualSpeed);

    std::vector<yuf::test::PeerRequest> requests() const;
    int count(const QByteArray& method, const QByteArray& path) const;
    // Bodies of the requests to that path, in order.
    std::vector<QByteArray> bodies(const QByteArray& path) const;
    void clearRequests();

private:
    yuf::test::PeerResponse answer(const yuf::test::PeerRequest& r);

    QByteArray auth_;
    std::unique_ptr<yuf::test::HttpsPeer> http_;
    std::vector<yuf::test::PeerRequest> closed_; // requests of a stopped peer
    quint16 port_ = 0;
    mutable std::mutex lock_;
    Mode mode_ = Mode::Normal;
    int lateMs_ = 600;
    int elevation_ = 450, azimuth_ = 900, zoom_ = 10;
    bool proportionalPan_ = true;
    QByteArray keyboard_ = "medium", manual_ = "selfadaptive";
};

} // namespace yuf::peers
