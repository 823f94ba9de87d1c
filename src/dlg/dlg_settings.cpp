/*
 * Lets the user edit the general settings kept in config.xml: language, units, default folders,
 * import switches, laser offsets and background colours. loadConfig fills the fields from the
 * file, CreateControls builds three pages, and fillControls and readControls carry values between
 * fields and controls. saveConfig writes the fields, so readControls has to run before it. Picking
 * a unit changes the document at once, before anything is saved, which is why Cancel and the close
 * box put back the unit found at opening. A failed save keeps the dialog open.
 */
#include "dlg/dlg_settings.h"

#include "dlg/dlg_buttons.h"
#include "document/config_file.h"
#include "document/trelvic.h"
#include "model/xml.h"
#include "widgets/spin_ctrl_double.h"
#include "widgets/window_values.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/dirdlg.h>
#include <wx/imaglist.h>
#include <wx/listbook.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace trv::dialogs {

// Registers the class for run-time type information only; the toolkit cannot create it by name, as
// the constructor needs a document.
wxIMPLEMENT_CLASS(dlg_settings, wxDialog);

// Buttons share one handler that switches on the id. The unit list is the only list with a
// handler, because its choice takes effect while the dialog is open.
wxBEGIN_EVENT_TABLE(dlg_settings, wxDialog)
    EVT_BUTTON(wxID_OK, dlg_settings::OnButton)
    EVT_BUTTON(wxID_CANCEL, dlg_settings::OnButton)
    EVT_BUTTON(dlg_settings::ID_HELP, dlg_settings::OnButton)
    EVT_BUTTON(dlg_settings::ID_OPEN_FOLDER_BUTTON, dlg_settings::OnButton)
    EVT_BUTTON(dlg_settings::ID_SAVE_FOLDER_BUTTON, dlg_settings::OnButton)
    EVT_BUTTON(dlg_settings::ID_LASER_BUTTON, dlg_settings::OnButton)
    EVT_BUTTON(dlg_settings::ID_COLOUR_RESET, dlg_settings::OnButton)
    EVT_LISTBOX(dlg_settings::ID_UNIT, dlg_settings::OnUnitChoice)
    EVT_CLOSE(dlg_settings::OnClose)
wxEND_EVENT_TABLE()

namespace {
// These numbers are handed to the document's _TR for the text in the interface language. Where a
// comment says "then", the following numbers are used too, by adding the list position, so the
// order of those texts must match the stored index.
constexpr long kTextLaserBox = 50;
constexpr long kTextLaserX = 51;
constexpr long kTextLaserY = 52;
constexpr long kTextLaserButton = 59;
constexpr long kTextUnit = 87;
constexpr long kTextAreaUnit = 91;
constexpr long kTextSquareMetres = 92; // then square centimetres, square feet
constexpr long kTextLanguageBox = 99;
constexpr long kTextLanguage = 100;
constexpr long kTextLaserXTip = 103;
constexpr long kTextLaserYTip = 104;
constexpr long kTextFoldersBox = 109;
constexpr long kTextOpenFolder = 110;
constexpr long kTextSaveFolder = 111;
constexpr long kTextAfterLoadBox = 129;
constexpr long kTextWireframe = 130;
constexpr long kTextRotate = 131;
constexpr long kTextMirror = 135;
constexpr long kTextImportFromOpenFolder = 136;
constexpr long kTextPageCutting = 164;
constexpr long kTextPageLanguage = 165;
constexpr long kTextPageFolders = 167;
constexpr long kTextWorkAreaBox = 260;
constexpr long kTextBackground = 261;
constexpr long kTextReset = 280;
constexpr long kTextHelpPage = 381;
constexpr long kTextUseZOLP = 449;
constexpr long kTextMillimetres = 450; // then centimetres, inches
constexpr long kTextSaveFailed = 1102; // "%s": the file

// The laser offsets' range and step (mm).
constexpr double kMaxLaserOffset = 50000.0;
// Given in millimetres like the limit above, and converted to the display unit wherever a field
// gets its step.
constexpr double kLaserStep = 0.1;
constexpr int kPictureSize = 48;

// Used when config.xml gives no readable colour, as the pickers' first value, and by the reset
// button.
const wxColour kDefaultStart(220, 220, 220);
const wxColour kDefaultEnd(240, 240, 240);

// A colour text of config.xml as a colour; fallback when the toolkit cannot
// read it.
wxColour colourOf(const wxString& text, const wxColour& fallback)
{
    // A text that is empty skips the parse. Otherwise Set both parses and reports success, so a
    // half-typed name in a hand-edited file ends in the fallback instead of an invalid colour
    // reaching a picker.
    wxColour colour;
    if (text.empty() || !colour.Set(text))
        return fallback;
    return colour;
}
} // namespace

