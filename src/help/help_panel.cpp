/*
 * Drives an embedded help browser from a small toolbar, with its own back and forward counts
 * deciding what the tools do. Construction builds only the toolbar; a paint sets a flag, and a
 * later idle event makes the web view and loads the address remembered by then. From there each
 * load, link or tool click records in pending how the next arrival comes about, and OnNavigated
 * reads it to update the counts and the tools. Code that touches the view must allow for it being
 * null.
 */
#include "help/help_panel.h"

#include "model/xml.h"
#include "platform/startup_probe.h"
#include "platform/web_engine.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/webview.h>

namespace trv {

// The range covers every id from ID_HOME to ID_FORWARD (300 to 302), so the three ids must stay
// consecutive for OnTool to receive them.
wxBEGIN_EVENT_TABLE(HelpPanel, wxPanel)
    EVT_MENU_RANGE(HelpPanel::ID_HOME, HelpPanel::ID_FORWARD, HelpPanel::OnTool)
wxEND_EVENT_TABLE()

void HelpPanel::serveSchemes()
{
    if (platform::WebEngine* engine = platform::webEngine())
        engine->serveToolkitSchemes();
}

HelpPanel::HelpPanel(wxWindow* parent)
    : wxPanel(parent, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      openBrowser([](const wxString& url) { wxLaunchDefaultBrowser(url, 0); })
{
    auiManager = new wxAuiManager(this);

    toolBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    toolBar->AddTool(ID_HOME, wxString(), getBitmapResource(wxString(), wxS("help_home.png")), wxString());
    toolBar->AddTool(ID_BACK, wxString(), getBitmapResource(wxString(), wxS("help_left.png")), wxString());
    toolBar->AddTool(ID_FORWARD, wxString(), getBitmapResource(wxString(), wxS("help_right.png")), wxString());
    toolBar->Realize();

    // The pane's first paint: the bar is its only window until the page
    // display exists (the panel's own paint belongs to its layout manager).
    toolBar->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        // Only a flag is set here; the view is made later from OnIdle, outside paint handling.
        // Skip lets the toolbar's own paint handler still draw it.
        painted = true;
        event.Skip();
    });
    Bind(wxEVT_IDLE, &HelpPanel::OnIdle, this);

    // Used as best, minimum and maximum size alike, so the layout has no room to stretch or shrink
    // the bar.
    const wxSize barSize(320, 24);
    auiManager->AddPane(toolBar, wxAuiPaneInfo()
                                     .Name(wxS("helptoolbar"))
                                     .ToolbarPane()
                                     .Top()
                                     .PaneBorder(false)
                                     .BestSize(barSize)
                                     .MinSize(barSize)
                                     .MaxSize(barSize)
                                     .Floatable(false)
                                     .Gripper(false));
    homePage = wxS("index.html");
    enableTool(ID_BACK, false);
    enableTool(ID_FORWARD, false);
    auiManager->Update();
}

HelpPanel::~HelpPanel()
{
    // The manager is attached to this panel as an event handler, so it must detach while the panel
    // still exists, before it is deleted.
    auiManager->UnInit();
    delete auiManager;
}

void HelpPanel::enableTool(int id, bool enable)
{
    // EnableTool changes only the tool's state; the bar shows it after the refresh.
    toolBar->EnableTool(id, enable);
    toolBar->Refresh(false);
}

void HelpPanel::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (painted && IsShownOnScreen() && !platform::webEngineHeld())
        makeWebView();
}

void HelpPanel::makeWebView()
{
    if (engineAsked)
        return;
    // Set before the engine is asked, so a missing engine or a failed makeView is not tried again;
    // the panel then keeps a null webView.
    engineAsked = true;
    Unbind(wxEVT_IDLE, &HelpPanel::OnIdle, this);
    platform::WebEngine* engine = platform::webEngine();
    if (!engine)
        return;
    engine->serveToolkitSchemes();
    webView = engine->makeView(this, ID_WEBVIEW, wxDefaultSize, wxBORDER_SUNKEN);
    if (!webView)
        return;
    webView->EnableContextMenu(false);
    // The event types are known only once the engine is there, so these handlers are bound at run
    // time and not listed in the event table.
    const platform::WebViewEvents& events = engine->events();
    Bind(wxEventTypeTag<wxWebViewEvent>(events.navigating), &HelpPanel::OnNavigating, this, ID_WEBVIEW);
    Bind(wxEventTypeTag<wxWebViewEvent>(events.navigated), &HelpPanel::OnNavigated, this, ID_WEBVIEW);
    auiManager->AddPane(webView, wxAuiPaneInfo()
                                     .Name(wxS("helphtml"))
                                     .CenterPane()
                                     .PaneBorder(false)
                                     .CaptionVisible(false)
                                     .Floatable(false)
                                     .Gripper(false));
    auiManager->Update();
    platform::reportStartupMoment("webview");
    if (!page.empty())
        loadPage(page);
}

