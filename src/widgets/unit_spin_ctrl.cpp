/*
 * Pairs a text field with arrow buttons around one held number. Text typed by the user stays in
 * the field until Enter, loss of focus or a step parses it; the result is limited and rounded,
 * stored, and written back with its unit. The setters go through the same rounding and rewriting
 * but stay silent, while commits and steps send one change event if the held number differs
 * afterwards. Create must have built both children before the control is of use.
 */
#include "widgets/unit_spin_ctrl.h"

#include "widgets/number_text.h"

#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

namespace trv {

namespace {
constexpr int kMaxDigits = 10;
// Steps of Page Up and Page Down.
constexpr int kPageSteps = 10;
} // namespace

tvUnitSpinCtrl::tvUnitSpinCtrl(wxWindow* parent, wxWindowID id, const wxString& unit, double min, double max,
                               double initial, double step, int count, const wxPoint& pos, const wxSize& size,
                               long style, const wxString& name)
{
    Create(parent, id, unit, min, max, initial, step, count, pos, size, style, name);
}

bool tvUnitSpinCtrl::Create(wxWindow* parent, wxWindowID id, const wxString& unit, double min, double max,
                            double initial, double step, int count, const wxPoint& pos, const wxSize& size,
                            long style, const wxString& name)
{
    // On failure neither child exists, which is why the other methods test text and spin for null.
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, name))
        return false;

    suffix = unit;
    digits = std::clamp(count, 0, kMaxDigits);
    // A range or step that fails its test is passed over, leaving the defaults of 0 to 100 and 1.
    if (std::isfinite(min) && std::isfinite(max) && min <= max) {
        minimum = min;
        maximum = max;
    }
    if (std::isfinite(step) && step > 0.0)
        increment = step;

    text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    spin = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The button only reports clicks; every step is vetoed, so it stays at 0
    // and never reaches an end of its range.
    spin->SetRange(-0x8000, 0x7fff);
    spin->SetValue(0);

    // Digits and range must be set by now, as both shape the starting value.
    value = clampAndRound(std::isfinite(initial) ? initial : 0.0);
    showValue();

    text->Bind(wxEVT_TEXT_ENTER, &tvUnitSpinCtrl::onTextEnter, this);
    text->Bind(wxEVT_KILL_FOCUS, &tvUnitSpinCtrl::onTextKillFocus, this);
    text->Bind(wxEVT_KEY_DOWN, &tvUnitSpinCtrl::onTextKey, this);
    spin->Bind(wxEVT_SPIN_UP, &tvUnitSpinCtrl::onSpin, this);
    spin->Bind(wxEVT_SPIN_DOWN, &tvUnitSpinCtrl::onSpin, this);
    // Bound before SetInitialSize below, so that the first resize already lays out the children.
    Bind(wxEVT_SIZE, &tvUnitSpinCtrl::onSize, this);

    SetInitialSize(size);
    return true;
}

wxWindowList tvUnitSpinCtrl::GetCompositeWindowParts() const
{
    // The composite base passes fonts, colours and the like on to these parts; it may ask before
    // Create has made them.
    wxWindowList parts;
    if (text)
        parts.push_back(text);
    if (spin)
        parts.push_back(spin);
    return parts;
}

void tvUnitSpinCtrl::SetFocus()
{
    if (text)
        text->SetFocus();
}

wxSize tvUnitSpinCtrl::DoGetBestSize() const
{
    if (!text || !spin)
        return wxControl::DoGetBestSize();
    // Wide enough for the range's longest number with its unit.
    const wxString widest = formatValue(std::fabs(minimum) > std::fabs(maximum) ? minimum : maximum);
    // The bound of larger magnitude is measured: -50 to 20 uses "-50.00 mm". The extra "0" leaves
    // some slack.
    wxSize textSize = text->GetSizeFromTextSize(text->GetTextExtent(widest + wxS("0")).x);
    const wxSize spinSize = spin->GetBestSize();
    return wxSize(textSize.x + spinSize.x, std::max(textSize.y, spinSize.y));
}

void tvUnitSpinCtrl::onSize(wxSizeEvent& event)
{
    if (text && spin) {
        const wxSize all = GetClientSize();
        // The arrows keep their best width and the text takes the rest, down to zero in a very
        // narrow control.
        const int spinWidth = std::min(spin->GetBestSize().x, all.x);
        text->SetSize(0, 0, all.x - spinWidth, all.y);
        spin->SetSize(all.x - spinWidth, 0, spinWidth, all.y);
    }
    event.Skip();
}

// --- Value ----------------------------------------------------------------------

double tvUnitSpinCtrl::clampAndRound(double v) const
{
    // std::clamp needs minimum <= maximum, which Create and setRange ensure.
    v = std::clamp(v, minimum, maximum);
    // Held as shown: the formatted text read back, so that what the user
    // sees is what getValue() gives.
    return readLeadingNumber(formatFixed(v, digits), DecimalMark::PointOnly).value_or(v);
}

double tvUnitSpinCtrl::typedValue(double v) const
{
    // With a maximum of 100 and two digits, a typed 120.456 is held as 120.46 when the flag is
    // set, otherwise as 100.
    if (holdsTypedAboveMax && v > maximum)
        return readLeadingNumber(formatFixed(v, digits), DecimalMark::PointOnly).value_or(v);
    return clampAndRound(v);
}

bool tvUnitSpinCtrl::setValue(double newValue)
{
    if (!std::isfinite(newValue))
        return false;
    value = clampAndRound(newValue);
    showValue();
    return true;
}

void tvUnitSpinCtrl::setRange(double newMin, double newMax)
{
    if (!std::isfinite(newMin) || !std::isfinite(newMax) || newMin > newMax)
        return;
    minimum = newMin;
    maximum = newMax;
    // Also lowers a number that was held above the maximum, and discards text not yet committed.
    value = clampAndRound(value);
    showValue();
    InvalidateBestSize();
}

void tvUnitSpinCtrl::setIncrement(double step)
{
    if (std::isfinite(step) && step > 0.0)
        increment = step;
}

void tvUnitSpinCtrl::setDigits(int count)
{
    digits = std::clamp(count, 0, kMaxDigits);
    // Decimals dropped here are lost: 12.346 cut to two digits stays 12.35 when three are shown
    // again.
    value = clampAndRound(value);
    showValue();
    InvalidateBestSize();
}

void tvUnitSpinCtrl::setSuffix(const wxString& unit)
{
    if (unit == suffix)
        return;
    // Only the label changes; the number is not converted, so 10 mm becomes 10 cm unless the
    // caller sets a new value.
    suffix = unit;
    showValue();
    InvalidateBestSize();
}

wxString tvUnitSpinCtrl::formatValue(double v) const
{
    wxString shown = formatFixed(v, digits);
    if (!suffix.empty())
        shown << wxS(' ') << suffix;
    return shown;
}

std::optional<double> tvUnitSpinCtrl::parseText(const wxString& typed) const
{
    // The whole text is one number ("12abc" is none), alone or with the
    // unit shown; a length field also takes a length in another unit,
    // converted ("10 cm" in a millimetre field is 100).
    if (const auto number = readTypedNumber(typed, {suffix}))
        return number;
    // Goes through millimetres: "25 mm" in a centimetre field is 25 / 10 = 2.5.
    if (const auto unit = millimetresPerUnit(suffix))
        if (const auto mm = readTypedLength(typed, *unit))
            return *mm / *unit;
    return std::nullopt;
}

wxString tvUnitSpinCtrl::getText() const
{
    return text ? text->GetValue() : wxString();
}

void tvUnitSpinCtrl::showValue()
{
    // ChangeValue: the program's own writes raise no text event.
    if (text)
        text->ChangeValue(formatValue(value));
}

bool tvUnitSpinCtrl::commitText()
{
    const std::optional<double> typed = parseText(getText());
    const double before = value;
    if (typed)
        value = typedValue(*typed);
    // Also for text without a number: the field shows the held value again.
    showValue();
    // Exact comparison works because an unchanged number rounds to the same double, so losing the
    // focus after Enter sends no second event.
    if (value == before)
        return false;
    sendChange();
    return true;
}

void tvUnitSpinCtrl::step(int steps)
{
    // Taken before the typed text is read, so typing and stepping give one event: held 5, typed 7,
    // one step up sends 8.
    const double before = value;
    const std::optional<double> typed = parseText(getText());
    // Limited before the step is added: with a maximum of 100 and a step of 1, a typed 120 goes to
    // 90 on Page Down.
    if (typed)
        value = clampAndRound(*typed);
    value = clampAndRound(value + steps * increment);
    showValue();
    if (value != before)
        sendChange();
}

void tvUnitSpinCtrl::sendChange()
{
    wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, GetId(), value);
    // The event comes from this control, not its children, and handlers run before the call
    // returns, so value must already be final.
    event.SetEventObject(this);
    HandleWindowEvent(event);
}

// --- Events -------------------------------------------------------------------

void tvUnitSpinCtrl::onTextEnter(wxCommandEvent& event)
{
    commitText();
    // Let the dialog see Enter too (its default button).
    event.Skip();
}

void tvUnitSpinCtrl::onTextKillFocus(wxFocusEvent& event)
{
    commitText();
    event.Skip();
}

void tvUnitSpinCtrl::onTextKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    // Step keys are not skipped, which keeps the text field from also acting on them.
    case WXK_UP: step(1); return;
    case WXK_DOWN: step(-1); return;
    case WXK_PAGEUP: step(kPageSteps); return;
    case WXK_PAGEDOWN: step(-kPageSteps); return;
    default: event.Skip();
    }
}

void tvUnitSpinCtrl::onSpin(wxSpinEvent& event)
{
    step(event.GetEventType() == wxEVT_SPIN_UP ? 1 : -1);
    // Refuses only the button's own move; the number has already been stepped.
    event.Veto();
}

} // namespace trv
