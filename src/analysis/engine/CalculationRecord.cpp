// The calculation record: identity, range, thresholds and the sections of every figure object, as
// the transponder record and the desktop-client transponder message carry them. Written in the
// newest layout; every older session version is read.

#include "analysis/engine/Calculation.h"

#include "analysis/agility/AgilityCalc.h"
#include "analysis/core/RecordValues.h"

#include "shared/stream/StreamStrings.h"
#include "shared/types/ModelInterfaces.h"

#include <string>

namespace yuf {

namespace {

// The agility block's own stream version (written; implied before it was stored).
constexpr std::int32_t cAgilityStreamVersion = 3;

// The figure sections after the sprints, in record order: figure, first version, its type.
struct RecordSlot {
    // Serves as the index into FFigures when writing and as the argument to newFigure when
    // reading.
    TyufFigureKind kind;
    // 0 marks a section whose presence flag is read from a record of whatever version. With a
    // later version, older records hold no flag for the figure, so no byte may be read for it.
    std::int32_t fromVersion;
    // Goes into the calculation's type set when a section is read. Both speed figures share
    // calcSpeedInfo, so the set alone does not tell which of the two is present.
    TyufCalculationType type;
};
// This order is the stream layout: writeToStream and ReadFromStream both walk the table, and
// nothing in the stream names a figure. Moving an entry would make stored records read one
// figure's bytes as another's.
constexpr RecordSlot cSlotsBeforeAgility[] = {
  {fkSpeedAbsolute, 0, calcSpeedInfo},
  {fkSpeedRelative, cCalculationRecordVersionWithSpeedRelative, calcSpeedInfo},
  {fkHeartRate, 0, calcHeartInfo},
  {fkAccelZones, 0, calcAccelInfo},
  {fkAccelActions, 0, calcAccelAct},
  {fkIceHockeyActions, 0, calcIceHockeyActions},
  {fkETL, 0, calcETLInfo},
  {fkCoveredArea, 0, calcCovertArea},
  {fkHeatmap, 0, calcHeatmap},
  {fkEnergy, 0, calcEnergy}};
// The recalculation flag follows directly after these sections. A figure appended here therefore
// needs a first version of its own, or older records would have that flag taken for the new
// figure's presence flag.
constexpr RecordSlot cSlotsAfterAgility[] = {
  {fkIceHockeyShifts, cCalculationRecordVersionWithIceHockeyShifts, calcIceHockeyShifts},
  {fkImpacts, cCalculationRecordVersionWithImpacts, calcImpact},
  {fkMechanicalPower, cCalculationRecordVersionWithMechanicalPower, calcMechanicalPower},
  {fkHMLDistance, cCalculationRecordVersionWithHMLDistance, calcHMLDistance},
  {fkEquestrian, cCalculationRecordVersionWithEquestrian, calcGallops},
  {fkAngularVelocity, cCalculationRecordVersionWithAngularVelocity, calcAngularVelocity},
  {fkDistance, cCalculationRecordVersionWithDistance, calcDistance},
  {fkGameSpeed, cCalculationRecordVersionWithGameSpeed, calcGameSpeedDistanceInfo}};

// Ends the read when newFigure has no object for a kind. The record puts no length before a
// section, so an unknown one cannot be stepped over to reach the next.
[[noreturn]] void unreadable(TyufFigureKind kind)
{
    throw EStreamError(std::string("Calculation record: it holds a section of the figure \"") +
                       FigureKindName(kind) + "\", which this version of the analysis cannot read");
}

} // namespace

// ---- writing ----------------------------------------------------------------------------------------------

void TyufCalculation::writeToStream(BinaryWriter& w) const
{
    // The fields below go out unconditionally, in the order ReadFromStream takes them. The
    // record's version is not written here; the reader receives it as a parameter, so the caller
    // has to keep it with the data.
    const RyufCalculationThresholds& th = FThresholds;
    w.i32(FCalculationID);
    w.boolean(FBadData);
    w.boolean(FBadHB);
    w.i32(FAnalyseID);
    w.i32(FExerciseID);
    writeStringToStream(w, FGameName);
    w.i32(FGroupID);
    writeStringToStream(w, FTeamName);
    w.i32(FPartID);
    writeStringToStream(w, FPartName);
    w.i32(FEndTimeInMS);
    w.i32(FStartTimeInMS);
    w.i32(FFatigueTimeFrameInMS);
    w.i32(FTimeFrameInMS);
    // The three zone classes take one signed byte each, so their enum values have to stay within
    // -128 to 127.
    w.i8(FSpeedZoneClass);
    w.i8(FHeartRateZoneClass);
    w.i8(FAccelZoneClass);
    w.f64(FECCRF);
    w.boolean(FHROnly1Min);
    w.i32(FHRTimeBeforeEndInMS);
    w.i32(FHRTimeAfterEndInMS);
    // the threshold block
    w.f64(th.MaxValidAccel);
    w.f64(th.MaxValidSpeed);
    w.boolean(th.SprintShowInvalid);
    w.f64(th.AccelMinAccel);
    w.f64(th.SprintMaxStandingSpeed);
    w.i32(th.SprintMinStandingTimeMS);
    w.i32(th.AccelMinSpeedTimeMS);
    w.i32(th.AccelMinAccelTimeMS);
    w.i32(th.SprintMinSprintTimeMS);
    w.f64(th.AccelMinSpeed);
    w.f64(th.MaxValidAccel); // the layout holds it twice
    w.f64(th.SprintMinSprintSpeed);
    w.f64(th.IcehockeyActionMinSpeed);
    w.i32(th.IcehockeyActionMinAccelTime);
    w.f64(th.IcehockeyActionMinDeltaSpeed);
    w.i32(th.IcehockeyActionMaxTime);
    w.f64(th.IcehockeyActionMinAccel);
    w.i32(th.IcehockeyActionMinTime);
    w.f64(th.IcehockeyActionMinDecel);
    w.i32(th.GallopMinThresholdMS);
    w.i32(th.GallopMinDurationMS);
    w.f64(th.GallopMinImpact);
    w.i32(th.GallopMinDistObstacleMM);
    w.f64(th.HMLDistMinAccel);
    w.f64(th.HMLDistMinSpeed);
    w.boolean(th.SplitAccelAndDecel);
    w.i32(th.IcehockeyShiftsTransitionDistanceOut);
    w.i32(th.IcehockeyShiftsTransitionDistanceIn);
    w.i32(th.IcehockeyShiftsTransitionTime);
    w.f64(th.SprintMinHIDSpeed);
    w.boolean(th.SplitDecelBins);
    // Stored as four bytes, unlike the zone classes; the reader takes an i32 back.
    w.i32(static_cast<std::int32_t>(th.HeatmapResolution));

    // The reader takes exactly this many sprint sections, so FSprintCount has to equal the number
    // of fkSprints objects in FCalcObjects. One too many or too few would shift everything after
    // them.
    w.i32(FSprintCount);
    for (const FigureSlot& s : FCalcObjects)
        if (s.object->Kind() == fkSprints)
            s.object->writeToStream(w);

    // Writes one flag, then the figure if there is one. An absent figure still costs its flag,
    // because the reader expects one for each slot of its version. The lookup by kind allows one
    // object per kind, which is why the sprints are written by the loop above instead.
    const auto section = [this, &w](TyufFigureKind kind) {
        const TyufCalculationObject* object = FFigures[kind];
        w.boolean(object != nullptr);
        if (object)
            object->writeToStream(w);
    };
    for (const RecordSlot& slot : cSlotsBeforeAgility)
        section(slot.kind);
    // The agility sections carry no presence flags. The block starts with its version and a count,
    // and a calculation without agility writes a count of 0.
    w.i32(cAgilityStreamVersion);
    w.i32(FAgilityInfo->Count());
    for (std::int32_t i = 0; i < FAgilityInfo->Count(); ++i)
        FAgilityInfo->Item(i)->writeToStream(w);
    for (const RecordSlot& slot : cSlotsAfterAgility)
        section(slot.kind);
    w.boolean(FRecalculationNeeded);
}

// ---- reading ----------------------------------------------------------------------------------------------

void TyufCalculation::ReadFromStream(BinaryReader& r, std::int32_t v)
{
    // Everything is read aside and taken over only when the whole record was read.
    std::int32_t calculationID = FCalculationID;
    // Fields that an older layout lacks start from the present members, so reading such a record
    // leaves them as they were.
    bool badData = FBadData;
    bool badHB = FBadHB;
    std::int32_t analyseID = FAnalyseID;
    // The copy keeps the current thresholds when the record is older than the threshold block.
    RyufCalculationThresholds th = FThresholds;

    calculationID = r.i32();
    if (v >= cCalculationRecordVersionWithBadData)
        badData = r.boolean();
    if (v >= cCalculationRecordVersionWithBadHB)
        badHB = r.boolean();
    // The analysis ID came with the same version as the bad-data flag but lies behind the
    // heart-beat flag, so the two checks cannot be merged.
    if (v >= cCalculationRecordVersionWithBadData)
        analyseID = r.i32();
    const std::int32_t exerciseID = r.i32();
    QString gameName = readStringFromStream(r);
    const std::int32_t groupID = r.i32();
    QString teamName = readStringFromStream(r);
    const std::int32_t partID = r.i32();
    QString partName = readStringFromStream(r);
    const std::int32_t endTime = r.i32();
    const std::int32_t startTime = r.i32();
    const std::int32_t fatigueTimeFrame = r.i32();
    const std::int32_t timeFrame = r.i32();
    const auto speedZone = static_cast<TyufZoneClass>(r.i8());
    const auto heartRateZone = static_cast<TyufZoneClass>(r.i8());
    const auto accelZone = static_cast<TyufZoneClass>(r.i8());
    // Older layouts have one unused byte here. It must be consumed, or the double that follows
    // would be read one byte too early.
    if (v < cCalculationRecordVersionWithoutSpareByte)
        r.i8();
    const double eccrf = r.f64();
    const bool hrOnly1Min = r.boolean();
    const std::int32_t hrBefore = r.i32();
    const std::int32_t hrAfter = r.i32();
    if (v >= cCalculationRecordVersionWithThresholds) {
        th.MaxValidAccel = r.f64();
        th.MaxValidSpeed = r.f64();
        th.SprintShowInvalid = r.boolean();
        th.AccelMinAccel = r.f64();
        th.SprintMaxStandingSpeed = r.f64();
        th.SprintMinStandingTimeMS = r.i32();
        th.AccelMinSpeedTimeMS = r.i32();
        // Older records hold one time for both limits. With 500 just read into
        // AccelMinSpeedTimeMS, AccelMinAccelTimeMS becomes 500 too and no bytes are consumed, so
        // this has to stay behind the line above.
        th.AccelMinAccelTimeMS = v >= cCalculationRecordVersionWithAccelMinAccelTime ? r.i32() : th.AccelMinSpeedTimeMS;
        th.SprintMinSprintTimeMS = r.i32();
        th.AccelMinSpeed = r.f64();
        r.f64(); // the second copy of MaxValidAccel
        th.SprintMinSprintSpeed = r.f64();
        th.IcehockeyActionMinSpeed = r.f64();
        th.IcehockeyActionMinAccelTime = r.i32();
        th.IcehockeyActionMinDeltaSpeed = r.f64();
        th.IcehockeyActionMaxTime = r.i32();
        th.IcehockeyActionMinAccel = r.f64();
        th.IcehockeyActionMinTime = r.i32();
        th.IcehockeyActionMinDecel = r.f64();
        th.GallopMinThresholdMS = r.i32();
        th.GallopMinDurationMS = r.i32();
        th.GallopMinImpact = r.f64();
        th.GallopMinDistObstacleMM = r.i32();
        th.HMLDistMinAccel = r.f64();
        th.HMLDistMinSpeed = r.f64();
        th.SplitAccelAndDecel = r.boolean();
        th.IcehockeyShiftsTransitionDistanceOut = r.i32();
        th.IcehockeyShiftsTransitionDistanceIn = r.i32();
        th.IcehockeyShiftsTransitionTime = r.i32();
        th.SprintMinHIDSpeed = r.f64();
        th.SplitDecelBins = r.boolean();
        th.HeatmapResolution = static_cast<TyufHeatmapResolution>(r.i32());
    }

    // These locals own the new figures until the takeover. If a read throws, they are released and
    // the members assigned at the end keep their old values.
    std::vector<FigureSlot> figures;
    TyufCalculationTypes types;
    // Expects the presence flag or the sprint count to be consumed already, and the reader to
    // stand on the figure's first byte.
    const auto readSection = [&](TyufFigureKind kind, TyufCalculationType type) {
        std::unique_ptr<TyufCalculationObject> object = newFigure(kind);
        if (!object)
            unreadable(kind);
        object->ReadFromStream(r, v);
        types.include(type);
        FigureSlot slot;
        slot.object = std::move(object);
        figures.push_back(std::move(slot));
    };

    const std::int32_t sprintCount = r.i32();
    // Zero is valid and leaves calcSprintAct out of the type set. A negative count would pass the
    // loop unnoticed and end up in FSprintCount.
    if (sprintCount < 0)
        throw EStreamError("Calculation record: negative number of sprint sections");
    for (std::int32_t i = 0; i < sprintCount; ++i)
        readSection(fkSprints, calcSprintAct);
    // The version test has to come first: its short circuit keeps the flag from being read where
    // the layout has none. A record older than the relative speed figure goes from the absolute
    // speed section straight to the heart-rate flag.
    for (const RecordSlot& slot : cSlotsBeforeAgility)
        if (v >= slot.fromVersion && r.boolean())
            readSection(slot.kind, slot.type);
    // Built even when the record has no agility block, since writeToStream uses FAgilityInfo
    // without a null check.
    auto agility = std::make_shared<TyufAgilityInfo>(this);
    agility->SetCanAccessDatabase(FCanAccessDatabase);
    if (v >= cCalculationRecordVersionWithAgility) {
        // The sections are read with the block's own version, taken as one byte.
        const std::int32_t agilityVersion =
          v >= cCalculationRecordVersionWithAgilityStreamVersion ? static_cast<std::uint8_t>(r.i32() & 0xFF) : cAgilityStreamVersion;
        const std::int32_t agilityCount = r.count32(4, "agility sections");
        for (std::int32_t i = 0; i < agilityCount; ++i) {
            FigureSlot slot;
            // The new calc is shared: the agility object hands out the pointer, and the figure
            // slot keeps it as well.
            std::shared_ptr<TyufAgilityCalc> calc = agility->Add(0, nullptr);
            calc->ReadFromStream(r, agilityVersion);
            slot.object = std::move(calc);
            figures.push_back(std::move(slot));
        }
    }
    for (const RecordSlot& slot : cSlotsAfterAgility)
        if (v >= slot.fromVersion && r.boolean())
            readSection(slot.kind, slot.type);
    // A record from before the threshold block has no such flag and is marked for recalculation.
    const bool recalculationNeeded = v >= cCalculationRecordVersionWithThresholds ? r.boolean() : true;

    // The whole record was read: take it over.
    if (FTransponder)
        FTPid = FTransponder->GetTPid();
    clearFigures();
    FAgilityDefs = nullptr;
    FAgilityInfo = std::move(agility);
    FCalcObjects = std::move(figures);
    // Has to follow the replacement of FCalcObjects, because the index must point at the new
    // objects and not at those just cleared.
    rebuildFigureIndex();
    // Equals the number of sprint slots just read, which is what writeToStream relies on.
    FSprintCount = sprintCount;
    FCalculationTypes = types;
    FCalculationID = calculationID;
    FBadData = badData;
    FBadHB = badHB;
    FAnalyseID = analyseID;
    StoreExerciseID(exerciseID);
    FGameName = std::move(gameName);
    StoreGroupID(groupID);
    FTeamName = std::move(teamName);
    FPartID = partID;
    FPartName = std::move(partName);
    FEndTimeInMS = endTime;
    FStartTimeInMS = startTime;
    FFatigueTimeFrameInMS = fatigueTimeFrame;
    FTimeFrameInMS = timeFrame;
    FSpeedZoneClass = speedZone;
    FHeartRateZoneClass = heartRateZone;
    FAccelZoneClass = accelZone;
    FECCRF = eccrf;
    FHROnly1Min = hrOnly1Min;
    FHRTimeBeforeEndInMS = hrBefore;
    FHRTimeAfterEndInMS = hrAfter;
    FThresholds = th;
    FRecalculationNeeded = recalculationNeeded;
}

} // namespace yuf
