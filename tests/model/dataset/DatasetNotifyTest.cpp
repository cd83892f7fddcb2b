// Dataset notices: order of subscribers, delivery on the main thread (at once there, queued from
// other threads), the loading rule and the modified marks, the update batching of the dataset's
// own changes, the ready-made subscriber, and queued notices whose item or dataset is gone.
#include "DatasetTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

using namespace yuf;
using namespace yuf::test;

namespace {

// Drives a dataset through its setters and notify calls while recorders, subscribed to it, append
// each notice they get to a shared log that the tests compare with what they expect. For the
// threaded cases the call runs on a second thread that is joined at once, so its notices are
// already queued when the test goes on, and pumping the Qt event queue on the test's own thread
// then delivers them. A recorder declared after its dataset is destroyed first, so those tests
// unsubscribe it before the scope ends; otherwise the dataset's own deleting notice would reach a
// dead object.
void runOnOtherThread(const std::function<void()>& f)
{
    std::thread t(f);
    t.join();
}

// Has to run on the main thread, since Qt hands posted events to the thread their receiver lives
// in. The second call sends whatever is still posted after the first pass.
void processQueued()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// An agility test run as the analysis reports it.
class AgilityRun final : public TyufdbAgilityTest {
public:
    // The one value a test can vary; the others are fixed because the notices carry just this id.
    // The field behind it is public so that a test can change it between queueing and delivery.
    std::int32_t TgID() const override { return tgID; }
    std::int32_t EntryInMS() const override { return 0; }
    std::int32_t GetExitInMS() const override { return 0; }
    std::int32_t DurationInMS() const override { return 0; }
    double DistanceM() const override { return 0; }
    IyufdbAgilityDef* AgilityDef() const override { return nullptr; }
    std::int32_t tgID = 0;
};

} // namespace

TEST(DatasetNotify, AddedAndChangedReachTheLastSubscriberFirstSelectedTheFirst)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder a(log, "A"), b(log, "B");
    ds.subscribeToSignals(&a);
    ds.subscribeToSignals(&b);

    TyufMarker* m = ds.addMarker(10, "m", mktNormal, 0, "");
    m->setTimepos(20);
    ds.SetSelectedMarker(m);
    // Added and changed notices walk the subscribers from the last to the first, selected notices
    // from the first to the last. The subscription order was A, then B.
    const std::vector<Notice> expected = {
        {dtssAdded, m, itemMarker, 1, "B"},   {dtssAdded, m, itemMarker, 1, "A"},
        {dtssChanged, m, itemMarker, 1, "B"}, {dtssChanged, m, itemMarker, 1, "A"},
        {dtssSelected, m, itemMarker, 1, "A"}, {dtssSelected, m, itemMarker, 1, "B"}};
    EXPECT_EQ(log, expected);

    // A second subscription of the same subscriber adds a second entry; an unknown one changes nothing.
    NoticeRecorder stranger(log, "X");
    ds.unsubscribeToSignals(&stranger);
    ds.subscribeToSignals(&a);
    EXPECT_EQ(ds.SubscriberCount(), 3);
    // Each call removes one entry, so the twice subscribed recorder needs two calls: 3, 2, 1, and
    // 0 after the other one leaves.
    ds.unsubscribeToSignals(&a);
    ds.unsubscribeToSignals(&a);
    ds.unsubscribeToSignals(&b);
    EXPECT_EQ(ds.SubscriberCount(), 0);
}

