#pragma once
// The camera panels of the server, one per configured camera: a panel's place in the list is its
// camera index. The controller builds the list from the configuration and frees it when it
// closes; the desks that serve the cameras, the video server, the recording server and the web
// interface read it.

#include "video/seams/CameraPanel.h"

#include <memory>
#include <vector>

namespace yuf {

class TyufCameraPanels {
public:
    using List = std::vector<std::unique_ptr<IyufCameraPanel>>;

    int Count() const { return static_cast<int>(FPanels.size()); }
    bool Empty() const { return FPanels.empty(); }
    // The panel at that camera index (none beyond the list).
    IyufCameraPanel* Camera(int anIndex) const;
    // In camera-index order.
    List::const_iterator begin() const { return FPanels.begin(); }
    List::const_iterator end() const { return FPanels.end(); }

    void Add(std::unique_ptr<IyufCameraPanel> aPanel) { FPanels.push_back(std::move(aPanel)); }
    IyufCameraPanel& Last() const { return *FPanels.back(); }
    // Frees the last panel; it is out of the list before it goes.
    void RemoveLast();

private:
    List FPanels;
};

} // namespace yuf
