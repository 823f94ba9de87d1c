#include "app/message_box_question.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace trv {

namespace {

// An empty caption is the toolkit's default one.
wxString captionOf(const wxString& caption)
{
    return caption.empty() ? wxString(wxMessageBoxCaptionStr) : caption;
}

wxWindow* frame()
{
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
