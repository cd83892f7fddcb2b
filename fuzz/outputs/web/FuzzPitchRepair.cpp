// Pitch-repair documents as a browser or an old file hands them over: the first byte chooses the
// event list (even) or the heatmap (odd), the rest is the document. A document that is read is
// written back and read again to the same text; one that fails leaves the content as it was and
// names its fault.
#include "outputs/web/PitchRepair.h"
#include "shared/thread/CrashReport.h"

#include <cstdlib>
#include <string_view>

using namespace yuf;

namespace {

template <class T>
void check(T& object, std::string_view text)
{
    const std::string before = object.ToJSON();
    const int result = object.ParseJSON(text);
    if (result < prpOK || result > prpBadMember)
        std::abort();
    if (result != prpOK) {
        if (object.LastError().isEmpty() || object.ToJSON() != before)
            std::abort();
        return;
    }
    if (!object.LastError().isEmpty())
        std::abort();
    const std::string written = object.ToJSON();
    T again;
    if (again.ParseJSON(written) != prpOK || again.ToJSON() != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        setCrashReportHandler([](const QString&) {});
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        TyufPitchRepairEvents events;
        events.NewItem(3).EventName = QStringLiteral("kept");
        check(events, text);
    } else {
        TyufPitchRepairHeatmap heatmap;
        check(heatmap, text);
    }
    return 0;
}
