// The side panel of the main frame: its controls, its number fields with
// their key filter, the refresh operations that fill it from the document,
// the value entry that reads it back, and the frame services behind it (the
// cutter-head move, the media-size poll, the laser-offset calibration).
//
// Every control is addressed by its window id through the document's get,
// set and enable; the panel keeps no pointers to them. Lengths are
// millimetres; the fields show the display unit.

#include "app/gui.h"

#include "device/com.h"
#include "device/driver.h"
#include "device/user_question.h"
#include "cut/cutter_connect.h"
#include "dlg/dlg_jog.h"
#include "dlg/dlg_values.h"
#include "document/config_file.h"
#include "document/document_driver_owner.h"
#include "document/length_text.h"
#include "document/lengths.h"
#include "document/media_reach.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/xml.h"
#include "widgets/spin_ctrl_double.h"
#include "widgets/window_values.h"
#include "widgets/worker_wait.h"
#include "workarea/work_area.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/generic/statbmpg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace trv {

namespace {
// Window ids of the panel that the frame's command ids do not name.
constexpr int kSizeBox = 1578;
constexpr int kTileBox = 1588;
constexpr int kCutterPicture = 1602;

// Texts of the panel.
constexpr long kTextSignSize = 1;
constexpr long kTextHeadOffMedia = 1225; // a head position typed beyond the media
constexpr long kTextColours = 2;
constexpr long kTextImport = 4;
constexpr long kTextSelectionSize = 5;
constexpr long kTextScalePercent = 6;
constexpr long kTextMoveHead = 7;
constexpr long kTextTiling = 8;
constexpr long kTextHeadPosition = 9;
constexpr long kTextCreateTiles = 10;
constexpr long kTextCutter = 11;
constexpr long kTextReadMedia = 12;
constexpr long kTextLaserIntro = 44;
constexpr long kTextLaserCaption = 45;
constexpr long kTextCrossCut = 121;
constexpr long kTextTileSize = 132;
constexpr long kTextJogLaser = 416;
constexpr long kTextWeedFrameMargin = 456;

// The tool tips set once (and again when the interface is rebuilt).
constexpr std::pair<int, long> kFixedToolTips[] = {
    {ID_TILE_DIALOG_BUTTON, 228}, {ID_TILE_SIZE_MODE, 232},  {ID_HEAD_POSITION_MODE, 233},
    {ID_TILE_LOCK, 234},          {ID_SELECT_CUTTER_BUTTON, 235}, {ID_READ_MEDIA_SIZE, 236},
    {ID_TILE_FIELD_X, 230},       {ID_TILE_FIELD_Y, 231},     {ID_MEDIA_SIZE_Y, 237},
    {ID_MEDIA_SIZE_X, 238},       {kCutterPicture, 204},      {ID_TOGGLE_UNIT, 419},
};

double asDouble(const wxAny& value)
{
    double d = 0.0;
    if (value.GetAs(&d))
        return d;
    long l = 0;
    return value.GetAs(&l) ? static_cast<double>(l) : 0.0;
}

// The x and y of a field pair. The size pair always shows y first; the tile
// and media pairs show x first in the upward view.
struct FieldPair {
    long first;
    long second;
    bool xFirst;
};

FieldPair sizePair()
{
    return {ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y, false};
}
FieldPair tilePair(bool upward)
{
    return {ID_TILE_FIELD_X, ID_TILE_FIELD_Y, upward};
}
FieldPair mediaPair(bool upward)
{
    return {ID_MEDIA_SIZE_Y, ID_MEDIA_SIZE_X, upward};
}

// The side panel's fields hold lengths (mm, shown in the display unit) or
// percentages; each pair is read back through the numbers it was filled
// with, so that a field the user did not change gives the stored number
// itself and not its rounded text (in inches 50 mm reads back as 49.9999).
int readCodeFor(int writeCode)
{
    return writeCode == WRITE_LENGTH ? READ_REAL : READ_PERCENT;
}

double readField(const cTrelvic& doc, long id, int readCode)
{
    return asDouble(doc.get(id, readCode, readCode == READ_REAL));
}

void writePair(const cTrelvic& doc, dialogs::ShownNumbers& shown, const FieldPair& pair, const tvPoint& v,
               int writeCode)
{
    const bool convert = writeCode == WRITE_LENGTH;
    const double first = pair.xFirst ? v.x : v.y;
    const double second = pair.xFirst ? v.y : v.x;
    doc.set(pair.first, first, writeCode, convert);
    doc.set(pair.second, second, writeCode, convert);
    // Read back once both are written: writing a size field that has the
    // focus also writes its partner in proportion.
    shown.remember(pair.first, first, readField(doc, pair.first, readCodeFor(writeCode)));
    shown.remember(pair.second, second, readField(doc, pair.second, readCodeFor(writeCode)));
}

tvPoint readPair(const cTrelvic& doc, const dialogs::ShownNumbers& shown, const FieldPair& pair, int readCode)
{
    const double first = shown.kept(pair.first, readField(doc, pair.first, readCode));
    const double second = shown.kept(pair.second, readField(doc, pair.second, readCode));
    return pair.xFirst ? tvPoint(first, second) : tvPoint(second, first);
}

// Whether the user changed either field of the pair since it was filled: a
// Tab or Return through untouched fields applies nothing.
bool isPairChanged(const cTrelvic& doc, const dialogs::ShownNumbers& shown, const FieldPair& pair, int readCode)
{
    return shown.isChanged(pair.first, readField(doc, pair.first, readCode))
           || shown.isChanged(pair.second, readField(doc, pair.second, readCode));
}

// Sizes not above the minimum become the minimum plus 1 (per axis).
tvPoint raisedToMinimum(tvPoint size, const tvPoint& minimum)
{
    if (!(size.x > minimum.x))
        size.x = minimum.x + 1.0;
    if (!(size.y > minimum.y))
        size.y = minimum.y + 1.0;
    return size;
}

// The other field of the pair a field belongs to; 0 for other windows.
long partnerField(long id)
{
    switch (id) {
    case ID_DESIGN_SIZE_X: return ID_DESIGN_SIZE_Y;
    case ID_DESIGN_SIZE_Y: return ID_DESIGN_SIZE_X;
    case ID_TILE_FIELD_X: return ID_TILE_FIELD_Y;
    case ID_TILE_FIELD_Y: return ID_TILE_FIELD_X;
    case ID_MEDIA_SIZE_Y: return ID_MEDIA_SIZE_X;
    case ID_MEDIA_SIZE_X: return ID_MEDIA_SIZE_Y;
    default: return 0;
    }
}

// Writes two keys into the element Config of config.xml; false when the
// file does not open or cannot be written (nothing is lost then).
template <typename A, typename B>
bool writeConfigKeys(const wxString& path, const wxString& keyA, A a, const wxString& keyB, B b)
{
    xml store;
    if (!store.open(path) || !store.getXMLDocument() || !store.getXMLDocument()->GetRoot())
        return false;
    store.traverse(wxS("Config"));
    store.set(keyA, a);
    store.set(keyB, b);
    const bool saved = cConfigFile::save(store, path);
    store.close();
    return saved;
}
} // namespace