TEST(DatasetNotify, MainThreadNoticesArriveBeforeTheSetterReturnsOthersOnlyFromTheQueue)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    std::thread::id deliveredOn;
    // Notes the thread that runs the handler, to show later that the queued notice came through
    // the main thread and not the one that raised it.
    rec.onNotice = [&](const Notice&) { deliveredOn = std::this_thread::get_id(); };
    ds.subscribeToSignals(&rec);
    TyufMarker* m = ds.addMarker(10, "m", mktNormal, 0, "");
    // No queue was pumped here, so the notice must have come from within addMarker.
    ASSERT_EQ(log.size(), 1u);
    log.clear();

    runOnOtherThread([&] { ds.notifyMarkerChanged(m); });
    EXPECT_TRUE(log.empty()) << "not before the main thread processes its queue";
    EXPECT_TRUE(ds.Modified());
    processQueued();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, dtssChanged);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    // The field and agility notices are queued the same way, the agility id read at delivery.
    log.clear();
    AgilityRun run;
    run.tgID = 3;
    runOnOtherThread([&] {
        ds.NotifyFieldChanged();
        ds.NotifyAgilityTestAdded(&run);
        ds.NotifyAgilityTestChanged(&run);
        ds.NotifyAgilityTestDeleting(&run);
    });
    // Changed after the notices were queued: the delivered id must be 4, not 3. The run object
    // therefore has to stay alive until the queue has been processed.
    run.tgID = 4;
    EXPECT_TRUE(log.empty());
    processQueued();
    // Four calls give five notices because the field change raises two, one for the dataset itself
    // with id -1 and one for the field.
    ASSERT_EQ(log.size(), 5u); // the dataset's own change and the field notice first
    EXPECT_EQ(log[0].kind, itemDataSet);
    EXPECT_EQ(log[0].id, -1);
    EXPECT_EQ(log[1].kind, itemField);
    EXPECT_EQ(log[1].item, &ds);
    EXPECT_EQ(log[2], (Notice{dtssAdded, &run, itemAgilityTest, 4, "s"}));
    EXPECT_EQ(log[3].type, dtssChanged);
    EXPECT_EQ(log[4].type, dtssDeleting);
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetNotify, NoticeQueuedForAnItemFreedBeforeDeliveryIsDropped)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    TyufMarker* m = ds.addMarker(10, "m", mktNormal, 0, "");
    TyufGame* g = ds.addGame(0, gameExercise, 1, "g");
    TyufGamePart* p = g->AddPart("p", -1, 100, 200, true);
    log.clear();
    // Subscribers use the item they are handed (a freed one would be a use after free).
    rec.onNotice = [](const Notice& n) {
        if (n.item) {
            EXPECT_GE(n.item->UpdateCount(), 0);
        }
    };

    // Two of the queued notices name the marker and one the part, so both the changed and the
    // selected path are covered for an item that goes away.
    runOnOtherThread([&] {
        ds.notifyMarkerChanged(m);
        ds.notifyGamePartChanged(p);
        ds.NotifyItemSelected(m, itemMarker, 1);
    });
    ds.deleteMarker(m); // raised and freed on the main thread before the queue runs
    g->DeletePart(1);
    // Taken after the deletions, since these raise notices of their own at once. Anything beyond
    // this count can only come from the queue.
    const std::size_t before = log.size();
    processQueued();
    EXPECT_EQ(log.size(), before) << "nothing is delivered about the freed marker and part";
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetNotify, NoticesQueuedForADestroyedDatasetAreDropped)
{
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    {
        // The dataset lives in an inner scope while the log and recorder stand outside it, so its
        // destructor can still reach the recorder.
        TyufDataset ds;
        ds.subscribeToSignals(&rec);
        runOnOtherThread([&] {
            ds.NotifyItemChanged(&ds, itemRecording, 0);
            ds.NotifyItemsCleared(itemMarker);
        });
    }
    ASSERT_EQ(log.size(), 1u);
    // The item is compared with itself because the dataset is out of scope by now; the type, kind,
    // id and subscriber are what is really checked.
    EXPECT_EQ(log[0], (Notice{dtssDeleting, log[0].item, itemDataSet, 0, "s"}));
    log.clear();
    processQueued();
    EXPECT_TRUE(log.empty());
}

