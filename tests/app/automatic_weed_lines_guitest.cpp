// Automatic weed lines through the real frame, as the sign maker makes them:
// a design opens, the pointer presses "Create weed lines automatically"
// (with Shift held on the keyboard for vertical lines), Ctrl+S saves the
// document through the shown file chooser, and the lines are read back from
// the saved file. Where they must lie is worked out here from the design
// alone: the scan steps along the image axis as the user sees the design,
// one line in the middle of each band of objects, one in the middle of each
// gap, each line cut in pieces around the objects it meets. Turned and
// unturned designs, small and large windows, a zoomed view.

#include "document/selection.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/app/tools_fixture.h"
#include "tests/dlg/user_input.h"

#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

namespace trv::test {
namespace {

// 200 x 60 mm: a lower row 0..20 mm high and an upper row 50..60 mm high
// (the import turns SVG's downward y up), each of two rectangles, with the
// columns 50..110 mm free in both rows.
const char* const kTwoRows = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200mm" height="60mm" viewBox="0 0 200 60">
<rect x="0" y="40" width="50" height="20" fill="#ff0000"/>
<rect x="110" y="40" width="90" height="20" fill="#ff0000"/>
<rect x="0" y="0" width="30" height="10" fill="#ff0000"/>
<rect x="140" y="0" width="60" height="10" fill="#ff0000"/>
</svg>)";

struct Box {
    double x0, y0, x1, y1;
};

// The rectangles in design coordinates (y up).
const Box kDesign[] = {{0, 0, 50, 20}, {110, 0, 200, 20}, {0, 50, 30, 60}, {140, 50, 200, 60}};

// A design point turned by the layer's angle about the origin, as the
// document turns it into image coordinates.
struct Turn {
    double degrees = 0.0;
    double c() const { return std::cos(degrees * std::numbers::pi / 180.0); }
    double s() const { return std::sin(degrees * std::numbers::pi / 180.0); }
    tvPoint operator()(const tvPoint& p) const { return tvPoint(p.x * c() - p.y * s(), p.x * s() + p.y * c()); }
};

// One weed line in image coordinates: a horizontal line at y = value from
// x = from to x = to, or a vertical one at x = value.
struct Line {
    bool horizontal;
    double value, from, to;
};

std::string describe(const std::vector<Line>& lines)
{
    std::ostringstream s;
    for (const Line& l : lines)
        s << (l.horizontal ? "  y=" : "  x=") << l.value << " [" << l.from << ", " << l.to << "]\n";
    return s.str();
}

std::vector<double> numbers(const wxString& text)
{
    std::vector<double> v;
    for (const wxString& part : wxSplit(text, ';')) {
        double d = 0;
        part.ToCDouble(&d);
        v.push_back(d);
    }
    return v;
}

// What the saved document holds: the image range (image coordinates), the
// first layer's angle and its weed lines (design coordinates) with their
// status words.
struct Saved {
    tvRange image;
    double rotation = 0;
    struct Stored {
        std::uint64_t status;
        tvPoint a, b;
    };
    std::vector<Stored> lines;
};

bool readSaved(const std::filesystem::path& file, Saved& out)
{
    wxXmlDocument xml;
    if (!xml.Load(wxString::FromUTF8(file.string())))
        return false;
    for (wxXmlNode* n = xml.GetRoot()->GetChildren(); n; n = n->GetNext()) {
        if (n->GetName() == "Image") {
            const std::vector<double> r = numbers(n->GetAttribute("range"));
            if (r.size() != 4)
                return false;
            out.image = tvRange(tvPoint(r[0], r[2]), tvPoint(r[1], r[3]));
        }
        if (n->GetName() != "Layers")
            continue;
        wxXmlNode* layer = n->GetChildren();
        if (!layer)
            return false;
        layer->GetAttribute("rotation").ToCDouble(&out.rotation);
        for (wxXmlNode* run = layer->GetChildren(); run; run = run->GetNext()) {
            if (run->GetName() != "Weedinglines")
                continue;
            for (wxXmlNode* path = run->GetChildren(); path; path = path->GetNext()) {
                Saved::Stored line{};
                unsigned long long status = 0;
                path->GetAttribute("status").ToULongLong(&status);
                line.status = status;
                std::vector<tvPoint> points;
                for (wxXmlNode* nodes = path->GetChildren(); nodes; nodes = nodes->GetNext())
                    for (wxXmlNode* node = nodes->GetChildren(); node; node = node->GetNext()) {
                        const std::vector<double> p = numbers(node->GetAttribute("point"));
                        if (p.size() == 2)
                            points.emplace_back(p[0], p[1]);
                    }
                if (points.size() != 2)
                    return false;
                line.a = points[0];
                line.b = points[1];
                out.lines.push_back(line);
            }
        }
    }
    return true;
}

// The lines the two passes of the automatic weed lines put on the design,
// worked out from its rectangles in image coordinates: the scan steps by
// 1 mm from the image range's lower end; a scan position meets an object
// when it lies within the object's extent shrunk by 0.01 mm at each end.
// Each line is cut around the objects it crosses and runs out to four
// times the design's extent beyond each side; a new line first removes the
// lines within two pixels of its point (pixel = 1 / scale mm).
class Passes {
public:
    Passes(std::vector<Box> boxes, const tvRange& image, double pixel)
        : boxes(std::move(boxes)), image(image), pixel(pixel)
    {
    }

