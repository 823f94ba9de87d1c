#include "platform/web_engine.h"

#include "platform/modules.h"

namespace trv::platform {

WebEngine* webEngine()
{
    using Entry = WebEngine* (*)();
    static WebEngine* const engine = [] {
        auto entry = reinterpret_cast<Entry>(moduleEntry("trv_web_engine.so", "trvWebEngine"));
        return entry ? entry() : nullptr;
    }();
    return engine;
}

bool serveWebScheme(const std::string& scheme, WebSchemeServer server)
{
    WebEngine* engine = webEngine();
    return engine && engine->serveScheme(scheme, std::move(server));
}

} // namespace trv::platform
