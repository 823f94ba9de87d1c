#pragma once
// A user's hands on the display (XTEST through the toolkit's simulator): the
// mouse clicks into a window and keys are typed into what holds the focus.
// Each step lets the toolkit take in what the display reports before the
// next one.

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <string>

namespace trv::test {

// Lets the toolkit run for about ms milliseconds.
inline void settle(int ms = 100)
{
    for (int i = 0; i < ms / 5; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
}

// Moves the pointer to a point of the screen; false when it never got there.
inline bool pointAt(const wxPoint& point)
{
    wxUIActionSimulator hands;
    hands.MouseMove(point);
    for (int i = 0; i < 100 && wxGetMousePosition() != point; ++i)
        settle(10);
    return wxGetMousePosition() == point;
}

// A left click at a point of the screen; false when the pointer never got
// there.
inline bool clickAtScreen(const wxPoint& point)
{
    if (!pointAt(point))
        return false;
    wxUIActionSimulator hands;
    hands.MouseClick();
    settle();
    return true;
}

// A left click in the middle of the window.
inline bool clickOn(wxWindow& window)
{
    const wxRect r = window.GetScreenRect();
    return clickAtScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

// Clicks into the text field, takes out what it holds (Delete and
// Backspace: number fields let no other editing key through) and types
// text; false when the field never held the focus.
inline bool typeInto(wxTextCtrl& field, const std::string& text)
{
    if (!clickOn(field))
        return false;
    for (int i = 0; i < 50 && wxWindow::FindFocus() != &field; ++i)
        settle(10);
    if (wxWindow::FindFocus() != &field)
        return false;
    wxUIActionSimulator hands;
    const long held = field.GetLastPosition();
    for (long i = 0; i < held; ++i) {
        hands.Char(WXK_DELETE);
        hands.Char(WXK_BACK);
        settle(10);
    }
    for (char c : text) {
        // The simulator types a key without Shift: the signs above a digit
        // or the apostrophe key (a US layout) need it.
        if (c == '%')
            hands.Char('5', wxMOD_SHIFT);
        else if (c == '"')
            hands.Char('\'', wxMOD_SHIFT);
        else
            hands.Char(c);
        settle(20);
    }
    settle();
    return true;
}

} // namespace trv::test
