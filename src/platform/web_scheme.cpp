/*
 * Keeps a table from scheme name to server function and answers WebKit's requests from it.
 * serveWebScheme fills the table and registers serveRequest on the default context once per
 * scheme; serveRequest looks the server up anew for each request, so a replaced server takes
 * effect without another registration.
 */
#include "platform/web_scheme.h"

#include <webkit2/webkit2.h>

#include <map>

namespace trv::platform {
namespace {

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
    // A scheme without an entry and an empty function both leave found false, and so end as "not
    // found".
    if (server != servers().end() && server->second)
        reply = server->second(uri);
    if (!reply.found) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // g_bytes_new copies the data, so the stream can still be read once reply is gone.
    GBytes* bytes = g_bytes_new(reply.data.data(), reply.data.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(reply.data.size()),
                                     reply.mimeType.empty() ? nullptr : reply.mimeType.c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

} // namespace

bool serveWebScheme(const std::string& scheme, WebSchemeServer server)
{
    auto& table = servers();
    const bool known = table.count(scheme) != 0;
    table[scheme] = std::move(server);
    if (known)
        return true;
    WebKitWebContext* context = webkit_web_context_get_default();
    if (!context) {
        // Left in the table, the scheme would count as known and the next call would return true
        // with nothing registered.
        table.erase(scheme);
        return false;
    }
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serveRequest, nullptr, nullptr);
    return true;
}

} // namespace trv::platform
