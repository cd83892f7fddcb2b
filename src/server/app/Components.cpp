#include "server/app/Components.h"

namespace yuf {

TyufServerComponents DefaultServerComponents()
{
    TyufServerComponents c;
    // Measurement control, live server and web interface server: the controller's own defaults.
    // The live server's recorder: none yet, so the live server serves clients and records nothing.
    c.Recorder = [] { return std::unique_ptr<IyufServerRecorder>(); };
    // Video server, ball tracking, recording server, live video compilation, camera panels and the
    // version check: their stand-ins until the components exist.
    return c;
}

} // namespace yuf
