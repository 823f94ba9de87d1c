// The main frame's commands that send the design to the cutter: the cut and
// cut-by-colour commands through the cut dialog (or at once to a plot file
// with Shift held), the inner-objects-first cut, the four-corner-mark cut
// and the contour cuts. Each command builds a fresh cutting job after its
// dialog has closed: dialogs hand their settings over through config.xml,
// which the job reads when it is made.
//
// Main thread only. Only the jobs after the cut dialog run on the job's
// worker (startCutting, behind its progress dialog); the others run here
// through doCut and block the event loop until they end.

#include "app/gui.h"

#include "app/object_manager.h"

#include "cut/cut.h"
#include "device/com.h"
#include "device/driver.h"
#include "dlg/centercut.h"
#include "cut/cutter_connect.h"
#include "dlg/dlg_contourcut.h"
#include "dlg/dlg_cut.h"
#include "dlg/dlg_cutinnerfirst.h"
#include "dlg/dlg_cutstatus.h"
#include "dlg/dlg_gcc.h"
#include "dlg/dlg_graphtec.h"
#include "dlg/dlg_rolandgx24.h"
#include "dlg/dlg_zolp_vulcan.h"
#include "dlg/opos.h"
#include "document/config_file.h"
#include "document/document_canvas.h"
#include "document/output_rotation.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/xml.h"
#include "registration/cutter_registration.h"
#include "workarea/work_area.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace trv {

namespace {

constexpr long kTextCutDesign = 16;
constexpr long kTextCutByColour = 23;
constexpr long kTextCutInnerFirst = 30;
constexpr long kTextPortError = 33;
constexpr long kTextInnerObjectsCut = 501;
constexpr long kTextNoInnerObjects = 1186;

constexpr long kDialogStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU;

// Shift held at this moment: the cut goes to a plot file.
bool isShiftHeld()
{
    return wxGetMouseState().ShiftDown();
}

// A port that did not open: a port error (not a plot file whose choice was
// cancelled, which leaves no text) is told to the user.
void reportPortError(cTrelvic* doc, cDriver* driver)
{
    if (!driver->getCom()->getErrorText().empty())
        doc->notifyUser(doc->_TR(kTextPortError));
}

} // namespace

// --- Cut and cut by colour ----------------------------------------------------------

void cGui::OnCut(wxCommandEvent&)
{
    cutDesign(true, isShiftHeld());
}

void cGui::OnCutDesign(wxCommandEvent&)
{
    cutDesign(false, isShiftHeld());
}

void cGui::cutDesign(bool cutByColor, bool toPlotFile)
{
    if (!canCut())
        return;
    if (cutByColor)
        document->selectAll(false);
    const FrameWatch frame(document);
    // The object manager stays out of the way while the job runs and comes
    // back afterwards when it was shown (and is still there: it goes with
    // the frame).
    struct HiddenManager {
        objectmgr* manager;
        const FrameWatch& frame;
        bool shown;
        ~HiddenManager()
        {
            if (manager && shown && !frame.closed())
                manager->Show();
        }
    } hidden{document->getObjectManager(), frame, false};
    if (hidden.manager) {
        hidden.shown = hidden.manager->IsShown();
        hidden.manager->Hide();
    }
    cOutputRotation rotation(*document);
    const tvPoint head = document->getHeadPosition();

    if (toPlotFile) {
        {
            cCut job(document);
            if (cutByColor)
                job.setCutByColor(true);
            job.setImageScale(document->getImageScale());
            job.setNumCopies(1);
            job.setOrigin(head.x, head.y);
            job.getDriver()->setDeviceType(Com::deviceFile);
            job.cutWithProgress();
        }
        if (frame.closed())
            return;
        rotation.restore();
        loadConfig();
        refreshTilePanel();
        if (workArea)
            workArea->Refresh();
        return;
    }

    int result = wxID_CANCEL;
    int copies = 1;
    tvPoint origin = head;
    {
        auto* dialog = new dialogs::dlg_cut(this, wxID_ANY, document->_TR(cutByColor ? kTextCutByColour : kTextCutDesign),
                                            getDialogPosition(), wxDefaultSize, kDialogStyle, document, cutByColor);
        // A dialog that failed to set itself up counts as cancelled.
        if (!dialog->isError()) {
            result = dialog->ShowModal();
            if (frame.closed())
                return; // the dialog went with the frame
        }
        copies = dialog->getNumCopies();
        origin = dialog->getJobOrigin(head);
        // Deleted now, not at idle time: its preview worker reads the
        // design, which the job is about to cut.
        delete dialog;
    }
    if (result == wxID_OK) {
        {
            // Made now, so that it reads what the dialog has just saved.
            cCut job(document);
            if (cutByColor)
                job.setCutByColor(true);
            job.setImageScale(document->getImageScale());
            job.setNumCopies(copies);
            job.setOrigin(origin.x, origin.y);
            dialogs::CutStatusDialogFactory statusDialog(this, getDialogPosition());
            job.setCutStatusDialog(&statusDialog);
            // A job at the cutter lies past the test cuts: the next one
            // begins at the head again. One that did not get there keeps
            // them for the next.
            if (job.startCutting())
                document->forgetTestCuts();
        }
        // The progress box's loop runs the quit path's deletions: a signal
        // meanwhile took the frame down.
        if (frame.closed())
            return;
        rotation.restore();
        loadConfig();
        refreshTilePanel();
    } else {
        rotation.restore();
    }
    if (!cutByColor && workArea)
        workArea->Refresh();
}

