/*
 * Sets up a cut with registration marks: it shows the design's distances, takes the array,
 * reading-point and mark choices, and sends them as a block before the design. Create() builds the
 * controls, then loads the configuration, then fills the controls from the members; cut() goes the
 * other way, reading the controls into the members, storing them and building the block from them.
 * A counter of completed cuts is kept along with the settings. The paths stay rotated for output
 * for the whole life of the dialog, from constructor to destructor.
 */
#include "dlg/dlg_graphtec.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "dlg/brand_contourcut.h"
#include "dlg/dlg_values.h"
#include "document/trelvic.h"
#include "model/xml.h"
#include "registration/mark_prologues.h"
#include "widgets/window_values.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace trv::dialogs {

// No creation by name: the destructor uses the document unconditionally, so an object must always
// come from the constructor that receives one.
wxIMPLEMENT_CLASS(dlg_graphtec, wxDialog);

// The one handler reached from the dialog's own controls; the text fields,
// check box 2813 and the reading-points and mark-type choices are read at Cut.
wxBEGIN_EVENT_TABLE(dlg_graphtec, wxDialog)
    EVT_BUTTON(dlg_graphtec::ID_CUT, dlg_graphtec::OnCommand)
    EVT_BUTTON(dlg_graphtec::ID_CANCEL, dlg_graphtec::OnCommand)
    EVT_CHECKBOX(dlg_graphtec::ID_USE_ARRAY, dlg_graphtec::OnCommand)
    EVT_BUTTON(dlg_graphtec::ID_RESET_COUNT, dlg_graphtec::OnCommand)
wxEND_EVENT_TABLE()

namespace {
// Given to labels and pictures that are not addressed later; many windows share it, so it cannot
// be used to find one.
constexpr int kLabelId = 5105;
// The controls that follow the array check box. A control added to the array group has to be
// listed here too, or it stays enabled while the option is off.
constexpr int kArrayControls[] = {
    dlg_graphtec::ID_COLUMNS_LABEL, dlg_graphtec::ID_COLUMNS_UNIT,       dlg_graphtec::ID_ROWS_LABEL,
    dlg_graphtec::ID_ROWS_UNIT,     dlg_graphtec::ID_COLUMNS,            dlg_graphtec::ID_ROWS,
    dlg_graphtec::ID_BLOCK_DISTANCE, dlg_graphtec::ID_USE_BLOCK_DISTANCE, dlg_graphtec::ID_BLOCK_DISTANCE_UNIT,
};
} // namespace

// The paths are rotated before Create(), because initControls() measures the design and must see
// it in output orientation.
dlg_graphtec::dlg_graphtec(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style, cTrelvic* doc)
    : document(doc)
{
    document->rotatePathsForOutput();
    Create(parent, id, title, pos, size, style);
}

dlg_graphtec::~dlg_graphtec()
{
    // Matches the rotation made in the constructor, so the document gets its paths back however
    // the dialog was closed.
    document->restorePathsRotation();
}

// The steps depend on each other: initControls() needs both the windows from CreateControls() and
// the values from loadConfig(), and Fit() comes last so that the filled-in contents decide the
// size.
bool dlg_graphtec::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                          const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    // Escape answers as Cancel does.
    SetEscapeId(ID_CANCEL);
    loadConfig();
    initControls();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void dlg_graphtec::loadConfig()
{
    // Set before the configuration is opened, so that a failed open still leaves an array of one
    // by one.
    arrayX = 1;
    arrayY = 1;
    xml store;
    if (!openConfigKeys(*document, store))
        return;
    store.get("GR_NrOfPoints", &nrOfPoints);
    store.get("GR_Pattern", &pattern);
    store.get("GR_RegLength", &regLength);
    store.get("GR_NumCuts", &numCuts);
    store.get("GR_UseArray", &useArray);
    store.get("GR_ArrayX", &arrayX);
    store.get("GR_ArrayY", &arrayY);
    store.get("GR_UseArrayDistance", &useArrayDistance);
    store.get("GR_ArrayDistance", &arrayDistance);
}

// Builds the windows only; values, units and enabled states follow in initControls(). The outer
// grid has two columns, so the left part, the right part, Cut and Cancel fill it in that order.
void dlg_graphtec::CreateControls()
{
    const bool rotate90 = document->isFrameRotate90();
    // The picture follows the frame rotation, as do the orientation and the distances set in
    // initControls(), so drawing and numbers agree.
    pictureName = rotate90 ? wxS("graphtec_rotate90.png") : wxS("graphtec_rotate0.png");

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    top->Add(grid, 0, wxALL, 5);

    auto* left = new wxBoxSizer(wxVERTICAL);
    grid->Add(left, 0, wxEXPAND | wxALL, 5);
    auto* distance = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation("Distance")), wxVERTICAL);
    left->Add(distance, 0, wxEXPAND | wxALL, 2);
    distance->Add(new wxStaticBitmap(this, ID_PICTURE, document->getBitmapResource(wxString(), pictureName),
                                     wxDefaultPosition, FromDIP(wxSize(117, 117))),
                  0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    auto* distances = new wxFlexGridSizer(3, 0, 0);
    distance->Add(distances, 0, wxEXPAND);
    addFieldRow(this, distances, wxGetTranslation("X:"), ID_DISTANCE_X, ID_DISTANCE_X_UNIT, wxS("mm"), kLabelId);
    addFieldRow(this, distances, wxGetTranslation("Y:"), ID_DISTANCE_Y, ID_DISTANCE_Y_UNIT, wxS("mm"), kLabelId);

    // Only this check box of the array group has an event; it has to switch the other controls at
    // once, while the rest can wait until Cut.
    left->Add(new wxCheckBox(this, ID_USE_ARRAY, wxGetTranslation("Use Array Blocks Alignment")), 0, wxALL, 2);
    auto* array = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxS(" ")), wxVERTICAL);
    left->Add(array, 0, wxEXPAND | wxALL, 2);
    auto* arrayGrid = new wxFlexGridSizer(3, 0, 0);
    array->Add(arrayGrid, 0, wxEXPAND);
    addFieldRow(this, arrayGrid, wxGetTranslation("X:"), ID_COLUMNS, ID_COLUMNS_UNIT, wxGetTranslation("Column(s)"),
                ID_COLUMNS_LABEL);
    addFieldRow(this, arrayGrid, wxGetTranslation("Y:"), ID_ROWS, ID_ROWS_UNIT, wxGetTranslation("Row(s)"),
                ID_ROWS_LABEL);
    auto* blockRow = new wxBoxSizer(wxHORIZONTAL);
    array->Add(blockRow, 0, wxEXPAND);
    blockRow->Add(new wxCheckBox(this, ID_USE_BLOCK_DISTANCE, wxGetTranslation("Distance between blocks")), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto* blockGrid = new wxFlexGridSizer(3, 0, 0);
    blockRow->Add(blockGrid, 0);
    // The row's label is the check box before it.
    addFieldRow(this, blockGrid, wxString(), ID_BLOCK_DISTANCE, ID_BLOCK_DISTANCE_UNIT);

    auto* countRow = new wxBoxSizer(wxHORIZONTAL);
    left->Add(countRow, 0, wxALL, 2);
    countRow->Add(new wxStaticText(this, kLabelId, wxGetTranslation("Count:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // Read-only, because the count changes only through a completed cut or the reset button beside
    // it.
    countRow->Add(new wxTextCtrl(this, ID_COUNT, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY | wxTE_RIGHT),
                  0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    countRow->Add(new wxButton(this, ID_RESET_COUNT, wxS("0"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 2);

    auto* right = new wxBoxSizer(wxVERTICAL);
    grid->Add(right, 0, wxEXPAND | wxALL, 5);
    // The order of these entries is what gets stored and sent: index 0 stands for 2 points, 1 for
    // 3 points and 2 for 4 points.
    const wxString points[] = {wxGetTranslation("&2 Points"), wxGetTranslation("&3 Points"),
                               wxGetTranslation("&4 Points")};
    right->Add(new wxRadioBox(this, ID_READING_POINTS, wxGetTranslation("Registration Mark Reading Points"),
                              wxDefaultPosition, wxDefaultSize, 3, points, 1, wxRA_SPECIFY_ROWS),
               0, wxEXPAND | wxALL, 2);
    auto* type = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation("Registration Mark Type")),
                                      wxHORIZONTAL);
    right->Add(type, 0, wxEXPAND | wxALL, 2);
    // Adds one radio button with its picture beside it. The button has no text, so the picture is
    // its only label.
    const auto markType = [this, type](int id, const char* picture, long style) {
        type->Add(new wxRadioButton(this, id, wxString(), wxDefaultPosition, wxDefaultSize, style), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 2);
        type->Add(new wxStaticBitmap(this, kLabelId, document->getBitmapResource(wxString(), picture),
                                     wxDefaultPosition, FromDIP(wxSize(67, 67))),
                  0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    };
    // wxRB_GROUP starts a new group and the next button joins it by having no such style, so
    // choosing one clears the other. Swapping the two calls without moving the style would break
    // that.
    markType(ID_MARK_TYPE_1, "graphtec_regmark1.png", wxRB_GROUP);
    markType(ID_MARK_TYPE_2, "graphtec_regmark2.png", 0);
    auto* size = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation("Registration Mark Size")),
                                      wxVERTICAL);
    right->Add(size, 0, wxEXPAND | wxALL, 2);
    size->Add(new wxStaticBitmap(this, kLabelId, document->getBitmapResource(wxString(), "graphtec_regmarksize.png"),
                                 wxDefaultPosition, FromDIP(wxSize(165, 82))),
              0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    auto* lengthGrid = new wxFlexGridSizer(3, 0, 0);
    size->Add(lengthGrid, 0, wxEXPAND);
    addFieldRow(this, lengthGrid, wxGetTranslation("Length:"), ID_MARK_LENGTH, ID_MARK_LENGTH_UNIT, wxS("mm"),
                kLabelId);

    auto* cutButton = new wxButton(this, ID_CUT, wxGetTranslation("Cut"));
    cutButton->SetDefault();
    grid->Add(cutButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    grid->Add(new wxButton(this, ID_CANCEL, wxGetTranslation("Cancel")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Writes the member to the field; call it after every change of numCuts, since nothing else
// updates the display.
void dlg_graphtec::showCount()
{
    document->set(ID_COUNT, wxAny(numCuts), WRITE_WHOLE, false);
}

// Brings the whole group in line with useArray, so it has to run after each change of that member.
void dlg_graphtec::enableArray()
{
    for (int id : kArrayControls)
        document->enable(id, useArray);
}

// Fills every control from the members. The distances are not loaded from the configuration but
// measured from the current design each time the dialog opens.
void dlg_graphtec::initControls()
{
    showCount();
    const bool rotate90 = document->isFrameRotate90();
    orientation = rotate90 ? 0 : 1;
    // The design as cut: the image size holds the ranges' margin.
    const tvPoint image = document->getUnscaledImageSize(true);
    // Without frame rotation the axes are exchanged: an image of 200 by 100 mm shows 100 as X and
    // 200 as Y. With it, X is 200 and Y is 100. The orientation value changes along with them, so
    // the two must stay in step.
    distanceX = rotate90 ? image.x : image.y;
    distanceY = rotate90 ? image.y : image.x;
    showLength(*document, lengths, ID_DISTANCE_X, distanceX);
    showLength(*document, lengths, ID_DISTANCE_Y, distanceY);
    document->set(ID_USE_ARRAY, wxAny(useArray), WRITE_INDEX, false);
    document->set(ID_COLUMNS, wxAny(arrayX), WRITE_WHOLE, false);
    document->set(ID_ROWS, wxAny(arrayY), WRITE_WHOLE, false);
    document->set(ID_USE_BLOCK_DISTANCE, wxAny(useArrayDistance), WRITE_INDEX, false);
    showLength(*document, lengths, ID_BLOCK_DISTANCE, arrayDistance);
    // A stored index the choice does not have leaves its first entry.
    auto* points = static_cast<wxRadioBox*>(FindWindow(ID_READING_POINTS));
    // With three entries, a stored 2 selects "4 Points", while 3 or -1 selects nothing here. The
    // next Cut then replaces the stored index with the one actually selected.
    if (nrOfPoints >= 0 && static_cast<unsigned>(nrOfPoints) < points->GetCount())
        points->SetSelection(nrOfPoints);
    // Both 0 and 1 mean the first type and anything else the second. readControls() writes only 1
    // or 2, so a loaded 0 turns into 1 at the next Cut with the first type chosen.
    const bool firstType = pattern == 0 || pattern == 1;
    static_cast<wxRadioButton*>(FindWindow(firstType ? ID_MARK_TYPE_1 : ID_MARK_TYPE_2))->SetValue(true);
    showLength(*document, lengths, ID_MARK_LENGTH, regLength);
    enableArray();
    showUnit(*document, this, {ID_DISTANCE_X_UNIT, ID_DISTANCE_Y_UNIT, ID_BLOCK_DISTANCE_UNIT, ID_MARK_LENGTH_UNIT});
}

// All number fields are checked before the first member changes, so a refusal leaves members and
// configuration alone. Lengths and whole counts are checked separately because a count allows no
// fraction.
bool dlg_graphtec::readControls()
{
    // A field without a number is refused before anything is stored or sent.
    if (!holdNumbers(*document, {ID_DISTANCE_X, ID_DISTANCE_Y, ID_BLOCK_DISTANCE, ID_MARK_LENGTH})
        || !holdNumbers(*document, {ID_COLUMNS, ID_ROWS}, TypedKind::Whole))
        return false;
    // The user may have overtyped the measured distance; the typed value is then the one sent. An
    // untouched field returns the exact measured length, not its rounded display.
    distanceX = keptLength(*document, lengths, ID_DISTANCE_X);
    distanceY = keptLength(*document, lengths, ID_DISTANCE_Y);
    useArray = static_cast<wxCheckBox*>(FindWindow(ID_USE_ARRAY))->IsChecked();
    arrayX = readWhole(*document, ID_COLUMNS);
    arrayY = readWhole(*document, ID_ROWS);
    useArrayDistance = static_cast<wxCheckBox*>(FindWindow(ID_USE_BLOCK_DISTANCE))->IsChecked();
    arrayDistance = keptLength(*document, lengths, ID_BLOCK_DISTANCE);
    nrOfPoints = static_cast<wxRadioBox*>(FindWindow(ID_READING_POINTS))->GetSelection();
    const bool first = static_cast<wxRadioButton*>(FindWindow(ID_MARK_TYPE_1))->GetValue();
    const bool second = static_cast<wxRadioButton*>(FindWindow(ID_MARK_TYPE_2))->GetValue();
    // The type changes only if exactly one button is set; otherwise the previous value is kept.
    if (first && !second)
        pattern = 1;
    else if (second && !first)
        pattern = 2;
    regLength = keptLength(*document, lengths, ID_MARK_LENGTH);
    // Stores the settings before the cut, with the count still as it was; cut() stores again once
    // the count has gone up.
    saveConfig();
    return true;
}

// Writes the same nine keys that loadConfig() reads. The measured distances and the orientation
// are left out, because they belong to the current design.
void dlg_graphtec::saveConfig()
{
    saveConfigKeys(*document, [this](xml& store) {
        store.set("GR_NrOfPoints", nrOfPoints);
        store.set("GR_Pattern", pattern);
        store.set("GR_RegLength", regLength);
        store.set("GR_NumCuts", numCuts);
        store.set("GR_UseArray", useArray);
        store.set("GR_ArrayX", arrayX);
        store.set("GR_ArrayY", arrayY);
        store.set("GR_UseArrayDistance", useArrayDistance);
        store.set("GR_ArrayDistance", arrayDistance);
    });
}

// Reads and stores the controls, builds the block from the members and runs the job. The dialog
// stays open afterwards, so the same design can be cut again with the count going on.
void dlg_graphtec::cut()
{
    if (!readControls())
        return;
    cCut job(document);
    GraphtecMarkSettings settings;
    // Comes from the frame rotation found when the dialog was filled, not from a control.
    settings.orientation = orientation;
    settings.distanceX = distanceX;
    settings.distanceY = distanceY;
    settings.columns = arrayX;
    settings.rows = arrayY;
    settings.useBlockDistance = useArrayDistance;
    settings.blockDistance = arrayDistance;
    // This is the index of the choice, not the number of points: "2 Points" is passed as 0.
    settings.readingPoints = nrOfPoints;
    settings.markType = pattern;
    settings.markLength = regLength;
    // Taken from the job itself, so the block uses the resolution of the device that will receive
    // it.
    const cDriver* driver = job.getDriver();
    // Only a cut that happened counts (and is kept): not a refused job or
    // a dead port.
    if (runMarkedCut(*document, job, graphtecBlock(settings, driver->getXResolution(), driver->getYResolution()))) {
        // With a stored count of 7, readControls() saves 7 again; a completed cut then makes it 8
        // and saves that, while a failed one leaves 7.
        ++numCuts;
        saveConfig();
    }
    showCount();
}

void dlg_graphtec::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_CUT:
        cut();
        break;
    case ID_CANCEL:
        EndModal(0);
        break;
    case ID_USE_ARRAY:
        // The member leads and the check box is set from it, which keeps both equal before the
        // group is switched.
        useArray = !useArray;
        document->set(ID_USE_ARRAY, wxAny(useArray), WRITE_INDEX, false);
        enableArray();
        break;
    case ID_RESET_COUNT:
        // Only the member and the display change here; the zero is stored the next time
        // saveConfig() runs, that is, at an accepted Cut.
        numCuts = 0;
        showCount();
        break;
    default:
        break;
    }
}

} // namespace trv::dialogs
