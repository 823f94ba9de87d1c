#pragma once
// Control values by window id: how numbers, lengths, percentages, texts,
// selections and switches travel between the program's values and its
// controls. The document object (main frame, side panel, dialogs) and every
// build of the dialog helper (main program, spooler, plug-ins) use these
// functions; ControlOwner selects the differences between them.
//
// A control is found with the toolkit's search by id over every open
// top-level window and its children: top-level windows in the order of their
// creation, each searched depth first, the first match wins. Its kind is
// decided by its class (subclasses count as their base kind), in this order:
// text field, spin control, real-number spin control (trv::tvUnitSpinCtrl;
// a plain wxSpinCtrlDouble is read and written by its numeric value), combo
// box, choice, list box (single selection, read and written as a choice;
// an index or text it lacks leaves no entry selected), check box, tool bar, radio button, slider, directory picker,
// button, static text, collapsible pane. (wxComboBox derives from wxChoice
// in this toolkit, so it is tested before the choice.)
//
// Values travel as wxAny: integers (int or long: one type for the toolkit),
// double, bool and wxString. Lengths are millimetres; "converted" means that
// get turns the shown display-unit value into millimetres and set turns
// millimetres into the display unit, and happens only when asked. A
// converted read takes a length typed with its unit in that unit ("10 cm"
// is 100 mm, "100mm" in an inch field 100 mm), except in the spooler.
//
// Writing a trv::tvUnitSpinCtrl rounds the value to the decimals and (except
// in the spooler) also sets the control's unit suffix and its digits to the
// unit's decimals, also when no conversion was asked; reading takes the
// number of its shown text, which may have been typed and not yet
// committed, and its held value when the text holds none.
//
// Failure behaviour: no control with the id: get yields the integer 0, set
// does nothing. A code the kind does not know: get yields an empty wxAny,
// set writes nothing. A value of another type than the kind and code name is
// a programming error: a toolkit assertion, and nothing is written. Reading
// never yields a non-finite number.
//
// Main thread only.

#include <wx/any.h>
#include <wx/string.h>

#include <functional>

class WXDLLIMPEXP_FWD_CORE wxWindow;

namespace trv {

// Read codes: the `type` argument of get. Not the write codes.
enum ReadCode : int {
    READ_SWITCH = 0,   // text: real number; choice and combo box: selected index
    READ_WHOLE = 1,    // text: whole number (long); lists: selected item's text as int
    READ_WHOLE_LONG = 2, // text: real number; lists: selected item's text as long
    READ_REAL = 3,     // text: real number or length
    READ_TEXT = 4,     // text: the text; lists: the selected or typed text
    READ_POSITION = 5, // text: real number; lists: selected index (-1: none)
    READ_PERCENT = 6,  // text: percentage, never converted
};

// Write codes: the `type` argument of set.
enum WriteCode : int {
    WRITE_INDEX = 0,   // text: as WRITE_LENGTH; choice and combo box: select the index (int)
    WRITE_TEXT = 1,    // text: the text (wxString); choice: select that item; combo: its edit text
    WRITE_WHOLE = 2,   // text: the whole number (int)
    WRITE_LENGTH = 3,  // text: a length (double) with decimals and unit
    WRITE_PERCENT = 4, // text: a percentage (double) with decimals and " %"
};

// Whose rules apply.
enum class ControlOwner {
    Document,      // the document object of the main program
    Helper,        // the dialog helper of the main program
    SpoolerHelper, // the dialog helper of the spooler
    PluginHelper,  // the dialog helper of the cutter-driver plug-ins
};

struct ControlRules {
    ControlOwner owner = ControlOwner::Document;
    // Display unit (trv::MetricsType) for conversions; the spooler's helper
    // never converts.
    int metricsType = 0;
    // Decimals of written lengths and percentages: 2, 3 or 4.
    int decimals = 2;
    // The unit written after lengths and set on (and removed from the text
    // of) real-number spin controls: "mm", "cm", the inch sign (document) or
    // "inch" (helpers).
    wxString unitSuffix = wxS("mm");
    // Static-text labels by text number (the helpers of the main program and
    // the plug-ins); may be empty otherwise.
    std::function<wxString(long)> translate;
};

// The window with that id (see above); null when there is none.
wxWindow* findControl(long id);

// While it lives, lookups by id search first (itself and its children,
// depth first) before all other windows, so that a dialog or panel reads
// its own controls although an older window holds the same ids (the cut
// dialog beneath the path attributes dialog). Guards may nest; the one made
// last is searched first. A null window changes nothing.
class ControlSearchFirst {
public:
    explicit ControlSearchFirst(wxWindow* first);
    ~ControlSearchFirst();
    ControlSearchFirst(const ControlSearchFirst&) = delete;
    ControlSearchFirst& operator=(const ControlSearchFirst&) = delete;

private:
    wxWindow* window;
};

wxAny getControlValue(long id, int readCode, bool convert, const ControlRules& rules);
void setControlValue(long id, const wxAny& value, int writeCode, bool convert, const ControlRules& rules);
// The same for a window at hand (null: as a missing id).
wxAny getControlValue(wxWindow* control, int readCode, bool convert, const ControlRules& rules);
void setControlValue(wxWindow* control, const wxAny& value, int writeCode, bool convert, const ControlRules& rules);

// Enable or Show on the window with that id; nothing when there is none.
// Showing does not lay the parent out again.
void enableControl(long id, bool on);
void showControl(long id, bool on);
// True when a window with that id exists and is enabled (its parents too).
bool isControlEnabled(long id);

} // namespace trv
