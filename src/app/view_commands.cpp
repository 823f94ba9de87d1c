// The main frame's view switches, clear commands, help and web commands,
// the update check, the hand-over to the drawing program, and the inline
// help pane's page choice.

#include "app/gui.h"

#include "app/app.h"
#include "help/help_panel.h"
#include "app/object_manager.h"
#include "app/sketch.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "model/xml.h"
#include "workarea/work_area.h"

#include <wx/aui/framemanager.h>
#include <wx/filename.h>

namespace trv {

namespace {
// A language name that may become part of a help address: no folder
// separators, no parent steps, no scheme or fragment marks.
bool isSafeLanguageName(const wxString& name)
{
    return !name.empty() && name.find_first_of(wxS("/\\:#")) == wxString::npos && !name.Contains(wxS(".."));
}

bool packageHasEntry(const wxString& entry)
{
    xml store;
    store.openArchive(cTrelvic::getResourcePackagePath(), wxS("*"));
    const bool found = store.openArchiveFile(entry) != nullptr;
    store.closeArchive();
    return found;
}
} // namespace

// --- Inline help -------------------------------------------------------------------------

wxString cGui::inlineHelpFolder() const
{
    wxString language = document->getLanguage();
    if (!isSafeLanguageName(language))
        language = wxS("English");
    // The resource folder keeps its case (the file system tells cases
    // apart); the part inside the package is lower case.
    const wxString base = wxS("wxfs://") + cTrelvic::getResourcePackagePath() + wxS(";protocol=zip/help/");
    const wxString inside = (language + wxS("/inline/")).Lower();
    if (packageHasEntry(wxS("help/") + inside + wxS("index.htm")))
        return base + inside;
    return base + wxS("english/inline/");
}

void cGui::loadInlineHelpPage(const wxString& page)
{
    inlineHelpPage = page;
    if (auto* help = dynamic_cast<HelpPanel*>(wxWindow::FindWindowById(HelpPanel::ID_PANEL)))
        help->loadPage(inlineHelpFolder() + page.Lower());
}

void cGui::showHelp(bool show)
{
    auto* help = dynamic_cast<HelpPanel*>(wxWindow::FindWindowById(HelpPanel::ID_PANEL));
    if (!help)
        return;
    const wxString folder = inlineHelpFolder();
    if (auiManager) {
        wxAuiPaneInfo& pane = auiManager->GetPane(wxS("help"));
        if (pane.IsOk()) {
            pane.Show(show);
            auiManager->Update();
        }
    }
    help->setHomePage(folder + wxS("index.htm"));
}

// --- View switches ---------------------------------------------------------------------------

void cGui::OnMenuInnerpaths(wxCommandEvent&)
{
    enableShowInnerpaths(!showInnerpaths);
    saveConfig();
    refreshLayout();
}

void cGui::OnMenuViewUpward(wxCommandEvent&)
{
    viewUpward = !viewUpward;
    syncViewMenu();
    saveConfig();
    if (workArea)
        workArea->zoomToFit();
    rebuildInterface();
    document->updateImageRange(true);
}

void cGui::OnMenuTileOverlap(wxCommandEvent&)
{
    showTileOverlap = !showTileOverlap;
    syncViewMenu();
    saveConfig();
    Refresh(true);
}

void cGui::OnMenuInlineHelp(wxCommandEvent&)
{
    showInlineHelp = !showInlineHelp;
    syncViewMenu();
    saveConfig();
    showHelp(showInlineHelp);
}

// --- Clear commands ---------------------------------------------------------------------------

void cGui::OnClearWeedlines(wxCommandEvent&)
{
    if (!document->hasPaths())
        return;
    if (cWeedlines* lines = document->getWeedlines())
        lines->clear();
    refreshLayout();
}

void cGui::OnClearRegmarks(wxCommandEvent&)
{
    if (!document->hasPaths())
        return;
    if (cSelection* selection = document->getSelection())
        selection->clearRegmarks();
    // The marks the layer used widened the design's range: its size and its
    // tiles are the design's own again.
    document->updateImageRange(true);
    refreshSizePanel();
    refreshTilePanel();
    refreshLayout();
}

void cGui::OnClearTiles(wxCommandEvent&)
{
    // Twice: the saved copy then holds the recomputed grid, not the one
    // before the command.
    if (document->hasPaths())
        if (cTiles* tiles = document->getCurrentLayer()->getTiles()) {
            tiles->saveTiles();
            tiles->saveTiles();
        }
    refreshLayout();
}

// --- Help, web and updates ------------------------------------------------------------------

void cGui::OnHelp(wxCommandEvent&)
{
    document->showHelp(wxString());
}

void cGui::OnCheckForUpdates(wxCommandEvent&)
{
    // The start-up's check; the user asked, so every answer is shown.
    if (TrelvicApp* app = document->getApp())
        app->checkForUpdates(true);
}

wxString cGui::homePageAddress() const
{
    wxString address;
    xml store;
    if (store.open(document->getConfigPath())) {
        store.traverse(wxS("Config"));
        store.get(wxS("HomePageURL"), address);
        store.close();
    }
    address.Trim().Trim(false);
    // Only a secure address is handed to the browser.
    if (!address.Lower().StartsWith(wxS("https://")))
        return wxString();
    while (address.EndsWith(wxS("/")))
        address.RemoveLast();
    return address;
}

void cGui::openBrowser(const wxString& url)
{
    if (url.empty())
        return;
    if (browserOpener)
        browserOpener(url);
    else
        document->openBrowser(url);
}

void cGui::OnOpenHomePage(wxCommandEvent&)
{
    openWebPage(wxString());
}

void cGui::OnOpenSupportPortal(wxCommandEvent&)
{
    openWebPage(wxS("/support-portal/"));
}

void cGui::openWebPage(const wxString& path)
{
    const wxString address = homePageAddress();
    // Without an address the menu item would do nothing at all: the user
    // learns which setting gives it one.
    if (address.empty())
        showMessage(TEXT_NO_WEB_ADDRESS);
    else
        openBrowser(address + path);
}

// --- The object manager ---------------------------------------------------------------------

void cGui::OnObjectManager(wxCommandEvent&)
{
    objectmgr* manager = document->getObjectManager();
    if (!manager)
        return;
    manager->CentreOnParent(wxBOTH);
    manager->ClearSelection();
    manager->Show();
}

void cGui::rebuildObjectManager()
{
    if (objectmgr* manager = document->getObjectManager())
        manager->rebuildTree();
}

// --- The drawing program ------------------------------------------------------------------------

void cGui::OnStartSketch(wxCommandEvent&)
{
    if (!programStarter(sketchArguments(wxString())))
        document->notifyUser(sketchNotStartedText(*document));
}

void cGui::OnSendToSketch(wxCommandEvent&)
{
    // The program gets the file only when it was written whole.
    const bool written = writeSketchExchange(*document);
    if (!programStarter(sketchArguments(written ? sketchExchangePath(*document) : wxString())))
        document->notifyUser(sketchNotStartedText(*document));
}

} // namespace trv
