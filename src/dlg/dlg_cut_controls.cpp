// trv::dialogs::dlg_cut: the window. The notebook of three pages (copies,
// spacing, weed frame, end position, cutter preset and spooler target;
// sorting, steps, test feed, cut-off lines and colours; tool preset, force
// and speed, pouncing, pens, laps, blade offset), the cutter plug-in's page,
// the preview and the six command buttons. Every control is reached later
// by its window id; only the preview panel is kept as a pointer.

#include "dlg/dlg_cut.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "document/trelvic.h"
#include "model/path.h"
#include "model/xml.h"
#include "widgets/spin_ctrl_double.h"
#include "widgets/whole_spin.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

namespace trv::dialogs {

namespace {

// Centres an item vertically and gives it a border on all four sides. The vertical centring only
// has meaning in a horizontal sizer, so use this for items inside a row and not for items stacked
// in a vertical box.
const int kAlignRow = wxALIGN_CENTER_VERTICAL | wxALL;
const wxSize kFieldSize(95, 24);

// A horizontal row added (0, flags, 2) to `to`: a label, a 5 x 5 spacer of
// proportion `stretch` and the controls the caller adds with addControl.
wxBoxSizer* standardRow(wxWindow* parent, wxSizer* to, const wxString& label, int stretch,
                        int spacerFlags = kAlignRow, int labelId = wxID_STATIC, int rowFlags = wxEXPAND | wxALL)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    to->Add(row, 0, rowFlags, 2);
    // Rows whose label is later addressed by itself pass their own label id, such as
    // ID_STEP_LENGTH_LABEL. Rows that leave the default share wxID_STATIC, so looking up that id
    // cannot single out one of them.
    row->Add(new wxStaticText(parent, labelId, label), 0, kAlignRow, 2);
    // The spacer is the only item in the row with a proportion, because addControl adds with 0. It
    // therefore takes all the spare width and pushes the controls to the right edge. With no
    // rival, stretch values of 25, 50 and 100 give the same layout, but the row itself must be
    // expanded, so rowFlags has to keep wxEXPAND.
    row->Add(5, 5, stretch, spacerFlags, 2);
    return row;
}

// Controls appear from left to right in the order of the calls. Proportion 0 leaves each at its
// own width, so the spacer from standardRow keeps the spare room.
void addControl(wxSizer* row, wxWindow* control, int flags = kAlignRow)
{
    row->Add(control, 0, flags, 2);
}

// The user can't type here, but code can still set the text through the window id. The fixed size
// lines these fields up with one another whatever text they hold.
wxTextCtrl* readOnlyField(wxWindow* parent, int id, const wxString& text)
{
    return new wxTextCtrl(parent, id, text, wxDefaultPosition, kFieldSize, wxTE_READONLY | wxTE_RIGHT);
}

wxSpinCtrl* countSpin(wxWindow* parent, int id, int min, int max)
{
    // Its best size: at the fields' 95 pixels GTK's spin buttons clip the
    // number.
    auto* spin = new wxSpinCtrl(parent, id, wxS("1"), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS | wxALIGN_RIGHT, min, max, 1);
    keepValueWithoutNumber(*spin);
    return spin;
}

wxCheckBox* checkBox(wxWindow* parent, int id, const wxString& text)
{
    auto* box = new wxCheckBox(parent, id, text, wxDefaultPosition, wxDefaultSize, 0);
    box->SetValue(false);
    return box;
}

// Hands back the same pointer with its own type, so a control can be created, given its tip and
// added to a sizer in one expression. The pointer is used unchecked and must not be null.
template <typename W>
W* withTip(W* window, const wxString& tip)
{
    window->SetToolTip(tip);
    return window;
}

// A frame: a vertical box holding a static box with a vertical box sizer,
// added (0, wxEXPAND | wxALL, 2) to the box.
wxStaticBoxSizer* frameIn(wxBoxSizer* outer, wxWindow* parent, int id, const wxString& label)
{
    // The caller keeps `outer` and must put it into the page's layout. The sizer returned here is
    // only the inside of the frame, where the rows go.
    auto* box = new wxStaticBox(parent, id, label);
    auto* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    outer->Add(sizer, 0, wxEXPAND | wxALL, 2);
    return sizer;
}

} // namespace

