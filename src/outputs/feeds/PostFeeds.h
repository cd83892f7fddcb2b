#pragma once
// Three feeds that POST the sample sets of a recording (see SampleSetFeed.h):
// - Nokia: one batch of 30 sets per second of data to <base>/data/ingress/<project>%2Fpositions,
//   the account as HTTP authentication (never in the address or a log line);
// - Qualogy: one set per 100 ms of data to the configured server address;
// - the cloud message queue: one set per 5 ms of data, authorised by a Shared Access Signature;
//   its first batch is also kept as "AMQP.json" in the feeds' log folder.
// A failed POST is logged and its batch dropped; a reply with an error status counts as delivered
// (its status is logged the first time it comes).

#include "outputs/feeds/SampleSetFeed.h"

namespace yuf {

class TyufNokiaLiveConnection final : public TyufSampleSetFeed {
public:
    // aBaseURL: "http://host[:port]"; the account goes only when user and password are both set.
    TyufNokiaLiveConnection(TyufDataset* aDataSet, const QString& aBaseURL, const QString& anIngressProject,
                            const QString& aUsername, const QString& aPassword);
    ~TyufNokiaLiveConnection() override;
    const QString& Address() const { return FAddress; }

protected:
    void DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber) override;

private:
    const QString FAddress;
    const QString FUsername;
    const QString FPassword;
};

class TyufQualogyLiveConnection final : public TyufSampleSetFeed {
public:
    TyufQualogyLiveConnection(TyufDataset* aDataSet, const QString& aServer);
    ~TyufQualogyLiveConnection() override;

protected:
    void DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber) override;

private:
    const QString FServer;
};

struct RyufAMQPTarget {
    QString QueueURL;
    QString ResourceURI;
    QString Signature;
    QString KeyName;
    QString Expiry;
};

class TyufAMQPConnection final : public TyufSampleSetFeed {
public:
    // aCopyFolder: where the first batch is kept (empty: the feeds' log folder).
    TyufAMQPConnection(TyufDataset* aDataSet, const RyufAMQPTarget& aTarget, const QString& aCopyFolder = {});
    ~TyufAMQPConnection() override;

protected:
    void DeliverBatch(const QStringList& aLines, std::int32_t aBatchNumber) override;

private:
    const RyufAMQPTarget FTarget;
    const QString FCopyFolder;
};

} // namespace yuf
