#pragma once
// trv::dialogs::dlg_about: the about box: the logo, which links to the
// product's web site (HomePageURL of config.xml; only an https address is
// opened), the build line, whose click shows when the program was built,
// and a notice line. Its one button, Enter and the close box end it with 1.
//
// Main thread only.

#include <wx/dialog.h>

class WXDLLIMPEXP_FWD_CORE wxMouseEvent;

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_about : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_BUILD_LINE = 2001;
    static constexpr int ID_LOGO = 2002;
    static constexpr int ID_CLOSE = 5101;

    // doc is not owned and outlives the box. The box centres itself on its
    // parent.
    dlg_about(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
              long style, cTrelvic* doc);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // "Build: <version> LINUX".
    static wxString buildLine();
    // What a click on the build line shows: the product, two line breaks,
    // "Compiled: " and the build's compile date and time.
    static wxString compileStamp();
    // The product's web address from config.xml; empty when none is set or
    // it is no https address.
    wxString homePage() const;

private:
    void CreateControls();
    void OnButton(wxCommandEvent& event);
    void OnClick(wxMouseEvent& event);
    void OnHover(wxMouseEvent& event);

    cTrelvic* document;

    wxDECLARE_CLASS(dlg_about);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv
