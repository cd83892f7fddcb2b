#pragma once
// The program-wide list of pending time-outs. A component registers a callback, a delay and a
// parameter and gets a handle back; once more than the delay has passed, the callback runs once on
// the main thread with (handle, parameter). The list is checked every 25 ms.
//
//   fHandle = TimeOutManager().addTimeOut(this, &MySocket::doReconnect, 1000);   // QObject owner
//   TimeOutManager().removeTimeOut(fHandle);                                     // fHandle := 0
//
// Callbacks are guarded: when the owner (a QObject, or the object behind a weak_ptr) is gone by
// the time the entry is due, the entry is dropped and nothing is called.

#include "shared/thread/Clock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace yuf {

// Called with the handle the entry was registered under and the caller's parameter.
using TjepTimeOutEvent = std::function<void(std::uint32_t handle, std::uint32_t param)>;

inline constexpr int cTimerInterval = 25; // ms between two checks of the list

class TjepTimeOutManager : public QObject {
    Q_OBJECT
public:
    // clock: the tick source (the system clock when null; must outlive the manager).
    // startTimer: whether the 25 ms timer runs from the start (tests drive tick() by hand).
    explicit TjepTimeOutManager(IClock* clock = nullptr, bool startTimer = true,
                                QObject* parent = nullptr);
    ~TjepTimeOutManager() override;

    // Registers a callback guarded by a QObject: dropped when `owner` is destroyed before it fires.
    std::uint32_t addTimeOut(QObject* owner, TjepTimeOutEvent event, std::int32_t delayMs,
                             std::uint32_t param = 0);
    // Registers a callback guarded by a weak reference: dropped when the object has expired.
    std::uint32_t addTimeOut(std::weak_ptr<const void> owner, TjepTimeOutEvent event,
                             std::int32_t delayMs, std::uint32_t param = 0);
    // Registers a callback without an owner (it must stay valid on its own).
    std::uint32_t addTimeOut(TjepTimeOutEvent event, std::int32_t delayMs, std::uint32_t param = 0);
    // Member-function form for QObject owners: owner->method(handle, param).
    template <class T>
        requires std::is_base_of_v<QObject, T>
    std::uint32_t addTimeOut(T* owner, void (T::*method)(std::uint32_t, std::uint32_t),
                             std::int32_t delayMs, std::uint32_t param = 0)
    {
        return addTimeOut(static_cast<QObject*>(owner),
                          [owner, method](std::uint32_t h, std::uint32_t p) { (owner->*method)(h, p); },
                          delayMs, param);
    }

    // Removes the entry with that handle and sets `handle` to 0; an unknown handle (already fired,
    // already removed, or 0) leaves everything unchanged, including `handle`.
    void removeTimeOut(std::uint32_t& handle);

    // Enable / disable the timer; entries stay registered while stopped and fire once due.
    void start();
    void stop();
    bool isActive() const;

    // One check of the list, as the timer does it (main thread). Public so tests drive it.
    void tick();

    // Number of registered entries (any thread).
    int pendingCount() const;

    IClock& clock() const { return *clock_; }

private:
    struct Entry {
        std::uint32_t handle = 0;
        std::uint32_t receivedTime = 0;
        std::int32_t timeOut = 0;
        std::uint32_t param = 0;
        std::uint64_t serial = 0; // registration order, to skip entries added during a tick
        TjepTimeOutEvent event;
        bool guardedByObject = false;
        QPointer<QObject> object;
        bool guardedByWeak = false;
        std::weak_ptr<const void> weak;
    };
    std::uint32_t add(Entry entry, std::int32_t delayMs, std::uint32_t param);

    IClock* clock_;
    QTimer* timer_;
    mutable std::mutex lock_;
    std::vector<Entry> list_; // in order of registration
    std::uint64_t nextSerial_ = 0;
};

// The program-wide manager. It is created when the application object is constructed (before any
// window), with its timer running, and destroyed when the application object goes away.
TjepTimeOutManager& TimeOutManager();

// Creates the program-wide manager (called when the application object is constructed).
void createAtStartup();

} // namespace yuf
