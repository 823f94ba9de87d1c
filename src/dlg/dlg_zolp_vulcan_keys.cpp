// Keyboard jogging in the camera dialog: one program-wide key filter moves
// the head with the arrow keys, WASD and the keypad, starts or resumes the
// run (or finishes the calibration) on Return, and cancels on Escape.

#include "dlg/dlg_zolp_vulcan.h"

#include "device/driver.h"
#include "dlg/camera_panel.h"

#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/window.h>

namespace trv::dialogs {

namespace {

constexpr double kDiagonal = 0.66;
constexpr int kJogSettleMs = 150;

// Step (mm) by the modifiers held, first match wins: Shift, Control, Alt.
double stepFor(int modifiers)
{
    if (modifiers & wxMOD_SHIFT)
        return 10.0;
    if (modifiers & (wxMOD_CONTROL | wxMOD_RAW_CONTROL))
        return 1.0;
    if (modifiers & wxMOD_ALT)
        return 0.01;
    return 5.0;
}

// The change of the head for a movement key (mm); false for any other key.
bool keyMove(int code, double s, double& dx, double& dy)
{
    const double d = kDiagonal * s;
    dx = dy = 0;
    switch (code) {
    case WXK_LEFT: case WXK_NUMPAD_LEFT: case WXK_NUMPAD4: case 'A': dy = s; return true;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: case WXK_NUMPAD6: case 'D': dy = -s; return true;
    case WXK_UP: case WXK_NUMPAD_UP: case WXK_NUMPAD8: case 'W': dx = s; return true;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: case WXK_NUMPAD2: case 'S': dx = -s; return true;
    case WXK_NUMPAD7: case WXK_NUMPAD_HOME: dx = d; dy = d; return true;
    case WXK_NUMPAD9: case WXK_NUMPAD_PAGEUP: dx = d; dy = -d; return true;
    case WXK_NUMPAD1: case WXK_NUMPAD_END: dx = -d; dy = d; return true;
    case WXK_NUMPAD3: case WXK_NUMPAD_PAGEDOWN: dx = -d; dy = -d; return true;
    default: return false;
    }
}

} // namespace

int dlg_zolp_vulcan::KeyEventFilter::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return Event_Skip;
    // A press that a run or a calibration step handled (they yield) comes
    // back from the parent windows once they end: it has acted already.
    if (!pressOnce.isNew(static_cast<const wxKeyEvent&>(event)))
        return Event_Skip;
    // Keys typed into another window (the camera address box, a message
    // box) are none of the dialog's business.
    auto* target = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!target || wxGetTopLevelParent(target) != dialog)
        return Event_Skip;
    const auto& key = static_cast<const wxKeyEvent&>(event);
    const int code = key.GetKeyCode();
    if (code == WXK_ESCAPE) {
        dialog->cancelled = true;
        if (panel)
            panel->setKeyboardJogging(true);
        return Event_Skip;
    }
    if (!panel || !panel->isKeyboardJogging())
        return Event_Skip;
    // Typing a value into a field must not move the knife.
    if (dynamic_cast<wxTextEntry*>(target))
        return Event_Skip;
    // While a run, a centring or a calibration step is under way the keys
    // wait (the operation yields to the event loop; acting now would
    // re-enter it).
    if (dialog->busy)
        return Event_Skip;
    const double s = stepFor(key.GetModifiers());
    if (code == WXK_RETURN) {
        // A length refused as it was read is told; the Return that read it
        // starts nothing with the length kept instead.
        if (!dialog->readCopies())
            return Event_Skip;
        if (dialog->calibrating)
            dialog->finishCalibration();
        else
            dialog->startRegistration();
        return Event_Skip;
    }
    double dx = 0, dy = 0;
    if (!keyMove(code, s, dx, dy))
        return Event_Skip;
    BusyGuard guard(dialog->busy);
    dialog->headPosition.x += dx;
    dialog->headPosition.y += dy;
    if (!driver || driver->isUseJogTimer())
        return Event_Skip;
    panel->showTimeIcon(true);
    dialog->moveHead(dialog->headPosition.x, dialog->headPosition.y);
    sleep(kJogSettleMs);
    panel->showTimeIcon(false);
    return Event_Skip;
}

} // namespace trv::dialogs
