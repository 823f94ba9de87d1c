/*
 * Shows a cutting job as a panel with a canvas, size texts and an animated playback. Points arrive
 * one at a time after reset, or as a whole run that seedRun prepares and takeRun brings back;
 * recalculate then has to be called, because only it turns the points into sizes, a playback
 * speed, a time table and a zoom. The counter pointsChanges rises with each change of the list and
 * decides whether figures computed elsewhere still belong to it. During playback the timer moves
 * currentVector one segment at a time through the time table and repaints the canvas.
 */
#include "dlg/dlg_preview.h"

#include "dlg/main_thread.h"
#include "dlg/preview_canvas.h"
#include "document/trelvic.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace trv::dialogs {

namespace {

// Text numbers looked up through the document's _TR; a panel without a document shows a dash for
// them.
constexpr long kTextMediaWidth = 300;
constexpr long kTextMediaLength = 301;
constexpr long kTextImageWidth = 302;
constexpr long kTextImageLength = 304;
constexpr long kTextJobDetails = 299;
constexpr long kTextPointCount = 328;
constexpr long kTextPosition = 329;
constexpr long kTextAnimation = 334;
constexpr long kTextSpeed = 337;
constexpr long kTextSpeedNormal = 338;
constexpr long kTextSpeedSlow = 345;
constexpr long kTextSpeedFast = 347;
constexpr long kTextShowDirections = 348;
constexpr long kTextShowPoints = 349;
constexpr long kTextShowOffset = 350;
constexpr long kTextZoomIn = 180;
constexpr long kTextZoomOut = 181;
constexpr long kTextZoomWidth = 464;
constexpr long kTextAutozoom = 465;
constexpr long kTextBlack = 466;
// The preview shortened to its first %s moves (the number kept).
constexpr long kTextShortened = 1199;

// Margin around the media when zooming to its width (mm).
constexpr double kMediaMargin = 16.0;

// The constructor and reset both put this default point first, so the list is not empty afterwards
// and recalculate does not return early on a job without moves.
previewPoint originPoint()
{
    return previewPoint{};
}

} // namespace

// Toolbar tools send menu events, so the zoom tools are bound with EVT_MENU. EVT_COMMAND_SCROLL
// covers every kind of slider movement, dragging as well as keys and clicks.
wxBEGIN_EVENT_TABLE(dlg_preview, wxPanel)
    EVT_TIMER(dlg_preview::ID_TIMER, dlg_preview::OnTimer)
    EVT_BUTTON(dlg_preview::ID_PLAY, dlg_preview::OnCommand)
    EVT_BUTTON(dlg_preview::ID_STOP, dlg_preview::OnCommand)
    EVT_COMMAND_SCROLL(dlg_preview::ID_SLIDER, dlg_preview::OnScroll)
    EVT_CHECKBOX(dlg_preview::ID_SHOW_DIRECTIONS, dlg_preview::OnCommand)
    EVT_CHECKBOX(dlg_preview::ID_SHOW_POINTS, dlg_preview::OnCommand)
    EVT_CHECKBOX(dlg_preview::ID_SHOW_OFFSET, dlg_preview::OnCommand)
    EVT_CHOICE(dlg_preview::ID_SPEED, dlg_preview::OnChoice)
    EVT_MENU(dlg_preview::ID_ZOOM_WIDTH, dlg_preview::OnZoomWidth)
    EVT_MENU(dlg_preview::ID_ZOOM_IN, dlg_preview::OnZoomIn)
    EVT_MENU(dlg_preview::ID_ZOOM_OUT, dlg_preview::OnZoomOut)
wxEND_EVENT_TABLE()