    void run(bool vertical)
    {
        const bool horizontal = !vertical;
        const double lo = horizontal ? image.min.y : image.min.x;
        const double hi = horizontal ? image.max.y : image.max.x;
        const double otherLo = horizontal ? image.min.x : image.min.y;

        // Band pass: the middle of each band of objects.
        stepPairs(lo - 2.0, hi + 2.0, horizontal, true, [&](double h, double f) {
            const double line = (h + f) / 2.0;
            if (line > lo && line < hi)
                place(horizontal, line, otherLo - 2.0);
        });
        // Gap pass: the middle of each gap, half a step back.
        stepPairs(lo, hi + 1.0, horizontal, false, [&](double f, double h) {
            const double middle = f + (h - f) / 2.0;
            if (middle > lo && middle < hi)
                place(horizontal, middle - 0.5, otherLo);
        });
    }

    std::vector<Line> lines;

private:
    bool meets(const Box& b, bool horizontal, double s) const
    {
        const double a = horizontal ? b.y0 : b.x0;
        const double z = horizontal ? b.y1 : b.x1;
        // Both ends count; a hair of slack for the turned coordinates.
        return s >= a + cWeedlines::kGraze - 1e-9 && s <= z - cWeedlines::kGraze + 1e-9;
    }
    bool crossed(bool horizontal, double s) const
    {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return meets(b, horizontal, s); });
    }
    bool seek(double& s, double end, bool horizontal, bool wanted) const
    {
        while (s < end && crossed(horizontal, s) != wanted)
            s += 1.0;
        return s < end;
    }
    // From s in steps of 1 mm: the first position that is crossed as
    // wanted, then the first after it that is not, for each such pair.
    template <class At>
    void stepPairs(double s, double end, bool horizontal, bool wanted, At at) const
    {
        while (s < end) {
            if (!seek(s, end, horizontal, wanted))
                return;
            const double first = s;
            if (!seek(s, end, horizontal, !wanted))
                return;
            at(first, s);
            s += 1.0;
        }
    }

    void place(bool horizontal, double value, double other)
    {
        // The lines through the point's row and column go first.
        const double box = 2.0 * pixel;
        const double px = horizontal ? other : value;
        const double py = horizontal ? value : other;
        std::erase_if(lines, [&](const Line& l) {
            const tvPoint first = l.horizontal ? tvPoint(l.from, l.value) : tvPoint(l.value, l.from);
            return std::fabs(first.x - px) <= box || std::fabs(first.y - py) <= box;
        });
        const double w = image.max.x - image.min.x;
        const double h = image.max.y - image.min.y;
        const double marginLo = horizontal ? image.min.x - 4 * w : image.min.y - 4 * h;
        const double marginHi = horizontal ? image.max.x + 4 * w : image.max.y + 4 * h;
        std::vector<std::pair<double, double>> met;
        for (const Box& b : boxes)
            if (meets(b, horizontal, value))
                met.emplace_back(horizontal ? b.x0 : b.y0, horizontal ? b.x1 : b.y1);
        std::sort(met.begin(), met.end());
        std::vector<Line> made;
        double from = marginLo;
        for (const auto& [a, z] : met) {
            made.push_back({horizontal, value, from, a});
            from = z;
        }
        made.push_back({horizontal, value, from, marginHi});
        // A line ending on the image range's border is taken away again.
        const double borderLo = horizontal ? image.min.y : image.min.x;
        const double borderHi = horizontal ? image.max.y : image.max.x;
        if (std::fabs(value - borderLo) < 1e-9 || std::fabs(value - borderHi) < 1e-9)
            return;
        lines.insert(lines.end(), made.begin(), made.end());
    }

    std::vector<Box> boxes;
    tvRange image;
    double pixel;
};

