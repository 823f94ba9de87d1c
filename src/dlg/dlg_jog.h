#pragma once
// trv::dialogs::dlg_jog: the modal dialog with which the user moves the
// cutter's head, tool up, to a point: by holding one of four arrow buttons
// (the head speeds up while a button is held) or with the arrow keys and the
// numeric keypad (fixed steps, diagonals included). It keeps the head
// position in millimetres, shows it, and sends every new position through
// the driver.
//
// The caller owns the connection: it opens the driver's port, makes the
// dialog, optionally sets a start position, picture, instruction text, OK
// label, help page and step mode, runs ShowModal (1 OK, 0 cancel, Escape or
// the close box), reads the position and deletes the dialog. The dialog
// sends Initialise once when it is made, and moves while it is shown; it
// never opens or closes the port. A port that fails drops the moves; the
// dialog carries on showing positions.
//
// While the dialog exists its key filter sees every event of the program:
// no key-down reaches any other window. Main thread only; the document and
// the driver are not owned and must outlive the dialog.

#include "model/point.h"

#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/eventfilter.h>

class WXDLLIMPEXP_FWD_CORE wxNotebook;
class WXDLLIMPEXP_FWD_CORE wxTimer;
class WXDLLIMPEXP_FWD_CORE wxTimerEvent;
class WXDLLIMPEXP_FWD_AUI wxAuiManager;

namespace trv {

class cDriver;
class cTrelvic;

namespace dialogs {

class dlg_jog : public wxDialog {
public:
    // An arrow button that moves the head while the left mouse button holds it.
    class JogBitmapButton : public wxBitmapButton {
    public:
        JogBitmapButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                        const wxSize& size, long style, const wxValidator& validator, const wxString& name,
                        dlg_jog* owner);
        ~JogBitmapButton() override = default;
        void OnMouse(wxMouseEvent& event);
        bool isPressed() const { return pressed; }

    private:
        dlg_jog* owner;
        bool pressed = false;
        wxDECLARE_EVENT_TABLE();
    };

    // The program-wide key filter of the dialog's life.
    class JogEventFilter : public wxEventFilter {
    public:
        explicit JogEventFilter(dlg_jog* dialog) : dialog(dialog) {}
        ~JogEventFilter() override = default;
        int FilterEvent(wxEvent& event) override;

    private:
        dlg_jog* dialog;
    };

    enum {
        ID_IMAGE = 7001,
        ID_INFO = 7002,
        ID_UP = 7003,
        ID_LEFT = 7004,
        ID_STEPMODE = 7005,
        ID_RIGHT = 7006,
        ID_DOWN = 7007,
        ID_POSX = 7008,
        ID_POSY = 7009,
        ID_POSX_LABEL = 7010,
        ID_POSY_LABEL = 7011,
        ID_REPEAT_TIMER = 7012,
        ID_STEPTEXT = 7013,
        ID_RESEND_TIMER = 7017,
        ID_OK = 5100,
        ID_CANCEL = 5101,
        ID_FILLER = 5105,
    };

    dlg_jog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
            long style, cTrelvic* document, cDriver* driver);
    ~dlg_jog() override;
    dlg_jog(const dlg_jog&) = delete;
    dlg_jog& operator=(const dlg_jog&) = delete;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);
    void CreateControls();

    // A picture of res.pkg's "gfx" folder ("contourcut/center_left.png") in
    // control 7001; a missing picture leaves the control empty.
    void setImage(const wxString& name);
    // Stores (no clamping), shows and sends the position (mm).
    void setPosition(double x, double y);
    tvPoint getPosition() const { return tvPoint(positionX, positionY); }
    double getPositionX() const { return positionX; }
    double getPositionY() const { return positionY; }
    void setOkLabel(const wxString& text);
    void setInfoText(const wxString& text);
    // The inline help page in the pane "help"; an empty name hides the pane.
    void setHelpPage(const wxString& page);
    // 0: 10 mm, 1: 1 mm, 2: 0.1 mm steps (another value: 10 mm, kept as given).
    void setStepmode(int mode);
    int getStepmode() const { return stepMode; }
    double getStep() const { return step; }
    void updateStepText();

    // Adds (mm) and clamps each coordinate at 0, then shows the position.
    void moveBy(double dx, double dy);
    void sendPosition();
    void showPosition();
    void resetRepeat();
    // Starts press and hold for the arrow button id.
    void setRepeating(int buttonId);
    // Ends press and hold: the position is sent.
    void stopRepeating();
    // Cycles the step mode 0 -> 1 -> 2 -> 0.
    void nextStepmode();
    // A key-down as the filter handles it: Clear and keypad 5 cycle the step
    // mode; every other key moves by its step (or not at all) and sends.
    void jogKey(int keyCode, int modifiers);

    wxAuiManager* getAuiManager() const { return auiManager; }
    wxNotebook* getNotebook() const { return notebook; }
    wxTimer* getRepeatTimer() const { return repeatTimer; }
    wxTimer* getResendTimer() const { return resendTimer; }
    JogEventFilter* getKeyFilter() const { return keyFilter; }

    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnResendTimer(wxTimerEvent& event);
    void OnRepeatTimer(wxTimerEvent& event);

private:
    cTrelvic* document;
    JogEventFilter* keyFilter = nullptr;
    double repeatSpeed = 0;
    double repeatAcceleration = 0.00018;
    int tickCounter = 0;
    wxAuiManager* auiManager = nullptr;
    wxTimer* resendTimer = nullptr;
    wxTimer* repeatTimer = nullptr;
    cDriver* driver;
    double positionX = 0;
    double positionY = 0;
    wxNotebook* notebook = nullptr;
    int stepMode = 0;
    double step = 10.0;
    int jogButton = 0;

    void refit();

    wxDECLARE_CLASS(dlg_jog);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv
