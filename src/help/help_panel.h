#pragma once
// trv::HelpPanel: the inline help pane (window id 303): a navigation bar
// (home 300, back 301, forward 302) over a web view (id 304) that shows
// HTML pages of the resource package ("wxfs:" addresses into res.pkg). The
// main frame docks one as its pane "help"; dialogs may make their own.
//
// The history never reaches past the home page: every loadPage and every
// arrival at the home page clears it. Web addresses (http, https) open in
// the desktop's browser instead of the pane.
//
// The web view is made when the pane is first on screen: at the first idle
// time after the pane's first paint, so that a window that shows the pane
// is painted before the web engine starts, and a pane that stays hidden
// never starts it (the engine is a module of its own, platform/web_engine.h);
// nor while the start-up holds the engine back.
// Until then loadPage only remembers the address, which the new view loads.
//
// The "wxfs" and "memory" schemes are served for the whole process by
// serveSchemes (platform/web_scheme.h says why the toolkit's per-view
// registration cannot be used); every web view of the program that shows
// such pages calls it before its first page.
//
// Main thread only; the parent owns it (a child window).

#include <wx/panel.h>

#include <functional>

class WXDLLIMPEXP_FWD_AUI wxAuiManager;
class WXDLLIMPEXP_FWD_AUI wxAuiToolBar;
class WXDLLIMPEXP_FWD_WEBVIEW wxWebView;
class WXDLLIMPEXP_FWD_WEBVIEW wxWebViewEvent;

namespace trv {

class HelpPanel : public wxPanel {
public:
    static constexpr int ID_PANEL = 303;
    static constexpr int ID_WEBVIEW = 304;
    static constexpr int ID_HOME = 300;
    static constexpr int ID_BACK = 301;
    static constexpr int ID_FORWARD = 302;
    // Who opens web addresses; by default the desktop's browser.
    using BrowserOpener = std::function<void(const wxString& url)>;

    explicit HelpPanel(wxWindow* parent);
    ~HelpPanel() override;

    // Clears the history and loads address; back and forward stay disabled
    // until the page reports its history.
    void loadPage(const wxString& address);
    // The address asked for last (empty before the first loadPage).
    wxString getPage() const { return page; }
    // The address the home tool loads; nothing is loaded.
    void setHomePage(const wxString& address) { homePage = address; }
    wxString getHomePage() const { return homePage; }
    void setBrowserOpener(BrowserOpener opener) { openBrowser = std::move(opener); }
    // The page display; null until the pane has been on screen, and where
    // the system has no web engine.
    wxWebView* getWebView() const { return webView; }
    wxAuiToolBar* getToolBar() const { return toolBar; }
    // A PNG of res.pkg's "gfx" folder (in folder when not empty); the null
    // bitmap when there is none.
    static wxBitmap getBitmapResource(const wxString& folder, const wxString& name);
    // Whether a navigation leaves the pane for the browser: an http or
    // https address.
    static bool isWebAddress(const wxString& address);
    // Serves "wxfs:" (pages inside archives, through the toolkit's archive
    // file system) and "memory:" (the toolkit's memory file system) to every
    // web view of the process. Idempotent.
    static void serveSchemes();

    // A navigation of the page display: a web address goes to the browser
    // and the navigation is vetoed; every other address stays in the pane.
    void OnNavigating(wxWebViewEvent& event);
    // A page arrived: at the home page the history is cleared and back
    // disabled, elsewhere back is enabled; forward follows the history.
    void OnNavigated(wxWebViewEvent& event);
    void OnTool(wxCommandEvent& event);

private:
    // How the page display's next arrival came about.
    enum class Step { Link, Load, Back, Forward };

    void enableTool(int id, bool enable);
    // Makes the web view (once) and loads the page asked for meanwhile.
    void makeWebView();
    void OnIdle(wxIdleEvent& event);

    wxWebView* webView = nullptr;
    bool painted = false;      // the pane has been painted on screen
    bool engineAsked = false;  // makeWebView ran (with or without an engine)
    wxAuiToolBar* toolBar = nullptr;
    wxAuiManager* auiManager = nullptr;
    wxString homePage = wxS("index.html");
    wxString page;
    BrowserOpener openBrowser;
    // The history as the pane keeps it: pages behind and ahead of the shown
    // one since it was last cleared. WebKitGTK cannot clear its own history
    // (the toolkit's ClearHistory leaves it), so back and forward follow
    // these counts, never the web view's.
    int backSteps = 0;
    int forwardSteps = 0;
    Step pending = Step::Link;

    wxDECLARE_EVENT_TABLE();
};

} // namespace trv
