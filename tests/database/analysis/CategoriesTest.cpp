// Category sets: loading in category-id order, replacing a set in one transaction, NULL rules, and
// the accumulator that classifies an episode.
#include "database/support/ScratchDatabase.h"

#include "database/analysis/Categories.h"

using namespace yuf;
using namespace yuf::test;

namespace {

using CategoriesTest = DatabaseTest;

// One AddTime call: the two measured values and how long they lasted, in milliseconds.
struct Step {
    double value1, value2;
    std::int32_t ms;
};

// One table row: the categories go into the set in the listed order, then the steps are fed in. An
// expected value of 0 means that no category qualified.
struct AccumulatorCase {
    const char* name;
    std::vector<std::array<double, 4>> categories;  // id, MinValue1, MinDuration1, MinValue2 (MinDuration2 = 300)
    std::vector<Step> steps;
    std::int32_t expected;
};

} // namespace

TEST(CategoryInfo, TheLastQualifyingCategoryWins)
{
    // The limits are inclusive: 3.2 held for 300 ms meets a minimum of 3.2 and a duration of 300.
    // In the adding-up case the 0.5 step lies under the minimum of 1 but does not restart the
    // count, so 200 + 300 reaches the required 500; a restart would leave only 300 and give 0.
    const AccumulatorCase cases[] = {
        {"all qualify: the last listed", {{1, 1, 100, 0}, {2, 2, 100, 0}, {3, 3, 100, 0}}, {{5, 0, 400}}, 3},
        {"only the first two reach the value", {{1, 1, 100, 0}, {2, 2, 100, 0}, {3, 9, 100, 0}}, {{5, 0, 400}}, 2},
        {"too short for every category", {{1, 1, 500, 0}}, {{5, 0, 400}}, 0},
        {"times add up over steps", {{1, 1, 500, 0}}, {{5, 0, 200}, {0.5, 0, 200}, {5, 0, 300}}, 1},
        {"a deceleration counts by its magnitude", {{7, 0, 0, 3.2}}, {{0, -3.2, 300}}, 7},
        {"fed as positive, the same", {{7, 0, 0, 3.2}}, {{0, 3.2, 300}}, 7},
        {"the second value too small", {{7, 0, 0, 3.3}}, {{0, -3.2, 300}}, 0},
        {"an empty set", {}, {{5, 5, 1000}}, 0},
    };
    for (const AccumulatorCase& c : cases) {
        TyufdbCategories set(nullptr, 1, catDecel);
        // The table holds doubles throughout, so the id and the first duration are cast back to
        // integers here.
        for (const auto& k : c.categories)
            set.Add(std::int32_t(k[0]), k[1], std::int32_t(k[2]), k[3], 300, "", 0, true);
        TyufCategoryInfo info(&set);
        // This long, high step would satisfy every category in the table. Init has to discard it,
        // otherwise the cases that expect 0 would return a category.
        info.AddTime(99, 99, 99999);
        info.Init();
        for (const Step& s : c.steps)
            info.AddTime(s.value1, s.value2, s.ms);
        EXPECT_EQ(info.Category(), c.expected) << c.name;
    }
    // MinValue2 0 with duration 0: the first condition alone decides
    TyufdbCategories set(nullptr, 1, catSprint);
    TyufdbCategory* first = set.Add();
    first->ID = 4;
    first->MinValue1 = 7;
    first->MinDuration1InMS = 1000;
    TyufCategoryInfo info(&set);
    // No Init is needed on a new accumulator. The first step leaves 600 of the 1000 ms, so nothing
    // qualifies yet; the second adds 400 at exactly the minimum value of 7 and completes it.
    // Category can be asked between steps without disturbing the totals.
    info.AddTime(7.5, 0, 600);
    EXPECT_EQ(info.Category(), 0);
    info.AddTime(7.0, 0, 400);
    EXPECT_EQ(info.Category(), 4);
    // Without a set, AddTime is still allowed and the result stays 0.
    TyufCategoryInfo none(nullptr);
    none.AddTime(1, 1, 1);
    EXPECT_EQ(none.Category(), 0);
}

