/*
 * Collects the mark size, segmental steps and copy counts for a cut and sends them ahead of the
 * design as a prologue. The members hold the working values: loadConfig() fills them,
 * initControls() shows them, and readControls() takes them back from the fields and stores them.
 * cut() copies them into the prologue settings only after readControls() has accepted the fields.
 * The paths are rotated before the controls are filled, because the design size is measured there,
 * and the destructor turns them back.
 */
#include "dlg/dlg_gcc.h"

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
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace trv::dialogs {

// Creation by name goes through the default constructor, which leaves document null and rotated
// false; the destructor then does not touch the document.
wxIMPLEMENT_DYNAMIC_CLASS(dlg_gcc, wxDialog);

wxBEGIN_EVENT_TABLE(dlg_gcc, wxDialog)
    EVT_BUTTON(dlg_gcc::ID_CUT, dlg_gcc::OnCommand)
    EVT_BUTTON(dlg_gcc::ID_CANCEL, dlg_gcc::OnCommand)
    EVT_CHECKBOX(dlg_gcc::ID_USE_SEGMENTAL, dlg_gcc::OnCommand)
    EVT_CHECKBOX(dlg_gcc::ID_USE_COPIES, dlg_gcc::OnCommand)
wxEND_EVENT_TABLE()

namespace {
// Shared by the picture and the labels of the mark size, so it cannot single out one of them in a
// look-up.
constexpr int kLabelId = 5105;
constexpr int kStepXLabel = 2702;
constexpr int kStepYLabel = 2705;
constexpr int kSpacingLabel = 2711;
} // namespace

// The order matters: the configuration must be loaded before Create() shows the values, and the
// paths must be rotated before initControls() measures the design.
dlg_gcc::dlg_gcc(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                 long style, cTrelvic* doc)
    : document(doc)
{
    loadConfig();
    document->rotatePathsForOutput();
    rotated = true;
    Create(parent, id, title, pos, size, style);
}

dlg_gcc::~dlg_gcc()
{
    // Undoes the rotation only if the constructor made it, so the two calls stay paired.
    if (rotated)
        document->restorePathsRotation();
}

// If the configuration cannot be opened, the members keep their initial values: steps of 300 mm,
// one copy each way, marks of 25 mm by 1 mm.
void dlg_gcc::loadConfig()
{
    xml store;
    if (!openConfigKeys(*document, store))
        return;
    store.get("GCC_UseSegmental", &useSegmental);
    store.get("GCC_UseMultipleCopies", &useMultipleCopies);
    store.get("GCC_Spacing", &spacing);
    store.get("GCC_SegmXStep", &segmXStep);
    store.get("GCC_SegmYStep", &segmYStep);
    store.get("GCC_XCopies", &xCopies);
    store.get("GCC_YCopies", &yCopies);
    store.get("GCC_RegLength", &regLength);
    store.get("GCC_RegThick", &regThick);
}

bool dlg_gcc::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size, long style)
{
    // Keeps command events of the controls from travelling on to the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    // Escape answers as Cancel does.
    SetEscapeId(ID_CANCEL);
    // Values and units are filled in before Fit(), so the dialog is sized with its final contents.
    initControls();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void dlg_gcc::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // Two columns filled row by row: the options on the left, the mark size on the right, then Cut
    // and Cancel beneath them.
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    top->Add(grid, 0, wxALL, 5);

    auto* left = new wxBoxSizer(wxVERTICAL);
    grid->Add(left, 0, wxEXPAND | wxALL, 5);
    left->Add(new wxCheckBox(this, ID_USE_SEGMENTAL, wxGetTranslation("Use Segmental Positioning")), 0, wxALL, 2);
    auto* segments = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxS(" ")), wxVERTICAL);
    left->Add(segments, 0, wxEXPAND | wxALL, 2);
    auto* steps = new wxFlexGridSizer(3, 0, 0);
    segments->Add(steps, 0, wxEXPAND);
    addFieldRow(this, steps, wxGetTranslation("X-step:"), ID_STEP_X, ID_STEP_X_UNIT, wxS("mm"), kStepXLabel);
    addFieldRow(this, steps, wxGetTranslation("Y-step:"), ID_STEP_Y, ID_STEP_Y_UNIT, wxS("mm"), kStepYLabel);

    left->Add(new wxCheckBox(this, ID_USE_COPIES, wxGetTranslation("Use Multiple Copies")), 0, wxALL, 2);
    auto* copies = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxS(" ")), wxVERTICAL);
    left->Add(copies, 0, wxEXPAND | wxALL, 2);
    auto* copyGrid = new wxFlexGridSizer(3, 0, 0);
    copies->Add(copyGrid, 0, wxEXPAND);
    // The word beside a copy count is fixed, so it gets no id of its own; the length rows have
    // unit ids that initControls() passes to showUnit().
    addFieldRow(this, copyGrid, wxGetTranslation("X:"), ID_COPIES_X, wxID_ANY, wxGetTranslation("Copies"));
    addFieldRow(this, copyGrid, wxGetTranslation("Y:"), ID_COPIES_Y, wxID_ANY, wxGetTranslation("Copies"));
    addFieldRow(this, copyGrid, wxGetTranslation("Spacing:"), ID_SPACING, ID_SPACING_UNIT, wxS("mm"), kSpacingLabel);

    auto* size = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation("Registration Mark Size")),
                                      wxVERTICAL);
    grid->Add(size, 0, wxEXPAND | wxALL, 5);
    size->Add(new wxStaticBitmap(this, kLabelId, document->getBitmapResource(wxString(), "graphtec_regmarksize.png"),
                                 wxDefaultPosition, FromDIP(wxSize(165, 82))),
              0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    auto* markGrid = new wxFlexGridSizer(3, 0, 0);
    size->Add(markGrid, 0, wxEXPAND);
    addFieldRow(this, markGrid, wxGetTranslation("Length:"), ID_MARK_LENGTH, ID_MARK_LENGTH_UNIT, wxS("mm"), kLabelId);
    addFieldRow(this, markGrid, wxGetTranslation("Thickness:"), ID_MARK_THICKNESS, ID_MARK_THICKNESS_UNIT, wxS("mm"),
                kLabelId);

    auto* cutButton = new wxButton(this, ID_CUT, wxGetTranslation("Cut"));
    cutButton->SetDefault();
    grid->Add(cutButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    grid->Add(new wxButton(this, ID_CANCEL, wxGetTranslation("Cancel")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Moves the loaded members into the controls and measures the design. The size is taken once,
// here, and reused by every cut while the dialog is open.
void dlg_gcc::initControls()
{
    // The design as cut: the image size holds the ranges' margin.
    designSize = document->getUnscaledImageSize(true);
    document->set(ID_USE_SEGMENTAL, wxAny(useSegmental), 0, false);
    showLength(*document, lengths, ID_STEP_X, segmXStep);
    showLength(*document, lengths, ID_STEP_Y, segmYStep);
    document->set(ID_USE_COPIES, wxAny(useMultipleCopies), 0, false);
    showLength(*document, lengths, ID_SPACING, spacing);
    // Copy counts are written as whole numbers and bypass showLength(), since they are not lengths
    // and have no unit to convert.
    document->set(ID_COPIES_X, wxAny(xCopies), WRITE_WHOLE, false);
    document->set(ID_COPIES_Y, wxAny(yCopies), WRITE_WHOLE, false);
    showLength(*document, lengths, ID_MARK_LENGTH, regLength);
    showLength(*document, lengths, ID_MARK_THICKNESS, regThick);
    // The fields start enabled or greyed according to the loaded flags; OnCommand() repeats this
    // whenever a flag changes.
    for (int id : {ID_STEP_X, ID_STEP_Y})
        document->enable(id, useSegmental);
    for (int id : {ID_SPACING, ID_COPIES_X, ID_COPIES_Y})
        document->enable(id, useMultipleCopies);
    showUnit(*document, this,
             {ID_STEP_X_UNIT, ID_STEP_Y_UNIT, ID_SPACING_UNIT, ID_MARK_LENGTH_UNIT, ID_MARK_THICKNESS_UNIT});
}

// Checks all fields first and assigns afterwards, so a refused entry leaves every member and the
// stored configuration as they were.
bool dlg_gcc::readControls()
{
    // A field without a number is refused before anything is stored or sent.
    if (!holdNumbers(*document, {ID_STEP_X, ID_STEP_Y, ID_SPACING, ID_MARK_LENGTH, ID_MARK_THICKNESS}) || !holdNumbers(*document, {ID_COPIES_X, ID_COPIES_Y}, TypedKind::Whole))
        return false;
    useSegmental = document->get(ID_USE_SEGMENTAL, 0, false).As<bool>();
    // An untouched field returns the length it was filled with. In inches with three decimals, 300
    // mm would show as 11.811 and convert back to 299.9994 mm, drifting a little with every cut.
    segmXStep = keptLength(*document, lengths, ID_STEP_X);
    segmYStep = keptLength(*document, lengths, ID_STEP_Y);
    xCopies = readWhole(*document, ID_COPIES_X);
    yCopies = readWhole(*document, ID_COPIES_Y);
    spacing = keptLength(*document, lengths, ID_SPACING);
    useMultipleCopies = document->get(ID_USE_COPIES, 0, false).As<bool>();
    regLength = keptLength(*document, lengths, ID_MARK_LENGTH);
    regThick = keptLength(*document, lengths, ID_MARK_THICKNESS);
    // Stored before the cut starts, so the entries are kept even if the cut then fails.
    saveConfig();
    return true;
}

// The key names have to match those in loadConfig() exactly; a key changed on one side only would
// no longer be read back.
void dlg_gcc::saveConfig()
{
    saveConfigKeys(*document, [this](xml& store) {
        store.set("GCC_UseSegmental", useSegmental);
        store.set("GCC_UseMultipleCopies", useMultipleCopies);
        store.set("GCC_Spacing", spacing);
        store.set("GCC_SegmXStep", segmXStep);
        store.set("GCC_SegmYStep", segmYStep);
        store.set("GCC_XCopies", xCopies);
        store.set("GCC_YCopies", yCopies);
        store.set("GCC_RegLength", regLength);
        store.set("GCC_RegThick", regThick);
    });
}

void dlg_gcc::cut()
{
    if (!readControls())
        return;
    // The job is created only after the fields were accepted, so a refused entry starts nothing.
    cCut job(document);
    GccMarkSettings settings;
    settings.markLength = regLength;
    settings.designSize = designSize;
    settings.useSegmental = useSegmental;
    settings.stepX = segmXStep;
    settings.stepY = segmYStep;
    settings.useCopies = useMultipleCopies;
    settings.copiesX = xCopies;
    settings.copiesY = yCopies;
    settings.spacing = spacing;
    // The resolution comes from the job's own driver, so the prologue is built for the device that
    // the job cuts on.
    const cDriver* driver = job.getDriver();
    // The prologue is built completely before the call. The result is not needed: the dialog stays
    // open either way and keeps no count.
    runMarkedCut(*document, job, gccPrologue(settings, driver->getXResolution(), driver->getYResolution()));
}

void dlg_gcc::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_USE_SEGMENTAL:
        // The member is flipped and then written to the check box, so the box follows the member.
        // The dependent fields are switched in the same step.
        useSegmental = !useSegmental;
        document->set(ID_USE_SEGMENTAL, wxAny(useSegmental), 0, false);
        for (int id : {ID_STEP_X, ID_STEP_Y})
            document->enable(id, useSegmental);
        break;
    case ID_USE_COPIES:
        useMultipleCopies = !useMultipleCopies;
        document->set(ID_USE_COPIES, wxAny(useMultipleCopies), 0, false);
        for (int id : {ID_SPACING, ID_COPIES_X, ID_COPIES_Y})
            document->enable(id, useMultipleCopies);
        break;
    case ID_CUT:
        cut();
        break;
    case ID_CANCEL:
        // Ends the dialog without readControls(), so changes made since the last Cut are not
        // stored.
        EndModal(0);
        break;
    default:
        break;
    }
}

} // namespace trv::dialogs
