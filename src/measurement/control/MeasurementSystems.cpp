#include "measurement/control/MeasurementControl.h"

namespace yuf {

// One driver per system type. A type whose driver is not part of this program gets none, and the
// field is then left without a measurement system.
std::unique_ptr<TyufMeasurementSystem> CreateMeasurementSystem(TyufMeasurementSystemType type)
{
    switch (type) {
    case mstPremium: // JEP cabled
    case mstW_LAN:   // JEP wireless
    case mstZXY:
    case mstSTSP:
    case mstASI:
    case mstNone:
        break;
    }
    return nullptr;
}

} // namespace yuf