// Looks up a text by its number. With no document each label becomes "-", which lets the window be
// built all the same.
wxString dlg_cut::tr(long id) const
{
    return document ? document->_TR(id) : wxString("-");
}

// Callers state lengths in millimetres and the document decides the unit shown. With no document
// the number passes through unchanged, so 10 stays 10.
double dlg_cut::toUnit(double mm) const
{
    return document ? document->convertToUnit(mm) : mm;
}

// All three arguments are in millimetres. The increment goes through the same conversion as the
// limits, which is right only while that conversion is a plain factor with no offset. The result
// is a plain wxWindow pointer, so a caller that needs the field's own methods has to cast it.
wxWindow* dlg_cut::lengthSpin(wxWindow* parent, int id, double minMm, double maxMm, double incrementMm)
{
    wxASSERT(wxIsMainThread());
    return createSpinCtrlDouble(parent, id, toUnit(minMm), toUnit(maxMm), toUnit(incrementMm));
}

// --- the window -------------------------------------------------------------------------

void dlg_cut::CreateControls()
{
    // The driver and the settings must be in place before this runs: the driver is used unchecked,
    // while the document may be null. Several controls are created only under conditions tested
    // here, such as the end position, step width, cut-off, up speed and pen controls. Code that
    // finds them by id must allow for a missing window, and a setting changed afterwards does not
    // add them.
    wxASSERT(wxIsMainThread());
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* mainRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(mainRow, 0, wxEXPAND, 5);
    auto* left = new wxBoxSizer(wxVERTICAL);
    mainRow->Add(left, 0, wxEXPAND, 5);
    auto* right = new wxBoxSizer(wxVERTICAL);
    mainRow->Add(right, 0, wxALIGN_BOTTOM, 2);

    // Created before the notebook, so it comes first among the window's children and in their tab
    // order, although the layout puts it in the right-hand column.
    previewPanel = new dlg_preview(this, this, wxDefaultPosition, wxDefaultSize, 0, document);
    right->Add(previewPanel, 0, wxALL, 2);

    // Each page must be a child of the notebook. The order of the AddPage calls fixes the page
    // indexes: 0, 1 and 2 for the built-in pages, then those of the plug-ins. A page inserted
    // earlier shifts the ones after it.
    auto* notebook = new wxNotebook(this, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize, 0);

    // --- first page ---
    auto* page1 = new wxPanel(notebook, ID_PAGE_JOB, wxDefaultPosition, wxDefaultSize, 0);
    auto* page1Sizer = new wxBoxSizer(wxVERTICAL);
    page1->SetSizer(page1Sizer);
    auto* column = new wxBoxSizer(wxVERTICAL);
    page1Sizer->Add(column, 0, wxEXPAND | wxALL, 5);
    {
        auto* frame = new wxStaticBoxSizer(new wxStaticBox(page1, wxID_ANY, tr(390)), wxVERTICAL);
        column->Add(frame, 0, wxEXPAND | wxALL, 2);
        wxBoxSizer* row = standardRow(page1, frame, tr(62), 100, wxEXPAND | wxALL);
        addControl(row, withTip(readOnlyField(page1, ID_JOB_LENGTH, wxS("0.00")), tr(391)));

        row = standardRow(page1, frame, tr(63), 50);
        addControl(row, withTip(new wxButton(page1, ID_COPIES_FIT, wxS("O"), wxDefaultPosition, wxDefaultSize,
                                             wxBU_EXACTFIT),
                                tr(392)));
        // This button has no right border and the next one no left border, so the pair touches.
        // With borders on all sides there would be a gap of 2 + 2 = 4 pixels between them.
        row->Add(withTip(new wxButton(page1, ID_COPIES_UP, wxS("U"), wxDefaultPosition, wxDefaultSize,
                                      wxBU_EXACTFIT),
                         tr(393)),
                 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 2);
        row->Add(withTip(new wxButton(page1, ID_COPIES_DOWN, wxS("D"), wxDefaultPosition, wxDefaultSize,
                                      wxBU_EXACTFIT),
                         tr(394)),
                 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, 2);
        addControl(row, withTip(readOnlyField(page1, ID_COPIES_ACROSS, wxEmptyString), tr(395)));
        addControl(row, withTip(countSpin(page1, ID_COPIES, 1, kMaxCopies), tr(396)));

        row = standardRow(page1, frame, tr(66), 50);
        // The variable is needed because the field is changed before it is added. If the cast
        // below yields null, the field is still added, only without the special handling of large
        // values.
        wxWindow* spacing = lengthSpin(page1, ID_TILE_DISTANCE, 0, kMaxTileDistance, 0.1);
        // A larger spacing typed in stays as typed: the commit refuses it
        // and says why, instead of cutting with the maximum unseen.
        if (auto* field = dynamic_cast<tvUnitSpinCtrl*>(spacing))
            field->setHoldsTypedAboveMax(true);
        addControl(row, withTip(spacing, tr(397)));

        row = standardRow(page1, frame, tr(137), 50);
        addControl(row, new wxStaticText(page1, wxID_STATIC, tr(65)));
        addControl(row, withTip(readOnlyField(page1, ID_MAX_WEED_DISTANCE, wxEmptyString), tr(331)));
        // The upper limit is read from the settings once, when the field is created, and is taken
        // as millimetres like the other limits.
        addControl(row, withTip(lengthSpin(page1, ID_WEED_DISTANCE, 0, settings.MaxWeedFrameDistance, 0.1),
                                tr(332)));

        row = standardRow(page1, frame, tr(67), 25);
        addControl(row, withTip(checkBox(page1, ID_STACK_TILES, wxEmptyString), tr(398)));
        row = standardRow(page1, frame, tr(64), 100, wxEXPAND | wxALL);
        addControl(row, withTip(checkBox(page1, ID_WEED_FRAME, wxEmptyString), tr(400)));
    }
    // The choice exists only when the feed dialog is switched off. No entry is selected here, so
    // the selection has to be set from the stored settings or read as wxNOT_FOUND.
    if (!settings.ShowFeedDialog) {
        wxBoxSizer* row = standardRow(page1, column, tr(116), 100);
        const wxString ends[] = {tr(117), tr(118)};
        addControl(row, new wxChoice(page1, ID_END_POSITION, wxDefaultPosition, wxDefaultSize, 2, ends, 0));
    }
    if (countCutterPresets() > 0)
        column->Add(createCutterPresetSizer(page1), 0, wxEXPAND | wxALL, 0);
    column->Add(createSpoolerSizer(page1), 0, wxEXPAND | wxALL, 0);
    notebook->AddPage(page1, tr(403), false);

    // --- second page ---
    auto* page2 = new wxPanel(notebook, ID_PAGE_OPTIONS, wxDefaultPosition, wxDefaultSize, 0);
    auto* page2Sizer = new wxBoxSizer(wxVERTICAL);
    page2->SetSizer(page2Sizer);
    {
        auto* sortRow = new wxBoxSizer(wxHORIZONTAL);
        page2Sizer->Add(sortRow, 0, wxLEFT | wxRIGHT | wxTOP, 2);
        sortRow->Add(withTip(checkBox(page2, ID_SORT_PATHS, tr(84)), tr(404)), 0, kAlignRow, 5);
        sortRow->Add(5, 5, 100, kAlignRow, 2);
        const wxString directions[] = {tr(85), tr(86)};
        sortRow->Add(new wxChoice(page2, ID_SORT_XY, wxDefaultPosition, wxDefaultSize, 2, directions, 0), 0,
                     kAlignRow, 2);
        sortRow->Add(checkBox(page2, ID_INNER_FIRST, tr(120)), 0, kAlignRow, 5);
        sortRow->Add(checkBox(page2, ID_ZIGZAG, tr(479)), 0, kAlignRow, 5);

        auto* stepFrame = new wxStaticBoxSizer(new wxStaticBox(page2, ID_STEP_FRAME, wxS(" ")), wxHORIZONTAL);
        page2Sizer->Add(stepFrame, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2);
        auto* steps = new wxBoxSizer(wxVERTICAL);
        stepFrame->Add(steps, 1, kAlignRow, 2);
        // No top or bottom border, so the rows in the step frame sit closer together than those
        // made with the default flags. wxEXPAND has to stay, or the spacers would have no width to
        // fill.
        const int stepRow = wxEXPAND | wxLEFT | wxRIGHT;
        auto* first = new wxBoxSizer(wxHORIZONTAL);
        steps->Add(first, 0, stepRow, 2);
        addControl(first, withTip(checkBox(page2, ID_STEP_BY_STEP, tr(95)), tr(316)));
        first->Add(5, 5, 50, kAlignRow, 2);
        addControl(first, withTip(checkBox(page2, ID_SLOW_FEED, tr(96)), tr(317)));
        wxBoxSizer* row = standardRow(page2, steps, tr(97), 50, kAlignRow, ID_STEP_LENGTH_LABEL, stepRow);
        addControl(row, withTip(lengthSpin(page2, ID_STEP_LENGTH, 10, 25000, 0.1), tr(318)));
        // The width row uses the same limits and the same tip as the step length, but its label
        // has no id of its own.
        if (settings.UseStepByStepWidth) {
            row = standardRow(page2, steps, tr(83), 50, kAlignRow, wxID_ANY, stepRow);
            addControl(row, withTip(lengthSpin(page2, ID_STEP_WIDTH, 10, 25000, 0.1), tr(318)));
        }
        row = standardRow(page2, steps, tr(98), 50, kAlignRow, ID_STEP_OVERLAP_LABEL, stepRow);
        addControl(row, withTip(lengthSpin(page2, ID_STEP_OVERLAP, 0, 10, 0.1), tr(319)));

        row = standardRow(page2, page2Sizer, tr(102), 50, kAlignRow, ID_TEST_FEED_LABEL, stepRow);
        addControl(row, withTip(lengthSpin(page2, ID_TEST_FEED, 0, 1000, 0.1), tr(324)));
        row = standardRow(page2, page2Sizer, tr(69), 100, kAlignRow, ID_CUT_PAGE_LABEL);
        addControl(row, withTip(checkBox(page2, ID_CUT_PAGE, wxEmptyString), tr(333)));
        if (hasAnyCutOffLine())
            page2Sizer->Add(createCutOffLineBox(page2), 0, wxEXPAND | wxALL, 0);
        page2Sizer->Add(createColorPanel(page2), 0, wxEXPAND | wxALL, 0);
    }
    notebook->AddPage(page2, tr(339), false);
    left->Add(notebook, 0, wxEXPAND | wxALL, 2);

    // --- the buttons ---
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // All six buttons have the same proportion, 33, so they share the row's width equally as far
    // as their labels allow. Only the ratio counts; 1 for each would look the same.
    auto* ok = new wxButton(this, wxID_OK, tr(78));
    // Makes Enter press this button when the focused control does not use the key itself.
    SetDefaultItem(ok);
    buttons->Add(ok, 33, kAlignRow, 3);
    buttons->Add(new wxButton(this, ID_TEST_FEED_BUTTON, tr(76)), 33, kAlignRow, 3);
    buttons->Add(new wxButton(this, ID_TEST_CUT_BUTTON, tr(77)), 33, kAlignRow, 3);
    buttons->Add(new wxButton(this, ID_HELP_BUTTON, tr(80)), 33, kAlignRow, 3);
    buttons->Add(new wxButton(this, ID_APPLY, tr(178)), 33, kAlignRow, 3);
    buttons->Add(new wxButton(this, wxID_CANCEL, tr(17)), 33, kAlignRow, 3);
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);

    // --- third page ---
    auto* page3 = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    // The page joins the notebook while still empty and is filled below. Its controls are children
    // of the page, so creating them after the command buttons does not change the tab order of the
    // window's own children.
    notebook->AddPage(page3, tr(179), false);
    auto* page3Sizer = new wxBoxSizer(wxVERTICAL);
    page3->SetSizer(page3Sizer);
    {
        auto* presetRow = new wxBoxSizer(wxHORIZONTAL);
        page3Sizer->Add(presetRow, 0, wxEXPAND | wxALL, 5);
        presetRow->Add(new wxStaticText(page3, wxID_STATIC, tr(250)), 0, kAlignRow, 5);
        // Without wxCB_READONLY the user can type a name that is not in the list as well as pick
        // one. The list starts empty and has to be filled after this.
        presetRow->Add(new wxComboBox(page3, ID_TOOL_PRESET, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                      nullptr, wxCB_DROPDOWN),
                       1, kAlignRow, 5);
        presetRow->Add(new wxBitmapButton(page3, ID_SAVE_TOOL_PRESET,
                                          document ? document->getBitmapResource(wxString(), "save_16.png")
                                                   : wxNullBitmap,
                                          wxDefaultPosition, wxSize(32, -1), 0),
                       0, wxEXPAND | wxALL, 5);
        page3Sizer->Add(createForceSpeedBox(page3), 0, wxEXPAND | wxALL, 0);
        page3Sizer->Add(createPouncingBox(page3), 0, wxEXPAND | wxALL, 0);
        // A driver that reports no pens gets no pen row, which also keeps createPenBox from
        // building an empty choice.
        if (driver->getPens() > 0)
            page3Sizer->Add(createPenBox(page3), 0, wxEXPAND | wxALL, 0);
        wxBoxSizer* row = standardRow(page3, page3Sizer, tr(442), 100);
        addControl(row, withTip(checkBox(page3, ID_SWITCH_OPEN_PATHS, wxEmptyString), tr(443)));
        row = standardRow(page3, page3Sizer, tr(71), 100);
        addControl(row, withTip(countSpin(page3, ID_LAPS, 1, 100), tr(335)));
        row = standardRow(page3, page3Sizer, tr(72), 100);
        addControl(row, withTip(countSpin(page3, ID_MARK_LAPS, 1, 100), tr(336)));
        row = standardRow(page3, page3Sizer, tr(374), 100);
        // The step is 0.01 mm, ten times finer than the 0.1 mm of the other length fields. The
        // maximum comes from cCut, so the field follows when that constant changes.
        addControl(row, withTip(lengthSpin(page3, ID_BLADE_OFFSET, 0, cCut::kMaxBladeOffset, 0.01), tr(340)), wxEXPAND | wxALL);
        row = standardRow(page3, page3Sizer, tr(101), 50, kAlignRow, wxID_STATIC, wxEXPAND | wxLEFT | wxRIGHT);
        addControl(row, withTip(lengthSpin(page3, ID_PATH_OVERLAP, 0, 10, 0.1), tr(330)));
    }
    // Called last so that plug-in pages follow the three built-in ones.
    addPluginPages(notebook);
}

