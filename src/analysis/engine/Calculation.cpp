/*
 * Steps through a time range, derives one set of values per step from the transponder and hands it
 * to a list of figures, which do the actual analysis. FCalcObjects holds the figures in the order
 * they are created, initialised, stepped and finalised; FFigures is an index to the first figure
 * of each kind. The usual order is create, CreateCalcObjects, InitCalcObjects, then Execute, which
 * calls ProcessTimeFrame per step and Finalize at the end. A figure that throws is noted in its
 * slot and reported later, so it does not keep the others from getting the step.
 */
#include "analysis/engine/Calculation.h"

#include "analysis/accel/AccelActivity.h"
#include "analysis/agility/AgilityCalc.h"
#include "analysis/accel/AccelInfo.h"
#include "analysis/area/CovertArea.h"
#include "analysis/area/HeatmapInfo.h"
#include "analysis/equestrian/EquestrianInfo.h"
#include "analysis/gamespeed/MIPDistanceInfo.h"
#include "analysis/gamespeed/MIPInfo.h"
#include "analysis/heart/HeartInfo.h"
#include "analysis/icehockey/Icehockey.h"
#include "analysis/impact/AngularVelocity.h"
#include "analysis/impact/BiomechanicalLoad.h"
#include "analysis/impact/ImpactInfo.h"
#include "analysis/load/DistanceInfo.h"
#include "analysis/load/ETLInfo.h"
#include "analysis/power/EnergyConsumption.h"
#include "analysis/power/HMLDistance.h"
#include "analysis/power/MechanicalPower.h"
#include "analysis/speed/SpeedInfo.h"
#include "analysis/sprint/RepeatedSprints.h"
#include "analysis/sprint/Sprints.h"
#include "model/seams/GroupServices.h"
#include "model/seams/NullCalculation.h"
#include "model/transponder/TransponderData.h"
#include "shared/thread/CrashReport.h"
#include "shared/types/MathSupport.h"
#include "shared/types/ModelInterfaces.h"

#include <exception>

