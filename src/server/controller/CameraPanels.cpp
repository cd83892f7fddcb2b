/*
 * Looks up camera panels by bounds-checked index and frees them from the end of the list.
 */
#include "server/controller/CameraPanels.h"

namespace yuf {

IyufCameraPanel* TyufCameraPanels::Camera(int anIndex) const
{
    return anIndex >= 0 && anIndex < Count() ? FPanels[static_cast<std::size_t>(anIndex)].get() : nullptr;
}

void TyufCameraPanels::RemoveLast()
{
    // The list must not be empty here.
    std::unique_ptr<IyufCameraPanel> panel = std::move(FPanels.back());
    FPanels.pop_back();
    panel.reset();
}

} // namespace yuf
