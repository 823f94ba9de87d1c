#pragma once
// trv::HelpPanel: the inline help pane beside the work area (window id 303),
// which shows HTML pages of the resource package and follows what the user
// does. The main frame docks one as its pane "help"; dialogs may make their
// own.
//
// For now the panel holds its place and remembers the pages asked of it; the
// page display and its navigation bar come with the help pane's own work.
// Main thread only; the parent owns it (a child window).

#include <wx/panel.h>

namespace trv {

class HelpPanel : public wxPanel {
public:
    static constexpr int ID_PANEL = 303;

    explicit HelpPanel(wxWindow* parent);

    // The page shown now (an address inside the resource package).
    void loadPage(const wxString& address) { page = address; }
    wxString getPage() const { return page; }
    // The address the home tool goes to; nothing is loaded.
    void setHomePage(const wxString& address) { homePage = address; }
    wxString getHomePage() const { return homePage; }

private:
    wxString homePage = wxS("index.html");
    wxString page;
};

} // namespace trv