// --- cutter presets and spooler rows -----------------------------------------------------

long dlg_cut::countCutterPresets()
{
    // A store that can't be opened counts as 0, and the preset row is then left out. The node test
    // must come before the loop, because do-while counts once before it asks for a next node.
    // Nodes are counted whatever their name, so the total can exceed the number of entries
    // createCutterPresetSizer lists.
    xml store;
    if (!openUserPresets(store, wxS("cutter_presets.xml")))
        return 0;
    long count = 0;
    if (store.getCurrentNode()) {
        do
            ++count;
        while (store.getNext());
    }
    store.close();
    return count;
}

wxSizer* dlg_cut::createCutterPresetSizer(wxWindow* parent)
{
    wxASSERT(wxIsMainThread());
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    box->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
    row->Add(new wxStaticText(parent, wxID_ANY, tr(220)), 0, kAlignRow, 2);
    wxArrayString entries;
    // This fixed entry takes index 0, so named presets begin at 1.
    entries.Add(tr(201));
    xml store;
    if (openUserPresets(store, wxS("cutter_presets.xml"))) {
        if (store.getCurrentNode()) {
            do {
                // Nodes with no name, or with "Instance" anywhere in it (case matters), are left
                // out. A list index is therefore not a node position: for nodes A, "Instance 2"
                // and B, B is the third node but has index 2.
                const wxString name = store.getAttribute(wxS("name"));
                if (!name.empty() && !name.Contains(wxS("Instance")))
                    entries.Add(name);
            } while (store.getNext());
        }
        store.close();
    }
    row->Add(5, 5, 100, wxEXPAND | wxALL, 2);
    row->Add(new wxChoice(parent, ID_CUTTER_PRESET, wxDefaultPosition, wxDefaultSize, entries, 0), 0,
             wxEXPAND | wxALL, 2);
    return box;
}

