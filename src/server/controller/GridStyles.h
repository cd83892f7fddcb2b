#pragma once
// The looks of the main window's grid cells as the models name them. The models answer a cell's
// look through TyufGridRoles::Style (and a column header's through the header's Style role); the
// view turns the look into colours and fonts. A cell without a look of its own has its row's.

#include <qnamespace.h>

#include <cstdint>

namespace yuf {

enum TyufGridStyle : std::uint8_t {
    gsEven = 0,           // cream: the colour of rows 0, 2, 4 ...
    gsOdd,                // white: rows 1, 3, 5 ...
    gsReadonly,           // info background
    gsAntenna,            // the grid's background
    gsLowBaseStation,     // red
    gsLowBattery,         // red
    gsUpsideDown,         // red
    gsMediumBattery,      // yellow
    gsBaseStationLowDB,   // yellow
    gsFullBattery,        // lime
    gsAutoFollowing,      // italic underlined (a camera column's header)
    gsPauseMode,          // button face
    gsOffField,           // grey
    gsBaseStationWarning, // orange
    gsBaseStationError,   // red with white text
};

// The roles of the grid models besides Qt's own.
struct TyufGridRoles {
    static constexpr int Style = Qt::UserRole + 1; // TyufGridStyle of a cell or a header
    static constexpr int Value = Qt::UserRole + 2; // the cell's raw value (progress bars, combos)
};

} // namespace yuf
