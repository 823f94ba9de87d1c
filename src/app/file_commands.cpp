// The main frame's file side: open, save as, the recent files, print with
// its preview, the job information, and the one quit path that the menu,
// the close box and the end of the session all take. Also what the cutting
// job and the document ask of the frame here: the job preview picture for
// the spooler and the tile grid's refusal notice.
//
// Main thread only. No handler keeps state of its own between calls.

#include "app/gui.h"

#include "dlg/dlg_jobinfo.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/xml.h"
#include "workarea/printout.h"
#include "workarea/work_area.h"

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/aui/auibar.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include <cstdint>
#include <vector>

namespace trv {

namespace {
constexpr long kTextJobInfo = 277;
constexpr long kTextPrintTitle = 299;
constexpr int kPreviewWidth = 1024;      // pixels, whatever the screen's width
constexpr int kPreviewHeightMargin = 64; // pixels left free of the screen's height
} // namespace

// --- Quit path -------------------------------------------------------------------

bool FrameWatch::closed() const
{
    return doc->isQuitting() || !doc->getGui();
}

void cGui::OnClose(wxCloseEvent&)
{
    // Never vetoed and never asking to save: the window close, the end of
    // the session and the quit command all end here.
    wxCommandEvent quit(wxEVT_MENU, ID_QUIT);
    OnQuit(quit);
}

void cGui::OnQuit(wxCommandEvent&)
{
    if (IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(this))
        return; // a second close before the toolkit has taken the frame down
    // Whatever runs below this handler (a job, a dialog's loop) finds the
    // frame gone once its loop returns, and must leave it alone.
    document->setQuit(true);
    // A maximised frame stores its maximised geometry.
    const wxPoint pos = GetPosition();
    const wxSize size = GetSize();
    xPos = pos.x;
    yPos = pos.y;
    xSize = size.GetWidth();
    ySize = size.GetHeight();
    saveConfig();
    if (auiManager) {
        auiManager->UnInit();
        delete auiManager;
        auiManager = nullptr;
    }
    // The application's exit handling shuts the document down afterwards.
    Destroy();
}

// --- Open, save and the recent files --------------------------------------------------

void cGui::OnOpen(wxCommandEvent&)
{
    const FrameWatch frame(document);
    const wxString path = document->openFileDialog(wxString(), cTrelvic::getOpenFilter(), wxFD_OPEN);
    if (!path.empty())
        document->openFile(path, true); // its progress box runs the loop
    if (!frame.closed())
        refreshLayout();
}

void cGui::OnSaveAs(wxCommandEvent&)
{
    if (document->hasPaths())
        document->saveDocumentAs();
}

wxString cGui::recentFile(int n) const
{
    wxString path;
    xml store;
    if (store.open(document->getConfigPath())) {
        store.traverse(wxS("Config"));
        store.get(wxString::Format(wxS("RecFile%d"), n), path);
    }
    store.close();
    return path;
}

void cGui::openRecentFile(int n, const wxCommandEvent&)
{
    // A missing file opens nothing and tells nothing: the entry may name a
    // design on a drive that is not mounted now.
    const wxString path = recentFile(n);
    if (!path.empty())
        document->openFile(path, true);
}

void cGui::OnRecentFile1(wxCommandEvent& event) { openRecentFile(1, event); }
void cGui::OnRecentFile2(wxCommandEvent& event) { openRecentFile(2, event); }
void cGui::OnRecentFile3(wxCommandEvent& event) { openRecentFile(3, event); }
void cGui::OnRecentFile4(wxCommandEvent& event) { openRecentFile(4, event); }
void cGui::OnRecentFile5(wxCommandEvent& event) { openRecentFile(5, event); }

// --- Print and job information ----------------------------------------------------------

wxPoint cGui::getDialogPosition() const
{
    return mainToolBar ? mainToolBar->GetScreenPosition() : wxDefaultPosition;
}

void cGui::OnPrint(wxCommandEvent&)
{
    if (!document->hasPaths())
        return;
    // One printout for the preview, one for the printer.
    auto* preview = new tvPrintout(document->_TR(kTextPrintTitle), document);
    preview->setTrelvicClass(document);
    auto* printing = new tvPrintout(document->_TR(kTextPrintTitle), document);
    printing->setTrelvicClass(document);
    showPrintPreview(preview, printing);
}

bool cGui::showPrintPreview(wxPrintout* preview, wxPrintout* printing)
{
    wxPrintData printData;
    printData.SetPaperId(wxPAPER_A4);
    // Orientation stays the toolkit's default (portrait): the printout lays
    // its pages out itself.
    wxPrintDialogData dialogData(printData);
    auto* printPreview = new wxPrintPreview(preview, printing, &dialogData);
    if (!printPreview->IsOk()) {
        // Deletes both printouts too.
        delete printPreview;
        document->notifyUser(document->_TR(TEXT_PRINT_PREVIEW_FAILED));
        return false;
    }
    printPreview->SetZoom(100);

    const int height = wxGetDisplaySize().GetHeight() - kPreviewHeightMargin;
    auto* frame = new wxPreviewFrame(printPreview, this, document->_TR(kTextPrintTitle), wxPoint(100, 100),
                                     wxSize(kPreviewWidth, height), wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
    frame->Centre(wxBOTH);
    // Modeless: the toolkit's plain Initialize would disable every other
    // window until the preview is closed.
    frame->InitializeWithModality(wxPreviewFrame_NonModal);
    frame->Show();
    previewFrame = frame;
    previewCounted = printedTiles();
    if (!watchingPreview) {
        Bind(wxEVT_IDLE, &cGui::closeStalePreview, this);
        watchingPreview = true;
    }

    if (workArea)
        workArea->zoomToFit();
    refreshLayout();
    return true;
}

void cGui::designReplaced()
{
    if (previewFrame)
        previewFrame->Close(true);
}

cGui::PrintedTiles cGui::printedTiles() const
{
    PrintedTiles printed;
    if (!document->hasPaths())
        return printed;
    const cTiles* tiles = document->getCurrentLayer()->getTiles();
    printed.tiles = tiles;
    if (!tiles)
        return printed;
    const tvRange* ranges = tiles->getTileRanges();
    const std::int64_t* states = tiles->getTileStates();
    const long count = ranges ? tiles->getTileCount() : 0;
    std::vector<double>& v = printed.values;
    v.reserve(static_cast<size_t>(count) * 5 + 1);
    v.push_back(static_cast<double>(count));
    for (long i = 0; i < count; ++i) {
        v.insert(v.end(), {ranges[i].min.x, ranges[i].min.y, ranges[i].max.x, ranges[i].max.y});
        v.push_back(states ? static_cast<double>(states[i] & (TileSelected | TileExcluded)) : 0.0);
    }
    for (const tvRange& free : tiles->getFreeTiles())
        v.insert(v.end(), {free.min.x, free.min.y, free.max.x, free.max.y});
    return printed;
}

void cGui::closeStalePreview(wxIdleEvent& event)
{
    event.Skip();
    if (previewFrame && printedTiles() != previewCounted)
        previewFrame->Close(true);
}

void cGui::OnJobInfo(wxCommandEvent&)
{
    int result = 0;
    {
        dialogs::dlg_jobinfo dialog(this, wxID_ANY, document->_TR(kTextJobInfo), getDialogPosition(),
                                    wxDefaultSize, wxCAPTION | wxCLOSE_BOX, document);
        result = dialog.ShowModal();
    }
    // The dialog's printer button: print as the print command does (nothing
    // for an empty document).
    if (result == wxID_OK) {
        wxCommandEvent print(wxEVT_MENU, ID_PRINT);
        OnPrint(print);
    }
}

// --- What the cutting job and the document ask of the frame ----------------------------------

std::vector<unsigned char> cGui::renderJobPreviewPng(int width, int height)
{
    if (!workArea)
        return {};
    const wxImage picture = workArea->renderJobPreview(width, height);
    wxMemoryOutputStream out;
    if (!picture.IsOk() || !picture.SaveFile(out, wxBITMAP_TYPE_PNG))
        return {};
    std::vector<unsigned char> bytes(out.GetSize());
    if (!bytes.empty())
        out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void cGui::tellRefusedTileGrid()
{
    // An empty document has no grid to refuse; asking for its current layer
    // would make one. While the frame is hidden (the start-up opening its
    // design) the notice waits for the frame to show.
    if (!document || !document->hasPaths() || !IsShown())
        return;
    cTiles* tiles = document->getCurrentLayer()->getTiles();
    if (!tiles)
        return;
    const GridRefusal refusal = tiles->takeRefusalNotice();
    if (refusal == GridRefusal::None)
        return;
    document->notifyUser(document->_TR(cTiles::refusalText(refusal)));
}

} // namespace trv
