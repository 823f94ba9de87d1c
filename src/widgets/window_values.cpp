#include "widgets/window_values.h"

#include "document/metrics_type.h"
#include "widgets/number_text.h"
#include "widgets/unit_spin_ctrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/collpane.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/window.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

namespace trv {

namespace {

template <class T>
T* kindOf(wxWindow* w)
{
    return w->IsKindOf(wxCLASSINFO(T)) ? static_cast<T*>(w) : nullptr;
}

bool isSpooler(const ControlRules& r)
{
    return r.owner == ControlOwner::SpoolerHelper;
}

bool isHelper(const ControlRules& r)
{
    return r.owner != ControlOwner::Document;
}

// The spooler's helper writes every number with two decimals.
int decimalsOf(const ControlRules& r)
{
    return isSpooler(r) ? 2 : r.decimals;
}

// --- Value types of set (a wrong type is the caller's programming error) -----

void wrongType(const char* expected)
{
    wxFAIL_MSG(wxString::Format("control value does not hold %s; nothing written", expected));
}

std::optional<long> wholeOf(const wxAny& v)
{
    if (v.CheckType<long>())
        return v.As<long>();
    wrongType("a whole number");
    return std::nullopt;
}

std::optional<int> intOf(const wxAny& v)
{
    const auto whole = wholeOf(v);
    if (!whole)
        return std::nullopt;
    return static_cast<int>(*whole);
}

std::optional<double> realOf(const wxAny& v)
{
    if (v.CheckType<double>())
        return v.As<double>();
    wrongType("a double");
    return std::nullopt;
}

std::optional<bool> flagOf(const wxAny& v)
{
    if (v.CheckType<bool>())
        return v.As<bool>();
    wrongType("a bool");
    return std::nullopt;
}

std::optional<wxString> textOf(const wxAny& v)
{
    if (v.CheckType<wxString>() || v.CheckType<const char*>() || v.CheckType<const wchar_t*>())
        return v.As<wxString>();
    wrongType("a text");
    return std::nullopt;
}

// --- Numbers --------------------------------------------------------------------

// Millimetres from the display unit when asked; 0.0 when the product is no
// longer a finite number.
double fromUnit(double shown, bool convert, const ControlRules& r)
{
    if (!convert || isSpooler(r))
        return shown;
    const double mm = shown * metricsFactor(r.metricsType);
    return std::isfinite(mm) ? mm : 0.0;
}

double toUnit(double mm, bool convert, const ControlRules& r)
{
    if (!convert || isSpooler(r))
        return mm;
    return mm / metricsFactor(r.metricsType);
}

// value rounded to the decimals the way it is shown; itself when it cannot
// be shown as a number.
std::optional<double> rounded(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return readLeadingNumber(formatFixed(value, decimals), DecimalMark::PointOnly);
}

// A list item's text read as a whole number; 0 for a text without one.
long itemNumber(const wxString& text)
{
    return readLeadingInteger(text).value_or(0);
}

int itemNumberAsInt(const wxString& text)
{
    const long n = itemNumber(text);
    return n >= INT_MIN && n <= INT_MAX ? static_cast<int>(n) : 0;
}

// Choice and combo box: read codes 0 and 5 give the index, 1 and 2 the
// selected text as a number, 4 the given text.
wxAny readList(int readCode, int selection, const wxString& selected, const wxString& text)
{
    switch (readCode) {
    case READ_SWITCH:
    case READ_POSITION: return wxAny(selection);
    case READ_WHOLE: return wxAny(itemNumberAsInt(selected));
    case READ_WHOLE_LONG: return wxAny(itemNumber(selected));
    case READ_TEXT: return wxAny(text);
    default: return wxAny();
    }
}

// An index from outside the program (a settings file) may no longer exist:
// the selection is then left as it is rather than tripping the toolkit.
void selectIndex(wxItemContainer& list, const wxAny& value)
{
    const auto index = intOf(value);
    if (index && (*index == wxNOT_FOUND || (*index >= 0 && static_cast<unsigned>(*index) < list.GetCount())))
        list.SetSelection(*index);
}

// --- Reading by kind ---------------------------------------------------------------

wxAny readText(wxTextCtrl& field, int readCode, bool convert, const ControlRules& r)
{
    const wxString text = field.GetValue();
    if (readCode == READ_TEXT)
        return wxAny(text);
    if (readCode == READ_WHOLE)
        return wxAny(readLeadingInteger(text).value_or(0L));
    // A length is read in the unit typed after it ("10 cm", "100mm" in an
    // inch field), never as the number alone in the display unit.
    if (convert && !isSpooler(r) && readCode != READ_PERCENT)
        if (const auto mm = readTypedLength(text, metricsFactor(r.metricsType)))
            return wxAny(*mm);
    // Empty, no number, "nan", "inf" and numbers beyond a double all read as
    // 0.0: a field never hands a non-finite number to the program.
    const DecimalMark mark = isSpooler(r) ? DecimalMark::PointOnly : DecimalMark::PointOrComma;
    const double shown = readLeadingNumber(text, mark).value_or(0.0);
    if (readCode == READ_PERCENT)
        return wxAny(shown);
    return wxAny(fromUnit(shown, convert, r));
}

wxAny readUnitSpin(tvUnitSpinCtrl& spin, bool convert, const ControlRules& r)
{
    if (isSpooler(r))
        return wxAny(spin.getValue());
    // The shown text, so that a typed but not yet committed number counts,
    // in the unit typed after it; without a length in it the held value
    // stands. A number in the shown unit is taken as it is, so that an
    // unconverted read gives back exactly what the control shows.
    const wxString typed = spin.getText();
    if (const auto shown = readTypedNumber(typed, {r.unitSuffix}))
        return wxAny(fromUnit(*shown, convert, r));
    const double unit = metricsFactor(r.metricsType);
    if (const auto mm = readTypedLength(typed, unit))
        return wxAny(convert ? *mm : *mm / unit);
    return wxAny(fromUnit(spin.getValue(), convert, r));
}

} // namespace

namespace {
// The windows of the live ControlSearchFirst guards, oldest first.
std::vector<wxWindow*>& searchFirstWindows()
{
    static std::vector<wxWindow*> windows;
    return windows;
}
} // namespace

ControlSearchFirst::ControlSearchFirst(wxWindow* first) : window(first)
{
    if (window)
        searchFirstWindows().push_back(window);
}

ControlSearchFirst::~ControlSearchFirst()
{
    if (!window)
        return;
    auto& windows = searchFirstWindows();
    // Guards normally end in reverse order; any order is tolerated.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it == window) {
            windows.erase(std::next(it).base());
            break;
        }
}

