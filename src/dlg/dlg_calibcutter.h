#pragma once
// trv::dialogs::dlg_calibcutter: calibrates the cutter's step size. The
// cutter of config.xml cuts a test rectangle of the typed size, the user
// measures it with a ruler and types the measured lengths, and OK stores
// XResolution / YResolution = measured / cut x the driver definition's own
// resolution (never an earlier calibration, so calibrating again does not
// build on the last result), together with the four Calibration* keys;
// with the four lengths left alone it stores nothing.
// Every driver made afterwards converts with the stored values.
//
// The test rectangle is always cut with the definition's resolution; each
// test cut opens and closes the port and the dialog stays open. A port that
// fails during the cut is told once the cut has ended.
//
// OK refuses lengths that would store an undefined resolution (a cut or
// measured length that is not a positive finite number): it tells the user,
// writes nothing and stays open. A config.xml that cannot be written is told
// too and the dialog stays open; the file on disk is left whole. Cancel ends
// with 0 and writes nothing.
//
// Lengths are millimetres inside; the fields show the display unit.
// Main thread only; the test cut writes synchronously in the button handler.

#include "dlg/dlg_values.h"
#include "document/document_driver_owner.h"
#include "model/point.h"

#include <wx/dialog.h>

#include <memory>

namespace trv {

class cDriver;
class cTrelvic;

namespace dialogs {

class dlg_calibcutter : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_CUT_Y = 2101;
    static constexpr int ID_CUT_X = 2102;
    static constexpr int ID_TEST_CUT = 2103;
    static constexpr int ID_MEASURED_Y = 2104;
    static constexpr int ID_MEASURED_X = 2105;
    static constexpr int ID_OK = 2106;
    static constexpr int ID_CANCEL = 2107;

    // doc is not owned and outlives the dialog.
    dlg_calibcutter(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                    const wxSize& size, long style, cTrelvic* doc);
    ~dlg_calibcutter() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // The dialog's driver (the cutter of config.xml), for the cutter setup
    // and the tests.
    cDriver& getDriver() { return *driver; }

private:
    void loadSettings();
    void CreateControls();
    void readFields();
    bool isAnyLengthChanged() const;
    void cutTestRectangle();
    // False (the user told, nothing written) when the lengths cannot give a
    // resolution or config.xml cannot be written.
    bool saveSettings();
    void OnButton(wxCommandEvent& event);

    cTrelvic* document;
    cDocumentDriverOwner owner;
    std::unique_ptr<cDriver> driver;
    tvPoint cutSize{500.0, 300.0};
    tvPoint measuredSize{500.0, 300.0};
    // The four lengths as filled in: left alone they keep the stored ones,
    // so that OK without a change computes the stored calibration again.
    ShownLengths lengths{*document};
    double rollBack = 0.0;
    wxString plotterName;
    wxString manufacturer;

    wxDECLARE_CLASS(dlg_calibcutter);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv
