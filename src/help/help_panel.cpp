#include "help/help_panel.h"

#include "model/xml.h"
#include "platform/web_scheme.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/webviewarchivehandler.h>
#include <wx/webviewfshandler.h>

#include <memory>

namespace trv {

wxBEGIN_EVENT_TABLE(HelpPanel, wxPanel)
    EVT_MENU_RANGE(HelpPanel::ID_HOME, HelpPanel::ID_FORWARD, HelpPanel::OnTool)
wxEND_EVENT_TABLE()

namespace {

// What handler finds at uri, whole, with its MIME type.
platform::WebSchemeReply readThrough(wxWebViewHandler& handler, const std::string& uri)
{
    platform::WebSchemeReply reply;
    wxLogNull quiet; // a missing page is the web view's error page, not a log line
    std::unique_ptr<wxFSFile> file(handler.GetFile(wxString::FromUTF8(uri)));
    wxInputStream* in = file ? file->GetStream() : nullptr;
    if (!in)
        return reply;
    wxMemoryOutputStream whole;
    in->Read(whole);
    reply.data.resize(whole.GetSize());
    whole.CopyTo(reply.data.data(), reply.data.size());
    reply.found = true;
    // The desktop's type list may call ".htm" XHTML, which the web engine
    // then parses as XML: a help page that is plain HTML would show nothing.
    const wxString path = wxString::FromUTF8(uri).BeforeFirst('#').Lower();
    reply.mimeType = path.EndsWith(wxS(".htm")) || path.EndsWith(wxS(".html")) ? std::string("text/html")
                                                                               : file->GetMimeType().utf8_string();
    return reply;
}

} // namespace

void HelpPanel::serveSchemes()
{
    static bool served = false;
    if (served)
        return;
    served = true;
    auto archive = std::make_shared<wxWebViewArchiveHandler>(wxS("wxfs"));
    auto memory = std::make_shared<wxWebViewFSHandler>(wxS("memory"));
    platform::serveWebScheme("wxfs", [archive](const std::string& uri) { return readThrough(*archive, uri); });
    platform::serveWebScheme("memory", [memory](const std::string& uri) { return readThrough(*memory, uri); });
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

    if (wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
        serveSchemes();
        webView = wxWebView::New(this, ID_WEBVIEW, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxWebViewBackendDefault, wxBORDER_SUNKEN);
    }
    if (webView) {
        webView->EnableContextMenu(false);
        Bind(wxEVT_WEBVIEW_NAVIGATING, &HelpPanel::OnNavigating, this, ID_WEBVIEW);
        Bind(wxEVT_WEBVIEW_NAVIGATED, &HelpPanel::OnNavigated, this, ID_WEBVIEW);
    }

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
    if (webView)
        auiManager->AddPane(webView, wxAuiPaneInfo()
                                         .Name(wxS("helphtml"))
                                         .CenterPane()
                                         .PaneBorder(false)
                                         .CaptionVisible(false)
                                         .Floatable(false)
                                         .Gripper(false));

    homePage = wxS("index.html");
    enableTool(ID_BACK, false);
    enableTool(ID_FORWARD, false);
    auiManager->Update();
}

HelpPanel::~HelpPanel()
{
    auiManager->UnInit();
    delete auiManager;
}

void HelpPanel::enableTool(int id, bool enable)
{
    toolBar->EnableTool(id, enable);
    toolBar->Refresh(false);
}

void HelpPanel::loadPage(const wxString& address)
{
    page = address;
    if (!webView)
        return;
    webView->ClearHistory();
    backSteps = 0;
    forwardSteps = 0;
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
    if (openBrowser)
        openBrowser(address);
    event.Veto();
}

void HelpPanel::OnNavigated(wxWebViewEvent&)
{
    if (!webView)
        return;
    if (pending == Step::Link) {
        // A link followed: the shown page goes behind, nothing is ahead.
        ++backSteps;
        forwardSteps = 0;
    }
    pending = Step::Link;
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
