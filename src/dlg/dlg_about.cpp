/*
 * Builds the about box in one pass from its constructor and then serves three kinds of input.
 * Create makes the window, fills it through CreateControls and sizes and centres it. Button
 * presses arrive through the event table, while clicks and hovering are bound on the logo and the
 * build line and told apart by window id. The texts come from constants in the code, from the
 * document's numbered texts and, for the web address, from the configuration file.
 */
#include "dlg/dlg_about.h"

#include "document/trelvic.h"
#include "model/xml.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_about, wxDialog);

wxBEGIN_EVENT_TABLE(dlg_about, wxDialog)
    EVT_BUTTON(wxID_ANY, dlg_about::OnButton)
wxEND_EVENT_TABLE()

namespace {
constexpr long kTextOk = 81;
constexpr const char* kVersion = "0.1.477";
constexpr const char* kProduct = "Trelvic Workbench 2!";
// The text itself is the lookup key for wxGetTranslation, so changing a letter here loses its
// translation; without one the English is shown.
constexpr const char* kNotice = "Cuts vinyl signs on the shop's cutters. Provided as is, without warranty.";
} // namespace

dlg_about::dlg_about(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style, cTrelvic* doc)
    : document(doc)
{
    Create(parent, id, title, pos, size, style);
}

bool dlg_about::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, title, pos, size, style))
        return false;
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // Centring comes after the sizer has fitted the window, since it works from the final size.
    CentreOnParent(wxBOTH);
    return true;
}

wxString dlg_about::buildLine()
{
    return wxS("Build: ") + wxString(kVersion) + wxS(" LINUX");
}

wxString dlg_about::compileStamp()
{
    // The compiler fills in the moment this source file was compiled, so a build that does not
    // recompile it keeps the old stamp.
    return wxString(kProduct) + wxS("\n\nCompiled: ") + wxS(__DATE__) + wxS(" ") + wxS(__TIME__);
}

wxString dlg_about::homePage() const
{
    wxString address;
    xml config;
    if (config.open(document->getConfigPath()) && config.traverse(wxS("Config")))
        config.get(wxS("HomePageURL"), address);
    // Blanks around the address would otherwise make the prefix test fail.
    address.Trim(true).Trim(false);
    // Only a web address is handed to the browser, never a file or a program.
    if (!address.Lower().StartsWith(wxS("https://")) || address.length() <= 8)
        return wxString();
    return address;
}

void dlg_about::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* column = new wxBoxSizer(wxVERTICAL);
    top->Add(column, 0, wxEXPAND, 0);

    auto* logo = new wxStaticBitmap(this, ID_LOGO, document->getBitmapResource(wxString(), wxS("logo.png")));
    column->Add(logo, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* build = new wxStaticText(this, ID_BUILD_LINE, buildLine());
    column->Add(build, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    column->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(wxString::FromUTF8(kNotice))), 0,
                wxALIGN_CENTER_HORIZONTAL | wxALL, 2);

    auto* close = new wxButton(this, ID_CLOSE, document->_TR(kTextOk));
    close->SetDefault();
    top->Add(close, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Mouse events do not travel up to the parent window, so each control is bound by itself, with
    // the dialog as the handling object.
    logo->Bind(wxEVT_LEFT_UP, &dlg_about::OnClick, this);
    logo->Bind(wxEVT_ENTER_WINDOW, &dlg_about::OnHover, this);
    logo->Bind(wxEVT_LEAVE_WINDOW, &dlg_about::OnHover, this);
    build->Bind(wxEVT_LEFT_UP, &dlg_about::OnClick, this);
}

void dlg_about::OnButton(wxCommandEvent& event)
{
    // ID_CLOSE has the value of wxID_CANCEL (5101), so the visible button takes this branch, as do
    // Escape and the close box.
    if (event.GetId() == wxID_OK || event.GetId() == wxID_CANCEL)
        EndModal(1);
    else
        event.Skip();
}

void dlg_about::OnClick(wxMouseEvent& event)
{
    switch (event.GetId()) {
    case ID_BUILD_LINE: {
        wxMessageDialog stamp(this, compileStamp(), wxASCII_STR(wxGetTextFromUserPromptStr), wxOK | wxCANCEL | wxCENTRE);
        stamp.ShowModal();
        break;
    }
    case ID_LOGO: document->openBrowser(homePage()); break;
    default: break;
    }
}

void dlg_about::OnHover(wxMouseEvent& event)
{
    if (event.Leaving())
        SetCursor(wxCursor(wxCURSOR_ARROW));
    else if (event.Entering())
        SetCursor(wxCursor(wxCURSOR_HAND));
}

} // namespace trv::dialogs