TEST(DatasetNotify, LoadingHoldsBackAddedChangedDeletedAndClearedButNotDeletingOrSelected)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    TyufMarker* before = ds.addMarker(5, "a", mktNormal, 0, "");
    log.clear();
    // Adding the first marker has set the mark, and it must be clear before loading starts for the
    // checks below to mean anything.
    ds.SetModified(false);

    ds.SetLoading(true);
    TyufMarker* m = ds.addMarker(10, "m", mktNormal, 0, "");
    ds.AddEvent(eveManual, 0, 0, 0, 0, "", 0, 0, evkGoal);
    before->setTimepos(7);
    ds.clearStitchFiles();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(ds.Modified());
    EXPECT_FALSE(ds.EventsModified());
    // Deleting normally concerns two notices, deleting and deleted. Under loading just the first
    // gets through, so together with the selection the log holds two entries.
    ds.deleteMarker(m);
    ds.SetSelectedTransponder(nullptr);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].type, dtssDeleting);
    EXPECT_EQ(log[1].type, dtssSelected);
    EXPECT_FALSE(ds.Modified());

    // A changed notice queued before loading began is dropped when it arrives during loading.
    ds.SetLoading(false);
    runOnOtherThread([&] { ds.notifyMarkerChanged(before); });
    // Loading must be switched on before the queue is pumped: the notice was raised while it was
    // off, so this shows that the rule is also applied on arrival.
    ds.SetLoading(true);
    log.clear();
    processQueued();
    EXPECT_TRUE(log.empty());
    ds.SetLoading(false);
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetNotify, ModifiedMarksFollowTheKindOfNotice)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);
    // The id decides as well as the kind: a recording notice marks the dataset with id 0 but not
    // with 5, and a dataset notice with 0 but not with -1, the id its own setters use.
    const struct {
        TyufDatasetItemType kind;
        std::int32_t id;
        bool marks;
    } cases[] = {{itemPlayPos, 10, false}, {itemDataSet, -1, false}, {itemRecording, 5, false},
                 {itemRecording, 0, true}, {itemDataSet, 0, true},   {itemFilter, 0, true}};
    for (const auto& c : cases) {
        // The mark stays set once raised, so each row starts from a cleared one.
        ds.SetModified(false);
        ds.NotifyItemChanged(&ds, c.kind, c.id);
        EXPECT_EQ(ds.Modified(), c.marks) << int(c.kind) << "/" << c.id;
    }
    ds.SetEventsModified(false);
    TyufEvent* e = ds.AddEvent(eveManual, 0, 0, 0, 0, "", 0, 0, evkGoal);
    EXPECT_TRUE(ds.EventsModified());
    ds.SetEventsModified(false);
    // NaN compares unequal to everything, itself included, so a setter that skips equal values
    // cannot skip it.
    e->setXinM(std::nan(""));
    EXPECT_TRUE(ds.EventsModified()) << "a NaN coordinate always counts as a change";

    // An item that is not initialised: nothing at all, not even the mark.
    TyufMarker loose(&ds, 99, "x");
    loose.SetInitialized(false);
    ds.SetModified(false);
    log.clear();
    ds.notifyMarkerChanged(&loose);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(ds.Modified());

    // An item inside an update: the mark, no notice.
    TyufMarker* m = ds.addMarker(0, "m", mktNormal, 0, "");
    // Update counting is per item: this holds back the marker's notices, not those of the dataset.
    m->BeginUpdate();
    log.clear();
    ds.SetModified(false);
    m->setSymbol(3);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(ds.Modified());
    m->EndUpdate();
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetNotify, ChangesInsideAnUpdateOfTheDatasetGiveOneNotice)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    ds.subscribeToSignals(&rec);

    ds.BeginUpdate();
    ds.SetMaxPower(60);
    ds.SetHeartbeatInterval(4000);
    EXPECT_TRUE(log.empty());
    ds.EndUpdate();
    // Two setters, one notice: it is raised when the update ends and does not say which value
    // changed.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (Notice{dtssChanged, &ds, itemDataSet, -1, "s"}));

    log.clear();
    ds.BeginUpdate();
    ds.EndUpdate();
    EXPECT_TRUE(log.empty()) << "nothing changed";

    // Nested: the inner begin clears a change recorded before it.
    ds.BeginUpdate();
    ds.SetMaxPower(61);
    ds.BeginUpdate();
    ds.EndUpdate();
    ds.EndUpdate();
    EXPECT_TRUE(log.empty());
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetNotify, NoNoticeIsDeliveredWhileTheDeliveringThreadHoldsTheDatasetLock)
{
    TyufDataset ds;
    addTransponder(ds, 1, 101);
    std::vector<Notice> log;
    NoticeRecorder rec(log);
    int held = 0;
    // Counts the deliveries made while this thread holds the lock. A handler that waited for
    // another thread needing that lock would never return, so the count must stay 0.
    rec.onNotice = [&](const Notice&) { held += ds.Lock().held() ? 1 : 0; };
    ds.subscribeToSignals(&rec);

    // From here on items of each kind are added and removed in turn, to take many notifying paths
    // through the dataset in one go.
    TyufGame* g = ds.addGame(0, gameMatch, -1, "m");
    g->AddPart("one", -1, 0, 1000, true);
    g->DeletePart(1);
    TyufGroup* group = ds.addGroup(g, gtGroup);
    group->NewMember(1);
    ds.deleteGroup(group);
    ds.deleteGame(g);
    ds.addMarker(0, "m", mktNormal, 0, "");
    ds.clearMarkers(mktAll);
    ds.AddEvent(eveManual, 1, 1, 0, 0, "", 0, 0, evkGoal);
    ds.deleteEvent(1);
    ds.addVideoStream("v", "v1.mp4", 0);
    ds.DeleteVideoStream(0);
    TyufPlayList* p = ds.PlayListAdd("p", 0, 0);
    ds.SetSelectedPlayList(p);
    ds.PlayListItemAdd(false, 1, "clip", 0, 0, 10);
    ds.PlayListDelete(p);
    ds.PathAdd(1, 0, 10, 0);
    ds.PathClear();
    ds.SetPositionAlgorithm(posClosestKnown);
    ds.clearLapsAndSectors();
    // Keeps the check below from passing just because hardly anything was delivered.
    EXPECT_GT(log.size(), 20u);
    EXPECT_EQ(held, 0);
    ds.unsubscribeToSignals(&rec);
}

