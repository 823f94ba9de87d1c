// The cut preview panel and its canvas: measuring a preview, the playback
// time table, the square root of the panel, playback, zoom and display
// boxes driven by their events, the canvas's coordinates, paint and mouse.

#include "dlg/dlg_preview.h"
#include "dlg/preview_canvas.h"
#include "tests/dlg/cut_dialog_fixture.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/choice.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <thread>

namespace trv::test {
namespace {

using dialogs::cPreviewRun;
using dialogs::dlg_preview;
using dialogs::PreviewCanvas;

class RecordingOwner : public dialogs::cPreviewOwner {
public:
    void enableApply(bool on) override { applies.push_back(on); }
    void refreshPreview() override { ++refreshes; }
    std::vector<bool> applies;
    int refreshes = 0;
};

previewPoint point(double x, double y, bool cut, CMYK_color color = {})
{
    previewPoint p;
    p.point = tvPoint(x, y);
    p.point.flags = cut ? previewPoint::kPreviewCut : previewPoint::kPreviewMove;
    p.color = color;
    return p;
}

class PreviewPanel : public CutDialogTest {
protected:
    // A panel in the hidden parent, over a started document (a frame double
    // when upward is asked for).
    dlg_preview& makePanel(bool withFrame = false)
    {
        startDoc({}, withFrame);
        panel = new dlg_preview(parent, &owner, wxDefaultPosition, wxDefaultSize, 0, doc);
        return *panel;
    }

    // reset, the points after the origin, the media size, recalculate.
    void fill(const std::vector<previewPoint>& pts, double width = 1000, double length = 2000)
    {
        panel->reset();
        cPreviewRun run;
        run.setMediaSize(width, length);
        run.points = pts;
        panel->takeRun(run);
        panel->recalculate();
    }

    void send(wxEventType type, int id)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(panel);
        panel->ProcessWindowEvent(event);
    }

    void tick()
    {
        wxTimerEvent event(*panel->getPlaybackTimer());
        panel->ProcessWindowEvent(event);
    }

    RecordingOwner owner;
    dlg_preview* panel = nullptr;
};

// --- measuring and the time table -----------------------------------------------------

TEST_F(PreviewPanel, OnlyTheOriginGivesAnEmptyJobOfOneStep)
{
    dlg_preview& p = makePanel();
    fill({});
    EXPECT_EQ(p.getImageLength(), 0.0);
    EXPECT_EQ(p.getImageWidth(), 0.0);
    EXPECT_EQ(p.getSpeed(), 0.0);
    EXPECT_EQ(p.getNumSegments(), 1);
    ASSERT_EQ(p.getTimeTable().size(), 2u);
    EXPECT_EQ(p.getTimeTable()[0].x, 0.0);
    EXPECT_EQ(p.getTimeTable()[0].flags, 0);
    EXPECT_EQ(p.getTimeTable()[1].x, 1.0);
    EXPECT_EQ(p.getTimeTable()[1].flags, 0);
    wxWindow* count = nullptr;
    for (wxWindow* w : p.GetChildren())
        for (wxWindow* c : w->GetChildren())
            if (c->GetLabel().StartsWith("E328"))
                count = c;
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->GetLabel(), "E328 0");
}

// A segment of no length is finished after its one entry: also when every
// point lies at the origin, where the step is 0 / 0.
TEST_F(PreviewPanel, ZeroLengthSegmentsTakeOneStep)
{
    dlg_preview& p = makePanel();
    fill({point(0, 0, true), point(0, 0, true), point(0, 0, false)});
    EXPECT_EQ(p.getNumSegments(), 3);
    EXPECT_EQ(p.getTimeTable().back().flags, 3);

    fill({point(10, 0, false), point(10, 0, true), point(20, 0, true)});
    int entriesOfSegment1 = 0;
    for (const tvPoint& e : p.getTimeTable())
        entriesOfSegment1 += e.flags == 1 ? 1 : 0;
    EXPECT_EQ(entriesOfSegment1, 1);
    EXPECT_EQ(p.getTimeTable().back().flags, 3);
    EXPECT_EQ(p.getTimeTable().back().x, 1.0);
}

// The extents start at 0; only cuts are counted.
TEST_F(PreviewPanel, ExtentsIncludeTheOriginAndOnlyCutsCount)
{
    dlg_preview& p = makePanel();
    fill({point(100, 20, false), point(300, 20, true), point(300, 50, true), point(200, 50, false)});
    EXPECT_EQ(p.getImageLength(), 300.0);
    EXPECT_EQ(p.getImageWidth(), 50.0);
    bool found = false;
    for (wxWindow* w : p.GetChildren())
        for (wxWindow* c : w->GetChildren())
            if (c->GetLabel() == "E328 2")
                found = true;
    EXPECT_TRUE(found);
}

// The size texts keep clear of the animation box beside them when they grow:
// the length of a 25 m roll ran under that box, the panel keeping the layout
// of the shorter texts it was built with. (The fixture's texts are short
// "E<n>"s, hence the long numbers.)
TEST_F(PreviewPanel, SizeTextsStayClearOfTheAnimationBox)
{
    dlg_preview& p = makePanel();
    fill({point(10, 10, true)}, 10, 20);
    fill({point(10, 10, true)}, 6.1e14, 2.5e15);
    const wxWindow* animation = p.FindWindow(dlg_preview::ID_PLAY)->GetParent();
    for (int id : {dlg_preview::ID_JOB_TEXT1, dlg_preview::ID_JOB_TEXT2, dlg_preview::ID_MEDIA_TEXT1,
                   dlg_preview::ID_MEDIA_TEXT2}) {
        const wxWindow* text = p.FindWindow(id);
        ASSERT_NE(text, nullptr);
        const wxWindow* box = text->GetParent();
        const int right = box->GetPosition().x + text->GetPosition().x + text->GetSize().x;
        EXPECT_GE(text->GetSize().x, text->GetBestSize().x) << text->GetLabel();
        EXPECT_LE(right, box->GetPosition().x + box->GetSize().x) << text->GetLabel();
        EXPECT_LE(right, animation->GetPosition().x) << text->GetLabel();
    }
}

// A 10 mm segment: fractions 0, s/l, 2s/l ... below 1, at each speed.
TEST_F(PreviewPanel, TimeTableWalksASegmentInEqualSteps)
{
    dlg_preview& p = makePanel();
    for (int speed : {0, 1, 2}) {
        SCOPED_TRACE(speed);
        p.reset();
        p.setAnimationSpeed(speed);
        cPreviewRun run;
        run.addCutPoint(point(10, 0, true));
        p.takeRun(run);
        p.recalculate();
        const double step = p.getSpeed() / p.fastSqrt(100.0);
        const double base[] = {0.5, 0.25, 1.0};
        EXPECT_NEAR(p.getSpeed(), base[speed] * 10.0 / 100.0, 1e-3);
        const auto& table = p.getTimeTable();
        ASSERT_EQ(table.size(), static_cast<std::size_t>(p.getNumSegments()) + 1);
        double expected = 0;
        for (std::int64_t i = 0; i < p.getNumSegments(); ++i) {
            EXPECT_EQ(table[i].flags, 0);
            EXPECT_DOUBLE_EQ(table[i].x, expected);
            EXPECT_LT(table[i].x, 1.0);
            expected += step;
        }
        EXPECT_GE(expected, 1.0);
        EXPECT_NEAR(static_cast<double>(p.getNumSegments()), 100.0 / (base[speed] * 10.0) * 10.0, 1.0);
    }
}

struct SizeTextCase {
    const char* name;
    bool rotate90;
    int metrics;
    const char* first;
    const char* third;
};

