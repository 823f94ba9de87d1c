/*
 * Shows the cut dialog for printed registration marks, stores its choices and runs the job they
 * describe. Creating the dialog builds the controls, then fills them from the stored keys and from
 * the marks measured in the document. The job code reads parameters and marks, not the controls,
 * so saveSettings has to run before a job, and analyseMarks before a marker block is built.
 * analyseMarks(false) also records border paths in flagged, which the destructor restores.
 * DialogRunWindow lends the job runner its busy window, Cancel flag, messages and folder chooser.
 */
#include "dlg/opos.h"

#include "help/help_panel.h"
#include "cut/cut.h"
#include "device/com.h"
#include "device/driver.h"
#include "dlg/brand_contourcut.h"
#include "cut/cutter_connect.h"
#include "document/trelvic.h"
#include "model/xml.h"
#include "registration/opos_jobs.h"
#include "widgets/whole_spin.h"

#include <wx/artprov.h>
#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/filefn.h>
#include <wx/filepicker.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <memory>

namespace trv::dialogs {

wxIMPLEMENT_DYNAMIC_CLASS(OPOS, wxDialog);

namespace {

constexpr long kTextPortError = 33; // the cutter cannot be reached
const char* const kPictureFolder = "contourcut";
// Indexed by the type number, so the order must match the entries of the ID_TYPE choice: 0 OPOS, 1
// OPOS XY, 2 OPOS Barcode.
const char* const kPictures[] = {"summa_opos.png", "summa_oposxy.png", "summa_oposbarcode.png"};

// The help pages: the language's own "summa" folder when the package has
// the language's inline help, else the English inline folder.
wxString oposHelpFolder(const wxString& language)
{
    const wxString package = xml::getResDir() + wxFILE_SEP_PATH + "res.pkg";
    const wxString base = "wxfs:///" + package + ";protocol=zip/";
    // The semicolon separates the archive path from the protocol part of the address, so a
    // language name containing one falls back to English.
    bool own = xml::isLanguageName(language) && !language.Contains(";");
    if (own) {
        // A language without inline help is an ordinary case; logging is off for this block so
        // that the probe shows the user no error.
        wxLogNull quiet;
        xml archive;
        archive.openArchive(package, "*.htm");
        // The probe and the returned address both use lower case. The two have to agree, or a page
        // found here would not load later.
        own = archive.openArchiveFile(("help/" + language + "/inline/index.htm").Lower()) != nullptr;
        archive.closeArchiveFile();
        archive.closeArchive();
    }
    return base + (own ? ("help/" + language + "/inline/summa/").Lower() : wxString("help/english/inline/"));
}

// Adds a label and a choice as two neighbouring cells, so the grid needs two columns. The position
// of an entry is the number that selection() returns and saveSettings stores. The first entry is
// preselected, which gives a defined value when loadSettings finds a stored number out of range
// and leaves the control alone.
wxChoice* addChoice(wxWindow* parent, wxSizer* grid, int id, const char* label,
                    std::initializer_list<const char*> choices)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, wxGetTranslation(label)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    wxArrayString items;
    for (const char* c : choices)
        items.Add(wxGetTranslation(c));
    auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, items);
    choice->SetSelection(0);
    grid->Add(choice, 0, wxEXPAND | wxALL, 3);
    return choice;
}