// --- Inner objects first -----------------------------------------------------------------

void cGui::OnCutInnerFirst(wxCommandEvent&)
{
    cutInnerFirst(isShiftHeld());
}

void cGui::cutInnerFirst(bool toPlotFile)
{
    if (!canCut())
        return;
    const FrameWatch frame(document);
    // The dialog goes before the job runs: a quit while a pass is sent
    // deletes the frame, which would delete its children, this dialog too.
    const wxString configPath = document->getConfigPath();
    double feed = 0.0;
    {
        dialogs::dlg_cutinnerfirst dialog(this, wxID_ANY, document->_TR(kTextCutInnerFirst), getDialogPosition(),
                                          wxDefaultSize, kDialogStyle, document);
        {
            xml store;
            if (wxFileExists(configPath) && store.open(configPath) && store.getXMLDocument()
                && store.getXMLDocument()->GetRoot()) {
                double stored = 0.0;
                store.traverse(wxS("Config"));
                store.get(wxS("InnerFirstFeedLength"), &stored);
                dialog.setFeedLength(stored);
            }
            store.close();
        }
        if (dialog.ShowModal() != wxID_OK || frame.closed())
            return;
        feed = dialog.getFeedLength();
    }
    {
        xml store;
        if (wxFileExists(configPath) && store.open(configPath) && store.getXMLDocument()
            && store.getXMLDocument()->GetRoot()) {
            store.traverse(wxS("Config"));
            store.set(wxS("InnerFirstFeedLength"), feed);
            cConfigFile::save(store, configPath);
        }
        store.close();
    }

    // Which paths take part: those of the active colours, each pass a part
    // of them. Every path gets its own active bit back at the end, so that
    // switched-off colours stay off and are never cut.
    tvList<cPath>& paths = document->getImagePaths();
    std::vector<bool> wasActive;
    wasActive.reserve(paths.size());
    for (const cPath& p : paths)
        wasActive.push_back((p.getStatus() & PathActive) != 0);
    // Each path active when it was and `pick` takes its place in the list.
    auto activate = [&](auto pick) {
        std::size_t i = 0;
        for (cPath& p : paths) {
            const bool on = wasActive[i] && pick(i);
            ++i;
            p.setStatus(on ? (p.getStatus() | PathActive) : (p.getStatus() & ~std::uint64_t(PathActive)));
        }
    };
    const auto everyPath = [](std::size_t) { return true; };
    // Inner is inside another path of the same cut, whatever their colours:
    // the job cuts every active colour in one run. (The document keeps the
    // inner bit per colour, for its own use; it is put back as it was.)
    std::vector<bool> inner;
    inner.reserve(paths.size());
    {
        std::vector<std::uint64_t> kept;
        kept.reserve(paths.size());
        for (const cPath& p : paths)
            kept.push_back(p.getStatus() & PathInner);
        document->markInnerPaths(paths);
        std::size_t i = 0;
        for (cPath& p : paths) {
            inner.push_back(wasActive[i] && (p.getStatus() & PathInner) != 0);
            p.setStatus((p.getStatus() & ~std::uint64_t(PathInner)) | kept[i++]);
        }
    }
    if (std::find(inner.begin(), inner.end(), true) == inner.end()) {
        // A first pass would cut nothing and still promise the inner objects.
        document->notifyUser(document->_TR(kTextNoInnerObjects));
        return;
    }
    auto innerOnly = [&inner](bool wanted) { return [&inner, wanted](std::size_t i) { return inner[i] == wanted; }; };

    {
        auto job = std::make_unique<cCut>(document);
        job->setManualPortOpen(true);
        cDriver* driver = job->getDriver();
        if (toPlotFile)
            driver->setDeviceType(Com::deviceFile);
        cOutputRotation rotation(*document);
        job->setRotationAngle(document->getCurrentLayer()->getRotation());
        job->setImageScale(document->getImageScale());
        // The first pass must cut something (the inner objects may all lie
        // in switched-off tiles, or outside the selection) before the port
        // opens; the user is told why not.
        activate(innerOnly(true));
        std::int64_t moves = 0;
        bool started = job->mayStartJob(moves);
        // Cancel of the wait for a network cutter ends the command untold.
        if (started && dialogs::connectCutter(this, document, *driver)) {
            driver->open();
            started = !driver->isError();
            if (!started) {
                driver->close(); // the error text stays for the message
                reportPortError(document, driver);
            }
        } else {
            started = false;
        }
        if (!started) {
            job.reset();
            rotation.restore();
            activate(everyPath);
            return;
        }
        driver->enablePage(false);
        // Each pass under its progress window: a stopped or failed pass has
        // told the user why and stopped the port.
        bool sent = job->cutWithProgress();
        // The message promises the inner objects are cut: only after a pass
        // that ended well, and only once it has reached the cutter (a
        // spooled pass is sent first). A port that sends the job only whole
        // as it closes (the spooler) takes both passes as one job: nothing
        // is cut before it is handed over, and no pause is asked.
        if (sent) {
            driver->moveTo(job->getEndPosition() + feed, 0.0);
            const cCut::heldOutput output = job->sendHeldOutput();
            sent = output != cCut::heldOutput::failed;
            if (output == cCut::heldOutput::reached)
                document->notifyUser(document->_TR(kTextInnerObjectsCut));
        }
        if (sent) {
            // Pass 2 cuts where pass 1 began: the job's first page, not the
            // last page pass 1 fed to.
            job->moveToFirstPageOrigin();
            activate(innerOnly(false));
            driver->enablePage(true);
            sent = job->cutWithProgress();
        }
        if (sent)
            job->closeHeldPort();
        else
            driver->close();
        job.reset();
        rotation.restore();
    }
    activate(everyPath);
    if (frame.closed())
        return;
    document->updateImageRange(true);
}

