/*
 * Runs the calibration from stored lengths to test cut to new resolution. The constructor reads
 * the settings, loads the cutter's definition into a driver and then builds and fills the fields.
 * From there OnButton is in control: it checks the fields, copies them into the two size members,
 * and either cuts the rectangle or computes and saves the result. Both paths work from those
 * members, so the fields must be read before either is called.
 */
#include "dlg/dlg_calibcutter.h"

#include "device/com.h"
#include "device/driver.h"
#include "cut/cutter_connect.h"
#include "dlg/dlg_values.h"
#include "document/config_file.h"
#include "document/trelvic.h"
#include "model/xml.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_calibcutter, wxDialog);

wxBEGIN_EVENT_TABLE(dlg_calibcutter, wxDialog)
    EVT_BUTTON(dlg_calibcutter::ID_OK, dlg_calibcutter::OnButton)
    EVT_BUTTON(dlg_calibcutter::ID_CANCEL, dlg_calibcutter::OnButton)
    EVT_BUTTON(dlg_calibcutter::ID_TEST_CUT, dlg_calibcutter::OnButton)
wxEND_EVENT_TABLE()

namespace {
constexpr int kLabelId = 5105;
constexpr long kTextCancel = 79;
constexpr long kTextOk = 81;
constexpr long kTextLength = 85;
constexpr long kTextWidth = 86;
constexpr long kTextTestCut = 358;
constexpr long kTextInstructions = 459;
constexpr long kTextTestRectangle = 460;
constexpr long kTextMeasured = 461;
constexpr long kTextCutterUnreachable = 33;
constexpr long kTextLengthsRefused = 1101;
constexpr long kTextSaveFailed = 1102; // "%s": the file
constexpr long kTextCutLengthsRefused = 1211;

// The finite test is needed beside the comparison because infinity is greater than zero; NaN fails
// both. Resolutions are held to the same rule as lengths.
bool usableLength(double mm)
{
    return std::isfinite(mm) && mm > 0.0;
}
} // namespace

dlg_calibcutter::dlg_calibcutter(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style, cTrelvic* doc)
    : document(doc), owner(doc)
{
    // This comes first because loadDriver needs the two names and Create shows the stored lengths.
    loadSettings();
    // The driver is given a pointer to owner, which is declared before it in the class and is
    // therefore destroyed after it.
    driver = std::make_unique<cDriver>(&owner);
    driver->loadDriver(manufacturer, plotterName);
    Create(parent, id, title, pos, size, style);
}

// Defined here, where cDriver is a complete type, because the unique_ptr has to delete it; the
// header only declares that class.
dlg_calibcutter::~dlg_calibcutter() = default;

void dlg_calibcutter::loadSettings()
{
    wxLogNull quiet; // an unreadable file leaves the defaults
    xml store;
    // Returning early, here or when there is no Config node, leaves both names empty, the roll
    // back at 0 and all lengths at 500 x 300 mm.
    if (!store.open(document->getConfigPath()) || !store.getCurrentNode())
        return;
    store.getRoot();
    if (!store.traverse("Config"))
        return;
    store.get("PlotterName", plotterName);
    store.get("Manufacturer", manufacturer);
    store.get("RollBackX", &rollBack);
    store.get("CalibrationCutX", &cutSize.x);
    store.get("CalibrationCutY", &cutSize.y);
    store.get("CalibrationMeasureX", &measuredSize.x);
    store.get("CalibrationMeasureY", &measuredSize.y);
}

bool dlg_calibcutter::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
{
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    // Escape and the close box answer as Cancel does.
    SetEscapeId(ID_CANCEL);
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    // The fields are found by window id, so they must exist by now. What is shown here is also the
    // state against which isAnyLengthChanged later compares.
    lengths.show(ID_CUT_Y, cutSize.y);
    lengths.show(ID_CUT_X, cutSize.x);
    lengths.show(ID_MEASURED_Y, measuredSize.y);
    lengths.show(ID_MEASURED_X, measuredSize.x);
    return true;
}