// The busy window of an unattended run: icon, bold title and text, white
// on black, a little transparent, and a Cancel button that ends the run.
class BusyWindow : public wxFrame {
public:
    // The button handler keeps a reference to cancelled, so the flag must outlive the window.
    // DialogRunWindow holds both the flag and the pointer to this window.
    BusyWindow(wxWindow* parent, const wxString& title, const wxString& text, bool& cancelled)
        : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                  wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_NONE,
                  OPOS::kBusyWindowName)
    {
        auto* panel = new wxPanel(this);
        panel->SetBackgroundColour(*wxBLACK);
        panel->SetForegroundColour(*wxWHITE);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticBitmap(panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_PRINT, wxART_OTHER,
                                                                              wxSize(32, 32))),
                 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
        auto* column = new wxBoxSizer(wxVERTICAL);
        auto* heading = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                         OPOS::kBusyTitleName);
        // The title is parsed as markup, so a caller has to escape a literal ampersand or angle
        // bracket in it. The body text below is not parsed this way.
        heading->SetLabelMarkup(title);
        heading->SetForegroundColour(*wxWHITE);
        auto* body = new wxStaticText(panel, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                                      OPOS::kBusyTextName);
        body->SetForegroundColour(*wxWHITE);
        column->Add(heading, 0, wxBOTTOM, 5);
        column->Add(body, 0, wxBOTTOM, 5);
        auto* cancel = new wxButton(panel, wxID_CANCEL, wxGetTranslation("&Cancel"));
        // The click only raises the flag. The window stays open until closeBusy, and the run
        // learns of the click from the next poll().
        cancel->Bind(wxEVT_BUTTON, [&cancelled](wxCommandEvent&) { cancelled = true; });
        column->Add(cancel, 0, wxALIGN_RIGHT);
        row->Add(column, 1, wxALL | wxEXPAND, 10);
        panel->SetSizer(row);
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(panel, 1, wxEXPAND);
        SetSizerAndFit(top);
        // 204 of 255 is 80 percent opacity.
        SetTransparent(204);
        CentreOnScreen();
        Show();
        // Paints at once, because the run is synchronous and the event loop may not get a turn
        // soon.
        Update();
    }
};

// The run's windows: the busy window, the disabled program, the messages
// and the folder chooser of the dialog.
class DialogRunWindow : public opos::RunWindow {
public:
    // Keeps both without owning them, so the dialog and the frame must outlive this object.
    // runBarcodeJobs holds it on the stack for one run.
    explicit DialogRunWindow(OPOS& dialog, wxWindow* frame) : dialog(dialog), frame(frame) {}
    // Closes the busy window on every way out of a run, early returns included. The disabler is a
    // member and goes after this body, so the program's windows are enabled again once the busy
    // window is hidden.
    ~DialogRunWindow() override { closeBusy(); }

    // wxWindowDisabler disables the top-level windows that exist when it is made and enables them
    // again when it is destroyed. A busy window has to be shown after this call; one already open
    // would be disabled too and its Cancel could not be clicked.
    void disableWindows(bool off) override
    {
        if (off)
            disabler = std::make_unique<wxWindowDisabler>(true);
        else
            disabler.reset();
    }
    // Replaces a busy window that is still open, so there is at most one. The cancelled flag is
    // not cleared, so a Cancel clicked in an earlier window still ends the run.
    void showBusy(const wxString& title, const wxString& text) override
    {
        closeBusy();
        busy = new BusyWindow(frame, title, text, cancelled);
        wxSafeYield(busy, true);
    }
    void closeBusy() override
    {
        if (!busy)
            return;
        // Destroy() on a frame defers the deletion until the event loop is idle. Hiding first
        // takes the window off the screen and out of reach of clicks right away.
        busy->Hide();
        busy->Destroy();
        busy = nullptr;
    }
    void tell(const wxString& text) override { wxMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE, &dialog); }
    // On Cancel, folder keeps the value the caller passed in.
    bool chooseFolder(wxString& folder) override
    {
        wxDirDialog chooser(&dialog, wxDirSelectorPromptStr, wxString(), wxDD_DEFAULT_STYLE);
        if (chooser.ShowModal() != wxID_OK)
            return false;
        folder = chooser.GetPath();
        return true;
    }
    // Once the user has cancelled, each later call returns true as well. With no busy window open
    // it only reports the flag.
    bool poll() override
    {
        // One safe yield: only the busy window (its Cancel) takes input.
        if (busy)
            wxSafeYield(busy, true);
        return cancelled;
    }

private:
    OPOS& dialog;
    wxWindow* frame;
    BusyWindow* busy = nullptr;
    bool cancelled = false;
    std::unique_ptr<wxWindowDisabler> disabler;
};

} // namespace

// Shared by all dialogs of this class; runBarcodeJobs hands the current value to its runner when a
// run starts.
opos::Pauses OPOS::pauses;

void OPOS::setPauses(const opos::Pauses& p)
{
    pauses = p;
}

OPOS::OPOS() = default;

// The document is set in the initialiser list because Create already needs it for the picture, the
// help language and the stored settings.
OPOS::OPOS(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
           long style, cTrelvic* doc)
    : document(doc)
{
    Create(parent, id, title, pos, size, style);
}

OPOS::~OPOS()
{
    // The manager hooks itself into the dialog's event handling, so UnInit must detach it while
    // the window still exists. The pointer is null when the controls were never created.
    if (auiManager) {
        auiManager->UnInit();
        delete auiManager;
        auiManager = nullptr;
    }
    // Exactly the bits this dialog set: paths the user switched off keep theirs.
    flagged.restore();
}

bool OPOS::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                  long style)
{
    // Keeps command events that nothing here handles from travelling on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, title, pos, size, style))
        return false;
    // The controls must exist before loadSettings, which looks them up by id and skips those it
    // cannot find.
    CreateControls();
    loadSettings();
    if (wxSizer* sizer = GetSizer())
        sizer->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void OPOS::CreateControls()
{
    auiManager = new wxAuiManager(this);
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(top);
    top->Add(new wxStaticBitmap(panel, ID_PICTURE,
                                document ? document->getBitmapResource(kPictureFolder, pictureName) : wxBitmap()),
             0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    top->Add(column, 1, wxEXPAND | wxALL, 5);

    auto* oposBox = new wxStaticBoxSizer(wxVERTICAL, panel, wxGetTranslation("OPOS"));
    auto* oposGrid = new wxFlexGridSizer(2, 0, 0);
    oposGrid->AddGrowableCol(1);
    wxWindow* box = oposBox->GetStaticBox();
    // Entry positions are the stored numbers: the third type, "OPOS Barcode", is saved as 2.
    // Reordering or inserting entries in these lists would change the meaning of settings already
    // stored and of the comparisons with the opos::Settings constants.
    addChoice(box, oposGrid, ID_TYPE, "Type:", {"OPOS", "OPOS XY", "OPOS Barcode"});
    addChoice(box, oposGrid, ID_ORIGIN, "Origin:", {"Mark", "XY Line", "Current position", "Center of media"});
    addChoice(box, oposGrid, ID_CUTOFF, "Cut off media:", {"Off", "On"});
    addChoice(box, oposGrid, ID_PANELLING, "Panelling:", {"Off", "On", "On 4 marks"});
    addChoice(box, oposGrid, ID_AUTOMATION, "Automation:",
              {"Off", "Identical jobs on a roll", "Identical jobs on several sheets"});
    oposBox->Add(oposGrid, 1, wxEXPAND | wxALL, 3);
    column->Add(oposBox, 0, wxEXPAND | wxALL, 5);

    auto* automationBox = new wxStaticBoxSizer(
        new wxStaticBox(panel, ID_AUTOMATION_BOX, wxGetTranslation("Automation")), wxVERTICAL);
    auto* automationGrid = new wxFlexGridSizer(2, 0, 0);
    automationGrid->AddGrowableCol(1);
    // The controls below are children of the box, not of the panel. That lets enableAutomationBox
    // grey out the offset and the folder together by disabling the box alone.
    box = automationBox->GetStaticBox();
    automationGrid->Add(new wxStaticText(box, wxID_ANY, wxGetTranslation("Recut offset:")), 0,
                        wxALIGN_CENTER_VERTICAL | wxALL, 3);
    auto* recutOffset = new wxSpinCtrl(box, ID_RECUT_OFFSET, wxString(), wxDefaultPosition, wxDefaultSize,
                                       wxSP_ARROW_KEYS, 0, 4000, 30);
    keepValueWithoutNumber(*recutOffset);
    automationGrid->Add(recutOffset, 0, wxEXPAND | wxALL, 3);
    automationGrid->Add(new wxStaticText(box, wxID_ANY, wxGetTranslation("Barcode file-folder:")), 0,
                        wxALIGN_CENTER_VERTICAL | wxALL, 3);
    automationGrid->Add(new wxDirPickerCtrl(box, ID_BARCODE_FOLDER, wxString(), wxDirSelectorPromptStr,
                                            wxDefaultPosition, wxDefaultSize,
                                            wxDIRP_USE_TEXTCTRL | wxDIRP_DIR_MUST_EXIST),
                        1, wxEXPAND | wxALL, 3);
    automationBox->Add(automationGrid, 1, wxEXPAND | wxALL, 3);
    column->Add(automationBox, 0, wxEXPAND | wxALL, 5);

    column->Add(new wxButton(panel, ID_SAVE_PLOTFILE, wxGetTranslation("Save as barcode plotfile")), 0,
                wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // ID_CANCEL and ID_CUT have the values of wxID_CANCEL and wxID_OK. AddButton recognises
    // buttons by these stock ids and Realize places them accordingly, so other values would break
    // the layout.
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, ID_CANCEL, wxGetTranslation("&Cancel")));
    auto* cut = new wxButton(panel, ID_CUT, wxGetTranslation("&Cut"));
    cut->SetDefault();
    buttons->AddButton(cut);
    buttons->Realize();
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Escape acts like the Cancel button. That button needs no handler here, since wxDialog closes
    // itself on its escape id.
    SetEscapeId(ID_CANCEL);
    SetAffirmativeId(ID_CUT);

    // These two choices affect other controls; the remaining ones are simply read on saving.
    // SetSelection sends no choice event, so filling the controls in loadSettings does not call
    // OnCommand.
    Bind(wxEVT_CHOICE, &OPOS::OnCommand, this, ID_TYPE);
    Bind(wxEVT_CHOICE, &OPOS::OnCommand, this, ID_AUTOMATION);
    Bind(wxEVT_BUTTON, &OPOS::OnCommand, this, ID_SAVE_PLOTFILE);
    Bind(wxEVT_BUTTON, &OPOS::OnCommand, this, ID_CUT);

    auto* help = new HelpPanel(this);
    // With inline help for German in the package the page is
    // help/german/inline/summa/summa_opos.htm; without it, help/english/inline/summa_opos.htm.
    helpPage = oposHelpFolder(document ? document->getLanguage() : wxString("English")) + "summa_opos.htm";
    help->setHomePage(helpPage);
    help->loadPage(helpPage);
    addBrandPanes(*auiManager, panel, help);
}

// Returns 0, the first entry, when there is no choice with this id.
int OPOS::selection(int id) const
{
    auto* choice = dynamic_cast<wxChoice*>(FindWindow(id));
    return choice ? choice->GetSelection() : 0;
}

void OPOS::showPicture(int type)
{
    // A type outside 0 to 2 shows the first picture: both -1 and 3 give summa_opos.png.
    pictureName = kPictures[type >= 0 && type < 3 ? type : 0];
    if (auto* picture = dynamic_cast<wxStaticBitmap*>(FindWindow(ID_PICTURE)))
        picture->SetBitmap(document->getBitmapResource(kPictureFolder, pictureName));
}

// Type 2 with automation 0 leaves the box enabled, because the barcode folder is needed there;
// type 0 with automation 0 disables it.
void OPOS::enableAutomationBox(int type, int automation)
{
    if (wxWindow* box = FindWindow(ID_AUTOMATION_BOX))
        box->Enable(automation != opos::Settings::automationOff || type == opos::Settings::typeBarcode);
}

void OPOS::loadSettings()
{
    if (!document)
        return;
    // Filled locally and shown in the controls only. The member parameters does not change until
    // saveSettings, so a cancelled dialog leaves it as it was.
    _parameters loaded;
    {
        xml store;
        // When the keys cannot be opened, loaded keeps its default values and the controls show
        // those.
        if (openConfigKeys(*document, store))
            loaded.read(store);
        store.close();
    }
    // Measures without taking paths out of the cut, as the user may still cancel. A type
    // recognised from the printed marks wins over the stored one; -1 means that none was
    // recognised.
    analyseMarks(true);
    if (marks.detectedType != -1)
        loaded.type = marks.detectedType;
    // Values outside a control's range leave the control as it is (a choice
    // its selection; the spin control keeps to its limits).
    const std::pair<int, int> choices[] = {{ID_TYPE, loaded.type},
                                           {ID_ORIGIN, loaded.origin},
                                           {ID_CUTOFF, loaded.cutOff},
                                           {ID_PANELLING, loaded.panelling},
                                           {ID_AUTOMATION, loaded.automation}};
    for (const auto& [id, value] : choices)
        if (auto* choice = dynamic_cast<wxChoice*>(FindWindow(id)))
            if (value >= 0 && static_cast<unsigned>(value) < choice->GetCount())
                choice->SetSelection(value);
    // A stored offset of 5000 is shown as 4000, the upper limit set in CreateControls, and a
    // negative one as 0.
    if (auto* spin = dynamic_cast<wxSpinCtrl*>(FindWindow(ID_RECUT_OFFSET)))
        spin->SetValue(std::clamp(loaded.recutOffset, spin->GetMin(), spin->GetMax()));
    storedFolder = loaded.barcodeFolder;
    // A folder that does not exist at the moment is shown as empty, while storedFolder remembers
    // its path for saveSettings.
    shownFolder = wxDirExists(storedFolder) ? storedFolder : wxString();
    if (auto* picker = dynamic_cast<wxDirPickerCtrl*>(FindWindow(ID_BARCODE_FOLDER)))
        picker->SetPath(shownFolder);
    enableAutomationBox(loaded.type, loaded.automation);
    showPicture(loaded.type);
}

// Copies the controls into parameters, then writes the keys. The job code works from this copy in
// memory and does not read the keys back.
void OPOS::saveSettings()
{
    parameters.type = selection(ID_TYPE);
    parameters.origin = selection(ID_ORIGIN);
    parameters.cutOff = selection(ID_CUTOFF);
    parameters.panelling = selection(ID_PANELLING);
    parameters.automation = selection(ID_AUTOMATION);
    if (auto* spin = dynamic_cast<wxSpinCtrl*>(FindWindow(ID_RECUT_OFFSET)))
        parameters.recutOffset = spin->GetValue();
    // Comparing with what was shown tells an untouched picker from an edited one. If the stored
    // folder was missing, both are empty and the stored path is written back. If the user clears a
    // folder that was shown, the two differ and the empty path is saved.
    if (auto* picker = dynamic_cast<wxDirPickerCtrl*>(FindWindow(ID_BARCODE_FOLDER)))
        parameters.barcodeFolder = picker->GetPath() == shownFolder ? storedFolder : picker->GetPath();
    saveConfigKeys(*document, [this](xml& store) { parameters.write(store); });
}

void OPOS::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_CUT:
        saveSettings();
        // Only ends the modal loop. The cut starts when the owner calls runBarcodeJobs, so the
        // dialog object must live on until that run is over.
        EndModal(ID_CUT);
        break;
    case ID_TYPE: {
        const int type = selection(ID_TYPE);
        // Barcode jobs have their own loop, so picking this type sets the automation to Off. As
        // SetSelection sends no event, the box is updated explicitly below.
        if (type == opos::Settings::typeBarcode)
            if (auto* automation = dynamic_cast<wxChoice*>(FindWindow(ID_AUTOMATION)))
                automation->SetSelection(opos::Settings::automationOff);
        showPicture(type);
        enableAutomationBox(type, selection(ID_AUTOMATION));
        break;
    }
    case ID_AUTOMATION:
        enableAutomationBox(selection(ID_TYPE), selection(ID_AUTOMATION));
        break;
    case ID_SAVE_PLOTFILE:
        // Must come first: the plot file is built from parameters, not from the controls. The
        // dialog stays open afterwards.
        saveSettings();
        saveBarcodePlotFile();
        break;
    default:
        event.Skip();
        break;
    }
}

