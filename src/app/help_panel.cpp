/*
 * Routes web navigations to a replaceable opener callback and decodes archive images through a
 * static lookup that opens and closes the package on each call, sharing no state with the pane.
 */
#include "app/help_panel.h"

#include "model/xml.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/webview.h>

namespace trv {

HelpPanel::HelpPanel(wxWindow* parent)
    : wxPanel(parent, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      openBrowser([](const wxString& url) { wxLaunchDefaultBrowser(url, 0); })
{
}

void HelpPanel::loadPage(const wxString& address)
{
    page = address;
}

wxBitmap HelpPanel::getBitmapResource(const wxString& folder, const wxString& name)
{
    const wxString sep = wxFileName::GetPathSeparator();
    xml store;
    store.openArchive(xml::getResDir() + sep + wxS("res.pkg"), wxS("*.png"));
    wxBitmap bitmap = wxNullBitmap;
    // With "/" as separator, folder "a" and name "b.png" give "gfx/a/b.png"; an empty folder gives
    // "gfx/b.png".
    if (wxInputStream* in = store.openArchiveFile(wxS("gfx") + sep + (folder.empty() ? wxString() : folder + sep)
                                                  + name)) {
        wxLogNull quiet; // not a PNG: the null bitmap says so
        wxImage image(*in, wxBITMAP_TYPE_PNG);
        if (image.IsOk())
            bitmap = wxBitmap(image);
    }
    // The image was decoded in its constructor, so the bitmap doesn't need the archive any more.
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
    // Calling an empty std::function would throw; without an opener the navigation is still
    // vetoed.
    if (openBrowser)
        openBrowser(address);
    event.Veto();
}

} // namespace trv
