#pragma once
// What the window's state images and its hub menus are made of, without widgets: the views show
// images and menu items as these say; the controller (WindowActions.cpp) and the hub menus
// (HubMenus.h) run the items.

#include "shared/types/Enums.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace yuf {

// A state image: the tag holds the index shown. Changing to the shown index does nothing; true
// when the picture must change.
struct TyufStateImage {
    std::int32_t Tag = -1;
    bool ChangeStateImage(std::int32_t anIndex)
    {
        if (anIndex == Tag)
            return false;
        Tag = anIndex;
        return true;
    }
};

// The images of the window that open a log window on a double click.
enum TyufLogImage : std::uint8_t {
    limAntenna = 0,        // "Server log"
    limRadeve,             // "Measurement System log" (only while communication is logged)
    limFieldStatus,        // the connection log of the system of the selected state tab
    limVideoServer,        // "Video server log"
    limDatabaseConnection, // "DatabaseLog"
    limWebServer,          // "WebServer connection log"
};

// The items of the two hub menus (the measurement-system image and the system-state image).
enum TyufHubMenuItem : std::uint8_t {
    hmiReconnect = 0,
    hmiShowConnectionLog,
    hmiOpenTerminal,
    hmiOpenIniLocation,
    hmiOpenJEPShare,
    hmiReboot,
    hmiServerSettings,
    hmiCount,
};

// Which items a hub menu shows.
struct TyufHubMenu {
    bool Visible[hmiCount] = {true, true, true, true, true, true, true};
    bool operator==(const TyufHubMenu&) const = default;
};

} // namespace yuf
