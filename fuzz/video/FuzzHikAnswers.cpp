// Arbitrary bytes as an answer of the HTTP camera: the position reader, the proportional-pan and
// PTZ channel readers, and the conversion to the follow control's angles. A position read back
// from its own absolute-position body must be the same; the angles must be finite and the pan in
// 0 .. 2pi.
#include "shared/camera/CameraSettings.h"
#include "shared/types/MathSupport.h"
#include "video/hikvision/HikvisionCommands.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const yuf::RyufHikPosition p = yuf::HikParsePosition(answer);
    const yuf::RyufHikPosition again = yuf::HikParsePosition(yuf::HikAbsoluteBody(p));
    if (again.Elevation != p.Elevation || again.Azimuth != p.Azimuth || again.Zoom != p.Zoom)
        std::abort();

    static yuf::TyufCameraSetting settings;
    settings.SetPanOffset(size % 2 ? 12.5 : -370);
    settings.SetTiltOffset(size % 3 ? 1.5 : 0);
    const yuf::TyufPTZRad r = yuf::HikPositionToPTZ(p, settings);
    if (!std::isfinite(r.Pan) || !std::isfinite(r.Tilt) || r.Pan < 0 || r.Pan >= yuf::c2Pi)
        std::abort();
    (void)yuf::HikPTZToPosition(r, settings);

    yuf::RyufHikConfig c;
    yuf::HikParseProportionalPan(answer, c);
    yuf::HikParsePTZChannel(answer, c);
    yuf::RyufHikSpeedState s;
    if (c.KeyboardSpeed)
        s.KeyboardSpeed = *c.KeyboardSpeed;
    if (c.ManualSpeed)
        s.ManualSpeed = *c.ManualSpeed;
    s.ProportionalPan = c.ProportionalPan.value_or(true);
    s.CurrentZoom = p.Zoom;
    const std::int32_t step = yuf::HikSpeedStep(r.Pan - yuf::cPi, s);
    if (step < -100 || step > 100)
        std::abort();
    return 0;
}
