// The module "trv_web_engine.so" (web_engine.h): the toolkit's web view and
// WebKitGTK's scheme handling, behind the one entry trvWebEngine.
#include "platform/web_engine.h"

#include <webkit2/webkit2.h>

#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/webview.h>
#include <wx/webviewarchivehandler.h>
#include <wx/webviewfshandler.h>

#include <map>
#include <memory>

namespace trv::platform {
namespace {

// --- schemes served by the process, not by a view ---------------------------------------

std::map<std::string, WebSchemeServer>& servers()
{
    static std::map<std::string, WebSchemeServer> registered;
    return registered;
}

void serveRequest(WebKitURISchemeRequest* request, gpointer)
{
    const std::string scheme = webkit_uri_scheme_request_get_scheme(request);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const auto server = servers().find(scheme);
    WebSchemeReply reply;
    if (server != servers().end() && server->second)
        reply = server->second(uri);
    if (!reply.found) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GBytes* bytes = g_bytes_new(reply.data.data(), reply.data.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(reply.data.size()),
                                     reply.mimeType.empty() ? nullptr : reply.mimeType.c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

bool serve(const std::string& scheme, WebSchemeServer server)
{
    auto& table = servers();
    const bool known = table.count(scheme) != 0;
    table[scheme] = std::move(server);
    if (known)
        return true;
    WebKitWebContext* context = webkit_web_context_get_default();
    if (!context) {
        table.erase(scheme);
        return false;
    }
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serveRequest, nullptr, nullptr);
    return true;
}

// What handler finds at uri, whole, with its MIME type.
WebSchemeReply readThrough(wxWebViewHandler& handler, const std::string& uri)
{
    WebSchemeReply reply;
    wxLogNull quiet; // a missing page is the web view's error page, not a log line
    std::unique_ptr<wxFSFile> file(handler.GetFile(wxString::FromUTF8(uri)));
    wxInputStream* in = file ? file->GetStream() : nullptr;
    if (!in)
        return reply;
    wxMemoryOutputStream whole;
    in->Read(whole);
    reply.data.resize(whole.GetSize());
    whole.CopyTo(reply.data.data(), reply.data.size());
    reply.found = true;
    // The desktop's type list may call ".htm" XHTML, which the web engine
    // then parses as XML: a help page that is plain HTML would show nothing.
    const wxString path = wxString::FromUTF8(uri).BeforeFirst('#').Lower();
    reply.mimeType = path.EndsWith(wxS(".htm")) || path.EndsWith(wxS(".html")) ? std::string("text/html")
                                                                               : file->GetMimeType().utf8_string();
    return reply;
}

// --- the engine ----------------------------------------------------------------------------

class Engine final : public WebEngine {
public:
    Engine()
    {
        m_events.navigating = wxEVT_WEBVIEW_NAVIGATING;
        m_events.navigated = wxEVT_WEBVIEW_NAVIGATED;
        m_events.loaded = wxEVT_WEBVIEW_LOADED;
        m_events.error = wxEVT_WEBVIEW_ERROR;
        m_events.newWindow = wxEVT_WEBVIEW_NEWWINDOW;
    }

    wxWebView* makeView(wxWindow* parent, int id, const wxSize& size, long style) override
    {
        if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
            return nullptr;
        return wxWebView::New(parent, id, wxString(), wxDefaultPosition, size, wxWebViewBackendDefault, style);
    }

    const WebViewEvents& events() const override { return m_events; }

    void serveToolkitSchemes() override
    {
        if (m_toolkitSchemes)
            return;
        m_toolkitSchemes = true;
        auto archive = std::make_shared<wxWebViewArchiveHandler>(wxS("wxfs"));
        auto memory = std::make_shared<wxWebViewFSHandler>(wxS("memory"));
        serve("wxfs", [archive](const std::string& uri) { return readThrough(*archive, uri); });
        serve("memory", [memory](const std::string& uri) { return readThrough(*memory, uri); });
    }

    bool serveScheme(const std::string& scheme, WebSchemeServer server) override
    {
        return serve(scheme, std::move(server));
    }

private:
    WebViewEvents m_events;
    bool m_toolkitSchemes = false;
};

} // namespace
} // namespace trv::platform

extern "C" __attribute__((visibility("default"))) trv::platform::WebEngine* trvWebEngine()
{
    static trv::platform::Engine engine;
    return &engine;
}
