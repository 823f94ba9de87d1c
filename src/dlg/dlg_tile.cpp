/*
 * Fills a form with tile size, overlap and frame distances, and takes it back only once every
 * check has passed. Values move from the document and the configuration file through loadSettings
 * into the fields, and return through saveSettings when OK is pressed. The lengths object sits
 * between fields and values and remembers what was shown, so fields are filled and read through
 * it. Two events act before OK: the mounting-frame box writes to the document, and the x overlap
 * is mirrored into y. Controls are found by window id, so they have to be created before the
 * settings are loaded.
 */
#include "dlg/dlg_tile.h"

#include "dlg/dlg_buttons.h"
#include "dlg/dlg_values.h"
#include "document/config_file.h"
#include "document/trelvic.h"
#include "model/tiles.h"
#include "model/xml.h"
#include "widgets/spin_ctrl_double.h"
#include "widgets/window_values.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include <algorithm>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_tile, wxDialog);

wxBEGIN_EVENT_TABLE(dlg_tile, wxDialog)
    EVT_BUTTON(wxID_OK, dlg_tile::OnCommand)
    EVT_BUTTON(wxID_CANCEL, dlg_tile::OnCommand)
    EVT_BUTTON(dlg_tile::ID_HELP, dlg_tile::OnCommand)
    EVT_CHECKBOX(dlg_tile::ID_MOUNTING_FRAME, dlg_tile::OnCommand)
    EVT_TEXT(dlg_tile::ID_OVERLAP_X, dlg_tile::OnText)
wxEND_EVENT_TABLE()

namespace {
constexpr long kTextLength = 85;
constexpr long kTextWidth = 86;
constexpr long kTextTileSize = 132;
constexpr long kTextOverlap = 134;
constexpr long kTextWeedFrameDistance = 138;
constexpr long kTextMountingFrame = 139;
constexpr long kTextMountingFrameDistance = 141;
constexpr long kTextHelpPage = 380;
// Buttons that keep their grid cells but are never shown.
constexpr int kUnusedWeedButtonA = 3515;
constexpr int kUnusedWeedButtonB = 3516;
constexpr int kUnusedMountingButton = 3524;
constexpr int kWeedFrameLabel = 3519;
constexpr int kMountingFrameLabel = 3525;
// The distances' ranges and step (mm).
constexpr double kMaxDistance = 100.0;
constexpr double kDistanceStep = 0.1;

// Both keys are used under the "Config" node in loadSettings and again in saveSettings; the two
// places have to agree or a saved distance would not be found again.
const wxString kMaxWeedFrameDistanceKey = wxS("MaxWeedFrameDistance");
const wxString kMountingFrameDistanceKey = wxS("MountingFrameDistance");
} // namespace

// doc is dereferenced in the initializer list, so it must not be null. Create runs from the body,
// when document and lengths are both ready for it.
dlg_tile::dlg_tile(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style, cTrelvic* doc)
    : document(doc), lengths(*doc)
{
    Create(parent, id, title, pos, size, style);
}

bool dlg_tile::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long style)
{
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    // Needs the controls from the line above, and runs before Fit so that the dialog is measured
    // with its fields filled.
    loadSettings();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    return true;
}

void dlg_tile::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    const int kLabelFlags = wxALL | wxALIGN_CENTER_VERTICAL;
    const int kCentred = wxALL | wxALIGN_CENTER;
    const int kRight = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
    const auto label = [this](int id, const wxString& text) { return new wxStaticText(this, id, text); };
    const auto hiddenButton = [this](int id) {
        auto* button = new wxButton(this, id, wxString());
        button->Hide();
        return button;
    };

    auto* headings = new wxGridSizer(3, 0, 0);
    top->Add(headings, 0, wxEXPAND, 2);
    headings->Add(label(wxID_STATIC, wxString()), 0, kLabelFlags, 2);
    headings->Add(label(wxID_STATIC, document->_TR(kTextLength)), 0, kCentred, 2);
    headings->Add(label(wxID_STATIC, document->_TR(kTextWidth)), 0, kCentred, 2);

    auto* sizeBox = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxS(" ")), wxVERTICAL);
    top->Add(sizeBox, 0, wxEXPAND | wxALL, 2);
    auto* sizes = new wxGridSizer(3, 0, 0);
    sizeBox->Add(sizes, 0, wxEXPAND, 2);
    sizes->Add(label(wxID_STATIC, document->_TR(kTextTileSize)), 0, kLabelFlags, 2);
    sizes->Add(new wxTextCtrl(this, ID_TILE_X, wxString()), 0, kCentred, 2);
    sizes->Add(new wxTextCtrl(this, ID_TILE_Y, wxString()), 0, kCentred, 2);
    sizes->Add(label(wxID_STATIC, document->_TR(kTextOverlap)), 0, kLabelFlags, 2);
    sizes->Add(new wxTextCtrl(this, ID_OVERLAP_X, wxString()), 0, kCentred, 2);
    sizes->Add(new wxTextCtrl(this, ID_OVERLAP_Y, wxString()), 0, kCentred, 2);

    auto* frames = new wxGridSizer(2, 0, 0);
    top->Add(frames, 0, wxEXPAND, 2);
    // Adds one boxed group to the frames row and hands back its two-column grid. The grid fills
    // row by row, so the order of the Add calls below decides which label stands beside which
    // control.
    const auto frameGroup = [&]() {
        auto* box = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxS(" ")), wxVERTICAL);
        frames->Add(box, 0, wxEXPAND | wxALL | wxALIGN_CENTER_VERTICAL, 2);
        auto* grid = new wxGridSizer(2, 0, 0);
        box->Add(grid, 0, wxEXPAND, 2);
        return grid;
    };
    // The limits are held in mm but the spin controls work in the display unit, so range and step
    // are converted before the controls are made.
    const double maxDistance = document->convertToUnit(kMaxDistance);
    const double step = document->convertToUnit(kDistanceStep);

    wxGridSizer* weed = frameGroup();
    weed->Add(hiddenButton(kUnusedWeedButtonA), 0, kRight, 2);
    weed->Add(hiddenButton(kUnusedWeedButtonB), 0, kRight, 2);
    weed->Add(label(kWeedFrameLabel, document->_TR(kTextWeedFrameDistance)), 0, wxALIGN_CENTER_VERTICAL, 2);
    weed->Add(createSpinCtrlDouble(this, ID_WEED_FRAME_DISTANCE, 0.0, maxDistance, step), 0, kRight, 2);

    wxGridSizer* mounting = frameGroup();
    mounting->Add(new wxCheckBox(this, ID_MOUNTING_FRAME, document->_TR(kTextMountingFrame)), 0,
                  wxALIGN_CENTER_VERTICAL, 2);
    mounting->Add(hiddenButton(kUnusedMountingButton), 0, kRight, 2);
    mounting->Add(label(kMountingFrameLabel, document->_TR(kTextMountingFrameDistance)), 0,
                  wxALIGN_CENTER_VERTICAL, 2);
    mounting->Add(createSpinCtrlDouble(this, ID_MOUNTING_FRAME_DISTANCE, -maxDistance, maxDistance, step), 0,
                  kRight, 2);

    addOkHelpCancel(*this, *top, *document, ID_HELP, 2);
}

void dlg_tile::loadSettings()
{
    // Kept as a member so that saveSettings can change x and y in it before handing them to the
    // document.
    overlap = document->getTileOverlap();
    {
        // The block ends the life of store once the two distances are read; saveSettings opens the
        // file anew instead of relying on this copy.
        xml store;
        store.open(document->getConfigPath());
        store.traverse(wxS("Config"));
        store.get(kMaxWeedFrameDistanceKey, &maxWeedFrameDistance);
        store.get(kMountingFrameDistanceKey, &mountingFrameDistance);
    }
    const tvPoint tile = document->getSegmSize();
    // show remembers the exact number beside the displayed text. If 12.3456 mm appears as 12.35,
    // an untouched field still reads back as 12.3456, so pressing OK does not round stored values.
    lengths.show(ID_TILE_X, tile.x);
    lengths.show(ID_TILE_Y, tile.y);
    // The y overlap after the x overlap, whose text event copies x into y.
    lengths.show(ID_OVERLAP_X, overlap.x);
    lengths.show(ID_OVERLAP_Y, overlap.y);
    lengths.show(ID_MOUNTING_FRAME_DISTANCE, mountingFrameDistance);
    lengths.show(ID_WEED_FRAME_DISTANCE, maxWeedFrameDistance);
    document->set(ID_MOUNTING_FRAME, wxAny(document->isUseMountingFrame()), WRITE_INDEX, false);
}