void dlg_calibcutter::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* instructions = new wxStaticText(this, kLabelId, document->_TR(kTextInstructions));
    // Without the wrap the instructions could run on as one long line and set the width of the
    // whole dialog.
    instructions->Wrap(FromDIP(360));
    top->Add(instructions, 0, wxEXPAND | wxALL, 5);
    top->Add(5, 5);

    // Wide enough for "1000.00 mm" with the toolkit's field padding.
    const int fieldWidth = std::max(64, GetTextExtent(wxS("00000.000 mm")).x + FromDIP(24));
    // One framed row: caption, y field, caption, x field (and a button under it).
    const auto framedPair = [this, top, fieldWidth](long title, int yId, int xId) {
        auto* box = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, document->_TR(title)), wxVERTICAL);
        top->Add(box, 0, wxEXPAND | wxALL, 5);
        auto* grid = new wxFlexGridSizer(1, 4, 0, 0);
        box->Add(grid, 0, wxEXPAND);
        // Each call fills two of the grid's four cells, so the two calls below complete its single
        // row. The y length comes first, under the width caption.
        const auto pair = [this, grid, fieldWidth](long caption, int fieldId) {
            grid->Add(new wxStaticText(this, kLabelId, document->_TR(caption) + wxS(":")), 0,
                      wxALIGN_CENTER | wxALL, 2);
            grid->Add(new wxTextCtrl(this, fieldId, wxString(), wxDefaultPosition, wxSize(fieldWidth, -1)), 0,
                      wxEXPAND | wxALL, 2);
        };
        pair(kTextWidth, yId);
        pair(kTextLength, xId);
        return box;
    };
    wxStaticBoxSizer* cut = framedPair(kTextTestRectangle, ID_CUT_Y, ID_CUT_X);
    // The box is returned by framedPair for this line: only the first frame has a button below its
    // fields.
    cut->Add(new wxButton(this, ID_TEST_CUT, document->_TR(kTextTestCut)), 0, wxEXPAND | wxALL, 2);
    framedPair(kTextMeasured, ID_MEASURED_Y, ID_MEASURED_X);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxEXPAND | wxALL, 2);
    auto* ok = new wxButton(this, ID_OK, document->_TR(kTextOk));
    ok->SetDefault();
    row->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, ID_CANCEL, document->_TR(kTextCancel)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
}

// All four members are overwritten, also for a test cut, which has checked only the two cut
// fields. That does no lasting harm, as OK checks and reads all four again before saving.
void dlg_calibcutter::readFields()
{
    cutSize.x = lengths.read(ID_CUT_X);
    cutSize.y = lengths.read(ID_CUT_Y);
    measuredSize.x = lengths.read(ID_MEASURED_X);
    measuredSize.y = lengths.read(ID_MEASURED_Y);
}

bool dlg_calibcutter::isAnyLengthChanged() const
{
    for (long id : {ID_CUT_X, ID_CUT_Y, ID_MEASURED_X, ID_MEASURED_Y})
        if (lengths.isChanged(id))
            return true;
    return false;
}

void dlg_calibcutter::cutTestRectangle()
{
    // Cancel of the wait for a network cutter ends the test untold.
    if (!connectCutter(this, document, *driver))
        return;
    // Set only after the connection stands; it lasts until the function returns, because the cut
    // is written on this thread and blocks the dialog.
    wxBusyCursor busy;
    driver->open();
    driver->setCuttingTimeout();
    // The rectangle is cut with the definition's own resolution: a stored
    // calibration must not measure itself.
    driver->updateResolution();
    driver->initialise();
    // The path starts at the origin with the tool up and goes round the four corners. For 500 x
    // 300 it cuts to (500, 0), (500, 300), (0, 300) and back to (0, 0), which closes the outline.
    driver->toolUpTo(0.0, 0.0);
    driver->toolDownTo(cutSize.x, 0.0);
    driver->toolDownTo(cutSize.x, cutSize.y);
    driver->toolDownTo(0.0, cutSize.y);
    driver->toolDownTo(0.0, 0.0);
    // The tool is lifted and moved past the far edge by the configured roll back: a 500 mm cut
    // with a roll back of 20 ends at x = 520.
    driver->toolUpTo(cutSize.x + rollBack, 0.0);
    driver->pageFeed();
    driver->close();
    // The error flag is looked at once, after the close, so a failure at any point of the cut
    // gives a single message.
    if (driver->getCom()->isError())
        document->notifyUser(document->_TR(kTextCutterUnreachable));
}

