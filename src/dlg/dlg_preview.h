#pragma once
// trv::dialogs::dlg_preview: the cut dialog's preview area (window id 19804).
// A cutting job in preview mode replays the whole job without a cutter and
// hands every simulated head move to it; the panel measures the job, shows
// the job and media sizes and the number of cuts, and plays the job back with
// a knife that walks the moves at one of three speeds, in steps of a time
// table. The canvas (PreviewCanvas) draws what the panel holds.
//
// Threads: every member runs on the main thread (debug builds assert it). A
// preview run on another thread fills a cPreviewRun of its own, which the
// panel takes over on the main thread (takeRun); the panel is a preview sink
// too, for runs on the main thread.
//
// Units: positions and sizes in millimetres; the texts show the display unit.

#include "cut/preview_sink.h"
#include "dlg/preview_run.h"
#include "model/cmyk_color.h"
#include "model/point.h"

#include <wx/panel.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class WXDLLIMPEXP_FWD_CORE wxChoice;
class WXDLLIMPEXP_FWD_CORE wxSlider;
class WXDLLIMPEXP_FWD_CORE wxStaticText;
class WXDLLIMPEXP_FWD_CORE wxCommandEvent;
class WXDLLIMPEXP_FWD_CORE wxScrollEvent;
class WXDLLIMPEXP_FWD_BASE wxTimer;
class WXDLLIMPEXP_FWD_BASE wxTimerEvent;

namespace trv {

class cTrelvic;

namespace dialogs {

class PreviewCanvas;

// What the panel asks of the dialog it sits in. Main thread.
class cPreviewOwner {
public:
    virtual ~cPreviewOwner() = default;
    // The settings differ from what was saved: enables the Apply button.
    virtual void enableApply(bool on) = 0;
    // Recompute the preview at once (the blade offset display changed).
    virtual void refreshPreview() = 0;
};

class dlg_preview : public wxPanel, public cPreviewSink {
public:
    static constexpr int ID_PANEL = 19804;
    static constexpr int ID_CANVAS = 16;
    static constexpr int ID_JOB_TEXT1 = 15200;
    static constexpr int ID_JOB_TEXT2 = 15201;
    static constexpr int ID_MEDIA_TEXT1 = 15202;
    static constexpr int ID_MEDIA_TEXT2 = 15203;
    static constexpr int ID_CUTTER_PICTURE = 15204;
    static constexpr int ID_TOOLBAR = 15205;
    static constexpr int ID_ZOOM_IN = 15206;
    static constexpr int ID_ZOOM_OUT = 15207;
    static constexpr int ID_ZOOM_WIDTH = 15208;
    static constexpr int ID_AUTOZOOM = 15211;
    static constexpr int ID_BLACK = 15212;
    static constexpr int ID_SHOW_POINTS = 15213;
    static constexpr int ID_SHOW_OFFSET = 15214;
    static constexpr int ID_TIMER = 15215;
    static constexpr int ID_PLAY = 15216;
    static constexpr int ID_STOP = 15217;
    static constexpr int ID_SHOW_DIRECTIONS = 15218;
    static constexpr int ID_SPEED = 15219;
    static constexpr int ID_SLIDER = 15220;

    // parent: the window the panel sits in; owner: the dialog it serves (not
    // owned, may be null for a panel alone); doc: texts, pictures, units and
    // the main frame's view flags (not owned; outlives the panel).
    dlg_preview(wxWindow* parent, cPreviewOwner* owner, const wxPoint& pos, const wxSize& size, long style,
                cTrelvic* doc);
    ~dlg_preview() override;

    // --- filled by a preview run ---------------------------------------------
    // Stops the playback and forgets the previous preview: only the origin
    // point is left, the display flags are off. The media size, rotation,
    // speed choice, selected colour and recalculation count stay.
    void reset();
    void addMovePoint(const previewPoint& point) override;
    void addCutPoint(const previewPoint& point) override;
    void setMediaSize(double width, double length) override;
    // Appends the run's moves and takes its media size; the run is emptied.
    // A run seeded from the panel that has not changed since is taken whole:
    // the panel keeps the run's storage and the run gets the panel's old one
    // (no copy; the next run reuses the storage), and what the run measured
    // (cPreviewRun::measure) stands for the panel's own measuring. Storage
    // far beyond what the moves taken need (after a preview of many copies)
    // is given back. A shortened run makes the preview shortened.
    void takeRun(cPreviewRun& run);
    // Starts the run with the panel's points (after reset: the origin),
    // room reserved for capacity points. An empty time table of the panel
    // lends the run its larger storage.
    void seedRun(cPreviewRun& run, std::size_t capacity);
    // Measures the job (or takes what the run just taken measured), updates
    // the texts, the cutter picture and the time table, and zooms to the job
    // when auto-zoom is on or on the first recalculation with it off.
    void recalculate();

