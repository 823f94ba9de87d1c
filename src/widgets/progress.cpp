#include "widgets/progress.h"

#include <wx/appprogress.h>
#include <wx/progdlg.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>

namespace trv {

namespace {
// Application-modal, auto-hide, elapsed, estimated and remaining time, smooth.
constexpr int kStyle = wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME
                       | wxPD_REMAINING_TIME | wxPD_SMOOTH;
static_assert(kStyle == 126 && (kStyle | wxPD_CAN_ABORT) == 127);
} // namespace

cProgress::cProgress(wxWindow* parentWindow) : parent(parentWindow) {}

cProgress::~cProgress()
{
    end();
}

void cProgress::open(const wxString& title, const wxString& message, int steps, int style)
{
    // A report still shown would stay on screen, modal, with nobody to close it.
    end();
    focusBefore = wxWindow::FindFocus();
    maximum = std::max(steps, 0);
    dialog = new wxProgressDialog(title, message, maximum, parent, style);
    shown = true;
    indicator = std::make_unique<wxAppProgressIndicator>(parent, 100);
    indicator->SetRange(maximum);
}

bool cProgress::start(const wxString& title, const wxString& message, int steps)
{
    open(title, message, steps, kStyle);
    return true;
}

void cProgress::startWithAbort(const wxString& title, const wxString& message, int steps)
{
    open(title, message, steps, kStyle | wxPD_CAN_ABORT);
}

void cProgress::update(int value)
{
    // The dialog asserts on values past its range; the callers' counts may
    // run over, so those are skipped.
    if (value < 0 || value > maximum)
        return;
    if (dialog)
        dialog->Update(value, wxString());
    if (indicator)
        indicator->SetValue(value);
}

bool cProgress::updateAndCheckAbort(int value)
{
    update(value);
    return shown && (!dialog || dialog->WasCancelled());
}

void cProgress::pulse()
{
    if (dialog)
        dialog->Pulse(wxString());
    if (indicator)
        indicator->Pulse();
}

void cProgress::yield()
{
    // A yield that disables every window, the dialog included, drops the
    // clicks and keys it handles: the abort button would never take one.
    wxSafeYield(dialog.get(), false);
}

bool cProgress::end()
{
    if (indicator) {
        indicator->Reset();
        indicator.reset();
    }
    // Deleted at once rather than destroyed at idle time: the dialog's end
    // gives the other windows back their input, which must not wait for the
    // event loop (the caller may start the next report right away).
    wxWindow* const focus = dialog ? focusBefore.get() : nullptr;
    focusBefore = nullptr;
    delete dialog.get();
    dialog = nullptr;
    shown = false;
    if (focus && focus->IsShownOnScreen() && focus->IsEnabled())
        focus->SetFocus();
    return true;
}

} // namespace trv
