#pragma once
// Network helpers the camera drivers share: the reachability probe and the credentials part of a
// stream address.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace yuf {

class TyufCameraSetting;

inline constexpr int cCameraProbeMS = 200;

// Whether the camera answers: an ICMP echo within aTimeoutMS; where this process may not send
// echo requests, a TCP connection to aTcpPort within aTimeoutMS instead. Blocks: run it on a pool
// task.
bool ProbeCameraReachable(const QString& anAddress, std::uint16_t aTcpPort, int aTimeoutMS = cCameraProbeMS);

// "user:password@", "user@" (no password) or "" (no user) for a stream address.
QString StreamUserInfo(const TyufCameraSetting& aSettings);

// The way back from a driver's pool tasks: a call handed to Post runs on the main thread, and only
// while the driver that owns the link still lives (a task may outlast its driver).
//
//   startPoolTask(nullptr, [this, post = FLink.Poster()] {
//       const bool up = ProbeCameraReachable(address, port);   // touches nothing of the driver
//       post([this, up] { setConnected(up); });                  // runs on the main thread
//   });
class TyufDriverLink {
public:
    using Post = std::function<void(std::function<void()>)>;
    TyufDriverLink();
    ~TyufDriverLink();
    TyufDriverLink(const TyufDriverLink&) = delete;
    TyufDriverLink& operator=(const TyufDriverLink&) = delete;
    // For the pool task: copied with it, safe to call from any thread.
    Post Poster() const;

private:
    struct State {
        bool Alive = true;
    };
    std::shared_ptr<State> FState;
};

} // namespace yuf
