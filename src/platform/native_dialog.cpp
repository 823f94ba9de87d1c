#include "platform/native_dialog.h"

#include <glib-object.h>

#include <dlfcn.h>

#include <algorithm>

namespace trv::platform {

namespace {

// GTK's answer of a dialog whose window was closed (GTK_RESPONSE_DELETE_EVENT).
constexpr int kResponseDeleteEvent = -4;

} // namespace

bool closeNativeDialog(void* widget)
{
    // GTK is in the process through the toolkit; asked for by type name so
    // that the port layer needs no GTK headers.
    const GType dialogType = g_type_from_name("GtkDialog");
    if (!widget || dialogType == 0 || !G_TYPE_CHECK_INSTANCE_TYPE(widget, dialogType))
        return false;
    // What gtk_dialog_response does: the "response" signal ends gtk_dialog_run.
    g_signal_emit_by_name(widget, "response", kResponseDeleteEvent);
    return true;
}

int closeForeignDialogs(const std::vector<void*>& own)
{
    using ListToplevels = GList* (*)();
    using Flag = gboolean (*)(void* widget);
    static const auto listToplevels = reinterpret_cast<ListToplevels>(dlsym(RTLD_DEFAULT, "gtk_window_list_toplevels"));
    static const auto isVisible = reinterpret_cast<Flag>(dlsym(RTLD_DEFAULT, "gtk_widget_get_visible"));
    static const auto isModal = reinterpret_cast<Flag>(dlsym(RTLD_DEFAULT, "gtk_window_get_modal"));
    const GType dialogType = g_type_from_name("GtkDialog");
    if (!listToplevels || !isVisible || !isModal || dialogType == 0)
        return 0;
    // The list holds no references: an answer may destroy its box.
    GList* windows = listToplevels();
    g_list_foreach(windows, [](gpointer window, gpointer) { g_object_ref(window); }, nullptr);
    int answered = 0;
    for (GList* w = windows; w; w = w->next) {
        void* window = w->data;
        if (!G_TYPE_CHECK_INSTANCE_TYPE(window, dialogType) || std::find(own.begin(), own.end(), window) != own.end())
            continue;
        if (!isVisible(window) || !isModal(window))
            continue;
        g_signal_emit_by_name(window, "response", kResponseDeleteEvent);
        ++answered;
    }
    g_list_free_full(windows, g_object_unref);
    return answered;
}

bool separateInputGroup(void* widget)
{
    // GTK's own calls, looked up in the process as the type above is.
    using GroupNew = void* (*)();
    using GroupAdd = void (*)(void* group, void* window);
    static const auto groupNew = reinterpret_cast<GroupNew>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
    static const auto groupAdd = reinterpret_cast<GroupAdd>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
    const GType windowType = g_type_from_name("GtkWindow");
    if (!widget || windowType == 0 || !G_TYPE_CHECK_INSTANCE_TYPE(widget, windowType) || !groupNew || !groupAdd)
        return false;
    void* group = groupNew();
    groupAdd(group, widget);
    g_object_unref(group); // the window holds it from now on
    return true;
}

} // namespace trv::platform
