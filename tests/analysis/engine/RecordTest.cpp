// The calculation record: every older layout read (python-written fixtures per version gate),
// the newest written, byte for byte; records cut short or naming a figure this engine does not
// compute leave the calculation as it was.

#include "analysis/accel/AccelActivity.h"
#include "analysis/agility/AgilityCalc.h"
#include "analysis/accel/AccelInfo.h"
#include "analysis/area/CovertArea.h"
#include "analysis/core/RecordValues.h"
#include "analysis/area/HeatmapInfo.h"
#include "analysis/gamespeed/MIPInfo.h"
#include "analysis/impact/AngularVelocity.h"
#include "analysis/impact/ImpactInfo.h"
#include "analysis/power/EnergyConsumption.h"
#include "analysis/power/HMLDistance.h"
#include "analysis/power/MechanicalPower.h"
#include "analysis/engine/Calculation.h"
#include "analysis/equestrian/EquestrianInfo.h"
#include "analysis/heart/HeartInfo.h"
#include "analysis/icehockey/Icehockey.h"
#include "analysis/load/DistanceInfo.h"
#include "analysis/load/ETLInfo.h"
#include "analysis/speed/SpeedInfo.h"
#include "analysis/sprint/Sprints.h"
#include "model/transponder/TransponderData.h"

#include "analysis/support/AnalysisFakes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace yuf {
namespace {

// Byte fixtures are read into fresh calculations through ReadFromStream with the session version
// they were made for, then checked through the figures' getters or by serialising the calculation
// again. The version tests loop over the table below; the remaining tests cover thresholds kept or
// taken over by a read, a record with no figures, and reads that end early. A field missing from
// an older layout is expected to come out as a fixed default, so most expectations are a pair: the
// stored value from the gate onwards, the default below it. The position of a version in this
// table matters too, because OlderExtendedValues derives its expected numbers from the index.
const int cVersions[] = {80,  86,  87,  92,  93,  95,  96,  97,  100, 102, 103, 104, 105, 115, 116, 117, 118, 119, 120,
                         121, 123, 131, 132, 136, 137, 143, 149, 150, 151, 152, 154, 155, 156, 157, 160, 166, 167, 170};

// Reads the whole file as raw bytes: binary mode prevents newline translation, and the stream
// buffer iterator does not skip whitespace. The check is an EXPECT because a gtest ASSERT needs a
// function returning void; a missing file is therefore reported with its path and the test goes on
// with an empty buffer.
ByteBuffer fixture(const std::string& name)
{
    const std::string path = test::sourceDir() + "/tests/analysis/engine/fixtures/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return ByteBuffer(std::istreambuf_iterator<char>(in), {});
}

// There is no version argument: writing has a single layout, whatever layout the calculation was
// read from. That is what lets a record of version 80 be compared with a newest-layout file.
ByteBuffer written(const TyufCalculation& c)
{
    BinaryWriter w;
    c.writeToStream(w);
    return w.take();
}

// The transponder and definition are members so that they outlive the calculations, which get
// their addresses and are local to the test bodies.
struct RecordFixture : ::testing::Test {
    test::FakeTransponder tp;
    test::TestAnalyzeDef def;

