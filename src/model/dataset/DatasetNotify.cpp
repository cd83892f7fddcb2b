// Change notices: subscribers, raising (marks, loading rule, queuing to the main thread) and
// delivery.
#include "model/dataset/Dataset.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>

namespace yuf {

namespace {

// Notices dropped when the dataset is loading at delivery time.
bool droppedWhileLoading(TyufDatasetSignalType t)
{
    // A cleared notice queued before a load began still reaches subscribers, because only these
    // three types are held back. deliver() asks this for neither agility tests nor the field, so
    // those go out during a load whatever their type.
    return t == dtssAdded || t == dtssChanged || t == dtssDeleted;
}

} // namespace

// ---- subscribers -----------------------------------------------------------------------------------

void TyufDataset::subscribeToSignals(IyufDatasetSignals* aSubscriber)
{
    // A null entry must not enter the list: deliver() takes a null from its lookup as the end of
    // the forward walk, so subscribers behind it would not be called.
    if (!aSubscriber)
        return;
    std::lock_guard l(FSubscribersLock);
    // There is no duplicate check. A subscriber added twice is called twice per notice and has to
    // unsubscribe twice.
    FSubscribers.push_back(aSubscriber);
}

void TyufDataset::unsubscribeToSignals(IyufDatasetSignals* aSubscriber)
{
    std::lock_guard l(FSubscribersLock);
    // Only the first match is removed, and a pointer that is not in the list is ignored.
    auto it = std::find(FSubscribers.begin(), FSubscribers.end(), aSubscriber);
    if (it != FSubscribers.end())
        FSubscribers.erase(it);
}

// The count is a snapshot that another thread can outdate at once, so deliver() checks each
// position again before it uses it.
std::int32_t TyufDataset::SubscriberCount() const
{
    std::lock_guard l(FSubscribersLock);
    return static_cast<std::int32_t>(FSubscribers.size());
}

// ---- raising ---------------------------------------------------------------------------------------

bool TyufDataset::onMainThread() const
{
    // Without a notifier, any thread counts as the main one, and work and notices run directly in
    // the caller.
    return !FNotifier || QThread::currentThread() == FNotifier->thread();
}

// On the main thread the work is finished when this returns; from another thread it is only
// queued. Whatever the work captures must therefore stay valid until it runs.
void TyufDataset::RunOnOwnerThread(std::function<void()> aWork)
{
    if (onMainThread()) {
        aWork();
        return;
    }
    // Dropped with the notifier when the dataset is destroyed first.
    QMetaObject::invokeMethod(FNotifier.get(), std::move(aWork), Qt::QueuedConnection);
}

// Shared by the added, deleted and cleared notices. Changes follow their own marking rule in
// NotifyItemChanged.
void TyufDataset::markModified(TyufDatasetItemType anItemType)
{
    SetModified(true);
    if (anItemType == itemEvent)
        SetEventsModified(true);
}

void TyufDataset::raise(TyufDatasetSignalType aType, TNotifyObject* anItem, TyufDatasetItemType anItemType,
                        std::int32_t anID)
{
    // Marks are the callers' task and are set before this point, so leaving early without
    // subscribers loses no modified state.
    if (SubscriberCount() == 0)
        return;
    TyufDataSetSignalMessage msg;
    msg.SignalType = aType;
    msg.SignalObject = anItem;
    // The token lets deliver() find out whether the item still exists, without touching the raw
    // pointer, when the notice waited in the queue.
    if (anItem)
        msg.ItemLife = anItem->LifeToken();
    msg.ItemType = anItemType;
    msg.ID = anID;
    if (onMainThread()) {
        // A direct delivery means the subscribers have run before the raising method returns, so a
        // deleting notice from the main thread reaches them while the item still exists.
        deliver(msg);
        return;
    }
    // Runs on the main thread in the order queued; dropped with the notifier when the dataset is
    // destroyed first.
    QMetaObject::invokeMethod(FNotifier.get(), [this, msg] { deliver(msg); }, Qt::QueuedConnection);
}

void TyufDataset::NotifyItemAdded(TNotifyObject* anItem, TyufDatasetItemType anItemType, std::int32_t anID)
{
    if (Loading())
        return;
    markModified(anItemType);
    // Must come before the raise: NotifyItemChanged ignores items that are not initialized, so a
    // subscriber that edits the new item in its added handler would otherwise change it unnoticed.
    if (anItem)
        anItem->SetInitialized(true);
    raise(dtssAdded, anItem, anItemType, anID);
}

void TyufDataset::NotifyItemChanged(TNotifyObject* anItem, TyufDatasetItemType anItemType, std::int32_t anID)
{
    if (Loading())
        return;
    // An item that is still being filled in sets no mark and raises nothing until its added
    // notice. The test also applies to the dataset when it passes itself as the item.
    if (anItem && !anItem->Initialized())
        return;
    if (anItemType == itemEvent)
        SetEventsModified(true);
    // Play position changes, dataset changes with ID -1 and recording changes with a non-zero ID
    // leave the dataset unmodified. For example, a dataset notice with ID 0, as sent after a
    // rebuild, does mark it.
    const bool noMark = anItemType == itemPlayPos || (anItemType == itemDataSet && anID == -1) ||
                        (anItemType == itemRecording && anID != 0);
    if (!noMark)
        SetModified(true);
    // Inside an update block only the notice is held back; the modified marks above are already
    // set.
    if (anItem && anItem->UpdateCount() > 0)
        return;
    raise(dtssChanged, anItem, anItemType, anID);
}

void TyufDataset::NotifyItemDeleting(TNotifyObject* anItem, TyufDatasetItemType anItemType, std::int32_t anID)
{
    // Neither marks nor checks for loading. The mark follows with NotifyItemDeleted, once the item
    // is gone.
    raise(dtssDeleting, anItem, anItemType, anID);
}

void TyufDataset::NotifyItemDeleted(TyufDatasetItemType anItemType, std::int32_t anID)
{
    if (Loading())
        return;
    markModified(anItemType);
    // The object no longer exists, so subscribers get type and ID only. A null object also skips
    // the expiry tests in deliver().
    raise(dtssDeleted, nullptr, anItemType, anID);
}

void TyufDataset::NotifyItemsCleared(TyufDatasetItemType anItemType)
{
    if (Loading())
        return;
    markModified(anItemType);
    raise(dtssCleared, nullptr, anItemType, 0);
}

void TyufDataset::NotifyItemSelected(TNotifyObject* anItem, TyufDatasetItemType anItemType, std::int32_t anID)
{
    raise(dtssSelected, anItem, anItemType, anID);
}

void TyufDataset::notifyTransponderChanged(TyufTransponderData* aTransponder)
{
    // A null item is still reported, with ID 0, since NotifyItemChanged applies its item tests
    // only to non-null items. The wrappers below for events, games, parts, groups, markers,
    // playlists and streams do the same.
    NotifyItemChanged(aTransponder, itemTransponder, aTransponder ? aTransponder->TPid() : 0);
}

void TyufDataset::notifyEventChanged(TyufEvent* anEvent)
{
    NotifyItemChanged(anEvent, itemEvent, anEvent ? anEvent->ID() : 0);
}

void TyufDataset::notifyGameChanged(TyufGame* aGame)
{
    NotifyItemChanged(aGame, itemGame, aGame ? aGame->ID() : 0);
}

void TyufDataset::notifyGamePartChanged(TyufGamePart* aPart)
{
    NotifyItemChanged(aPart, itemGamePart, aPart ? aPart->ID() : 0);
}

void TyufDataset::notifyGroupChanged(TyufGroup* aGroup)
{
    NotifyItemChanged(aGroup, itemGroup, aGroup ? aGroup->ID() : 0);
}

void TyufDataset::notifyMarkerChanged(TyufMarker* aMarker)
{
    NotifyItemChanged(aMarker, itemMarker, aMarker ? aMarker->ID() : 0);
}

void TyufDataset::notifyPlaylistChanged(TyufPlayList* aPlayList)
{
    NotifyItemChanged(aPlayList, itemPlayList, aPlayList ? aPlayList->ID() : 0);
}

void TyufDataset::notifyVideoStreamChanged(TyufVideoStream* aStream)
{
    NotifyItemChanged(aStream, itemVideoStream, aStream ? aStream->ID() : 0);
}

void TyufDataset::notifyStitchFileChanged(TyufStitchFile* aStitchFile)
{
    bool listed = false;
    {
        // The guard ends before the notice, because subscribers may be called directly from it and
        // should not run under this lock. Comparing addresses means the file is not dereferenced
        // unless it is in the list.
        TyufDatasetReadGuard guard(FLock);
        listed = std::any_of(FStitchFiles.begin(), FStitchFiles.end(),
                             [aStitchFile](const auto& s) { return s.get() == aStitchFile; });
    }
    if (listed)
        NotifyItemChanged(aStitchFile, itemStitchFile, aStitchFile->ID());
}

void TyufDataset::notifyLapAdded(TyufLap* aLap)
{
    // Laps and sectors are announced with ID -1, so subscribers must identify them by the object.
    NotifyItemAdded(aLap, itemLap, -1);
}

void TyufDataset::notifyLapChanged(TyufLap* aLap)
{
    NotifyItemChanged(aLap, itemLap, -1);
}

void TyufDataset::notifySectorAdded(TyufSector* aSector)
{
    NotifyItemAdded(aSector, itemSector, -1);
}

void TyufDataset::notifySectorChanged(TyufSector* aSector)
{
    NotifyItemChanged(aSector, itemSector, -1);
}

void TyufDataset::NotifyEventsRefresh()
{
    // A selection notice is used as the refresh signal: it sets no mark and is not dropped while
    // loading. ID -1 tells it from a cleared event selection, which sends 0.
    NotifyItemSelected(nullptr, itemEvent, -1);
}

void TyufDataset::NotifyFieldChanged()
{
    SetChanged(true);
    // Raised directly, so neither the loading check nor the modified mark of NotifyItemChanged
    // applies; deliver() exempts the field as well.
    raise(dtssChanged, this, itemField, 0);
}

void TyufDataset::NotifyAgilityTestAdded(TyufdbAgilityTest* aTest)
{
    // The 0 is a placeholder: deliver() replaces it with the test's TgID. Agility notices bypass
    // the loading check and the marks.
    raise(dtssAdded, aTest, itemAgilityTest, 0);
}

void TyufDataset::NotifyAgilityTestChanged(TyufdbAgilityTest* aTest)
{
    raise(dtssChanged, aTest, itemAgilityTest, 0);
}

void TyufDataset::NotifyAgilityTestDeleting(TyufdbAgilityTest* aTest)
{
    raise(dtssDeleting, aTest, itemAgilityTest, 0);
}

void TyufDataset::NotifyAgilityTestCopy(TyufDatasetSignalType aType, std::shared_ptr<TyufdbAgilityTest> aCopy)
{
    if (!aCopy || SubscriberCount() == 0)
        return;
    TyufDataSetSignalMessage msg;
    msg.SignalType = aType;
    msg.SignalObject = aCopy.get();
    // The message holds only a raw pointer and this token. The queued call below also captures
    // aCopy, which keeps the copy alive until it has been delivered.
    msg.ItemLife = aCopy->LifeToken();
    msg.ItemType = itemAgilityTest;
    if (!FNotifier) {
        deliver(msg);
        return;
    }
    // Always queued, also from the main thread, so that the notices of one run keep their order
    // whichever thread raised them.
    QMetaObject::invokeMethod(FNotifier.get(), [this, msg, aCopy] { deliver(msg); }, Qt::QueuedConnection);
}

// ---- delivery (main thread) ---------------------------------------------------------------------------

void TyufDataset::deliver(const TyufDataSetSignalMessage& aMessage)
{
    // An item destroyed since the raise is not handed to anyone.
    if (aMessage.SignalObject && aMessage.ItemLife.expired())
        return;
    const bool agility = aMessage.ItemType == itemAgilityTest;
    const bool field = aMessage.ItemType == itemField;
    if (!agility && !field && droppedWhileLoading(aMessage.SignalType) && Loading())
        return;
    std::int32_t id = aMessage.ID;
    // Read after the expiry test, so the pointer is still valid here. The ID is the one the test
    // has at delivery, not at the raise.
    if (agility && aMessage.SignalObject)
        id = static_cast<TyufdbAgilityTest*>(aMessage.SignalObject)->TgID();

    // Walked by position on the live list: subscribers that left meanwhile are not called, and a
    // subscriber that leaves during the walk does not disturb it.
    const bool forward = aMessage.SignalType == dtssSelected || field;
    auto subscriberAt = [this](std::int32_t i) -> IyufDatasetSignals* {
        // The lock covers the lookup only, not the call, so a handler can subscribe or unsubscribe
        // without blocking on it.
        std::lock_guard l(FSubscribersLock);
        return i >= 0 && i < static_cast<std::int32_t>(FSubscribers.size()) ? FSubscribers[static_cast<std::size_t>(i)]
                                                                             : nullptr;
    };
    auto call = [&](IyufDatasetSignals* s) {
        switch (aMessage.SignalType) {
        case dtssAdded:
            s->datasetItemAdded(aMessage.SignalObject, aMessage.ItemType, id);
            break;
        case dtssChanged:
            s->datasetItemChanged(aMessage.SignalObject, aMessage.ItemType, id);
            break;
        case dtssDeleting:
            s->datasetItemDeleting(aMessage.SignalObject, aMessage.ItemType, id);
            break;
        case dtssDeleted:
            s->datasetItemDeleted(aMessage.ItemType, id);
            break;
        case dtssCleared:
            s->datasetItemsCleared(aMessage.ItemType);
            break;
        case dtssSelected:
            s->datasetItemSelected(aMessage.SignalObject, aMessage.ItemType, id);
            break;
        case dtssNone:
            break;
        }
    };
    // Selection and field notices go out in subscription order, and a subscriber added during the
    // walk is reached too.
    if (forward) {
        for (std::int32_t i = 0; IyufDatasetSignals* s = subscriberAt(i); ++i) {
            call(s);
            // A handler may destroy the item; stopping here keeps the remaining subscribers from
            // receiving a dangling pointer.
            if (aMessage.SignalObject && aMessage.ItemLife.expired())
                return;
        }
    } else {
        // Newest subscriber first. With A, B and C, if B leaves during its own call, C moves to
        // position 1, which is already done, and A at 0 is next.
        for (std::int32_t i = SubscriberCount() - 1; i >= 0; --i) {
            IyufDatasetSignals* s = subscriberAt(i);
            if (!s)
                continue; // the list shrank behind the walk
            call(s);
            if (aMessage.SignalObject && aMessage.ItemLife.expired())
                return;
        }
    }
}

} // namespace yuf