dlg_preview::dlg_preview(wxWindow* parent, cPreviewOwner* owner, const wxPoint& pos, const wxSize& size, long style,
                         cTrelvic* doc)
    : wxPanel(parent, ID_PANEL, pos, size, style), document(doc), cutDialog(owner)
{
    // The panel works without a document or an owner: both pointers are tested before use, here
    // and in the later methods.
    wxASSERT(wxIsMainThread());
    points.push_back(originPoint());
    // The id must match the EVT_TIMER entry, as the ticks come to this panel as events. The timer
    // is no child window, so the destructor has to delete it.
    timer = new wxTimer(this, ID_TIMER);

    auto tr = [this](long id) { return document ? document->_TR(id) : wxString("-"); };

    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    auto* topRow = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(topRow, 0, wxALL, 2);
    canvas = new PreviewCanvas(this, ID_CANVAS, wxDefaultPosition, wxSize(620, 300),
                               wxHSCROLL | wxVSCROLL | wxBORDER_STATIC, this);
    topRow->Add(canvas, 100, wxALL | wxALIGN_BOTTOM, 2);
    auto* tools = new wxToolBar(this, ID_TOOLBAR, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_VERTICAL | wxTB_NODIVIDER);
    tools->SetToolBitmapSize(wxSize(32, 32));
    tools->AddTool(ID_ZOOM_IN, tr(kTextZoomIn), getBitmap("prv_zoomin.png"), wxS("Zoom in"), wxITEM_NORMAL);
    tools->AddTool(ID_ZOOM_OUT, tr(kTextZoomOut), getBitmap("prv_zoomout.png"), wxS("Zoom out"), wxITEM_NORMAL);
    tools->AddTool(ID_ZOOM_WIDTH, tr(kTextZoomWidth), getBitmap("prv_zoomwidth.png"), wxS("Zoom to media width"),
                   wxITEM_NORMAL);
    tools->AddTool(ID_AUTOZOOM, tr(kTextAutozoom), getBitmap("prv_autozoom.png"), wxS("Auto-zoom to job size"),
                   wxITEM_CHECK);
    tools->AddTool(ID_BLACK, tr(kTextBlack), getBitmap("prv_blackwhite.png"),
                   wxS("Toggle black or coloured preview"), wxITEM_CHECK);
    tools->Realize();
    topRow->Add(tools, 0, wxALL, 2);

    auto* bottomRow = new wxBoxSizer(wxHORIZONTAL);
    mainSizer->Add(bottomRow, 0, wxALL, 2);
    auto* info = new wxStaticBoxSizer(wxHORIZONTAL, this, tr(kTextJobDetails));
    bottomRow->Add(info, 50, wxEXPAND | wxTOP | wxBOTTOM, 2);
    // The controls in the box are made as children of the static box itself, not of the panel, as
    // wxWidgets advises for a wxStaticBoxSizer.
    wxWindow* infoBox = info->GetStaticBox();
    info->Add(new wxStaticBitmap(infoBox, ID_CUTTER_PICTURE, getBitmap(cutterPictureName())), 0, wxALL, 2);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    info->Add(texts, 0, wxALL, 2);
    auto addText = [&](int id, const wxString& label) {
        auto* text = new wxStaticText(infoBox, id, label);
        texts->Add(text, 0, wxEXPAND | wxALL, 2);
        return text;
    };
    // The numbers in these labels are placeholders until the first recalculate. The four size
    // lines are found again by id in setSizeTexts, while the three lines after them are kept as
    // pointers.
    addText(ID_JOB_TEXT1, wxS("Image Width (Y): 50.0 mm"));
    addText(ID_JOB_TEXT2, wxS("Image Length (X): 50.0 mm"));
    addText(ID_MEDIA_TEXT1, wxS("Media Width (Y): 500.0 mm"));
    addText(ID_MEDIA_TEXT2, wxS("Media Length (X): 24995.0 mm"));
    countText = addText(wxID_ANY, wxS("Number of points: 100.0"));
    coordinatesText = addText(wxID_ANY, wxEmptyString);
    shortenedText = addText(wxID_ANY, wxEmptyString);
    shortenedText->Hide();

    auto* animation = new wxStaticBoxSizer(wxVERTICAL, this, tr(kTextAnimation));
    bottomRow->Add(animation, 50, wxEXPAND);
    wxWindow* animationBox = animation->GetStaticBox();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    animation->Add(buttons, 0, wxEXPAND | wxALL, 2);
    buttons->Add(new wxBitmapButton(animationBox, ID_PLAY, getBitmap("prv_play.png")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 2);
    buttons->Add(new wxBitmapButton(animationBox, ID_STOP, getBitmap("prv_stop.png")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 2);
    buttons->Add(new wxStaticText(animationBox, wxID_STATIC, tr(kTextSpeed)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    // The order of the entries matters: the selected index is stored as animationSpeed and passed
    // to playbackSpeed, so 0 is normal, 1 slow and 2 fast.
    const wxString speeds[] = {tr(kTextSpeedNormal), tr(kTextSpeedSlow), tr(kTextSpeedFast)};
    speedChoice = new wxChoice(animationBox, ID_SPEED, wxDefaultPosition, wxDefaultSize, 3, speeds);
    speedChoice->SetSelection(animationSpeed);
    buttons->Add(speedChoice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    auto addCheck = [&](int id, long text, bool value) {
        auto* box = new wxCheckBox(animationBox, id, tr(text));
        box->SetValue(value);
        animation->Add(box, 0, wxEXPAND | wxALL, 2);
    };
    addCheck(ID_SHOW_DIRECTIONS, kTextShowDirections, showDirections);
    addCheck(ID_SHOW_POINTS, kTextShowPoints, showPoints);
    addCheck(ID_SHOW_OFFSET, kTextShowOffset, showOffset);
    // The range 0 to 100 holds only until buildTimeTable sets it to the number of segments.
    slider = new wxSlider(animationBox, ID_SLIDER, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                          wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    animation->Add(slider, 0, wxEXPAND | wxALL, 2);

    SetSizer(mainSizer);
}

dlg_preview::~dlg_preview()
{
    wxASSERT(wxIsMainThread());
    if (timer) {
        // Stopping first ensures that no tick is sent to a panel that is being destroyed.
        timer->Stop();
        delete timer;
    }
}

// --- filling -------------------------------------------------------------------------

void dlg_preview::reset()
{
    TRV_MAIN_THREAD_ONLY();
    timer->Stop();
    playing = false;
    currentVector = 0;
    fraction = 0;
    speed = 0.5;
    showDirections = false;
    showPoints = false;
    showOffset = false;
    autozoom = false;
    black = false;
    // Clearing a vector keeps its storage, which seedRun counts on when it lends the empty time
    // table to the next run.
    points.clear();
    timeTable.clear();
    takenTable = false;
    shortened = false;
    points.push_back(originPoint());
    ++pointsChanges;
}

// Does exactly the same as addCutPoint; whatever tells a move from a cut has to be in the point
// itself. Nothing is measured or drawn until recalculate.
void dlg_preview::addMovePoint(const previewPoint& point)
{
    TRV_MAIN_THREAD_ONLY();
    points.push_back(point);
    ++pointsChanges;
}

void dlg_preview::addCutPoint(const previewPoint& point)
{
    TRV_MAIN_THREAD_ONLY();
    points.push_back(point);
    ++pointsChanges;
}

// Takes millimetres and only stores them; the labels follow at the next recalculate. pointsChanges
// stays as it is, because the figures are measured from the points alone.
void dlg_preview::setMediaSize(double width, double length)
{
    TRV_MAIN_THREAD_ONLY();
    mediaWidth = width;
    mediaLength = length;
}

// Brings the points of a run into the panel, by exchanging the lists when the run still continues
// the panel's own list, otherwise by appending what the run added. The run is emptied in both
// cases.
void dlg_preview::takeRun(cPreviewRun& run)
{
    TRV_MAIN_THREAD_ONLY();
    ++pointsChanges;
    // Once set, the flag stays until reset, so a later complete run does not hide that an earlier
    // one was cut short.
    shortened = shortened || run.isShortened();
    if (run.hasMediaSize)
        setMediaSize(run.mediaWidth, run.mediaLength);
    // The first points of the run are the copy that seedRun put there. The minimum keeps the
    // iterator below inside the list if the run now holds fewer points than it was seeded with.
    const std::size_t own = std::min(run.seeded, run.points.size());
    // The counter was already raised above, hence the + 1. Seeded at 7 and taken with nothing in
    // between, it stands at 8 and the lists may be swapped. One addMovePoint in between makes it
    // 9, and a swap would lose that point, so the run's new points are appended instead.
    if (own > 0 && own == points.size() && run.seededAt + 1 == pointsChanges) {
        points.swap(run.points);
        // The run's figures are accepted only after a swap, when they describe exactly this list.
        // After an append takenAt lags behind pointsChanges, and recalculate measures the joined
        // list itself.
        if (run.measured) {
            taken = run.measures;
            takenAt = pointsChanges;
            takenTable = true;
            timeTable.swap(run.timeTable);
        }
    } else {
        // Reserves once for a list that holds at most the first point. A run of 1000 points with 1
        // seeded adds 999, so room for 1000 is needed.
        if (points.size() <= 1 && run.points.size() > own && points.capacity() < run.points.size() - own + 1)
            points.reserve(run.points.size() - own + 1);
        points.insert(points.end(), run.points.begin() + static_cast<std::ptrdiff_t>(own), run.points.end());
    }
    run.clear();
    // A playback step or two for each move.
    const std::size_t steps = 2 * points.size();
    // Both sides are trimmed because the swaps may have left the panel's former storage in the
    // run.
    trimLarge(points, points.size());
    trimLarge(run.points, points.size());
    trimLarge(timeTable, steps);
    trimLarge(run.timeTable, steps);
}

// Prepares a run to continue the panel's list: it gets a copy of the points, their number and the
// state of pointsChanges, by which takeRun later recognises whether the panel has changed
// meanwhile.
void dlg_preview::seedRun(cPreviewRun& run, std::size_t capacity)
{
    TRV_MAIN_THREAD_ONLY();
    run.clear();
    // After reset the panel's table is empty until the run is taken: its
    // storage, warm from the last preview, serves the run's table instead of
    // fresh memory (both lists are empty, nothing changes for the canvas).
    if (timeTable.empty() && run.timeTable.capacity() < timeTable.capacity())
        timeTable.swap(run.timeTable);
    // Reserved before the copy, so that the assignment and the points added up to this capacity
    // need no new allocation. A capacity smaller than the present list is raised to its size.
    reserveLarge(run.points, std::max(capacity, points.size()));
    run.points.assign(points.begin(), points.end());
    run.seeded = points.size();
    run.seededAt = pointsChanges;
    // These are the two speed inputs that updateSpeed passes to playbackSpeed. The run's table is
    // usable only if it was built with the same resulting speed, so it has to start from the same
    // values.
    run.speedChoice = animationSpeed;
    run.speedBefore = speed;
}

// Brings everything shown into line with the points and rewinds playback. The order counts: the
// figures give the image size, the size gives the speed, the speed gives the time table, and the
// zoom comes last because it needs the final layout of the canvas.
void dlg_preview::recalculate()
{
    TRV_MAIN_THREAD_ONLY();
    if (points.empty())
        return;
    PreviewFigures figures = taken.figures;
    // pointsChanges only grows, so equality means that no point was added or replaced since the
    // run was taken.
    if (takenAt != pointsChanges)
        measurePreview(points, figures);
    cutCount = figures.cutCount;
    imageLength = figures.length();
    imageWidth = figures.width();
    // Kept for zoomToJob, which needs the position of the job and not just its size.
    jobMin = tvPoint(figures.minX, figures.minY);

    // Asked for again each time, as the picture depends on the rotation and the view direction,
    // which may differ from the last call.
    if (auto* picture = dynamic_cast<wxStaticBitmap*>(FindWindowById(ID_CUTTER_PICTURE, this)))
        picture->SetBitmap(getBitmap(cutterPictureName()));
    setSizeTexts();
    if (countText)
        countText->SetLabel(wxString::Format("%s %ld", document ? document->_TR(kTextPointCount) : wxString("-"),
                                             static_cast<long>(cutCount)));
    if (shortenedText) {
        // The number is put in by replacing text, not by using the translation as a format string,
        // so a translation without the placeholder does no harm.
        wxString note = document ? document->_TR(kTextShortened) : wxString("%s");
        note.Replace(wxS("%s"), wxString::Format("%zu", points.size()));
        // The whole text is set again before Wrap, because Wrap writes line breaks into the label
        // and those of an earlier width would otherwise remain.
        shortenedText->SetLabel(note);
        // As wide as the widest line above it: a longer line would widen the
        // job details and push the animation box out of the dialog.
        int width = 0;
        for (int id : {ID_JOB_TEXT1, ID_JOB_TEXT2, ID_MEDIA_TEXT1, ID_MEDIA_TEXT2})
            if (wxWindow* line = FindWindowById(id, this))
                width = std::max(width, line->GetBestSize().x);
        if (countText)
            width = std::max(width, countText->GetBestSize().x);
        if (width > 0)
            shortenedText->Wrap(width);
        shortenedText->Show(shortened);
    }

    currentVector = 0;
    playing = false;
    fraction = 0;
    updateSpeed();
    buildTimeTable();
    slider->SetValue(0);
    canvas->Refresh(true);
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
        // Longer texts widen the job details box; the panel keeps its size
        // (the canvas sets it), so Fit alone lays nothing out again.
        Layout();
    }
    // With autozoom each call fits the job into view. Without it only the first call does, and
    // later calls leave the zoom the user has chosen.
    if (autozoom) {
        zoomToJob();
    } else {
        if (updateCount == 0)
            zoomToJob();
        ++updateCount;
    }
}

// Writes the sizes in the document's unit, or as plain millimetres without one. Width belongs to Y
// and length to X; rotate90 only changes which of the two stands on the first line of each pair.
void dlg_preview::setSizeTexts()
{
    TRV_MAIN_THREAD_ONLY();
    auto line = [this](long text, const char* axis, double mm) {
        if (!document)
            return wxString::Format("- (%s): %0.2f", axis, mm);
        return wxString::Format("%s (%s): %0.2f %s", document->_TR(text), axis, document->convertToUnit(mm),
                                document->getUnitString());
    };
    const wxString jobY = line(kTextImageWidth, "Y", imageWidth);
    const wxString jobX = line(kTextImageLength, "X", imageLength);
    const wxString mediaY = line(kTextMediaWidth, "Y", mediaWidth);
    const wxString mediaX = line(kTextMediaLength, "X", mediaLength);
    auto setLabel = [this](int id, const wxString& label) {
        if (wxWindow* w = FindWindowById(id, this))
            w->SetLabel(label);
    };
    setLabel(ID_JOB_TEXT1, rotate90 ? jobY : jobX);
    setLabel(ID_JOB_TEXT2, rotate90 ? jobX : jobY);
    setLabel(ID_MEDIA_TEXT1, rotate90 ? mediaY : mediaX);
    setLabel(ID_MEDIA_TEXT2, rotate90 ? mediaX : mediaY);
}

wxString dlg_preview::cutterPictureName() const
{
    if (isViewUpward())
        return rotate90 ? wxS("cutter90_upward.png") : wxS("cutter0_upward.png");
    return rotate90 ? wxS("cutter90.png") : wxS("cutter0.png");
}

// The present speed is an input as well as the result, so the outcome can depend on the speed
// before. imageLength and imageWidth must already be up to date.
void dlg_preview::updateSpeed()
{
    speed = playbackSpeed(animationSpeed, speed, imageLength, imageWidth);
}

// Rewinds playback and makes the time table fit the current points and speed. Call it after
// updateSpeed.
void dlg_preview::buildTimeTable()
{
    TRV_MAIN_THREAD_ONLY();
    currentVector = 0;
    fraction = 0;
    // The table a run brought for these points at this speed is taken as it
    // is; it is built again for any other speed.
    if (takenTable && takenAt == pointsChanges &&
        std::bit_cast<std::uint64_t>(taken.speed) == std::bit_cast<std::uint64_t>(speed))
        numSegments = taken.segments;
    else
        numSegments = fillTimeTable(points, speed, timeTable);
    // A brought table is used at most once. The next build for another speed overwrites timeTable,
    // and with the flag still set a return to the first speed would pair the old segment count
    // with the wrong table.
    takenTable = false;
    if (slider) {
        // The position goes to 0 before the range changes, so it cannot lie outside a shorter one.
        // The slider takes int, hence the limit on the 64-bit count.
        slider->SetValue(0);
        slider->SetRange(0, static_cast<int>(std::min<std::int64_t>(numSegments, INT32_MAX)));
    }
    currentVector = 0;
}

// --- square root -----------------------------------------------------------------------

double dlg_preview::fastSqrt(double x) const
{
    return tableSqrt(x);
}

// --- queries ---------------------------------------------------------------------------

bool dlg_preview::isViewUpward() const
{
    return document && document->isFrameViewUpward();
}

// Prints the values as they are passed, with two decimals; no unit conversion takes place here.
void dlg_preview::setCoordinates(double x, double y)
{
    TRV_MAIN_THREAD_ONLY();
    if (coordinatesText)
        coordinatesText->SetLabel(wxString::Format("%s %0.2f , %0.2f",
                                                   document ? document->_TR(kTextPosition) : wxString("-"), x, y));
}

wxBitmap dlg_preview::getBitmap(const wxString& name) const
{
    TRV_MAIN_THREAD_ONLY_OR(wxNullBitmap);
    return document ? document->getBitmapResource(wxString(), name) : wxNullBitmap;
}

// --- zoom --------------------------------------------------------------------------------

void dlg_preview::zoomIn()
{
    TRV_MAIN_THREAD_ONLY();
    // The step is added, not multiplied: 1.0 goes to 1.5, then to 2.0. A scale the canvas refuses
    // leaves zoom and scroll area untouched.
    const double z = canvas->getZoom() + 0.5;
    if (!canvas->canZoomTo(z))
        return;
    canvas->setZoom(z);
    canvas->updateScrollArea();
}

void dlg_preview::zoomOut()
{
    TRV_MAIN_THREAD_ONLY();
    // From a zoom of 0.5 or less this gives zero or a negative number, so the canvas is asked
    // before the value is stored.
    const double z = canvas->getZoom() - 0.5;
    if (!canvas->canZoomTo(z))
        return;
    canvas->setZoom(z);
    canvas->updateScrollArea();
}

// Chooses the scale from one window extent and one media extent plus the margin. At zoom 1 with a
// client width of 620, a mediaLength of 500 and no rotation, it is 619 / 516, about 1.2.
void dlg_preview::zoomToMediaWidth()
{
    TRV_MAIN_THREAD_ONLY();
    const wxSize client = canvas->GetClientSize();
    const double s = canvas->getZoom();
    usableWidth = static_cast<int>(client.x - 1.0 / s);
    usableHeight = static_cast<int>(client.y - 1.0 / s);
    double z = 0;
    if (!isViewUpward())
        z = rotate90 ? usableHeight / (kMediaMargin + mediaWidth) : usableWidth / (kMediaMargin + mediaLength);
    else
        z = rotate90 ? usableWidth / (kMediaMargin + mediaWidth) : usableWidth / (kMediaMargin + mediaLength);
    if (!canvas->canZoomTo(z))
        return;
    canvas->setZoom(z);
    canvas->updateScrollArea();
    Refresh(true);
}

void dlg_preview::zoomToJob()
{
    TRV_MAIN_THREAD_ONLY();
    const wxSize client = canvas->GetClientSize();
    double extentX = imageLength;
    double extentY = imageWidth;
    // Looking upward, the job's length runs along the vertical screen axis, so the extents change
    // places before they are compared with the window.
    if (isViewUpward())
        std::swap(extentX, extentY);
    // A job of no extent keeps the scale it has.
    if (extentX == 0.0 && extentY == 0.0)
        return;
    // Leaves room for two scroll bar widths on each axis, so the fitted job does not fill the
    // window to its edge.
    const double availableX = client.x - 2.0 * wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, canvas);
    const double availableY = client.y - 2.0 * wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, canvas);
    const double zx = availableX / extentX;
    const double zy = availableY / extentY;
    // The smaller scale lets both extents fit: 600 by 280 pixels for a job of 300 by 200 gives 2.0
    // and 1.4, so 1.4 is used. If one extent is 0, its division gives infinity and the other axis
    // decides.
    const double z = zx <= zy ? zx : zy;
    if (!canvas->canZoomTo(z))
        return;
    canvas->setZoom(z);
    canvas->updateScrollArea();
    // The scroll area starts at the media's origin side; a job that lies away
    // from it would be zoomed to fit and still be out of sight. The view is
    // centred on the job (as recalculate measured it, the origin included).
    const tvPoint a = canvas->toScreen(jobMin.x, jobMin.y);
    // Both corners are converted after the new zoom is set, as the scroll position must be in the
    // new scale. Only their sum is used below, so it does not matter which corner ends up left or
    // top.
    const tvPoint b = canvas->toScreen(jobMin.x + imageLength, jobMin.y + imageWidth);
    // The middle of the job minus half the window: corners at 1000 and 1400 in a window of 600
    // give 900, which puts the middle, 1200, in the centre. Negative results become 0, and 2e9
    // still fits an int. A value that is not finite has to be excluded, as its conversion to int
    // is undefined.
    const double left = (a.x + b.x - client.x) / 2;
    const double top = (a.y + b.y - client.y) / 2;
    if (std::isfinite(left) && std::isfinite(top))
        canvas->Scroll(static_cast<int>(std::clamp(left, 0.0, 2e9)), static_cast<int>(std::clamp(top, 0.0, 2e9)));
}

// --- events ---------------------------------------------------------------------------------

void dlg_preview::OnTimer(wxTimerEvent&)
{
    TRV_MAIN_THREAD_ONLY();
    // Tested before the step, so currentVector never passes numSegments here and an empty table
    // stops at the first tick. The position stays at the end, which Play recognises.
    if (currentVector >= numSegments) {
        timer->Stop();
        playing = false;
        return;
    }
    ++currentVector;
    slider->SetValue(static_cast<int>(currentVector));
    canvas->Refresh(true);
}

void dlg_preview::OnCommand(wxCommandEvent& event)
{
    TRV_MAIN_THREAD_ONLY();
    switch (event.GetId()) {
    case ID_PLAY:
        if (playing)
            return;
        // Play after a finished run starts over, while Play after Stop goes on from the segment
        // where it was halted.
        if (currentVector == numSegments) {
            currentVector = 0;
            fraction = 0;
        }
        playing = true;
        timer->Start(1, wxTIMER_CONTINUOUS);
        break;
    case ID_STOP:
        timer->Stop();
        playing = false;
        break;
    case ID_SHOW_DIRECTIONS:
        showDirections = !showDirections;
        if (cutDialog)
            cutDialog->enableApply(true);
        canvas->Refresh(true);
        break;
    case ID_SHOW_POINTS:
        showPoints = !showPoints;
        if (cutDialog)
            cutDialog->enableApply(true);
        canvas->Refresh(true);
        break;
    case ID_SHOW_OFFSET:
        showOffset = !showOffset;
        // The offset display goes through the owner's refreshPreview, where the two cases above
        // only repaint the canvas from the points already here.
        if (cutDialog) {
            cutDialog->enableApply(true);
            cutDialog->refreshPreview();
        }
        break;
    default:
        break;
    }
}

// Moves playback to the slider's position without stopping the timer, so a running animation goes
// on from there.
void dlg_preview::OnScroll(wxScrollEvent& event)
{
    TRV_MAIN_THREAD_ONLY();
    const int p = event.GetPosition();
    if (p != 0) {
        currentVector = std::clamp<std::int64_t>(p, 0, numSegments);
        Refresh(true);
    } else {
        currentVector = 0;
        fraction = 0;
    }
}

void dlg_preview::OnChoice(wxCommandEvent&)
{
    TRV_MAIN_THREAD_ONLY();
    animationSpeed = speedChoice->GetSelection();
    // The new speed has to be known before the table is built from it. The timer is left alone, so
    // a running playback starts again from the beginning at the new speed.
    updateSpeed();
    currentVector = 0;
    fraction = 0;
    buildTimeTable();
    slider->SetValue(0);
    canvas->Refresh(true);
    if (cutDialog)
        cutDialog->enableApply(true);
}

void dlg_preview::OnZoomWidth(wxCommandEvent&)
{
    zoomToMediaWidth();
}

void dlg_preview::OnZoomIn(wxCommandEvent&)
{
    zoomIn();
}

void dlg_preview::OnZoomOut(wxCommandEvent&)
{
    zoomOut();
}

} // namespace trv::dialogs