wxSizer* dlg_cut::createSpoolerSizer(wxWindow* parent)
{
    wxASSERT(wxIsMainThread());
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto addRow = [&](long label, int id, const wxArrayString& entries) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        box->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
        row->Add(new wxStaticText(parent, wxID_ANY, tr(label)), 0, kAlignRow, 2);
        row->Add(5, 5, 100, wxEXPAND | wxALL, 2);
        auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, entries, 0);
        row->Add(choice, 0, wxEXPAND | wxALL, 2);
        return choice;
    };
    // The target list is created empty and must be filled later through its id. The status below
    // has its two fixed entries at once and starts on the first.
    addRow(422, ID_SPOOLER_TARGET, wxArrayString());
    wxArrayString states;
    states.Add(tr(424));
    states.Add(tr(425));
    addRow(423, ID_SPOOLER_STATUS, states)->SetSelection(0);
    return box;
}

bool dlg_cut::hasAnyCutOffLine()
{
    if (!document)
        return false;
    // The status is a set of bits, so the flag is tested with a mask and other bits may be set
    // too. One marked path is enough, and the search stops there.
    for (const cPath& path : document->getImagePaths())
        if (path.getStatus() & kCutOffLine)
            return true;
    return false;
}

// --- the option sections ----------------------------------------------------------------

