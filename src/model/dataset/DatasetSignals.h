#pragma once
// Change notices of a session dataset: the subscriber interface, the notice on its way, and the
// ready-made subscriber that components embed to follow one dataset.
//
// Notices reach subscribers on the main thread (the thread that created the dataset): at once
// when the change happens there, queued to it when the change happens on another thread. A
// queued notice about an item that is destroyed before it is delivered is dropped, and so is
// every queued notice of a dataset that is destroyed. Subscribers are not owned: a subscriber
// unsubscribes before it is freed.

#include "model/core/NotifyObject.h"
#include "model/dataset/DatasetTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace yuf {

class TyufDataset;

class IyufDatasetSignals {
public:
    virtual ~IyufDatasetSignals() = default;
    virtual void datasetItemAdded(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t id) = 0;
    virtual void datasetItemChanged(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t id) = 0;
    virtual void datasetItemDeleting(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t id) = 0;
    virtual void datasetItemDeleted(TyufDatasetItemType itemType, std::int32_t id) = 0;
    virtual void datasetItemsCleared(TyufDatasetItemType itemType) = 0;
    virtual void datasetItemSelected(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t id) = 0;
};

// One notice on its way. Item is nullptr for deleted and cleared notices; ItemLife expires when
// the item is destroyed (an item that was nullptr at the raise never expires the notice).
struct TyufDataSetSignalMessage {
    TyufDatasetSignalType SignalType = dtssNone;
    TNotifyObject* SignalObject = nullptr;
    std::weak_ptr<const void> ItemLife;
    TyufDatasetItemType ItemType = itemDataSet;
    std::int32_t ID = 0;
};

// Follows one dataset and turns its notices into four events. Handlers run on the main thread.
class TyufDatasetSignals final : public IyufDatasetSignals {
public:
    using TNotifyEvent = std::function<void(TNotifyObject* sender)>;

    // Follows the dataset (may be nullptr) and subscribes to it.
    explicit TyufDatasetSignals(TyufDataset* aDataSet = nullptr);
    // Unsubscribes from the followed dataset.
    ~TyufDatasetSignals() override;
    TyufDatasetSignals(const TyufDatasetSignals&) = delete;
    TyufDatasetSignals& operator=(const TyufDatasetSignals&) = delete;

    TyufDataset* Dataset() const { return FDataSet; }
    // Leaves the followed dataset (when there is one) and follows the new one (when given).
    void SetDataSet(TyufDataset* aDataSet);

    void SetOnDeleting(TNotifyEvent h) { FOnDeleting = std::move(h); }
    void SetOnStopRecording(TNotifyEvent h) { FOnStopRecording = std::move(h); }
    void SetOnSelectedTransponderChanged(TNotifyEvent h) { FOnSelectedTransponderChanged = std::move(h); }
    void SetOnGameChanged(TNotifyEvent h) { FOnGameChanged = std::move(h); }

    void datasetItemAdded(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t id) override;
    void datasetItemChanged(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t id) override;
    void datasetItemDeleting(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t id) override;
    void datasetItemDeleted(TyufDatasetItemType, std::int32_t) override {}
    void datasetItemsCleared(TyufDatasetItemType) override {}
    void datasetItemSelected(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t id) override;

private:
    static void fire(const TNotifyEvent& h, TNotifyObject* sender)
    {
        if (h)
            h(sender);
    }

    TyufDataset* FDataSet = nullptr;
    // Expires with the followed dataset: a subscriber without an OnDeleting handler keeps
    // following a destroyed dataset, and must not unsubscribe from it then.
    std::weak_ptr<const void> FDataSetLife;
    TNotifyEvent FOnDeleting;
    TNotifyEvent FOnStopRecording;
    TNotifyEvent FOnSelectedTransponderChanged;
    TNotifyEvent FOnGameChanged;
};

} // namespace yuf
