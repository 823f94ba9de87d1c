#pragma once
// Serving an address scheme of our own ("wxfs:" pages inside res.pkg,
// "memory:" files) to every web view of the process.
//
// WebKitGTK keeps one handler per scheme on the shared web context, for the
// life of the process; a second registration is refused. The toolkit's web
// view registers its schemes with the registering view as the handler's
// data, so once that view is gone every later view's pages would be served
// through a destroyed window. Here the scheme is registered once, with a
// handler that belongs to no window, and every web view made afterwards
// reads its pages through it; the toolkit's own registration must then not
// be used for that scheme.
//
// Main thread only (the web engine calls the server on the main loop).
// Loads the web engine (web_engine.h).

#include <functional>
#include <string>

namespace trv::platform {

struct WebSchemeReply {
    bool found = false;
    std::string data;     // the whole resource
    std::string mimeType; // "text/html", "image/png"...
};

// uri: the whole address asked for, scheme included (UTF-8).
using WebSchemeServer = std::function<WebSchemeReply(const std::string& uri)>;

// Serves scheme through server from now on, for the rest of the process
// (a later call for the same scheme replaces the server). A resource the
// server does not find fails the load with "not found", so that the web
// view shows its error page. False when the web engine refused the scheme
// or cannot be loaded.
bool serveWebScheme(const std::string& scheme, WebSchemeServer server);

} // namespace trv::platform
