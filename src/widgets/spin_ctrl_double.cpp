#include "widgets/spin_ctrl_double.h"

#include <wx/defs.h>
#include <wx/event.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

namespace trv {

bool isNumberFieldKey(int keyCode)
{
    if (keyCode >= '0' && keyCode <= '9')
        return true;
    if (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9)
        return true;
    switch (keyCode) {
    case WXK_TAB:
    case WXK_BACK:
    case WXK_RETURN:
    case WXK_DELETE:
    case ',':
    case '.':
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_DECIMAL:
    case WXK_NUMPAD_DECIMAL:
    case WXK_NUMPAD_ENTER:
        return true;
    default:
        return false;
    }
}

bool isNumberFieldKey(const wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (isNumberFieldKey(code))
        return true;
    switch (code) {
    case WXK_HOME:
    case WXK_END:
    case WXK_NUMPAD_HOME:
    case WXK_NUMPAD_END:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_DELETE:
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT:
        return true;
    default: break;
    }
    // A unit after the number ("12.5 mm", "3 in", "1 \""): letters, the
    // blank and the inch sign (Shift and the apostrophe key on a key-down)
    // reach the field, which reads the length in the unit typed or refuses
    // the text whole. Swallowed, they left the digits alone ("10cm" became
    // 10 in the field's own unit).
    if (!event.ControlDown() && !event.AltDown()
        && ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || code == ' ' || code == '"'
            || code == '\''))
        return true;
    if (!event.ControlDown() || event.AltDown())
        return false;
    // A key-down carries the letter, a character event the control code.
    switch (code) {
    case 'A':
    case 'C':
    case 'V':
    case 'X':
    case 'Z':
    case WXK_CONTROL_A:
    case WXK_CONTROL_C:
    case WXK_CONTROL_V:
    case WXK_CONTROL_X:
    case WXK_CONTROL_Z:
        return true;
    default: return false;
    }
}

tvSpinCtrlDouble::tvSpinCtrlDouble(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                   const wxSize& size, long style, double min, double max, double initial,
                                   double increment, const wxString& name)
    : tvUnitSpinCtrl(parent, id, wxString(), min, max, initial, increment, 2, pos, size, style, name)
{
    // The value text is shown only when it holds a number; the unit control
    // keeps its formatted value otherwise.
    if (!value.empty())
        if (const auto v = parseText(value))
            setValue(*v);
    if (wxTextCtrl* field = getTextCtrl())
        field->Bind(wxEVT_CHAR, &tvSpinCtrlDouble::OnChar, this);
}

void tvSpinCtrlDouble::OnChar(wxKeyEvent& event)
{
    if (isNumberFieldKey(event))
        event.Skip();
}

tvSpinCtrlDouble* createSpinCtrlDouble(wxWindow* parent, int id, double min, double max, double increment)
{
    // At its best size: the range's widest number with its unit beside the
    // arrows. A fixed 95 x 24 pixels leaves GTK's spin buttons room for one
    // digit of the number.
    return new tvSpinCtrlDouble(parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS | wxALIGN_RIGHT, min, max, 0.0, increment,
                                wxS("wxSpinCtrlDouble"));
}

} // namespace trv