// The document is dereferenced here to set up the length fields, so doc must not be null. Create
// runs from the constructor and already needs both members.
dlg_settings::dlg_settings(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style, cTrelvic* doc)
    : document(doc), lengths(*doc)
{
    Create(parent, id, title, pos, size, style);
}

// Gives the colour's name where the toolkit knows one, otherwise the CSS form, such as rgb(12, 34,
// 56). colourOf can read both back, so what is saved here loads again.
wxString dlg_settings::colourText(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_NAME | wxC2S_CSS_SYNTAX);
}

// The order matters: the fields are loaded before the controls exist, since CreateControls ticks
// the import switches from importFlag, and fillControls needs the finished controls to write to.
bool dlg_settings::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                          const wxSize& size, long style)
{
    // Taken from the document, not from config.xml, because it is the document's own unit that
    // restoreUnit has to bring back.
    unitAtOpen = document->getMetricsType();
    loadConfig();
    // A copy is needed because readControls overwrites language, even on a mere change of unit.
    languageAtOpen = language;
    // Command events the dialog does not handle stop here instead of travelling on to the parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, title, pos, size, style))
        return false;
    CreateControls();
    fillControls();
    // Fits the window to its content and makes that the smallest size the user can drag it to.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    return true;
}

// Sets the defaults first and then lets the file override them, so a file that does not open or
// has no Config element leaves a usable set of values.
void dlg_settings::loadConfig()
{
    metricsType = 0;
    squareMetricsType = 0;
    laserXOffset = 0.0;
    laserYOffset = 0.0;
    importFlag = 0;
    useZOLP = false;
    colourStart = colourText(kDefaultStart);
    colourEnd = colourText(kDefaultEnd);

    xml store;
    if (store.open(document->getConfigPath()) && store.traverse(wxS("Config"))) {
        store.get(wxS("Language"), language);
        store.get(wxS("ConstantOpenFilePath"), openFolder);
        store.get(wxS("ConstantSaveFilePath"), saveFolder);
        store.get(wxS("MetricsType"), &metricsType);
        store.get(wxS("SquareMetricsType"), &squareMetricsType);
        store.get(wxS("LaserXOffset"), &laserXOffset);
        store.get(wxS("LaserYOffset"), &laserYOffset);
        // The store is given an unsigned long to fill, so the flags go through a local of that
        // type; saveConfig casts to the same type on the way out.
        unsigned long flags = importFlag;
        store.get(wxS("ImportFlag"), &flags);
        importFlag = flags;
        store.get(wxS("UseZOLP"), &useZOLP);
        store.get(wxS("BackgroundColourStart"), colourStart);
        store.get(wxS("BackgroundColourEnd"), colourEnd);
    }
    // The unit list has three entries, 0 to 2, so a stored 3 or -1 becomes 0, millimetres. The
    // area unit is left as read, and readControls keeps it that way until an entry is picked.
    if (metricsType < 0 || metricsType > 2)
        metricsType = 0;
    // An offset the field cannot show (a hand-edited file) is the default.
    for (double* offset : {&laserXOffset, &laserYOffset})
        if (!(std::fabs(*offset) <= kMaxLaserOffset))
            *offset = 0.0;
}

