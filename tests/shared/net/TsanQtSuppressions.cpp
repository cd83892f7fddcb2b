// ThreadSanitizer suppressions of the socket test program, added to the shared list
// (tests/support/TsanSuppressions.cpp).
//
// Our sockets live on the main thread; Qt itself asks the system proxy configuration (libproxy)
// and looks up host names on helper threads of its own and hands the answers back through its
// event queue. Those locks live inside libQt6Core and libQt6Network, where ThreadSanitizer cannot
// see them, and the stacks it records end there. This program starts no thread of ours, so a
// report with a frame in those libraries is one between Qt's own threads.

extern "C" const char* yufTsanProgramSuppressions();

extern "C" const char* yufTsanProgramSuppressions()
{
    return "race:libproxy.so.1\n"
           "race:libQt6Network.so.6\n"
           "race:libQt6Core.so.6\n";
}