void PrintTo(const SizeTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreviewSizeTexts : public PreviewPanel, public ::testing::WithParamInterface<SizeTextCase> {};

TEST_P(PreviewSizeTexts, SwapWithTheRotationAndShowTheUnit)
{
    const SizeTextCase& c = GetParam();
    dlg_preview& p = makePanel();
    doc->setMetricsType(c.metrics);
    p.setRotate90(c.rotate90);
    fill({point(254, 0, false), point(254, 25.4, true)}, 508, 1016);
    const wxString unit = doc->getUnitString();
    EXPECT_EQ(p.FindWindow(dlg_preview::ID_JOB_TEXT1)->GetLabel(), wxString(c.first) + " " + unit);
    EXPECT_EQ(p.FindWindow(dlg_preview::ID_MEDIA_TEXT1)->GetLabel(), wxString(c.third) + " " + unit);
}

INSTANTIATE_TEST_SUITE_P(
    Units, PreviewSizeTexts,
    ::testing::Values(SizeTextCase{"RotatedMm", true, 0, "E302 (Y): 25.40", "E300 (Y): 508.00"},
                      SizeTextCase{"PlainMm", false, 0, "E304 (X): 254.00", "E301 (X): 1016.00"},
                      SizeTextCase{"RotatedCm", true, 1, "E302 (Y): 2.54", "E300 (Y): 50.80"},
                      SizeTextCase{"PlainInch", false, 2, "E304 (X): 10.00", "E301 (X): 40.00"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the square root ----------------------------------------------------------------

TEST_F(PreviewPanel, FastSqrtIsExactOnPowersOfFourAndCloseElsewhere)
{
    dlg_preview& p = makePanel();
    EXPECT_EQ(p.fastSqrt(0.0), 0.0);
    for (int k = -20; k <= 20; ++k)
        EXPECT_EQ(p.fastSqrt(std::ldexp(1.0, 2 * k)), std::ldexp(1.0, k)) << "4^" << k;
    // Odd negative exponents: floor(e / 2), not C++'s truncation.
    for (double x : {0.5, 0.125, std::ldexp(1.0, -21), 0.3})
        EXPECT_NEAR(p.fastSqrt(x) / std::sqrt(x), 1.0, std::ldexp(1.0, -12)) << x;
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> exponent(std::log(1e-6), std::log(1e6));
    double worst = 0;
    for (int i = 0; i < 1000000; ++i) {
        const double x = std::exp(exponent(rng));
        worst = std::max(worst, std::abs(p.fastSqrt(x) / std::sqrt(x) - 1.0));
    }
    EXPECT_LT(worst, std::ldexp(1.0, -12));
}

// --- playback -----------------------------------------------------------------------------

TEST_F(PreviewPanel, PlaybackStartsStopsAndEnds)
{
    dlg_preview& p = makePanel();
    fill({point(10, 0, true)});
    const std::int64_t end = p.getNumSegments();
    ASSERT_GT(end, 2);

    send(wxEVT_BUTTON, dlg_preview::ID_STOP); // stop while stopped
    EXPECT_FALSE(p.isPlaying());
    send(wxEVT_BUTTON, dlg_preview::ID_PLAY);
    EXPECT_TRUE(p.isPlaying());
    EXPECT_TRUE(p.getPlaybackTimer()->IsRunning());
    tick();
    tick();
    EXPECT_EQ(p.getCurrentVector(), 2);
    send(wxEVT_BUTTON, dlg_preview::ID_PLAY); // play while playing
    EXPECT_EQ(p.getCurrentVector(), 2);
    for (std::int64_t i = 2; i < end; ++i)
        tick();
    EXPECT_EQ(p.getCurrentVector(), end);
    EXPECT_TRUE(p.isPlaying());
    tick(); // at the end: the timer stops itself
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(p.getPlaybackTimer()->IsRunning());
    EXPECT_EQ(p.getCurrentVector(), end);
    send(wxEVT_BUTTON, dlg_preview::ID_PLAY); // play at the end starts again
    EXPECT_EQ(p.getCurrentVector(), 0);
    EXPECT_TRUE(p.isPlaying());

    // The slider sets the position in any state; the speed choice goes
    // back to 0 and keeps the timer running.
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, dlg_preview::ID_SLIDER, 5);
    p.ProcessWindowEvent(scroll);
    EXPECT_EQ(p.getCurrentVector(), 5);
    wxScrollEvent zero(wxEVT_SCROLL_CHANGED, dlg_preview::ID_SLIDER, 0);
    p.ProcessWindowEvent(zero);
    EXPECT_EQ(p.getCurrentVector(), 0);
    tick();
    static_cast<wxChoice*>(p.FindWindow(dlg_preview::ID_SPEED))->SetSelection(2);
    send(wxEVT_CHOICE, dlg_preview::ID_SPEED);
    EXPECT_EQ(p.getAnimationSpeed(), 2);
    EXPECT_EQ(p.getCurrentVector(), 0);
    EXPECT_TRUE(p.getPlaybackTimer()->IsRunning());
    EXPECT_LT(p.getNumSegments(), end);
    EXPECT_EQ(owner.applies, std::vector<bool>{true});

    p.reset();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(p.getPlaybackTimer()->IsRunning());
}

// Each box inverts the panel's flag and enables Apply; only the offset box
// asks for a new preview.
TEST_F(PreviewPanel, DisplayBoxesInvertTheirFlags)
{
    dlg_preview& p = makePanel();
    send(wxEVT_CHECKBOX, dlg_preview::ID_SHOW_DIRECTIONS);
    send(wxEVT_CHECKBOX, dlg_preview::ID_SHOW_POINTS);
    EXPECT_TRUE(p.isShowDirections());
    EXPECT_TRUE(p.isShowPoints());
    EXPECT_EQ(owner.refreshes, 0);
    send(wxEVT_CHECKBOX, dlg_preview::ID_SHOW_OFFSET);
    EXPECT_TRUE(p.isShowOffset());
    EXPECT_EQ(owner.refreshes, 1);
    send(wxEVT_CHECKBOX, dlg_preview::ID_SHOW_POINTS);
    EXPECT_FALSE(p.isShowPoints());
    EXPECT_EQ(owner.applies, std::vector<bool>(4, true));
}

// A run seeded from the panel is taken by exchanging storage: the panel
// holds exactly what a copied run gives, and the run keeps room for the
// next one.
TEST_F(PreviewPanel, ASeededRunIsTakenAsACopiedOneIs)
{
    dlg_preview& p = makePanel();
    std::vector<previewPoint> moves;
    for (int i = 0; i < 500; ++i)
        moves.push_back(point(i * 0.5, (i % 7) * 3.0, i % 3 != 0, CMYK_color(i % 5, 0, 9, 0)));

    fill(moves, 610, 5000);
    const std::vector<previewPoint> copied = p.getPoints();

    for (int round = 0; round < 2; ++round) {
        p.reset();
        cPreviewRun run;
        p.seedRun(run, 100);
        run.setMediaSize(610, 5000);
        for (const previewPoint& m : moves)
            m.isCut() ? run.addCutPoint(m) : run.addMovePoint(m);
        p.takeRun(run);
        p.recalculate();
        ASSERT_EQ(p.getPoints().size(), copied.size());
        for (std::size_t i = 0; i < copied.size(); ++i) {
            const previewPoint& a = p.getPoints()[i];
            const previewPoint& b = copied[i];
            ASSERT_TRUE(a.point.x == b.point.x && a.point.y == b.point.y && a.point.flags == b.point.flags &&
                        a.color == b.color)
                << "point " << i;
        }
        EXPECT_EQ(p.getMediaLength(), 5000);
        EXPECT_TRUE(run.points.empty());
        EXPECT_EQ(run.seeded, 0u);
    }

    // A panel that changed after seeding appends the run's own moves only.
    p.reset();
    cPreviewRun run;
    p.seedRun(run, 0);
    run.addCutPoint(point(1, 1, true));
    p.addCutPoint(point(2, 2, true));
    p.takeRun(run);
    ASSERT_EQ(p.getPoints().size(), 3u);
    EXPECT_EQ(p.getPoints()[2].point.x, 1);
}

// What a run measures on its own thread stands for the panel's own
// measuring: extent, cuts, speed and time table equal the main thread's walk
// bit for bit. The run measures for the speed choice of the moment it was
// seeded; a panel whose choice changed since, or a run whose measuring was
// stopped, must measure again on the main thread.
struct MeasuredRunCase {
    const char* name;
    int seededChoice;
    int panelChoice;
    int stopAtQuestion; // the measuring's stop question that says yes; -1 none
};

void PrintTo(const MeasuredRunCase& c, std::ostream* os)
{
    *os << c.name;
}

class MeasuredRun : public PreviewPanel, public ::testing::WithParamInterface<MeasuredRunCase> {
protected:
    // More moves than the walks take between two stop questions: short cuts
    // as outlines give them, a move to a far or negative place now and then,
    // repeats (segments of no length), and a point that is not a number.
    static std::vector<previewPoint> moves()
    {
        std::vector<previewPoint> m;
        std::mt19937_64 rng(39);
        std::uniform_real_distribution<double> x(-40.0, 640.0), y(-15.0, 300.0), step(-2.0, 2.0);
        tvPoint at;
        for (int i = 0; i < 70000; ++i) {
            if (i % 97 == 5) {
                m.push_back(m.back());
                continue;
            }
            const bool move = i % 41 == 0;
            at = move ? tvPoint(x(rng), y(rng)) : tvPoint(at.x + step(rng), at.y + step(rng));
            m.push_back(point(at.x, at.y, !move, CMYK_color(i % 3, 0, 0, 0)));
        }
        m[4321].point.x = std::numeric_limits<double>::quiet_NaN();
        return m;
    }

    static wxString countLabel(dlg_preview& p)
    {
        for (wxWindow* w : p.GetChildren())
            for (wxWindow* c : w->GetChildren())
                if (c->GetLabel().StartsWith("E328"))
                    return c->GetLabel();
        return wxString();
    }

    static std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

    static void expectSame(dlg_preview& measured, dlg_preview& walked)
    {
        EXPECT_EQ(bits(measured.getImageLength()), bits(walked.getImageLength()));
        EXPECT_EQ(bits(measured.getImageWidth()), bits(walked.getImageWidth()));
        EXPECT_EQ(bits(measured.getSpeed()), bits(walked.getSpeed()));
        EXPECT_EQ(measured.getNumSegments(), walked.getNumSegments());
        EXPECT_EQ(countLabel(measured), countLabel(walked));
        // The view centred on the job: its lower corner as measured.
        EXPECT_EQ(measured.getCanvas()->GetViewStart(), walked.getCanvas()->GetViewStart());
        const auto& a = measured.getTimeTable();
        const auto& b = walked.getTimeTable();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(bits(a[i].x) == bits(b[i].x) && bits(a[i].y) == bits(b[i].y) && a[i].flags == b[i].flags)
                << "entry " << i;
    }
};

TEST_P(MeasuredRun, StandsForTheMainThreadsWalk)
{
    const MeasuredRunCase& c = GetParam();
    const std::vector<previewPoint> m = moves();
    dlg_preview& p = makePanel();
    auto* walked = new dlg_preview(parent, &owner, wxDefaultPosition, wxDefaultSize, 0, doc);
    for (dlg_preview* panel : {&p, walked})
        panel->getCanvas()->SetClientSize(600, 300);

    // The main thread's walk: a run taken as a copy.
    walked->reset();
    walked->setAutozoom(true);
    walked->setAnimationSpeed(c.panelChoice);
    cPreviewRun copied;
    copied.points = m;
    walked->takeRun(copied);
    walked->recalculate();

    // The worker's way: seeded, filled and measured on another thread.
    p.reset();
    p.setAutozoom(true);
    p.setAnimationSpeed(c.seededChoice);
    cPreviewRun run;
    p.seedRun(run, 0);
    int questions = 0;
    bool measured = false;
    std::thread worker([&] {
        for (const previewPoint& move : m)
            move.isCut() ? run.addCutPoint(move) : run.addMovePoint(move);
        measured = run.measure([&] { return questions++ == c.stopAtQuestion; });
    });
    worker.join();
    EXPECT_EQ(measured, c.stopAtQuestion < 0);
    // A stopped walk asks no more.
    if (c.stopAtQuestion >= 0) {
        EXPECT_EQ(questions, c.stopAtQuestion + 1);
    }
    p.setAnimationSpeed(c.panelChoice);
    p.takeRun(run);
    p.recalculate();
    expectSame(p, *walked);

    // Another speed, and back: the table is built for each.
    for (int choice : {(c.panelChoice + 1) % 3, c.panelChoice % 3}) {
        SCOPED_TRACE(choice);
        for (dlg_preview* panel : {&p, walked}) {
            static_cast<wxChoice*>(panel->FindWindow(dlg_preview::ID_SPEED))->SetSelection(choice);
            wxCommandEvent event(wxEVT_CHOICE, dlg_preview::ID_SPEED);
            event.SetEventObject(panel);
            panel->ProcessWindowEvent(event);
        }
        expectSame(p, *walked);
    }
    walked->Destroy();

    // The run's table is the one kept, not one built again: a mark the walk
    // never writes shows through.
    p.reset();
    p.setAnimationSpeed(c.seededChoice);
    cPreviewRun marked;
    p.seedRun(marked, 0);
    marked.points.insert(marked.points.end(), m.begin(), m.end());
    ASSERT_TRUE(marked.measure());
    marked.timeTable.back().y = -1;
    p.setAnimationSpeed(c.panelChoice);
    p.takeRun(marked);
    p.recalculate();
    EXPECT_EQ(p.getTimeTable().back().y == -1, c.seededChoice == c.panelChoice);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MeasuredRun,
    ::testing::Values(MeasuredRunCase{"Normal", 0, 0, -1}, MeasuredRunCase{"Slow", 1, 1, -1},
                      MeasuredRunCase{"Fast", 2, 2, -1}, MeasuredRunCase{"UnknownChoiceKeepsTheBase", 7, 7, -1},
                      MeasuredRunCase{"ChoiceChangedAfterSeeding", 0, 2, -1},
                      MeasuredRunCase{"StoppedInTheExtent", 0, 0, 1},
                      MeasuredRunCase{"StoppedInTheTimeTable", 1, 1, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The panel and canvas are the main thread's: a call from another thread
// asserts and returns before it changes the panel or touches a window.
TEST_F(PreviewPanel, CallsFromAnotherThreadAreCaughtAndChangeNothing)
{
    dlg_preview& p = makePanel();
    PreviewCanvas& canvas = *p.getCanvas();
    canvas.SetClientSize(600, 300);
    fill({point(100, 50, true), point(150, 80, true)});
    const std::size_t points = p.getPoints().size();
    const double zoom = canvas.getZoom();
    const double length = p.getImageLength();
    const wxString label = p.FindWindow(dlg_preview::ID_JOB_TEXT1)->GetLabel();

    using Call = std::function<void()>;
    cPreviewRun run;
    run.addCutPoint(point(900, 900, true));
    run.setMediaSize(5, 5);
    const std::vector<Call> calls = {
        [&] { p.reset(); },
        [&] { p.addMovePoint(point(1, 1, false)); },
        [&] { p.addCutPoint(point(2, 2, true)); },
        [&] { p.setMediaSize(1, 1); },
        [&] { p.takeRun(run); },
        [&] { p.recalculate(); },
        [&] { p.setCoordinates(3, 4); },
        [&] { p.zoomIn(); },
        [&] { p.zoomOut(); },
        [&] { p.zoomToMediaWidth(); },
        [&] { p.zoomToJob(); },
        [&] { EXPECT_FALSE(p.getBitmap(wxS("knife.png")).IsOk()); },
        [&] { canvas.updateScrollArea(); },
    };
    ExpectToolkitAssert expected;
    std::thread worker([&] {
        for (const Call& call : calls)
            call();
    });
    worker.join();
    EXPECT_EQ(expected.count(), static_cast<int>(calls.size()));
    EXPECT_EQ(p.getPoints().size(), points);
    EXPECT_EQ(run.points.size(), 1u);
    EXPECT_EQ(canvas.getZoom(), zoom);
    EXPECT_EQ(p.getImageLength(), length);
    EXPECT_EQ(p.getMediaWidth(), 1000);
    EXPECT_EQ(p.FindWindow(dlg_preview::ID_JOB_TEXT1)->GetLabel(), label);
    EXPECT_TRUE(p.getBitmap(wxS("knife.png")).IsOk());
}

// reset keeps the rotation, the speed choice and the count of
// recalculations; auto-zoom off zooms only at the first recalculation.
TEST_F(PreviewPanel, ResetAndAutoZoom)
{
    dlg_preview& p = makePanel();
    PreviewCanvas& canvas = *p.getCanvas();
    canvas.SetClientSize(600, 300);
    p.setRotate90(false);
    p.setAnimationSpeed(2);
    fill({point(100, 50, true)});
    const double fitted = canvas.getZoom();
    EXPECT_NE(fitted, 1.0);
    EXPECT_EQ(p.getUpdateCount(), 1);
    canvas.setZoom(3.0);
    fill({point(100, 50, true)});
    EXPECT_EQ(canvas.getZoom(), 3.0);
    EXPECT_EQ(p.getUpdateCount(), 2);
    EXPECT_FALSE(p.isRotate90());
    EXPECT_EQ(p.getAnimationSpeed(), 2);

    p.reset();
    p.setAutozoom(true);
    cPreviewRun run;
    run.addCutPoint(point(100, 50, true));
    p.takeRun(run);
    p.recalculate();
    EXPECT_NE(canvas.getZoom(), 3.0);
    EXPECT_EQ(p.getUpdateCount(), 2);
}

TEST_F(PreviewPanel, ZoomSteps)
{
    dlg_preview& p = makePanel();
    fill({point(100, 50, true)});
    PreviewCanvas& canvas = *p.getCanvas();
    canvas.setZoom(1.0);
    send(wxEVT_MENU, dlg_preview::ID_ZOOM_IN);
    EXPECT_EQ(canvas.getZoom(), 1.5);
    send(wxEVT_MENU, dlg_preview::ID_ZOOM_OUT);
    send(wxEVT_MENU, dlg_preview::ID_ZOOM_OUT);
    EXPECT_EQ(canvas.getZoom(), 0.5);
    // Down to 0 would leave nothing to lay out: ignored.
    send(wxEVT_MENU, dlg_preview::ID_ZOOM_OUT);
    EXPECT_EQ(canvas.getZoom(), 0.5);
    EXPECT_GT(canvas.getScrollArea().x, 0);
}

struct MediaZoomCase {
    const char* name;
    bool upward;
    bool rotate90;
    bool byHeight; // usable height, else usable width
    bool byWidth;  // media width, else media length
};

void PrintTo(const MediaZoomCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreviewMediaZoom : public PreviewPanel, public ::testing::WithParamInterface<MediaZoomCase> {};

TEST_P(PreviewMediaZoom, FitsTheMediaWithAMargin)
{
    const MediaZoomCase& c = GetParam();
    dlg_preview& p = makePanel(true);
    frame->upward = c.upward;
    p.setRotate90(c.rotate90);
    fill({point(100, 50, true)}, 484, 984);
    PreviewCanvas& canvas = *p.getCanvas();
    canvas.SetClientSize(601, 401);
    canvas.setZoom(1.0);
    const wxSize client = canvas.GetClientSize();
    p.zoomToMediaWidth();
    const int usable = static_cast<int>((c.byHeight ? client.y : client.x) - 1.0);
    EXPECT_DOUBLE_EQ(canvas.getZoom(), usable / (16.0 + (c.byWidth ? 484.0 : 984.0)));
}

INSTANTIATE_TEST_SUITE_P(Views, PreviewMediaZoom,
                         ::testing::Values(MediaZoomCase{"PlainRotated", false, true, true, true},
                                           MediaZoomCase{"Plain", false, false, false, false},
                                           MediaZoomCase{"UpwardRotated", true, true, false, true},
                                           MediaZoomCase{"Upward", true, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The smaller of the two ratios; in the upward view the extents swap; a job
// of no extent keeps the scale.
TEST_F(PreviewPanel, ZoomToJobTakesTheSmallerRatio)
{
    dlg_preview& p = makePanel(true);
    PreviewCanvas& canvas = *p.getCanvas();
    fill({point(400, 50, true)});
    canvas.SetClientSize(640, 340);
    const wxSize client = canvas.GetClientSize();
    const double w = client.x - 2.0 * wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &canvas);
    const double h = client.y - 2.0 * wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, &canvas);
    p.zoomToJob();
    EXPECT_DOUBLE_EQ(canvas.getZoom(), std::min(w / 400.0, h / 50.0));
    frame->upward = true;
    p.zoomToJob();
    EXPECT_DOUBLE_EQ(canvas.getZoom(), std::min(w / 50.0, h / 400.0));
    canvas.setZoom(2.5);
    fill({});
    p.zoomToJob();
    EXPECT_EQ(canvas.getZoom(), 2.5);
}

// Zoomed to the job, the job is in sight in every view: in the turned view
// the scroll area starts at the media's far edge, and a job 12 mm from its
// edge used to lie above the canvas, which showed white.
TEST_F(PreviewPanel, ZoomToJobBringsTheJobIntoSight)
{
    dlg_preview& p = makePanel(true);
    PreviewCanvas& canvas = *p.getCanvas();
    canvas.SetClientSize(640, 340);
    for (const bool upward : {false, true}) {
        for (const bool rotated : {true, false}) {
            SCOPED_TRACE(std::string(upward ? "upward" : "plain") + (rotated ? ", turned" : ""));
            frame->upward = upward;
            p.setRotate90(rotated);
            fill({point(0, 12, false), point(50, 12, true), point(50, 30, true), point(0, 30, true)}, 610, 25000);
            p.zoomToJob();
            const tvPoint a = canvas.toScreen(25, 21); // the job's middle
            int viewX = 0, viewY = 0;
            canvas.GetViewStart(&viewX, &viewY);
            const wxSize client = canvas.GetClientSize();
            EXPECT_GE(a.x, viewX);
            EXPECT_LT(a.x, viewX + client.x);
            EXPECT_GE(a.y, viewY);
            EXPECT_LT(a.y, viewY + client.y);
        }
    }
}

// --- canvas coordinates -------------------------------------------------------------------

struct ViewCase {
    const char* name;
    bool upward;
    bool rotate90;
    wxSize area;
    tvPoint origin;    // toScreen(0, 0)
    tvPoint farCorner; // toScreen(L, W)
};

void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreviewViews : public PreviewPanel, public ::testing::WithParamInterface<ViewCase> {};

// W 100 mm, L 200 mm at 2 pixels per mm.
TEST_P(PreviewViews, ScreenPositionsAndArea)
{
    const ViewCase& c = GetParam();
    dlg_preview& p = makePanel(true);
    frame->upward = c.upward;
    p.setRotate90(c.rotate90);
    fill({point(10, 10, true)}, 100, 200);
    PreviewCanvas& canvas = *p.getCanvas();
    canvas.setZoom(2.0);
    canvas.updateScrollArea();
    EXPECT_EQ(canvas.getScrollArea(), c.area);
    const tvPoint o = canvas.toScreen(0, 0);
    const tvPoint f = canvas.toScreen(200, 100);
    EXPECT_EQ(o.x, c.origin.x);
    EXPECT_EQ(o.y, c.origin.y);
    EXPECT_EQ(f.x, c.farCorner.x);
    EXPECT_EQ(f.y, c.farCorner.y);
}

INSTANTIATE_TEST_SUITE_P(
    Views, PreviewViews,
    ::testing::Values(ViewCase{"Plain", false, false, wxSize(410, 210), tvPoint(5, 5), tvPoint(405, 205)},
                      ViewCase{"Rotated", false, true, wxSize(400, 210), tvPoint(5, 205), tvPoint(405, 5)},
                      ViewCase{"Upward", true, false, wxSize(210, 410), tvPoint(5, 405), tvPoint(205, 5)},
                      ViewCase{"UpwardRotated", true, true, wxSize(210, 410), tvPoint(205, 405),
                               tvPoint(5, 5)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- paint -----------------------------------------------------------------------------------

class PreviewPaint : public PreviewPanel {
protected:
    // The canvas painted into a bitmap of its scrollable area.
    wxImage paintImage()
    {
        PreviewCanvas& canvas = *panel->getCanvas();
        const wxSize area = canvas.getScrollArea();
        wxBitmap bitmap(std::max(area.x, 1) + 20, std::max(area.y, 1) + 20, 24);
        {
            wxMemoryDC dc(bitmap);
            canvas.paint(dc);
        }
        return bitmap.ConvertToImage();
    }

    // Some pixel within 1 of (x, y) is close to the colour.
    static bool near(const wxImage& img, int x, int y, unsigned char r, unsigned char g, unsigned char b)
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int px = x + dx;
                const int py = y + dy;
                if (px < 0 || py < 0 || px >= img.GetWidth() || py >= img.GetHeight())
                    continue;
                if (std::abs(img.GetRed(px, py) - r) < 40 && std::abs(img.GetGreen(px, py) - g) < 40
                    && std::abs(img.GetBlue(px, py) - b) < 40)
                    return true;
            }
        return false;
    }

    // Pixels in [x0, x1) x [y0, y1) that are green rather than anything else.
    static int greenish(const wxImage& img, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                n += img.GetGreen(x, y) > 100 && img.GetRed(x, y) < 100 && img.GetBlue(x, y) < 100 ? 1 : 0;
        return n;
    }

    // A plain view (not upward, not rotated) at 1 pixel per mm: a blue cut
    // from (20, 20) to (120, 20) and a red one on to (120, 80).
    void blueAndRed()
    {
        makePanel(true);
        panel->setRotate90(false);
        fill({point(20, 20, false), point(120, 20, true, CMYK_color(0, 0, 255, 0)),
              point(120, 80, true, CMYK_color(255, 0, 0, 0))},
             200, 300);
        panel->getCanvas()->setZoom(1.0);
        panel->getCanvas()->updateScrollArea();
    }
};

TEST_F(PreviewPaint, OnlyTheOriginPaintsWhite)
{
    makePanel();
    fill({}, 200, 300);
    panel->getCanvas()->setZoom(1.0);
    panel->getCanvas()->updateScrollArea();
    const wxImage img = paintImage();
    for (int x = 0; x < img.GetWidth(); x += 7)
        for (int y = 0; y < img.GetHeight(); y += 7)
            ASSERT_TRUE(near(img, x, y, 255, 255, 255)) << x << "," << y;
    // No media rectangle at its corner.
    EXPECT_EQ(img.GetRed(5, 5), 255);
    EXPECT_EQ(img.GetGreen(5, 5), 255);
}

TEST_F(PreviewPaint, AtTheStartCutsShowTheirColours)
{
    blueAndRed();
    wxImage img = paintImage();
    EXPECT_TRUE(near(img, 75, 25, 0, 0, 255));
    EXPECT_TRUE(near(img, 125, 55, 255, 0, 0));
    EXPECT_TRUE(near(img, 5, 100, 200, 200, 200)) << "the media's left edge";

    panel->setBlack(true);
    img = paintImage();
    EXPECT_TRUE(near(img, 75, 25, 0, 0, 0));
    EXPECT_TRUE(near(img, 125, 55, 0, 0, 0));

    // The selected colour's pen; a colour whose set flag is off selects
    // nothing.
    panel->setBlack(false);
    CMYK_color unset(255, 0, 0, 0);
    unset.set = false;
    panel->selectColor(unset);
    img = paintImage();
    EXPECT_TRUE(near(img, 125, 55, 255, 0, 0));
    EXPECT_FALSE(near(img, 126, 55, 200, 0, 0) && !near(img, 125, 55, 255, 0, 0));
    panel->selectColor(CMYK_color(0, 0, 255, 0));
    img = paintImage();
    EXPECT_TRUE(near(img, 75, 25, 200, 0, 0));
    EXPECT_FALSE(near(img, 75, 25, 0, 0, 255));
}

TEST_F(PreviewPaint, AtTheEndEveryCutIsGreenAndTheKnifeOnTheLastPoint)
{
    blueAndRed();
    panel->getCanvas()->Enable();
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, dlg_preview::ID_SLIDER,
                         static_cast<int>(panel->getNumSegments()));
    panel->ProcessWindowEvent(scroll);
    const wxImage img = paintImage();
    EXPECT_TRUE(near(img, 75, 25, 0, 255, 0));
    EXPECT_TRUE(near(img, 125, 55, 0, 255, 0));
    EXPECT_FALSE(near(img, 75, 25, 0, 0, 255));
    // The knife's picture hangs above the head at (120, 80) mm: (125, 85).
    const wxImage knife = panel->getBitmap("knife.png").ConvertToImage();
    ASSERT_TRUE(knife.IsOk());
    int differing = 0;
    for (int x = 128; x < 125 + knife.GetWidth() && x < img.GetWidth(); ++x)
        for (int y = 55; y < 85 && y < img.GetHeight(); ++y)
            differing += img.GetRed(x, y) != 255 || img.GetGreen(x, y) != 255 ? 1 : 0;
    EXPECT_GT(differing, 10);
}

// A disabled canvas draws no job; a head position that is not a number ends
// the paint after the done pass.
TEST_F(PreviewPaint, DisabledCanvasAndBrokenHead)
{
    blueAndRed();
    panel->Disable();
    wxImage img = paintImage();
    EXPECT_FALSE(near(img, 75, 25, 0, 0, 255));
    EXPECT_TRUE(near(img, 5, 100, 255, 255, 255));
    panel->Enable();

    const double nan = std::numeric_limits<double>::quiet_NaN();
    fill({point(20, 20, true, CMYK_color(0, 0, 255, 0)), point(nan, 20, true)}, 200, 300);
    panel->getCanvas()->setZoom(1.0);
    panel->getCanvas()->updateScrollArea();
    wxScrollEvent end(wxEVT_SCROLL_THUMBTRACK, dlg_preview::ID_SLIDER, static_cast<int>(panel->getNumSegments()));
    panel->ProcessWindowEvent(end);
    img = paintImage();
    EXPECT_TRUE(near(img, 15, 15, 0, 255, 0)) << "the done pass ran";
    bool coordinatesShown = false;
    for (wxWindow* w : panel->GetChildren())
        for (wxWindow* c : w->GetChildren())
            coordinatesShown = coordinatesShown || c->GetLabel().StartsWith("E329");
    EXPECT_FALSE(coordinatesShown);
}

// Point marks: green at a subpath start, red before a pen-up move and on the
// last point, orange otherwise; an arrow at each pen-up point with length.
TEST_F(PreviewPaint, PointMarksAndArrows)
{
    makePanel();
    panel->setRotate90(false);
    fill({point(20, 20, false), point(60, 20, true), point(60, 60, true), point(100, 100, false),
          point(140, 100, true)},
         200, 300);
    panel->setShowPoints(true);
    panel->getCanvas()->setZoom(1.0);
    panel->getCanvas()->updateScrollArea();
    wxScrollEvent end(wxEVT_SCROLL_THUMBTRACK, dlg_preview::ID_SLIDER, static_cast<int>(panel->getNumSegments()));
    panel->ProcessWindowEvent(end);
    wxImage img = paintImage();
    EXPECT_TRUE(near(img, 25, 25, 0, 255, 0)) << "subpath start";
    EXPECT_TRUE(near(img, 65, 25, 255, 153, 0)) << "a corner";
    EXPECT_TRUE(near(img, 65, 65, 255, 0, 0)) << "before a pen-up move";
    EXPECT_TRUE(near(img, 145, 105, 255, 0, 0)) << "the last point";

    panel->setShowPoints(false);
    const int offBefore = greenish(paintImage(), 101, 101, 107, 109);
    panel->setShowDirection(true);
    // The arrow at the pen-up point (100, 100) mm points along +x: its base
    // lies 2 pixels behind, 6 wide, away from the done line.
    EXPECT_GT(greenish(paintImage(), 101, 101, 107, 109), offBefore);

    // No arrow when both ends of the move fall on one pixel.
    fill({point(20, 20, false), point(20.2, 20.2, true)}, 200, 300);
    panel->getCanvas()->setZoom(1.0);
    panel->getCanvas()->updateScrollArea();
    wxScrollEvent last(wxEVT_SCROLL_THUMBTRACK, dlg_preview::ID_SLIDER, static_cast<int>(panel->getNumSegments()));
    panel->ProcessWindowEvent(last);
    panel->setShowDirection(false);
    // Below the knife's picture, where the arrow would point.
    const int without = greenish(paintImage(), 20, 26, 34, 34);
    panel->setShowDirection(true);
    EXPECT_EQ(greenish(paintImage(), 20, 26, 34, 34), without);
}

// The canvas lays its point marks as one picture; it must look like the
// toolkit's own circles drawn one by one over the pass's lines, also where
// many faint or strong marks pile up. Compared at both ends of the
// playback, away from the head and the knife drawn after the marks.
TEST_F(PreviewPaint, PointMarksLookLikeTheToolkitsCircles)
{
    makePanel();
    panel->setRotate90(false);
    // Three subpaths: one along x, a tight spiral of 40 points whose marks
    // overlap, and a last one ending far from the knife.
    std::vector<previewPoint> pts{point(20, 20, false), point(40, 20, true), point(60, 22, true)};
    pts.push_back(point(90, 60, false));
    for (int i = 1; i < 40; ++i)
        pts.push_back(point(90 + 0.15 * i * std::cos(i * 0.7), 60 + 0.15 * i * std::sin(i * 0.7), true));
    pts.push_back(point(130, 30, false));
    pts.push_back(point(160, 40, true));
    pts.push_back(point(170, 45, true));
    fill(pts, 200, 300);
    panel->getCanvas()->setZoom(1.0);
    panel->getCanvas()->updateScrollArea();

    auto paintedBy = [&](bool atEnd) {
        const std::int64_t segment = atEnd ? panel->getNumSegments() : 0;
        wxScrollEvent seek(wxEVT_SCROLL_THUMBTRACK, dlg_preview::ID_SLIDER, static_cast<int>(segment));
        panel->ProcessWindowEvent(seek);
        panel->setShowPoints(false);
        const wxSize area = panel->getCanvas()->getScrollArea();
        wxBitmap reference(area.x + 20, area.y + 20, 24);
        {
            // The marks as the toolkit draws them, one after the other over
            // the picture without marks.
            wxMemoryDC dc(reference);
            panel->getCanvas()->paint(dc);
            const wxColour colours[] = {{255, 153, 0}, {0, 255, 0}, {255, 0, 0}};
            const unsigned char alpha = atEnd ? 250 : 16;
            dc.SetPen(wxPen(wxColour(0, 0, 0, 16), 0, wxPENSTYLE_SOLID));
            const std::vector<previewPoint>& pts = panel->getPoints(); // the origin first
            std::size_t start = 0;
            for (std::size_t i = atEnd ? 1 : 0; i < pts.size(); ++i) {
                if (!pts[i].isCut())
                    start = i;
                int kind = pts[i].point.x == pts[start].point.x && pts[i].point.y == pts[start].point.y ? 1 : 0;
                if (i + 1 == pts.size() || !pts[i + 1].isCut())
                    kind = 2;
                const wxColour& c = colours[kind];
                dc.SetBrush(wxBrush(wxColour(c.Red(), c.Green(), c.Blue(), alpha)));
                const tvPoint s = panel->getCanvas()->toScreen(pts[i].point.x, pts[i].point.y);
                dc.DrawCircle(static_cast<int>(s.x), static_cast<int>(s.y), 2);
            }
        }
        panel->setShowPoints(true);
        return std::pair(reference.ConvertToImage(), paintImage());
    };
    for (const bool atEnd : {false, true}) {
        const auto [expected, painted] = paintedBy(atEnd);
        ASSERT_EQ(expected.GetSize(), painted.GetSize());
        // The head sits on the origin at the start, on the last point at the
        // end; its knife hangs up to 40 pixels right of it and 30 above.
        const tvPoint head = atEnd ? tvPoint(175, 50) : tvPoint(5, 5);
        const wxRect after(static_cast<int>(head.x) - 4, static_cast<int>(head.y) - 34, 48, 40);
        int worst = 0, marked = 0;
        for (int y = 0; y < painted.GetHeight(); ++y)
            for (int x = 0; x < painted.GetWidth(); ++x) {
                if (after.Contains(x, y))
                    continue;
                const int d = std::max({std::abs(expected.GetRed(x, y) - painted.GetRed(x, y)),
                                        std::abs(expected.GetGreen(x, y) - painted.GetGreen(x, y)),
                                        std::abs(expected.GetBlue(x, y) - painted.GetBlue(x, y))});
                worst = std::max(worst, d);
                marked += x >= 85 && x <= 105 && y >= 55 && y <= 75 && painted.GetBlue(x, y) < 250 ? 1 : 0;
            }
        // The toolkit rounds to whole levels at each of the up to 40 faint
        // marks piled on one pixel; the canvas rounds once.
        EXPECT_LE(worst, 4) << (atEnd ? "at the end" : "at the start");
        EXPECT_GT(marked, 20) << "the spiral's marks are drawn";
    }
}

// The canvas keeps what stays the same between playback frames as pictures
// and draws only what changed. Every frame must be the picture painted
// afresh, pixel for pixel: playing forward across blocks, going back, after
// a zoom, a scroll, a resize, a change of view or look, and a new run.
TEST_F(PreviewPaint, KeptPicturesPaintWhatAFreshPaintDoes)
{
    makePanel();
    panel->setRotate90(false);
    // 60 overlapping shapes of 12 points in four colours, then a zig-zag of
    // 4500 cuts over them: later lines cross earlier marks, moves and
    // arrows, and blocks end at pen-up points and inside the zig-zag.
    auto job = [](double shift) {
        const CMYK_color colours[] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {0, 128, 0, 0}};
        std::vector<previewPoint> pts;
        for (int s = 0; s < 60; ++s) {
            const double cx = 20 + shift + 6 * (s % 12);
            const double cy = 20 + 6 * (s / 12);
            for (int i = 0; i < 12; ++i)
                pts.push_back(point(cx + 5 * std::cos(i * 0.6), cy + 5 * std::sin(i * 0.6), i != 0, colours[s % 4]));
        }
        pts.push_back(point(15 + shift, 15, false));
        for (int i = 1; i < 4500; ++i)
            pts.push_back(point(15 + shift + 0.02 * i, i % 2 != 0 ? 55 : 15, true, colours[1]));
        return pts;
    };
    fill(job(0), 200, 300);
    panel->setShowPoints(true);
    panel->setShowDirection(true);
    parent->SetClientSize(900, 700);
    parent->Show();
    PreviewCanvas& canvas = *panel->getCanvas();
    canvas.SetClientSize(300, 200);
    canvas.setZoom(2.0);
    canvas.updateScrollArea();

    auto seek = [&](std::int64_t position) {
        wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, dlg_preview::ID_SLIDER, static_cast<int>(position));
        panel->ProcessWindowEvent(event);
    };
    // Both paints into pictures of the client size, prepared for the scroll
    // position as the paint handler does.
    auto compare = [&](const std::string& what) -> wxImage {
        SCOPED_TRACE(what + " at " + std::to_string(panel->getCurrentVector()));
        const wxSize client = canvas.GetClientSize();
        wxBitmap kept(client, 24);
        wxBitmap fresh(client, 24);
        {
            wxMemoryDC dc(kept);
            canvas.DoPrepareDC(dc);
            canvas.paint(dc);
        }
        {
            wxMemoryDC dc(fresh);
            canvas.DoPrepareDC(dc);
            canvas.paintAfresh(dc);
        }
        const wxImage a = kept.ConvertToImage();
        const wxImage b = fresh.ConvertToImage();
        if (a.GetSize() != b.GetSize()) {
            ADD_FAILURE() << "sizes differ";
            return a;
        }
        const std::size_t bytes = static_cast<std::size_t>(a.GetWidth()) * static_cast<std::size_t>(a.GetHeight()) * 3;
        int differing = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            differing += a.GetData()[i] != b.GetData()[i] ? 1 : 0;
        EXPECT_EQ(differing, 0);
        return a;
    };

    const std::int64_t segments = panel->getNumSegments();
    ASSERT_GT(segments, 100);
    for (int step = 0; step <= 40; ++step) {
        seek(segments * step / 40);
        compare("playing");
        tick();
        compare("the next frame");
    }
    const wxImage atEnd = compare("the end");
    EXPECT_GT(greenish(atEnd, 0, 0, atEnd.GetWidth(), atEnd.GetHeight()), 500) << "the done pass is drawn";

    seek(segments / 3);
    compare("back");
    seek(segments / 2);
    canvas.setZoom(3.0);
    canvas.updateScrollArea();
    compare("zoomed");
    int viewX = 0, viewY = 0;
    canvas.GetViewStart(&viewX, &viewY);
    canvas.Scroll(viewX + 150, viewY + 90);
    int scrolledX = 0, scrolledY = 0;
    canvas.GetViewStart(&scrolledX, &scrolledY);
    EXPECT_EQ(scrolledX, viewX + 150);
    compare("scrolled");
    seek(segments / 2 + 7);
    compare("scrolled, playing");
    canvas.SetClientSize(360, 240);
    compare("resized");
    panel->setRotate90(true);
    canvas.updateScrollArea();
    compare("rotated");
    panel->setBlack(true);
    compare("black");
    panel->selectColor(CMYK_color(0, 0, 255, 0));
    compare("selected");
    panel->setShowPoints(false);
    compare("no marks");
    panel->setShowDirection(false);
    compare("no directions");
    panel->setShowDirection(true);
    seek(segments * 3 / 4);
    compare("directions again");

    // A new run of as many points, a millimetre over.
    fill(job(1), 200, 300);
    panel->setShowPoints(true);
    panel->setShowDirection(true);
    compare("a new run");
    seek(panel->getNumSegments() / 2);
    compare("a new run, playing");
    seek(panel->getNumSegments());
    compare("a new run, at the end");
}

// A dense preview as a large design gives it at a small zoom: 120 shapes
// of 40 to 188 points, 0.3 to 3.5 mm across, points a few hundredths of a
// millimetre off the circle, in four colours (every seventh shape changes
// colour half-way), some ending on a cut of no length; then a shape of
// five cuts on one spot and a single cut far away.
std::vector<previewPoint> denseJob()
{
    const CMYK_color colours[] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}, {0, 128, 0, 0}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.04, 0.04);
    std::vector<previewPoint> pts;
    for (int s = 0; s < 120; ++s) {
        const double cx = 30 + 9 * (s % 12);
        const double cy = 30 + 9 * (s / 12);
        const int n = 40 + 37 * (s % 5);
        const double r = 0.3 + 0.4 * (s % 9);
        pts.push_back(point(cx + r, cy, false));
        for (int i = 1; i <= n; ++i) {
            const int shift = s % 7 == 0 && i > n / 2 ? 1 : 0;
            const double a = 2 * M_PI * i / n;
            pts.push_back(point(cx + r * std::cos(a) + jitter(rng), cy + r * std::sin(a) + jitter(rng), true,
                                colours[(s + shift) % 4]));
        }
        if (s % 10 == 3)
            pts.push_back(pts.back());
    }
    pts.push_back(point(150, 20, false));
    for (int i = 0; i < 5; ++i)
        pts.push_back(point(150.01, 20.01, true, colours[1]));
    pts.push_back(point(250, 180, false));
    pts.push_back(point(251, 181, true, colours[2]));
    return pts;
}

// The job with every shape cut twice over (its cuts once more after its
// last), as a job of two laps; the second lap of every fifth shape off by a
// hair from its first at one point, where it leaves its own line.
std::vector<previewPoint> twoLaps(const std::vector<previewPoint>& job)
{
    std::vector<previewPoint> pts;
    std::size_t shapes = 0;
    for (std::size_t i = 0; i < job.size();) {
        pts.push_back(job[i]);
        const std::size_t first = ++i;
        while (i < job.size() && job[i].isCut())
            pts.push_back(job[i++]);
        const std::size_t lap = pts.size();
        pts.insert(pts.end(), job.begin() + static_cast<std::ptrdiff_t>(first),
                   job.begin() + static_cast<std::ptrdiff_t>(i));
        if (shapes++ % 5 == 0 && pts.size() - lap > 8)
            pts[lap + (pts.size() - lap) / 2].point.y += 0.6;
    }
    return pts;
}

// A dense preview holds several points to a pixel; the canvas leaves out a
// point on the pixel of the one before it, and a strip's lap over its own
// lines. Its picture must be the one the lines through every point give,
// pixel for pixel (but for a shade where a lap was left out): for the job
// and the job cut in two laps, at three zooms, in the plain and the rotated
// view, in the cuts' colours, black and with a selected colour, at the start
// and at the end of the playback (all green). The reference: the canvas's picture of the job with every cut
// turned into a move (media, head and knife), and over it every strip of
// cuts of one pen drawn through all its points, as the canvas drew them
// before.
TEST_F(PreviewPaint, PointsOnOnePixelAreLeftOutWithoutChangingAPixel)
{
    makePanel();
    int compared = 0;
    for (const bool lapped : {false, true}) {
        const std::vector<previewPoint> job = lapped ? twoLaps(denseJob()) : denseJob();
        std::vector<previewPoint> moves = job;
        for (previewPoint& p : moves)
            p.point.flags = previewPoint::kPreviewMove;
        PreviewCanvas& canvas = *panel->getCanvas();
        auto seek = [&](bool atEnd) {
            wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, dlg_preview::ID_SLIDER,
                                atEnd ? static_cast<int>(panel->getNumSegments()) : 0);
            panel->ProcessWindowEvent(event);
        };
        bool black = false;
        auto show = [&](const std::vector<previewPoint>& pts, double zoom, bool atEnd) {
            fill(pts, 200, 300);
            panel->setBlack(black);
            canvas.setZoom(zoom);
            canvas.updateScrollArea();
            seek(atEnd);
        };

        struct Look {
            const char* name;
            bool black;
            CMYK_color selected;
        };
        CMYK_color none(0, 0, 255, 0);
        none.set = false;
        const Look looks[] = {{"colours", false, none}, {"black", false, none}, {"selected", false, none}};
        for (const double zoom : {0.2, 1.0, 4.0})
            for (const bool rotated : {false, true})
                for (std::size_t l = 0; l < 3; ++l)
                    for (const bool atEnd : {false, true}) {
                        SCOPED_TRACE(std::string(lapped ? "two laps, " : "") + looks[l].name + " zoom "
                                     + std::to_string(zoom) + (rotated ? " rotated" : "")
                                     + (atEnd ? " at the end" : " at the start"));
                        panel->setRotate90(rotated);
                        black = l == 1;
                        panel->selectColor(l == 2 ? CMYK_color(0, 0, 255, 0) : none);

                        show(moves, zoom, atEnd);
                        const wxSize area = canvas.getScrollArea();
                        wxBitmap expected(area.x + 20, area.y + 20, 24);
                        show(job, zoom, atEnd);
                        const std::vector<previewPoint> pts = panel->getPoints(); // with the origin
                        show(moves, zoom, atEnd);
                        {
                            wxMemoryDC dc(expected);
                            canvas.paint(dc);
                            std::vector<wxPoint> strip;
                            auto flush = [&] {
                                if (strip.size() == 2)
                                    dc.DrawLine(strip[0], strip[1]);
                                else if (strip.size() > 2)
                                    dc.DrawLines(static_cast<int>(strip.size()), strip.data());
                                strip.clear();
                            };
                            auto at = [&](std::size_t i) {
                                const tvPoint s = canvas.toScreen(pts[i].point.x, pts[i].point.y);
                                return wxPoint(static_cast<int>(s.x), static_cast<int>(s.y));
                            };
                            for (const bool done : {false, true}) {
                                if (done && !atEnd)
                                    break;
                                std::optional<wxColour> pen;
                                for (std::size_t i = 1; i < pts.size(); ++i) {
                                    if (!pts[i].isCut()) {
                                        flush();
                                        continue;
                                    }
                                    const CMYK_color& c = pts[i].color;
                                    wxColour colour(static_cast<unsigned char>(c.c & 0xFF),
                                                    static_cast<unsigned char>(c.m & 0xFF),
                                                    static_cast<unsigned char>(c.y & 0xFF));
                                    int width = 1;
                                    if (done) {
                                        colour = wxColour(0, 255, 0);
                                    } else if (l == 1) {
                                        colour = *wxBLACK;
                                    } else if (l == 2 && c == CMYK_color(0, 0, 255, 0)) {
                                        colour = wxColour(200, 0, 0);
                                        width = 2;
                                    }
                                    if (!pen || *pen != colour) {
                                        flush();
                                        dc.SetPen(wxPen(colour, width, wxPENSTYLE_SOLID));
                                        pen = colour;
                                    }
                                    if (strip.empty())
                                        strip.push_back(at(i - 1));
                                    strip.push_back(at(i));
                                }
                                flush();
                            }
                        }
                        show(job, zoom, atEnd);
                        const wxImage painted = paintImage();
                        // The head and its knife, drawn last, lie over the
                        // lines in the canvas's picture only.
                        const tvPoint head = atEnd ? canvas.toScreen(251, 181) : canvas.toScreen(0, 0);
                        const wxRect knife(static_cast<int>(head.x) - 4, static_cast<int>(head.y) - 34, 52, 40);
                        if (!lapped) {
                            EXPECT_EQ(differingPixels(expected.ConvertToImage(), painted, knife), 0);
                        } else {
                            // A lap left out leaves a round join short of the
                            // caps it had, which the library draws as polygons
                            // of their own: a few pixels may differ by a shade.
                            EXPECT_LE(largestDifference(expected.ConvertToImage(), painted, knife), 2);
                        }
                        ++compared;
                    }
    }
    EXPECT_EQ(compared, 72);
    const std::vector<previewPoint> job = denseJob();
    PreviewCanvas& canvas = *panel->getCanvas();

    // The job does hold points on one pixel at every zoom, and lines.
    fill(job, 200, 300);
    for (const double zoom : {0.2, 1.0, 4.0}) {
        canvas.setZoom(zoom);
        canvas.updateScrollArea();
        int onOnePixel = 0;
        const std::vector<previewPoint>& pts = panel->getPoints();
        for (std::size_t i = 1; i < pts.size(); ++i) {
            const tvPoint a = canvas.toScreen(pts[i - 1].point.x, pts[i - 1].point.y);
            const tvPoint b = canvas.toScreen(pts[i].point.x, pts[i].point.y);
            onOnePixel += pts[i].isCut() && static_cast<int>(a.x) == static_cast<int>(b.x)
                                  && static_cast<int>(a.y) == static_cast<int>(b.y)
                              ? 1
                              : 0;
        }
        EXPECT_GT(onOnePixel, 20) << zoom;
    }
}

// The paint handler draws a new picture in steps and idle time draws the
// rest: the picture reached must be the one painted at once, whatever
// happens between the steps. Point marks on: the static pass lays its
// marks over the lines at its end.
TEST_F(PreviewPaint, APictureDrawnInStepsIsTheWholePicture)
{
    makePanel();
    panel->setRotate90(false);
    fill(denseJob(), 200, 300);
    panel->setShowPoints(true);
    PreviewCanvas& canvas = *panel->getCanvas();
    canvas.setZoom(2.0);
    canvas.updateScrollArea();
    const wxSize area = canvas.getScrollArea();
    const wxSize size(area.x + 20, area.y + 20);
    using std::chrono::nanoseconds;

    // paintWithin with no time at all: one strip's end after some hundred
    // points per step. Between steps something may happen; then the steps
    // go on until the picture is complete.
    auto stepped = [&](const std::function<void(int)>& between, int& steps) {
        wxBitmap bitmap(size, 24);
        steps = 0;
        bool complete = false;
        while (!complete && steps < 10000) {
            between(steps++);
            wxMemoryDC dc(bitmap);
            complete = canvas.paintWithin(dc, nanoseconds(0));
        }
        return bitmap.ConvertToImage();
    };
    auto afresh = [&] {
        wxBitmap bitmap(size, 24);
        {
            wxMemoryDC dc(bitmap);
            canvas.paintAfresh(dc);
        }
        return bitmap.ConvertToImage();
    };

    int steps = 0;
    wxImage image = stepped([](int) {}, steps);
    EXPECT_GT(steps, 10);
    EXPECT_EQ(differingPixels(image, afresh()), 0) << "steps only";
    EXPECT_FALSE(canvas.continueDrawing(nanoseconds(0))) << "nothing left";

    // Idle steps after a first paint step.
    panel->setBlack(true);
    {
        wxBitmap bitmap(size, 24);
        wxMemoryDC dc(bitmap);
        EXPECT_FALSE(canvas.paintWithin(dc, nanoseconds(0)));
    }
    int idleSteps = 0;
    while (canvas.continueDrawing(nanoseconds(0)) && idleSteps < 10000)
        ++idleSteps;
    EXPECT_GT(idleSteps, 5);
    wxBitmap whole(size, 24);
    {
        wxMemoryDC dc(whole);
        EXPECT_TRUE(canvas.paintWithin(dc, nanoseconds(0))) << "the idle steps completed it";
    }
    EXPECT_EQ(differingPixels(whole.ConvertToImage(), afresh()), 0) << "idle steps";
    panel->setBlack(false);

    // A new run, a zoom, the playback leaving position 0 (no static marks)
    // and a disabled canvas between steps.
    struct Change {
        const char* name;
        std::function<void()> change;
    };
    std::vector<previewPoint> shifted = denseJob();
    for (previewPoint& p : shifted)
        p.point.x += 1.5;
    const Change changes[] = {
        {"a new run", [&] { fill(shifted, 200, 300); }},
        {"a zoom",
         [&] {
             canvas.setZoom(1.5);
             canvas.updateScrollArea();
         }},
        {"the playback",
         [&] {
             wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, dlg_preview::ID_SLIDER, 40);
             panel->ProcessWindowEvent(event);
         }},
        {"disabled",
         [&] {
             canvas.Disable();
             EXPECT_FALSE(canvas.continueDrawing(nanoseconds(0))) << "a disabled canvas draws no step";
             canvas.Enable();
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        fill(denseJob(), 200, 300);
        panel->setShowPoints(true);
        canvas.setZoom(2.0);
        canvas.updateScrollArea();
        image = stepped(
            [&](int step) {
                if (step == 3)
                    c.change();
            },
            steps);
        EXPECT_GT(steps, 4);
        EXPECT_EQ(differingPixels(image, afresh()), 0);
    }

    // In a window, as its paint handler starts: a first step drawn with
    // no time at all into a picture of the part shown, then the canvas's
    // idle handler draws the rest. A paint of that part then draws nothing
    // anew and is the picture painted afresh.
    std::vector<previewPoint> large;
    for (int copy = 0; copy < 20; ++copy)
        for (previewPoint p : denseJob()) {
            p.point.y += 0.3 * copy;
            large.push_back(p);
        }
    fill(large, 200, 300);
    parent->SetClientSize(900, 700);
    parent->Show();
    canvas.SetClientSize(600, 400);
    canvas.setZoom(3.0);
    canvas.updateScrollArea();
    const wxSize client = canvas.GetClientSize();
    wxBitmap shown(client, 24);
    wxBitmap fresh(client, 24);
    {
        wxMemoryDC dc(shown);
        canvas.DoPrepareDC(dc);
        EXPECT_FALSE(canvas.paintWithin(dc, nanoseconds(0)));
    }
    int idle = 0;
    while (wxTheApp->ProcessIdle() && idle < 10000)
        ++idle;
    EXPECT_FALSE(canvas.continueDrawing(nanoseconds(0))) << "idle time completed the picture";
    {
        wxMemoryDC dc(shown);
        canvas.DoPrepareDC(dc);
        EXPECT_TRUE(canvas.paintWithin(dc, nanoseconds(0)));
    }
    {
        wxMemoryDC dc(fresh);
        canvas.DoPrepareDC(dc);
        canvas.paintAfresh(dc);
    }
    EXPECT_EQ(differingPixels(shown.ConvertToImage(), fresh.ConvertToImage()), 0);
}

// --- mouse --------------------------------------------------------------------------------------

class PreviewMouse : public PreviewPanel {
protected:
    void SetUp() override
    {
        PreviewPanel::SetUp();
        makePanel();
        panel->setRotate90(false);
        fill({point(100, 50, true)}, 500, 1000);
        parent->SetClientSize(900, 700);
        parent->Show();
        parent->Layout();
        wxTheApp->ProcessPendingEvents();
        canvas = panel->getCanvas();
        canvas->setZoom(1.0);
        canvas->updateScrollArea();
    }

    void mouse(wxEventType type, int x = 10, int y = 10, int rotation = 0,
               wxMouseWheelAxis axis = wxMOUSE_WHEEL_VERTICAL)
    {
        wxMouseEvent event(type);
        event.SetEventObject(canvas);
        event.m_x = x;
        event.m_y = y;
        if (type == wxEVT_MOUSEWHEEL) {
            event.m_wheelDelta = 120;
            event.m_wheelRotation = rotation;
            event.m_wheelAxis = axis;
        }
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION)
            event.m_leftDown = true;
        canvas->ProcessWindowEvent(event);
    }

    PreviewCanvas* canvas = nullptr;
};

TEST_F(PreviewMouse, WheelZoomsAndIgnoresWhatIsNoStep)
{
    mouse(wxEVT_MOUSEWHEEL, 10, 10, 120);
    mouse(wxEVT_MOUSEWHEEL, 10, 10, -120);
    EXPECT_DOUBLE_EQ(canvas->getZoom(), 0.9375);
    mouse(wxEVT_MOUSEWHEEL, 10, 10, 120, wxMOUSE_WHEEL_HORIZONTAL);
    mouse(wxEVT_MOUSEWHEEL, 10, 10, 0);
    EXPECT_DOUBLE_EQ(canvas->getZoom(), 0.9375);

    // Zooming in without end stops before the area overflows the toolkit's
    // sizes.
    for (int i = 0; i < 200; ++i)
        mouse(wxEVT_MOUSEWHEEL, 10, 10, 120);
    EXPECT_GT(canvas->getScrollArea().x, 0);
    EXPECT_GT(canvas->getScrollArea().y, 0);
    EXPECT_TRUE(canvas->canZoomTo(canvas->getZoom()));
    EXPECT_FALSE(canvas->canZoomTo(canvas->getZoom() * 1.25));
}

TEST_F(PreviewMouse, DoubleClickZoomsToTheJob)
{
    canvas->setZoom(0.1);
    mouse(wxEVT_LEFT_DCLICK);
    EXPECT_GT(canvas->getZoom(), 1.0);
}

TEST_F(PreviewMouse, DragScrollsByTheMousesTravel)
{
    canvas->setZoom(2.0);
    canvas->updateScrollArea();
    canvas->Scroll(100, 100);
    mouse(wxEVT_MOTION, 50, 50);
    EXPECT_TRUE(canvas->GetCursor().IsSameAs(PreviewCanvas::openHandCursor()));
    mouse(wxEVT_LEFT_DOWN, 50, 50);
    EXPECT_TRUE(canvas->isDragging());
    EXPECT_FALSE(canvas->HasCapture());
    mouse(wxEVT_MOTION, 30, 20);
    EXPECT_TRUE(canvas->GetCursor().IsSameAs(PreviewCanvas::closedHandCursor()));
    int x = 0, y = 0;
    canvas->GetViewStart(&x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 130);
    mouse(wxEVT_LEFT_UP, 30, 20);
    EXPECT_FALSE(canvas->isDragging());
    EXPECT_TRUE(canvas->GetCursor().IsSameAs(PreviewCanvas::openHandCursor()));
    mouse(wxEVT_LEAVE_WINDOW, 30, 20);
    EXPECT_FALSE(canvas->GetCursor().IsSameAs(PreviewCanvas::openHandCursor()));

    // A disabled canvas ignores everything.
    panel->Disable();
    const double before = canvas->getZoom();
    mouse(wxEVT_MOUSEWHEEL, 10, 10, 120);
    mouse(wxEVT_LEFT_DOWN, 50, 50);
    EXPECT_EQ(canvas->getZoom(), before);
    EXPECT_FALSE(canvas->isDragging());
}

} // namespace
} // namespace trv::test
