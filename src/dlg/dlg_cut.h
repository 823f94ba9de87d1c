#pragma once
// trv::dialogs::dlg_cut: the modal cut dialog. It keeps one settings record
// for the job the user is about to start (_cutSettings), filled from
// config.xml when it opens and written back on Apply and OK, and two cutting
// jobs of its own that never reach a cutter: the measuring job (the length
// of material the job needs) and the preview job, which fills the preview
// panel. After OK the main frame builds the real job, which reads what the
// dialog saved in config.xml; only the number of copies passes directly.
//
// The dialog is its jobs' cancel flag: a preview run on the dialog's worker
// stops when the worker is asked to stop; runs on the main thread are never
// stopped.
//
// Threads: main thread, except isCancelRequested (any thread).

#include "cut/cancel_flag.h"
#include "dlg/dlg_cut_settings.h"
#include "dlg/dlg_preview.h"

#include <wx/dialog.h>

#include <memory>

class WXDLLIMPEXP_FWD_BASE wxTimer;

namespace trv {

class cCut;
class cDocumentDriverOwner;
class cDriver;
class cTrelvic;

namespace dialogs {

class dlg_cut : public wxDialog, public cCancelFlag, public cPreviewOwner {
public:
    static constexpr int ID_JOB_LENGTH = 2303;
    static constexpr int ID_PREVIEW_READY = 2308;
    static constexpr int ID_APPLY = 2348;
    static constexpr int ID_TIMER = 2365;

    // doc: the document (not owned; outlives the dialog). cutByColor: the
    // cut-by-colour command's dialog; both jobs then cut by colour. The
    // dialog exists as a window when the constructor returns.
    dlg_cut(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
            long style, cTrelvic* doc, bool cutByColor);
    ~dlg_cut() override;
    dlg_cut(const dlg_cut&) = delete;
    dlg_cut& operator=(const dlg_cut&) = delete;

    // The record's defaults and config.xml, the jobs and the driver, then
    // the window. Returns true.
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // False after every construction: a cutter without a definition or
    // plug-in leaves the dialog usable with the driver's defaults.
    bool isError() const { return error; }
    int getNumCopies() const { return copies; }
    bool isCutByColor() const { return cutByColor; }

    // --- the settings record ----------------------------------------------------
    _cutSettings& getSettings() { return settings; }
    // config.xml into the record (every key over the current values).
    void loadConfig();
    // The record's saved keys into config.xml; a config.xml that does not
    // load is not written over.
    void saveConfig();
    // Pushes the record into the measuring job and measures: the length of
    // material the job needs with that many copies (mm).
    double calculateJobLength(int copies);
    // Pushes the record into the preview job and the panel and computes the
    // preview on this thread; nothing without a preview panel.
    void runPreviewJob();

    // --- asked by the preview panel -----------------------------------------------
    // Enables or disables the Apply button 2348 (when it exists).
    void enableApply(bool on) override;
    // Asks for a new preview at once (the timer, one-shot, 1 ms).
    void refreshPreview() override;

    // --- cancel flag of the jobs ---------------------------------------------------
    // False until the dialog has a preview worker: runs on the main thread
    // are never stopped.
    bool isCancelRequested() override { return false; }

    // --- parts ------------------------------------------------------------------------
    dlg_preview* getPreviewPanel() const { return previewPanel; }
    // Gives the dialog its preview panel (a child window) until the dialog
    // builds its own controls.
    void setPreviewPanel(dlg_preview* panel) { previewPanel = panel; }
    cCut* getMeasuringJob() const { return measuringJob.get(); }
    cCut* getPreviewJob() const { return previewJob.get(); }
    cDriver* getDriver() const { return driver.get(); }
    cTrelvic* getDocument() const { return document; }
    wxTimer* getTimer() const { return timer; }
    // The length of material the job needs with one copy (mm).
    double getJobLength() const { return jobLength; }

private:
    _cutSettings settings;
    cTrelvic* document;
    dlg_preview* previewPanel = nullptr;
    bool controlsReady = false;
    bool cutByColor;
    bool previewRequested = false;
    bool copiesChanged = true;
    bool error = false;
    int copies = 1;
    double testCutX = 0;
    double testCutY = 0;
    double jobLength = 0;
    bool testCutMade = false;
    bool startupDone = false;
    long selectedColorRow = -1;
    double usedWidth = 0;
    // The driver's owner outlives the driver: declared first.
    std::unique_ptr<cDocumentDriverOwner> driverOwner;
    std::unique_ptr<cDriver> driver;
    std::unique_ptr<cCut> measuringJob;
    std::unique_ptr<cCut> previewJob;
    wxTimer* timer = nullptr;
};

} // namespace dialogs
} // namespace trv
