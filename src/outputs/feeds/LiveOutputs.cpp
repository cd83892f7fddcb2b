/*
 * Puts the concrete feed classes behind the interfaces that the recorder works with. Each create
 * function reads the settings it needs, builds the feed and wraps it in an adapter that owns it,
 * so destroying the returned object destroys the feed as well. A created feed is not started here:
 * the caller sets its log handler and, for GameOn, the folder, and then calls Start.
 */
#include "outputs/feeds/LiveOutputs.h"

#include "outputs/feeds/FatigueFeed.h"
#include "outputs/feeds/GameOnFeed.h"
#include "outputs/feeds/HttpJson.h"
#include "outputs/feeds/PostFeeds.h"
#include "outputs/feeds/SCGFeed.h"
#include "outputs/feeds/WeatherApi.h"
#include "shared/config/ServerConfig.h"

namespace yuf {

namespace {

// Feed needs no common base class, because the calls are bound to its concrete type at compile
// time. Interface is replaced where a feed offers more than logging and starting.
template <class Feed, class Interface = IyufLiveFeed>
class FeedOf : public Interface {
public:
    explicit FeedOf(std::unique_ptr<Feed> feed) : feed_(std::move(feed)) {}
    void SetOnLogMessage(TyufLogMessageEvent handler) override { feed_->SetOnLogMessage(std::move(handler)); }
    void Start() override { feed_->Start(); }

protected:
    // Sole owner of the feed; protected so that the derived adapters can reach the feed's
    // additional methods.
    std::unique_ptr<Feed> feed_;
};

class GameOnFeed final : public FeedOf<TyufGameOnLiveConnection, IyufGameOnFeed> {
public:
    using FeedOf::FeedOf;
    // Has to be called before Start, as the feed itself demands.
    void SetDirectory(const QString& folder) override { feed_->SetDirectory(folder); }
};

class SCGFeed final : public FeedOf<TyufSCGConnectionThread, IyufSCGFeed> {
public:
    using FeedOf::FeedOf;
    // Works before Start too, since the feed opens its socket in its constructor.
    void TestMessage() override { feed_->TestMessage(); }
};

class WeatherApi final : public IyufWeatherApi {
public:
    WeatherApi(const QString& key, const QString& location, const QString& base) : api_(key, location, base) {}
    bool GetWeatherInfo() override { return api_.GetWeatherInfo(); }
    double Temperature() const override { return api_.Temperature(); }
    std::int32_t Humidity() const override { return api_.Humidity(); }
    QString Weather() const override { return api_.Weather(); }
    double WindSpeed() const override { return api_.WindSpeed(); }
    std::int32_t WindDirection() const override { return api_.WindDirection(); }
    std::int32_t Clouds() const override { return api_.Clouds(); }

private:
    TyufOpenWeatherMapsApi api_;
};

// Feed has to be named by the caller, while the constructor arguments are deduced and passed on
// unchanged. It serves the feeds that need nothing beyond IyufLiveFeed.
template <class Feed, class... Args>
std::unique_ptr<IyufLiveFeed> feedOf(Args&&... args)
{
    return std::make_unique<FeedOf<Feed>>(std::make_unique<Feed>(std::forward<Args>(args)...));
}

} // namespace

std::unique_ptr<IyufSCGFeed> TyufLiveOutputs::createSCGConnection(TyufDataset& dataset, const QString& destination,
                                                                  const QString& localAddress, std::int32_t port)
{
    return std::make_unique<SCGFeed>(
        std::make_unique<TyufSCGConnectionThread>(&dataset, destination, localAddress, port));
}

std::unique_ptr<IyufGameOnFeed> TyufLiveOutputs::createGameOnConnection(TyufDataset& dataset)
{
    return std::make_unique<GameOnFeed>(std::make_unique<TyufGameOnLiveConnection>(&dataset, ServerConfig()->GameonHost()));
}

std::unique_ptr<IyufLiveFeed> TyufLiveOutputs::createNokiaConnection(TyufDataset& dataset)
{
    const TyufServerConfig& c = *ServerConfig();
    const TyufServerConfig::TyufHttpCredentials account = c.NokiaCredentials();
    return feedOf<TyufNokiaLiveConnection>(&dataset, c.NokiaURL(), c.LiveFeeds().NokiaIngressProject,
                                           account.Username, account.Password);
}

std::unique_ptr<IyufLiveFeed> TyufLiveOutputs::createQualogyConnection(TyufDataset& dataset)
{
    return feedOf<TyufQualogyLiveConnection>(&dataset, ServerConfig()->QualogyServer());
}

std::unique_ptr<IyufLiveFeed> TyufLiveOutputs::createAMQPConnection(TyufDataset& dataset)
{
    const TyufLiveFeedSettings& s = ServerConfig()->LiveFeeds();
    // Filled by position, so the order must match the fields of RyufAMQPTarget: queue, resource,
    // signature, key name, expiry. All are strings, and a wrong order would compile.
    const RyufAMQPTarget target{s.AMQPQueueURL, s.AMQPResourceURI, s.AMQPSignature, s.AMQPKeyName, s.AMQPExpiry};
    // The empty copy folder selects the feeds' log folder for the first batch.
    return feedOf<TyufAMQPConnection>(&dataset, target, QString());
}

std::unique_ptr<IyufLiveFeed> TyufLiveOutputs::createFatigueConnection(TyufDataset& dataset)
{
    // Without a configured service address there is no feed, and the caller has to be ready for a
    // null result.
    const QString url = ServerConfig()->LiveFeeds().FatigueServiceURL;
    if (url.isEmpty())
        return nullptr;
    return feedOf<TyufYnformedFatiqueThread>(&dataset, url, QString());
}

std::unique_ptr<IyufWeatherApi> TyufLiveOutputs::createWeatherApi(const QString& apiKey, const QString& location)
{
    return std::make_unique<WeatherApi>(apiKey, location, ServerConfig()->LiveFeeds().OpenWeatherMapsURL);
}

QString TyufLiveOutputs::HTTPGetFile(const QString& address, const QString& targetFile, QString& errorText)
{
    // The namespace is needed: the plain name would find this method first and call it again
    // without end. No call struct is passed, so this download cannot be cancelled.
    return yuf::HTTPGetFile(address, targetFile, errorText);
}

} // namespace yuf
