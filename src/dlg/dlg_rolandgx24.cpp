/*
 * Prepares and runs a contour cut of a print that carries crop marks. Construction builds the
 * controls, then looks for the marks in the document, switches the knife off for paths along the
 * print's top and bottom edges, and fills the size and base fields. The Cut button only checks the
 * fields and ends the dialog; doContourcut, called separately, reads them again, hands the
 * crop-mark line to the matching driver plug-in and cuts. It therefore needs the dialog's windows
 * to exist still. The changes made to the document last as long as the dialog object, whose
 * destructor takes them back.
 */
#include "dlg/dlg_rolandgx24.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "dlg/brand_contourcut.h"
#include "dlg/dlg_values.h"
#include "document/path_zones.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "help/help_panel.h"
#include "model/path.h"
#include "model/range.h"
#include "model/xml.h"
#include "registration/mark_prologues.h"
#include "widgets/number_text.h"
#include "widgets/window_values.h"

#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace trv::dialogs {

wxIMPLEMENT_CLASS(dlg_rolandgx24, wxDialog);

// Only the paper-size choice goes through the table; the Cut button is bound at run time in
// CreateControls.
wxBEGIN_EVENT_TABLE(dlg_rolandgx24, wxDialog)
    EVT_CHOICE(dlg_rolandgx24::ID_PAPER_SIZE, dlg_rolandgx24::OnChoice)
wxEND_EVENT_TABLE()


namespace {

// Shared by the labels and the blank grid cells, so looking up a window by this id cannot single
// one of them out.
constexpr int kLabelId = 5105;

// The name is the key for translation as well as the English text. Width and length are compared
// with the measured layout in initValues and written to the fields by writePreset.
struct PaperSize {
    const char* name;
    double width;  // W, mm
    double length; // L, mm
};
// The presets of the paper-size choice; "Custom size" follows them.
constexpr std::array<PaperSize, 6> kPaperSizes{{
    {"A4 Portrait", 170, 210},
    {"A4 Landscape", 240, 120},
    {"A3 Portrait", 240, 330},
    {"A3 Landscape", 380, 205},
    {"B4 Portrait", 215, 275},
    {"B4 Landscape", 325, 170},
}};
// Equals the index of the last entry in the choice, 6 with six presets, because CreateControls
// appends "Custom size" after them. A new preset moves it along by itself.
constexpr int kCustomSize = static_cast<int>(kPaperSizes.size());

// The crop marks sit on the top and bottom edges of the print: strips this
// high (mm) along both edges stay out of the cut.
constexpr double kStrip = 0.5;
// The square at the lower-left corner whose first path gives the mark size (mm).
constexpr double kCornerSquare = 2.5;

// The crop-mark line counts in 1/40 mm, whatever the driver's resolution.
constexpr double kCropmarkUnits = 40.0;
// The longest distance the line may carry (mm): no roll of sign vinyl is
// longer than 50 m.
constexpr double kLongestLength = 50000.0;

// Changes this one flag and leaves the path's other status bits alone.
void setAuxiliary(cPath& path, bool on)
{
    if (on)
        path.getStatus() |= PathAuxiliary;
    else
        path.getStatus() &= ~static_cast<std::uint64_t>(PathAuxiliary);
}

} // namespace

dlg_rolandgx24::dlg_rolandgx24(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style, cTrelvic* doc)
    : document(doc)
{
    // Has to be read before Create, which reaches detectCropmarks, where the fit area may be
    // switched off. The destructor needs the earlier state.
    fitAreaAtOpening = document->getLayerFitArea();
    Create(parent, id, title, pos, size, style);
}

dlg_rolandgx24::~dlg_rolandgx24()
{
    if (aui) {
        // The manager lets go of the dialog while its panes still exist; the child windows are
        // destroyed later, by the base class destructor.
        aui->UnInit();
        delete aui;
        aui = nullptr;
    }
    // Exactly the bits this dialog set, whatever the count: the user's own
    // "knife off" paths keep theirs.
    const auto clear = [this](tvList<cPath>& paths) {
        // Paths are matched by id, not by address, so nothing here depends on the path objects
        // having stayed in place since detection.
        for (cPath& p : paths)
            if (markedByDialog.count(p.getID()))
                setAuxiliary(p, false);
    };
    clear(document->getImagePaths());
    if (cSelection* selection = document->getSelection())
        clear(selection->getRegmarks());
    // Switched on again only if this dialog switched it off and it was on at opening; a fit area
    // that was off stays off.
    if (fitAreaSwitchedOff && fitAreaAtOpening)
        document->setFitArea(true);
}

