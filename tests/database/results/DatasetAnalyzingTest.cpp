// Analysis results on every backend: the stored form of a result row (rounding, NULL rules, key
// sequence), child rows through their statements, heat maps, and the removals of results, agility
// and ball-possession results and whole datasets.
#include "database/support/ScratchDatabase.h"

#include "database/results/DatasetAnalyzing.h"
#include "shared/zones/Zones.h"

#include <QBuffer>

#include <random>

using namespace yuf;
using namespace yuf::test;

namespace {

using DatasetAnalyzingTest = DatabaseTest;

// The column name goes into the statement as it is, because a bound parameter can stand for a
// value but not for a column.
QVariant taColumn(ScratchDatabase& s, int taID, const char* column)
{
    return s.Scalar(QStringLiteral("select %1 from TP_ANALYZED where TA_ID = %2").arg(column).arg(taID));
}

// An empty condition counts the whole table.
int count(ScratchDatabase& s, const QString& table, const QString& where = {})
{
    return s.Scalar("select count(*) from " + table + (where.isEmpty() ? QString() : " where " + where)).toInt();
}

// A dataset with results: per (exercise, definition) one TP_ANALYZED row with one row in every
// result table, a group result and the ANALYZES rows.
void addResults(ScratchDatabase& s, int dts, const std::vector<std::pair<int, int>>& exrAnl, int& nextTa)
{
    // Several exercises can share a definition, while ANALYZES gets one row for each dataset and
    // definition. The set drops the repeats: {1,4}, {1,5}, {2,5} lead to rows for 4 and 5.
    std::set<int> anls;
    for (const auto& [exr, anl] : exrAnl) {
        // The counter belongs to the caller, so result ids stay distinct when several datasets are
        // filled one after another.
        const int ta = nextTa++;
        s.Exec(QStringLiteral("insert into TP_ANALYZED (TA_ID, DTS_ID, ANL_ID, EXR_ID, PRT_ID, TP_ID, GRP_ID) "
                              "values (%1, %2, %3, %4, 1, 1, 0)")
                   .arg(ta)
                   .arg(dts)
                   .arg(anl)
                   .arg(exr));
        for (const char* t : {"TP_ANAL_IMPACT", "TP_ANAL_IHS", "TP_ANAL_IHA", "TP_ANAL_HEATMAP", "TP_ANAL_REPEAT_SPRINTS",
                              "TP_ANAL_SPRINTS", "TP_ANAL_ACCEL", "TP_ANAL_DECEL", "TP_ANAL_GAMESPEED", "TP_ANAL_FATIGUE"})
            s.Exec(QStringLiteral("insert into %1 (TA_ID) values (%2)").arg(t).arg(ta));
        s.Exec(QStringLiteral("insert into TP_ANAL_BINS (TA_ID, BK_ID, BKC_ID, BZ_ID) values (%1, 1, 1, 0)").arg(ta));
        // The group result borrows the number of the athlete result, which is distinct already, so
        // no second counter is needed.
        s.Exec(QStringLiteral("insert into GRP_ANALYZED (GA_ID, DTS_ID, ANL_ID, EXR_ID) values (%1, %2, %3, %4)")
                   .arg(ta)
                   .arg(dts)
                   .arg(anl)
                   .arg(exr));
        anls.insert(anl);
    }
    for (int anl : anls)
        s.Exec(QStringLiteral("insert into ANALYZES (DTS_ID, ANL_ID) values (%1, %2)").arg(dts).arg(anl));
}

// Refuses every delete from aTable (test fixture).
void failDeletesOf(ScratchDatabase& s, const QString& aTable)
{
    if (s.GetBackend() == Backend::SQLite) {
        // The trigger fires for each deleted row, so a delete that matches nothing still passes. A
        // test needs at least one row in the table to see the refusal.
        s.Exec(QStringLiteral("CREATE TRIGGER yt_nodelete BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                   .arg(aTable));
        return;
    }
    s.Exec("CREATE OR REPLACE FUNCTION yt_nodelete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
           "LANGUAGE plpgsql");
    s.Exec(QStringLiteral("CREATE TRIGGER yt_nodelete BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION yt_nodelete()")
               .arg(aTable));
}

} // namespace

TEST_P(DatasetAnalyzingTest, AResultRowIsStoredRoundedWithItsNullRules)
{
    // The dataset 77 and the definition 5 are given once to the writer and end up in each row it
    // adds; the row structure itself does not carry them.
    TyufdbDatasetAnalyzing writer(Db(), 77, 5);
    RyufdbAnalyzedRow r;
    r.TPid = 3;
    r.ExrID = 2;
    r.PrtID = 1;
    // Metres become whole millimetres: 12.3456 m is 12345.6 mm, stored as 12346.
    r.HMLDistanceM = 12.3456;
    r.HRIndex = 3.14159;
    // 0.125 is exact in binary, so it is a true half at two decimals. Away from zero it becomes
    // 0.13, and the negative value below becomes -0.13; rounding to even would give 0.12.
    r.SpeedIndex = 0.125;
    r.AccelIndex = -0.125;
    // 141.5 and 142.5 both become 142 when halves go to the even number. Rounding away from zero
    // would turn the second into 143, so the pair tells the two rules apart.
    r.HBAvg = 141.5;
    r.ETLIndex = 142.5;
    r.TotalTimeMS = 5400000;
    // The two zeros are treated differently: a distance of 0 is stored as NULL, a sprint count of
    // 0 stays 0.
    r.DistanceInMM = 0;
    r.SprintCount = 0;
    r.MinXPos = -100;
    r.MaxXPos = 200;
    r.MinYPos = -300;
    r.MaxYPos = 400;
    r.AVILeft = 2.5;
    r.AVIRight = 3.5;
    r.BadHB = true;
    const int ta = writer.Add(r);
    EXPECT_EQ(ta, 1);
    // The sequence row holds the last number given out, so it equals the key that Add has just
    // returned.
    EXPECT_EQ(Scratch().CliScalar("select SQ_VALUE from SEQUENCES where SQ_TABLE = 'TP_ANALAYZED'"), "1");
    EXPECT_EQ(taColumn(Scratch(), ta, "TA_HML_DIST_IN_MM").toInt(), 12346);
    EXPECT_DOUBLE_EQ(taColumn(Scratch(), ta, "TA_HR_INDEX").toDouble(), 3.14);
    EXPECT_DOUBLE_EQ(taColumn(Scratch(), ta, "TA_SPEED_INDEX").toDouble(), 0.13) << "2 decimals: halves away from zero";
    EXPECT_DOUBLE_EQ(taColumn(Scratch(), ta, "TA_ACCEL_INDEX").toDouble(), -0.13);
    EXPECT_DOUBLE_EQ(taColumn(Scratch(), ta, "TA_HB_AVG").toDouble(), 142) << "whole numbers: halves to even";
    EXPECT_DOUBLE_EQ(taColumn(Scratch(), ta, "TA_ETL_INDEX").toDouble(), 142);
    // The same column now gets the other half, which shows that the rule belongs to the value and
    // not to the column. The row structure can be reused; each Add takes a new key.
    r.HBAvg = 142.5;
    const int ta2 = writer.Add(r);
    EXPECT_EQ(ta2, 2);
    EXPECT_DOUBLE_EQ(taColumn(Scratch(), ta2, "TA_HB_AVG").toDouble(), 142);

    TyufQuery q(&Db()->Connection());
    q.SetText("select * from TP_ANALYZED where TA_ID = 1");
    ASSERT_TRUE(q.Open());
    // 5400000 ms divided by the 86400000 ms of a day is 0.0625.
    EXPECT_DOUBLE_EQ(q.GetFieldAsDateTime("TA_TOTALTIME_DT"), 0.0625) << "1 h 30 min as days";
    EXPECT_TRUE(q.FieldIsNull("TA_DISTANCE_MM"));
    EXPECT_FALSE(q.FieldIsNull("TA_SPRINT_COUNT"));
    EXPECT_EQ(q.GetFieldAsInteger("TA_SPRINT_COUNT"), 0);
    EXPECT_TRUE(q.FieldIsNull("GA_ID"));
    EXPECT_EQ(q.GetFieldAsInteger("DTS_ID"), 77);
    EXPECT_EQ(q.GetFieldAsInteger("ANL_ID"), 5);
    EXPECT_EQ(q.GetFieldAsInteger("EXR_ID"), 2);
    // The upper left corner pairs the smallest x with the largest y, and the lower right corner
    // the largest x with the smallest y, so y grows upwards.
    EXPECT_EQ(q.GetFieldAsInteger("TA_AREA_LEFT_UP_X"), -100);
    EXPECT_EQ(q.GetFieldAsInteger("TA_AREA_LEFT_UP_Y"), 400);
    EXPECT_EQ(q.GetFieldAsInteger("TA_AREA_RIGHT_LOWER_X"), 200);
    EXPECT_EQ(q.GetFieldAsInteger("TA_AREA_RIGHT_LOWER_Y"), -300);
    // The total is not set in the row; it is the sum of left and right, 2.5 + 3.5.
    EXPECT_EQ(q.GetFieldAsInteger("TA_AVI_TOTAL"), 6);
    // A set flag is stored as 1. The flag that was left alone is stored as 0 and not as NULL.
    EXPECT_EQ(q.GetFieldAsInteger("TA_HR_ERROR"), 1);
    EXPECT_EQ(q.GetFieldAsInteger("TA_TP_ERROR"), 0);
    EXPECT_FALSE(q.FieldIsNull("TA_TP_ERROR"));
}

TEST_P(DatasetAnalyzingTest, ChildRowsGoThroughTheirStatements)
{
    TyufdbDatasetAnalyzing writer(Db(), 77, 5);
    // An empty row is enough to get a result id, and the child rows below hang on that id.
    const int ta = writer.Add({});
    // The last two values follow different rules: 12.345 keeps two decimals and becomes 12.35,
    // while 12.5 becomes a whole number, 12, with the half going to even.
    writer.AddBin(ta, binSpeed, zoneRelative, 2, 1500, 60000, 3, 12.345, 12.5);
    writer.AddFatigue(ta, 1, 300000, 0, 1.005);
    writer.AddGameSpeed(ta, gstDistance, nullptr);
    EXPECT_EQ(count(Scratch(), "TP_ANAL_GAMESPEED"), 0) << "no values, no row";
    TyufGameSpeedValues gs;
    // Index 0 is read back as the 5 second value, 100, and index 9 as the 10 minute value, 91, so
    // the ten values must be set in the order of their columns.
    for (int i = 0; i < 10; ++i)
        gs.SetValues(i, 100 - i);
    // Only the peak output is set. The stamina value that was left out is expected to be stored as
    // a number and not as NULL.
    gs.SetPeakOutput(91.5);
    writer.AddGameSpeed(ta, gstHid, &gs);
    EXPECT_EQ(Scratch().CliScalar("select TGS_TYPE, TGS_5_SEC, TGS_10_MIN, TGS_PEAKOUTPUT_PERC, TGS_STAMINA_PERC is null "
                                  "from TP_ANAL_GAMESPEED"),
              Scratch().GetBackend() == Backend::SQLite ? "2|100.0|91.0|91.5|0" : "2|100|91|91.5|f");
    EXPECT_EQ(Scratch().CliScalar("select BKC_ID, BZ_ID, TAB_DISTANCE_MM, TAB_INDEX_VALUE, TAB_INDEX_PERC from TP_ANAL_BINS"),
              Scratch().GetBackend() == Backend::SQLite ? "2|2|1500|12.35|12.0" : "2|2|1500|12.35|12");
    // The distance of a fatigue row is not NULL here, unlike the zero distance in TP_ANALYZED; the
    // NULL rules differ from table to table.
    EXPECT_EQ(Scratch().CliScalar("select TAF_DISTANCE_MM is null, TAF_DURATION_MS from TP_ANAL_FATIGUE"),
              Scratch().GetBackend() == Backend::SQLite ? "0|300000" : "f|300000");

    // the shared statement: each Init clears the result's rows of its table first
    writer.InitSprints(ta);
    RyufdbSprintRow s;
    s.TaID = ta;
    s.SprintNr = 1;
    s.DirectionTxt = "NNE";
    writer.AddSprint(s);
    // The second Init removes sprint 1 again, which is why only sprint 2 is found below.
    writer.InitSprints(ta);
    s.SprintNr = 2;
    writer.AddSprint(s);
    // The statement is shared, so each kind of row needs its own Init directly before its Add
    // calls; rows of two kinds cannot be mixed between them.
    writer.InitRepeatedSprints(ta);
    writer.AddRepeatedSprints(ta, 1, 0, 0, 0, 3, 7.5, 0, 0);
    writer.InitImpacts(ta);
    // The duration is not passed in. It follows from the begin and end times, 1250 - 1000 = 250.
    writer.AddImpacts(ta, 1, 1000, 1250, 2, 9, 1, 3, 2);
    writer.InitAccel(ta);
    // The index is rounded to three decimals here, 0.1234 to 0.123, and not to two as the indexes
    // of the result row are.
    writer.AddAcceleration({ta, 1, 10, 20, 10, 12.5, 5, 1, 3, 0.1234, 2, 8, true, 10, 10});
    writer.InitDecel(ta);
    writer.AddDeceleration({ta, 1, 30, 40, 10, 2.0, 4, 1, 3, 0.2, 1, 9, false, 10, 10});
    writer.InitIHA(ta);
    writer.AddIHA(ta, 1, 0, 500, 500, 6, 3, 2, 4.5, 1, true, 500, 500);
    writer.InitIHS(ta);
    writer.AddIHS(ta, 1, 2, 1, 100, 50000, 60000, 1200000);
    // A sprint that belongs to no repeated series has NULL as its series number, while its unset
    // distance is stored as a value.
    EXPECT_EQ(Scratch().Cli("select TAS_NR, TAS_DIRECTION_TXT, TARS_NR is null, TAS_DISTANCE_IN_M is null from TP_ANAL_SPRINTS"),
              QStringList{Scratch().GetBackend() == Backend::SQLite ? "2|NNE|1|0" : "2|NNE|t|f"});
    // A begin time of 0 is stored as NULL in this table, but the count beside it is stored as
    // given.
    EXPECT_EQ(Scratch().CliScalar("select TARS_COUNT, TARS_TIME_BEGIN_MS is null from TP_ANAL_REPEAT_SPRINTS"),
              Scratch().GetBackend() == Backend::SQLite ? "3|1" : "3|t");
    EXPECT_EQ(Scratch().CliScalar("select TIP_DURATION_IN_MS from TP_ANAL_IMPACT"), "250");
    EXPECT_DOUBLE_EQ(Scratch().Scalar("select TAA_SPRINT_INDEX from TP_ANAL_ACCEL").toDouble(), 0.123);
    EXPECT_EQ(Scratch().CliScalar("select TAD_INIT_CLOCK_RUNNING, TAD_CATEGORY from TP_ANAL_DECEL"), "0|1");
    EXPECT_EQ(Scratch().CliScalar("select TAI_INIT_CLOCK_RUNNING, TAI_DURATION_IN_MS from TP_ANAL_IHA"), "1|500");
    EXPECT_EQ(Scratch().CliScalar("select TAS_SHIFT_NR, TAS_GAMETIME_IN_MS from TP_ANAL_IHS"), "2|1200000");

    // The second call must find the row of the first and renew its date, since each pair of
    // dataset and definition has one run row.
    writer.UpdateAnalysedDate(77, 5);
    writer.UpdateAnalysedDate(77, 5);
    EXPECT_EQ(count(Scratch(), "ANALYZES", "DTS_ID = 77 and ANL_ID = 5 and ANL_ANALYZE_DATE is not null"), 1);
}

TEST_P(DatasetAnalyzingTest, ASecondHeatmapReplacesTheFirst)
{
    TyufdbDatasetAnalyzing writer(Db(), 77, 5);
    const int ta = writer.Add({});
    QByteArray first(1000, 'a');
    // Three megabytes of random bytes include zero bytes and quote characters, so an image handled
    // as text or cut at a length limit would not compare equal. The fixed seed gives the same
    // bytes in each run.
    QByteArray second(3 * 1024 * 1024, Qt::Uninitialized);
    std::mt19937 rnd(3);
    for (char& c : second)
        c = char(rnd());
    for (const QByteArray* picture : {&first, &second}) {
        QBuffer device;
        device.setData(*picture);
        device.open(QIODevice::ReadOnly);
        device.seek(17);  // written from the start, wherever the device stands
        writer.AddHeatmap(ta, device, QStringLiteral("{\"size\": %1}").arg(picture->size()));
    }
    // The second picture is added under the same result id, so one remaining row shows that the
    // first was replaced and not joined by another.
    EXPECT_EQ(count(Scratch(), "TP_ANAL_HEATMAP"), 1);
    TyufQuery q(&Db()->Connection());
    q.SetText("select * from TP_ANAL_HEATMAP");
    ASSERT_TRUE(q.Open());
    EXPECT_EQ(q.GetFieldAsBytes("TAH_IMAGE"), second);
    EXPECT_EQ(q.GetFieldAsString("TAH_META_DATA"), QStringLiteral("{\"size\": %1}").arg(second.size()));
}

TEST_P(DatasetAnalyzingTest, ResultsOfADatasetExerciseOrDefinition)
{
    int ta = 1;
    // This creates results 1 to 3 for dataset 10, and the next line creates result 4 for dataset
    // 11 with the same definition 5.
    addResults(Scratch(), 10, {{1, 4}, {1, 5}, {2, 5}}, ta);
    addResults(Scratch(), 11, {{1, 5}}, ta);

    // a dataset without results keeps its group results and its runs
    Scratch().Exec("insert into GRP_ANALYZED (GA_ID, DTS_ID, ANL_ID) values (99, 12, 5)");
    Scratch().Exec("insert into ANALYZES (DTS_ID, ANL_ID) values (12, 5)");
    // The last two arguments are the exercise and the definition, and 0 stands for all of them.
    // With no results to remove, the call leaves the other tables alone.
    TyufdbDatasetAnalyzing::RemoveExertionAnalyses(Db(), 12, 0, 0);
    EXPECT_EQ(count(Scratch(), "GRP_ANALYZED", "DTS_ID = 12") + count(Scratch(), "ANALYZES", "DTS_ID = 12"), 2);

    // definition 5 in every exercise: its results go, and its run once none remains
    TyufdbDatasetAnalyzing::RemoveExertionAnalyses(Db(), 10, 0, 5);
    // Definition 5 had results in exercises 1 and 2 and both are gone, so its run row goes as
    // well. Definition 4 keeps both its result and its run.
    EXPECT_EQ(Scratch().Cli("select ANL_ID from TP_ANALYZED where DTS_ID = 10"), QStringList{"4"});
    EXPECT_EQ(Scratch().Cli("select ANL_ID from ANALYZES where DTS_ID = 10"), QStringList{"4"});
    for (const char* t : {"TP_ANAL_IMPACT", "TP_ANAL_SPRINTS", "TP_ANAL_BINS", "TP_ANAL_HEATMAP", "TP_ANAL_FATIGUE"})
        EXPECT_EQ(count(Scratch(), t), 2) << t << ": the results of definition 4 and of the other dataset stay";
    // Three group results were created for the dataset, two of them for definition 5, so one is
    // left.
    EXPECT_EQ(count(Scratch(), "GRP_ANALYZED", "DTS_ID = 10"), 1);

    // one exercise only: the run stays while another exercise has results of it
    addResults(Scratch(), 13, {{1, 6}, {2, 6}}, ta);
    // Here the exercise is limited and the definition is not. Exercise 2 still has a result of
    // definition 6, so the run row must survive.
    TyufdbDatasetAnalyzing::RemoveExertionAnalyses(Db(), 13, 1, 0);
    EXPECT_EQ(Scratch().Cli("select EXR_ID from TP_ANALYZED where DTS_ID = 13"), QStringList{"2"});
    EXPECT_EQ(count(Scratch(), "ANALYZES", "DTS_ID = 13"), 1);
    EXPECT_EQ(count(Scratch(), "TP_ANALYZED", "DTS_ID = 11"), 1);
}

TEST_P(DatasetAnalyzingTest, AgilityAndBallPossessionResults)
{
    Scratch().Exec("insert into TP_AGILITY (TG_ID, DTS_ID) values (1, 10), (2, 11)");
    // The split rows carry the agility id and not the dataset, so they have to be reached through
    // TP_AGILITY before its rows are deleted.
    Scratch().Exec("insert into TP_AGIL_SPLIT (TG_ID, AGLL_ID) values (1, 1), (1, 2), (2, 1)");
    TyufdbDatasetAnalyzing::RemoveAgilityAnalyses(Db(), 10);
    EXPECT_EQ(Scratch().Cli("select TG_ID from TP_AGIL_SPLIT"), QStringList{"2"});
    EXPECT_EQ(Scratch().Cli("select TG_ID from TP_AGILITY"), QStringList{"2"});

    // possession results of groups 1 and 2 in exercises 1 and 2 (parts 1 and 2)
    int bps = 1;
    // Two groups, two exercises and two parts give eight results, each with one transponder row,
    // so both counts stay equal as long as the child rows go with their parents.
    for (int grp : {1, 2})
        for (int exr : {1, 2})
            for (int prt : {1, 2}) {
                Scratch().Exec(QStringLiteral("insert into BALL_POSS_TEAM (BPS_ID, DTS_ID, GRP_ID, EXR_ID, PRT_ID) "
                                              "values (%1, 10, %2, %3, %4)")
                                   .arg(bps)
                                   .arg(grp)
                                   .arg(exr)
                                   .arg(prt));
                Scratch().Exec(QStringLiteral("insert into BALL_POSS_TP (BPS_ID, TP_ID) values (%1, 1)").arg(bps));
                ++bps;
            }
    const auto remaining = [&] {
        return QStringList{QString::number(count(Scratch(), "BALL_POSS_TEAM")),
                           QString::number(count(Scratch(), "BALL_POSS_TP"))};
    };
    // a part without an exercise: every exercise and part of the group
    TyufdbDatasetAnalyzing::RemoveBallPosAnalyses(Db(), 10, 1, 0, 2);
    EXPECT_EQ(remaining(), (QStringList{"4", "4"}));
    // Group 0 means every group. Of the four results left, all of group 2, one belongs to exercise
    // 2 and part 1, which leaves three.
    TyufdbDatasetAnalyzing::RemoveBallPosAnalyses(Db(), 10, 0, 2, 1);
    EXPECT_EQ(remaining(), (QStringList{"3", "3"}));
    EXPECT_EQ(count(Scratch(), "BALL_POSS_TEAM", "EXR_ID = 2 and PRT_ID = 1"), 0);
    // With all three limits at 0 the rest of the dataset's possession results go.
    TyufdbDatasetAnalyzing::RemoveBallPosAnalyses(Db(), 10, 0, 0, 0);
    EXPECT_EQ(remaining(), (QStringList{"0", "0"}));
}

TEST_P(DatasetAnalyzingTest, AWholeDatasetGoesInOneTransactionWithItsDatasetRowLast)
{
    int ta = 1;
    // Both datasets are live and no longer recording, the state in which RemoveRecordingDatasets
    // takes them. The counter ta runs on, so their result ids do not collide.
    for (int dts : {20, 21}) {
        addResults(Scratch(), dts, {{1, 5}}, ta);
        Scratch().Exec(QStringLiteral("insert into DATASETS (DTS_ID, DTS_LIVEDATA, DTS_RECORDING) values (%1, 1, 0)").arg(dts));
        // The event gets the number of its dataset, as arg replaces each %1 in the text. The
        // qualifiers below know only the event, so they must be removed while the event row can
        // still be found.
        Scratch().Exec(QStringLiteral("insert into EVENTDATA (EVT_ID, DTS_ID) values (%1, %1)").arg(dts));
        Scratch().Exec(QStringLiteral("insert into EVENT_QUALIFIERS (EVT_ID, QLF_ID) values (%1, 1)").arg(dts));
        for (const QString& insert : {QStringLiteral("MARKERS (DTS_ID, MRK_GUID) values (%1, 'g%1')"),
                                      QStringLiteral("TRANSPONDERS (DTS_ID, TP_ID) values (%1, 1)"),
                                      QStringLiteral("EXERCISES (DTS_ID, EXR_ID) values (%1, 1)"),
                                      QStringLiteral("PARTS (DTS_ID, EXR_ID, PRT_ID) values (%1, 1, 1)"),
                                      QStringLiteral("CLOCK (DTS_ID, CLK_ID) values (%1, 1)")})
            Scratch().Exec("insert into " + insert.arg(dts));
    }
    Scratch().Exec("insert into DATASETS (DTS_ID, DTS_LIVEDATA, DTS_RECORDING) values (22, 1, 1)");  // still recording
    Scratch().Exec("insert into DATASETS (DTS_ID, DTS_LIVEDATA, DTS_RECORDING) values (23, 0, 0)");  // not live

    // a refused delete of the dataset row undoes every delete of the final transaction
    failDeletesOf(Scratch(), "DATASETS");
    // The refusal hits the dataset row, which goes last, so the deletes of its children have run
    // by then and only a rollback can bring them back.
    EXPECT_ANY_THROW(TyufdbDatasetAnalyzing::RemoveCompleteDataset(Db(), 20));
    EXPECT_EQ(count(Scratch(), "EVENT_QUALIFIERS", "EVT_ID = 20"), 1);
    EXPECT_EQ(count(Scratch(), "EVENTDATA", "DTS_ID = 20"), 1);
    EXPECT_EQ(count(Scratch(), "MARKERS", "DTS_ID = 20"), 1);
    EXPECT_EQ(count(Scratch(), "TRANSPONDERS", "DTS_ID = 20"), 1);
    // A failure at this point leaves a dataset without results but otherwise complete, and a later
    // removal can take it up again, as the call below does.
    EXPECT_EQ(count(Scratch(), "TP_ANALYZED", "DTS_ID = 20"), 0) << "the results went in their own transaction";
    // The trigger has to go first, or the next removal would be refused as well. PostgreSQL needs
    // the table name for this, SQLite does not accept it.
    Scratch().Exec("DROP TRIGGER yt_nodelete" + QString(Scratch().GetBackend() == Backend::PostgreSQL ? " ON DATASETS" : ""));

    // This finishes dataset 20 and removes 21. Dataset 22 is still recording and 23 is not live,
    // so both stay.
    TyufdbDatasetAnalyzing::RemoveRecordingDatasets(Db());
    EXPECT_EQ(Scratch().Cli("select DTS_ID from DATASETS order by DTS_ID"), (QStringList{"22", "23"}));
    // The two datasets that stay were given no child rows, so each of these tables must be empty;
    // a count above 0 points to a table left out of the removal.
    for (const char* t : {"EVENT_QUALIFIERS", "EVENTDATA", "MARKERS", "TRANSPONDERS", "EXERCISES", "PARTS", "CLOCK",
                          "TP_ANALYZED", "TP_ANAL_SPRINTS", "ANALYZES", "GRP_ANALYZED"})
        EXPECT_EQ(count(Scratch(), t), 0) << t;
}

YUF_DATABASE_BACKENDS(DatasetAnalyzingTest);
