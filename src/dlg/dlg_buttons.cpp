/*
 * Lays out a shared row of three buttons and turns their presses into a help page or a modal
 * result, so that a dialog supplies only its help id, its help page and its acceptance check.
 */
#include "dlg/dlg_buttons.h"

#include "document/trelvic.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

namespace trv::dialogs {

namespace {
constexpr long kTextOk = 81;
constexpr long kTextHelp = 80;
constexpr long kTextCancel = 79;
} // namespace

void addOkHelpCancel(wxDialog& dialog, wxBoxSizer& top, const cTrelvic& doc, int helpId, int border,
                     int firstStretch, int secondStretch)
{
    const int flags = wxALIGN_CENTER_VERTICAL | wxALL;
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top.Add(buttons, 0, wxEXPAND | wxALL, border);
    auto* ok = new wxButton(&dialog, wxID_OK, doc._TR(kTextOk));
    ok->SetDefault();
    buttons->Add(ok, 0, flags, border);
    // The stretch factors divide the row's spare width: 1 and 1 share it equally, while 0 and 1
    // keep help beside OK.
    buttons->Add(3, 4, firstStretch, flags, border);
    buttons->Add(new wxButton(&dialog, helpId, doc._TR(kTextHelp)), 0, flags, border);
    buttons->Add(3, 4, secondStretch, flags, border);
    buttons->Add(new wxButton(&dialog, wxID_CANCEL, doc._TR(kTextCancel)), 0, flags, border);
}

void answerOkHelpCancel(wxDialog& dialog, cTrelvic& doc, const wxCommandEvent& event, int helpId, long helpPage,
                        const std::function<bool()>& accept)
{
    const int id = event.GetId();
    if (id == helpId)
        doc.showHelp(doc._TR(helpPage));
    else if (id == wxID_OK) {
        // The check runs before the dialog ends, so its fields can still be read and corrected.
        if (accept())
            dialog.EndModal(1);
    } else if (id == wxID_CANCEL)
        dialog.EndModal(0);
}

} // namespace trv::dialogs