// The order matters: initValues looks up the controls by id and uses the choice without a null
// check, so CreateControls comes first. Fitting comes last, when the texts and the picture are
// set.
bool dlg_rolandgx24::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                            const wxSize& size, long style)
{
    wxDialog::Create(parent, id, title, pos, size, style);
    CreateControls();
    initValues();
    if (wxSizer* sizer = GetSizer()) {
        sizer->Fit(this);
        sizer->SetSizeHints(this);
    }
    Centre(wxBOTH);
    return true;
}

void dlg_rolandgx24::CreateControls()
{
    aui = new wxAuiManager(this);
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxEXPAND);
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    grid->AddGrowableCol(1);
    row->Add(grid, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);

    grid->Add(new wxStaticText(panel, kLabelId, wxGetTranslation("Paper size:")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
              2);
    wxArrayString sizes;
    for (const PaperSize& p : kPaperSizes)
        sizes.Add(wxGetTranslation(p.name));
    sizes.Add(wxGetTranslation("Custom size"));
    grid->Add(new wxChoice(panel, ID_PAPER_SIZE, wxDefaultPosition, wxDefaultSize, sizes), 0, wxEXPAND | wxALL, 2);
    grid->Add(new wxStaticText(panel, kLabelId, wxString()));
    addFieldRow(panel, grid, wxGetTranslation("W:"), ID_WIDTH, ID_WIDTH_UNIT, wxS("mm"), kLabelId);
    addFieldRow(panel, grid, wxGetTranslation("L:"), ID_LENGTH, ID_LENGTH_UNIT, wxS("mm"), kLabelId);
    // Three blanks make up one empty row of the three-column grid and set the base fields apart
    // from the size fields.
    for (int i = 0; i < 3; ++i)
        grid->Add(new wxStaticText(panel, kLabelId, wxString()));
    addFieldRow(panel, grid, wxGetTranslation("Base X:"), ID_BASE_X, ID_BASE_X_UNIT, wxS("mm"), kLabelId);
    addFieldRow(panel, grid, wxGetTranslation("Base Y:"), ID_BASE_Y, ID_BASE_Y_UNIT, wxS("mm"), kLabelId);

    // Shows the picture named at this moment; detectCropmarks runs later and replaces it once it
    // has found three or four marks.
    row->Add(new wxStaticBitmap(panel, ID_PICTURE, document->getBitmapResource(wxString(), pictureName),
                                wxDefaultPosition, wxSize(228, 252)),
             0, wxALL, 5);
    top->AddSpacer(5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, wxID_CANCEL, wxGetTranslation("&Cancel")));
    auto* cut = new wxButton(panel, wxID_OK, wxGetTranslation("&Cut"));
    cut->SetDefault();
    buttons->AddButton(cut);
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    cut->Bind(wxEVT_BUTTON, &dlg_rolandgx24::OnCut, this);
    SetEscapeId(wxID_CANCEL);
    SetAffirmativeId(wxID_OK);

    // The help page: the language's own inline folder when the package has
    // one, else the English one (which carries roland.htm at its top too).
    const wxString package = cTrelvic::getResourcePackagePath();
    const wxString root = wxS("wxfs://") + package + wxS(";protocol=zip/");
    const wxString language = document->getLanguage();
    wxString folder = (wxS("help/") + language + wxS("/inline/roland/")).Lower();
    {
        wxLogNull quiet; // a package without help falls back below
        xml store;
        store.openArchive(package, wxS("*.htm"));
        // The language name is tested first, so a name that fails the test is never made part of
        // an archive lookup. Either failure leads to the English folder.
        if (!xml::isLanguageName(language)
            || !store.openArchiveFile((wxS("help/") + language + wxS("/inline/index.htm")).Lower()))
            folder = wxS("help/english/inline/");
        store.closeArchive();
    }
    helpPage = root + folder + wxS("roland.htm");

    auto* help = new HelpPanel(this);
    help->setHomePage(helpPage);
    help->loadPage(helpPage);
    addBrandPanes(*aui, panel, help);
}

// Gathers the ids of the paths flagged auxiliary, from the image paths and from the selection's
// marks, into one set. detectCropmarks calls it before and after its work to learn which flags are
// new.
std::unordered_set<std::uint64_t> dlg_rolandgx24::auxiliaryPaths() const
{
    std::unordered_set<std::uint64_t> ids;
    for (const cPath& p : document->getImagePaths())
        if (p.isStatus(PathAuxiliary))
            ids.insert(p.getID());
    if (const cSelection* selection = document->getSelection())
        for (const cPath& m : selection->getRegmarks())
            if (m.isStatus(PathAuxiliary))
                ids.insert(m.getID());
    return ids;
}