// --- The number fields ---------------------------------------------------------------

wxBEGIN_EVENT_TABLE(cGui::panelTextCtrl, wxTextCtrl)
    EVT_KEY_DOWN(cGui::panelTextCtrl::OnKeyDown)
wxEND_EVENT_TABLE()

cGui::panelTextCtrl::panelTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                   const wxSize& size, long style, const wxValidator& validator,
                                   const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name)
{
}

void cGui::panelTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    if (isNumberFieldKey(event))
        event.Skip();
}

// --- Building the panel ----------------------------------------------------------------

wxWindow* cGui::createSidePanel(wxWindow* parent)
{
    auto* panel = new wxPanel(parent, ID_SIDE_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    panelSizer->Add(row, 0, wxALL, 1);
    const wxBitmap axis = document->getBitmapResource(wxString(), viewUpward ? wxS("axis0.png") : wxS("axis.png"));

    // One group: a top button, the axis picture, two number fields, up to
    // three radio buttons or check boxes, a bottom button. The controls are
    // the panel's children (not the box's), so that disabling a group's box
    // leaves its other controls as they are.
    struct Choice {
        int id;      // wxID_ANY: a spare radio button without id, disabled
        bool check;  // a check box instead of a radio button
        bool starts; // starts a radio group
    };
    auto group = [&](int boxId, int topId, const wxString& topLabel, int axisId, long field1, long field2,
                     bool centreFields, std::initializer_list<Choice> choices, bool centreChoices, int bottomId,
                     const wxString& bottomLabel) {
        auto* box = new wxStaticBoxSizer(new wxStaticBox(panel, boxId, wxS(" ")), wxVERTICAL);
        row->Add(box, 0, wxTOP, 0);
        auto* column = new wxBoxSizer(wxVERTICAL);
        box->Add(column, 0, wxALL, 0);
        column->Add(new wxButton(panel, topId, topLabel), 0, wxALL | wxEXPAND, 0);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        column->Add(line, 0, wxALL, 0);
        line->Add(new wxStaticBitmap(panel, axisId, axis), 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
        auto* fields = new wxBoxSizer(wxVERTICAL);
        line->Add(fields, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
        for (long id : {field1, field2})
            fields->Add(new panelTextCtrl(panel, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                          wxTE_PROCESS_ENTER | wxTE_RIGHT),
                        0, wxALL | (centreFields ? wxALIGN_CENTER_HORIZONTAL : 0), 2);
        auto* switches = new wxBoxSizer(wxVERTICAL);
        line->Add(switches, 0, wxALL | (centreChoices ? wxALIGN_CENTER_VERTICAL : 0), 0);
        for (const Choice& c : choices) {
            if (c.check) {
                auto* check = new wxCheckBox(panel, c.id, wxS(" "));
                check->SetValue(false);
                switches->Add(check, 0, wxALL, 2);
                continue;
            }
            auto* radio = new wxRadioButton(panel, c.id, wxS(" "), wxDefaultPosition, wxDefaultSize,
                                            c.starts ? wxRB_GROUP : 0);
            if (c.id == wxID_ANY)
                radio->Disable();
            radio->SetValue(false);
            switches->Add(radio, 0, wxALL, 2);
        }
        column->Add(new wxButton(panel, bottomId, bottomLabel), 0, wxALL | wxEXPAND, 0);
    };

    group(kSizeBox, ID_SCALE_BUTTON, document->_TR(kTextSelectionSize), ID_AXIS_SIZE, ID_DESIGN_SIZE_X,
          ID_DESIGN_SIZE_Y, true,
          {{ID_SIZE_LENGTH, false, true}, {ID_SIZE_PERCENT, false, false}, {ID_SIZE_LOCK, true, false}}, true,
          ID_IMPORT_BUTTON, wxGetTranslation(wxS("dlg_jog Cutter")));
    group(kTileBox, ID_TILE_DIALOG_BUTTON, document->_TR(kTextTiling), ID_AXIS_TILE, ID_TILE_FIELD_X,
          ID_TILE_FIELD_Y, false,
          {{ID_TILE_SIZE_MODE, false, true}, {ID_HEAD_POSITION_MODE, false, false}, {ID_TILE_LOCK, true, false}},
          true, ID_TILE_BUTTON, wxGetTranslation(wxS("Create tiles")));
    group(wxID_ANY, ID_SELECT_CUTTER_BUTTON, wxGetTranslation(wxS("Cutter")), ID_AXIS_MEDIA, ID_MEDIA_SIZE_Y,
          ID_MEDIA_SIZE_X, false, {{wxID_ANY, false, true}, {wxID_ANY, false, true}, {wxID_ANY, false, true}},
          false, ID_READ_MEDIA_SIZE, wxGetTranslation(wxS("Read cutter")));

    // The cutter picture must see mouse clicks: the toolkit's generic static
    // bitmap is a window of its own, the native one is not.
    auto* pictures = new wxBoxSizer(wxVERTICAL);
    row->Add(pictures, 0, wxALL | wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL, 0);
    auto* cutter = new wxGenericStaticBitmap(panel, kCutterPicture,
                                             document->getBitmapResource(wxString(), wxS("cutter90.png")));
    pictures->Add(cutter, 0, wxALL, 2);
    pictures->Add(new wxButton(panel, ID_TOGGLE_UNIT, document->getUnitName()), 0, wxALL, 1);

    cutter->Bind(wxEVT_LEFT_UP, &cGui::OnCutterPictureClick, this);
    // Key-down events do not travel to the parents: the frame binds itself
    // to the fields to see Tab before the fields' own filter does.
    for (long id : {ID_TILE_FIELD_X, ID_TILE_FIELD_Y, ID_MEDIA_SIZE_X, ID_MEDIA_SIZE_Y, ID_DESIGN_SIZE_X,
                    ID_DESIGN_SIZE_Y})
        if (wxWindow* field = panel->FindWindow(id))
            field->Bind(wxEVT_KEY_DOWN, &cGui::OnKeyDown, this);

    panel->SetSizer(panelSizer);
    panelSizer->SetSizeHints(panel);
    return panel;
}

void cGui::setPanelToolTips()
{
    for (const auto& [id, text] : kFixedToolTips)
        if (wxWindow* w = FindWindowById(id, this))
            w->SetToolTip(document->_TR(text));
}

void cGui::OnCutterPictureClick(wxMouseEvent& event)
{
    event.Skip();
    if (event.GetId() != kCutterPicture)
        return;
    wxCommandEvent select(wxEVT_MENU, ID_SELECT_CUTTER);
    select.SetEventObject(this);
    ProcessWindowEvent(select);
}

// --- Refresh ---------------------------------------------------------------------------

void cGui::refreshSizeFields()
{
    const tvPoint size = document->hasPaths() ? document->getUnscaledImageSize(true) : tvPoint(0.0, 0.0);
    writePair(*document, panelNumbers, sizePair(), size, WRITE_LENGTH);
    document->set(ID_SCALE_BUTTON, document->_TR(document->isPartialColors() ? kTextColours : kTextSignSize),
                  WRITE_INDEX, false);
    document->set(ID_IMPORT_BUTTON, document->_TR(kTextImport), WRITE_INDEX, false);
    for (const auto& [id, text] : {std::pair<long, long>{ID_SCALE_BUTTON, 214}, {ID_DESIGN_SIZE_X, 216},
                                   {ID_DESIGN_SIZE_Y, 217}, {ID_IMPORT_BUTTON, 215}})
        if (wxWindow* w = FindWindowById(id, this))
            w->SetToolTip(document->_TR(text));
    const bool unlocked = !document->isUseLockedScale();
    for (long id : {ID_SCALE_BUTTON, ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y})
        document->enable(id, unlocked);
}

void cGui::refreshSizePanel()
{
    const bool selection = document->hasSelection();
    if (!selection) {
        refreshSizeFields();
        document->set(ID_SIZE_LENGTH, true, WRITE_INDEX, false);
        document->set(ID_SIZE_PERCENT, false, WRITE_INDEX, false);
    }
    if (document->isUseLockedScale()) {
        document->set(ID_SIZE_LOCK, true, WRITE_INDEX, false);
        document->setPercentEntry(false);
        document->setPartialColors(false);
    } else {
        document->set(ID_SIZE_LOCK, false, WRITE_INDEX, false);
    }
    if (!document->isPercentEntry()) {
        document->set(ID_SIZE_LENGTH, true, WRITE_INDEX, false);
        document->set(ID_SIZE_PERCENT, false, WRITE_INDEX, false);
        if (selection) {
            const bool tiles = document->isTileSelection();
            document->set(ID_SCALE_BUTTON, document->_TR(tiles ? kTextTileSize : kTextSelectionSize), WRITE_INDEX,
                          false);
            enableSizePanel(!tiles);
            writePair(*document, panelNumbers, sizePair(), document->getSelectionSize(), WRITE_LENGTH);
        }
    } else {
        const tvPoint percent = document->getScalePercent();
        document->set(ID_SIZE_PERCENT, true, WRITE_INDEX, false);
        document->set(ID_SCALE_BUTTON, document->_TR(kTextScalePercent), WRITE_INDEX, false);
        enableSizePanel(true);
        writePair(*document, panelNumbers, sizePair(), percent, WRITE_PERCENT);
    }
    if (selection)
        for (const auto& [id, text] :
             {std::pair<long, long>{ID_SCALE_BUTTON, 221}, {ID_DESIGN_SIZE_X, 223}, {ID_DESIGN_SIZE_Y, 224},
              {ID_SIZE_LENGTH, 225}, {ID_SIZE_PERCENT, 226}, {ID_SIZE_LOCK, 227}})
            if (wxWindow* w = FindWindowById(id, this))
                w->SetToolTip(document->_TR(text));
}

void cGui::enableSizePanel(bool on)
{
    if (document->isUseLockedScale() || !document->hasSelection())
        return;
    for (long id : {static_cast<long>(kSizeBox), static_cast<long>(ID_SCALE_BUTTON),
                    static_cast<long>(ID_DESIGN_SIZE_X), static_cast<long>(ID_DESIGN_SIZE_Y)})
        document->enable(id, on);
    document->enable(ID_SIZE_PERCENT, true);
    document->enable(ID_SIZE_LOCK, true);
    if (document->isPercentEntry()) {
        document->enable(ID_SCALE_BUTTON, false);
        for (long id : {ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y, ID_SIZE_LENGTH})
            document->enable(id, true);
    }
}

void cGui::refreshTilePanel()
{
    if (document->isHeadMode()) {
        document->set(ID_TILE_DIALOG_BUTTON, document->_TR(kTextHeadPosition), WRITE_INDEX, false);
        writePair(*document, panelNumbers, tilePair(viewUpward), document->getHeadPosition(), WRITE_LENGTH);
        document->set(ID_TILE_BUTTON, document->_TR(kTextMoveHead), WRITE_INDEX, false);
        document->set(ID_TILE_SIZE_MODE, false, WRITE_INDEX, false);
        document->set(ID_HEAD_POSITION_MODE, true, WRITE_INDEX, false);
        if (wxWindow* w = FindWindowById(ID_TILE_BUTTON, this))
            w->SetToolTip(document->_TR(222));
    } else {
        document->set(ID_TILE_DIALOG_BUTTON, document->_TR(kTextTiling), WRITE_INDEX, false);
        document->set(ID_TILE_BUTTON, document->_TR(kTextCreateTiles), WRITE_INDEX, false);
        writePair(*document, panelNumbers, tilePair(viewUpward), document->getSegmSize(), WRITE_LENGTH);
        document->set(ID_TILE_SIZE_MODE, true, WRITE_INDEX, false);
        const bool unlocked = !document->isLockedTilesize();
        for (long id : {ID_HEAD_POSITION_MODE, ID_TILE_FIELD_X, ID_TILE_FIELD_Y})
            document->enable(id, unlocked);
        if (wxWindow* w = FindWindowById(ID_TILE_BUTTON, this))
            w->SetToolTip(document->_TR(229));
    }
    document->enable(ID_TILE_LOCK, true);
    document->enable(ID_TILE_BUTTON, true);
    document->set(ID_TILE_LOCK, document->isLockedTilesize(), WRITE_INDEX, false);
    tellRefusedTileGrid();
}

void cGui::refreshCutterPanel()
{
    document->set(ID_SELECT_CUTTER_BUTTON, document->_TR(kTextCutter), WRITE_INDEX, false);
    writePair(*document, panelNumbers, mediaPair(viewUpward), document->getRollSize(), WRITE_LENGTH);
    document->set(ID_READ_MEDIA_SIZE, document->_TR(kTextReadMedia), WRITE_INDEX, false);
    document->enable(ID_READ_MEDIA_SIZE, false);
    document->enable(ID_IMPORT_BUTTON, false);
    if (canImportTransfer)
        document->enable(ID_IMPORT_BUTTON, true);
    if (canPollMediaSize)
        document->enable(ID_READ_MEDIA_SIZE, true);

    const wxString picture = viewUpward ? (mediaRotate90 ? wxS("cutter90_upward.png") : wxS("cutter0_upward.png"))
                                        : (mediaRotate90 ? wxS("cutter90.png") : wxS("cutter0.png"));
    if (auto* cutter = dynamic_cast<wxStaticBitmapBase*>(FindWindowById(kCutterPicture, this)))
        cutter->SetBitmap(document->getBitmapResource(wxString(), picture));

    if (viewUpward) {
        const std::pair<long, long> tips = mediaRotate90 ? std::pair<long, long>{237, 238} : std::pair<long, long>{238, 237};
        if (wxWindow* w = FindWindowById(ID_MEDIA_SIZE_Y, this))
            w->SetToolTip(document->_TR(tips.first));
        if (wxWindow* w = FindWindowById(ID_MEDIA_SIZE_X, this))
            w->SetToolTip(document->_TR(tips.second));
    }
}

// --- Value entry -----------------------------------------------------------------------

void cGui::applyDesignSizeEntry()
{
    if (document->hasSelection())
        return;
    const int readCode = document->isPercentEntry() ? READ_PERCENT : READ_REAL;
    if (!isPairChanged(*document, panelNumbers, sizePair(), readCode))
        return;
    if (!dialogs::holdNumbers(*document, {ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y},
                              document->isPercentEntry() ? dialogs::TypedKind::Percent : dialogs::TypedKind::Length)) {
        refreshSizePanel();
        return;
    }
    if (document->isPercentEntry()) {
        const tvPoint percent = readPair(*document, panelNumbers, sizePair(), READ_PERCENT);
        // A zero scale would collapse the design, a huge one make it larger
        // than any cut: show its values again.
        const tvPoint unscaled = document->getUnscaledImageSize(false);
        if (!(percent.x > 0.0) || !(percent.y > 0.0)
            || !(unscaled.x * percent.x / 100.0 <= kLargestLength)
            || !(unscaled.y * percent.y / 100.0 <= kLargestLength)) {
            tellSizeRefused(*document);
            refreshSizePanel();
            return;
        }
        document->setScaleFactor(percent);
        document->applyScaleFactor();
        document->applyLayerRotation(false);
        refreshSizeFields();
        refreshSizePanel();
        checkWeedFrameMargin();
        refreshLayout();
        return;
    }
    const tvPoint size = readPair(*document, panelNumbers, sizePair(), READ_REAL);
    if (!isUsableLength(size.x) || !isUsableLength(size.y)) {
        tellSizeRefused(*document);
        refreshSizePanel();
        return;
    }
    // A design without an extent on an axis cannot be resized.
    if (!document->setImageDimensions(size.x, size.y)) {
        refreshSizePanel();
        return;
    }
    document->applyLayerRotation(document->isResizeProportionally());
    refreshSizePanel();
    refreshLayout();
    checkWeedFrameMargin();
}

void cGui::applySelectionSizeEntry()
{
    if (!document->hasPaths())
        return;
    if (!document->hasSelection()) {
        applyDesignSizeEntry();
        return;
    }
    if (!(document->getToolModeA() & SHOW_SELECTION_FRAME) || document->isPercentEntry()
        || !isPairChanged(*document, panelNumbers, sizePair(), READ_REAL))
        return;
    if (!dialogs::holdNumbers(*document, {ID_DESIGN_SIZE_X, ID_DESIGN_SIZE_Y})) {
        refreshSizePanel();
        return;
    }
    tvPoint old = document->getSelectionSize();
    if (old.x == 0.0)
        old.x = 0.00001;
    if (old.y == 0.0)
        old.y = 0.00001;
    const tvPoint wanted = readPair(*document, panelNumbers, sizePair(), READ_REAL);
    const tvPoint image = document->getUnscaledImageSize(true);
    const tvPoint design(image.x * wanted.x / old.x, image.y * wanted.y / old.y);
    if (!isUsableLength(wanted.x) || !isUsableLength(wanted.y)
        || !isUsableLength(design.x) || !isUsableLength(design.y)) {
        tellSizeRefused(*document);
        refreshSizePanel();
        return;
    }
    document->setSelectionSize(wanted);
    document->setImageDimensions(design.x, design.y);
    document->applyLayerRotation(document->isResizeProportionally());
    refreshSizeFields();
    refreshSizePanel();
    refreshLayout();
}

void cGui::syncDesignSizePair(wxCommandEvent& event)
{
    const long id = event.GetId();
    if (id == ID_DESIGN_SIZE_X || id == ID_DESIGN_SIZE_Y)
        setProportionalDesignValue(id, partnerField(id), id == ID_DESIGN_SIZE_Y);
}

void cGui::setProportionalDesignValue(long sourceId, long targetId, bool divide)
{
    if (!hasFocus(sourceId) || !document->isResizeProportionally() || document->isPercentEntry()
        || !dialogs::isTypedNumber(*document, sourceId))
        return; // text without a number (yet) gives the partner no 0
    // The proportion of the outlines, as the size fields show them.
    const tvPoint size = document->getUnscaledImageSize(true);
    const double width = size.x;
    const double height = size.y;
    // Without an extent on both axes there is no proportion to keep.
    if (!(width > 0.0) || !(height > 0.0))
        return;
    const double ratio = width / height;
    const double value = asDouble(document->get(sourceId, READ_REAL, true));
    document->set(targetId, divide ? value / ratio : value * ratio, WRITE_LENGTH, true);
}

void cGui::setProportionalSelectionValue(long sourceId, long targetId, bool inverse)
{
    if (!hasFocus(sourceId) || !document->isResizeProportionally() || document->isPercentEntry()
        || !dialogs::isTypedNumber(*document, sourceId))
        return;
    tvPoint extent = document->getSelectionSize();
    if (extent.x == 0.0)
        extent.x = 1.0;
    if (extent.y == 0.0)
        extent.y = 1.0;
    const double value = asDouble(document->get(sourceId, READ_REAL, true));
    document->set(targetId, inverse ? value * (extent.y / extent.x) : value * (extent.x / extent.y), WRITE_LENGTH,
                  true);
}

void cGui::applyTileFieldEntry()
{
    if (!document->hasPaths() || !isPairChanged(*document, panelNumbers, tilePair(viewUpward), READ_REAL))
        return;
    if (!takesTypedLengths(ID_TILE_FIELD_X, ID_TILE_FIELD_Y)) {
        refreshTilePanel();
        return;
    }
    if (!document->isHeadMode()) {
        document->setSegmSize(
            raisedToMinimum(readPair(*document, panelNumbers, tilePair(viewUpward), READ_REAL), document->getTileMinimum()));
        document->updateImageRange(true);
        document->updateAllLayers();
        checkWeedFrameMargin();
    } else {
        // A position beyond the media ("1e4", a slip of a zero) would run the
        // head off the cutter: it is refused where it was typed.
        const tvPoint head = readPair(*document, panelNumbers, tilePair(viewUpward), READ_REAL);
        const tvPoint media = document->getRollSize();
        if (!isOnMediaAxis(head.x, media.x) || !isOnMediaAxis(head.y, media.y)) {
            document->notifyUser(wxString::Format(document->_TR(kTextHeadOffMedia), lengthText(*document, head.x),
                                                  lengthText(*document, head.y), lengthText(*document, media.x),
                                                  lengthText(*document, media.y)));
            refreshTilePanel();
            return;
        }
        document->setHeadPosition(head);
        moveCutterHead();
    }
    refreshTilePanel();
}

void cGui::applyMediaSizeEntry()
{
    if (!document->hasPaths() || !isPairChanged(*document, panelNumbers, mediaPair(viewUpward), READ_REAL))
        return;
    if (!takesTypedLengths(ID_MEDIA_SIZE_X, ID_MEDIA_SIZE_Y)) {
        refreshCutterPanel();
        return;
    }
    document->setRollSize(raisedToMinimum(*typedMediaSize(), document->getTileMinimum()));
    document->updateImageRange(true);
    document->updateAllLayers();
    refreshCutterPanel();
    tellRefusedTileGrid();
}

std::optional<tvPoint> cGui::typedMediaSize() const
{
    if (!isPairChanged(*document, panelNumbers, mediaPair(viewUpward), READ_REAL))
        return std::nullopt;
    return readPair(*document, panelNumbers, mediaPair(viewUpward), READ_REAL);
}

bool cGui::takesTypedLengths(long firstId, long secondId) const
{
    // A text that is no number is told as such, never read as 0.
    if (!dialogs::holdNumbers(*document, {firstId, secondId}))
        return false;
    for (long id : {firstId, secondId})
        if (!(asDouble(document->get(id, READ_REAL, true)) <= kLargestLength)) {
            tellSizeRefused(*document);
            return false;
        }
    return true;
}

void cGui::focusField(long id)
{
    wxWindow* w = FindWindowById(id, this);
    if (!w)
        return;
    w->SetFocus();
    if (auto* field = dynamic_cast<wxTextCtrl*>(w))
        field->SelectAll();
}

bool cGui::hasFocus(long id) const
{
    const wxWindow* w = FindWindowById(id, this);
    return w && wxWindow::FindFocus() == w;
}

bool cGui::handlePanelFieldKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_TAB)
        return false;
    const long id = event.GetId();
    switch (id) {
    case ID_DESIGN_SIZE_X:
    case ID_DESIGN_SIZE_Y:
        if (!document->hasSelection())
            applyDesignSizeEntry();
        break;
    case ID_TILE_FIELD_X:
    case ID_TILE_FIELD_Y: applyTileFieldEntry(); break;
    case ID_MEDIA_SIZE_X:
    case ID_MEDIA_SIZE_Y: applyMediaSizeEntry(); break;
    default: return true; // a Tab elsewhere in the frame moves nothing
    }
    focusField(partnerField(id));
    return true;
}

void cGui::checkWeedFrameMargin()
{
    if (!document->hasPaths())
        return;
    const cTiles* tiles = document->getCurrentLayer()->getTiles();
    if (!tiles || !tiles->isWeedFrameMargin())
        return;
    wxMessageDialog question(this, document->_TR(kTextWeedFrameMargin), wxS("Trelvic"), wxYES_NO | wxCENTRE);
    if (question.ShowModal() != wxID_YES)
        return;
    // A config.xml that does not open keeps every setting: nothing is written.
    writeConfigKeys(document->getConfigPath(), wxS("MaxWeedFrameDistance"), 0.0, wxS("WeedFrame"), false);
    document->updateImageRange(true);
    refreshLayout();
}

// --- Frame services over the cutter -------------------------------------------------------

void cGui::showMessage(long textId) const
{
    document->notifyUser(document->_TR(textId));
}

void cGui::importTransfer()
{
    const FrameWatch frame(document);
    document->importDesign(); // its progress box runs the loop
    if (!frame.closed())
        refreshLayout();
}

namespace {

// One read-off of the loaded media size on a worker. The driver works with
// the document's folders, plug-ins and texts, but with a roll size and a
// question of its own: the worker changes nothing of the document and shows
// no window, and a run whose wait was cancelled leaves no trace. The main
// thread reads the results once the worker has ended.
class MediaReadoff : public cDocumentDriverOwner, public cUserQuestion {
public:
    MediaReadoff(cTrelvic* doc, const wxString& manufacturer, const wxString& model)
        : cDocumentDriverOwner(doc), roll(doc->getRollSize()), driver(this)
    {
        driver.loadDriver(manufacturer, model);
    }

    // On the worker: open, ask, close. The cancel flag stops the port's
    // writes and reads and the waits between them.
    void poll(const std::atomic<bool>& cancel)
    {
        driver.getCom()->setCancelFlag(&cancel);
        driver.open();
        if (!driver.isError() && driver.canPollVinylSize())
            pollStored = driver.pollVinylSize();
        pollFailed = driver.isError();
        driver.close();
        driver.getCom()->setCancelFlag(nullptr);
    }

    bool stored() const { return pollStored && !pollFailed; }
    bool failed() const { return pollFailed; }
    bool refused() const { return driver.isRefused(); }
    tvPoint rollSize() const { return roll; }
    // What the driver had to tell, in order.
    const std::vector<wxString>& told() const { return messages; }

    tvPoint getRollSize() const override { return roll; }
    void setRollSize(const tvPoint& size) override { roll = size; }
    cUserQuestion* getUserQuestion() override { return this; }

    // The read-off asks nothing; a question would count as No.
    bool askYesNo(const wxString&, const wxString&) override { return false; }
    void showMessage(const wxString& message, const wxString&) override { messages.push_back(message); }

private:
    tvPoint roll;
    std::vector<wxString> messages;
    cDriver driver;
    bool pollStored = false;
    bool pollFailed = false;
};

} // namespace

void cGui::moveCutterHead()
{
    cDocumentDriverOwner owner(document);
    cDriver driver(&owner);
    driver.loadDriver(manufacturer, plotterName);
    // Cancel: the tile size stays as it was, and nothing is told.
    if (!dialogs::connectCutter(this, document, driver))
        return;
    driver.open();
    if (!driver.isError()) {
        driver.initialise();
        const tvPoint head = document->getHeadPosition();
        driver.moveTo(head.x, head.y);
    }
    // The head is there once the cutter has taken the move: the close
    // waits for that (behind the wait window, which the operator may end).
    driver.close();
    if (driver.isError()) {
        // The head did not get there: the tile size stays as it was. A
        // driver without a cutter has told the user why already.
        if (!driver.isRefused())
            showMessage(TEXT_PORT_FAILED);
        return;
    }
    document->setSegmSize(document->getTileSize());
    refreshTilePanel();
}

tvPoint cGui::pollMaterialSize()
{
    // Read before the wait: a quit while it runs may take the frame.
    cTrelvic* const doc = document;
    pollRollSize();
    return doc->getRollSize();
}

bool cGui::pollRollSize()
{
    // The cutter is asked on a worker while the window stays responsive; the
    // run keeps what the cutter answered until this thread takes it over.
    auto run = std::make_shared<MediaReadoff>(document, manufacturer, plotterName);
    const FrameWatch frame(document);
    const cWorkerWait::End end = cWorkerWait::run(this, wxS("Please wait, polling materialsize"),
                                                  [run](const std::atomic<bool>& cancel) { run->poll(cancel); });
    // The operator ended the wait, or the program is quitting: nothing is
    // told and nothing changes.
    if (end == cWorkerWait::End::cancelled || frame.closed())
        return false;
    for (const wxString& text : run->told())
        document->notifyUser(text);
    if (end == cWorkerWait::End::noWorker) {
        showMessage(TEXT_NO_MEDIA_SIZE);
        return false;
    }
    if (run->failed()) {
        if (!run->refused()) // a refusal has been told by the driver
            showMessage(TEXT_PORT_FAILED);
        return false;
    }
    if (!run->stored()) {
        showMessage(TEXT_NO_MEDIA_SIZE);
        return false;
    }
    document->setRollSize(run->rollSize());
    return true;
}

void cGui::calibrateLaserOffset()
{
    const wxString configPath = document->getConfigPath();
    {
        xml store;
        if (store.open(configPath)) {
            store.traverse(wxS("Config"));
            store.get(wxS("LaserXOffset"), &laserXOffset);
            store.get(wxS("LaserYOffset"), &laserYOffset);
            store.close();
        }
    }
    wxMessageBox(document->_TR(kTextLaserIntro), document->_TR(kTextLaserCaption), wxOK, this);

    cDocumentDriverOwner owner(document);
    cDriver driver(&owner);
    driver.loadDriver(manufacturer, plotterName);
    // Every road out ends with the laser off and the port closed; a port
    // that failed keeps the old offsets.
    auto stop = [&](bool portFailed) {
        driver.enableLaser(0);
        driver.close();
        if (portFailed && !driver.isRefused())
            showMessage(TEXT_PORT_FAILED);
    };

    // Cancel keeps the old offsets and tells nothing; nothing was sent.
    if (!dialogs::connectCutter(this, document, driver))
        return;
    driver.open();
    if (driver.isError())
        return stop(true);
    driver.initialise();
    driver.enableLaser(1);
    for (int pass = 0; pass < 2; ++pass) {
        driver.toolUpTo(95.0, 100.0);
        driver.toolDownTo(105.0, 100.0);
        driver.toolUpTo(100.0, 95.0);
        driver.toolDownTo(100.0, 105.0);
    }
    driver.toolUpTo(0.0, 0.0);
    driver.pageFeed();
    if (driver.isError())
        return stop(true);
    // The cross is cut once the cutter has taken it.
    driver.close();
    if (driver.isError())
        return stop(true);
    wxMilliSleep(calibrationPause);
    wxMessageBox(document->_TR(kTextCrossCut), wxString(), wxOK, this);

    // Cancel: nothing more reaches the cutter, the old offsets stay.
    if (!dialogs::connectCutter(this, document, driver))
        return;
    driver.open();
    if (driver.isError())
        return stop(true);
    driver.initialise();
    driver.enableLaser(1);
    tvPoint jogged;
    int result = 0;
    const FrameWatch frame(document);
    {
        dialogs::dlg_jog jog(this, wxID_ANY, wxS("Jog"), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX,
                             document, &driver);
        jog.setInfoText(document->_TR(kTextJogLaser));
        result = jog.ShowModal();
        jogged = jog.getPosition();
    }
    if (frame.closed())
        return stop(false);
    if (driver.isError())
        return stop(true);
    // A cancelled jog keeps the old offsets, as does a position on an axis.
    if (result != 0 && jogged.x != 0.0 && jogged.y != 0.0) {
        laserXOffset = 100.0 - jogged.x;
        laserYOffset = 100.0 - jogged.y;
    }
    driver.toolUpTo(0.0, 0.0);
    driver.enableLaser(0);
    driver.pageFeed();
    driver.sendAfterCutCmd();
    driver.close();
    // The offsets are kept all the same: they were measured by the jog,
    // whatever became of the moves that end the run.
    if (driver.isError() && !driver.isRefused())
        showMessage(TEXT_PORT_FAILED);
    writeConfigKeys(configPath, wxS("LaserXOffset"), laserXOffset, wxS("LaserYOffset"), laserYOffset);
}

} // namespace trv
