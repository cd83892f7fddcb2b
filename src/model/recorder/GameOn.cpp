/*
 * Builds the addresses of the GameOn calls as plain text and performs them over HTTP. The address
 * functions touch no shared state, while the two calling functions block their thread until an
 * answer, an error or a time-out. Failures come back as text for the caller to log.
 */
#include "model/recorder/GameOn.h"

#include "model/recorder/Recorder.h"
#include "shared/http/HttpClient.h"

#include <QSaveFile>
#include <QUrl>

#include <utility>
#include <vector>

namespace yuf {

namespace {

// A slash becomes %2F and an ampersand %26, so a value can neither leave its path element nor
// start another parameter. The encoded text is plain ASCII, so the Latin-1 conversion loses
// nothing.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The paths added to the host start with a slash, so "host//" and "host" have to give the same
// address.
QString withoutSlash(const QString& host)
{
    QString h = host;
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    return h;
}

} // namespace

bool ValidGameOnGUID(const QString& guid)
{
    if (guid.isEmpty() || guid.size() > cMaxGameOnGUIDLength)
        return false;
    // Compares with ASCII ranges, because QChar's own letter test would also accept letters of
    // other scripts.
    for (QChar c : guid) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'-' || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

QString GameOnStartURL(const QString& host, const QString& startStamp, const QString& fieldName,
                       const QStringList& roamingFieldNames)
{
    // A list of pairs rather than a map, as the name "roaming" may occur several times and the
    // order is kept.
    std::vector<std::pair<QString, QString>> query{{QStringLiteral("timestart"), startStamp},
                                                   {QStringLiteral("field"), fieldName}};
    for (const QString& name : roamingFieldNames)
        query.emplace_back(QStringLiteral("roaming"), name);
    return withoutSlash(host) + QStringLiteral("/php/start-recording-by-kelvaro.php?") +
           QString::fromLatin1(HttpFormEncode(query));
}

QString GameOnOffsetURL(const QString& host, const QString& guid, std::int32_t offsetMS)
{
    return withoutSlash(host) + QStringLiteral("/php/start-sensor-acquisition-by-kelvaro.php?recording_id=") +
           encoded(guid) + QStringLiteral("&offset=") + QString::number(offsetMS);
}

QString GameOnStopURL(const QString& host, const QString& guid)
{
    return withoutSlash(host) + QStringLiteral("/php/stop-recording-by-kelvaro.php?recording_id=") + encoded(guid);
}

QString GameOnClipURL(const QString& host, const QString& guid, const QString& clipName)
{
    return withoutSlash(host) + QStringLiteral("/php/kelvaro-get-mp4.php?filename=/data/") + encoded(guid) +
           QLatin1Char('/') + encoded(clipName) + QStringLiteral(".mp4");
}

TyufGameOnAnswer GameOnGet(const QString& url)
{
    TyufHttpRequest request;
    request.URL = url;
    request.ConnectTimeoutMS = TyufRecorder::cGameOnConnectTimeoutMs;
    request.TimeoutMS = TyufRecorder::cGameOnResponseTimeoutMs;
    request.MaxResponseBytes = 64 * 1024;
    const TyufHttpResponse response = HttpPerform(request);
    TyufGameOnAnswer answer;
    // The text is filled for failed calls too, so callers look at Error first.
    answer.Text = QString::fromUtf8(response.Body).trimmed();
    if (!response.Completed)
        answer.Error = response.Error;
    else if (!response.Ok())
        answer.Error = QStringLiteral("HTTP status %1").arg(response.Status);
    return answer;
}

QString GameOnDownload(const QString& url, const QString& targetFile)
{
    // The data goes to a temporary file until commit. Each earlier return destroys the object
    // uncommitted and leaves the target as it was.
    QSaveFile file(targetFile);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    TyufHttpRequest request;
    request.URL = url;
    request.ConnectTimeoutMS = 1000;
    request.TimeoutMS = 0;         // a clip takes as long as it takes while bytes arrive
    request.StallTimeoutMS = 5000; // ... but not when they stop
    // 64 GiB. The shift is done in std::size_t, since 64 << 30 does not fit an int.
    request.MaxResponseBytes = std::size_t{64} << 30;
    // A short write, for example on a full disk, is reported as false.
    request.BodySink = [&file](const char* data, std::size_t size) {
        return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    };
    const TyufHttpResponse response = HttpPerform(request);
    if (!response.Completed)
        return response.Error;
    if (!response.Ok())
        return QStringLiteral("HTTP status %1").arg(response.Status);
    // Commit puts the finished file in the target's place and can itself fail, which is reported
    // like the other errors.
    return file.commit() ? QString() : file.errorString();
}

} // namespace yuf
