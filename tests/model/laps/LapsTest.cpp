// Laps and sectors of one transponder: the detector over a real running track and over field
// sectors, the lap and sector records and their stream sub-records.

#include "model/field/Field.h"
#include "model/field/TrackUtils.h"
#include "model/transponder/TransponderData.h"

#include "laps/LapsTestSupport.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace yuf {
namespace {

using test::LapsDataset;

class TrackLaps : public testing::Test {
protected:
    void SetUp() override
    {
        test::finishMidStraightTrack(field);
        ds.field = &field;
    }

    std::unique_ptr<TyufTransponderData> transponder()
    {
        auto tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetTPid(3);
        tp->SetSpeedFrameInterval(500);
        return tp;
    }

    TyufField field;
    LapsDataset ds;
};

TEST_F(TrackLaps, ShortSessionHasNoLapsAndTheFirstRunOpensLapOneAtZero)
{
    auto tp = transponder();
    // 2 x (500 + 999) = 2998 ms are needed.
    test::recordTrackPath(*tp, ds, 0, 2900, [](std::int32_t) { return 10000; });
    tp->updateLapsAndSecorsFiltered();
    EXPECT_EQ(tp->getLapCount(), 0);
    EXPECT_EQ(tp->LapsSectorsLastTimeStamp(), 0);

    test::recordTrackPath(*tp, ds, 2920, 3000, [](std::int32_t) { return 10000; });
    tp->updateLapsAndSecorsFiltered();
    ASSERT_EQ(tp->getLapCount(), 1);
    EXPECT_EQ(tp->getLap(0)->EntryInMS(), 0);
    EXPECT_EQ(tp->getLap(0)->ExitInMS(), -1);
    EXPECT_EQ(tp->getLap(0)->LapNumber(), 1);
    // Steps from 1100 up to below 3000 - 999.
    EXPECT_EQ(tp->LapsSectorsLastTimeStamp(), 2100);
}

TEST_F(TrackLaps, FinishLineCrossingIsInterpolatedWithinTheStep)
{
    // L - 3000 mm at 4900 ms, 2000 mm at 5000 ms: the line is crossed 40 ms before 5000.
    const std::int32_t L = field.TrackLengthInMM();
    auto tp = transponder();
    test::recordTrackPath(*tp, ds, 0, 8000, [L](std::int32_t t) {
        return t <= 4900 ? L - 3000 - (4900 - t) : 2000 + (t - 5000);
    });
    tp->RecalculateLapsAndSectors();
    ASSERT_EQ(tp->getLapCount(), 2);
    EXPECT_EQ(tp->getLap(0)->ExitInMS(), 4960);
    EXPECT_EQ(tp->getLap(1)->EntryInMS(), 4960);
    EXPECT_EQ(tp->getLap(1)->ExitInMS(), -1);
    EXPECT_EQ(tp->getLap(1)->LapNumber(), 2);
    EXPECT_EQ(tp->getCurrentLap(4959), tp->getLap(0));
    EXPECT_EQ(tp->getCurrentLap(4960), tp->getLap(1));
    EXPECT_EQ(tp->getCurrentLap(999999), tp->getLap(1));
}

TEST_F(TrackLaps, HalfTrackCountsAsALapOnlyOnATeamPursuitTrack)
{
    const std::int32_t h = field.TrackLengthInMM() / 2;
    for (bool pursuit : {false, true}) {
        field.SetTrackTeamPursuit(pursuit);
        auto tp = transponder();
        // h - 600 at 5000 ms, h + 400 at 5100 ms: crossing at 5100 - 40.
        test::recordTrackPath(*tp, ds, 0, 8000, [h](std::int32_t t) { return h - 600 + (t - 5000) * 10; });
        tp->RecalculateLapsAndSectors();
        if (!pursuit) {
            EXPECT_EQ(tp->getLapCount(), 1);
            continue;
        }
        ASSERT_EQ(tp->getLapCount(), 2);
        EXPECT_EQ(tp->getLap(1)->EntryInMS(), 5060);
    }
}

TEST_F(TrackLaps, TrackSectorsFollowTheRunnerAndBelongToTheirLap)
{
    const std::int32_t L = field.TrackLengthInMM();
    field.addSectorDef({1, 0, 100000, "first"});
    field.addSectorDef({2, 100001, 250000, "second"});
    field.addSectorDef({3, 250001, L, "third"});
    auto tp = transponder();
    // 10 m/s from 40 m before the line: the line at 4000 ms, 100 m after it at 14000 ms.
    const auto along = [L](std::int32_t t) { return ((L - 40000 + t * 10) % L + L) % L; };
    test::recordTrackPath(*tp, ds, 0, 29500, along);
    tp->RecalculateLapsAndSectors();

    ASSERT_EQ(tp->getLapCount(), 2);
    EXPECT_EQ(tp->getLap(1)->EntryInMS(), 4000);
    ASSERT_EQ(tp->getSectorCount(), 2);
    const TyufSector* s0 = tp->getSector(0);
    const TyufSector* s1 = tp->getSector(1);
    EXPECT_EQ(s0->SectorIndex(), 0);
    EXPECT_EQ(s0->LapIndex(), 1);
    EXPECT_EQ(s0->SectorNr(), 1);
    EXPECT_EQ(s0->EntryInMS(), 4000);
    EXPECT_EQ(s0->ExitInMS(), s1->EntryInMS());
    EXPECT_EQ(s1->SectorIndex(), 1);
    // 101,000 mm at 14,100 ms after 100,000 at 14,000: the crossing of the sector end at 14,000.
    EXPECT_EQ(s1->EntryInMS(), 14000);
    EXPECT_EQ(s1->ExitInMS(), -1);
    EXPECT_EQ(s0->Lap(), tp->getLap(1));
    EXPECT_EQ(tp->getLap(1)->SectorCount(), 2);
    EXPECT_EQ(ds.newSectors, 2);
}

TEST_F(TrackLaps, NoSectorBeforeTheFirstLap)
{
    field.addSectorDef({1, 0, 100000, "first"});
    field.addSectorDef({2, 100001, field.TrackLengthInMM(), "rest"});
    auto tp = transponder();
    const std::int32_t L = field.TrackLengthInMM();
    test::recordTrackPath(*tp, ds, 0, 3000, [L](std::int32_t) { return L - 10000; });
    tp->updateLapsAndSecorsFiltered();
    tp->clearLapsAndSectors(); // the detector goes on without lap 1
    test::recordTrackPath(*tp, ds, 3020, 12000, [L](std::int32_t t) { return t < 6000 ? L - 10000 : 5000; });
    tp->updateLapsAndSecorsFiltered();
    // The crossing at 6000 - 33 ms opens a lap before sector 0 is entered in the same step, so
    // the sector belongs to it.
    ASSERT_EQ(tp->getLapCount(), 1);
    EXPECT_EQ(tp->getLap(0)->EntryInMS(), 5967);
    EXPECT_EQ(tp->getLap(0)->LapNumber(), 1);
    ASSERT_EQ(tp->getSectorCount(), 1);
    EXPECT_EQ(tp->getSector(0)->LapIndex(), 0);

    // Without any lap a change of sector adds nothing.
    tp->clearLapsAndSectors();
    test::recordTrackPath(*tp, ds, 12020, 20000, [](std::int32_t t) { return t < 15000 ? 5000 : 150000; });
    tp->updateLapsAndSecorsFiltered();
    EXPECT_EQ(tp->getLapCount(), 0);
    EXPECT_EQ(tp->getSectorCount(), 0);
}

TEST_F(TrackLaps, IncrementalRunsEqualOneRunOverTheWholeSession)
{
    const std::int32_t L = field.TrackLengthInMM();
    field.addSectorDef({1, 0, 120000, "a"});
    field.addSectorDef({2, 120001, 260000, "b"});
    field.addSectorDef({3, 260001, L, "c"});
    // 9.3 m/s around the oval for 200 s (almost five laps), through the bends too.
    const auto along = [L](std::int32_t t) {
        return static_cast<std::int32_t>((static_cast<std::int64_t>(L) - 15000 + t * 93LL / 10) % L);
    };
    auto live = transponder();
    auto whole = transponder();
    for (std::int32_t end = 1000; end <= 200000; end += 1000) {
        test::recordTrackPath(*live, ds, end - 1000 + (end > 1000 ? 20 : 0), end, along, false);
        ds.duration = end;
        live->updateLapsAndSecorsFiltered();
    }
    test::recordTrackPath(*whole, ds, 0, 200000, along);
    whole->RecalculateLapsAndSectors();

    ASSERT_EQ(live->getLapCount(), whole->getLapCount());
    EXPECT_EQ(whole->getLapCount(), 6); // lap 1 from 0 and five crossings
    for (std::int32_t i = 0; i < whole->getLapCount(); ++i) {
        EXPECT_EQ(live->getLap(i)->EntryInMS(), whole->getLap(i)->EntryInMS());
        EXPECT_EQ(live->getLap(i)->ExitInMS(), whole->getLap(i)->ExitInMS());
    }
    ASSERT_EQ(live->getSectorCount(), whole->getSectorCount());
    EXPECT_GE(whole->getSectorCount(), 14);
    for (std::int32_t i = 0; i < whole->getSectorCount(); ++i) {
        EXPECT_EQ(live->getSector(i)->SectorIndex(), whole->getSector(i)->SectorIndex());
        EXPECT_EQ(live->getSector(i)->EntryInMS(), whole->getSector(i)->EntryInMS());
        EXPECT_EQ(live->getSector(i)->LapIndex(), whole->getSector(i)->LapIndex());
    }
    // Each crossing lies within 10 ms of the true time ((40 s of track per 9.3 m/s ...).
    const double lapMS = L / 9.3;
    for (std::int32_t i = 1; i < whole->getLapCount(); ++i)
        EXPECT_NEAR(whole->getLap(i)->EntryInMS(), 15000 / 9.3 + (i - 1) * lapMS, 10.0);
}

TEST(LapLists, OutOfRangeIndexesRaise)
{
    TyufTransponderData tp(nullptr, false);
    EXPECT_THROW(tp.getLap(0), std::out_of_range);
    EXPECT_THROW(tp.getSector(-1), std::out_of_range);
    EXPECT_EQ(tp.getCurrentLap(100), nullptr); // no field, no track
    TyufSector s(&tp, 2, 5);
    EXPECT_EQ(s.Lap(), nullptr);
    s.SetEntryInMS(-20);
    EXPECT_EQ(s.EntryInMS(), 0);
}

// ---- field sectors ------------------------------------------------------------------------------

class FieldSectors : public testing::Test {
protected:
    void SetUp() override
    {
        ds.field = &field;
        // Three 10 m squares along X; sector index 2 lies at x 10..20 m.
        field.SetFieldSectors({{1, {{-10000, 5000}, {0, -5000}}, "A"},
                               {2, {{0, 5000}, {10000, -5000}}, "B"},
                               {3, {{10000, 5000}, {20000, -5000}}, "C"}});
        tp = std::make_unique<TyufTransponderData>(&ds, false);
        tp->SetSpeedFrameInterval(500);
    }

