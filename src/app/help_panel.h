#pragma once
// trv::HelpPanel: the inline help pane (window id 303), which shows HTML
// pages of the resource package ("wxfs:" addresses into res.pkg). The main
// frame docks one as its pane "help"; dialogs may make their own.
//
// For now the pane remembers the page and the home page it is given and
// decides which navigations leave it for the browser (http and https
// addresses, through its browser opener); the web view itself is not
// built yet: the toolkit's WebKitGTK view registers the "wxfs" scheme on
// the shared web context with the first view as the handler, so a second
// view (a second frame, a dialog's pane) would be served by a destroyed one.
//
// Main thread only; the parent owns it (a child window).

#include <wx/panel.h>

#include <functional>

class WXDLLIMPEXP_FWD_WEBVIEW wxWebViewEvent;

namespace trv {

class HelpPanel : public wxPanel {
public:
    static constexpr int ID_PANEL = 303;
    // Who opens web addresses; by default the desktop's browser.
    using BrowserOpener = std::function<void(const wxString& url)>;

    explicit HelpPanel(wxWindow* parent);

    // The page to show.
    void loadPage(const wxString& address);
    // The address asked for last (empty before the first loadPage).
    wxString getPage() const { return page; }
    // The address the home tool loads; nothing is loaded.
    void setHomePage(const wxString& address) { homePage = address; }
    wxString getHomePage() const { return homePage; }
    void setBrowserOpener(BrowserOpener opener) { openBrowser = std::move(opener); }
    // A PNG of res.pkg's "gfx" folder (in folder when not empty); the null
    // bitmap when there is none.
    static wxBitmap getBitmapResource(const wxString& folder, const wxString& name);
    // Whether a navigation leaves the pane for the browser: an http or
    // https address.
    static bool isWebAddress(const wxString& address);

    // A navigation of the page display: a web address goes to the browser
    // and the navigation is vetoed; every other address stays in the pane.
    void OnNavigating(wxWebViewEvent& event);

private:
    wxString homePage = wxS("index.html");
    wxString page;
    BrowserOpener openBrowser;
};

} // namespace trv
