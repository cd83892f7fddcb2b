#pragma once
// The GameOn recording service as the recorder calls it: four GET requests on the configured
// host, whose only answer used is the response text (the recording id of the start call).
//
// The recording id comes from outside and goes into later addresses and the clip downloads' paths:
// only ids of letters, digits, "-" and "_" of at most cMaxGameOnGUIDLength characters are taken,
// and every value is percent-encoded where it enters an address.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace yuf {

inline constexpr int cMaxGameOnGUIDLength = 64;

// An id GameOn may assign (see above).
bool ValidGameOnGUID(const QString& guid);

// host + "/php/start-recording-by-kelvaro.php?timestart=<stamp>&field=<field>[&roaming=<name>]..."
QString GameOnStartURL(const QString& host, const QString& startStamp, const QString& fieldName,
                       const QStringList& roamingFieldNames);
// host + "/php/start-sensor-acquisition-by-kelvaro.php?recording_id=<id>&offset=<ms>"
QString GameOnOffsetURL(const QString& host, const QString& guid, std::int32_t offsetMS);
// host + "/php/stop-recording-by-kelvaro.php?recording_id=<id>"
QString GameOnStopURL(const QString& host, const QString& guid);
// host + "/php/kelvaro-get-mp4.php?filename=/data/<id>/<clip>.mp4"
QString GameOnClipURL(const QString& host, const QString& guid, const QString& clipName);

struct TyufGameOnAnswer {
    QString Text;  // the response body, blanks and line breaks around it removed
    QString Error; // empty when a 2xx answer arrived
};

// One GET with the recorder's time-outs (connect 100 ms, answer 1000 ms). Never raises.
TyufGameOnAnswer GameOnGet(const QString& url);

// Downloads a clip into the file, which appears only whole and only for a 2xx answer (an older
// file of that name stays otherwise). The empty text on success, else the reason. Never raises.
QString GameOnDownload(const QString& url, const QString& targetFile);

} // namespace yuf
