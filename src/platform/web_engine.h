#pragma once
// The web engine: the toolkit's web view over WebKitGTK, which alone brings
// about a hundred libraries (WebKit, JavaScriptCore, the media and graphics
// stacks). It lives in the module "trv_web_engine.so" (modules.h), loaded
// when a window first asks for a page display; the windows reach it only
// through this interface, so that nothing of the program names the web
// view's library. A web view made here is an ordinary toolkit window:
// callers drive it through its (virtual) members and bind its events with
// the types in WebViewEvents.
//
// Main thread only.

#include "platform/web_scheme.h"

#include <string>

class wxWindow;
class wxWebView;
class wxSize;

namespace trv::platform {

// The toolkit's web-view event types (wxEVT_WEBVIEW_*), as numbers: bind
// them as wxEventTypeTag<wxWebViewEvent>(number).
struct WebViewEvents {
    int navigating = 0;
    int navigated = 0;
    int loaded = 0;
    int error = 0;
    int newWindow = 0;
};

class WebEngine {
public:
    // A web view with the default back end, child of parent, with id, size
    // (the toolkit's default size where -1) and style, showing nothing;
    // null where the system has no back end.
    virtual wxWebView* makeView(wxWindow* parent, int id, const wxSize& size, long style) = 0;
    virtual const WebViewEvents& events() const = 0;
    // Serves "wxfs:" (pages inside archives, through the toolkit's archive
    // file system) and "memory:" (the toolkit's memory file system) to
    // every web view of the process. Idempotent.
    virtual void serveToolkitSchemes() = 0;
    // What serveWebScheme (web_scheme.h) does.
    virtual bool serveScheme(const std::string& scheme, WebSchemeServer server) = 0;

protected:
    ~WebEngine() = default;
};

// The engine, its module loaded on the first call; null when the module is
// missing or cannot be loaded (the program then shows no pages).
WebEngine* webEngine();

// The start-up paints the design before the web engine loads: loading it
// (a hundred libraries and WebKit's helper processes) takes seconds. While
// the start-up holds the engine back, windows that show pages make their
// web views later, at an idle time once webEngineHeld() is false; the
// release wakes the idle handlers. A first start opens the cutter setup
// before the frame has painted, and holds the engine until it has.
void holdWebEngine();
void releaseWebEngine();
bool webEngineHeld();

} // namespace trv::platform
