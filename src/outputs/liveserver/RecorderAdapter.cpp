/*
 * Supplies the concrete recorder and game behind the live server's abstract interfaces; a missing
 * recorder is replaced at construction, so the forwarding methods call it without a null check.
 */
#include "outputs/liveserver/RecorderAdapter.h"

namespace yuf {

TyufClientGameFactory ClientGameFactory()
{
    return [] { return std::make_shared<TyufClientGame>(); };
}

TyufServerRecorderAdapter::TyufServerRecorderAdapter(std::unique_ptr<TyufRecorder> recorder)
    : FRecorder(recorder ? std::move(recorder) : std::make_unique<TyufRecorder>())
{
}

void TyufServerRecorderAdapter::ProcessGameFromClient(IyufProtocolGame& game)
{
    if (auto* client = dynamic_cast<TyufClientGame*>(&game))
        FRecorder->ProcessGameFromClient(client->Game());
}

} // namespace yuf