void OPOS::analyseMarks(bool measureOnly)
{
    // Passing flagged is what lets the border paths be taken out of the cut and given back later;
    // null asks for the measurements alone.
    if (document)
        marks = opos::analyseMarks(*document, measureOnly ? nullptr : &flagged);
}

std::string OPOS::markerBlock(bool forPlotFile) const
{
    // Needs a document, saved parameters and analysed marks; the image height is read afresh on
    // each call.
    return opos::markerBlock(parameters, marks, document->getImageSize().y, forPlotFile);
}

void OPOS::saveBarcodePlotFile()
{
    analyseMarks(false);
    cCut job(document);
    cDriver* driver = job.getDriver();
    // Set before the port is opened, so that open() asks for a file instead of connecting to the
    // cutter.
    driver->setDeviceType(Com::deviceFile);
    opos::setUpCutJob(*document, job, "@", parameters.cutOff == 1);
    // The block goes in before the job: a job that would be refused is
    // refused before the file is chosen, or a plot file of marks alone
    // would wait in the barcode folder for its code.
    std::int64_t moves = 0;
    if (!job.mayStartJob(moves))
        return;
    driver->open();
    if (driver->isError())
        return; // the save dialog was cancelled: nothing written
    const std::string block = markerBlock(true);
    // The length is passed explicitly, so the block is not cut short at a zero byte. FromAscii
    // expects 7-bit characters.
    driver->sendCommand(wxString::FromAscii(block.c_str(), block.size()));
    // The port is this road's (it wrote the block): it ends it.
    if (job.cutWithProgress())
        job.closeHeldPort();
}

