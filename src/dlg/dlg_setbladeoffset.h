#pragma once
// trv::dialogs::dlg_setbladeoffset: the blade-offset wizard. The user picks a
// blade preset or types the offset (page 2), cuts a small test pattern with
// it and says which of three pictures the cut looks like (page 3): offset
// too small, right, too large. Only "right" stores the offset, as
// KnifeCompValue, together with the over-cut PathOverlap = offset + 0.25 mm,
// in config.xml; every later cutting job reads both keys. Too small or too
// large leads back to page 2 for another offset.
//
// Pages and controls come from the layout gui/dlg_setbladeoffset.xrc of
// res.pkg; the wizard finds its controls by their layout names (XRCID) among
// all windows of the program. A layout that cannot be loaded leaves a wizard
// without pages (logged) whose run returns false at once; a control the
// layout lacks is skipped (a missing verdict counts as not chosen).
//
// The offset lives only in the field ID_OFFSET, shown in the display unit and
// read in millimetres through the dialog helper, until it is stored. Cancel
// and Back never store anything.
//
// Main thread only: the test cut runs synchronously in the button handler
// through a fresh cutting job whose point transformation is off, so the
// pattern reaches the cutter as drawn whatever the view settings are. Port
// errors are told by the job (text 33); the wizard stays on page 3.

#include "model/list.h"
#include "model/path.h"

#include <wx/wizard.h>

#include <optional>

#include <array>

namespace trv {

class cTrelvic;

namespace dialogs {

// The blade presets of the choice ID_PRESET, by index, in millimetres.
inline constexpr std::array<double, 6> kBladePresets = {0.5, 0.4, 0.3, 0.23, 0.25, 0.1};

// What the user said of the test cut. The first rule that matches wins: low,
// then high, then perfect; none of the three is no verdict.
enum class BladeVerdict { none, low, high, perfect };
BladeVerdict bladeVerdict(bool low, bool perfect, bool high);

class dlg_setbladeoffset : public wxWizard {
public:
    // For the toolkit's class information only.
    dlg_setbladeoffset() = default;
    // doc is not owned and outlives the wizard. The layout gives the wizard
    // its id and geometry: id and pos are not used.
    dlg_setbladeoffset(wxWindow* parent, wxWindowID id, const wxPoint& pos, cTrelvic* doc);

    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos);
    // Loads the layout and writes the translated labels.
    void CreateControls();

    // Runs the wizard modally from its first page; true when the user
    // finished it, false when cancelled or when there is no page.
    bool run();

    cTrelvic* getDocument() const { return document; }
    // The offset (mm) in the offset field when a job cuts with it; nothing,
    // the user told why, when the field holds no number or one no job takes.
    std::optional<double> takenOffset() const;

private:
    void OnBeforePageChanged(wxWizardEvent& event);
    // Writes PathOverlap = mm + 0.25 and KnifeCompValue = mm into
    // config.xml; false (the user told) when the file cannot be written.
    bool saveOffset(double mm);
    // Whether a job cuts with mm; when not, the user is told why.
    bool acceptsOffset(double mm) const;

    cTrelvic* document = nullptr;

    wxDECLARE_DYNAMIC_CLASS(dlg_setbladeoffset);
    wxDECLARE_EVENT_TABLE();
};

// Page 2: the blade preset and the offset field.
class WizardPage2 : public wxWizardPageSimple {
public:
    void OnPresetSelected(wxCommandEvent& event);

private:
    wxDECLARE_DYNAMIC_CLASS(WizardPage2);
    wxDECLARE_EVENT_TABLE();
};

// Page 3: the test cut and the verdict.
class WizardPage3 : public wxWizardPageSimple {
public:
    void OnButton(wxCommandEvent& event);
    // Cuts the test pattern with that blade offset (mm) on the cutter of
    // config.xml; nothing without the wizard window.
    void cutTestPattern(double offset);

    // The test pattern in millimetres: an inner square of 19.425 mm, a
    // 40-segment circle of radius 19.125 mm and an outer square of 50 mm
    // about (145.5, 91.875), each closed, stroked and marked as selected in
    // the active colour, so that the job cuts them as one object tile.
    static tvList<cPath> testPattern();

private:
    wxDECLARE_DYNAMIC_CLASS(WizardPage3);
    wxDECLARE_EVENT_TABLE();
};

// Page 4: the closing text.
class WizardPage4 : public wxWizardPageSimple {
private:
    wxDECLARE_DYNAMIC_CLASS(WizardPage4);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv
