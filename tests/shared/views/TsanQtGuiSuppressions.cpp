// ThreadSanitizer suppressions of the widget test programs, added to the shared list
// (tests/support/TsanSuppressions.cpp).
//
// When a widget is painted or grabbed, Qt's raster engine converts and scales images on threads
// of its own pool, synchronised by locks inside libQt6Core and libQt6Gui that ThreadSanitizer
// cannot see; the stacks it records there end inside Qt. Apart from the one worker that hands a
// line to the log window (its hand-over is the shared list's queued call), these programs start
// no thread of ours, so a report with a frame in Qt's libraries is one between Qt's own threads.

extern "C" const char* yufTsanProgramSuppressions();

extern "C" const char* yufTsanProgramSuppressions()
{
    return "race:libQt6Gui.so.6\n"
           "race:libQt6Core.so.6\n";
}