    // Positions at every 100 ms from 0 to end (the last sample repeated to the end).
    void run(std::int32_t end, const std::function<std::pair<std::int32_t, std::int32_t>(std::int32_t)>& at)
    {
        for (std::int32_t t = 0; t <= end; t += 100) {
            const auto [x, y] = at(t);
            ASSERT_TRUE(tp->appendSample(t, x, y, 0, 1, 0, 0, 0, 0));
        }
        ds.duration = end;
        tp->RecalculateLapsAndSectors();
    }

    TyufField field;
    LapsDataset ds;
    std::unique_ptr<TyufTransponderData> tp;
};

TEST_F(FieldSectors, AGapOfThreeStepsContinuesTheRecordFourStepsStartANewOne)
{
    struct Case {
        std::int32_t gapSteps;
        std::int32_t records;
    } cases[] = {{1, 1}, {3, 1}, {4, 2}, {6, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gapSteps);
        SetUp();
        // Inside sector index 2 up to 3000 ms, outside for gapSteps steps, inside again.
        const std::int32_t back = 3000 + 100 * (c.gapSteps + 1);
        run(8000, [&](std::int32_t t) {
            return t > 3000 && t < back ? std::pair{15000, 20000} : std::pair{15000, 1000};
        });
        ASSERT_EQ(tp->getSectorCount(), c.records);
        const TyufSector* first = tp->getSector(0);
        EXPECT_EQ(first->SectorIndex(), 2);
        EXPECT_EQ(first->EntryInMS(), 1100);
        EXPECT_EQ(first->LapIndex(), -1);
        if (c.records == 1) {
            EXPECT_EQ(first->ExitInMS(), 8000 - 1000);
            continue;
        }
        // The new record starts at the second step back inside, where the old one now ends.
        const TyufSector* second = tp->getSector(1);
        EXPECT_EQ(second->EntryInMS(), back + 100);
        EXPECT_EQ(first->ExitInMS(), back + 100);
        EXPECT_EQ(second->SectorNr(), 2);
    }
}

TEST_F(FieldSectors, ZeroCoordinateOrOutsideTheMeasureBoxIsInNoSector)
{
    run(6000, [](std::int32_t t) { return t < 3000 ? std::pair{0, 1000} : std::pair{-5000, 1000}; });
    ASSERT_EQ(tp->getSectorCount(), 1);
    EXPECT_EQ(tp->getSector(0)->SectorIndex(), 0);
    EXPECT_EQ(tp->getSector(0)->EntryInMS(), 3000);

    RyufFieldSectorDef s{1, {{0, 5000}, {10000, -5000}}, "B"};
    EXPECT_TRUE(TyufTransponderData::isInSector(s, RyufFieldPosition{0, -5000}));  // left, bottom edges in
    EXPECT_FALSE(TyufTransponderData::isInSector(s, RyufFieldPosition{10000, 0})); // right edge out
    EXPECT_FALSE(TyufTransponderData::isInSector(s, RyufFieldPosition{5000, 5000})); // top edge out
    RyufCalculatedPosition p;
    p.XinM = 9.9999;
    p.YinM = 4.999;
    EXPECT_TRUE(TyufTransponderData::isInSector(s, p));
}

TEST_F(FieldSectors, MovingStraightIntoTheNextSectorStartsItsRecord)
{
    // Sector index 0 until 3000 ms, then index 1 (adjacent) for the rest.
    run(8000, [](std::int32_t t) { return t <= 3000 ? std::pair{-5000, 1000} : std::pair{5000, 1000}; });
    ASSERT_EQ(tp->getSectorCount(), 2);
    EXPECT_EQ(tp->getSector(0)->SectorIndex(), 0);
    EXPECT_EQ(tp->getSector(1)->SectorIndex(), 1);
    EXPECT_EQ(tp->getSector(1)->EntryInMS(), 3000);
    EXPECT_EQ(tp->getSector(0)->ExitInMS(), 3000);
    EXPECT_EQ(tp->getSector(1)->ExitInMS(), 7000);
}

// Without a track or field sectors there is nothing to find, and the detector's steps move on as
// they do with field sectors, live (the session growing unevenly) and in one run.
TEST(NoTrackNorSectors, TheStepsMoveOnAsWithFieldSectors)
{
    TyufField plain, sectors;
    sectors.SetFieldSectors({{1, {{-10000, 5000}, {0, -5000}}, "A"}, {2, {{0, 5000}, {10000, -5000}}, "B"}});
    LapsDataset none, bare, withSectors;
    bare.field = &plain;
    withSectors.field = &sectors;
    std::vector<std::pair<LapsDataset*, std::unique_ptr<TyufTransponderData>>> runs;
    for (LapsDataset* ds : {&none, &bare, &withSectors}) {
        runs.emplace_back(ds, std::make_unique<TyufTransponderData>(ds, false));
        runs.back().second->SetSpeedFrameInterval(500);
    }
    for (std::int32_t end = 0; end <= 9010; end += 170) {
        for (auto& [ds, tp] : runs) {
            ASSERT_TRUE(tp->appendSample(end, -5000 + end, 1000, 0, 1, 0, 0, 0, 0));
            ds->duration = end;
            tp->updateLapsAndSecorsFiltered();
        }
        for (auto& [ds, tp] : runs)
            ASSERT_EQ(tp->LapsSectorsLastTimeStamp(), runs.back().second->LapsSectorsLastTimeStamp()) << end;
    }
    EXPECT_EQ(runs.back().second->LapsSectorsLastTimeStamp(), 8100); // steps up to below 9010 - 999
    EXPECT_GT(runs.back().second->getSectorCount(), 0);
    for (auto& [ds, tp] : runs) {
        tp->RecalculateLapsAndSectors();
        EXPECT_EQ(tp->LapsSectorsLastTimeStamp(), 8100);
        if (ds != &withSectors) {
            EXPECT_EQ(tp->getSectorCount(), 0);
            EXPECT_EQ(tp->getLapCount(), 0);
        }
    }
}

// ---- records ------------------------------------------------------------------------------------

TEST(LapRecords, LapAndSectorSubRecordsRoundTripAndVersion60SectorsTakeTheirPosition)
{
    LapsDataset ds;
    TyufTransponderData tp(&ds, false);
    TyufLap* lap = tp.AddLap(0);
    tp.AddLap(61234);
    TyufSector* s = tp.AddSector(70000, 2, 1);
    s->SetExitInMS(71000);

    BinaryWriter w;
    lap->writeToStream(w);
    s->writeToStream(w);
    const ByteBuffer bytes = w.take();
    EXPECT_EQ(bytes.size(), 12u + 20u);
    BinaryReader check(bytes);
    for (std::int32_t v : {1, 0, 61234, 1, 1, 2, 70000, 71000})
        EXPECT_EQ(check.i32(), v);

    TyufTransponderData other(&ds, false);
    other.AddLap(0);
    other.AddLap(5);
    BinaryReader r(bytes);
    TyufLap readLap(&other);
    readLap.readFromStream(r, TyufTransponderData::cRecordVersion);
    EXPECT_EQ(readLap.LapNumber(), 1);
    EXPECT_EQ(readLap.ExitInMS(), 61234);
    EXPECT_TRUE(readLap.Initialized());
    auto* readSector = new TyufSector(&other, 0, -1);
    other.LapsAndSectors().AppendSector(std::unique_ptr<TyufSector>(readSector));
    readSector->readFromStream(r, TyufTransponderData::cRecordVersion);
    EXPECT_EQ(readSector->SectorIndex(), 2);
    EXPECT_EQ(readSector->Lap(), other.getLap(1));
    EXPECT_EQ(other.getLap(1)->SectorCount(), 1);

    // Version 60: 16 bytes without the number; the number is the position in the list.
    BinaryWriter w60;
    for (std::int32_t v : {7, 1, 300, 400}) // lap index 7 names no lap
        w60.i32(v);
    const ByteBuffer old = w60.take();
    BinaryReader r60(old);
    auto* s60 = new TyufSector(&other, 0, -1);
    other.LapsAndSectors().AppendSector(std::unique_ptr<TyufSector>(s60));
    s60->readFromStream(r60, cLapsFirstVersion);
    EXPECT_EQ(s60->SectorNr(), 2);
    EXPECT_EQ(s60->LapIndex(), 7);
    EXPECT_EQ(s60->Lap(), nullptr);
    EXPECT_EQ(r60.remaining(), 0u);

    // Below version 60 a lap reads nothing.
    const ByteBuffer nothing;
    BinaryReader none(nothing);
    TyufLap empty(&other);
    empty.readFromStream(none, cLapsFirstVersion - 1);
    EXPECT_EQ(empty.ExitInMS(), -1);
}

} // namespace
} // namespace yuf
