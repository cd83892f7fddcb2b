#pragma once
// The GameOn recording service on 127.0.0.1, as a recorder and its live feed reach it over HTTP:
//   GET  /php/start-recording-by-kelvaro.php?timestart=..&field=..[&roaming=..]  -> the recording id
//   GET  /php/start-sensor-acquisition-by-kelvaro.php?recording_id=..&offset=..
//   GET  /php/stop-recording-by-kelvaro.php?recording_id=..
//   GET  /php/kelvaro-get-mp4.php?filename=/data/<id>/<clip>.mp4              -> the clip's bytes
//   POST /php/post-exercises-by-kelvaro.php, /php/sensor-data-kelvaro.php      (the live feed)
// Every other request is answered 404 and listed as unexpected. The start call can answer late,
// fail or give any text; clips that were not recorded are answered 404.

#include "peers/https/HttpsPeer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace yuf::test {

class GameOnPeer {
public:
    // One recorder call: its kind ("start", "offset", "stop", "clip") and the query fields in
    // order, percent-decoded.
    struct Call {
        QString kind;
        std::vector<std::pair<QString, QString>> query;
        QString field(const QString& name) const;
        QStringList fields(const QString& name) const;
    };

    GameOnPeer();

    // "http://127.0.0.1:<port>"
    QString host() const;

    void setRecordingId(const QByteArray& body);
    void setStartDelayMs(int ms);
    void setStartStatus(int status);
    // A recorded clip of the recording id, served under /data/<id>/<clip>.mp4.
    void addClip(const QString& clip, const QByteArray& bytes);

    std::vector<Call> calls() const;
    std::vector<Call> callsOf(const QString& kind) const;
    QStringList unexpected() const;
    int feedPosts() const;

private:
    PeerResponse answer(const PeerRequest& r);

    HttpsPeer http_;
    mutable std::mutex lock_;
    QByteArray recordingId_ = "abc";
    int startDelayMs_ = 0;
    int startStatus_ = 200;
    std::map<QString, QByteArray> clips_;
    std::vector<Call> calls_;
    QStringList unexpected_;
    int feedPosts_ = 0;
};

} // namespace yuf::test
