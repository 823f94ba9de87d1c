#pragma once
// trv::dialogs::dlg_cutstatus: the after-page dialog. A finished job shows
// it (when its ShowFeedDialog setting is on) in place of its own end moves,
// while the job's port is still open: the operator picks where across the
// media the next job starts, watches the head go there through the job's
// driver, and ends with a page feed after a move to (0, 0) (2407), a
// cut-off (2409), a page feed (2410) or a page feed without a head move
// (2412). ShowModal ends with 1, or 0 after 2412.
//
// The head follows field 2406 at every change of its text that holds a
// number on the media (across it, either way from the origin, as the cut
// checks its moves); a text without one, or a number beyond the media,
// moves nothing, and the closing buttons refuse it with the reason and send
// nothing. When the dialog is destroyed the
// document's head position becomes (0, the number of 2406 the head was last
// sent to), which the next cut takes as its origin.
//
// Lengths are millimetres inside; the fields show the display unit.
// Main thread only; the driver is used after the job's worker has ended.

#include "cut/cut_status_dialog.h"
#include "model/point.h"

#include <wx/dialog.h>

namespace trv {

class cDriver;
class cTrelvic;

namespace dialogs {

class dlg_cutstatus : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_DIALOG = 2400;
    static constexpr int ID_NEXT_TO_JOB = 2402;
    static constexpr int ID_HEAD = 2403;
    static constexpr int ID_TAKE_NEXT_TO_JOB = 2404;
    static constexpr int ID_TAKE_HEAD = 2405;
    static constexpr int ID_START = 2406;
    static constexpr int ID_HOME_AND_FEED = 2407;
    static constexpr int ID_CUT_OFF = 2409;
    static constexpr int ID_FEED = 2410;
    static constexpr int ID_FEED_ONLY = 2412;

    // widthUsed: the width of media the job used (mm); fedLength: the length
    // it advanced (mm, not shown). driver and doc are borrowed; the driver's
    // port is open.
    dlg_cutstatus(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                  double widthUsed, double fedLength, long style, cDriver* driver, cTrelvic* doc);
    ~dlg_cutstatus() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

private:
    // The roll-back point from config.xml ((0, 0) without the keys).
    void loadConfig();
    void CreateControls();
    void initControls();
    void moveToRollBack();
    // Whether a start (mm) lies on the media the cutter holds.
    bool isOnMedia(double y) const;
    // Whether field 2406 holds a number on the media; otherwise the user is
    // told why and the field is marked.
    bool holdsStartOnMedia();
    void OnButton(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);

    cTrelvic* document;
    cDriver* driver;
    tvPoint rollBack;
    // The width used plus the head position's y (mm).
    double nextToJob = 0.0;
    // The start y the head was last sent to: field 2406's number (mm).
    double start = 0.0;

    wxDECLARE_CLASS(dlg_cutstatus);
    wxDECLARE_EVENT_TABLE();
};

// What a cutting job of the program shows after a page: the dialog above,
// with the given parent and position, shown modally and destroyed.
class CutStatusDialogFactory : public cCutStatusDialogFactory {
public:
    // parent: the main frame (not owned); position: its dialog position.
    CutStatusDialogFactory(wxWindow* parent, const wxPoint& position) : parent(parent), position(position) {}

    void showCutStatus(cDriver& driver, cTrelvic* document, double maxWidthUsed, double endPosition) override;

private:
    wxWindow* parent;
    wxPoint position;
};

} // namespace dialogs
} // namespace trv
