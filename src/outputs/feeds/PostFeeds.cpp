/*
 * Sends batches of sample set lines to three kinds of receiver. The base class decides when a
 * batch is due and calls DeliverBatch; each override gives PostBatch an address, its log texts and
 * a lambda that makes the actual request. The lambda fills in the error text and the call struct
 * supplied by PostBatch and drops the reply text. Addresses and accounts are fixed at
 * construction, so delivery only reads them.
 */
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

// Stop belongs in this destructor and not just in a base class: once it has ended, the
// DeliverBatch override and the address and account strings it uses are gone.
TyufNokiaLiveConnection::~TyufNokiaLiveConnection()
{
    Stop();
}

void TyufNokiaLiveConnection::DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber)
{
    // The address holds no account, so it can be logged as it is.
    PostBatch(aBatchNumber, FAddress,
              {QStringLiteral("Nokia: First Post sensor data: "), QStringLiteral("Nokia: Post sensor data - Error: "),
               QStringLiteral("Nokia: Post sensor data - ")},
              [&](QString& error, TyufHttpCall& call) {
                  // The empty argument before the call struct is the content type, which makes it
                  // "application/json". Line breaks that BatchText leaves between the lines are
                  // removed by SendJSONPost.
                  SendJSONPost(FAddress, BatchText(aLines), error, false, FUsername, FPassword, {}, &call);
              });
}

// ---- Qualogy ---------------------------------------------------------------------------------------

TyufQualogyLiveConnection::TyufQualogyLiveConnection(TyufDataset* aDataSet, const QString& aServer)
    : TyufSampleSetFeed(aDataSet, QStringLiteral("TyufQualogyLiveConnection"), TyufFeedCadence{100, 100}, true),
      FServer(aServer)
{
}

// Stops the feed while FServer and the override still exist.
TyufQualogyLiveConnection::~TyufQualogyLiveConnection()
{
    Stop();
}

void TyufQualogyLiveConnection::DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber)
{
    PostBatch(aBatchNumber, FServer,
              {QStringLiteral("Qualogy: First Post sensor data: "), QStringLiteral("Qualogy: Post sensor data - Error: "),
               QStringLiteral("Qualogy: Post sensor data - ")},
              [&](QString& error, TyufHttpCall& call) {
                  // The three empty arguments are user name, password and content type: the
                  // request goes without authentication, as "application/json".
                  SendJSONPost(FServer, BatchText(aLines), error, false, {}, {}, {}, &call);
              });
}

// ---- cloud message queue ---------------------------------------------------------------------------

TyufAMQPConnection::TyufAMQPConnection(TyufDataset* aDataSet, const RyufAMQPTarget& aTarget,
                                       const QString& aCopyFolder)
    : TyufSampleSetFeed(aDataSet, QStringLiteral("TyufAMQPConnection"), TyufFeedCadence{5, 5}, true),
      FTarget(aTarget), FCopyFolder(aCopyFolder)
{
}

// Stops the feed while the target and the copy folder can still be read by a delivery.
TyufAMQPConnection::~TyufAMQPConnection()
{
    Stop();
}

void TyufAMQPConnection::DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber)
{
    const auto keepFirst = [&] {
        // The copy is a convenience: its failure is logged and changes nothing else.
        try {
            // The file name is appended as it stands, so a given folder must end with a separator:
            // "data/feeds" would lead to "data/feedsAMQP.json".
            const QString folder = FCopyFolder.isEmpty() ? LiveFeedLogFolder() : FCopyFolder;
            SaveTextLines(folder + QStringLiteral("AMQP.json"), aLines);
        } catch (const std::exception& e) {
            LogExecuteFailure(QString::fromUtf8(e.what()));
        }
    };
    PostBatch(aBatchNumber, FTarget.QueueURL,
              {QStringLiteral("AMQP: First Post sensor data: "), QStringLiteral("Post sensor data - Error: "),
               QStringLiteral("AMQP: Post sensor data - ")},
              [&](QString& error, TyufHttpCall& call) {
                  // The signature goes before the resource here, unlike in RyufAMQPTarget. The
                  // resource has to be percent-encoded already, because it enters the header
                  // unchanged.
                  SendAMQPPost(FTarget.QueueURL, BatchText(aLines), error, FTarget.Signature, FTarget.ResourceURI,
                               FTarget.KeyName, FTarget.Expiry, &call);
              },
              keepFirst);
}

} // namespace yuf
