// ThreadSanitizer entries of the thread test program, added to the shared list
// (tests/support/TsanSuppressions.cpp): the lock-rank tests take locks the wrong way round on
// purpose, to show that the ranks report it; the checker's own lock-order report of those locks
// is expected there and nowhere else.

extern "C" const char* yufTsanProgramSuppressions();

extern "C" const char* yufTsanProgramSuppressions()
{
    return "deadlock:RankedMutexTest.cpp\n";
}
