#include "platform/web_engine.h"

#include "platform/modules.h"
#include "platform/startup_probe.h"

#include <wx/app.h>

namespace trv::platform {

WebEngine* webEngine()
{
    using Entry = WebEngine* (*)();
    static WebEngine* const engine = [] {
        auto entry = reinterpret_cast<Entry>(moduleEntry("trv_web_engine.so", "trvWebEngine"));
        WebEngine* made = entry ? entry() : nullptr;
        reportStartupMoment("webengine");
        return made;
    }();
    return engine;
}

namespace {
bool g_held = false;
}

void holdWebEngine()
{
    g_held = true;
}

void releaseWebEngine()
{
    if (!g_held)
        return;
    g_held = false;
    wxWakeUpIdle();
}

bool webEngineHeld()
{
    return g_held;
}

bool serveWebScheme(const std::string& scheme, WebSchemeServer server)
{
    WebEngine* engine = webEngine();
    return engine && engine->serveScheme(scheme, std::move(server));
}

} // namespace trv::platform