    // --- settings pushed by the dialog before each run (nothing else happens)
    void setShowDirection(bool on) { showDirections = on; }
    void setShowPoints(bool on) { showPoints = on; }
    void setShowOffset(bool on) { showOffset = on; }
    void setAnimationSpeed(int index) { animationSpeed = index; }
    void setRotate90(bool on) { rotate90 = on; }
    void setAutozoom(bool on) { autozoom = on; }
    void setBlack(bool on) { black = on; }
    // The colour the canvas highlights; none while its set flag is false.
    void selectColor(CMYK_color color) { selectedCol = color; }

    // --- zoom -------------------------------------------------------------------
    // Fits the job into the canvas (keeps the scale for a job of no extent).
    void zoomToJob();
    // Fits the media's width (rotated) or length into the canvas with a
    // 16 mm margin.
    void zoomToMediaWidth();
    void zoomIn();
    // Ignored when the scale would not stay above 0.
    void zoomOut();

    // --- read by the canvas --------------------------------------------------------
    bool isRotate90() const { return rotate90; }
    bool getBlack() const { return black; }
    bool isShowPoints() const { return showPoints; }
    bool isShowDirections() const { return showDirections; }
    bool isShowOffset() const { return showOffset; }
    bool isAutozoom() const { return autozoom; }
    int getAnimationSpeed() const { return animationSpeed; }
    CMYK_color getSelectedCol() const { return selectedCol; }
    std::int64_t getCurrentVector() const { return currentVector; }
    std::int64_t getNumSegments() const { return numSegments; }
    std::int64_t getUpdateCount() const { return updateCount; }
    bool isPlaying() const { return playing; }
    // The preview holds only the first cPreviewRun::kMostMoves moves of the
    // job; the job details say so.
    bool isShortened() const { return shortened; }
    double getSpeed() const { return speed; }
    const std::vector<tvPoint>& getTimeTable() const { return timeTable; }
    const std::vector<previewPoint>& getPoints() const { return points; }
    // Grows whenever the points change (the canvas keeps pictures of them).
    std::uint64_t getPointsChanges() const { return pointsChanges; }
    double getMediaWidth() const { return mediaWidth; }
    double getMediaLength() const { return mediaLength; }
    double getImageLength() const { return imageLength; }
    double getImageWidth() const { return imageWidth; }
    // The main frame's view-upward flag; false without a frame.
    bool isViewUpward() const;
    // The head position line (mm, not converted).
    void setCoordinates(double x, double y);
    // A picture of the resource package's gfx folder.
    wxBitmap getBitmap(const wxString& name) const;
    PreviewCanvas* getCanvas() const { return canvas; }
    wxTimer* getPlaybackTimer() const { return timer; }
    cTrelvic* getDocument() const { return document; }

    // Square root to about 13 significant bits from a table: 0 for 0, not a
    // number and infinity unchanged; x must not be negative.
    double fastSqrt(double x) const;

private:
    void buildTimeTable();
    // speed := base step of the speed choice × diagonal / 100.
    void updateSpeed();
    // The picture of the cutter for the view direction and rotation.
    wxString cutterPictureName() const;
    void setSizeTexts();

    void OnTimer(wxTimerEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnZoomWidth(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);

    cTrelvic* document;
    cPreviewOwner* cutDialog;
    PreviewCanvas* canvas = nullptr;
    std::vector<previewPoint> points;
    std::uint64_t pointsChanges = 0;
    std::vector<tvPoint> timeTable;
    // What the run taken last had measured: stands for the points while
    // pointsChanges is takenAt; its time table (moved to timeTable) until
    // the table is built again.
    PreviewMeasures taken;
    std::uint64_t takenAt = UINT64_MAX;
    bool takenTable = false;
    bool rotate90 = true;
    bool showOffset = false;
    bool showPoints = false;
    bool showDirections = false;
    bool autozoom = false;
    bool black = false;
    int animationSpeed = 0;
    double mediaWidth = 0;
    double mediaLength = 0;
    double imageLength = 0;
    double imageWidth = 0;
    // The job's lower corner (mm) as recalculate measured it.
    tvPoint jobMin;
    int usableWidth = 0;
    int usableHeight = 0;
    bool playing = false;
    std::int64_t currentVector = 0;
    double fraction = 0;
    double speed = 0.5;
    std::int64_t numSegments = 0;
    std::int64_t updateCount = 0;
    std::int64_t cutCount = 0;
    wxTimer* timer = nullptr;
    wxSlider* slider = nullptr;
    wxChoice* speedChoice = nullptr;
    wxStaticText* coordinatesText = nullptr;
    CMYK_color selectedCol;
    wxStaticText* countText = nullptr;
    wxStaticText* shortenedText = nullptr;
    bool shortened = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv
