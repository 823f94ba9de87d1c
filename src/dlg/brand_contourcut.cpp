/*
 * Gives the brand dialogs the steps they have in common: loading and saving settings, laying out
 * rows and panes, and sending a cut behind a prologue. Loading and saving each open the file
 * afresh, so no open store is kept between them. The cut passes the job's own check, then the
 * cutter connection, then the cut itself, and a failure at one skips what follows. The functions
 * keep no state between calls.
 */
#include "dlg/brand_contourcut.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "cut/cutter_connect.h"
#include "document/config_file.h"
#include "document/trelvic.h"
#include "model/xml.h"
#include "widgets/window_values.h"

#include <wx/aui/framemanager.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <climits>

namespace trv::dialogs {

namespace {
constexpr long kTextSaveFailed = 1102; // "%s": the file
} // namespace

// A file that opens but holds no node counts as a failure too. The cursor goes to the root first,
// so that the step into Config starts from a known place.
bool openConfigKeys(const cTrelvic& doc, xml& store)
{
    wxLogNull quiet; // an unreadable file leaves the starting values
    if (!store.open(doc.getConfigPath()) || !store.getCurrentNode())
        return false;
    store.getRoot();
    return store.traverse("Config");
}

// Reads the file anew instead of taking a store from the caller, so keys that write does not touch
// keep the values now on disk. write runs only once the cursor stands inside Config.
bool saveConfigKeys(const cTrelvic& doc, const std::function<void(xml&)>& write)
{
    const wxString path = doc.getConfigPath();
    xml store;
    bool ok = false;
    {
        wxLogNull quiet; // told below, once
        // A file that cannot be read is not replaced by one of only these keys.
        if (store.open(path)) {
            // An empty document gets its root here, so a save can succeed where openConfigKeys
            // returned false.
            if (!store.getCurrentNode())
                store.setRoot("Config");
            store.getRoot();
            ok = store.traverse("Config");
        }
    }
    if (ok) {
        write(store);
        ok = cConfigFile::save(store, path);
    }
    if (!ok)
        doc.notifyUser(wxString::Format(doc._TR(kTextSaveFailed), path));
    return ok;
}

int readWhole(const cTrelvic& doc, long id)
{
    long value = 0;
    if (!doc.get(id, READ_WHOLE, false).GetAs(&value))
        return 0;
    // The clamp matters where long has 64 bits: 3000000000 becomes 2147483647 instead of being cut
    // down to an unrelated number by the cast.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

void addFieldRow(wxWindow* parent, wxSizer* grid, const wxString& label, int fieldId, int afterId,
                 const wxString& after, int labelId)
{
    // Measured from a sample text in the parent's font, so the fields of one dialog share a width
    // whatever the font or screen scale.
    const int width = parent->GetTextExtent(wxS("00000.000 mm")).x + parent->FromDIP(24);
    grid->Add(new wxStaticText(parent, labelId, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    grid->Add(new wxTextCtrl(parent, fieldId, wxString(), wxDefaultPosition, wxSize(width, -1), wxTE_RIGHT), 0,
              wxEXPAND | wxALL, 2);
    grid->Add(new wxStaticText(parent, afterId, after), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
}

void showUnit(const cTrelvic& doc, wxWindow* dialog, std::initializer_list<int> labelIds)
{
    // An id without a window in the dialog is skipped.
    for (int id : labelIds)
        if (wxWindow* label = dialog->FindWindow(id))
            label->SetLabel(doc.getUnitString());
}

void addBrandPanes(wxAuiManager& aui, wxWindow* panel, wxWindow* help)
{
    aui.AddPane(panel, wxAuiPaneInfo()
                           .Name(wxS("Summa OPOS"))
                           .CenterPane()
                           .PaneBorder(false)
                           .CaptionVisible(false)
                           .Gripper(false)
                           .Floatable(false)
                           .Resizable(false)
                           .BestSize(560, -1)
                           .MinSize(560, -1));
    if (help)
        aui.AddPane(help, wxAuiPaneInfo()
                              .Name(wxS("help"))
                              .Right()
                              .PaneBorder(false)
                              .CaptionVisible(false)
                              .Gripper(false)
                              .Floatable(false)
                              .BestSize(260, -1)
                              .MinSize(260, -1)
                              .MaxSize(260, -1)
                              .Fixed());
    // AddPane only records the panes; the layout changes with this call.
    aui.Update();
}

bool runMarkedCut(cTrelvic& doc, cCut& job, const std::string& prologue)
{
    // These settings come before mayStartJob, so that the check judges the job as it will be cut.
    job.setWeedFrame(false);
    job.setNumCopies(1);
    job.setNumLaps(1);
    job.setOrigin(0.0, 0.0);
    job.setImageScale(doc.getImageScale());
    // The prologue sets the cutter reading its marks: only for a job that
    // will be cut (a refusal has told the user why).
    std::int64_t moves = 0;
    if (!job.mayStartJob(moves))
        return false;
    cDriver* driver = job.getDriver();
    // Cancel of the wait for a network cutter ends the run untold.
    if (!connectCutter(wxWindow::FindWindowById(cTrelvic::MAIN_FRAME_ID), &doc, *driver))
        return false;
    driver->open();
    // Must follow open and precede the cut data. The explicit length keeps a zero byte inside the
    // prologue from ending it; FromAscii expects 7-bit characters.
    driver->sendCommand(wxString::FromAscii(prologue.c_str(), prologue.size()));
    // The port is this road's (it wrote the prologue): it ends it.
    return job.cutWithProgress() && job.closeHeldPort();
}

} // namespace trv::dialogs
