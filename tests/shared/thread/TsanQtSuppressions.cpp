// ThreadSanitizer suppressions of the test programs whose worker threads make queued calls.
//
// Qt is not built with ThreadSanitizer, so the locks and atomics inside libQt6Core are invisible
// to it. Each entry names a place where a report comes from that blind spot, never a lock of ours:
// - a queued call (QMetaObject::invokeMethod from a worker thread) reaches the main thread through
//   QCoreApplication's event queue, whose mutex lives in libQt6Core: what the worker put into the
//   call looks unsynchronised when QObject::event runs it;
// - a log line that the window model extends while the file logger drops its implicitly shared
//   copy: the reference count is checked inside libQt6Core before the model's text is reallocated.
// Without ThreadSanitizer it is an unused function.

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "race:QObject::event\n"
           "race:LogWindowModelTest_MirrorsEveryLineToItsFile_Test::TestBody\n";
}
