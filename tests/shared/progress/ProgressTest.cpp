/*
 * Drives TjepProgress through nested sections and checks the resulting bar, percentage, texts and
 * cancel state. Each beginSection claims a stretch of the section around it, updateProgress and
 * IncrementPosition move within the innermost one, and endSection hands the position back to its
 * parent. RecordingProgress overrides the view hooks, so the tests can count what reaches a view,
 * while the plain class serves where only the computed state matters.
 */
#include "shared/progress/Progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace yuf;

namespace {

// Records what a view would be told.
class RecordingProgress : public TjepProgress {
public:
    std::vector<int> bars;
    int processed = 0;
    std::vector<bool> cancelOffered;

protected:
    void viewBar(int position) override { bars.push_back(position); }
    void viewCancelOffered(bool offered) override { cancelOffered.push_back(offered); }
    void processEvents() override { ++processed; }
};

} // namespace

TEST(Progress, NestedWeightedSections)
{
    // The steps run on a fresh object, and bar is percent rounded to a whole number: 11.5 gives
    // 12.
    struct Case {
        const char* name;
        std::function<void(TjepProgress&)> steps;
        int bar;
        double percent;
    };
    const Case cases[] = {
        {"flat", [](TjepProgress& p) { p.beginSection(10, 0); p.updateProgress(5); }, 50, 50.0},
        {"inner fills the next parent step",
         [](TjepProgress& p) {
             p.beginSection(10, 0);
             p.updateProgress(4);
             // With end position 0 the inner section takes just the parent's next step, 4 to 5 of
             // 10. One of its two steps is half of that: 4.5 of 10, or 45 %.
             p.beginSection(2, 0);
             p.IncrementPosition();
         },
         45, 45.0},
        {"closing moves the parent to the inner end",
         [](TjepProgress& p) {
             p.beginSection(10, 0);
             p.updateProgress(4);
             p.beginSection(2, 0);
             p.IncrementPosition();
             // Closing counts the whole claimed step as done although only half was reported, so
             // the parent lands on 5 of 10.
             p.endSection();
         },
         50, 50.0},
        {"explicit end position",
         [](TjepProgress& p) {
             p.beginSection(100, 0);
             p.updateProgress(20);
             // The second argument is a position in the parent: the inner section covers 20 to 60,
             // and 2 of 4 steps give 20 + 40 / 2 = 40.
             p.beginSection(4, 60);
             p.updateProgress(2);
         },
         40, 40.0},
        {"three levels",
         [](TjepProgress& p) {
             p.beginSection(4, 0);   // 25 % per step
             p.beginSection(5, 0);   // 5 % per step
             p.updateProgress(2);    // 10 %
             p.beginSection(10, 0);  // 0.5 % per step
             p.updateProgress(3);    // + 1.5 %
         },
         12, 11.5},
        {"top level with an end position",
         [](TjepProgress& p) { p.beginSection(10, 5); p.updateProgress(4); }, 40, 40.0},
        {"a section of size 0 is worth nothing",
         [](TjepProgress& p) {
             p.beginSection(10, 0);
             p.updateProgress(3);
             p.beginSection(0, 0);
             p.updateProgress(7);
         },
         30, 30.0},
        {"size 0 at the top shows nothing",
         [](TjepProgress& p) { p.beginSection(0, 0); p.updateProgress(3); }, 0, 0.0},
    };
    for (const Case& c : cases) {
        TjepProgress p;
        c.steps(p);
        EXPECT_EQ(p.BarPosition(), c.bar) << c.name;
        EXPECT_DOUBLE_EQ(p.percent(), c.percent) << c.name;
    }
}

TEST(Progress, SectionLevelsStayPaired)
{
    TjepProgress p;
    p.beginSection(0, 0);
    EXPECT_EQ(p.Level(), 1) << "a size-0 section still counts, so its endSection pairs";
    p.endSection();
    EXPECT_EQ(p.Level(), 0);
    p.endSection(); // none open: stays at 0
    EXPECT_EQ(p.Level(), 0);
    p.updateProgress(5);     // no open section: ignored
    p.IncrementPosition();
    EXPECT_EQ(p.Position(), 0);

    // Opening more levels than cMaxLevels must neither fail nor raise Level() beyond the limit,
    // and the same number of endSection calls must lead back to 0.
    for (int i = 0; i < 25; ++i)
        p.beginSection(2, 0);
    EXPECT_EQ(p.Level(), TjepProgress::cMaxLevels);
    for (int i = 0; i < 25; ++i)
        p.endSection();
    EXPECT_EQ(p.Level(), 0);
}

TEST(Progress, BarChangesOnlyWhenTheRoundedValueChanges)
{
    // A thousand updates give only the values 1 to 100. The initial 0 is not reported, and events
    // are processed once per change of the bar, so long loops don't flood the view.
    RecordingProgress p;
    p.beginSection(1000, 0);
    for (int i = 1; i <= 1000; ++i)
        p.updateProgress(i);
    EXPECT_EQ(p.bars.size(), 100u);
    EXPECT_EQ(p.bars.back(), 100);
    EXPECT_EQ(p.processed, 100);

    RecordingProgress q;
    // Without GUI updates the view hears nothing and no events are processed, but the message is
    // still stored for callers who ask.
    q.SetNoGuiUpdate(true);
    q.beginSection(10, 0);
    q.updateProgress(5);
    q.updateMessage("msg");
    EXPECT_TRUE(q.bars.empty());
    EXPECT_EQ(q.processed, 0);
    EXPECT_EQ(q.Message(), QStringLiteral("msg"));
}

TEST(Progress, CancelHandlersRunOnceInOrder)
{
    RecordingProgress p;
    std::vector<int> calls;
    p.SetOnCancel([&](IjepProgress& sender) {
        EXPECT_EQ(&sender, &p);
        calls.push_back(1);
    });
    p.SetOnCancel([&](IjepProgress&) { calls.push_back(2); });
    p.SetOnCancel([&](IjepProgress&) { calls.push_back(3); });
    // Only the third handler goes. The offer to cancel is withdrawn even though two handlers
    // remain, and these still run on cancel.
    p.SetOnCancel(nullptr); // removes the newest, no longer offers "Cancel"
    EXPECT_EQ(p.cancelHandlerCount(), 2u);
    EXPECT_FALSE(p.CancelOffered());
    EXPECT_EQ(p.cancelOffered, (std::vector<bool>{true, true, true, false}));
    p.SetIsCanceled(true);
    // Already canceled, so the handlers must not run a second time.
    p.SetIsCanceled(true);
    EXPECT_TRUE(p.IsCanceled());
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST(Progress, TextsAreLoggedAndLastErrorKept)
{
    TjepProgress p;
    std::vector<QString> log;
    p.SetOnLogMessage([&](const QString& s) { log.push_back(s); });
    p.updateCaption("Caption");
    p.updateMessage("Message");
    p.updateDetails("Details");
    // The last error is kept but does not go to the log, which holds just the three texts.
    p.SetLastError("failed");
    EXPECT_EQ(log, (std::vector<QString>{"Caption", "Message", "Details"}));
    EXPECT_EQ(p.Caption(), "Caption");
    EXPECT_EQ(p.Details(), "Details");
    EXPECT_EQ(p.GetLastError(), "failed");
}
