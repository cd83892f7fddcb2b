// ThreadSanitizer settings shared by every test program.
//
// Neither Qt, GLib nor the C and C++ run-time libraries are built with ThreadSanitizer, so the
// locks and atomics inside them are invisible to it: Qt's thread pool, event queues, implicitly
// shared strings and its helper threads (proxy look-up, painting) and glibc's time-zone state would
// all look like races. Two settings keep those out without hiding ours:
// - ignore_noninstrumented_modules: memory that one of those libraries allocates, frees, copies or
//   fills through the checked C functions is not taken for an access of ours. Locks and thread
//   starts from those libraries still count, and every access made by our code (also by Qt's
//   inline code compiled into it) is still checked;
// - three suppressions for the one hand-over between our own code on two threads that passes only
//   through Qt: a queued call (QMetaObject::invokeMethod to an object of another thread) travels
//   through the receiver's event queue under a mutex inside libQt6Core, so what the caller put
//   into the call looks unsynchronised when QObject::event runs it on the other thread, or when
//   the receiving thread frees a call it drops unrun (QMetaCallEvent::~QMetaCallEvent, its object
//   is gone); a blocking queued call is freed by its caller (in QMetaObject::invokeMethodImpl)
//   after a semaphore inside Qt said it ran.
// Tasks for QThreadPool go through startPoolTask (shared/thread/PoolTask.h), whose hand-over the
// checker sees; child processes are started so that the checker keeps following the parent
// (TsanChildProcesses.cpp).
//
// A program adds entries of its own by defining yufTsanProgramSuppressions() (with the reason).
// Without ThreadSanitizer these are unused functions.

extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_options();
extern "C" const char* yufTsanProgramSuppressions() __attribute__((weak));

// Like the list below, read while the checker starts: not instrumented.
extern "C" __attribute__((no_sanitize("thread"))) const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

namespace {

const char cShared[] = "race:QObject::event\n"
                       "race:QMetaCallEvent::~QMetaCallEvent\n"
                       "race:QMetaObject::invokeMethodImpl\n";

// ThreadSanitizer asks for the list while it starts, before its own memory is set up: the list is
// put together without allocating and by code that it does not instrument.
char gList[4096];

__attribute__((no_sanitize("thread"))) void append(char*& out, const char* end, const char* text)
{
    while (*text && out + 1 < end)
        *out++ = *text++;
    *out = '\0';
}

} // namespace

extern "C" __attribute__((no_sanitize("thread"))) const char* __tsan_default_suppressions()
{
    char* out = gList;
    const char* end = gList + sizeof gList;
    append(out, end, cShared);
    if (yufTsanProgramSuppressions)
        append(out, end, yufTsanProgramSuppressions());
    return gList;
}