bool dlg_tile::saveSettings()
{
    // Has to come before any read, because an empty field or "abc" would otherwise read as 0. The
    // two distances are left out: spin controls put their held value back in place of text without
    // a number.
    if (!holdNumbers(*document, {ID_TILE_X, ID_TILE_Y, ID_OVERLAP_X, ID_OVERLAP_Y}))
        return false;
    const tvPoint tile(lengths.read(ID_TILE_X), lengths.read(ID_TILE_Y));
    // What the cut would refuse (a tile of 1 mm or less, a negative
    // overlap, a grid with no room once the overlaps and frames are taken
    // off or with too many tiles) is refused here, where it is typed, with
    // the words the main frame and the cut use; what the cut takes is taken
    // (a design in one tile has no overlap, however large it is set).
    if (!cTiles::isCuttableSegment(tile.x) || !cTiles::isCuttableSegment(tile.y)) {
        // If x can be cut, y must be the one that failed; if both fail, x gets the focus. With x
        // 500 and y 0.5 the focus goes to y.
        FindWindow(cTiles::isCuttableSegment(tile.x) ? ID_TILE_Y : ID_TILE_X)->SetFocus();
        document->notifyUser(document->_TR(cTiles::TEXT_SEGMENT_TOO_SMALL));
        return false;
    }
    const tvPoint typedOverlap(lengths.read(ID_OVERLAP_X), lengths.read(ID_OVERLAP_Y));
    // A negative distance is taken as 0, so -5 is stored as 0 and the grid check below sees 0 too.
    const double weedDistance = std::max(0.0, lengths.read(ID_WEED_FRAME_DISTANCE));
    const double mountingDistance = std::max(0.0, lengths.read(ID_MOUNTING_FRAME_DISTANCE));
    {
        // The grid is built from the typed values, not the stored ones, so a refusal returns
        // before the document, the members or the file have changed.
        cTiles::GridSettings grid;
        grid.segment = tile;
        grid.overlap = typedOverlap;
        grid.weedFrameDistance = weedDistance;
        grid.mountingFrameDistance = mountingDistance;
        // Taken from the document and not from the box, which is enough because OnCommand stores
        // each click there at once.
        grid.useMountingFrame = document->isUseMountingFrame();
        const GridRefusal refusal = cTiles::refusalFor(*document->getLayerHost(), grid);
        if (refusal != GridRefusal::None) {
            // Refusals other than a negative overlap point to the tile length. For a negative
            // overlap, x is tested first: 5 and -2 lead to the y field, -1 and -2 to the x field.
            int field = ID_TILE_X;
            if (refusal == GridRefusal::NegativeOverlap)
                field = typedOverlap.x >= 0.0 ? ID_OVERLAP_Y : ID_OVERLAP_X;
            FindWindow(field)->SetFocus();
            document->notifyUser(document->_TR(cTiles::refusalText(refusal)));
            return false;
        }
    }
    // Nothing below returns false, so from here on the values are being taken over; a new check
    // belongs above this line.
    document->setSegmSize(tile);
    overlap.x = typedOverlap.x;
    overlap.y = typedOverlap.y;
    maxWeedFrameDistance = weedDistance;
    mountingFrameDistance = mountingDistance;

    const wxString path = document->getConfigPath();
    xml store;
    // A missing config.xml or one that does not load is left to the next
    // start-up's check (which tells the user) rather than replaced by a file
    // of two keys; the document's own save after the dialog does the same.
    if (store.open(path) && store.getXMLDocument() && store.getXMLDocument()->GetRoot()) {
        // Moves to the same node that loadSettings reads from. Only two keys are set in the loaded
        // tree, and the rest of it is written back with them.
        store.traverse(wxS("Config"));
        store.set(kMaxWeedFrameDistanceKey, maxWeedFrameDistance);
        store.set(kMountingFrameDistanceKey, mountingFrameDistance);
        cConfigFile::save(store, path);
    }

    // Fetched again and changed only in x and y, so whatever else the document's point carries
    // goes back as it was.
    tvPoint kept = document->getTileOverlap();
    kept.x = overlap.x;
    kept.y = overlap.y;
    document->setTileOverlap(kept);
    return true;
}

void dlg_tile::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_MOUNTING_FRAME:
        document->setUseMountingFrame(document->get(ID_MOUNTING_FRAME, READ_SWITCH, false).As<bool>());
        break;
    default:
        // OK, help and cancel share this helper, which gets saveSettings as a callback; its false
        // result is what keeps the dialog open after a refusal.
        answerOkHelpCancel(*this, *document, event, ID_HELP, kTextHelpPage, [this] { return saveSettings(); });
        break;
    }
}

// Runs for program writes as well as typing, so filling the x field in loadSettings also lands
// here. The copy goes one way: typing in y leaves x alone.
void dlg_tile::OnText(wxCommandEvent& event)
{
    if (event.GetId() != ID_OVERLAP_X) {
        event.Skip();
        return;
    }
    // Only a number is copied: text without one (yet) leaves the y overlap.
    if (isTypedNumber(*document, ID_OVERLAP_X))
        writeLength(*document, ID_OVERLAP_Y, readLength(*document, ID_OVERLAP_X));
}

} // namespace trv::dialogs