bool dlg_calibcutter::saveSettings()
{
    if (!usableLength(cutSize.x) || !usableLength(cutSize.y) || !usableLength(measuredSize.x)
        || !usableLength(measuredSize.y)) {
        document->notifyUser(document->_TR(kTextLengthsRefused));
        return false;
    }
    // The checks above keep zero out of the divisor. With 500 mm cut, 495 mm measured and a
    // definition resolution of 40, the result is 495 / 500 x 40 = 39.6.
    const double xResolution = measuredSize.x / cutSize.x * driver->getDriverXResolution();
    const double yResolution = measuredSize.y / cutSize.y * driver->getDriverYResolution();
    const wxString path = document->getConfigPath();
    // Returns false so that each failing branch can tell the user and leave in one statement.
    const auto tellFailed = [this, &path] {
        document->notifyUser(wxString::Format(document->_TR(kTextSaveFailed), path));
        return false;
    };
    // Valid lengths do not guarantee a valid product: a definition resolution of 0 gives 0, and an
    // extreme ratio can overflow to infinity.
    if (!usableLength(xResolution) || !usableLength(yResolution))
        return tellFailed();

    // The file is read afresh and only six keys are set in it, so the other settings are carried
    // over as they now stand on disk.
    xml store;
    {
        wxLogNull quiet; // told below, once
        // A file that cannot be read is not replaced by one of only these keys.
        if (!store.open(path))
            return tellFailed();
    }
    if (!store.getCurrentNode())
        store.setRoot("Config");
    store.getRoot();
    if (!store.traverse("Config"))
        return tellFailed();
    // These calls change only the tree in memory. The single save below writes lengths and
    // resolutions together, so the stored lengths match the stored result.
    store.set("CalibrationCutX", cutSize.x);
    store.set("CalibrationCutY", cutSize.y);
    store.set("CalibrationMeasureX", measuredSize.x);
    store.set("CalibrationMeasureY", measuredSize.y);
    store.set("XResolution", xResolution);
    store.set("YResolution", yResolution);
    if (!cConfigFile::save(store, path))
        return tellFailed();
    return true;
}

void dlg_calibcutter::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_CANCEL:
        EndModal(0);
        break;
    case ID_OK:
        // On a false answer the dialog stays open and the size members keep their previous values.
        if (!holdNumbers(*document, {ID_CUT_Y, ID_CUT_X, ID_MEASURED_Y, ID_MEASURED_X}))
            break;
        readFields();
        // Left alone, the four lengths are the stored ones, and so is the
        // step size worked out from them (0 for the definition's own stays
        // 0): nothing to store.
        if (!isAnyLengthChanged() || saveSettings())
            EndModal(1);
        break;
    case ID_TEST_CUT:
        // Only the cut lengths matter here, since the user cannot measure the rectangle before it
        // has been cut.
        if (!holdNumbers(*document, {ID_CUT_Y, ID_CUT_X}))
            break;
        readFields();
        // A field without a number reads 0: no rectangle to cut.
        if (!usableLength(cutSize.x) || !usableLength(cutSize.y)) {
            document->notifyUser(document->_TR(kTextCutLengthsRefused));
            break;
        }
        cutTestRectangle();
        break;
    default:
        event.Skip();
    }
}

} // namespace trv::dialogs
