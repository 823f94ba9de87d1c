#include "platform/power.h"

#include <wx/power.h>

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <unistd.h>

#include <atomic>

namespace trv::platform {
namespace {

std::atomic<int> liveBlockers{0};

// How long the login manager may take to answer before the job goes on
// without its lock (ms).
constexpr int kInhibitTimeoutMs = 2000;

// An inhibitor lock "sleep:idle" in block mode; -1 when none was given.
int takeInhibitorLock(const wxString& reason)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return -1;
    }
    const wxScopedCharBuffer why = reason.utf8_str();
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
        "Inhibit", g_variant_new("(ssss)", "sleep:idle", "Trelvic2", why.data(), "block"),
        G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kInhibitTimeoutMs, nullptr, &fds, nullptr,
        &error);
    int fd = -1;
    if (reply && fds) {
        gint32 handle = -1;
        g_variant_get(reply, "(h)", &handle);
        fd = g_unix_fd_list_get(fds, handle, nullptr); // a duplicate that we own
    }
    if (reply)
        g_variant_unref(reply);
    if (fds)
        g_object_unref(fds);
    g_clear_error(&error);
    g_object_unref(bus);
    return fd;
}

} // namespace

PowerBlocker::PowerBlocker(const wxString& reason)
{
    ++liveBlockers;
    m_toolkit = wxPowerResource::Acquire(wxPOWER_RESOURCE_SYSTEM, reason);
    m_inhibitFd = takeInhibitorLock(reason);
}

PowerBlocker::~PowerBlocker()
{
    if (m_toolkit)
        wxPowerResource::Release(wxPOWER_RESOURCE_SYSTEM);
    if (m_inhibitFd >= 0)
        ::close(m_inhibitFd); // the login manager drops the lock with the last descriptor
    --liveBlockers;
}

int PowerBlocker::getLiveCount()
{
    return liveBlockers.load();
}

} // namespace trv::platform