// Sorted by direction, then position, then start.
void order(std::vector<Line>& lines)
{
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        if (a.horizontal != b.horizontal)
            return a.horizontal;
        if (std::fabs(a.value - b.value) > 1e-6)
            return a.value < b.value;
        return a.from < b.from;
    });
}

struct Case {
    const char* name;
    bool turned; // ImportFlag: the design opens turned by 90 degrees
    int width, height;
    bool zoomed; // a zoom rectangle over the middle of the design first
};

const Case kCases[] = {
    {"AsDrawnSmallWindow", false, 640, 480, false},
    {"AsDrawnLargeWindowZoomed", false, 1400, 1000, true},
    {"TurnedSmallWindow", true, 640, 480, false},
    {"TurnedLargeWindowZoomed", true, 1400, 1000, true},
};

class AutomaticWeedLines : public ToolsTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        // Where the file chooser keeps its recent files.
        std::filesystem::create_directories(dir() / "home" / ".local" / "share");
    }

    // Moves the pointer to a screen point and waits until it is there.
    static bool pointTo(const wxPoint& p)
    {
        wxUIActionSimulator hands;
        hands.MouseMove(p);
        for (int i = 0; i < 200 && wxGetMousePosition() != p; ++i)
            settle(10);
        return wxGetMousePosition() == p;
    }
    // Clicks a tool of an AUI tool bar with the pointer.
    static bool clickTool(wxAuiToolBar* bar, int id)
    {
        const wxRect r = bar->GetToolRect(id);
        if (r.IsEmpty())
            return false;
        if (!pointTo(bar->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2))))
            return false;
        wxUIActionSimulator hands;
        hands.MouseClick();
        settle(200);
        return true;
    }
    // Drags with the pointer from one window pixel of the work area to
    // another.
    static bool dragIn(tvWorkArea* area, const wxPoint& from, const wxPoint& to)
    {
        const wxPoint a = area->ClientToScreen(from);
        const wxPoint b = area->ClientToScreen(to);
        if (!pointTo(a))
            return false;
        wxUIActionSimulator hands;
        hands.MouseDown();
        settle(50);
        bool there = true;
        for (int i = 1; i <= 4 && there; ++i)
            there = pointTo(wxPoint(a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4));
        hands.MouseUp();
        settle(200);
        return there;
    }
    // The window pixel at which the work area draws an image point.
    static wxPoint drawnPixel(tvWorkArea* area, const tvPoint& image)
    {
        const tvPoint w = area->modelToWindow(image);
        return wxPoint(static_cast<int>(std::lround(w.x)), static_cast<int>(std::lround(w.y)));
    }
    // The frame at the case's size with the two rows open (turned as the
    // case says) and the work area holding the keyboard; null on failure.
    cGui* openInFrame(const Case& c)
    {
        writeConfigKeys(std::string("<ImportFlag>") + (c.turned ? "1" : "0")
                        + "</ImportFlag>\n<SegmSizeX>600</SegmSizeX>\n<SegmSizeY>1000</SegmSizeY>\n");
        cGui* gui = start();
        if (!gui)
            return nullptr;
        gui->setHeldKeysSource(nullptr); // the keyboard's own Shift
        gui->SetSize(0, 0, c.width, c.height);
        settle(200);
        if (!openDesign(gui, kTwoRows))
            return nullptr;
        settle(200);
        return focusWorkArea(gui) ? gui : nullptr;
    }
    bool focusWorkArea(cGui* gui)
    {
        tvWorkArea* area = gui->getWorkArea();
        gui->Raise();
        area->SetFocus();
        for (int i = 0; i < 200 && wxWindow::FindFocus() != area; ++i)
            settle(10);
        return wxWindow::FindFocus() == area;
    }

    // Ctrl+S in the work area; the shown file chooser gets the file's path
    // typed and Return. True when the document was written there.
    bool saveWithCtrlS(cGui* gui, const std::filesystem::path& target)
    {
        struct Chooser : public wxModalDialogHook {
            Chooser() { Register(); }
            ~Chooser() override { Unregister(); }
            wxFileDialog* shown = nullptr;
            int Enter(wxDialog* dialog) override
            {
                if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
                    shown = files;
                return wxID_NONE;
            }
            void Exit(wxDialog* dialog) override
            {
                if (dialog == shown)
                    shown = nullptr;
            }
        } chooser;

        bool typed = false;
        int ticks = 0;
        wxTimer hands;
        hands.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!chooser.shown)
                return;
            ++ticks;
            // The chooser takes the keyboard a moment after it was handed
            // over; then the path is typed into its name field.
            if (!typed && ticks >= 20) {
                typed = true;
                wxUIActionSimulator keys;
                keys.Text(target.string().c_str());
                settle(200);
                keys.Char(WXK_RETURN);
            }
            // The name field's completion list may take the first Return, as
            // it does from a user typing fast: Return again, as they would.
            if (typed && ticks % 40 == 0 && ticks < 400) {
                wxUIActionSimulator keys;
                keys.Char(WXK_RETURN);
            }
            // Typed astray: the chooser goes, and the save is missed.
            if (ticks == 400)
                chooser.shown->EndModal(wxID_CANCEL);
        });
        hands.Start(50);
        if (!focusWorkArea(gui))
            return false;
        wxUIActionSimulator keys;
        keys.Char('s', wxMOD_CONTROL);
        for (int i = 0; i < 1500 && !std::filesystem::exists(target); ++i)
            settle(10);
        hands.Stop();
        settle(100);
        return std::filesystem::exists(target);
    }
};