wxWindow* findControl(long id)
{
    const auto& windows = searchFirstWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (wxWindow* found = (*it)->FindWindow(id))
            return found;
    return wxWindow::FindWindowById(id, nullptr);
}

wxAny getControlValue(long id, int readCode, bool convert, const ControlRules& rules)
{
    return getControlValue(findControl(id), readCode, convert, rules);
}

void setControlValue(long id, const wxAny& value, int writeCode, bool convert, const ControlRules& rules)
{
    setControlValue(findControl(id), value, writeCode, convert, rules);
}

wxAny getControlValue(wxWindow* w, int readCode, bool convert, const ControlRules& r)
{
    if (!w)
        return wxAny(0);
    const bool helper = isHelper(r);

    if (auto* field = kindOf<wxTextCtrl>(w))
        return readText(*field, readCode, convert, r);
    if (auto* spin = kindOf<wxSpinCtrl>(w))
        return wxAny(spin->GetValue());
    if (auto* unitSpin = dynamic_cast<tvUnitSpinCtrl*>(w))
        return readUnitSpin(*unitSpin, convert, r);
    if (auto* realSpin = kindOf<wxSpinCtrlDouble>(w))
        return wxAny(fromUnit(realSpin->GetValue(), convert, r));
    if (auto* combo = kindOf<wxComboBox>(w)) {
        // Only the document and the plug-ins' helper read combo boxes.
        if (r.owner != ControlOwner::Document && r.owner != ControlOwner::PluginHelper)
            return wxAny();
        return readList(readCode, combo->GetSelection(), combo->GetStringSelection(), combo->GetValue());
    }
    if (auto* choice = kindOf<wxChoice>(w))
        return readList(readCode, choice->GetSelection(), choice->GetStringSelection(), choice->GetStringSelection());
    if (auto* list = kindOf<wxListBox>(w))
        return readList(readCode, list->GetSelection(), list->GetStringSelection(), list->GetStringSelection());
    if (auto* check = kindOf<wxCheckBox>(w))
        return wxAny(check->IsChecked());
    if (auto* bar = kindOf<wxToolBar>(w))
        return helper ? wxAny() : wxAny(bar->GetToolState(bar->GetId()));
    if (auto* radio = kindOf<wxRadioButton>(w))
        return wxAny(radio->GetValue());
    if (auto* slider = kindOf<wxSlider>(w))
        return wxAny(slider->GetValue());
    if (auto* picker = kindOf<wxDirPickerCtrl>(w)) {
        if (helper || !picker->GetTextCtrl())
            return wxAny();
        return wxAny(picker->GetTextCtrl()->GetValue());
    }
    if (auto* pane = dynamic_cast<wxCollapsiblePaneBase*>(w)) {
        if (r.owner == ControlOwner::Helper || r.owner == ControlOwner::PluginHelper)
            return wxAny(pane->IsCollapsed());
        return wxAny();
    }
    return wxAny();
}

