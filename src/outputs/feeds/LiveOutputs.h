#pragma once
// The live outputs that the recorder starts with a recording (installed as the session
// services' Outputs): the outside feeds, the weather query and file downloads. Each feed is
// created with the configuration's values of that moment (main thread).

#include "model/seams/LiveOutputs.h"

namespace yuf {

class TyufLiveOutputs : public IyufLiveOutputs {
public:
    std::unique_ptr<IyufSCGFeed> createSCGConnection(TyufDataset& dataset, const QString& destination,
                                                     const QString& localAddress, std::int32_t port) override;
    std::unique_ptr<IyufGameOnFeed> createGameOnConnection(TyufDataset& dataset) override;
    std::unique_ptr<IyufLiveFeed> createNokiaConnection(TyufDataset& dataset) override;
    std::unique_ptr<IyufLiveFeed> createQualogyConnection(TyufDataset& dataset) override;
    std::unique_ptr<IyufLiveFeed> createAMQPConnection(TyufDataset& dataset) override;
    std::unique_ptr<IyufLiveFeed> createFatigueConnection(TyufDataset& dataset) override;
    std::unique_ptr<IyufWeatherApi> createWeatherApi(const QString& apiKey, const QString& location) override;
    QString HTTPGetFile(const QString& address, const QString& targetFile, QString& errorText) override;
};

} // namespace yuf