TEST_P(CategoriesTest, ASetLoadsInIdOrderAndZerosAreNull)
{
    // The ids go in as 3, 1, 2, so rows returned in insertion order would fail the check below.
    // Each minimum is 1.5 times its id, which ties every value to its own row.
    for (int id : {3, 1, 2})
        Scratch().Exec(QStringLiteral("insert into CATEGORIES (ANL_ID, CTT_ID, CAT_ID, CAT_MIN_VALUE_1) values (5, 2, %1, %2)")
                           .arg(id)
                           .arg(id * 1.5));
    Scratch().Exec("insert into CATEGORIES (ANL_ID, CTT_ID, CAT_ID) values (5, 3, 9)");  // another kind
    TyufdbCategories accel(Db(), 0, catAccel);
    // The set is built for analysis 0; loading also switches it to the analysis that was asked
    // for.
    accel.LoadCategories(5);
    EXPECT_EQ(accel.AnlID(), 5);
    ASSERT_EQ(accel.GetObjectCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(accel.GetObjects(i)->ID, i + 1);
        EXPECT_DOUBLE_EQ(accel.GetObjects(i)->MinValue1, (i + 1) * 1.5);
        EXPECT_EQ(accel.GetObjects(i)->CategoryType, catAccel);
    }

    TyufdbCategories sprint(Db(), 0, catSprint);
    // Id, colour and description are all left at zero or empty to show that they are stored as
    // NULL. The visible flag is false as well, yet is stored as 0.
    sprint.Add(0, 7.0, 1000, 0, 0, "", 0, false);
    sprint.SaveCategories(6);
    const bool pg = Scratch().GetBackend() == Backend::PostgreSQL;
    EXPECT_EQ(Scratch().CliScalar("select ANL_ID, CTT_ID, CAT_ID is null, CAT_COLOR is null, CAT_DESCRIPTION is null, "
                                  "CAT_VISIBLE from CATEGORIES where ANL_ID = 6"),
              pg ? "6|1|t|t|t|0" : "6|1|1|1|1|0");
    // Reading turns the NULLs back into 0, so the round trip loses nothing.
    sprint.LoadCategories(6);
    ASSERT_EQ(sprint.GetObjectCount(), 1);
    EXPECT_EQ(sprint.GetObjects(0)->ID, 0);
    EXPECT_EQ(sprint.GetObjects(0)->Color, 0);
}

TEST_P(CategoriesTest, SavingReplacesTheSetInOneTransaction)
{
    TyufdbCategories set(Db(), 0, catSprint);
    set.Add(1, 5.5, 1000, 0, 0, "high", 0xFF, true);
    set.Add(2, 7.0, 1000, 0, 0, "sprint", 0xFF00, true);
    set.SaveCategories(4);
    // A second kind under the same analysis 4 shows that saving one kind leaves the other alone.
    TyufdbCategories impacts(Db(), 4, catImpact);
    impacts.Add(1, 3, 0, 0, 0, "impact", 1, true);
    impacts.SaveCategories(4);

    Scratch().FailWritesOf("CATEGORIES", "CAT_DESCRIPTION");
    set.Clear();
    // The new rows reuse ids 1 and 2, so the descriptions are what tell the old set from the new
    // one. If the save were not undone as a whole, the query would not find both old descriptions.
    set.Add(1, 4.0, 500, 0, 0, "new", 0xFF, true);
    set.Add(2, 6.0, 500, 0, 0, "FAIL", 0xFF, true);
    EXPECT_ANY_THROW(set.SaveCategories(4));
    EXPECT_EQ(Scratch().Cli("select CAT_DESCRIPTION from CATEGORIES where ANL_ID = 4 and CTT_ID = 1 order by CAT_ID"),
              (QStringList{"high", "sprint"}))
        << "a failure part-way leaves the old set";

    set.Clear();
    set.SaveCategories(4);
    EXPECT_EQ(Scratch().Cli("select CTT_ID from CATEGORIES where ANL_ID = 4"), QStringList{"4"})
        << "an empty list deletes the set and nothing else";
}

YUF_DATABASE_BACKENDS(CategoriesTest);