void setControlValue(wxWindow* w, const wxAny& value, int writeCode, bool convert, const ControlRules& r)
{
    if (!w)
        return;
    const bool helper = isHelper(r);
    const bool spooler = isSpooler(r);
    const int decimals = decimalsOf(r);

    if (auto* field = kindOf<wxTextCtrl>(w)) {
        wxString text;
        switch (writeCode) {
        case WRITE_TEXT: {
            const auto given = textOf(value);
            if (!given)
                return;
            // The helpers' callers pass "null" for "no text".
            text = helper && *given == wxS("null") ? wxString() : *given;
            break;
        }
        case WRITE_WHOLE: {
            const auto whole = intOf(value);
            if (!whole)
                return;
            text = wxString::Format("%d", *whole);
            break;
        }
        case WRITE_PERCENT: {
            const auto percent = realOf(value);
            if (!percent)
                return;
            text = formatFixed(*percent, decimals);
            if (!spooler)
                text << wxS(" %");
            break;
        }
        default: {
            const auto length = realOf(value);
            if (!length)
                return;
            text = formatFixed(toUnit(*length, convert, r), decimals);
            // Only the document writes the unit into a text field.
            if (!helper)
                text << wxS(' ') << r.unitSuffix;
            break;
        }
        }
        // SetValue: the dialog hears the change as if it had been typed.
        field->SetValue(text);
        return;
    }
    if (auto* spin = kindOf<wxSpinCtrl>(w)) {
        if (const auto whole = intOf(value))
            spin->SetValue(*whole);
        return;
    }
    if (auto* unitSpin = dynamic_cast<tvUnitSpinCtrl*>(w)) {
        const auto length = realOf(value);
        if (!length)
            return;
        const auto shown = rounded(toUnit(*length, convert, r), decimals);
        if (!shown)
            return; // not a finite number: the control keeps its value
        // The unit goes with its decimals: fewer digits than the value was
        // rounded to would round it again and lose what was written.
        if (!spooler) {
            unitSpin->setSuffix(r.unitSuffix);
            unitSpin->setDigits(decimals);
        }
        unitSpin->setValue(*shown);
        return;
    }
    if (auto* realSpin = kindOf<wxSpinCtrlDouble>(w)) {
        const auto length = realOf(value);
        if (!length)
            return;
        if (const auto shown = rounded(toUnit(*length, convert, r), decimals))
            realSpin->SetValue(*shown);
        return;
    }
    if (auto* combo = kindOf<wxComboBox>(w)) {
        if (r.owner != ControlOwner::Document && r.owner != ControlOwner::PluginHelper)
            return;
        if (writeCode == WRITE_INDEX) {
            selectIndex(*combo, value);
        } else if (writeCode == WRITE_TEXT) {
            if (const auto text = textOf(value))
                combo->SetValue(*text);
        }
        return;
    }
    if (auto* choice = kindOf<wxChoice>(w)) {
        if (writeCode == WRITE_INDEX) {
            selectIndex(*choice, value);
        } else if (writeCode == WRITE_TEXT) {
            if (const auto text = textOf(value))
                choice->SetStringSelection(*text);
        }
        return;
    }
    if (auto* list = kindOf<wxListBox>(w)) {
        // A single-selection list: an index or a text the list lacks leaves
        // no entry selected.
        if (writeCode == WRITE_INDEX) {
            const auto index = intOf(value);
            if (index && *index >= 0 && static_cast<unsigned>(*index) < list->GetCount())
                list->SetSelection(*index);
            else if (index)
                list->SetSelection(wxNOT_FOUND);
        } else if (writeCode == WRITE_TEXT) {
            if (const auto text = textOf(value)) {
                const int found = list->FindString(*text, true);
                list->SetSelection(found);
            }
        }
        return;
    }
    if (auto* check = kindOf<wxCheckBox>(w)) {
        if (r.owner == ControlOwner::Helper && writeCode == WRITE_TEXT) {
            if (const auto label = textOf(value))
                check->SetLabel(*label);
        } else if (const auto on = flagOf(value)) {
            check->SetValue(*on);
        }
        return;
    }
    if (auto* bar = kindOf<wxToolBar>(w)) {
        if (!helper) {
            if (const auto on = flagOf(value))
                bar->ToggleTool(bar->GetId(), *on);
        }
        return;
    }
    if (auto* radio = kindOf<wxRadioButton>(w)) {
        if (helper && !spooler) {
            if (const auto whole = wholeOf(value))
                radio->SetValue(*whole != 0);
        } else if (const auto on = flagOf(value)) {
            radio->SetValue(*on);
        }
        return;
    }
    if (auto* slider = kindOf<wxSlider>(w)) {
        if (const auto whole = intOf(value))
            slider->SetValue(*whole);
        return;
    }
    if (auto* picker = kindOf<wxDirPickerCtrl>(w)) {
        if (!helper && picker->GetTextCtrl()) {
            if (const auto text = textOf(value))
                picker->GetTextCtrl()->SetValue(*text);
        }
        return;
    }
    if (auto* button = kindOf<wxButton>(w)) {
        if (const auto label = textOf(value))
            button->SetLabel(*label);
        return;
    }
    if (auto* label = kindOf<wxStaticText>(w)) {
        if (!helper)
            return;
        if (spooler) {
            if (const auto text = textOf(value))
                label->SetLabel(*text);
        } else if (const auto number = wholeOf(value)) {
            label->SetLabel(r.translate ? r.translate(*number) : wxString(wxS("-")));
        }
        return;
    }
    if (auto* pane = dynamic_cast<wxCollapsiblePaneBase*>(w)) {
        if (!helper)
            return;
        if (spooler) {
            if (const auto text = textOf(value))
                pane->SetLabel(*text);
        } else if (const auto whole = wholeOf(value)) {
            pane->Collapse(*whole != 0);
        }
        return;
    }
}

void enableControl(long id, bool on)
{
    if (wxWindow* w = findControl(id))
        w->Enable(on);
}

void showControl(long id, bool on)
{
    if (wxWindow* w = findControl(id))
        w->Show(on);
}

bool isControlEnabled(long id)
{
    const wxWindow* w = findControl(id);
    return w && w->IsEnabled();
}

} // namespace trv
