/*
 * Fits a window placement to the desktop axis by axis, leaving its size unchanged.
 */
#include "server/controller/MainView.h"

namespace yuf {

namespace {

int keepInside(int position, int size, int desktopStart, int desktopSize)
{
    // On a 1920 wide desktop a 1200 wide window has the limit 1320: left edge 1400 becomes 720.
    if (position > desktopStart + desktopSize - size / 2)
        return desktopStart + desktopSize - size;
    if (position < desktopStart)
        return desktopStart;
    return position;
}

} // namespace

QRect KeepOnDesktop(const QRect& aPlacement, const QRect& aDesktop)
{
    return {keepInside(aPlacement.left(), aPlacement.width(), aDesktop.left(), aDesktop.width()),
            keepInside(aPlacement.top(), aPlacement.height(), aDesktop.top(), aDesktop.height()),
            aPlacement.width(), aPlacement.height()};
}

} // namespace yuf
