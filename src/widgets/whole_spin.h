#pragma once
// Whole-number spin controls (wxSpinCtrl): a text that holds no whole number
// (an emptied field, "-", "-0" aside) is never read as the control's
// minimum. The control keeps the value it held, the program reads that
// value, and the control shows it again when it updates, as trv::
// tvUnitSpinCtrl does for its numbers. GTK itself took an emptied field as
// 0 raised to the minimum: one copy, or force 0 ("not set").
//
// Main thread only.

class WXDLLIMPEXP_FWD_CORE wxSpinCtrl;

namespace trv {

// Applies the rule above to spin (once, after it was created).
void keepValueWithoutNumber(wxSpinCtrl& spin);

} // namespace trv
