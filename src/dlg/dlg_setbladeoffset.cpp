/*
 * Runs a wizard that turns a test cut into a stored blade offset. The preset choice writes the
 * field ID_OFFSET, and the handlers afterwards read the offset back from that field instead of
 * keeping a copy. Leaving page 2 forward checks the field, the test button cuts with it, and
 * leaving page 3 forward either saves it or leads back, depending on the chosen picture. The pages
 * hold no pointer to the wizard: they find it by its window id and ask it for the document and the
 * checked offset.
 */
#include "dlg/dlg_setbladeoffset.h"

#include "cut/cut.h"
#include "dlg/brand_contourcut.h"
#include "dlg/dlg_values.h"
#include "cut/cutter_connect.h"
#include "document/trelvic.h"
#include "model/cmyk_color.h"
#include "model/number_text.h"
#include "model/point.h"
#include "model/xml.h"
#include "widgets/gui_helper.h"
#include "widgets/number_text.h"
#include "widgets/window_values.h"

#include <wx/choice.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

namespace trv::dialogs {

// The class information lets the toolkit create these classes by name, so a loaded layout can make
// pages that have the handlers below.
wxIMPLEMENT_DYNAMIC_CLASS(dlg_setbladeoffset, wxWizard);
wxIMPLEMENT_DYNAMIC_CLASS(WizardPage2, wxWizardPageSimple);
wxIMPLEMENT_DYNAMIC_CLASS(WizardPage3, wxWizardPageSimple);
wxIMPLEMENT_DYNAMIC_CLASS(WizardPage4, wxWizardPageSimple);

// This event comes after Next or Back is pressed and before the page changes, so a veto in the
// handler keeps the wizard where it is.
wxBEGIN_EVENT_TABLE(dlg_setbladeoffset, wxWizard)
    EVT_WIZARD_BEFORE_PAGE_CHANGED(wxID_ANY, dlg_setbladeoffset::OnBeforePageChanged)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(WizardPage2, wxWizardPageSimple)
    EVT_CHOICE(XRCID("ID_PRESET"), WizardPage2::OnPresetSelected)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(WizardPage3, wxWizardPageSimple)
    EVT_BUTTON(XRCID("ID_TESTCUT"), WizardPage3::OnButton)
    EVT_BUTTON(XRCID("ID_PIC1"), WizardPage3::OnButton)
    EVT_BUTTON(XRCID("ID_PIC2"), WizardPage3::OnButton)
    EVT_BUTTON(XRCID("ID_PIC3"), WizardPage3::OnButton)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(WizardPage4, wxWizardPageSimple)
wxEND_EVENT_TABLE()

namespace {

constexpr long kTextSetupKnife = 467;
constexpr long kTextPreset = 468;
constexpr long kTextBladeOffset = 374;
constexpr long kTextProceed = 469;
constexpr long kTextJogInfo = 470;
constexpr long kTextTestCut = 471;
constexpr long kTextSelectImage = 472;
constexpr long kTextResult = 473;
constexpr long kTextNoVerdict = 474;
constexpr long kTextTooLow = 475;
constexpr long kTextTooHigh = 476;
constexpr long kTextTitle = 1130;
constexpr long kTextIntroduction = 1131;
constexpr long kTextFirstPresetName = 1132; // six names, in preset order
constexpr long kTextOffsetOutside = 1202;
constexpr long kTextOffsetNoNumber = 1210; // "%s": the text typed

// The over-cut that goes with an offset: closed paths are cut this much
// further than the offset itself (mm).
constexpr double kOverCutBeyondOffset = 0.25;

// Static texts are wrapped to this width so that the wizard stays narrow.
constexpr int kTextWidth = 380;

// The end marker of the pattern's point lists.
constexpr tvPoint kEnd(-1, -1);

// The inner square and the circle in plot units of 1/40 mm, the outer
// square in millimetres; each list ends with kEnd.
const tvPoint kInnerSquare[] = {{5431, 4063}, {6208, 4063}, {6208, 3286}, {5431, 3286}, {5431, 4063}, kEnd};
// The circle starts and ends at (5820, 4440), 765 units from its centre (5820, 3675). Divided by
// 40 that is a radius of 19.125 mm around (145.5, 91.875), the same centre as the outer square's.
const tvPoint kCircle[] = {
    {5820, 4440}, {5898, 4436}, {5973, 4424}, {6117, 4379}, {6247, 4309}, {6360, 4215}, {6453, 4102},
    {6524, 3972}, {6569, 3829}, {6580, 3753}, {6584, 3675}, {6580, 3597}, {6569, 3521}, {6524, 3378},
    {6453, 3248}, {6360, 3135}, {6247, 3041}, {6117, 2970}, {5973, 2926}, {5898, 2914}, {5820, 2910},
    {5742, 2914}, {5666, 2926}, {5522, 2970}, {5393, 3041}, {5279, 3135}, {5186, 3248}, {5115, 3378},
    {5070, 3521}, {5059, 3597}, {5055, 3675}, {5059, 3753}, {5070, 3829}, {5115, 3972}, {5186, 4102},
    {5279, 4215}, {5393, 4309}, {5522, 4379}, {5666, 4424}, {5742, 4436}, {5820, 4440}, kEnd};
const tvPoint kOuterSquare[] = {
    {120.5, 116.875}, {170.5, 116.875}, {170.5, 66.875}, {120.5, 66.875}, {120.5, 116.875}, kEnd};
// Divides the unit-based lists into millimetres: 5431 / 40 = 135.775 mm.
constexpr double kPlotUnitsPerMm = 40.0;

// The result may be null when no control has that name, so callers test it before use.
wxWindow* control(const char* name)
{
    return findControl(XRCID(name));
}

void setLabel(const char* name, const wxString& label)
{
    if (wxWindow* w = control(name))
        w->SetLabel(label);
}

// A verdict control's state; a missing control is not set.
bool isSet(const cGuiHelper& helper, const char* name)
{
    // The type is tested before As, because wxAny asserts when asked for a type it does not hold.
    const wxAny value = helper.get(XRCID(name), READ_SWITCH, false);
    return value.CheckType<bool>() && value.As<bool>();
}

// The offset field as typed, and its number in mm; no number when the
// text starts with none (an empty field included).
struct TypedOffset {
    wxString text;
    // Empty means that no number was read, which keeps an empty field apart from a typed 0.
    std::optional<double> mm;
};

TypedOffset readOffset(const cGuiHelper& helper)
{
    TypedOffset typed;
    typed.text = helper.get(XRCID("ID_OFFSET"), READ_TEXT, false).As<wxString>();
    // This only looks at the start of the text: "12abc" passes here and is refused later by the
    // whole-text check in takenOffset.
    if (!readLeadingNumber(typed.text))
        return typed;
    const wxAny value = helper.get(XRCID("ID_OFFSET"), READ_REAL, true);
    if (value.CheckType<double>())
        typed.mm = value.As<double>();
    return typed;
}

void tell(const wxString& text)
{
    wxMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

} // namespace

// The order matters when several flags are set: low together with perfect gives low, so a
// contradictory answer leads back to the offset and is not saved.
BladeVerdict bladeVerdict(bool low, bool perfect, bool high)
{
    if (low)
        return BladeVerdict::low;
    if (high)
        return BladeVerdict::high;
    if (perfect)
        return BladeVerdict::perfect;
    return BladeVerdict::none;
}

// --- The wizard ----------------------------------------------------------------------

dlg_setbladeoffset::dlg_setbladeoffset(wxWindow* parent, wxWindowID id, const wxPoint& pos, cTrelvic* doc)
    : document(doc)
{
    Create(parent, id, pos);
}

// SetParent has to come before CreateControls, which passes GetParent() to the layout loader. The
// result is true even when the layout fails to load; run then finds no page and returns false.
bool dlg_setbladeoffset::Create(wxWindow* parent, wxWindowID, const wxPoint&)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    SetParent(parent);
    CreateControls();
    return true;
}

void dlg_setbladeoffset::CreateControls()
{
    const wxString path = xml::getResDir() + wxFILE_SEP_PATH + "res.pkg#zip:gui/dlg_setbladeoffset.xrc";
    wxXmlResource* resources = wxXmlResource::Get();
    resources->InitAllHandlers();
    resources->Load(path);
    // LoadObject fills this existing window instead of making a new one. The result is kept so
    // that the layout is unloaded on success and on failure alike.
    const bool loaded = resources->LoadObject(this, GetParent(), "ID_DLG_SETBLADEOFFSET", "wxWizard");
    // Loaded afresh for every wizard: the package may have been replaced.
    resources->Unload(path);
    if (!loaded) {
        wxLogError("Missing wxXmlResource::Get()->Load() in OnInit()?");
        return;
    }

    // Pages in the page area's sizer count towards its size, so the wizard fits the largest of
    // them. The cast passes over the other children, such as buttons.
    for (wxWindow* child : GetChildren())
        if (dynamic_cast<wxWizardPage*>(child))
            GetPageAreaSizer()->Add(child);

    const auto label = [this](const char* name, long text) { setLabel(name, document->_TR(text)); };
    label("ID_SETUPKNIFETXT", kTextSetupKnife);
    label("ID_PRESETLBL", kTextPreset);
    label("ID_BLADEOFFSETLBL", kTextBladeOffset);
    label("ID_PROCEEDTXT", kTextProceed);
    label("ID_JOGINFOTXT", kTextJogInfo);
    label("ID_TESTCUT", kTextTestCut);
    label("ID_SELECTIMAGETXT", kTextSelectImage);
    label("ID_RESULTTXT", kTextResult);

    // The texts the layout leaves to the translations: title, introduction
    // and the names of the blade presets.
    SetTitle(document->_TR(kTextTitle));
    label("ID_INTROTXT", kTextIntroduction);
    // The loop stops at the shorter of the two lists. Names follow preset order, so index 2 takes
    // text 1134 and stands for 0.3 mm; reordering kBladePresets means reordering the texts too.
    if (auto* presets = dynamic_cast<wxChoice*>(control("ID_PRESET")))
        for (unsigned int i = 0; i < presets->GetCount() && i < kBladePresets.size(); ++i)
            presets->SetString(i, document->_TR(kTextFirstPresetName + static_cast<long>(i)));
    // Wrapping comes last because Wrap puts line breaks into the label as it is at that moment; a
    // label set later would be unwrapped. FromDIP scales the width to the display.
    for (const char* name : {"ID_INTROTXT", "ID_SETUPKNIFETXT", "ID_PROCEEDTXT", "ID_JOGINFOTXT",
                             "ID_SELECTIMAGETXT", "ID_RESULTTXT"})
        if (auto* text = dynamic_cast<wxStaticText*>(control(name)))
            text->Wrap(FromDIP(kTextWidth));
}

// The first page among the children starts the wizard, so the order of the pages in the layout
// decides where it begins.
bool dlg_setbladeoffset::run()
{
    for (wxWindow* child : GetChildren())
        if (auto* page = dynamic_cast<wxWizardPage*>(child))
            return RunWizard(page);
    return false;
}

// Acts on the page being left. Page 2 must hold a usable offset, page 3 must have a verdict, and
// the other pages pass without a check.
void dlg_setbladeoffset::OnBeforePageChanged(wxWizardEvent& event)
{
    if (!event.GetDirection())
        return; // Back always passes and never stores
    wxWizardPage* page = event.GetPage();
    if (!page)
        return;
    if (page->GetId() == XRCID("ID_BLADEOFFSETPAGE2")) {
        // An offset every job would refuse is refused where it is typed.
        if (!takenOffset()) {
            event.Veto();
            return;
        }
        // Only the captions are blanked here; a verdict chosen on an earlier visit stays selected.
        for (const char* name : {"ID_LOW", "ID_PERFECT", "ID_HIGH"})
            setLabel(name, wxS(" "));
        return;
    }
    if (page->GetId() != XRCID("ID_BLADEOFFSETPAGE3"))
        return;

    const cGuiHelper helper;
    // ShowPage has already moved the wizard back, so the veto is needed to stop the Next step that
    // raised this event from moving it forward again.
    const auto backToOffset = [&](long text) {
        tell(document->_TR(text));
        if (wxWizardPage* before = page->GetPrev())
            ShowPage(before, false);
        event.Veto();
    };
    switch (bladeVerdict(isSet(helper, "ID_LOW"), isSet(helper, "ID_PERFECT"), isSet(helper, "ID_HIGH"))) {
    case BladeVerdict::none:
        tell(document->_TR(kTextNoVerdict));
        event.Veto();
        break;
    case BladeVerdict::low:
        backToOffset(kTextTooLow);
        break;
    case BladeVerdict::high:
        backToOffset(kTextTooHigh);
        break;
    case BladeVerdict::perfect:
        // A refused offset or a failed save keeps page 3 open, so the wizard cannot go on as if
        // the value had been stored.
        if (const auto offset = takenOffset(); !offset || !saveOffset(*offset))
            event.Veto(); // told; the user may try again or cancel
        break;
    }
}

std::optional<double> dlg_setbladeoffset::takenOffset() const
{
    const TypedOffset typed = readOffset(cGuiHelper());
    // "12abc" is no offset of 12 mm: the whole text is one number.
    if (!typed.mm || !isTypedNumber(*document, XRCID("ID_OFFSET"))) {
        wxString text = document->_TR(kTextOffsetNoNumber);
        text.Replace(wxS("%s"), typed.text, false);
        tell(text);
        return std::nullopt;
    }
    // acceptsOffset shows its own message, so nothing more is told here.
    if (!acceptsOffset(*typed.mm))
        return std::nullopt;
    return typed.mm;
}

// Asks the cutting job's own rule, so that the wizard and the jobs agree on the range. The message
// gives the value in millimetres with up to six significant digits.
bool dlg_setbladeoffset::acceptsOffset(double mm) const
{
    if (cCut::isCuttableBladeOffset(mm))
        return true;
    wxString text = document->_TR(kTextOffsetOutside);
    text.Replace(wxS("%s"), numberText(mm, std::chars_format::general, 6), false);
    tell(text);
    return false;
}

// Both keys go into one save, which keeps them matched: an offset of 0.25 mm stores PathOverlap
// 0.5 and KnifeCompValue 0.25.
bool dlg_setbladeoffset::saveOffset(double mm)
{
    return saveConfigKeys(*document, [mm](xml& store) {
        store.set("PathOverlap", mm + kOverCutBeyondOffset);
        store.set("KnifeCompValue", mm);
    });
}

// --- Page 2: preset and offset ---------------------------------------------------------

void WizardPage2::OnPresetSelected(wxCommandEvent& event)
{
    const int index = event.GetSelection();
    // An index of -1 means no selection, and a layout may list more entries than there are
    // presets; both leave the field alone.
    if (index < 0 || index >= static_cast<int>(kBladePresets.size()))
        return;
    const cGuiHelper helper;
    helper.set(XRCID("ID_OFFSET"), kBladePresets[static_cast<size_t>(index)], WRITE_LENGTH, true);
}

// --- Page 3: test cut and verdict ------------------------------------------------------

void WizardPage3::OnButton(wxCommandEvent& event)
{
    // One handler serves four buttons: the test button cuts, and a picture selects the verdict
    // button that belongs to it.
    const int id = event.GetId();
    const cGuiHelper helper;
    if (id == XRCID("ID_TESTCUT")) {
        auto* wizard = dynamic_cast<dlg_setbladeoffset*>(wxWindow::FindWindowById(XRCID("ID_DLG_SETBLADEOFFSET")));
        if (const auto offset = wizard ? wizard->takenOffset() : std::nullopt)
            cutTestPattern(*offset);
        return;
    }
    const char* verdict = id == XRCID("ID_PIC1")   ? "ID_LOW"
                          : id == XRCID("ID_PIC2") ? "ID_PERFECT"
                          : id == XRCID("ID_PIC3") ? "ID_HIGH"
                                                   : nullptr;
    // The dialog helper sets radio buttons from a whole number.
    if (verdict)
        helper.set(XRCID(verdict), wxAny(1L), WRITE_INDEX, false);
}

// Each list needs at least one point before kEnd, since the first is used for moveTo without a
// test. The end marker is compared before scaling, so the exact comparison holds. The same path
// object serves the three figures and is cleared after each.
tvList<cPath> WizardPage3::testPattern()
{
    tvList<cPath> paths;
    cPath path;
    const auto add = [&](const tvPoint* points, double scale) {
        path.moveTo(points[0].x / scale, points[0].y / scale);
        for (const tvPoint* p = points + 1; p->x != kEnd.x || p->y != kEnd.y; ++p)
            path.lineTo(p->x / scale, p->y / scale);
        path.setStroke(CMYK_color(0, 0, 0, 0, true, false));
        path.calculateRange();
        path.setStatus(PathActive | PathSelected);
        paths.push_back(path);
        path.clear();
    };
    add(kInnerSquare, kPlotUnitsPerMm);
    add(kCircle, kPlotUnitsPerMm);
    add(kOuterSquare, 1.0);
    return paths;
}

// The typed offset is set on the job directly, because nothing has been stored yet. The over-cut
// uses the same 0.25 mm addition as saveOffset, so the test shows the pair of values that a
// "perfect" verdict would store.
void WizardPage3::cutTestPattern(double offset)
{
    auto* wizard = dynamic_cast<dlg_setbladeoffset*>(wxWindow::FindWindowById(XRCID("ID_DLG_SETBLADEOFFSET")));
    if (!wizard)
        return;
    wxBusyCursor busy;
    cCut job(wizard->getDocument());
    // The pattern reaches the cutter as drawn, whatever the view settings.
    job.useMatrix(false);
    job.setPaths(testPattern());
    job.setBladeOffset(offset);
    job.setPathOverlap(offset + kOverCutBeyondOffset);
    job.setWeedFrame(false);
    job.setOrigin(1.0, 1.0);
    // Cancel of the wait for a network cutter ends the test untold.
    if (!connectCutter(wizard, wizard->getDocument(), *job.getDriver()))
        return;
    job.cutWithProgress();
}

} // namespace trv::dialogs
