#include "platform/spin_text.h"

#include <glib-object.h>

#include <dlfcn.h>

namespace trv::platform {

namespace {

using IsNumber = bool (*)(const char* utf8);
using GetText = const char* (*)(void* entry);
using GetValue = double (*)(void* spin);
using SetNumeric = void (*)(void* spin, gboolean numeric);

// GTK's calls, looked up in the process: the toolkit has GTK there, and the
// port layer and the plug-ins need no GTK headers.
GetText getText()
{
    static const auto call = reinterpret_cast<GetText>(dlsym(RTLD_DEFAULT, "gtk_entry_get_text"));
    return call;
}

GetValue getValue()
{
    static const auto call = reinterpret_cast<GetValue>(dlsym(RTLD_DEFAULT, "gtk_spin_button_get_value"));
    return call;
}

SetNumeric setNumeric()
{
    static const auto call = reinterpret_cast<SetNumeric>(dlsym(RTLD_DEFAULT, "gtk_spin_button_set_numeric"));
    return call;
}

// The "input" signal: TRUE with the value in value when this handler read
// the text, FALSE to let GTK read it.
gint onInput(void* spin, double* value, gpointer isNumber)
{
    const char* text = getText()(spin);
    if (reinterpret_cast<IsNumber>(isNumber)(text ? text : ""))
        return FALSE;
    // The adjustment's value: what the button held before the text changed.
    *value = getValue()(spin);
    return TRUE;
}

} // namespace

bool keepSpinValueWithoutNumber(void* widget, bool (*isNumber)(const char* utf8))
{
    const GType spinType = g_type_from_name("GtkSpinButton");
    if (!widget || !isNumber || spinType == 0 || !G_TYPE_CHECK_INSTANCE_TYPE(widget, spinType) || !getText()
        || !getValue() || !setNumeric())
        return false;
    // A numeric button drops what it does not take as it is typed: the
    // decimal mark of a whole number ("2.5" became 25, "1,5" 15) and letters.
    // The text is now kept as typed and judged as a whole when it is read.
    setNumeric()(widget, FALSE);
    g_signal_connect(widget, "input", G_CALLBACK(onInput), reinterpret_cast<gpointer>(isNumber));
    return true;
}

} // namespace trv::platform
