// ThreadSanitizer suppressions of the socket test program.
//
// Qt is not built with ThreadSanitizer. Our sockets live on the main thread; Qt itself asks the
// system proxy configuration (libproxy) and looks up host names on helper threads of its own and
// hands the answers back through its event queue. Those locks live inside libQt6Core and
// libQt6Network, where ThreadSanitizer cannot see them, and the stacks it records end there. This
// program starts no thread of ours, so a report with a frame in those libraries is one between
// Qt's own threads. Without ThreadSanitizer it is an unused function.

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libproxy.so.1\n"
           "race:libQt6Network.so.6\n"
           "race:libQt6Core.so.6\n";
}