void HelpPanel::loadPage(const wxString& address)
{
    page = address;
    if (!webView)
        return; // loaded when the view is made
    webView->ClearHistory();
    backSteps = 0;
    forwardSteps = 0;
    // Keeps OnNavigated from counting this arrival as a followed link, which would put a page
    // behind the one just loaded.
    pending = Step::Load;
    webView->LoadURL(address);
    enableTool(ID_BACK, false);
    enableTool(ID_FORWARD, false);
}

wxBitmap HelpPanel::getBitmapResource(const wxString& folder, const wxString& name)
{
    const wxString sep = wxFileName::GetPathSeparator();
    xml store;
    store.openArchive(xml::getResDir() + sep + wxS("res.pkg"), wxS("*.png"));
    wxBitmap bitmap = wxNullBitmap;
    // With an empty folder the entry is gfx, separator, name; otherwise the folder and another
    // separator come between. The image is decoded before the archive is closed.
    if (wxInputStream* in = store.openArchiveFile(wxS("gfx") + sep + (folder.empty() ? wxString() : folder + sep)
                                                  + name)) {
        wxLogNull quiet; // not a PNG: the null bitmap says so
        wxImage image(*in, wxBITMAP_TYPE_PNG);
        if (image.IsOk())
            bitmap = wxBitmap(image);
    }
    store.closeArchive();
    return bitmap;
}

bool HelpPanel::isWebAddress(const wxString& address)
{
    const wxString lower = address.Lower();
    return lower.StartsWith(wxS("http://")) || lower.StartsWith(wxS("https://"));
}

void HelpPanel::OnNavigating(wxWebViewEvent& event)
{
    const wxString address = event.GetURL();
    if (address.StartsWith(wxS("res")) || !isWebAddress(address))
        return;
    // Without an opener the address is dropped, but the navigation is still vetoed.
    if (openBrowser)
        openBrowser(address);
    event.Veto();
}

void HelpPanel::OnNavigated(wxWebViewEvent&)
{
    if (!webView)
        return;
    // Two links from the home page give 2 behind, 0 ahead. Back makes that 1 and 1 in OnTool, and
    // its arrival, marked Step::Back, leaves the counts alone.
    if (pending == Step::Link) {
        // A link followed: the shown page goes behind, nothing is ahead.
        ++backSteps;
        forwardSteps = 0;
    }
    pending = Step::Link;
    // Tested after the counting, so a link to the home page also ends at zero. Stepping back onto
    // it drops the pages ahead as well.
    if (webView->GetCurrentURL() == homePage) {
        webView->ClearHistory();
        backSteps = 0;
        forwardSteps = 0;
        enableTool(ID_BACK, false);
    } else {
        // Back leads to the home page when nothing is behind.
        enableTool(ID_BACK, true);
    }
    enableTool(ID_FORWARD, forwardSteps > 0);
    auiManager->Update();
}

void HelpPanel::OnTool(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_HOME:
        loadPage(homePage);
        break;
    case ID_BACK:
        // Both the pane's count and the view must allow the step; otherwise the home page is
        // loaded, which also resets both counts.
        if (webView && backSteps > 0 && webView->CanGoBack()) {
            webView->GoBack();
            --backSteps;
            ++forwardSteps;
            pending = Step::Back;
        } else {
            loadPage(homePage);
        }
        if (webView) {
            // Forward follows the pane's own history at once; the web
            // view's report would still describe the page before the step.
            enableTool(ID_FORWARD, forwardSteps > 0);
            toolBar->Realize();
            auiManager->Update();
        }
        break;
    case ID_FORWARD:
        if (webView && forwardSteps > 0 && webView->CanGoForward()) {
            webView->GoForward();
            --forwardSteps;
            ++backSteps;
            pending = Step::Forward;
            enableTool(ID_FORWARD, forwardSteps > 0);
            auiManager->Update();
        }
        break;
    default:
        event.Skip();
    }
}

} // namespace trv
