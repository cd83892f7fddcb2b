// The readers of the device cloud's answers: a live web-socket message and a page of samples, the
// device, activity and pairing answers. Whatever the text, a reader returns a result or raises
// its answer error, and what it read stays consistent.
#include "measurement/asi/ASIAPI.h"
#include "measurement/asi/ASIPreProcessedData.h"

#include <cstdlib>
#include <string_view>

using namespace yuf;

namespace {

template <class F>
int guarded(F f)
{
    try {
        return f();
    } catch (const EyufASIAnswer&) {
        return -1;
    }
}

void checkDevice(const TyufASIPreProcessedData& d, int result)
{
    if (result < -1 || result > 2)
        std::abort();
    for (const TyufASIPreProcessedGNSS& f : d.Data) {
        if (f.TimeStampMS == 0 || f.TimeStampMS < d.FirstTimestamp || f.TimeStampMS > d.LastTimestamp)
            std::abort();
    }
    if (!d.Data.empty() && (d.FirstTimestamp == 0 || d.LastTimestamp == 0))
        std::abort();
    if (result == 2 && (d.LastError.isEmpty() || !d.Data.empty()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    TyufASIPreProcessedData live(nullptr, 7, 0);
    checkDevice(live, guarded([&] { return live.ParseSocketPacket(text); }));
    TyufASIPreProcessedData page(nullptr, 7, 17);
    checkDevice(page, guarded([&] { return page.ParsePage(text); }));
    checkDevice(page, guarded([&] { return page.ParsePage(text); })); // pages append

    TyufASIDevices devices;
    guarded([&] { return devices.ParseListDevicesJSON(text); });
    guarded([&] { return devices.ParseDeviceJSON(text); });
    guarded([&] { return devices.ParseBluetoothConfig(devices.LastAddedDeviceID, text); });
    guarded([&] { return devices.ParseReleaseOwnerShip(devices.LastAddedDeviceID, text); });
    TyufASIActivities activities(7);
    guarded([&] { return activities.ParsePage(text); });
    for (const auto& a : activities.Activities)
        if (a->Size <= 0)
            std::abort();
    TyufASIBlueToothPairing pairing;
    const int r = pairing.ParseAnswer(text);
    if (r < 0 || r > 4 || (r != 0 && pairing.LastError.isEmpty()))
        std::abort();
    return 0;
}
