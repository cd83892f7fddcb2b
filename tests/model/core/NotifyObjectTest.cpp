/*
 * Checks how TNotifyObject gathers the changes reported between BeginUpdate and EndUpdate into one
 * report. A small descendant logs the calls to SetChanged and counts a notice when a change
 * arrives with no update open. BeginUpdate clears the recorded change, also when nested, and the
 * EndUpdate that closes the outermost update passes what was recorded since to SetChanged. The two
 * calls therefore have to be paired.
 */
#include "model/core/NotifyObject.h"

#include <gtest/gtest.h>

#include <vector>

using namespace yuf;

namespace {

// A descendant that raises one notice per reported change, as the dataset does: while an update
// is open a change is only recorded.
class Notifying : public TNotifyObject {
public:
    using TNotifyObject::TNotifyObject;
    void SetChanged(bool Value) override
    {
        TNotifyObject::SetChanged(Value);
        calls.push_back(Value);
        // EndUpdate must lower the count before it calls SetChanged, or the closing report would
        // be taken for a change inside the update and give no notice.
        if (Value && UpdateCount() == 0)
            ++notices;
    }
    std::vector<bool> calls;
    int notices = 0;
};

} // namespace

TEST(NotifyObject, StartsClearAndKeepsItsOwner)
{
    Notifying owner;
    Notifying item(&owner);
    EXPECT_EQ(item.Owner(), &owner);
    EXPECT_EQ(owner.Owner(), nullptr);
    EXPECT_FALSE(item.Changed());
    EXPECT_FALSE(item.Initialized());
    EXPECT_EQ(item.UpdateCount(), 0);
}

TEST(NotifyObject, UpdateBatchesChangesIntoOneNotice)
{
    Notifying o;
    o.BeginUpdate();
    o.SetChanged(true);
    o.SetChanged(true);
    EXPECT_EQ(o.notices, 0);
    o.EndUpdate();
    EXPECT_EQ(o.notices, 1);
    // Two entries are the test's own calls and the third comes from EndUpdate.
    EXPECT_EQ(o.calls, (std::vector<bool>{true, true, true}));
}

TEST(NotifyObject, UpdateWithoutChangePassesFalse)
{
    Notifying o;
    o.SetChanged(true); // a change before the update is cleared by BeginUpdate
    o.calls.clear();
    o.notices = 0;
    o.BeginUpdate();
    EXPECT_FALSE(o.Changed());
    o.EndUpdate();
    // EndUpdate reports even when nothing changed, so an override has to expect false.
    EXPECT_EQ(o.calls, (std::vector<bool>{false}));
    EXPECT_EQ(o.notices, 0);
}

TEST(NotifyObject, OnlyOutermostEndUpdateReportsAndInnerBeginClearsEarlierChange)
{
    Notifying o;
    o.BeginUpdate();
    o.SetChanged(true);
    o.BeginUpdate(); // clears the change recorded by the outer update
    o.EndUpdate();
    EXPECT_TRUE(o.calls.size() == 1); // inner EndUpdate calls nothing
    o.EndUpdate();
    EXPECT_EQ(o.calls.back(), false);
    EXPECT_EQ(o.notices, 0);

    o.calls.clear();
    o.BeginUpdate();
    o.BeginUpdate();
    o.SetChanged(true);
    o.EndUpdate();
    o.EndUpdate();
    // One entry from the call and one from the outer EndUpdate; the inner one added nothing.
    EXPECT_EQ(o.calls, (std::vector<bool>{true, true}));
    EXPECT_EQ(o.notices, 1);
}

TEST(NotifyObject, SetInitializedClearsChangedOnlyWhenTrue)
{
    Notifying o;
    o.SetChanged(true);
    o.SetInitialized(false);
    EXPECT_TRUE(o.Changed());
    o.SetInitialized(true);
    EXPECT_TRUE(o.Initialized());
    EXPECT_FALSE(o.Changed());
}

TEST(NotifyObject, UnmatchedEndUpdateIsIgnored)
{
    Notifying o;
    o.EndUpdate();
    EXPECT_EQ(o.UpdateCount(), 0);
    EXPECT_TRUE(o.calls.empty());
    o.SetChanged(true); // notices still flow
    EXPECT_EQ(o.notices, 1);
}

TEST(NotifyObject, LifeTokenExpiresWithTheObject)
{
    // Declared outside the block so that it outlives the object it watches.
    std::weak_ptr<const void> token;
    {
        Notifying o;
        token = o.LifeToken();
        EXPECT_FALSE(token.expired());
    }
    EXPECT_TRUE(token.expired());
}
