// Child processes in ThreadSanitizer builds of the test programs.
//
// QProcess starts a program through clone() with CLONE_VM | CLONE_VFORK: the child runs in the
// parent's memory until it executes the program. ThreadSanitizer's clone() handling (gcc 12) does
// its fork bookkeeping in the child as well, and with shared memory that lands in the parent's
// own state: after every started process the main thread's calls into the checker are ignored
// and its locks are no longer seen, so the checker reports races that a lock prevents and misses
// real ones. The checker turns vfork() into fork() for the same reason; this does the same for
// such clone() calls (the child gets its own copy of memory, and QProcess learns of a failed start
// through its pipe either way). Without ThreadSanitizer nothing is defined here.

#if defined(__SANITIZE_THREAD__)

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    using Clone = int (*)(int (*)(void*), void*, int, void*, pid_t*, void*, pid_t*);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    va_list rest;
    va_start(rest, arg);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~(CLONE_VM | CLONE_VFORK);
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}

#endif
