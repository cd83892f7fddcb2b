// ThreadSanitizer suppressions of the widget test programs.
//
// Qt is not built with ThreadSanitizer. When a widget is painted or grabbed, Qt's raster engine
// converts and scales images on threads of its own pool, synchronised by locks inside libQt6Core
// and libQt6Gui that ThreadSanitizer cannot see; the stacks it records there end inside Qt. These
// programs start no thread of ours, so a report with a frame in Qt's libraries is one between Qt's
// own threads.
// Without ThreadSanitizer it is an unused function.

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Gui.so.6\n"
           "race:libQt6Core.so.6\n";
}
