#pragma once
// Addresses and access of the outside live feeds that have no section of their own in the
// configuration: the Nokia ingress stream, the cloud message queue ([AMQP]), the weather service
// and the fatigue service. The queue's signature is a secret, kept in the stored-password form.

#include <QString>

namespace yuf {

struct TyufLiveFeedSettings {
    // Project word of the Nokia ingress stream ("<project>%2Fpositions").
    QString NokiaIngressProject;
    // "https://" + the queue namespace's host + the queue path ("/test/messages").
    QString AMQPQueueURL;
    // The signature's resource ("sr"), already fit for a URL.
    QString AMQPResourceURI;
    // The precomputed signature ("sig"), already URL-encoded.
    QString AMQPSignature;
    QString AMQPKeyName = QStringLiteral("RootManageSharedAccessKey");
    // Expiry of the signature ("se"): Unix time in seconds, as decimal text.
    QString AMQPExpiry;
    // Scheme and host of the weather API.
    QString OpenWeatherMapsURL = QStringLiteral("https://api.openweathermap.org");
    // The fatigue service's measurement address; empty: no fatigue feed.
    QString FatigueServiceURL;

    bool operator==(const TyufLiveFeedSettings&) const = default;
};

} // namespace yuf
