/*
 * Gives figure objects their names for messages and their view of the calculation that owns them.
 * The getters forward to FCalculation on each call, so they follow later changes of range, names
 * or time frame, and they answer 0, an empty text or nullptr when the object was built without a
 * calculation. The pointer is not owned and must stay valid while the getters are used.
 */
#include "analysis/core/CalculationObject.h"

#include "analysis/core/CalculationCore.h"

namespace yuf {

const char* FigureKindName(TyufFigureKind kind)
{
    // Without a default label, a compiler that checks enum switches can report a kind added
    // without a name. The names are string literals, so callers may keep the pointer but must not
    // free it.
    switch (kind) {
    case fkSpeedAbsolute: return "speed zones (absolute)";
    case fkSpeedRelative: return "speed zones (relative)";
    case fkHeartRate: return "heart-rate zones";
    case fkAccelZones: return "acceleration zones";
    case fkETL: return "ETL load";
    case fkMechanicalPower: return "mechanical power";
    case fkHMLDistance: return "HML distance";
    case fkAngularVelocity: return "angular velocity";
    case fkDistance: return "distance";
    case fkCoveredArea: return "covered area";
    case fkHeatmap: return "heat map";
    case fkEnergy: return "energy";
    case fkSprints: return "sprints";
    case fkRepeatedSprints: return "repeated sprints";
    case fkAccelActions: return "acceleration actions";
    case fkIceHockeyActions: return "ice-hockey actions";
    case fkIceHockeyShifts: return "ice-hockey shifts";
    case fkImpacts: return "impacts";
    case fkEquestrian: return "equestrian figures";
    case fkGameSpeed: return "game speed";
    case fkGameSpeedDistance: return "game-speed distance";
    case fkJointLoad: return "joint load";
    case fkAgility: return "agility tests";
    }
    // Reached only by a value outside the enumerators, such as a number cast to the enum.
    return "unknown figure";
}

// Copies the fatigue time frame once; a later change in the calculation does not reach an object
// that already exists.
TyufCalculationObject::TyufCalculationObject(TyufCalculationCore* aCalculation)
    : FCalculation(aCalculation),
      FFatigueTimeFrame(aCalculation ? aCalculation->FatigueTimeFrameInMS() : 0)
{
}

std::int32_t TyufCalculationObject::StartTimeInMS() const { return FCalculation ? FCalculation->StartTimeInMS() : 0; }
std::int32_t TyufCalculationObject::EndTimeInMS() const { return FCalculation ? FCalculation->EndTimeInMS() : 0; }
QString TyufCalculationObject::GameName() const { return FCalculation ? FCalculation->GameName() : QString(); }
QString TyufCalculationObject::PartName() const { return FCalculation ? FCalculation->PartName() : QString(); }
std::int32_t TyufCalculationObject::PartID() const { return FCalculation ? FCalculation->PartID() : 0; }
QString TyufCalculationObject::TeamName() const { return FCalculation ? FCalculation->TeamName() : QString(); }
std::int32_t TyufCalculationObject::TimeFrame() const { return FCalculation ? FCalculation->TimeFrame() : 0; }
std::int32_t TyufCalculationObject::TransponderID() const { return FCalculation ? FCalculation->TransponderID() : 0; }
IyufTransponderData* TyufCalculationObject::Transponder() const
{
    return FCalculation ? FCalculation->Transponder() : nullptr;
}
TyufDatabase* TyufCalculationObject::Database() const { return FCalculation ? FCalculation->Database() : nullptr; }

} // namespace yuf
