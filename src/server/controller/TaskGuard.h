#pragma once
// The hand-over between the controller and its pool tasks: a task reports only while the
// controller still exists (it holds Lock while it looks at Owner and hands its result over), and
// only the newest time-server query sets the difference.

#include <mutex>

namespace yuf {

class ServerController;

struct ServerControllerTaskGuard {
    std::mutex Lock;
    ServerController* Owner = nullptr;
    int NtpGeneration = 0;
};

} // namespace yuf