// Measures a mark, counts the marks and, from three upwards, keeps the knife off the edge strips.
// The flags are recorded as a difference: with {7} flagged before and {7, 9, 12} after, only 9 and
// 12 go into markedByDialog, and path 7 keeps its flag when the dialog closes.
void dlg_rolandgx24::detectCropmarks()
{
    const std::unordered_set<std::uint64_t> before = auxiliaryPaths();
    cropmarkSize = 0.0;
    tvRange image = document->getImageRange();
    // With the image's lower corner at (10, 10), the square reaches to (12.5, 12.5).
    const tvRange corner(image.min, tvPoint(image.min.x + kCornerSquare, image.min.y + kCornerSquare));
    for (const cPath& p : document->getImagePaths()) {
        if (p.getNodes().empty())
            continue;
        const tvRange r = document->getPathRange(p);
        if (r.unionRange(corner)) {
            // The first path that passes the test decides. If none does, the size stays 0 and the
            // detection below is called with that.
            cropmarkSize = tvRange::round(r.max.x - r.min.x, 2);
            break;
        }
    }
    cropmarkCount = 0;
    if (cSelection* selection = document->getSelection())
        selection->detectRegmarks(true, &cropmarkCount, cropmarkSize);
    if (cropmarkCount >= 3) {
        document->setFitArea(false);
        fitAreaSwitchedOff = true;
        // Measured again because the fit area has just been switched off; the strips must lie on
        // the edges of the range that holds now.
        image = document->getImageRange();
        collectPathsInRange(*document, true, tvRange(image.min, tvPoint(image.max.x, image.min.y + kStrip)));
        collectPathsInRange(*document, true, tvRange(tvPoint(image.min.x, image.max.y - kStrip), image.max));
        // There are pictures for three and four marks only; with a higher count the present
        // picture stays.
        if (cropmarkCount == 3 || cropmarkCount == 4) {
            pictureName = cropmarkCount == 3 ? wxS("roland_cropmarks3.png") : wxS("roland_cropmarks4.png");
            if (auto* picture = dynamic_cast<wxStaticBitmap*>(FindWindow(ID_PICTURE)))
                picture->SetBitmap(document->getBitmapResource(wxString(), pictureName));
        }
    }
    // Done whatever the count, so flags set during detection are recorded even when fewer than
    // three marks turn up.
    for (std::uint64_t id : auxiliaryPaths())
        if (!before.count(id))
            markedByDialog.insert(id);
}

// Fills the fields from the layout and selects the preset that matches it. Detection comes first
// because it can change the fit area before the layout is measured.
void dlg_rolandgx24::initValues()
{
    baseX = 5.0;
    baseY = 5.0;
    detectCropmarks();
    // The layout as cut: the image size holds the ranges' margin, with which
    // no imported layout would ever match a preset.
    const tvPoint image = document->getUnscaledImageSize(true);
    const bool rotate90 = document->isFrameRotate90();
    // Rounding to two decimals lets the exact comparison below succeed. In a rotated frame an
    // image of 180 by 220 gives W 170 and L 210, which is "A4 Portrait"; in an unrotated frame the
    // two axes change places.
    width = tvRange::round((rotate90 ? image.x : image.y) - 10.0, 2);
    length = tvRange::round((rotate90 ? image.y : image.x) - 10.0, 2);
    int preset = kCustomSize;
    for (int i = 0; i < kCustomSize; ++i)
        if (kPaperSizes[i].width == width && kPaperSizes[i].length == length) {
            preset = i;
            break;
        }
    showUnit(*document, this, {ID_WIDTH_UNIT, ID_LENGTH_UNIT, ID_BASE_X_UNIT, ID_BASE_Y_UNIT});
    writeLength(*document, ID_WIDTH, width);
    writeLength(*document, ID_LENGTH, length);
    writeLength(*document, ID_BASE_X, baseX);
    writeLength(*document, ID_BASE_Y, baseY);
    document->enable(ID_WIDTH, false);
    document->enable(ID_LENGTH, false);
    static_cast<wxChoice*>(FindWindow(ID_PAPER_SIZE))->SetSelection(preset);
    // Without a matching preset the measured size stays in the fields and can be edited; with one,
    // both fields stay locked.
    if (preset == kCustomSize) {
        document->enable(ID_WIDTH, true);
        document->enable(ID_LENGTH, true);
    }
}

// The index must be a preset's, 0 to 5; "Custom size" has no table entry. Only the texts change
// here: width and length follow when readFields runs.
void dlg_rolandgx24::writePreset(int index)
{
    writeLength(*document, ID_WIDTH, kPaperSizes[index].width);
    writeLength(*document, ID_LENGTH, kPaperSizes[index].length);
}

void dlg_rolandgx24::OnChoice(wxCommandEvent& event)
{
    if (event.GetId() != ID_PAPER_SIZE)
        return;
    document->enable(ID_WIDTH, false);
    document->enable(ID_LENGTH, false);
    // "Custom size" unlocks the fields and leaves their present texts as the starting point.
    const int selection = event.GetSelection();
    if (selection >= 0 && selection < kCustomSize) {
        writePreset(selection);
    } else {
        document->enable(ID_WIDTH, true);
        document->enable(ID_LENGTH, true);
    }
}

// Checks the fields in order and stops at the first bad one, giving back its message and window
// id. Values are stored as they pass, so after a failure the members for the earlier fields
// already hold the new lengths.
bool dlg_rolandgx24::readFields(wxString& problem, int& field)
{
    struct Field {
        int id;
        const char* name;
        double* value;
        long least; // in 1/40 mm: the marks lie apart, the base may be 0
    };
    const Field fields[] = {{ID_WIDTH, "W", &width, 1},
                            {ID_LENGTH, "L", &length, 1},
                            {ID_BASE_X, "Base X", &baseX, 0},
                            {ID_BASE_Y, "Base Y", &baseY, 0}};
    const long most = deviceUnits(kLongestLength, kCropmarkUnits);
    for (const Field& f : fields) {
        // "12abc" is no length of 12: the whole text is one number, a
        // length in the unit typed after it.
        const double mm = isTypedNumber(*document, f.id) ? readLength(*document, f.id) : NAN;
        // A text that is no number arrives as NAN and fails here. The bound of 100000 mm is
        // checked before the conversion, so a huge entry never reaches the integer arithmetic; the
        // exact limit is tested in units below.
        const bool inRange = std::isfinite(mm) && std::fabs(mm) <= 2 * kLongestLength;
        const long units = inRange ? deviceUnits(mm, kCropmarkUnits) : 0;
        // At 40 units per mm the upper limit is 50000 × 40 = 2000000. A width of 0 gives 0 units,
        // below its least of 1, and is refused, while a base of 0 passes.
        if (!inRange || units < f.least || units > most) {
            const wxString longest = formatFixed(document->convertToUnit(kLongestLength), document->getDecimals())
                                     + " " + document->getUnitString();
            problem = wxString::Format(f.least > 0 ? wxGetTranslation("%s must be a length above 0 and at most %s.")
                                                   : wxGetTranslation("%s must be a length from 0 to %s."),
                                       wxGetTranslation(f.name), longest);
            field = f.id;
            return false;
        }
        *f.value = mm;
    }
    return true;
}

// The event is not skipped, so the dialog's own handling of the OK button does not run and a
// refused field keeps the dialog open. The faulty text is selected, ready to be typed over.
void dlg_rolandgx24::OnCut(wxCommandEvent&)
{
    wxString problem;
    int field = 0;
    if (!readFields(problem, field)) {
        wxMessageBox(problem, wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        if (auto* entry = dynamic_cast<wxTextCtrl*>(FindWindow(field))) {
            entry->SetFocus();
            entry->SelectAll();
        }
        return;
    }
    EndModal(wxID_OK);
}

// Reads the fields again instead of relying on the members, which still hold the measured values
// if the Cut button was never pressed.
void dlg_rolandgx24::doContourcut()
{
    // Nothing reaches the cutter unless every field holds a length it can
    // take (the Cut button refuses such fields before the dialog ends).
    wxString problem;
    int field = 0;
    if (!readFields(problem, field)) {
        wxMessageBox(problem, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    cCut job(document);
    const long bx = deviceUnits(baseX, kCropmarkUnits);
    const long by = deviceUnits(baseY, kCropmarkUnits);
    const long w = deviceUnits(width, kCropmarkUnits);
    const long l = deviceUnits(length, kCropmarkUnits);
    // Remembers which plug-ins received the line, so that exactly those are reset after the job.
    std::vector<driverPluginBase*> told;
    const wxString pluginName = job.getDriver()->getPluginDriver();
    for (driverPluginBase* plugin : document->getDriverPlugins())
        if (plugin && plugin->getName() == pluginName) {
            // A base of 5 and 5 mm with W 170, L 210 and four marks gives "200,200,6800,8400,4".
            // The count is the one found when the dialog was built.
            plugin->setCropmarks(wxString::Format("@PJL DO CROPMARK %ld,%ld,%ld,%ld,%d \n", bx, by, w, l,
                                                  cropmarkCount));
            told.push_back(plugin);
        }
    // The line carries one base and one size, so the job is held to a single copy and a single lap
    // from origin 0,0, without a weed frame.
    job.setWeedFrame(false);
    job.setNumCopies(1);
    job.setNumLaps(1);
    job.setOrigin(0.0, 0.0);
    job.setImageScale(document->getImageScale());
    job.setCutPage(false);
    job.cutWithProgress();
    // The line belongs to this job: later jobs through the plug-in must not
    // tell the cutter to look for crop marks.
    for (driverPluginBase* plugin : told)
        plugin->setCropmarks(wxString());
}

} // namespace trv::dialogs