wxSizer* dlg_cut::createCutOffLineBox(wxWindow* parent)
{
    wxASSERT(wxIsMainThread());
    auto* outer = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* box = frameIn(outer, parent, wxID_ANY, tr(480));
    wxBoxSizer* row = standardRow(parent, box, tr(73), 100, kAlignRow, ID_CUTOFF_FORCE_LABEL);
    // The range is fixed at 1 to 1000 here, whereas createForceSpeedBox takes its limits from the
    // driver.
    addControl(row, withTip(countSpin(parent, ID_CUTOFF_FORCE, 1, 1000), tr(401)));
    row = standardRow(parent, box, tr(74), 100, kAlignRow, ID_CUTOFF_SPEED_LABEL);
    addControl(row, withTip(countSpin(parent, ID_CUTOFF_SPEED, 1, 1000), tr(402)));
    return outer;
}

wxWindow* dlg_cut::createColorPanel(wxWindow* parent)
{
    wxASSERT(wxIsMainThread());
    // These controls are children of a panel of their own, which is why a window is returned and
    // not a sizer. wxTAB_TRAVERSAL lets the Tab key move between them.
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* own = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(own);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    own->Add(inner, 0, wxEXPAND | wxALL, 2);
    inner->Add(withTip(checkBox(panel, ID_SORT_BY_COLOR, tr(482)), tr(483)), 0, wxALL, 2);
    // The table has no columns yet. They must be appended before any row, since each row needs one
    // value for each column.
    inner->Add(new wxDataViewListCtrl(panel, ID_COLOR_TABLE, wxDefaultPosition, wxSize(400, 200), wxDV_ROW_LINES), 0,
               wxEXPAND | wxALL, 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    inner->Add(buttons, 0, wxALL, 2);
    buttons->Add(withTip(new wxButton(panel, ID_COLOR_ATTRIBUTES, tr(484)), tr(485)), 0,
                 wxALL, 2);
    // With no document the buttons get an empty bitmap but are still created, so their ids can be
    // found either way.
    auto picture = [this](const char* name) {
        return document ? document->getBitmapResource(wxString(), name) : wxNullBitmap;
    };
    buttons->Add(withTip(new wxBitmapButton(panel, ID_COLOR_UP, picture("colorpanel_up.png"), wxDefaultPosition,
                                            wxSize(-1, 26), wxBU_AUTODRAW),
                         tr(486)),
                 0, wxALL, 2);
    buttons->Add(withTip(new wxBitmapButton(panel, ID_COLOR_DOWN, picture("colorpanel_down.png"),
                                            wxDefaultPosition, wxSize(-1, 26), wxBU_AUTODRAW),
                         tr(487)),
                 0, wxALL, 2);
    return panel;
}

wxSizer* dlg_cut::createForceSpeedBox(wxWindow* parent)
{
    wxASSERT(wxIsMainThread());
    auto* outer = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* box = frameIn(outer, parent, ID_FORCE_SPEED_BOX, wxS(" "));
    box->Add(checkBox(parent, ID_SOFTWARE_FORCE_SPEED, tr(303)), 0, wxALL, 2);
    // One row: the label, the count spin over the driver's range (1 to 1000
    // when the definition gives no minimum), the range hint when it gives one.
    auto addRow = [&](int labelId, long label, int id, long tip, int min, int max, const char* unit) {
        wxBoxSizer* row = standardRow(parent, box, tr(label), 100, kAlignRow, labelId);
        // Only the minimum is tested: -1 means no range is given, and the maximum is then ignored.
        // A range of 20 to 400 for the force gives a spin from 20 to 400 and the hint "g (20 -
        // 400)"; a minimum of -1 gives 1 to 1000 and no hint.
        const bool limited = min != -1;
        addControl(row, withTip(countSpin(parent, id, limited ? min : 1, limited ? max : 1000), tr(tip)));
        if (limited)
            addControl(row, new wxStaticText(parent, wxID_ANY, wxString::Format("%s (%d - %d)", unit, min, max),
                                             wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT));
    };
    addRow(ID_FORCE_LABEL, 73, ID_FORCE, 401, driver->getForceMin(), driver->getForceMax(), "g");
    addRow(ID_SPEED_LABEL, 74, ID_SPEED, 402, driver->getSpeedMin(), driver->getSpeedMax(), "cm/s");
    // Up speed has its own range but shares the tip of the normal speed.
    if (driver->hasUpSpeed())
        addRow(ID_UP_SPEED_LABEL, 435, ID_UP_SPEED, 402, driver->getUpSpeedMin(), driver->getUpSpeedMax(), "cm/s");
    return outer;
}

wxSizer* dlg_cut::createPouncingBox(wxWindow* parent)
{
    wxASSERT(wxIsMainThread());
    auto* outer = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* box = frameIn(outer, parent, wxID_ANY, wxS(" "));
    // Nothing here ties the box to the two lengths below. Their labels have ids of their own, so
    // they can be addressed along with the fields.
    box->Add(checkBox(parent, ID_OVERRIDE_POUNCING, tr(140)), 0, wxALL, 2);
    wxBoxSizer* row = standardRow(parent, box, tr(142), 100, kAlignRow, ID_POUNCE_DOWN_LABEL);
    addControl(row, lengthSpin(parent, ID_POUNCE_DOWN, 0, 100, 0.1));
    row = standardRow(parent, box, tr(143), 100, kAlignRow, ID_POUNCE_UP_LABEL);
    addControl(row, lengthSpin(parent, ID_POUNCE_UP, 0, 100, 0.1));
    return outer;
}

wxSizer* dlg_cut::createPenBox(wxWindow* parent)
{
    wxASSERT(wxIsMainThread());
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    outer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
    const wxString label = tr(208);
    row->Add(new wxStaticText(parent, wxID_ANY, label), 0, kAlignRow, 2);
    row->Add(5, 5, 100, wxEXPAND | wxALL, 2);
    const int pens = driver->getPens();
    const int flags = wxEXPAND | wxALL;
    if (pens >= kPenBoxCount) {
        // The ids set how many boxes appear, not the driver's pen count, so they must be
        // consecutive. A driver with more pens than kPenBoxCount gets the same row.
        for (int id = ID_PEN_BIT_FIRST; id <= ID_PEN_BIT_LAST; ++id)
            row->Add(checkBox(parent, id, wxEmptyString), 0, flags, 2);
    } else {
        wxString name = label;
        // The row label doubles as the entry name once its colons are removed: a label "Pen:"
        // gives "Pen 1", "Pen 2" and so on. Index i stands for pen i + 1.
        name.Replace(wxS(":"), wxEmptyString);
        wxArrayString entries;
        for (int i = 0; i < pens; ++i)
            entries.Add(wxString::Format("%s %d", name, i + 1));
        row->Add(new wxChoice(parent, ID_PEN, wxDefaultPosition, wxDefaultSize, entries, 0), 0, flags, 2);
    }
    return outer;
}

// --- the plug-in page ------------------------------------------------------------------

void dlg_cut::addPluginPages(wxNotebook* notebook)
{
    wxASSERT(wxIsMainThread());
    if (!document)
        return;
    for (driverPluginBase* plugin : document->getDriverPlugins()) {
        // Only a plug-in whose name equals the one the driver asks for gets a page; null entries
        // are skipped.
        if (!plugin || plugin->getName() != driver->getPluginDriver())
            continue;
        // The driver's special parameter and the choice against a separate dialog are passed on
        // before the plug-in is asked for a panel, so both are known when it answers and builds
        // the page.
        plugin->setSpecialDriverParameter(driver->getSpecial());
        plugin->useAttributesDialog(false);
        if (!plugin->hasAttributesPanel())
            continue;
        // Connected before the panel is created, so the handler is already in place while the page
        // is being built.
        plugin->connectEventHandler(GetEventHandler());
        wxPanel* page = plugin->createAttributesPanel(notebook);
        // A null page adds no tab. The arguments false and -1 mean that the new page is not
        // selected and has no image.
        if (page)
            notebook->AddPage(page, plugin->getAttributesTabName(), false, -1);
    }
}

void dlg_cut::savePluginAttributes(bool saveConfig)
{
    wxASSERT(wxIsMainThread());
    forMatchingPlugins([this, saveConfig](driverPluginBase& plugin) {
        // settings.Pen counts from 1 and the plug-in's tools from 0, so pen 3 becomes tool 2. The
        // tool is set before the save calls so that they run with the current one; settings.Pen
        // must therefore be up to date when this is called.
        plugin.setTool(settings.Pen - 1);
        plugin.saveAttributesSetting(0);
        // The attributes setting is saved on each call, the plug-in's configuration only when the
        // caller asks for it.
        if (saveConfig)
            plugin.saveAttributesConfig();
    });
}

} // namespace trv::dialogs
