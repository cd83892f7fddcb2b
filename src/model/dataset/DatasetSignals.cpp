/*
 * Subscribes itself to one dataset and sorts its notices into four callbacks: game changes, end of
 * recording, change of the selected transponder and deletion of the dataset. A weak life token
 * stands beside the raw pointer, so that leaving or switching never calls into a dataset that is
 * already destroyed.
 */
#include "model/dataset/DatasetSignals.h"

#include "model/dataset/Dataset.h"

namespace yuf {

TyufDatasetSignals::TyufDatasetSignals(TyufDataset* aDataSet)
{
    SetDataSet(aDataSet);
}

TyufDatasetSignals::~TyufDatasetSignals()
{
    SetDataSet(nullptr);
}

void TyufDatasetSignals::SetDataSet(TyufDataset* aDataSet)
{
    // The same pointer counts as no change only while its token lives: a new dataset may sit at
    // the address of a destroyed one and still needs the subscription.
    if (aDataSet == FDataSet && (!aDataSet || !FDataSetLife.expired()))
        return;
    if (FDataSet && !FDataSetLife.expired())
        FDataSet->unsubscribeToSignals(this);
    FDataSet = aDataSet;
    FDataSetLife = aDataSet ? aDataSet->LifeToken() : std::weak_ptr<const void>();
    if (FDataSet)
        FDataSet->subscribeToSignals(this);
}

void TyufDatasetSignals::datasetItemAdded(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t)
{
    if (itemType == itemGame || itemType == itemGamePart)
        fire(FOnGameChanged, item);
}

void TyufDatasetSignals::datasetItemChanged(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t id)
{
    if (itemType == itemGame || itemType == itemGamePart)
        fire(FOnGameChanged, item);
    else if (itemType == itemRecording && id == 0)
        fire(FOnStopRecording, item);
}

void TyufDatasetSignals::datasetItemDeleting(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t)
{
    if (itemType == itemGame || itemType == itemGamePart) {
        fire(FOnGameChanged, item);
        return;
    }
    if (itemType != itemDataSet || !FDataSet || dynamic_cast<TyufDataset*>(item) != FDataSet)
        return;
    if (FOnDeleting) {
        FOnDeleting(item);
        SetDataSet(nullptr);
    }
}

void TyufDatasetSignals::datasetItemSelected(TNotifyObject* item, TyufDatasetItemType itemType, std::int32_t)
{
    if (itemType == itemTransponder)
        fire(FOnSelectedTransponderChanged, item);
}

} // namespace yuf
