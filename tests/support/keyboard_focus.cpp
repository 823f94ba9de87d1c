#include "tests/support/keyboard_focus.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <dlfcn.h>

namespace trv::test {

namespace {

// The X server's input focus on the top-level window, at the server's time.
// GTK and Xlib are in the process through the toolkit; their calls are looked
// up by name so that the tests need no GTK headers.
void focusOnServer(wxTopLevelWindow& top)
{
    using WidgetWindow = void* (*)(void*);
    using WindowXid = unsigned long (*)(void*);
    using WindowDisplay = void* (*)(void*);
    using DisplayX = void* (*)(void*);
    using SetInputFocus = int (*)(void*, unsigned long, int, unsigned long);
    using Sync = int (*)(void*, int);
    static const auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto windowXid = reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    static const auto windowDisplay = reinterpret_cast<WindowDisplay>(dlsym(RTLD_DEFAULT, "gdk_window_get_display"));
    static const auto displayX = reinterpret_cast<DisplayX>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
    static const auto setInputFocus = reinterpret_cast<SetInputFocus>(dlsym(RTLD_DEFAULT, "XSetInputFocus"));
    static const auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
    if (!widgetWindow || !windowXid || !windowDisplay || !displayX || !setInputFocus || !sync)
        return;
    void* window = top.GetHandle() ? widgetWindow(top.GetHandle()) : nullptr;
    if (!window)
        return;
    void* display = displayX(windowDisplay(window));
    constexpr int kRevertToParent = 2;
    constexpr unsigned long kCurrentTime = 0;
    setInputFocus(display, windowXid(window), kRevertToParent, kCurrentTime);
    sync(display, 0);
}

} // namespace

bool giveKeyboardFocus(wxWindow* w)
{
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(w));
    if (!top)
        return false;
    top->Raise();
    const auto focused = [w, top] { return wxWindow::FindFocus() == w && top->IsActive(); };
    for (int i = 0; i < 300 && !focused(); ++i) {
        if (i % 50 == 0) { // again after a while, should the window not have been mapped yet
            focusOnServer(*top);
            w->SetFocus();
        }
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return focused();
}

} // namespace trv::test
