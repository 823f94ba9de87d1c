#pragma once
// trv::dialogs::dlg_jog: the modal jog dialog, which moves the cutter head
// through a driver that the caller has opened and keeps the head position in
// millimetres.
//
// For now the dialog is a plain form: two length fields (x, y in the display
// unit) whose entry moves the head, the instruction text, and a line saying
// that jogging with the arrow buttons is not available yet. OK ends with 1,
// Cancel, Escape and the close box with 0. The help page is only
// remembered.
//
// Main thread only. The document and the driver are not owned; both outlive
// the dialog.

#include "model/point.h"

#include <wx/dialog.h>

class WXDLLIMPEXP_FWD_CORE wxStaticText;

namespace trv {

class cDriver;
class cTrelvic;
class tvSpinCtrlDouble;

namespace dialogs {

class dlg_jog : public wxDialog {
public:
    // Text numbers of the dialog's own lines.
    static constexpr long TEXT_ARROWS_NOT_AVAILABLE = 1001;
    static constexpr long TEXT_POSITION_X = 1002;
    static constexpr long TEXT_POSITION_Y = 1003;

    dlg_jog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
            long style, cTrelvic* doc, cDriver* driver);

    // The head position (mm) as the fields hold it.
    tvPoint getPosition() const;
    double getPositionX() const { return getPosition().x; }
    double getPositionY() const { return getPosition().y; }
    // Shows the position (mm) and moves the head there (tool up).
    void setPosition(double x, double y);
    void setInfoText(const wxString& text);
    // Remembers the inline help page; an empty page means no help.
    void setHelpPage(const wxString& page) { helpPage = page; }
    wxString getHelpPage() const { return helpPage; }

private:
    void OnFieldEntered(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    cTrelvic* document;
    cDriver* driver;
    tvSpinCtrlDouble* fieldX = nullptr;
    tvSpinCtrlDouble* fieldY = nullptr;
    wxStaticText* info = nullptr;
    wxString helpPage;

    wxDECLARE_CLASS(dlg_jog);
};

} // namespace dialogs
} // namespace trv