// Builds the pages with empty or default content; fillControls supplies the values afterwards. The
// import switches are the exception and get their state here.
void dlg_settings::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* book = new wxListbook(this, ID_LISTBOOK, wxDefaultPosition, wxDefaultSize, wxLB_LEFT);
    book->SetMinSize(wxSize(640, 400));
    top->Add(book, 1, wxEXPAND | wxALL, 5);

    // An image list holds pictures of one size only, so each is brought to 48 by 48: a 32 by 32
    // picture is scaled up. The order of the names is the order of the picture indexes 0, 1 and 2
    // that AddPage is given below.
    auto* pictures = new wxImageList(kPictureSize, kPictureSize);
    for (const char* name : {"cutting.png", "locale.png", "defaultfolders.png"}) {
        wxBitmap picture = document->getBitmapResource(wxString(), name);
        if (!picture.IsOk()) {
            // A missing picture keeps its place with an empty one.
            wxImage empty(kPictureSize, kPictureSize);
            // SetAlpha without data adds an alpha channel, which must exist before the fill can
            // write its 48 * 48 = 2304 bytes. Zero makes every pixel transparent.
            empty.SetAlpha();
            std::fill(empty.GetAlpha(), empty.GetAlpha() + kPictureSize * kPictureSize, 0);
            picture = wxBitmap(empty);
        } else if (picture.GetWidth() != kPictureSize || picture.GetHeight() != kPictureSize) {
            picture = wxBitmap(picture.ConvertToImage().Rescale(kPictureSize, kPictureSize, wxIMAGE_QUALITY_HIGH));
        }
        pictures->Add(picture);
    }
    // Assigning, unlike setting, hands the list to the book, which deletes it.
    book->AssignImageList(pictures);

    const auto label = [this](wxWindow* parent, long text) { return new wxStaticText(parent, wxID_ANY, document->_TR(text)); };
    const int kRow = wxALL | wxALIGN_CENTER_VERTICAL;

    // Cutting: laser pointer, camera tool, background colours.
    auto* cutting = new wxPanel(book, ID_PAGE_CUTTING);
    auto* cuttingSizer = new wxBoxSizer(wxVERTICAL);
    cutting->SetSizer(cuttingSizer);
    // Controls in a static box sizer are made children of the box itself, not of the page, here
    // and on the other pages.
    auto* laserBox = new wxStaticBoxSizer(wxVERTICAL, cutting, document->_TR(kTextLaserBox));
    cuttingSizer->Add(laserBox, 0, wxEXPAND | wxALL, 5);
    auto* laserGrid = new wxFlexGridSizer(2, 4, 8);
    laserGrid->AddGrowableCol(0);
    laserBox->Add(laserGrid, 0, wxEXPAND | wxALL, 5);
    laserGrid->Add(label(laserBox->GetStaticBox(), kTextUseZOLP), 0, kRow, 2);
    laserGrid->Add(new wxCheckBox(laserBox->GetStaticBox(), ID_USE_ZOLP, wxString()), 0, kRow, 2);
    // The limit and step are in the unit the document has now; fillControls sets them again after
    // each change of unit.
    const double range = document->convertToUnit(kMaxLaserOffset);
    const double step = document->convertToUnit(kLaserStep);
    for (const auto& [id, text, tip] : {std::tuple{ID_LASER_X, kTextLaserX, kTextLaserXTip},
                                        std::tuple{ID_LASER_Y, kTextLaserY, kTextLaserYTip}}) {
        laserGrid->Add(label(laserBox->GetStaticBox(), text), 0, kRow, 2);
        auto* field = createSpinCtrlDouble(laserBox->GetStaticBox(), id, -range, range, step);
        field->SetToolTip(document->_TR(tip));
        // Wide enough for GTK's spin buttons beside "-50000.00 mm".
        field->SetMinSize(wxSize(190, -1));
        laserGrid->Add(field, 0, kRow | wxALIGN_RIGHT, 2);
    }
    laserBox->Add(new wxButton(laserBox->GetStaticBox(), ID_LASER_BUTTON, document->_TR(kTextLaserButton)), 0,
                  wxALIGN_RIGHT | wxALL, 5);

    auto* colourBox = new wxStaticBoxSizer(wxHORIZONTAL, cutting, document->_TR(kTextWorkAreaBox));
    cuttingSizer->Add(colourBox, 0, wxEXPAND | wxALL, 5);
    wxWindow* colourParent = colourBox->GetStaticBox();
    colourBox->Add(label(colourParent, kTextBackground), 0, kRow, 5);
    colourBox->Add(new wxColourPickerCtrl(colourParent, ID_COLOUR_START, kDefaultStart), 0, kRow, 5);
    colourBox->Add(new wxStaticText(colourParent, wxID_ANY, wxGetTranslation(wxS("->"))), 0, kRow, 5);
    colourBox->Add(new wxColourPickerCtrl(colourParent, ID_COLOUR_END, kDefaultEnd), 0, kRow, 5);
    colourBox->AddStretchSpacer();
    colourBox->Add(new wxButton(colourParent, ID_COLOUR_RESET, document->_TR(kTextReset)), 0, kRow, 5);
    book->AddPage(cutting, document->_TR(kTextPageCutting), false, 0);

    // Language and units: three lists side by side.
    auto* locale = new wxPanel(book, ID_PAGE_LANGUAGE);
    auto* localeSizer = new wxBoxSizer(wxVERTICAL);
    locale->SetSizer(localeSizer);
    auto* listsBox = new wxStaticBoxSizer(wxHORIZONTAL, locale, document->_TR(kTextLanguageBox));
    localeSizer->Add(listsBox, 1, wxEXPAND | wxALL, 5);
    wxWindow* listsParent = listsBox->GetStaticBox();
    // Adds one titled list. With firstEntry 0 the list starts empty, as for the languages, which
    // fillLanguageList reads from the package. Otherwise it gets three consecutive texts: 450, 451
    // and 452 become entries 0, 1 and 2, and that position is what config.xml stores.
    const auto column = [&](long text, int id, long firstEntry) {
        auto* col = new wxBoxSizer(wxVERTICAL);
        col->Add(label(listsParent, text), 0, wxALL, 2);
        wxArrayString entries;
        if (firstEntry > 0)
            for (long i = 0; i < 3; ++i)
                entries.Add(document->_TR(firstEntry + i));
        col->Add(new wxListBox(listsParent, id, wxDefaultPosition, wxSize(170, 140), entries, wxLB_SINGLE), 1,
                 wxEXPAND | wxALL, 2);
        listsBox->Add(col, 1, wxEXPAND | wxALL, 3);
    };
    column(kTextLanguage, ID_LANGUAGE, 0);
    column(kTextUnit, ID_UNIT, kTextMillimetres);
    column(kTextAreaUnit, ID_AREA_UNIT, kTextSquareMetres);
    book->AddPage(locale, document->_TR(kTextPageLanguage), false, 1);

    // Default folders and what happens after a load.
    auto* folders = new wxPanel(book, ID_PAGE_FOLDERS);
    auto* foldersSizer = new wxBoxSizer(wxVERTICAL);
    folders->SetSizer(foldersSizer);
    auto* afterBox = new wxStaticBoxSizer(wxVERTICAL, folders, document->_TR(kTextAfterLoadBox));
    foldersSizer->Add(afterBox, 0, wxEXPAND | wxALL, 5);
    // Adds a row with its text on the left and a check box on the right, ticked when the given bit
    // is set in importFlag. As fillControls does not touch these boxes, a tick the user made
    // survives a change of unit.
    const auto switchRow = [&](wxStaticBoxSizer* box, long text, int id, std::uint64_t bit) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(label(box->GetStaticBox(), text), 0, kRow, 2);
        row->AddStretchSpacer();
        auto* check = new wxCheckBox(box->GetStaticBox(), id, wxString());
        check->SetValue((importFlag & bit) != 0);
        row->Add(check, 0, kRow, 2);
        box->Add(row, 0, wxEXPAND | wxALL, 2);
    };
    switchRow(afterBox, kTextWireframe, ID_WIREFRAME, IMPORT_WIREFRAME);
    switchRow(afterBox, kTextRotate, ID_ROTATE, IMPORT_ROTATE);
    switchRow(afterBox, kTextMirror, ID_MIRROR, IMPORT_MIRROR);

    auto* folderBox = new wxStaticBoxSizer(wxVERTICAL, folders, document->_TR(kTextFoldersBox));
    foldersSizer->Add(folderBox, 0, wxEXPAND | wxALL, 5);
    auto* folderGrid = new wxFlexGridSizer(3, 4, 4);
    folderGrid->AddGrowableCol(1);
    folderBox->Add(folderGrid, 0, wxEXPAND | wxALL, 2);
    for (const auto& [text, field, button] : {std::tuple{kTextOpenFolder, ID_OPEN_FOLDER, ID_OPEN_FOLDER_BUTTON},
                                              std::tuple{kTextSaveFolder, ID_SAVE_FOLDER, ID_SAVE_FOLDER_BUTTON}}) {
        wxWindow* parent = folderBox->GetStaticBox();
        folderGrid->Add(label(parent, text), 0, kRow, 2);
        folderGrid->Add(new wxTextCtrl(parent, field, wxString(), wxDefaultPosition, wxSize(320, -1)), 1,
                        kRow | wxEXPAND, 2);
        folderGrid->Add(new wxButton(parent, button, wxS(".."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                        kRow, 2);
    }
    switchRow(folderBox, kTextImportFromOpenFolder, ID_IMPORT_FROM_OPEN_FOLDER, IMPORT_FROM_OPEN_FOLDER);
    book->AddPage(folders, document->_TR(kTextPageFolders), false, 2);
    book->SetSelection(0);

    addOkHelpCancel(*this, *top, *document, ID_HELP, 5);
}

// Offers the languages found in the resource package, one entry per language file, under the name
// the file gives itself. Does nothing when the list control does not exist.
void dlg_settings::fillLanguageList()
{
    auto* list = dynamic_cast<wxListBox*>(FindWindow(ID_LANGUAGE));
    if (!list)
        return;
    // The list is rebuilt on every change of unit too, so old entries go first. This also drops
    // the selection, which fillControls then makes again.
    list->Clear();
    xml package;
    package.openArchive(cTrelvic::getResourcePackagePath(), wxS("languages/*.xml"));
    for (wxString entry = package.findNextArchiveFile(); !entry.empty(); entry = package.findNextArchiveFile()) {
        xml file;
        wxLogNull quiet; // a file that does not load is left out of the list
        if (!file.open(package.openArchiveFile(entry)))
            continue;
        file.getRoot();
        wxXmlNode* root = file.getCurrentNode();
        // Skips files whose root is something else, and a Language element without children, which
        // has no name to offer.
        if (!root || root->GetName() != wxS("Language") || !root->GetChildren())
            continue;
        // The children of "Language" are where LanguageName is looked for.
        file.traverse(wxS("Language"));
        // A file without a name, or with the name CLEAR, adds no entry. The search for duplicates
        // is case-sensitive, so two files that give exactly the same name share one entry.
        const wxString name = file.getValue(wxS("LanguageName"));
        if (!name.empty() && name != wxS("CLEAR") && list->FindString(name, true) == wxNOT_FOUND)
            list->Append(name);
    }
    package.closeArchive();
}

// Writes the fields into the controls, in the document's present unit. It runs at opening and
// again after a change of unit, so the fields must be up to date by then or the user's entries are
// lost.
void dlg_settings::fillControls()
{
    // The entries must be there before the next call can select one by its text.
    fillLanguageList();
    document->set(ID_LANGUAGE, wxAny(language), WRITE_TEXT, false);
    document->set(ID_UNIT, wxAny(metricsType), WRITE_INDEX, false);
    document->set(ID_AREA_UNIT, wxAny(squareMetricsType), WRITE_INDEX, false);
    document->set(ID_OPEN_FOLDER, wxAny(openFolder), WRITE_TEXT, false);
    document->set(ID_SAVE_FOLDER, wxAny(saveFolder), WRITE_TEXT, false);
    // The range and step follow the display unit.
    const double range = document->convertToUnit(kMaxLaserOffset);
    // The range has to be set before the value. Going from centimetres to millimetres, the old
    // limit is 5000, and an offset of 20000 mm would be held to it if shown first.
    for (int id : {ID_LASER_X, ID_LASER_Y}) {
        if (auto* field = dynamic_cast<tvUnitSpinCtrl*>(FindWindow(id))) {
            field->setRange(-range, range);
            field->setIncrement(document->convertToUnit(kLaserStep));
        }
    }
    lengths.show(ID_LASER_X, laserXOffset);
    lengths.show(ID_LASER_Y, laserYOffset);
    document->set(ID_USE_ZOLP, wxAny(useZOLP), WRITE_INDEX, false);
    if (auto* start = dynamic_cast<wxColourPickerCtrl*>(FindWindow(ID_COLOUR_START)))
        start->SetColour(colourOf(colourStart, kDefaultStart));
    if (auto* end = dynamic_cast<wxColourPickerCtrl*>(FindWindow(ID_COLOUR_END)))
        end->SetColour(colourOf(colourEnd, kDefaultEnd));
}

// The reverse of fillControls, plus the import switches. The length fields are read in the
// document's present unit, so this must run before the document gets another one.
void dlg_settings::readControls()
{
    language = document->get(ID_LANGUAGE, READ_TEXT, false).As<wxString>();
    // With nothing selected the position is negative, and the unit stays as it was.
    const int unit = document->get(ID_UNIT, READ_POSITION, false).As<int>();
    if (unit >= 0 && unit <= 2)
        metricsType = unit;
    // A stored area unit outside the list shows no entry and stays as read
    // unless the user picks one.
    const int area = document->get(ID_AREA_UNIT, READ_POSITION, false).As<int>();
    if (area >= 0)
        squareMetricsType = area;
    openFolder = document->get(ID_OPEN_FOLDER, READ_TEXT, false).As<wxString>();
    saveFolder = document->get(ID_SAVE_FOLDER, READ_TEXT, false).As<wxString>();
    laserXOffset = lengths.read(ID_LASER_X);
    laserYOffset = lengths.read(ID_LASER_Y);
    useZOLP = document->get(ID_USE_ZOLP, READ_SWITCH, false).As<bool>();
    // Changes only the bit of one switch. Bits of importFlag that have no switch in this dialog
    // stay as loaded and are written back unchanged.
    const auto bit = [this](int id, std::uint64_t mask) {
        if (document->get(id, READ_SWITCH, false).As<bool>())
            importFlag |= mask;
        else
            importFlag &= ~mask;
    };
    bit(ID_WIREFRAME, IMPORT_WIREFRAME);
    bit(ID_ROTATE, IMPORT_ROTATE);
    bit(ID_MIRROR, IMPORT_MIRROR);
    bit(ID_IMPORT_FROM_OPEN_FOLDER, IMPORT_FROM_OPEN_FOLDER);
    if (auto* start = dynamic_cast<wxColourPickerCtrl*>(FindWindow(ID_COLOUR_START)))
        colourStart = colourText(start->GetColour());
    if (auto* end = dynamic_cast<wxColourPickerCtrl*>(FindWindow(ID_COLOUR_END)))
        colourEnd = colourText(end->GetColour());
}

// Opens the file afresh and sets only this dialog's keys in it, so the other settings in
// config.xml are kept. Returns false, after telling the user, when the file does not load, has
// another root element or cannot be written.
bool dlg_settings::saveConfig()
{
    const wxString path = document->getConfigPath();
    xml store;
    bool ok = store.open(path);
    bool created = false;
    if (ok) {
        // A missing file starts a new one; a file that loads must be a
        // settings file, which is never replaced by one of eleven keys.
        if (!store.getCurrentNode()) {
            store.setRoot(wxS("Config"));
            created = true;
        }
        // With any other root nothing is set or written, and the user gets the failure message. A
        // root created just above passes this test.
        ok = store.getCurrentNode()->GetName() == wxS("Config");
    }
    if (ok) {
        store.traverse(wxS("Config"));
        store.set(wxS("Language"), language);
        store.set(wxS("ConstantOpenFilePath"), openFolder);
        store.set(wxS("ConstantSaveFilePath"), saveFolder);
        store.set(wxS("MetricsType"), metricsType);
        store.set(wxS("SquareMetricsType"), squareMetricsType);
        store.set(wxS("ImportFlag"), static_cast<unsigned long>(importFlag));
        store.set(wxS("LaserXOffset"), laserXOffset);
        store.set(wxS("LaserYOffset"), laserYOffset);
        store.set(wxS("UseZOLP"), useZOLP);
        store.set(wxS("BackgroundColourStart"), colourStart);
        store.set(wxS("BackgroundColourEnd"), colourEnd);
        if (created) {
            // The store's place holder of an element without children.
            wxXmlNode* root = store.getXMLDocument()->GetRoot();
            // Removing a node only detaches it from its parent, so it has to be deleted as well.
            // Only a document started here is tidied this way.
            if (wxXmlNode* first = root->GetChildren(); first && first->GetName() == wxS("empty")) {
                root->RemoveChild(first);
                delete first;
            }
        }
        ok = cConfigFile::save(store, path);
    }
    if (!ok) {
        wxString text = document->_TR(kTextSaveFailed);
        text.Replace(wxS("%s"), path);
        document->notifyUser(text);
    }
    return ok;
}

// Undoes what OnUnitChoice did to the document. Called on Cancel and on the close box; after OK
// the chosen unit stays.
void dlg_settings::restoreUnit()
{
    document->setMetricsType(unitAtOpen);
}

// Puts the chosen folder into the text field only. It reaches config.xml when the settings are
// saved, and a cancelled chooser leaves the field as it was.
void dlg_settings::chooseFolder(int fieldId)
{
    wxDirDialog chooser(this, wxDirSelectorPromptStr, wxString(), wxDD_DEFAULT_STYLE);
    if (chooser.ShowModal() == wxID_OK)
        document->set(fieldId, wxAny(chooser.GetPath()), WRITE_TEXT, false);
}

void dlg_settings::OnButton(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_OPEN_FOLDER_BUTTON: chooseFolder(ID_OPEN_FOLDER); break;
    case ID_SAVE_FOLDER_BUTTON: chooseFolder(ID_SAVE_FOLDER); break;
    case ID_HELP: document->showHelp(document->_TR(kTextHelpPage)); break;
    case ID_LASER_BUTTON:
        // Measuring takes place after the dialog has closed, so the entries are saved first. If
        // that fails, the dialog stays open and no measuring result is returned.
        readControls();
        if (saveConfig())
            EndModal(RESULT_MEASURE_LASER);
        break;
    case ID_COLOUR_RESET:
        // Resets the pickers only; the fields and the file follow at the next read and save, so
        // Cancel still drops the reset.
        if (auto* start = dynamic_cast<wxColourPickerCtrl*>(FindWindow(ID_COLOUR_START)))
            start->SetColour(kDefaultStart);
        if (auto* end = dynamic_cast<wxColourPickerCtrl*>(FindWindow(ID_COLOUR_END)))
            end->SetColour(kDefaultEnd);
        break;
    case wxID_OK: {
        // A unit change has read the controls already: the language counts
        // as changed against the one the dialog opened with.
        readControls();
        if (!saveConfig())
            break; // the user was told; the dialog stays open with the entries
        // Runs only after a successful save and only when a callback was set. It comes before
        // EndModal, so the dialog is still open while the interface is rebuilt.
        if (language != languageAtOpen && rebuildInterface)
            rebuildInterface();
        EndModal(RESULT_SAVED);
        break;
    }
    case wxID_CANCEL:
        restoreUnit();
        EndModal(RESULT_CANCELLED);
        break;
    // A button without a case here is passed on to the toolkit's own handling.
    default: event.Skip(); break;
    }
}

// The close box acts like Cancel. EndModal is valid only while the dialog runs modally, so
// otherwise the event goes on to the default handler.
void dlg_settings::OnClose(wxCloseEvent& event)
{
    if (!IsModal()) {
        event.Skip();
        return;
    }
    restoreUnit();
    EndModal(RESULT_CANCELLED);
}

// Switches the document and all the length fields to the chosen unit at once, without saving.
void dlg_settings::OnUnitChoice(wxCommandEvent& event)
{
    // The event's own selection is preferred; if it carries none, the list is asked. When neither
    // names one of the three units, nothing changes.
    const int chosen = event.GetSelection() >= 0 ? event.GetSelection()
                                                 : document->get(ID_UNIT, READ_POSITION, false).As<int>();
    if (chosen < 0 || chosen > 2)
        return;
    // What the user typed survives: the controls go back into the fields in
    // the old unit before the unit changes and the controls are filled again.
    readControls();
    metricsType = chosen;
    document->setMetricsType(metricsType);
    fillControls();
}

} // namespace trv::dialogs