namespace yuf {

namespace {

// The stand-ins of the figures that are always present (they hold no state).
TyufNullFigures& standIns()
{
    // One set, built on first use, serves all calculations.
    static TyufNullFigures figures;
    return figures;
}

// Heart rate lags behind the positions in a live recording.
constexpr std::int32_t cLiveHeartRateDelayInMS = 5000;
// Window of the FIFA speed, ms either side.
constexpr std::int32_t cFifaSpeedFrameInMS = 950;
// Acceleration figures need this step (ms) or a finer one.
constexpr std::int32_t cAccelerationTimeFrame = 10;
// Transponders with more IMU channels than this get the joint-load figures.
constexpr std::int32_t cJointLoadMinIMUValues = 12;

} // namespace

// ---- creation -----------------------------------------------------------------------------------------

TyufCalculation::TyufCalculation(IyufTransponderData* aTransponder, std::shared_ptr<IyufCalculationSource> aSource,
                                 IyufdbAnalyzeDef* aAnalDef, TyufCheckIsCanceled aCheckIsCanceled,
                                 bool aDoNotInitializeObjects)
{
    create(aTransponder, std::move(aSource), aAnalDef, std::move(aCheckIsCanceled));
    // Must come after create, which sets it to false. While it is true, the game-speed figures may
    // be added later, as soon as the transponder's reference has values.
    FFollowsDefinition = true;
    if (!aDoNotInitializeObjects) {
        CreateCalcObjects();
        InitCalcObjects();
    }
}

TyufCalculation::TyufCalculation(IyufTransponderData* aTransponder, std::shared_ptr<IyufCalculationSource> aSource,
                                 IyufdbAnalyzeDef* aAnalDef, TyufCheckIsCanceled aCheckIsCanceled,
                                 TyufCalculationTypes aCalculationTypes, std::int32_t aStartTimeInMS,
                                 std::int32_t aEndTimeInMS, std::int32_t aGameID, const QString& aGameName,
                                 std::int32_t aPartID, const QString& aPartName, std::int32_t aTeamID,
                                 const QString& aTeamName, bool aBadData, bool aBadHB,
                                 IyufdbAgilityDefinitions* aAgilityDefs, const TyufCalculationSumParts* aSumParts)
{
    create(aTransponder, std::move(aSource), aAnalDef, std::move(aCheckIsCanceled));
    // Replaces whatever create took from the dataset: this constructor uses only the definitions
    // it is given, and nullptr means no agility figures from definitions.
    FAgilityDefs = aAgilityDefs;
    // Without parts the list is empty, and Execute then walks the single range from start to end.
    FSumParts = aSumParts ? *aSumParts : TyufCalculationSumParts{};
    FRecalculationNeeded = true;
    FCanAccessDatabase = true;
    SetBadData(aBadData);
    SetBadHB(aBadHB);
    FCalculationTypes = aCalculationTypes;
    TyufCalculationCore::SetStartTimeInMS(aStartTimeInMS);
    TyufCalculationCore::SetEndTimeInMS(aEndTimeInMS);
    SetExerciseID(aGameID);
    FGameName = aGameName;
    FPartID = aPartID;
    FPartName = aPartName;
    SetGroupID(aTeamID);
    FTeamName = aTeamName;
    // Types, range, game, part and group are set by now, so the figures find them when they are
    // constructed and initialised. FFollowsDefinition stays false here: the caller's set of types
    // is not extended by a game-speed reference.
    CreateCalcObjects();
    InitCalcObjects();
}

TyufCalculation::~TyufCalculation()
{
    // Catches failures that Finalize has not reported, for instance when a failing step ended
    // Execute early.
    reportFailures();
}

// Brings the object to a state without figures, for the constructors and for RecreateCalcObjects.
// It creates none itself; the callers do that once they have made their own settings.
void TyufCalculation::create(IyufTransponderData* aTransponder, std::shared_ptr<IyufCalculationSource> aSource,
                             IyufdbAnalyzeDef* aAnalDef, TyufCheckIsCanceled aCheckIsCanceled)
{
    FAgilityDefs = nullptr;
    FSprintCount = 0;
    clearFigures();
    FAgilityInfo = std::make_shared<TyufAgilityInfo>(this);
    InitCalculation(aTransponder, std::move(aSource), aAnalDef, std::move(aCheckIsCanceled));
    FFollowsDefinition = false;
    TyufTransponderData* own = aTransponder ? aTransponder->GetTransponderObject() : nullptr;
    FGameSpeedReference = own ? own->GameSpeedReference() : nullptr;
    // Remembers the generation seen at the start, so that only a later change makes a step or
    // Finalize look at the reference again.
    FGameSpeedReferenceSeen = FGameSpeedReference ? FGameSpeedReference->Generation() : 0;
    // The agility info was made anew above and has to be told the current setting.
    FAgilityInfo->SetCanAccessDatabase(FCanAccessDatabase);
    // Agility calculations follow the dataset's agility definitions.
    if (FDataset && aAnalDef) {
        if (IyufdbAgilityDefinitions* defs = FDataset->AgilityDefs(); defs && defs->Count() != FAgilityInfo->Count())
            FAgilityDefs = defs;
    }
}

// Only constructs the figure. The result may be nullptr, which callers have to check, and the
// figure takes part in the calculation only once it is in FCalcObjects.
std::unique_ptr<TyufCalculationObject> TyufCalculation::newFigure(TyufFigureKind aKind)
{
    switch (aKind) {
    case fkSpeedAbsolute: return std::make_unique<TyufSpeedInfo>(this, zoneAbsolute);
    case fkSpeedRelative: return std::make_unique<TyufSpeedInfo>(this, zoneRelative);
    case fkETL: return std::make_unique<TyufETLInfo>(this);
    case fkDistance: return std::make_unique<TyufDistanceInfo>(this);
    case fkHeartRate: return std::make_unique<TyufHeartInfo>(this);
    case fkAccelZones: return std::make_unique<TyufAccelInfo>(this);
    case fkAccelActions: return std::make_unique<TyufAccelActivity>(this);
    case fkSprints: return std::make_unique<TyufSprints>(this);
    // Takes the sprint figure registered at this moment, so the sprints must be added to the list
    // before this kind is created.
    case fkRepeatedSprints: return std::make_unique<TyufRepeatedSprints>(this, Sprints());
    case fkEnergy: return std::make_unique<TyufEnergyConsumption>(this);
    case fkMechanicalPower: return std::make_unique<TyufMechanicalPower>(this);
    case fkHMLDistance: return std::make_unique<TyufHMLDistance>(this);
    case fkHeatmap: return std::make_unique<TyufHeatmapInfo>(this);
    case fkCoveredArea: return std::make_unique<TyufCovertArea>(this);
    case fkImpacts: return std::make_unique<TyufImpactInfo>(this);
    case fkAngularVelocity: return std::make_unique<TyufAngularVelocity>(this);
    case fkIceHockeyActions: return std::make_unique<TyufIcehockeyActions>(this);
    case fkIceHockeyShifts: return std::make_unique<TyufIcehockeyShifts>(this);
    case fkEquestrian: return std::make_unique<TyufEquestrianInfo>(this);
    case fkGameSpeed: return std::make_unique<TyufMIPInfo>(this);
    case fkGameSpeedDistance: return std::make_unique<TyufMIPDistanceInfo>(this);
    default: return nullptr; // a figure of a family this engine does not compute yet
    }
}

// Does nothing when the kind is present, which lets CreateCalcObjects run again on a calculation
// with figures and add just the missing ones.
void TyufCalculation::ensureFigure(TyufFigureKind aKind)
{
    if (FFigures[aKind])
        return;
    if (auto object = newFigure(aKind))
        AddCalcObject(std::move(object));
}

std::int32_t TyufCalculation::AddCalcObject(std::unique_ptr<TyufCalculationObject> anObject)
{
    const TyufFigureKind kind = anObject->Kind();
    FigureSlot slot;
    slot.object = std::move(anObject);
    // Only the first figure of a kind enters the index; further ones are reached by walking the
    // list, as Sprint does. The raw pointer stays valid when the vector grows, because the slot
    // moves but the figure it owns does not.
    if (!FFigures[kind])
        FFigures[kind] = slot.object.get();
    FCalcObjects.push_back(std::move(slot));
    FRecalculationNeeded = true;
    return static_cast<std::int32_t>(FCalcObjects.size()) - 1;
}

// Adds the figures that the calculation types, the speed zone class, the IMU channels and the
// agility definitions call for. Figures already present are kept, even if their type is no longer
// in the set. The order of the calls here becomes the order in which the figures get each step.
void TyufCalculation::CreateCalcObjects()
{
    const TyufCalculationTypes t = FCalculationTypes;
    if (t.contains(calcSpeedInfo)) {
        // zoneBoth satisfies both conditions and so creates two speed figures.
        if (FSpeedZoneClass == zoneAbsolute || FSpeedZoneClass == zoneBoth)
            ensureFigure(fkSpeedAbsolute);
        if (FSpeedZoneClass == zoneRelative || FSpeedZoneClass == zoneBoth)
            ensureFigure(fkSpeedRelative);
    }
    const std::pair<TyufCalculationType, TyufFigureKind> inOrder[] = {
      {calcHeartInfo, fkHeartRate},        {calcAccelInfo, fkAccelZones},   {calcETLInfo, fkETL},
      {calcMechanicalPower, fkMechanicalPower}, {calcHMLDistance, fkHMLDistance},
      {calcAngularVelocity, fkAngularVelocity}, {calcDistance, fkDistance}, {calcCovertArea, fkCoveredArea},
      {calcHeatmap, fkHeatmap},            {calcEnergy, fkEnergy}};
    for (const auto& [type, kind] : inOrder)
        if (t.contains(type))
            ensureFigure(kind);
    // FSprintCount goes back to 0 only in create, so a second call adds no second sprint figure.
    // The repeated sprints follow directly, since they are built on the sprint figure just added.
    if (t.contains(calcSprintAct) && FSprintCount != 1) {
        if (auto sprints = newFigure(fkSprints)) {
            FSprintCount = 1;
            AddCalcObject(std::move(sprints));
            ensureFigure(fkRepeatedSprints);
        }
    }
    const std::pair<TyufCalculationType, TyufFigureKind> rest[] = {
      {calcAccelAct, fkAccelActions},       {calcIceHockeyActions, fkIceHockeyActions},
      {calcIceHockeyShifts, fkIceHockeyShifts}, {calcImpact, fkImpacts}, {calcGallops, fkEquestrian},
      {calcGameSpeedDistanceInfo, fkGameSpeed}, {calcGameSpeedDistanceInfo, fkGameSpeedDistance}};
    for (const auto& [type, kind] : rest)
        if (t.contains(type))
            ensureFigure(kind);
    // 12 channels are enough. JointLoad(0) being present means an earlier call has added the
    // joints already. They are added in joint order, and JointLoad later finds a joint by counting
    // them in that order.
    if (FDataset && FDataset->IMUValuesCount() >= cJointLoadMinIMUValues && !JointLoad(0))
        for (std::int32_t joint = 0; joint < TyufBiomechanicalLoadQuantification::cJointCount; ++joint) {
            auto load = std::make_unique<TyufBiomechanicalLoadQuantification>(this);
            load->SetIndexes(TyufBiomechanicalLoadQuantification::JointChannels(joint));
            AddCalcObject(std::move(load));
        }
    if (FAgilityDefs && FAgilityInfo->Count() != FAgilityDefs->Count()) {
        // The slots go first, then the info's own entries, so that no agility figure of the old
        // definitions is stepped beside the new ones.
        dropAgilityFigures();
        FAgilityInfo->Clear();
        for (std::int32_t i = 0, n = FAgilityDefs->Count(); i < n; ++i) {
            IyufdbAgilityDefinition* d = FAgilityDefs->GetDefinition(i);
            TyufdbAgilityDef* def = d ? d->GetAgilityDefinitionObject() : nullptr;
            if (!def)
                continue;
            // Agility figures do not pass through AddCalcObject, because Add returns a pointer
            // that the slot shares instead of taking over sole ownership. The kind index is
            // therefore brought up to date once after the loop.
            FigureSlot slot;
            slot.object = FAgilityInfo->Add(def->AgilityID(), def);
            FCalcObjects.push_back(std::move(slot));
            FRecalculationNeeded = true;
        }
        rebuildFigureIndex();
    }
}

void TyufCalculation::dropFigure(const TyufCalculationObject* anObject)
{
    std::erase_if(FCalcObjects, [anObject](const FigureSlot& s) { return s.object.get() == anObject; });
    // The index may point at the erased figure. After the rebuild, the next figure of the same
    // kind, if there is one, takes its place.
    rebuildFigureIndex();
}

void TyufCalculation::dropAgilityFigures()
{
    // The failure counts are kept in the slots and would be lost with them.
    reportFailures();
    std::erase_if(FCalcObjects, [](const FigureSlot& s) { return s.object->Kind() == fkAgility; });
    rebuildFigureIndex();
}

void TyufCalculation::SetCanAccessDatabase(bool value)
{
    FCanAccessDatabase = value;
    FAgilityInfo->SetCanAccessDatabase(value);
}

void TyufCalculation::InitCalcObjects()
{
    for (FigureSlot& s : FCalcObjects)
        s.object->Init();
}

// Switches to a fixed set of types. Missing figures are added, and then the whole list is
// initialised again, including figures that were there before.
void TyufCalculation::ChangeInitCalcObjects(TyufCalculationTypes aTypes)
{
    FFollowsDefinition = false;
    FCalculationTypes = aTypes;
    CreateCalcObjects();
    InitCalcObjects();
}

void TyufCalculation::RecreateCalcObjects(IyufdbAnalyzeDef* aAnalDef)
{
    // Local copies are moved into create, so FDataset and FCheckIsCanceled are not emptied while
    // the same values are being set again.
    std::shared_ptr<IyufCalculationSource> source = FDataset;
    TyufCheckIsCanceled cancel = FCheckIsCanceled;
    create(FTransponder, std::move(source), aAnalDef, std::move(cancel));
    FFollowsDefinition = true;
    CreateCalcObjects();
    InitCalcObjects();
}

void TyufCalculation::AddGameSpeedInfo()
{
    FCalculationTypes.include(calcGameSpeedDistanceInfo);
    ensureFigure(fkGameSpeed);
    ensureFigure(fkGameSpeedDistance);
    // Only these two are initialised, because this can happen in the middle of a range, when the
    // other figures already hold results that another Init could discard.
    for (TyufFigureKind kind : {fkGameSpeed, fkGameSpeedDistance})
        if (FFigures[kind])
            FFigures[kind]->Init();
}

// Starts the agility test anew when its id is already known, otherwise adds it. A definition
// without a definition object is ignored.
void TyufCalculation::AddAgility(IyufdbAgilityDefinition* aDefinition)
{
    TyufdbAgilityDef* def = aDefinition ? aDefinition->GetAgilityDefinitionObject() : nullptr;
    if (!def)
        return;
    bool matched = false;
    // Goes on after a match, so that each calculation with this id is finalised and started again.
    // One whose Init fails leaves the step list.
    for (std::int32_t i = 0; i < FAgilityInfo->Count(); ++i) {
        TyufAgilityCalc* calc = FAgilityInfo->Item(i);
        if (calc->GetAgilityID() != def->AgilityID())
            continue;
        matched = true;
        calc->Finalize();
        if (!calc->Init())
            dropFigure(calc);
    }
    if (matched)
        return;
    std::shared_ptr<TyufAgilityCalc> calc = FAgilityInfo->Add(def->AgilityID(), def);
    // Initialised before it gets a slot: a calculation that cannot start is taken out of the info
    // again and never receives a step.
    if (calc->Init()) {
        FigureSlot slot;
        slot.object = calc;
        FCalcObjects.push_back(std::move(slot));
        rebuildFigureIndex();
        FRecalculationNeeded = true;
    } else {
        FAgilityInfo->Delete(calc.get());
    }
}

// Takes the first calculation with this id out of the step list and then finalises it; an unknown
// id changes nothing.
void TyufCalculation::RemoveAgility(std::int32_t anAgilityID)
{
    for (std::int32_t i = 0; i < FAgilityInfo->Count(); ++i) {
        TyufAgilityCalc* calc = FAgilityInfo->Item(i);
        if (calc->GetAgilityID() == anAgilityID) {
            dropFigure(calc);
            calc->Finalize();
            return;
        }
    }
}

void TyufCalculation::clearFigures()
{
    // Must precede the clearing, since the reports are built from the slots. The index is emptied
    // along with the list because it holds plain pointers to figures the slots own.
    reportFailures();
    FCalcObjects.clear();
    FFigures.fill(nullptr);
}

void TyufCalculation::rebuildFigureIndex()
{
    FFigures.fill(nullptr);
    for (FigureSlot& s : FCalcObjects) {
        const TyufFigureKind kind = s.object->Kind();
        // Same rule as in AddCalcObject: the earliest figure in the list represents its kind.
        if (!FFigures[kind])
            FFigures[kind] = s.object.get();
    }
}

TyufCalculationObject* TyufCalculation::CalcObject(std::int32_t anIndex) const
{
    if (anIndex < 0 || anIndex >= CalcObjectCount())
        return nullptr;
    return FCalcObjects[static_cast<std::size_t>(anIndex)].object.get();
}

TyufSpeedInfo* TyufCalculation::SpeedInfoAbs() const
{
    // The cast is not checked, so a figure that reports this kind must be a TyufSpeedInfo. The
    // same holds for the other accessors here that use static_cast.
    return static_cast<TyufSpeedInfo*>(FFigures[fkSpeedAbsolute]);
}

TyufSpeedInfo* TyufCalculation::SpeedInfoRel() const
{
    return static_cast<TyufSpeedInfo*>(FFigures[fkSpeedRelative]);
}

TyufSpeedInfo* TyufCalculation::SpeedInfoDef() const
{
    // The relative figure is chosen only for the relative class. With zoneBoth, or when no
    // relative figure exists, the absolute one is returned, which may itself be nullptr.
    if (FSpeedZoneClass == zoneRelative && SpeedInfoRel())
        return SpeedInfoRel();
    return SpeedInfoAbs();
}

TyufETLInfo* TyufCalculation::ETLInfo() const
{
    return static_cast<TyufETLInfo*>(FFigures[fkETL]);
}

TyufDistanceInfo* TyufCalculation::DistanceInfo() const
{
    return static_cast<TyufDistanceInfo*>(FFigures[fkDistance]);
}

TyufHeartInfo* TyufCalculation::HeartInfo() const { return static_cast<TyufHeartInfo*>(FFigures[fkHeartRate]); }
TyufAccelInfo* TyufCalculation::AccelInfo() const { return static_cast<TyufAccelInfo*>(FFigures[fkAccelZones]); }
TyufAccelActivity* TyufCalculation::AccelAct() const
{
    return static_cast<TyufAccelActivity*>(FFigures[fkAccelActions]);
}
TyufSprints* TyufCalculation::Sprints() const { return static_cast<TyufSprints*>(FFigures[fkSprints]); }

TyufSprints* TyufCalculation::Sprint(std::int32_t anIndex) const
{
    std::int32_t k = 0;
    // The counter moves only on sprint figures, because the kind is tested first. Index 1
    // therefore means the second sprint figure wherever it stands in the list; a negative or too
    // large index gives nullptr.
    for (const FigureSlot& s : FCalcObjects)
        if (s.object->Kind() == fkSprints && k++ == anIndex)
            return static_cast<TyufSprints*>(s.object.get());
    return nullptr;
}

TyufRepeatedSprints* TyufCalculation::RepeatedSprints() const
{
    return static_cast<TyufRepeatedSprints*>(FFigures[fkRepeatedSprints]);
}

// From here on the casts are checked: a missing figure, or one of another class under this kind,
// gives nullptr.
TyufEnergyConsumption* TyufCalculation::EnergyInfo() const { return dynamic_cast<TyufEnergyConsumption*>(FFigures[fkEnergy]); }
TyufMechanicalPower* TyufCalculation::MechanicalPower() const
{
    return dynamic_cast<TyufMechanicalPower*>(FFigures[fkMechanicalPower]);
}
TyufHMLDistance* TyufCalculation::HMLDistance() const { return dynamic_cast<TyufHMLDistance*>(FFigures[fkHMLDistance]); }
TyufHeatmapInfo* TyufCalculation::Heatmap() const { return dynamic_cast<TyufHeatmapInfo*>(FFigures[fkHeatmap]); }
TyufCovertArea* TyufCalculation::CovertArea() const { return dynamic_cast<TyufCovertArea*>(FFigures[fkCoveredArea]); }
TyufImpactInfo* TyufCalculation::Impacts() const { return dynamic_cast<TyufImpactInfo*>(FFigures[fkImpacts]); }
TyufAngularVelocity* TyufCalculation::AngularVelocity() const
{
    return dynamic_cast<TyufAngularVelocity*>(FFigures[fkAngularVelocity]);
}
TyufMIPInfo* TyufCalculation::MIPInfo() const { return dynamic_cast<TyufMIPInfo*>(FFigures[fkGameSpeed]); }
TyufMIPDistanceInfo* TyufCalculation::MIPDistanceInfo() const
{
    return dynamic_cast<TyufMIPDistanceInfo*>(FFigures[fkGameSpeedDistance]);
}

TyufBiomechanicalLoadQuantification* TyufCalculation::JointLoad(std::int32_t aJoint) const
{
    // Counts only the joint-load figures, so aJoint is the position among them and not in the
    // whole list.
    std::int32_t k = 0;
    for (const FigureSlot& s : FCalcObjects)
        if (auto* load = dynamic_cast<TyufBiomechanicalLoadQuantification*>(s.object.get()); load && k++ == aJoint)
            return load;
    return nullptr;
}

void TyufCalculation::adoptGameSpeedReference()
{
    const TyufGameSpeedReference::RAnswer answer = FGameSpeedReference->Answer();
    // Takes the generation that came with the answer instead of asking again: a change made in
    // between still differs from it and is noticed at the next check. It is remembered even when
    // there are no values yet, which avoids asking at every step.
    FGameSpeedReferenceSeen = answer.Generation;
    if (answer.Values && FFollowsDefinition && (!FCalculationTypes.contains(calcGameSpeedDistanceInfo) || !MIPInfo()))
        AddGameSpeedInfo();
}

// ---- one step ------------------------------------------------------------------------------------------

bool TyufCalculation::ProcessTimeFrame(std::int32_t t, bool aIsLive)
{
    // Gathers the values of one moment once, so that all figures work on the same numbers, then
    // passes them on through FParam. The result is false if any figure threw during this step.
    IyufTransponderData* tp = FTransponder;
    if (!tp)
        return false;
    // Done before the loop over the figures, because adopting the reference may append to
    // FCalcObjects and invalidate a running iteration.
    if (FGameSpeedReference && FGameSpeedReference->Generation() != FGameSpeedReferenceSeen)
        adoptGameSpeedReference();

    bool onField = false;
    double speed = 0, fifaSpeed = 0, distance = 0, acceleration = 0, impact = 0;
    // With bad position data the step still reaches the figures, but off the field and with speed,
    // distance, acceleration and impact at 0. FLastPosition then keeps its earlier value, and the
    // heart rate is judged separately by FBadHB.
    if (!FBadData) {
        FLastPosition = tp->calcPosition(t);
        onField = tp->isOnField(FLastPosition);
        FLastPosition.OnField = onField;
        const bool sensorSpeed = tp->GetUseSensorSpeed();
        if (onField || sensorSpeed) {
            bool valid = false;
            if (sensorSpeed) {
                speed = tp->calcSpeed(t, valid, 0);
                // With sensor speed, a valid speed counts as being on the field, whatever the
                // position says. FLastPosition.OnField keeps the answer from the position, so the
                // two flags in FParam can differ.
                onField = valid;
                if (valid) {
                    fifaSpeed = tp->calcSpeed(t, cFifaSpeedFrameInMS);
                    acceleration = tp->calcAcceleration(t);
                }
            } else {
                // Analysis type 0 takes the speed from calcSpeedNoMax. A speed above the threshold
                // then puts the step off the field, unless invalid sprints are to be shown; the
                // speed itself is still passed on.
                speed = FAnlType != 0 ? tp->calcSpeed(t, valid, 0) : tp->calcSpeedNoMax(t, valid, 0);
                if (speed > FThresholds.MaxValidSpeed && !FThresholds.SprintShowInvalid)
                    onField = false;
                fifaSpeed = tp->calcSpeed(t, valid, cFifaSpeedFrameInMS);
                acceleration = tp->calcAcceleration(t);
            }
            // Metres per second times milliseconds gives millimetres: 5 m/s over a step of 10 ms
            // is 50 mm.
            distance = onField ? speed * FTimeFrameInMS : 0.0;
        }
        if (FCalculationTypes.contains(calcImpact) || FCalculationTypes.contains(calcGallops))
            impact = tp->calcLowPassGrav(t);
    }
    FLastSpeed = speed;
    FLastAcceleration = acceleration;
    // In a live recording the value is taken 5 s back: the step at 60000 ms asks for the heart
    // rate at 55000 ms.
    FLastHeartbeat = FBadHB || !FCalculationTypes.contains(calcHeartInfo)
                   ? 0.0
                   : tp->calcHeartbeat(aIsLive ? t - cLiveHeartRateDelayInMS : t, false);

    // Possession and play direction (soccer only).
    TyufPlayDirection playDirection = pldNone;
    bool teamHasPossession = false;
    // Sports without this information, and calculations without a dataset, keep these defaults:
    // the ball counts as in play and the clock as running.
    bool ballAlive = true;
    bool clockIsRunning = true;
    if (IyufCalculationSource* ds = FDataset.get()) {
        if (ds->SportType() == sportSoccer) {
            const bool external = ds->DataSource() == dscTracab;
            std::int32_t teamInPossession = 0;
            std::int32_t possession = 0;
            if (external) {
                ballAlive = ds->BallAliveExtern(t) != 0;
                teamInPossession = ds->BallPossTeamExtern(t);
            } else {
                possession = ds->BallPossesion(t);
            }
            // Both ends of the game count as inside. Outside it, or without a game or group, there
            // is no play direction and no possession, even if the dataset names a team.
            if (FGame && FTeam && FGame->GetBeginTimeInMS() <= t && t <= FGame->GetEndTimeInMS()) {
                playDirection = FTeam->CurrentPlayDirection(t);
                if (external) {
                    teamHasPossession = FTeam->GetGroupID() == teamInPossession;
                } else {
                    TyufGroup* first = FGame->GetTeam(0);
                    const bool isFirstTeam = first && FTeam->GetGroupObject() == first;
                    // Codes 1 and 3 belong to the game's first team, 2 and 4 to the other. A group
                    // that is not the first team is treated as the second; any other code means no
                    // possession.
                    teamHasPossession = isFirstTeam ? possession == 1 || possession == 3
                                                    : possession == 2 || possession == 4;
                }
            }
        }
        if (ds->SportType() == sportIceHockey && ds->DatasetType() == 1 && ds->HasClockData()) {
            clockIsRunning = ds->ClockIsRunning(t);
            // When there is a shift figure, its answer replaces the field test made from the
            // position. This has to happen before FParam is filled, since both the flag and the
            // position are copied there.
            if (IyufIcehockeyShifts* shifts = GetIcehockeyShifts()) {
                onField = shifts->OnIce(t, FLastPosition.XinM, FLastPosition.YinM);
                FLastPosition.OnField = onField;
            }
        }
    }

    TyufCalculationParam& p = FParam;
    p.TimeInMS = t;
    p.TimeFrameInMS = FTimeFrameInMS;
    p.OnField = onField;
    p.Pos = FLastPosition;
    p.Distance = distance;
    p.Speed = speed;
    p.FifaSpeed = fifaSpeed;
    p.Acceleration = acceleration;
    p.Heartbeat = FLastHeartbeat;
    p.Impact = impact;
    p.TeamHasPossession = teamHasPossession;
    p.PlayDirection = playDirection;
    p.BallAlive = ballAlive;
    p.ClockIsRunning = clockIsRunning;

    bool result = true;
    // Each figure has its own try block, so those after a failing one still get this step. Because
    // the list order is kept, the repeated sprints are stepped after the sprints they use.
    for (FigureSlot& s : FCalcObjects) {
        try {
            s.object->ProcessTimeFrame(p);
        } catch (const std::exception& e) {
            failed(s, t, QString::fromUtf8(e.what()));
            result = false;
        } catch (...) {
            failed(s, t, QStringLiteral("unknown error"));
            result = false;
        }
    }
    return result;
}

// ---- a range ------------------------------------------------------------------------------------------

bool TyufCalculation::Execute(std::int32_t aTimeFrame)
{
    // Finalize clears this flag, so a finished calculation is not stepped twice; adding a figure
    // sets it again.
    if (!FRecalculationNeeded)
        return true;
    if (!FTransponder)
        return false;
    FTimeFrameInMS = aTimeFrame;
    // A step of 100 ms is cut to 10 ms when acceleration figures are wanted, and this applies to
    // all figures of the calculation. A finer step such as 5 ms is kept.
    if (aTimeFrame > cAccelerationTimeFrame &&
        (FCalculationTypes.contains(calcAccelInfo) || FCalculationTypes.contains(calcAccelAct)))
        FTimeFrameInMS = cAccelerationTimeFrame;
    const std::int32_t step = FTimeFrameInMS;
    if (step <= 0)
        return false; // a step of 0 would never advance

    // Puts the steps on multiples of the step length. With a step of 10, a begin of 1234 starts at
    // 1230 and one of 1237 at 1240, so the first step can lie slightly before the range.
    const auto firstStep = [step](std::int32_t begin) {
        return static_cast<std::int32_t>(Round(static_cast<double>(begin) / step) * step);
    };
    bool result = true;
    if (FSumParts.empty()) {
        // The 64-bit counter cannot overflow when the end is close to the largest 32-bit time. The
        // end itself is not stepped. A failed step ends the loop without Finalize, so the
        // calculation still counts as needing to run.
        for (std::int64_t t = firstStep(FStartTimeInMS); t < FEndTimeInMS && !IsCanceled() && result; t += step)
            result = ProcessTimeFrame(static_cast<std::int32_t>(t), false);
        if (result)
            Finalize();
        // Cancelling is not a failure: the result stays true, but Finalize returns at once and
        // FRecalculationNeeded remains set.
        return result;
    }
    // The parts are stepped one after the other into the same figures, leaving out the time
    // between them. Finalize runs after each part, so the figures must be able to continue after
    // it. Once a step has failed or the task is cancelled, the remaining parts are passed over.
    for (const RyufCalculationPartSpan& part : FSumParts) {
        for (std::int64_t t = firstStep(part.BeginTimeInMS); t < part.EndTimeInMS && !IsCanceled() && result; t += step)
            result = ProcessTimeFrame(static_cast<std::int32_t>(t), false);
        if (result)
            Finalize();
    }
    return result;
}

void TyufCalculation::Finalize()
{
    if (IsCanceled())
        return;
    // A reference that changed after the last step is still taken up here, before the loop, so
    // that the new figures are finalised with the rest.
    if (FGameSpeedReference && FGameSpeedReference->Generation() != FGameSpeedReferenceSeen)
        adoptGameSpeedReference();
    for (FigureSlot& s : FCalcObjects) {
        try {
            s.object->Finalize();
        } catch (const std::exception& e) {
            // A figure that fails here is noted under the end of the range. The others are still
            // finalised, and the calculation counts as done.
            failed(s, FEndTimeInMS, QString::fromUtf8(e.what()));
        }
    }
    FRecalculationNeeded = false;
    reportFailures();
}

// ---- failing figures -------------------------------------------------------------------------------------

void TyufCalculation::failed(FigureSlot& aSlot, std::int32_t aTimeInMS, const QString& aMessage)
{
    // Keeps the first message and the first and last time, so a figure failing at every step costs
    // one report instead of thousands. Failures at 1000, 1010 and 1020 ms become 3 steps between
    // 1000 and 1020 ms with the message from 1000.
    if (aSlot.failures++ == 0) {
        aSlot.firstFailureInMS = aTimeInMS;
        aSlot.firstMessage = aMessage;
    }
    aSlot.lastFailureInMS = aTimeInMS;
}

void TyufCalculation::reportFailures()
{
    for (FigureSlot& s : FCalcObjects) {
        if (s.failures == 0)
            continue;
        const QString report =
          QStringLiteral("TyufCalculation.ProcessTimeFrame: the figure \"%1\" of transponder %2 failed in %3 step(s) "
                         "between %4 ms and %5 ms: %6")
            .arg(QString::fromLatin1(FigureKindName(s.object->Kind())))
            .arg(FTPid)
            .arg(s.failures)
            .arg(s.firstFailureInMS)
            .arg(s.lastFailureInMS)
            .arg(s.firstMessage);
        // Reset before the report is sent, so the same failures are not reported again by a later
        // call, even if sending throws.
        s.failures = 0;
        s.firstMessage.clear();
        // The destructor comes through here too, and an exception leaving a destructor would end
        // the program.
        try {
            if (FCrashReport)
                FCrashReport(report);
            else
                silentCrashReport(report);
        } catch (...) {
            // a report that cannot be written is lost; the calculation goes on
        }
    }
}

// ---- the transponder store's view ----------------------------------------------------------------------

template <typename I>
I* TyufCalculation::figureAs(TyufFigureKind aKind) const
{
    // Goes from the figure's base class to the interface the transponder store knows. The result
    // is nullptr when the figure is missing or does not implement that interface.
    return dynamic_cast<I*>(FFigures[aKind]);
}

IyufEnergyFigure* TyufCalculation::FEnergy()
{
    IyufEnergyFigure* f = figureAs<IyufEnergyFigure>(fkEnergy);
    return f ? f : &standIns().energy;
}

IyufHMLDistanceFigure* TyufCalculation::FHMLDistance()
{
    IyufHMLDistanceFigure* f = figureAs<IyufHMLDistanceFigure>(fkHMLDistance);
    return f ? f : &standIns().hml;
}

IyufMIPDistInfo* TyufCalculation::FMIPDistInfo() { return figureAs<IyufMIPDistInfo>(fkGameSpeedDistance); }
IyufSprints* TyufCalculation::GetSprintAct() { return figureAs<IyufSprints>(fkSprints); }
IyufAccelActivity* TyufCalculation::GetAccelActivity() { return figureAs<IyufAccelActivity>(fkAccelActions); }
IyufIcehockeyShifts* TyufCalculation::GetIcehockeyShifts() { return figureAs<IyufIcehockeyShifts>(fkIceHockeyShifts); }
IyufImpactInfo* TyufCalculation::FImpacts() { return figureAs<IyufImpactInfo>(fkImpacts); }
IyufEquestrianInfo* TyufCalculation::FEquestrianInfo() { return figureAs<IyufEquestrianInfo>(fkEquestrian); }
IyufMIPInfo* TyufCalculation::FMIPInfo() { return figureAs<IyufMIPInfo>(fkGameSpeed); }

IyufAccelFigure* TyufCalculation::GetAccelInfo()
{
    IyufAccelFigure* f = figureAs<IyufAccelFigure>(fkAccelZones);
    return f ? f : &standIns().accel;
}

IyufDistanceFigure* TyufCalculation::GetDistanceInfo()
{
    IyufDistanceFigure* f = DistanceInfo();
    return f ? f : &standIns().distance;
}

IyufHeartFigure* TyufCalculation::GetHeartInfo()
{
    IyufHeartFigure* f = figureAs<IyufHeartFigure>(fkHeartRate);
    return f ? f : &standIns().heart;
}

IyufSpeedFigure* TyufCalculation::GetSpeedInfoDef()
{
    IyufSpeedFigure* f = SpeedInfoDef();
    return f ? f : &standIns().speed;
}

// Unlike GetSpeedInfoDef, these two return nullptr when their figure was not created, which tells
// a caller which speed zones exist.
IyufSpeedFigure* TyufCalculation::GetSpeedInfoAbs() { return SpeedInfoAbs(); }
IyufSpeedFigure* TyufCalculation::GetSpeedInfoRel() { return SpeedInfoRel(); }

} // namespace yuf
