#pragma once
// Whole-number spin controls (wxSpinCtrl): a text that holds no whole number
// (an emptied field, "-", a decimal such as "2.5" or "1,5"; "-0" aside) is
// never read as the control's minimum nor cut down to its digits. The
// control keeps the value it held, the program reads that value, and the
// control shows it again when it updates, as trv::tvUnitSpinCtrl does for
// its numbers. GTK itself took an emptied field as 0 raised to the minimum
// (one copy, or force 0, "not set") and dropped a typed decimal mark
// (copies "2.5" became 25, a force of "100.5" the top of its range).
//
// Main thread only.

class WXDLLIMPEXP_FWD_CORE wxSpinCtrl;

namespace trv {

// Applies the rule above to spin (once, after it was created).
void keepValueWithoutNumber(wxSpinCtrl& spin);

} // namespace trv
