#pragma once
// The OK / help / cancel row that the dialogs around a design share, and
// what its buttons do.
//
// Main thread only.

#include <functional>

class WXDLLIMPEXP_FWD_CORE wxBoxSizer;
class WXDLLIMPEXP_FWD_CORE wxCommandEvent;
class WXDLLIMPEXP_FWD_CORE wxDialog;

namespace trv {

class cTrelvic;

namespace dialogs {

// Appends to top (expanded, with border): OK (5100, the default button,
// text 81), a stretching 3 x 4 spacer, help (helpId, text 80), another
// spacer, cancel (5101, text 79); each button centred vertically with
// border. The spacers stretch by firstStretch and secondStretch.
void addOkHelpCancel(wxDialog& dialog, wxBoxSizer& top, const cTrelvic& doc, int helpId, int border,
                     int firstStretch = 1, int secondStretch = 1);

// The row's buttons: help shows the help page of text helpPage and leaves
// the dialog open; OK ends it with 1 when accept agrees (else it stays
// open); cancel (also Escape and the close box) ends it with 0.
void answerOkHelpCancel(wxDialog& dialog, cTrelvic& doc, const wxCommandEvent& event, int helpId, long helpPage,
                        const std::function<bool()>& accept);

} // namespace dialogs
} // namespace trv
