#include "outputs/feeds/PostFeeds.h"

#include "outputs/feeds/FeedFiles.h"
#include "outputs/feeds/HttpJson.h"

#include <QUrl>

#include <exception>

namespace yuf {

namespace {

constexpr TyufFeedCadence cEverySecond{0, 1000};

} // namespace

// ---- Nokia -----------------------------------------------------------------------------------------

TyufNokiaLiveConnection::TyufNokiaLiveConnection(TyufDataset* aDataSet, const QString& aBaseURL,
                                                 const QString& anIngressProject, const QString& aUsername,
                                                 const QString& aPassword)
    : TyufSampleSetFeed(aDataSet, QStringLiteral("TyufNokiaLiveConnection"), cEverySecond, false),
      FAddress(aBaseURL + QStringLiteral("/data/ingress/") +
               QString::fromLatin1(QUrl::toPercentEncoding(anIngressProject)) + QStringLiteral("%2Fpositions")),
      FUsername(aUsername), FPassword(aPassword)
{
}

TyufNokiaLiveConnection::~TyufNokiaLiveConnection()
{
    Stop();
}

void TyufNokiaLiveConnection::DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber)
{
    QString error;
    TyufHttpCall call;
    call.Cancel = &TerminatedFlag();
    SendJSONPost(FAddress, BatchText(aLines), error, false, FUsername, FPassword, {}, &call);
    if (aBatchNumber == 0)
        LogMessage(QStringLiteral("Nokia: First Post sensor data: ") + FAddress);
    if (!error.isEmpty())
        LogMessage(QStringLiteral("Nokia: Post sensor data - Error: ") + error);
    LogReplyStatus(QStringLiteral("Nokia: Post sensor data - "), call.Status);
}

// ---- Qualogy ---------------------------------------------------------------------------------------

TyufQualogyLiveConnection::TyufQualogyLiveConnection(TyufDataset* aDataSet, const QString& aServer)
    : TyufSampleSetFeed(aDataSet, QStringLiteral("TyufQualogyLiveConnection"), TyufFeedCadence{100, 100}, true),
      FServer(aServer)
{
}

TyufQualogyLiveConnection::~TyufQualogyLiveConnection()
{
    Stop();
}

void TyufQualogyLiveConnection::DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber)
{
    QString error;
    TyufHttpCall call;
    call.Cancel = &TerminatedFlag();
    SendJSONPost(FServer, BatchText(aLines), error, false, {}, {}, {}, &call);
    if (aBatchNumber == 0)
        LogMessage(QStringLiteral("Qualogy: First Post sensor data: ") + FServer);
    if (!error.isEmpty())
        LogMessage(QStringLiteral("Qualogy: Post sensor data - Error: ") + error);
    LogReplyStatus(QStringLiteral("Qualogy: Post sensor data - "), call.Status);
}

// ---- cloud message queue ---------------------------------------------------------------------------

TyufAMQPConnection::TyufAMQPConnection(TyufDataset* aDataSet, const RyufAMQPTarget& aTarget,
                                       const QString& aCopyFolder)
    : TyufSampleSetFeed(aDataSet, QStringLiteral("TyufAMQPConnection"), TyufFeedCadence{5, 5}, true),
      FTarget(aTarget), FCopyFolder(aCopyFolder)
{
}

TyufAMQPConnection::~TyufAMQPConnection()
{
    Stop();
}

void TyufAMQPConnection::DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber)
{
    QString error;
    TyufHttpCall call;
    call.Cancel = &TerminatedFlag();
    SendAMQPPost(FTarget.QueueURL, BatchText(aLines), error, FTarget.Signature, FTarget.ResourceURI, FTarget.KeyName,
                 FTarget.Expiry, &call);
    if (aBatchNumber == 0) {
        LogMessage(QStringLiteral("AMQP: First Post sensor data: ") + FTarget.QueueURL);
        // The copy is a convenience: its failure is logged and changes nothing else.
        try {
            const QString folder = FCopyFolder.isEmpty() ? LiveFeedLogFolder() : FCopyFolder;
            SaveTextLines(folder + QStringLiteral("AMQP.json"), aLines);
        } catch (const std::exception& e) {
            LogOnce(ClassName() + QStringLiteral(".Execute: ") + QString::fromUtf8(e.what()));
        }
    }
    if (!error.isEmpty())
        LogMessage(QStringLiteral("Post sensor data - Error: ") + error);
    LogReplyStatus(QStringLiteral("AMQP: Post sensor data - "), call.Status);
}

} // namespace yuf
