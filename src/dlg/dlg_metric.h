#pragma once
// trv::dialogs::dlg_metric: scales the whole design from a measurement. The
// user has picked a rectangle in the work area (the document's selection
// size); the dialog shows its measured width and height and takes the size
// the measured feature really has: as lengths, as a percentage of the
// measured width, or as the design width in percent of the frame width. OK
// scales the design by new size / measured size on each axis and ends with
// 1; cancel ends with 0 and touches nothing.
//
// The four editable fields link to each other as the user types: the
// percentages always follow the new width, and while the document's tool
// mode A has the completed-selection bit (0x800) the new width and height
// keep the measured proportion. Every write to a field raises its text
// event at once, so the handlers re-enter; the update guard (one bit per
// field whose handler runs) keeps a field from being rewritten while the
// user types into it and ends the recursion. A derived value whose divisor
// reads 0 is not written, so no field ever shows a value that is not finite.
//
// OK with a new width or height that reads 0 (an empty field) keeps the
// dialog open with the focus on that field: the document refuses a size of
// 0, and the dialog must not end as if it had scaled.
//
// Lengths are millimetres inside; the fields show the display unit.
// One dialog of this class at a time (the text fields reach their dialog
// through the class-wide current dialog); main thread only.

#include "dlg/dlg_values.h"
#include "model/point.h"

#include <cstdint>

#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_metric : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_MEASURED_HEIGHT = 3101;
    static constexpr int ID_MEASURED_WIDTH = 3102;
    static constexpr int ID_PERCENT = 3103;
    static constexpr int ID_FRAME_PERCENT = 3104;
    static constexpr int ID_NEW_HEIGHT = 3105;
    static constexpr int ID_NEW_WIDTH = 3106;
    static constexpr int ID_HELP = 3107;

    // The tool-mode A bit of a completed selection in the work area.
    static constexpr std::uint64_t kSelectionDone = 0x800;

    // A text field that hands its text events to the current dialog.
    class MetricTextCtrl : public wxTextCtrl {
    public:
        MetricTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                       const wxValidator& validator = wxDefaultValidator,
                       const wxString& name = wxASCII_STR(wxTextCtrlNameStr));

        void OnText(wxCommandEvent& event);

    private:
        wxDECLARE_EVENT_TABLE();
    };

    // doc is not owned and outlives the dialog.
    dlg_metric(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
               long style, cTrelvic* doc);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

private:
    // Update guard bits: the handler of that field is running.
    enum Guard : long {
        GUARD_NEW_HEIGHT = 1,
        GUARD_NEW_WIDTH = 2,
        GUARD_PERCENT = 4,
        GUARD_FRAME_PERCENT = 8,
    };

    void CreateControls();
    void initValues();
    // The dispatcher of the fields' text events; returns false for an id it
    // does not handle.
    bool onFieldChanged(int id);
    void updateFromSize(int id);
    void linkSizes(int id);
    void updateFromPercent();
    void updateFromFramePercent();
    // Scales the design; false (and the focus on the field) when a new size
    // reads 0 or the document refuses it.
    bool applyScale();
    void OnButton(wxCommandEvent& event);

    static bool guarded(long bits) { return (updateGuard & bits) != 0; }

    cTrelvic* document;
    // abs(frame width / image width) when the values were filled in.
    double frameRatio = 0.0;
    // The new sizes as filled in: OK with them left alone scales nothing.
    ShownLengths lengths;
    // Frame range extents (signed, mm); only x is read.
    tvPoint frameSize;
    int percentSource = 0;
    int framePercentSource = 0;

    static dlg_metric* currentDialog;
    static long updateGuard;

    wxDECLARE_CLASS(dlg_metric);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv
