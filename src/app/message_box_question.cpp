#include "app/message_box_question.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

namespace trv {

namespace {

// An empty caption is the toolkit's default one.
wxString captionOf(const wxString& caption)
{
    return caption.empty() ? wxString(wxMessageBoxCaptionStr) : caption;
}

// The box belongs to the modal dialog the user is working in (the cut
// dialog's test cut, a wizard's test pattern): over the main frame it would
// raise the frame above that dialog and leave the dialog hidden behind it.
// Without one, the main frame.
wxWindow* frame()
{
    for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious()) {
        auto* dialog = dynamic_cast<wxDialog*>(node->GetData());
        if (dialog && dialog->IsModal() && dialog->IsShown())
            return dialog;
    }
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

} // namespace

bool cMessageBoxQuestion::askYesNo(const wxString& message, const wxString& caption)
{
    return wxMessageBox(message, captionOf(caption), wxYES_NO | wxICON_QUESTION | wxCENTRE, frame()) == wxYES;
}

bool cMessageBoxQuestion::askOkCancel(const wxString& message, const wxString& caption)
{
    return wxMessageBox(message, captionOf(caption), wxOK | wxCANCEL | wxCENTRE, frame()) == wxOK;
}

void cMessageBoxQuestion::showMessage(const wxString& message, const wxString& caption)
{
    wxMessageBox(message, captionOf(caption), wxOK | wxCENTRE, frame());
}

} // namespace trv
