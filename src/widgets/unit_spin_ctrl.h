#pragma once
// trv::tvUnitSpinCtrl: a real-number spin control that shows its unit after
// the number ("12.50 mm", "1.0000 \"", "150.00 %") and reads what the user
// types, with "," or "." as the decimal separator and with or without the
// unit ("12,5", "12.5 mm"). Every dialog uses it for lengths, percentages and
// other real numbers; the control-value functions (get and set by window id)
// read its shown text and write its value and unit.
//
// Value: a finite double within [min, max], held exactly as shown (rounded to
// the digits), in whatever unit the suffix names. Typed text is one number,
// alone or with the suffix after it; where the suffix is a length unit (mm,
// cm, the inch sign, inch) a length typed in another of them is converted
// into it ("10 cm" is 100 in a millimetre field). Typed text is taken over
// (committed) on Enter, when the field loses the focus and before an arrow
// step; any other text ("12abc", "3 ft") is replaced by the held value
// again. Until then getText() holds the typed text and getValue() the last
// committed value.
//
// Events: a change made by the user (committed text, arrow buttons, the Up,
// Down, Page Up and Page Down keys) sends wxEVT_SPINCTRLDOUBLE
// (wxSpinDoubleEvent) with the new value; setValue and the other setters send
// nothing.
//
// Main thread only (a window). It is no wxSpinCtrlDouble and has no class
// information of the toolkit: the host and each plug-in carry their own copy
// of this class, so code recognises it with dynamic_cast.

#include <wx/compositewin.h>
#include <wx/control.h>

#include <optional>

class WXDLLIMPEXP_FWD_CORE wxTextCtrl;
class WXDLLIMPEXP_FWD_CORE wxSpinButton;
class WXDLLIMPEXP_FWD_CORE wxSpinEvent;

namespace trv {

class tvUnitSpinCtrl : public wxCompositeWindow<wxControl> {
public:
    // Two-step creation: Create() must follow.
    tvUnitSpinCtrl() = default;
    // suffix: the unit shown after the number and a blank (empty: none).
    // digits: decimals shown, 0..10. increment: one arrow step (> 0).
    tvUnitSpinCtrl(wxWindow* parent, wxWindowID id, const wxString& suffix = wxString(), double min = 0.0,
                   double max = 100.0, double initial = 0.0, double increment = 1.0, int digits = 2,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                   const wxString& name = wxS("unitSpinCtrl"));
    bool Create(wxWindow* parent, wxWindowID id, const wxString& suffix = wxString(), double min = 0.0,
                double max = 100.0, double initial = 0.0, double increment = 1.0, int digits = 2,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxS("unitSpinCtrl"));

    // The committed value.
    double getValue() const { return value; }
    // Clamps to [min, max], rounds to the digits and shows the result. A
    // non-finite value is refused: false, nothing changes.
    bool setValue(double newValue);

    // Ignored unless both are finite and min <= max; the value is clamped
    // into the new range.
    void setRange(double newMin, double newMax);
    double getMin() const { return minimum; }
    double getMax() const { return maximum; }
    // Ignored unless finite and > 0.
    void setIncrement(double step);
    double getIncrement() const { return increment; }
    // A typed value above the maximum is held as typed instead of lowered
    // to it (the arrows and setValue still stop at the maximum): for a
    // field whose dialog refuses such a value when it takes it over and
    // tells the user why, rather than going on with one never shown.
    void setHoldsTypedAboveMax(bool hold) { holdsTypedAboveMax = hold; }
    // Clamped to 0..10; the value is rounded again.
    void setDigits(int count);
    int getDigits() const { return digits; }
    void setSuffix(const wxString& unit);
    wxString getSuffix() const { return suffix; }

    // What the field shows now: the formatted value, or text the user typed
    // and has not committed yet.
    wxString getText() const;
    // The text the control shows for a value: the number with the digits,
    // a blank and the suffix ("12.50 mm"); "." is the decimal point.
    wxString formatValue(double v) const;
    // The number that a typed text stands for in the suffix's unit (see
    // Value above); nothing when it is no such number.
    std::optional<double> parseText(const wxString& text) const;

    // Takes over the typed text now (as Enter does). True when the value
    // changed; the change event is sent then.
    bool commitText();

    // The parts, for tests and for callers that set tool tips or validators.
    wxTextCtrl* getTextCtrl() const { return text; }
    wxSpinButton* getSpinButton() const { return spin; }

    bool AcceptsFocus() const override { return false; }
    void SetFocus() override;

protected:
    wxSize DoGetBestSize() const override;

private:
    wxWindowList GetCompositeWindowParts() const override;

    double clampAndRound(double v) const;
    // A typed value as the field holds it.
    double typedValue(double v) const;
    void showValue();
    // Commits the typed text, then moves by steps increments; sends the
    // change event when the value changed.
    void step(int steps);
    void sendChange();

    void onSize(wxSizeEvent& event);
    void onTextEnter(wxCommandEvent& event);
    void onTextKillFocus(wxFocusEvent& event);
    void onTextKey(wxKeyEvent& event);
    void onSpin(wxSpinEvent& event);

    wxTextCtrl* text = nullptr;
    wxSpinButton* spin = nullptr;
    wxString suffix;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 100.0;
    double increment = 1.0;
    int digits = 2;
    bool holdsTypedAboveMax = false;
};

} // namespace trv
