#include "measurement/control/MeasurementControl.h"
#include "measurement/asi/ASISystem.h"
#include "measurement/jep/JEPSystem.h"
#include "measurement/stsp/STSPSystem.h"
#include "measurement/zxy/ZXYSystem.h"

namespace yuf {

// One driver per system type. A type whose driver is not part of this program gets none, and the
// field is then left without a measurement system.
std::unique_ptr<TyufMeasurementSystem> CreateMeasurementSystem(TyufMeasurementSystemType type)
{
    switch (type) {
    case mstZXY:
        return std::make_unique<TyufZXYSystem>();
    case mstSTSP:
        return std::make_unique<TyufSTSPSystem>();
    case mstPremium: // JEP cabled
    case mstW_LAN:   // JEP wireless
        return std::make_unique<TyufJEPSystem>();
    case mstASI:
        return std::make_unique<TyufASISystem>();
    case mstNone:
        break;
    }
    return nullptr;
}

} // namespace yuf
