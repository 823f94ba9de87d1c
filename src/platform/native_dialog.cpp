#include "platform/native_dialog.h"

#include <glib-object.h>

#include <dlfcn.h>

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