// --- Four-corner-mark cut ---------------------------------------------------------------

void cGui::OnCornerMarkContourCut(wxCommandEvent&)
{
    cutCornerMarks(isShiftHeld());
}

void cGui::cutCornerMarks(bool toPlotFile)
{
    if (!canCut())
        return;
    const FrameWatch frame(document);
    {
        cCut job(document);
        if (toPlotFile)
            job.getDriver()->setDeviceType(Com::deviceFile);
        cOutputRotation rotation(*document);
        job.useContourCut(true);
        job.setWeedFrame(false);
        job.setNumCopies(1);
        job.setNumLaps(1);
        job.setRotationAngle(document->getCurrentLayer()->getRotation());
        job.setImageScale(document->getImageScale());
        job.setSortPaths(true);
        job.setSortXY(true);
        job.setOrigin(0.0, 0.0);
        // A job that cuts nothing is refused (and said why) before the
        // operator is sent to centre the laser on the first mark.
        std::int64_t moves = 0;
        bool go = job.mayStartJob(moves);
        if (go && !job.getDriver()->getCom()->isFile()
            && wxMessageBox("Make sure your design contains 4 corner registrationmarks and that you have centered\n"
                            "the laser inside the first mark and set origo, then click Ok to cut.",
                            "ARMS", wxOK | wxCANCEL, this)
                   != wxOK)
            go = false;
        if (go)
            job.cutWithProgress();
    }
    if (frame.closed())
        return;
    if (cSelection* selection = document->getSelection())
        selection->clearMarkFlags();
    document->updateImageRange(true);
}

// The laser pointer's offset from the knife; no pre-cut check.
void cGui::OnLaserOffset(wxCommandEvent&)
{
    calibrateLaserOffset();
}

// --- The simple contour cut ------------------------------------------------------------

// The operator jogs the laser pointer onto three printed marks; the object
// turns the paths for output and back itself. It may change the segment
// and roll sizes (the job's settings are read again): they are put back.
void cGui::OnContourCut(wxCommandEvent&)
{
    if (!canCut())
        return;
    const tvPoint segmSize = document->getSegmSize();
    const tvPoint rollSize = document->getRollSize();
    const FrameWatch frame(document);
    auto contour = std::make_unique<dialogs::dlg_contourcut>(document);
    if (!contour->isCancelled())
        contour->run();
    contour.reset();
    if (frame.closed())
        return;
    document->setSegmSize(segmSize);
    document->setRollSize(rollSize);
    refreshSizeFields();
    refreshLayout();
}

// --- The centre cut ---------------------------------------------------------------------

// The design cut with its centre where the user jogs the head. The run sets
// the roll and tile sizes for itself; they are put back whatever happened.
void cGui::OnCenterCut(wxCommandEvent&)
{
    if (!canCut())
        return;
    const tvPoint rollSize = document->getRollSize();
    const tvPoint segmSize = document->getSegmSize();
    cTrelvic* const doc = document;
    const FrameWatch frame(doc);
    {
        centercut centre(doc);
        centre.run();
    }
    doc->setRollSize(rollSize);
    doc->setSegmSize(segmSize);
    if (frame.closed())
        return;
    refreshCutterPanel();
    refreshTilePanel();
    refreshLayout();
}


