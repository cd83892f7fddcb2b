/*
 * Defines two constant text tables whose entries follow their enumerations' numeric order,
 * starting with the value -1.
 */
#include "shared/types/Enums.h"
#include "shared/types/IsolatedTypes.h"

namespace yuf {

const EnumTable<TyufMeasurementSystemType, std::string_view> cMeasurementSystemType{
    {"", "Premium", "(W)LAN", "Vortaxa/ZXY", "SwissTiming", "ASI"}};

const EnumTable<TyufLineCrossingDirection, std::string_view> cDirectionToOrientationShort{
    {"", "R", "L", "F", "B", "FL", "FR", "BR", "BL"}};

} // namespace yuf
