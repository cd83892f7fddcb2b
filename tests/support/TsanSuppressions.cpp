// ThreadSanitizer suppressions shared by every test program.
//
// Neither Qt nor glibc is built with ThreadSanitizer, so the locks and atomics inside them are
// invisible to it. Each entry names a place inside those libraries where a report comes from that
// blind spot, never a function or lock of ours:
// - tzset_internal: Qt re-reads the time zone (tzset) before every local-time conversion, from
//   whichever thread converts; glibc guards its time-zone state with an internal lock (needs the
//   libc debug symbols to name the frame, which scripts/setup installs);
// - QObject::event: a queued call (QMetaObject::invokeMethod from a worker thread) reaches the
//   main thread through QCoreApplication's event queue, whose mutex lives in libQt6Core: what the
//   worker put into the call looks unsynchronised when QObject::event runs it;
// - QArrayData::reallocateUnaligned: Qt grows a string or list block in place once its reference
//   count reads 1, a relaxed read that orders nothing, so the thread that dropped the last other
//   reference (a logger's queued copy of a line) looks unordered with the growth; Qt's pool
//   threads also grow their own bookkeeping lists under the pool's mutex. A race on the string or
//   list object itself is still reported: its fields are written by Qt's inline code, which is
//   compiled into our programs and checked;
// - QWaitCondition::~QWaitCondition: a pool thread that expired is joined through QThread's own
//   mutex before its wait condition is destroyed, which the checker does not see.
// Tasks for QThreadPool go through startPoolTask (shared/thread/PoolTask.h), whose hand-over the
// checker sees, so the pool needs no entry here.
//
// A program whose own threads are only Qt's (sockets, painting) adds its entries by defining
// yufTsanProgramSuppressions(). Without ThreadSanitizer these are unused functions.

extern "C" const char* __tsan_default_suppressions();
extern "C" const char* yufTsanProgramSuppressions() __attribute__((weak));

namespace {

const char cShared[] = "race:tzset_internal\n"
                       "race:QObject::event\n"
                       "race:QArrayData::reallocateUnaligned\n"
                       "race:QWaitCondition::~QWaitCondition\n";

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
