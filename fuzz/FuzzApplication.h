#pragma once
// The application object of a fuzz target whose code needs an event loop (sockets, timers,
// queued calls): made once, on the first input, and kept for the whole run; and the loop run on
// a fake clock.

#include "shared/thread/Clock.h"
#include "shared/thread/TimeOutManager.h"

#include <QCoreApplication>

namespace yuf::fuzz {

inline QCoreApplication& application(const char* name)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop while the fake clock moves `fakeMs` on in steps of 5 ms, the time-outs
// firing after each step.
inline void pump(FakeClock& clock, TjepTimeOutManager& timeOuts, int fakeMs)
{
    for (int i = 0; i < fakeMs; i += 5) {
        QCoreApplication::processEvents();
        clock.advance(5);
        timeOuts.tick();
    }
    QCoreApplication::processEvents();
}

} // namespace yuf::fuzz
