#pragma once
// trv::tvSpinCtrlDouble: the numeric field of the main program's dialogs (cut
// dialog, inner objects first, tiling, cutter set-up, path attributes,
// preferences). A tvUnitSpinCtrl whose text field lets only the keys of a
// number, of a unit after it and its own editing keys through
// (isNumberFieldKey); everything else typed into it is swallowed. It does not look at the value: a field may still hold an
// out-of-range number, which the dialog's value entry reads.
//
// createSpinCtrlDouble is the one place that makes it. It needs no main
// frame, so dialogs built on their own (tests, the plug-in pages) can use it;
// the main frame offers it as cGui::createSpinCtrlDouble.
//
// Main thread only.

#include "widgets/unit_spin_ctrl.h"

class WXDLLIMPEXP_FWD_CORE wxKeyEvent;

namespace trv {

// The keys a number field passes on (by wxKeyEvent::GetKeyCode): Tab,
// Backspace, Return, Delete, "," and ".", the digits, Left and Right, the
// numeric pad's digits, decimal keys and Enter.
bool isNumberFieldKey(int keyCode);
// The one rule of every number field's key filter, for key-down and
// character events alike: the keys above, the keys of a unit after the
// number (letters, the blank and the inch sign, without Ctrl or Alt; the
// field reads the length in the unit typed or refuses the text), and the
// field's own editing keys besides them: Home and End (also with Shift, to
// select), Ctrl with A, C, V, X or Z (select all, copy, paste, cut, undo)
// and the Insert combinations of copy and paste. Everything else (the minus
// sign, other punctuation, Up and Down, function keys, Ctrl with another
// letter) is swallowed, so that it neither types into the field nor
// reaches the frame's shortcuts.
bool isNumberFieldKey(const wxKeyEvent& event);

class tvSpinCtrlDouble : public tvUnitSpinCtrl {
public:
    tvSpinCtrlDouble(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                     const wxSize& size, long style, double min, double max, double initial, double increment,
                     const wxString& name);

    void OnChar(wxKeyEvent& event);
};

// A new field: parent and id from the caller, empty value text, default
// position, its best size (the range's widest number beside the arrows),
// arrow keys and right aligned, the given range and
// increment, initial value 0, window name "wxSpinCtrlDouble".
tvSpinCtrlDouble* createSpinCtrlDouble(wxWindow* parent, int id, double min, double max, double increment);

} // namespace trv