TEST_P(AutomaticWeedLines, LieWhereThePassesPutThemInTheSavedDocument)
{
    const Case& c = GetParam();
    cGui* gui = openInFrame(c);
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    tvWorkArea* area = gui->getWorkArea();

    if (c.zoomed) {
        // The zoom group's zoom-in tool, a rectangle over the middle of
        // the design as drawn, then back to the common group.
        ASSERT_TRUE(clickTool(gui->getToolsToolBar(), ID_COMMON_TOOLS + 2));
        const tvRange r = doc.getImageRange();
        const wxPoint a = drawnPixel(
            area, tvPoint(r.min.x + (r.max.x - r.min.x) * 0.2, r.min.y + (r.max.y - r.min.y) * 0.3));
        const wxPoint b = drawnPixel(
            area, tvPoint(r.min.x + (r.max.x - r.min.x) * 0.7, r.min.y + (r.max.y - r.min.y) * 0.8));
        ASSERT_TRUE(dragIn(area, a, b));
        ASSERT_EQ(area->getZoomHistory().size(), 1u) << "the zoom rectangle";
        ASSERT_TRUE(clickTool(gui->getToolsToolBar(), ID_COMMON_TOOLS));
        ASSERT_EQ(area->getZoomHistory().size(), 1u) << "the view stays zoomed";
    }
    const double pixel = 1.0 / area->getScale().y;
    ASSERT_NEAR(area->getScale().x, area->getScale().y, 1e-9);

    // Horizontal lines: the button alone.
    ASSERT_TRUE(clickTool(gui->getGroupBar(), ID_GROUP_BAR_FIRST + 7));
    const std::size_t horizontal = doc.getWeedlines()->getPaths().size();
    ASSERT_GT(horizontal, 0u) << "the button made no lines";

    // Vertical lines: Shift held on the keyboard while the button is
    // pressed.
    ASSERT_TRUE(focusWorkArea(gui));
    wxUIActionSimulator keys;
    keys.KeyDown(WXK_SHIFT);
    for (int i = 0; i < 200 && !area->isShiftHeld(); ++i)
        settle(10);
    EXPECT_TRUE(area->isShiftHeld());
    EXPECT_TRUE(clickTool(gui->getGroupBar(), ID_GROUP_BAR_FIRST + 7));
    keys.KeyUp(WXK_SHIFT);
    for (int i = 0; i < 200 && area->isShiftHeld(); ++i)
        settle(10);
    ASSERT_GT(doc.getWeedlines()->getPaths().size(), horizontal) << "Shift made no vertical lines";

    const std::filesystem::path saved = path("weeded.tvpro2");
    ASSERT_TRUE(saveWithCtrlS(gui, saved));
    Saved file;
    ASSERT_TRUE(readSaved(saved, file));
    EXPECT_EQ(file.rotation, c.turned ? 90.0 : 0.0);

    // The design as the user sees it, and where the passes put the lines.
    const Turn turn{file.rotation};
    std::vector<Box> boxes;
    for (const Box& b : kDesign) {
        const tvPoint p = turn(tvPoint(b.x0, b.y0));
        const tvPoint q = turn(tvPoint(b.x1, b.y1));
        boxes.push_back({std::fmin(p.x, q.x), std::fmin(p.y, q.y), std::fmax(p.x, q.x), std::fmax(p.y, q.y)});
    }
    Passes passes(boxes, file.image, pixel);
    passes.run(false);
    passes.run(true);
    std::vector<Line> expected = passes.lines;
    order(expected);

    std::vector<Line> got;
    for (const Saved::Stored& s : file.lines) {
        const tvPoint a = turn(s.a);
        const tvPoint b = turn(s.b);
        const bool h = (s.status & cWeedlines::kLineHorizontal) != 0;
        EXPECT_NE(h, (s.status & cWeedlines::kLineVertical) != 0) << "one direction per line";
        EXPECT_NEAR(h ? a.y : a.x, h ? b.y : b.x, 1e-5) << "a straight line along its direction";
        got.push_back({h, h ? a.y : a.x, h ? a.x : a.y, h ? b.x : b.y});
    }
    order(got);

    const std::string both = "saved:\n" + describe(got) + "expected:\n" + describe(expected);
    ASSERT_EQ(got.size(), expected.size()) << both;
    const double far = 4.0 * std::fmax(file.image.max.x - file.image.min.x, file.image.max.y - file.image.min.y);
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(both);
        EXPECT_EQ(got[i].horizontal, expected[i].horizontal) << i;
        // The point of a line is taken to whole pixels of the view.
        EXPECT_NEAR(got[i].value, expected[i].value, 0.5 * pixel + 1e-6) << i;
        // The pieces end at the objects' edges (as the import read them, in
        // single precision), or far out in the waste.
        EXPECT_NEAR(got[i].from, expected[i].from, std::fabs(expected[i].from) > far / 2 ? 1e-3 : 1e-4) << i;
        EXPECT_NEAR(got[i].to, expected[i].to, std::fabs(expected[i].to) > far / 2 ? 1e-3 : 1e-4) << i;
    }

    // No piece runs through an object of the design.
    for (const Line& l : got)
        for (const Box& b : boxes) {
            const double across0 = l.horizontal ? b.y0 : b.x0;
            const double across1 = l.horizontal ? b.y1 : b.x1;
            const double along0 = l.horizontal ? b.x0 : b.y0;
            const double along1 = l.horizontal ? b.x1 : b.y1;
            if (l.value > across0 + 0.01 && l.value < across1 - 0.01) {
                EXPECT_TRUE(std::fmax(l.from, l.to) <= along0 + 1e-4 || std::fmin(l.from, l.to) >= along1 - 1e-4)
                    << "a piece at " << l.value << " cuts into an object\n"
                    << both;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Views, AutomaticWeedLines, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Every road from a pixel to the design and back ----------------------------------------

// What a click makes lies where the click was, as the work area draws it:
// the pointer presses a window pixel, the tool turns it into the design, and
// the painter's transform turns the result back into window pixels. The
// mouse handler counts view rows from the window's last row and the painter
// from the lower-left corner two rows above it, so rows may differ by two
// pixels; a transform that runs y the wrong way is off by most of the
// window.
const Case kViews[] = {
    {"AsDrawnSmallWindow", false, 640, 480, false},
    {"TurnedLargeWindowZoomed", true, 1400, 1000, true},
};

class ClickedRoads : public AutomaticWeedLines {
protected:
    // The image point the work area draws at a window pixel.
    static tvPoint drawnAt(tvWorkArea* area, const wxPoint& window)
    {
        return area->screenToModel(static_cast<double>(window.x), area->getLowerLeftCorner() - window.y);
    }
    bool clickAt(tvWorkArea* area, const wxPoint& window, int button = wxMOUSE_BTN_LEFT)
    {
        if (!pointTo(area->ClientToScreen(window)))
            return false;
        wxUIActionSimulator hands;
        hands.MouseClick(button);
        settle(200);
        return true;
    }
    // Selects a group's tool with the pointer: the group's button, then the
    // tool on the group bar.
    bool chooseTool(cGui* gui, int group, int index)
    {
        return clickTool(gui->getToolsToolBar(), ID_COMMON_TOOLS + group)
               && clickTool(gui->getGroupBar(), ID_GROUP_BAR_FIRST + index);
    }
};

TEST_P(ClickedRoads, WhatAClickMakesIsDrawnWhereTheClickWas)
{
    const Case& v = GetParam();
    cGui* gui = openInFrame(v);
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    tvWorkArea* area = gui->getWorkArea();

    // Window pixels at fractions of the design as drawn.
    const auto at = [&](double fx, double fy) {
        const tvRange r = doc.getImageRange();
        return drawnPixel(area, tvPoint(r.min.x + (r.max.x - r.min.x) * fx, r.min.y + (r.max.y - r.min.y) * fy));
    };
    // The drawn window pixel of an image point.
    const auto drawn = [&](const tvPoint& image) { return area->modelToWindow(image); };

    // A zoom rectangle: the view afterwards shows what was drawn inside it.
    if (v.zoomed) {
        ASSERT_TRUE(chooseTool(gui, 2, 0));
        const wxPoint a = at(0.15, 0.1);
        const wxPoint b = at(0.85, 0.6);
        const tvPoint ia = drawnAt(area, a);
        const tvPoint ib = drawnAt(area, b);
        const double before = 1.0 / area->getScale().x;
        ASSERT_TRUE(dragIn(area, a, b));
        ASSERT_EQ(area->getZoomHistory().size(), 1u);
        const tvRange shown = area->getViewRange();
        EXPECT_NEAR(shown.min.x, std::fmin(ia.x, ib.x), 1.5 * before);
        EXPECT_NEAR(shown.max.x, std::fmax(ia.x, ib.x), 1.5 * before);
        EXPECT_NEAR(shown.min.y, std::fmin(ia.y, ib.y), 2.5 * before);
        EXPECT_NEAR(shown.max.y, std::fmax(ia.y, ib.y), 2.5 * before);
    }
    const double pixel = 1.0 / area->getScale().x;

    // Weed lines by hand: the horizontal tool in the gap between objects,
    // the vertical one; each line is drawn through the clicked pixel.
    cWeedlines& weed = *doc.getWeedlines();
    for (int index : {0, 1}) {
        SCOPED_TRACE(index == 0 ? "horizontal weed line" : "vertical weed line");
        ASSERT_TRUE(chooseTool(gui, 4, index));
        const wxPoint click = at(0.45, 0.45);
        const std::size_t before = weed.getPaths().size();
        ASSERT_TRUE(clickAt(area, click));
        ASSERT_GT(weed.getPaths().size(), before);
        const cPath& line = weed.getPaths().back();
        const tvPoint w = drawn(doc.transformPoint(line.getNodes().front().getPoint()));
        if (index == 0)
            EXPECT_NEAR(w.y, click.y, 2.5);
        else
            EXPECT_NEAR(w.x, click.x, 0.5 + 1e-6);

        // A right click on the line as drawn takes it away.
        const wxPoint onLine = index == 0 ? wxPoint(click.x, static_cast<int>(std::lround(w.y)))
                                          : wxPoint(static_cast<int>(std::lround(w.x)), click.y);
        const std::size_t made = weed.getPaths().size();
        ASSERT_TRUE(clickAt(area, onLine, wxMOUSE_BTN_RIGHT));
        EXPECT_LT(weed.getPaths().size(), made) << "the right click missed the line as drawn";
    }

    // Tile borders: the vertical and the horizontal split tools.
    cTiles& tiles = *doc.getCurrentLayer()->getTiles();
    for (int index : {1, 2}) {
        SCOPED_TRACE(index == 1 ? "vertical split" : "horizontal split");
        ASSERT_TRUE(chooseTool(gui, 1, index));
        // Away from the border the first split made: a press there would
        // grab it.
        const wxPoint click = index == 1 ? at(0.3, 0.3) : at(0.6, 0.4);
        const tvPoint expected = drawnAt(area, click);
        const long before = tiles.getTileCount();
        ASSERT_TRUE(clickAt(area, click));
        ASSERT_GT(tiles.getTileCount(), before);
        bool found = false;
        for (long i = 0; i < tiles.getTileCount() && !found; ++i) {
            const tvRange& t = tiles.getTileRanges()[i];
            found = index == 1 ? std::fabs(t.max.x - expected.x) <= 1.5 * pixel
                               : std::fabs(t.max.y - expected.y) <= 2.5 * pixel;
        }
        EXPECT_TRUE(found) << "no border at the click as drawn";
    }

    // The tile toggle tool switches the tile drawn under the click, and no
    // other.
    {
        SCOPED_TRACE("tile toggle");
        ASSERT_TRUE(chooseTool(gui, 1, 5));
        const wxPoint click = at(0.8, 0.15);
        const tvPoint under = drawnAt(area, click);
        std::vector<std::int64_t> before(tiles.getTileStates(), tiles.getTileStates() + tiles.getTileCount());
        ASSERT_TRUE(clickAt(area, click));
        int switched = 0;
        for (long i = 0; i < tiles.getTileCount(); ++i) {
            if ((tiles.getTileStates()[i] & TileSelected) == (before[i] & TileSelected))
                continue;
            ++switched;
            const tvRange& t = tiles.getTileRanges()[i];
            EXPECT_TRUE(under.x >= t.min.x && under.x <= t.max.x && under.y >= t.min.y && under.y <= t.max.y)
                << "switched a tile away from the click";
        }
        EXPECT_EQ(switched, 1);
    }

    // The object tool picks the object drawn under the click.
    {
        SCOPED_TRACE("object pick");
        ASSERT_TRUE(chooseTool(gui, 6, 0));
        const Box& b = kDesign[0];
        const wxPoint click = drawnPixel(area, doc.transformPoint(tvPoint((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2)));
        const tvPoint under = drawnAt(area, click);
        ASSERT_TRUE(clickAt(area, click));
        int selected = 0;
        for (cPath& path : doc.getImagePaths()) {
            if (!path.isStatus(PathSelected))
                continue;
            ++selected;
            const tvRange r = doc.getPathRange(path);
            EXPECT_TRUE(under.x >= r.min.x && under.x <= r.max.x && under.y >= r.min.y && under.y <= r.max.y)
                << "picked an object away from the click";
        }
        EXPECT_EQ(selected, 1);
    }

    // A registration mark placed freely sits on the clicked pixel.
    {
        SCOPED_TRACE("free registration mark");
        ASSERT_TRUE(chooseTool(gui, 5, 1));
        cSelection& selection = *doc.getSelection();
        const wxPoint click = at(0.5, 0.5);
        const tvPoint expected = drawnAt(area, click);
        const std::size_t before = selection.getRegmarks().size();
        ASSERT_TRUE(clickAt(area, click));
        ASSERT_GT(selection.getRegmarks().size(), before);
        const tvRange r = doc.getPathRange(selection.getRegmarks().back());
        EXPECT_NEAR((r.min.x + r.max.x) / 2, expected.x, 1.5 * pixel);
        EXPECT_NEAR((r.min.y + r.max.y) / 2, expected.y, 2.5 * pixel);

        // A right click on the mark as drawn switches it off.
        const std::size_t mark = selection.getRegmarks().size() - 1;
        ASSERT_TRUE(selection.isRegmarkUsed(mark));
        ASSERT_TRUE(clickAt(area, drawnPixel(area, tvPoint((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2)),
                            wxMOUSE_BTN_RIGHT));
        EXPECT_FALSE(selection.isRegmarkUsed(mark)) << "the right click missed the mark as drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(Views, ClickedRoads, ::testing::ValuesIn(kViews),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test