void OPOS::cutOnce(cCut& job, const wxString& afterCut)
{
    // runBarcodeJobs has already set up this job for its mayStartJob check; repeating it with the
    // same values keeps cutOnce independent of the caller.
    opos::setUpCutJob(*document, job, afterCut, parameters.cutOff == 1);
    job.cutWithProgress();
    // The origins are reset whether or not the cut succeeded, so an aborted job does not leave its
    // offsets in the driver.
    job.getDriver()->resetX();
    job.getDriver()->resetY();
}

bool OPOS::sendMarkerBlock(cCut& job)
{
    cDriver* driver = job.getDriver();
    // Cancel of the wait for a network cutter sends nothing, and no job
    // follows.
    if (!connectCutter(this, document, *driver))
        return false;
    driver->open();
    const std::string block = markerBlock(false);
    driver->sendCommand(wxString::FromAscii(block.c_str(), block.size()));
    // The cutter has the block once the close is through; without it no
    // job follows.
    driver->close();
    // Asked once after the close, not after each step, since data may still fail on its way out
    // while the port closes.
    if (driver->isError()) {
        if (!driver->isRefused()) // a refusal is told by the driver
            document->notifyUser(document->_TR(kTextPortError));
        return false;
    }
    return true;
}

void OPOS::runBarcodeJobs()
{
    if (!document)
        return;
    wxWindow* frame = wxWindow::FindWindowById(cTrelvic::MAIN_FRAME_ID);
    // Declared before the runner, which uses it, and therefore destroyed after it.
    DialogRunWindow window(*this, frame ? frame : static_cast<wxWindow*>(this));
    opos::JobRunner runner(*document, parameters, window);
    runner.setPauses(pauses);
    // The barcode loop takes over completely here: no marks are analysed and no job is made
    // beforehand, and the automation setting is not looked at.
    if (parameters.type == opos::Settings::typeBarcode) {
        runner.barcodeLoop();
        return;
    }
    // Has to precede both the job set-up and the marker block: it takes the border paths out of
    // the cut and fills the marks that the block is built from.
    analyseMarks(false);
    // Held by pointer because rollLoop takes ownership of the job, while cutOnce only borrows it.
    auto job = std::make_unique<cCut>(document);
    const bool roll = parameters.automation == opos::Settings::automationRoll;
    // Automation 2, several sheets, ends with "@" alone; automation 0 and 1 end with "U e @".
    const wxString afterCut = parameters.automation == opos::Settings::automationSheets ? "@" : "U e @";
    // The block makes the cutter load the sheet and read its marks: only for
    // a job that will be cut. Each refusal has told the user why.
    if (roll && !runner.mayRoll(*job))
        return;
    opos::setUpCutJob(*document, *job, afterCut, parameters.cutOff == 1);
    std::int64_t moves = 0;
    if (!job->mayStartJob(moves))
        return;
    if (!sendMarkerBlock(*job))
        return;
    if (roll)
        runner.rollLoop(std::move(job));
    else
        cutOnce(*job, afterCut);
}

} // namespace trv::dialogs
