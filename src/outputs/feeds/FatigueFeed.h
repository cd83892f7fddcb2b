#pragma once
// The fatigue-service feed: once per second of recorded data (staying 2000 ms behind it) it PUTs
// the distance that every member of every team of the last game has covered so far, with its
// team number and role, and keeps each reply of the service as "<second>.json" in a folder.
//
// - No game, or a last game without parts: nothing is sent for that second.
// - A member whose transponder is not in the dataset is sent with distance 0.
// - A failed PUT is logged and that second is not sent again; its (empty) reply is kept all the
//   same. A failure while the request is built is logged once and tried again at the next
//   wake-up; a reply that cannot be kept is logged once and changes nothing else.

#include "outputs/feeds/FeedThread.h"

#include <QStringList>

namespace yuf {

class TyufYnformedFatiqueThread final : public TyufLiveFeedThread {
public:
    static constexpr std::int32_t cUpdateIntervalMS = 1000;

    // aReplyFolder: where the replies go (ending in "/"; empty: the feeds' log folder).
    TyufYnformedFatiqueThread(TyufDataset* aDataSet, const QString& aServiceURL, const QString& aReplyFolder = {});
    ~TyufYnformedFatiqueThread() override;

    // The request for that second; empty when there is nothing to send.
    QStringList PlayerDataLines(std::int32_t aTimeStampInMS);
    void SendPlayerData(std::int32_t aTimeStampInMS);

protected:
    void Execute() override;

private:
    const QString FServiceURL;
    const QString FReplyFolder;
};

} // namespace yuf