    // A calculation of a transponder being read: no definition, no figures.
    std::unique_ptr<TyufCalculation> reading() { return std::make_unique<TyufCalculation>(&tp, nullptr, nullptr, nullptr, true); }
    // The record of a session version read into such a calculation.
    std::unique_ptr<TyufCalculation> readVersion(int v)
    {
        const ByteBuffer record = fixture("record_v" + std::to_string(v) + ".bin");
        auto c = reading();
        BinaryReader r(record);
        c->ReadFromStream(r, v);
        // Reaching the end matters as much as the values: a field read under the wrong gate shifts
        // everything behind it, and leftover bytes reveal that even where the checked values
        // happen to match.
        EXPECT_TRUE(r.atEnd());
        return c;
    }
};

// Each pass needs two files, record_vN.bin as input and record_vN.expect as the same content in
// the newest layout. Adding a version to the table means adding both.
TEST_F(RecordFixture, EveryVersionIsReadAndWrittenInTheNewestLayout)
{
    for (int v : cVersions) {
        SCOPED_TRACE("session version " + std::to_string(v));
        const ByteBuffer record = fixture("record_v" + std::to_string(v) + ".bin");
        auto c = reading();
        BinaryReader r(record);
        c->ReadFromStream(r, v);
        EXPECT_TRUE(r.atEnd()) << r.remaining() << " bytes left";
        // Comparing hex text makes a mismatch show up as readable bytes in the failure message.
        EXPECT_EQ(test::hex(written(*c)), test::hex(fixture("record_v" + std::to_string(v) + ".expect")));

        // Figures as the record holds them, in record order, not initialised.
        ASSERT_NE(c->SpeedInfoAbs(), nullptr);
        // CalcObject indexes follow the order of the figures in the record: sprints first,
        // absolute speed second.
        EXPECT_EQ(c->CalcObject(0), c->Sprints());
        EXPECT_EQ(c->CalcObject(1), c->SpeedInfoAbs());
        EXPECT_EQ(c->SprintActCount(), 1);
        EXPECT_EQ(c->RepeatedSprints(), nullptr) << "bouts are rebuilt, not read";
        EXPECT_EQ(c->SpeedInfoRel() != nullptr, v >= cCalculationRecordVersionWithSpeedRelative);
        EXPECT_EQ(c->DistanceInfo() != nullptr, v >= cCalculationRecordVersionWithDistance);
        EXPECT_EQ(c->SpeedInfoAbs()->Bin(1).Description, QStringLiteral("Schnell \u00e9"));
        // The ten types listed here are expected from every version in the table. The pairs below
        // add one type each once the version reaches its gate, so the comparison also catches a
        // figure that appears too early.
        TyufCalculationTypes types{calcSpeedInfo, calcETLInfo,    calcSprintAct, calcHeartInfo, calcAccelInfo,
                                   calcAccelAct,  calcCovertArea, calcHeatmap,   calcEnergy,    calcIceHockeyActions};
        const std::pair<int, TyufCalculationType> since[] = {
            {cCalculationRecordVersionWithIceHockeyShifts, calcIceHockeyShifts},
            {cCalculationRecordVersionWithImpacts, calcImpact},
            {cCalculationRecordVersionWithMechanicalPower, calcMechanicalPower},
            {cCalculationRecordVersionWithEquestrian, calcGallops},
            {cCalculationRecordVersionWithHMLDistance, calcHMLDistance},
            {cCalculationRecordVersionWithAngularVelocity, calcAngularVelocity},
            {cCalculationRecordVersionWithDistance, calcDistance},
            {cCalculationRecordVersionWithGameSpeed, calcGameSpeedDistanceInfo}};
        for (const auto& [from, type] : since)
            if (v >= from)
                types.include(type);
        EXPECT_EQ(c->CalculationTypes(), types);
        EXPECT_EQ(c->TransponderID(), 7) << "from the transponder, not the record";
        // Fixtures from 100 on carry U+263A in the name, a character outside Latin-1, while the
        // older ones stay with a letter that Latin-1 has. Both must survive the read unchanged.
        EXPECT_EQ(c->GameName(), v < 100 ? QStringLiteral("Spiel \u00c4") : QStringLiteral("Spiel \u00c4 \u263a"));
        // A record without stored thresholds cannot tell which limits its figures were computed
        // with, so reading one marks the calculation for recalculation.
        EXPECT_EQ(c->RecalculationNeeded(), v < cCalculationRecordVersionWithThresholds);
        EXPECT_EQ(c->SpeedZone(), zoneBoth);
        EXPECT_EQ(c->StartTimeInMS(), 1025);
    }
}

// Checks single fields inside the figures, each against the gate that introduced it. The values
// are distinctive numbers such as 4321 or 1234.567, so a neighbouring field read in its place
// would not pass.
TEST_F(RecordFixture, FigureFieldsByVersion)
{
    for (int v : cVersions) {
        SCOPED_TRACE("session version " + std::to_string(v));
        const ByteBuffer record = fixture("record_v" + std::to_string(v) + ".bin");
        auto c = reading();
        BinaryReader r(record);
        c->ReadFromStream(r, v);
        ASSERT_NE(c->HeartInfo(), nullptr);
        // Below its gate the field is absent from the record and must read as 0, not as bytes of
        // the following field.
        EXPECT_EQ(c->HeartInfo()->HITimeInMS(), v >= cCalculationRecordVersionWithHighIntensityHeartTime ? 4321 : 0);
        EXPECT_EQ(c->HeartInfo()->Bin(1).Description, QStringLiteral("Hoch \u00fc"));
        ASSERT_NE(c->AccelInfo(), nullptr);
        EXPECT_EQ(c->AccelInfo()->DecelBinCount(), 1);
        const TyufAccelActivity& actions = *c->AccelAct();
        // The count is fatal because entries 0 and 1 are accessed next. Entry 0 proves the minimum
        // speed and entry 1 the cumulated distance, so the stride from one action to the next is
        // covered too.
        ASSERT_EQ(actions.AccelerationCount(), 2);
        EXPECT_EQ(actions.Acceleration(0).MinSpeed, v >= cCalculationRecordVersionWithActionMinSpeed ? 2.25 : 0.0);
        EXPECT_EQ(actions.Acceleration(1).CumDistAtStart, v >= cCalculationRecordVersionWithActionCumulatedDistance ? 241.0 : 0.0);
        EXPECT_EQ(actions.Deceleration(0).EffectiveTime, v >= cCalculationRecordVersionWithActionOnFieldTimes ? 787 : 0);

        const TyufSprints& sprints = *c->Sprints();
        ASSERT_EQ(sprints.SprintCount(), 2);
        EXPECT_FALSE(sprints.SprintRunning()) << "a read object can be stepped further";
        // The checks alternate between the two sprints. A field of the wrong width in the first
        // would displace the second, so values from both are needed to pin the layout of one
        // sprint.
        const RSprintBin first = sprints.Sprint(0), second = sprints.Sprint(1);
        EXPECT_EQ(first.StartPosXinM, v >= cCalculationRecordVersionWithSprintStartPosition ? -12.5 : 0.0);
        EXPECT_EQ(first.CumDistanceStartInM, v >= cCalculationRecordVersionWithSprintCumulatedDistance ? 1234.567 : 0.0);
        EXPECT_EQ(first.DurationPossessionInMS, v >= cCalculationRecordVersionWithSprintPossession ? 1500 : 0);
        // possession codes 3 and 2 before 132, a Boolean from 132; none before 121
        EXPECT_EQ(first.StartPossession, v >= cCalculationRecordVersionWithSprintPossession);
        // False in every layout: below the possession gate it is the default, and before 132 the
        // stored code 2 must not be taken for true just because it is not zero. Code 3 is the one
        // that counts as possession.
        EXPECT_FALSE(second.StartPossession);
        EXPECT_EQ(second.DirectionRAD, v >= cCalculationRecordVersionWithSprintEndAndDirection ? 0.5 : 0.0);
        EXPECT_EQ(first.PlayDirection, v >= cCalculationRecordVersionWithSprintZones ? pldRightToLeft : pldNone);
        EXPECT_EQ(second.EndFieldZone, v >= cCalculationRecordVersionWithSprintZones ? 11 : 0);
        EXPECT_EQ(second.EffectiveTime, v >= cCalculationRecordVersionWithSprintOnFieldTimes ? 3989 : 0);
        EXPECT_EQ(second.SprintCategory, 3);

        const TyufCovertArea& area = *c->CovertArea();
        EXPECT_EQ(area.SquareMeters(), 1234.0);
        EXPECT_EQ(area.MaxTimeInSquare(), 60000);
        EXPECT_EQ(area.MaxYPosInMM(), 35000);
        const TyufHeatmapInfo& map = *c->Heatmap();
        ASSERT_EQ(map.XResolution(), 3);
        EXPECT_EQ(map.Sector(2, 1), 30010);
        const TyufEnergyConsumption& energy = *c->EnergyInfo();
        ASSERT_EQ(energy.PowerBinCount(), 2);
        EXPECT_EQ(energy.PowerBin(1).Description, QStringLiteral("Hoch \u00df"));
        EXPECT_EQ(energy.PowerBin(0).CumEnergyInJ_kg, 200000.25);
        EXPECT_EQ(energy.LastBin(), 1) << "a stored last zone reads as it is";
        EXPECT_EQ(energy.TotalTimeInMS(), 45000);
        EXPECT_EQ(c->Impacts() != nullptr, v >= cCalculationRecordVersionWithImpacts);
        // Impact fields are looked at only where the figure exists; below the gate the null check
        // above is the whole expectation.
        if (v >= cCalculationRecordVersionWithImpacts) {
            ASSERT_EQ(c->Impacts()->Count(), 2);
            EXPECT_EQ(c->Impacts()->GetImpact(1).Category, 2);
            EXPECT_EQ(c->Impacts()->GetImpact(1).EndTimeInMS, 1250);
        }
        EXPECT_EQ(c->MechanicalPower() != nullptr, v >= cCalculationRecordVersionWithMechanicalPower);
        if (v >= cCalculationRecordVersionWithMechanicalPower) {
            EXPECT_EQ(c->MechanicalPower()->TotalTimeDecelInMS(), 3900);
        }
        // Distance and times have separate gates. A record between the two has the figure with
        // 76543 mm but reports 0 for both times.
        ASSERT_EQ(c->HMLDistance() != nullptr, v >= cCalculationRecordVersionWithHMLDistance);
        if (v >= cCalculationRecordVersionWithHMLDistance) {
            EXPECT_EQ(c->HMLDistance()->TotalDistanceInMM(), 76543);
            EXPECT_EQ(c->HMLDistance()->TotalTimeInMS(), v >= cCalculationRecordVersionWithHMLDTimes ? 23000 : 0);
            EXPECT_EQ(c->HMLDistance()->InvalideTime(), v >= cCalculationRecordVersionWithHMLDTimes ? 120 : 0);
        }
        EXPECT_EQ(c->AngularVelocity() != nullptr, v >= cCalculationRecordVersionWithAngularVelocity);
        if (v >= cCalculationRecordVersionWithAngularVelocity) {
            EXPECT_EQ(c->AngularVelocity()->ValueRight(), 412.25);
        }
        // The result values are stored but the live distances are not, so after a read MIPInfo can
        // exist while MIPDistanceInfo is null.
        ASSERT_EQ(c->MIPInfo() != nullptr, v >= cCalculationRecordVersionWithGameSpeed);
        EXPECT_EQ(c->MIPDistanceInfo(), nullptr) << "the live distances are not stored";
        if (v >= cCalculationRecordVersionWithGameSpeed) {
            const TyufMIPInfo& mip = *c->MIPInfo();
            EXPECT_EQ(mip.GameSpeedResultDistance().PeakOutput(), 95.5);
            EXPECT_TRUE(mip.GameSpeedResultDistance().ReferenceValuesLoaded());
            EXPECT_EQ(mip.GameSpeedResultHID().GetValues(9), 5.0);
            // The acceleration and deceleration result has a later gate than the figure itself. In
            // between, it exists with a stamina of 0.0 and its reference values not loaded, while
            // the distance result is already complete.
            EXPECT_EQ(mip.GameSpeedResultAccelDecel().Stamina(), v >= cCalculationRecordVersionWithAccelDecelGameSpeed ? 91.25 : 0.0);
            EXPECT_EQ(mip.GameSpeedResultAccelDecel().ReferenceValuesLoaded(), v >= cCalculationRecordVersionWithAccelDecelGameSpeed);
        }
    }
}

// Exercises the conversion of stored floating-point totals at the edges of double: a negative, a
// huge, a subnormal and an infinite value. Exact comparison is intended, since all of them have to
// arrive without rounding.
TEST_F(RecordFixture, OlderExtendedValues)
{
    // The fixtures cycle through 0.5, -1.25, 1e300, 2^-1070 and infinity per version.
    const double special[] = {0.5, -1.25, 1e300, std::ldexp(1.0, -1070), INFINITY};
    // The index k picks the value, not the version number. For 170, k is 37: the ETL total is
    // special[2] = 1e300, the distance special[3] = 2^-1070, and the two mechanical totals
    // special[0] = 0.5 and special[1] = -1.25. Inserting a version in the middle of the table
    // shifts the expectation for every later fixture.
    for (std::size_t k = 0; k < std::size(cVersions); ++k) {
        const int v = cVersions[k];
        const ByteBuffer record = fixture("record_v" + std::to_string(v) + ".bin");
        auto c = reading();
        BinaryReader r(record);
        c->ReadFromStream(r, v);
        EXPECT_EQ(c->ETLInfo()->TotalValue(), special[k % 5]) << v;
        if (v >= cCalculationRecordVersionWithDistance) {
            EXPECT_EQ(c->DistanceInfo()->TotalDistanceInMM(), special[(k + 1) % 5]) << v;
        }
        if (v >= cCalculationRecordVersionWithMechanicalPower) {
            EXPECT_EQ(c->MechanicalPower()->TotalValueAccel(), special[(k + 3) % 5]) << v;
            EXPECT_EQ(c->MechanicalPower()->TotalValueDecel(), special[(k + 4) % 5]) << v;
        }
    }
}

TEST_F(RecordFixture, AgainstTheReadersCalculation)
{
    // Below 150 the thresholds stay those the calculation had; from 150 the record's.
    auto c = std::make_unique<TyufCalculation>(&tp, nullptr, &def, nullptr, false);
    // A value set by hand, so that the 777 seen after the read proves the threshold was kept.
    c->SetThreshold(&RyufCalculationThresholds::AccelMinSpeedTimeMS, 777);
    // Cleared first, so that the flag found set after the read of 149 can only come from that
    // read.
    c->SetRecalculationNeeded(false);
    // Must be a copy: the calculation is about to be read into, and a reference would follow its
    // changes.
    const RyufCalculationThresholds before = c->Thresholds();
    ByteBuffer record = fixture("record_v149.bin");
    BinaryReader r149(record);
    c->ReadFromStream(r149, 149);
    EXPECT_EQ(c->Thresholds().AccelMinSpeedTimeMS, 777);
    EXPECT_EQ(c->Thresholds().MaxValidSpeed, before.MaxValidSpeed);
    EXPECT_TRUE(c->RecalculationNeeded());

    record = fixture("record_v151.bin");
    BinaryReader r151(record);
    // Read into the same calculation, which now carries the 777 and a set flag. Both have to give
    // way to the record: the minimum time becomes 300 and the flag is cleared.
    c->ReadFromStream(r151, 151);
    // A 151 record does not supply this threshold itself, so the reader fills it from the speed
    // time it does hold.
    EXPECT_EQ(c->Thresholds().AccelMinAccelTimeMS, 300) << "copied from AccelMinSpeedTimeMS";
    EXPECT_EQ(c->Thresholds().MaxValidAccel, 9.5);
    EXPECT_FALSE(c->RecalculationNeeded());
}

TEST_F(RecordFixture, ACalculationWithoutFiguresRoundTrips)
{
    auto c = std::make_unique<TyufCalculation>(&tp, nullptr, nullptr, nullptr, false);
    c->SetRecalculationNeeded(false);
    // An ID other than zero, so the later check shows that the front of the record is read back
    // too; the byte comparison covers just its end.
    c->SetCalculationID(9);
    const ByteBuffer bytes = written(*c);
    // the sprint count, 10 presence bytes, the agility block (3, 0), 8 presence bytes, the flag
    const std::size_t tail = 4 + 10 + 8 + 8 + 1;
    // Guards the iterator arithmetic below, which would otherwise step in front of the buffer.
    ASSERT_GT(bytes.size(), tail);
    const ByteBuffer end(bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end());
    EXPECT_EQ(test::hex(end), test::hex(test::unhex("00000000 00000000000000000000 03000000 00000000 "
                                                    "0000000000000000 00")));
    auto back = reading();
    BinaryReader r(bytes);
    back->ReadFromStream(r, TyufTransponderData::cRecordVersion);
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(back->CalcObjectCount(), 0);
    EXPECT_EQ(back->CalculationID(), 9);
    EXPECT_FALSE(back->RecalculationNeeded());
    // Writing again must give identical bytes, which also covers the fields without a check of
    // their own.
    EXPECT_EQ(written(*back), bytes);
}

// A read has to be all or nothing: whatever was parsed before the data ran out must not reach the
// calculation.
TEST_F(RecordFixture, AFailedReadLeavesTheCalculationAsItWas)
{
    auto c = std::make_unique<TyufCalculation>(&tp, nullptr, &def, nullptr, false);
    // Gives the calculation figures and state of its own; an empty one could not show that a
    // failed read had wiped something.
    c->ProcessTimeFrame(0, false);
    const ByteBuffer before = written(*c);
    for (int v : {87, 137, 150, 160, 170}) {
        const ByteBuffer record = fixture("record_v" + std::to_string(v) + ".bin");
        // Tries every proper prefix, from no bytes at all to one byte short. The full length is
        // left out because that read would succeed and replace the state. A field added as an
        // optional tail would break this, as the shortest cut would no longer throw.
        for (std::size_t n = 0; n < record.size(); ++n) {
            BinaryReader r(record.data(), n);
            ASSERT_THROW(c->ReadFromStream(r, v), EStreamError) << v << " cut at " << n;
        }
        // One comparison per version is enough to notice lasting damage, since all the cuts work
        // on the same calculation and a change made by an early one stays in it.
        EXPECT_EQ(written(*c), before) << v;
    }
    EXPECT_EQ(c->CalcObjectCount(), 15) << "the figures it had";
}

TEST_F(RecordFixture, IceHockeySectionsByVersion)
{
    for (int v : cVersions) {
        SCOPED_TRACE("session version " + std::to_string(v));
        auto c = readVersion(v);
        // The cast gives null both for an absent figure and for one of another type, so the
        // assertion covers the two cases.
        auto* actions = dynamic_cast<TyufIcehockeyActions*>(c->Figure(fkIceHockeyActions));
        ASSERT_NE(actions, nullptr);
        ASSERT_EQ(actions->ActionCount(), 2);
        const RyufIcehockeyAction a = actions->GetIcehockeyAction(1);
        EXPECT_EQ(a.StartTimeInMS, 5100);
        EXPECT_EQ(a.ActionCategory, 3);
        EXPECT_EQ(a.InitClockRunning, true) << "older actions: the clock ran";
        // Action 0 was stored with the clock stopped. Records older than that field report it as
        // running, which is why the expectation is true below the gate and false from it.
        EXPECT_EQ(actions->GetIcehockeyAction(0).InitClockRunning, v < cCalculationRecordVersionWithIceHockeyActionClock);
        EXPECT_EQ(a.EffectiveTime, v < cCalculationRecordVersionWithIceHockeyActionClock ? 1200 : 1099) << "older: the whole action";
        // Three stages for one field: without clock data it is the whole action, 1200; with clock
        // data but no on-field time it falls back to the effective time, 1099; once stored it is
        // 1200 again, now from the record.
        EXPECT_EQ(a.OnFieldTime, v < cCalculationRecordVersionWithIceHockeyActionClock ? 1200 : v < cCalculationRecordVersionWithIceHockeyActionOnField ? 1099 : 1200) << "older: the effective time";
        auto* shifts = dynamic_cast<TyufIcehockeyShifts*>(c->Figure(fkIceHockeyShifts));
        ASSERT_EQ(shifts != nullptr, v >= cCalculationRecordVersionWithIceHockeyShifts);
        // Null has just been confirmed as right for this version, so there is nothing more to
        // check.
        if (!shifts)
            continue;
        ASSERT_EQ(shifts->ShiftCount(), 3);
        EXPECT_EQ(shifts->Shift(2).Direction, ihdPenalty);
        // The end is not stored but computed: 61000 + 90000 = 151000 ms.
        EXPECT_EQ(shifts->Shift(1).EndTimeMS, 61000 + 90000) << "begin + absolute duration";
        EXPECT_EQ(shifts->Shift(2).GameTimeInMS, 1120000);
    }
}

TEST_F(RecordFixture, EquestrianItemsByVersion)
{
    for (int v : cVersions) {
        SCOPED_TRACE("session version " + std::to_string(v));
        auto c = readVersion(v);
        auto* items = dynamic_cast<TyufEquestrianInfo*>(c->Figure(fkEquestrian));
        ASSERT_EQ(items != nullptr, v >= cCalculationRecordVersionWithEquestrian);
        if (!items)
            continue;
        ASSERT_EQ(items->Count(), 4);
        EXPECT_EQ(items->Data(2).EndTimeInMS, 2900);
        // Item 3 was stored as an ignored, too short gallop. Records without the item kind cannot
        // express that, so it comes back as an ordinary one and its impact as 0.0; with the kind,
        // a stored 3125 becomes 3.125.
        EXPECT_EQ(items->Data(3).Type(), v < cCalculationRecordVersionWithGallopItemKind ? imtGallop : imtIgnoredGallopToShort2) << "older: all strides";
        EXPECT_EQ(items->Data(3).MaxImpact, v < cCalculationRecordVersionWithGallopItemKind ? 0.0 : 3.125) << "stored in thousandths";
        EXPECT_EQ(items->Data(2).DistanceToJumpMM, v < cCalculationRecordVersionWithGallopDistanceToJump ? 0 : 1432);
    }
}

TEST_F(RecordFixture, AgilityRunsAreReadWithTheBlocksVersion)
{
    for (int v : cVersions) {
        SCOPED_TRACE("session version " + std::to_string(v));
        auto c = readVersion(v);
        TyufAgilityInfo& agility = *c->AgilityInfo();
        // The agility container is there for every version and is merely empty below the gate,
        // hence a count instead of a null check.
        ASSERT_EQ(agility.Count(), v >= cCalculationRecordVersionWithAgility ? 2 : 0);
        if (v < cCalculationRecordVersionWithAgility)
            continue;
        EXPECT_EQ(agility.Item(1)->FinishedTestCount(), 0);
        ASSERT_EQ(agility.Item(0)->FinishedTestCount(), 2);
        EXPECT_EQ(agility.Item(0)->AgilityDef(), nullptr) << "no dataset to find definition 12 in";
        const TyufAgilityTest* run = agility.Item(0)->Finished(1);
        EXPECT_EQ(run->State(), agsFinished);
        EXPECT_EQ(run->Number, 2);
        EXPECT_EQ(run->EntryInMS(), 31234);
        // 31234 + 8766 = 40000 ms, one millisecond after the second crossing at 39999.
        EXPECT_EQ(run->GetExitInMS(), 31234 + 8766);
        // The gap has two ends: from 96 up to and including 119 the block has no such field and
        // 0.0 is expected, while records on either side of that range do carry -5.5.
        EXPECT_EQ(run->MaxDecel, v >= 96 && v < 120 ? 0.0 : -5.5) << "block version 2 stores none";
        ASSERT_EQ(run->CrossingCount(), 2);
        EXPECT_EQ(run->Crossing(1)->CrossingInMS, 39999);
        EXPECT_EQ(run->Crossing(1)->DistanceM, 21.0);
        EXPECT_EQ(run->Crossing(1)->Line(), nullptr);
        std::int32_t at = 0;
        // The loop has no bound of its own. It ends because the count asserted above guarantees an
        // agility item among the figures.
        while (c->CalcObject(at)->Kind() != fkAgility)
            ++at;
        EXPECT_EQ(c->CalcObject(at - 1)->Kind(), fkEnergy) << "the agility calculations follow the energy";
        // The two agility items must be adjacent and in stored order, since writing the record
        // again depends on the order of the figures.
        EXPECT_EQ(c->CalcObject(at + 1), agility.Item(1));
    }
}

} // namespace
} // namespace yuf