void cGui::OnRolandContourCut(wxCommandEvent&)
{
    if (!canCut())
        return;
    cTrelvic* const doc = document;
    const FrameWatch frame(doc);
    doc->rotatePathsForOutput();
    auto* dialog = new dialogs::dlg_rolandgx24(this, 3400, wxS("Roland Contourcut"), getDialogPosition(),
                                               wxDefaultSize, wxCAPTION | wxCLOSE_BOX, doc);
    if (dialog->ShowModal() == wxID_OK && !frame.closed())
        dialog->doContourcut();
    if (frame.closed()) {
        doc->restorePathsRotation(); // the dialog went with the frame
        return;
    }
    delete dialog;
    doc->restorePathsRotation();
    refreshLayout();
}

// --- Brand contour cuts whose dialogs run the cut themselves ----------------------------

namespace {
// The dialog runs its cuts itself while it is shown and ends with Cancel.
template <typename Dialog>
void runBrandDialog(cGui* frame, cTrelvic* doc, const wxString& title)
{
    const FrameWatch watch(doc);
    auto* dialog = new Dialog(frame, wxID_ANY, title, frame->getDialogPosition(), wxDefaultSize, wxCAPTION, doc);
    dialog->ShowModal();
    if (watch.closed())
        return; // the dialog went with the frame
    delete dialog;
    frame->refreshLayout();
}
} // namespace

void cGui::OnGraphtecContourCut(wxCommandEvent&)
{
    if (canCut())
        runBrandDialog<dialogs::dlg_graphtec>(this, document, wxS("Graphtec Contour-Cut"));
}

void cGui::OnGccContourCut(wxCommandEvent&)
{
    if (canCut())
        runBrandDialog<dialogs::dlg_gcc>(this, document, wxS("GCC Contour-Cut"));
}

void cGui::OnSummaOpos(wxCommandEvent&)
{
    if (!canCut())
        return;
    cTrelvic* const doc = document;
    const FrameWatch frame(doc);
    doc->rotatePathsForOutput();
    auto* dialog = new dialogs::OPOS(this, 7000, wxS("Summa OPOS"), getDialogPosition(), wxDefaultSize,
                                     wxCAPTION | wxCLOSE_BOX, doc);
    if (dialog->ShowModal() == dialogs::OPOS::ID_CUT && !frame.closed())
        dialog->runBarcodeJobs();
    if (frame.closed()) {
        doc->restorePathsRotation(); // the dialog went with the frame
        return;
    }
    dialog->Destroy();
    doc->restorePathsRotation();
    refreshLayout();
}

namespace {
// The cutter reads the marks itself; the back-end restores the design when it goes.
template <typename Backend>
void runCutterRegistration(cGui& frame, cTrelvic* doc, bool toPlotFile)
{
    const FrameWatch watch(doc);
    {
        Backend backend(doc);
        if (!backend.isCancelled())
            backend.doContourcut(toPlotFile);
    }
    if (watch.closed())
        return;
    // The run switched the fit area off, which fitted the view to the design
    // as turned for output, and the work area painted meanwhile (behind the
    // run's messages) with the run's own tiles: fitted and drawn again as the
    // design is now, whether the cut ran or was refused.
    if (DocumentCanvas* canvas = frame.getCanvas())
        canvas->zoomToFit();
    frame.showFitAreaTool();
    frame.refreshLayout();
}
} // namespace

void cGui::OnSkyCutContourCut(wxCommandEvent&)
{
    if (canCut())
        runCutterRegistration<SkyCut>(*this, document, isShiftHeld());
}

void cGui::OnVicSignContourCut(wxCommandEvent&)
{
    if (canCut())
        runCutterRegistration<VicSign>(*this, document, isShiftHeld());
}

void cGui::OnCameraContourCut(wxCommandEvent&)
{
    const FrameWatch frame(document);
    auto* dialog = new dialogs::dlg_zolp_vulcan(this, wxID_ANY, "Z.O.L.P - " + document->_TR(295),
                                                getDialogPosition(), wxDefaultSize, wxCAPTION | wxCLOSE_BOX,
                                                document);
    if (dialog->isCancelled()) {
        // No window was made: nothing for the toolkit to destroy later.
        delete dialog;
        return;
    }
    dialog->ShowModal();
    if (!frame.closed())
        dialog->Destroy(); // else it went with the frame
}

void cGui::OnContourCutHelp(wxCommandEvent&)
{
    document->showHelp(wxS("The menu"));
}

} // namespace trv