TEST(DatasetNotify, SignalsObjectReportsGamesStopAndSelectionAndLetsGoOfADeletedDataset)
{
    auto ds = std::make_unique<TyufDataset>();
    TyufDatasetSignals follower(ds.get());
    int games = 0, stops = 0, selections = 0, deleting = 0;
    // A plain copy of the address is needed because unique_ptr::reset clears its own pointer
    // before it deletes the object, so ds.get() would be null inside the deleting handler.
    TyufDataset* const followed = ds.get();
    follower.SetOnGameChanged([&](TNotifyObject*) { ++games; });
    follower.SetOnStopRecording([&](TNotifyObject*) { ++stops; });
    follower.SetOnSelectedTransponderChanged([&](TNotifyObject*) { ++selections; });
    follower.SetOnDeleting([&](TNotifyObject* sender) {
        ++deleting;
        EXPECT_EQ(sender, followed);
    });

    TyufGame* g = ds->addGame(0, gameExercise, 0, "g");
    // Adding a game may raise more than one notice, so the rename is measured against the count
    // reached here.
    const int afterAdd = games;
    EXPECT_GE(afterAdd, 1);
    g->SetName("renamed");
    EXPECT_EQ(games, afterAdd + 1);
    ds->NotifyItemChanged(ds.get(), itemRecording, 0);
    ds->NotifyItemChanged(ds.get(), itemRecording, 1);
    // Of the two recording notices just the one with id 0 counts as a stop.
    EXPECT_EQ(stops, 1);
    ds->SetSelectedTransponder(nullptr);
    ds->SetSelectedTransponder(nullptr);
    EXPECT_EQ(selections, 2) << "selecting the same twice gives two notices";

    ds.reset();
    EXPECT_EQ(deleting, 1);
    EXPECT_EQ(follower.Dataset(), nullptr);
}

TEST(DatasetNotify, SignalsObjectWithoutDeletingHandlerOutlivesItsDatasetSafely)
{
    // Created before the dataset's scope and released after it, the reverse of the usual
    // lifetimes.
    auto follower = std::make_unique<TyufDatasetSignals>();
    {
        TyufDataset ds;
        follower->SetDataSet(&ds);
        EXPECT_EQ(ds.SubscriberCount(), 1);
        follower->SetDataSet(&ds); // the same: no second entry
        EXPECT_EQ(ds.SubscriberCount(), 1);
    }
    // It still names the freed dataset but must not touch it when it goes.
    follower.reset();

    // Moving to another dataset leaves the first.
    TyufDataset a, b;
    TyufDatasetSignals s(&a);
    s.SetDataSet(&b);
    EXPECT_EQ(a.SubscriberCount(), 0);
    EXPECT_EQ(b.SubscriberCount(), 1);
}

TEST(DatasetNotify, ASubscriberLeavingDuringTheWalkDoesNotDisturbIt)
{
    TyufDataset ds;
    std::vector<Notice> log;
    NoticeRecorder a(log, "A"), b(log, "B"), c(log, "C");
    ds.subscribeToSignals(&a);
    ds.subscribeToSignals(&b);
    ds.subscribeToSignals(&c);
    // B removes itself from inside its own handler. Added notices go from the last subscriber to
    // the first, so A is still to come and must neither be skipped nor served twice.
    b.onNotice = [&](const Notice&) { ds.unsubscribeToSignals(&b); };
    ds.addMarker(0, "m", mktNormal, 0, "");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].who, "C");
    EXPECT_EQ(log[1].who, "B");
    EXPECT_EQ(log[2].who, "A");
    ds.unsubscribeToSignals(&a);
    ds.unsubscribeToSignals(&c);
}
