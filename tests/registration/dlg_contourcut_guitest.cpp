// The simple contour cut on a started document without a frame, the laser
// cutter against the fake cutter on loopback TCP, the jog dialog answered
// from inside its modal loop as the operator would: what the marks are taken
// for, what each jog step shows, where the head goes, that the cut lands on
// a print placed with a known rotation, scale and offset, how a cancel and
// bad positions end, and that the document is as it was afterwards.

#include "dlg/dlg_contourcut.h"

#include "help/help_panel.h"
#include "dlg/dlg_jog.h"
#include "document/selection.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "model/tool_mode.h"
#include "platform/power.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/document/design_shapes.h"
#include "tests/registration/contourcut_fixture.h"
#include "tests/support/fake_cutter.h"

#include <wx/aui/framemanager.h>
#include <wx/statbmp.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_contourcut;
using dialogs::dlg_jog;
using namespace contour;

// What one jog step showed.
struct Step {
    wxString title;
    wxString info;
    int picture = 0; // width of the picture shown
    wxString help;
    bool helpShown = false;
    wxString okLabel;
    int stepMode = -1;
    tvPoint shownAt;
    int powerBlocks = 0;
};

// Answers every jog dialog: records what it shows, then act decides.
class JogOperator : public ModalAnswer {
public:
    using Act = std::function<void(std::size_t step, dlg_jog&)>;
    explicit JogOperator(Act act)
        : ModalAnswer([this](wxDialog& d) { answer(d); }), decide(std::move(act))
    {
    }
    std::vector<Step> steps;
    std::vector<dlg_jog*> dialogs;

private:
    void answer(wxDialog& d)
    {
        auto* jog = dynamic_cast<dlg_jog*>(&d);
        ASSERT_NE(jog, nullptr) << "another dialog: " << d.GetTitle();
        Step s;
        s.title = jog->GetTitle();
        s.info = jog->FindWindow(dlg_jog::ID_INFO)->GetLabel();
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(jog->FindWindow(dlg_jog::ID_IMAGE)))
            s.picture = picture->GetBitmap().IsOk() ? picture->GetBitmap().GetWidth() : 0;
        if (auto* help = dynamic_cast<HelpPanel*>(jog->FindWindow(HelpPanel::ID_PANEL)))
            s.help = help->getPage();
        s.helpShown = jog->getAuiManager()->GetPane("help").IsShown();
        s.okLabel = jog->FindWindow(dlg_jog::ID_OK)->GetLabel();
        s.stepMode = jog->getStepmode();
        s.shownAt = jog->getPosition();
        s.powerBlocks = platform::PowerBlocker::getLiveCount();
        steps.push_back(s);
        dialogs.push_back(jog);
        decide(steps.size() - 1, *jog);
    }
    Act decide;
};

// Jogs to the given head positions and presses OK; choose sets the step
// mode the operator picks at each step (-1: leaves it).
JogOperator::Act jogTo(std::vector<tvPoint> positions, std::vector<int> choose = {})
{
    return [positions, choose](std::size_t i, dlg_jog& jog) {
        if (i < choose.size() && choose[i] >= 0)
            jog.setStepmode(choose[i]);
        jog.setPosition(positions[i].x, positions[i].y);
        DialogTest::click(jog, dlg_jog::ID_OK);
    };
}

class SimpleContourCut : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        static const bool handlers = (wxInitAllImageHandlers(), true);
        (void)handlers;
        const std::filesystem::path drivers = useGenericCutter();
        writeFile(drivers / "laser_hpgl.xml", laserDefinition(readFile(drivers / "generic_hpgl.xml")));
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", withStepTexts(languageFile("English", "en_GB en_US", "E", 1199)))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 1199))
                      .add("help/english/inline/simplecontourcut_centermark.htm", "<html></html>");
        for (const auto& [name, width] : kPictures)
            package.add(std::string("gfx/") + name, pngOfWidth(width));
    }

    static std::string tcp(uint16_t port)
    {
        return "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(port) + "</TcpPort>";
    }
    cTrelvic& start(uint16_t port, bool rotate90 = true)
    {
        std::string keys = laserCutterKeys(tcp(port));
        if (!rotate90)
            keys.replace(keys.find("<Rotate90>1"), 11, "<Rotate90>0");
        doc = &startDocument(keys);
        return *doc;
    }

public:
    // A closed polygon, tight range, black.
    cPath& addPolygon(const std::vector<tvPoint>& points) { return test::addPolygon(*doc, points); }

    cPath& addRect(double x0, double y0, double x1, double y1) { return addRectangle(*doc, x0, y0, x1, y1); }

    // The printed contours inside the marks: what must be cut.
    void addContents(double width, double height)
    {
        contents = {{{30, 30}, {width - 30, 30}, {width - 30, height - 30}, {30, height - 30}},
                    {{60, 45}, {width - 60, 45}, {width / 2, height - 40}}};
        for (const auto& c : contents)
            addPolygon(c);
    }

    // Square marks of side s at the corners of a width x height print.
    void centreMarks(double width, double height, double s)
    {
        addRectangle(*doc, 0, 0, s, s);
        addRectangle(*doc, 0, height - s, s, height);
        addRectangle(*doc, width - s, height - s, width, height);
        addRectangle(*doc, width - s, 0, width, s);
    }

    // L-shaped marks (arms a long, b thick) with their corners on the print's.
    void cornerMarks(double width, double height, double a = 1.5, double b = 0.3)
    {
        for (const auto& [cx, cy, dx, dy] : {std::array<double, 4>{0, 0, 1, 1}, {0, height, 1, -1},
                                             {width, height, -1, -1}, {width, 0, -1, 1}})
            addPolygon({{cx, cy}, {cx + dx * a, cy}, {cx + dx * a, cy + dy * b}, {cx + dx * b, cy + dy * b},
                        {cx + dx * b, cy + dy * a}, {cx, cy + dy * a}});
    }

    std::vector<std::uint64_t> auxiliaryBits() const
    {
        std::vector<std::uint64_t> out;
        for (const cPath& p : doc->getImagePaths())
            out.push_back(p.getStatus() & PathAuxiliary);
        for (const cPath& m : doc->getSelection()->getRegmarks())
            out.push_back(m.getStatus() & PathAuxiliary);
        return out;
    }
    std::vector<tvPoint> designPoints() const { return test::designPoints(*doc); }
    bool freeTilesEmpty() const { return doc->getCurrentLayer()->getTiles()->getFreeTiles().empty(); }

    // What the document must look like once the operation has gone.
    void expectRestored(const std::vector<std::uint64_t>& bits, const std::vector<tvPoint>& points)
    {
        EXPECT_EQ(auxiliaryBits(), bits);
        EXPECT_TRUE(freeTilesEmpty());
        EXPECT_FALSE(doc->getToolModeA() & TOOL_FREE_TILES);
        EXPECT_FALSE(doc->isRotatedForOutput());
        const std::vector<tvPoint> now = designPoints();
        ASSERT_EQ(now.size(), points.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_NEAR(now[i].x, points[i].x, 1e-9) << "point " << i;
            EXPECT_NEAR(now[i].y, points[i].y, 1e-9) << "point " << i;
        }
    }

    // The stream of the connection that run made (the construction's test
    // of the port came first and is closed already).
    std::string runStream(const FakeTcpCutter& cutter, std::size_t from)
    {
        for (int i = 0; i < 2000 && cutter.connections() < 2; ++i)
            wxMilliSleep(5);
        EXPECT_EQ(cutter.connections(), 2);
        EXPECT_TRUE(cutter.waitForHostClose());
        return cutter.received().substr(from);
    }
    std::size_t constructionStream(const FakeTcpCutter& cutter)
    {
        EXPECT_TRUE(cutter.waitForHostClose());
        EXPECT_EQ(cutter.connections(), 1);
        return cutter.received().size();
    }

    cTrelvic* doc = nullptr;
    std::vector<std::vector<tvPoint>> contents;
};

// --- The whole run ---------------------------------------------------------------------

struct Kind {
    const char* name;
    bool centre;
    bool rotate90;
};

class SimpleContourCutRun : public SimpleContourCut, public ::testing::WithParamInterface<Kind> {};

// The print is placed turned by 0.5 degrees, 0.2 % larger and away from the
// origin; the operator puts the pointer exactly on the marks (their centres
// or their corners). Every cut vertex must land on the printed contours.
TEST_P(SimpleContourCutRun, JogsThreeMarksAndCutsOnThePlacedPrint)
{
    const bool centre = GetParam().centre;
    const bool rotate90 = GetParam().rotate90;
    const double W = 200, H = 120, s = centre ? 5.0 : 0.0;
    FakeTcpCutter cutter;
    start(cutter.port(), rotate90);
    // Without Rotate90 the cutter is sent y first.
    const auto heads = [&](const Command& c) {
        std::vector<tvPoint> out = headPoints(c);
        if (!rotate90)
            for (tvPoint& p : out)
                std::swap(p.x, p.y);
        return out;
    };
    if (centre)
        centreMarks(W, H, 5);
    else
        cornerMarks(W, H);
    addContents(W, H);
    finishDesign(*doc);
    const std::vector<std::uint64_t> bits = auxiliaryBits();
    const std::vector<tvPoint> points = designPoints();

    const Placement print{0.5, 1.002, tvPoint(40, 25), tvPoint(0, 0)};
    const std::vector<tvPoint> marks = {print.head(tvPoint(s / 2, s / 2)), print.head(tvPoint(s / 2, H - s / 2)),
                                        print.head(tvPoint(W - s / 2, H - s / 2))};
    const int blocksBefore = platform::PowerBlocker::getLiveCount();
    JogOperator jog(jogTo(marks, {2, 1, -1}));
    {
        dlg_contourcut contour(doc);
        ASSERT_FALSE(contour.isCancelled()) << (messages.empty() ? wxString() : messages.front());
        EXPECT_EQ(contour.getMarkType(), centre ? 1 : 0);
        EXPECT_DOUBLE_EQ(contour.getMarkSize(), centre ? 5.0 : 0.6);
        EXPECT_TRUE(doc->getToolModeA() & TOOL_FREE_TILES);
        const std::size_t from = constructionStream(cutter);
        EXPECT_EQ(cutter.received(), "IN;PU0,0;SP0;");
        contour.run();
        EXPECT_EQ(platform::PowerBlocker::getLiveCount(), blocksBefore);
        const std::string stream = runStream(cutter, from);

        // The steps.
        ASSERT_EQ(jog.steps.size(), 3u) << stream;
        EXPECT_EQ(jog.dialogs[0], jog.dialogs[2]) << "one dialog for the three marks";
        const char* titles[] = {"Mark 1 of 3", "Mark 2 of 3", "Mark 3 of 3"};
        const char* infos[] = {"mark one", "mark two", "mark three"};
        const int pictures[] = {centre ? 11 : 21, centre ? 12 : 22, centre ? 13 : 23};
        const int modes[] = {0, 2, 1};
        const tvPoint shown[] = {tvPoint(0, 0), tvPoint(marks[0].x, marks[0].y + H - s),
                                 tvPoint(marks[1].x + W - s, marks[1].y)};
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const Step& st = jog.steps[i];
            EXPECT_EQ(st.title, titles[i]);
            EXPECT_EQ(st.info, wxString("Aim at the ") + (centre ? "center" : "corner") + " of " + infos[i]);
            EXPECT_EQ(st.picture, pictures[i]);
            EXPECT_TRUE(st.help.EndsWith(centre ? "/inline/simplecontourcut_centermark.htm"
                                                : "/inline/simplecontourcut_lshapemark.htm"))
                << st.help;
            EXPECT_TRUE(st.helpShown);
            EXPECT_EQ(st.okLabel, i == 2 ? "E78" : "E414");
            EXPECT_EQ(st.stepMode, modes[i]);
            EXPECT_NEAR(st.shownAt.x, shown[i].x, 1e-9);
            EXPECT_NEAR(st.shownAt.y, shown[i].y, 1e-9);
            EXPECT_EQ(st.powerBlocks, blocksBefore + 1);
        }

        // The stream: initialise, laser on, the jog dialog's initialise, the
        // jogs, the cut, the end move, laser off, page feed, close.
        const std::vector<Command> cmds = commands(stream);
        ASSERT_GE(cmds.size(), 6u) << stream;
        EXPECT_EQ(cmds[0].name, "IN");
        EXPECT_EQ(cmds[1].name, "LA");
        EXPECT_EQ(cmds[1].values, std::vector<long>{1});
        EXPECT_EQ(cmds[2].name, "IN");
        const auto tail = [&](std::size_t back) { return cmds[cmds.size() - back]; };
        EXPECT_EQ(tail(1).name, "SP");
        EXPECT_EQ(tail(2).name, "PG");
        EXPECT_EQ(tail(3).name, "LA");
        EXPECT_EQ(tail(3).values, std::vector<long>{0});
        ASSERT_EQ(tail(4).name, "PU");
        const tvPoint end = heads(tail(4)).back();
        EXPECT_NEAR(end.x, marks[0].x + W, 0.025 + 1e-9) << stream;
        EXPECT_NEAR(end.y, marks[0].y, 0.025 + 1e-9) << stream;

        // Every cut vertex lies on a printed contour; every contour corner is cut.
        std::vector<tvPoint> cut;
        for (std::size_t i = 0; i < cmds.size(); ++i) {
            if (cmds[i].name != "PD")
                continue;
            if (i > 0 && cmds[i - 1].name == "PU")
                cut.push_back(heads(cmds[i - 1]).back());
            for (const tvPoint& p : heads(cmds[i]))
                cut.push_back(p);
        }
        ASSERT_FALSE(cut.empty()) << stream;
        for (const tvPoint& h : cut) {
            const tvPoint d = print.design(h);
            double nearest = std::numeric_limits<double>::max();
            for (const auto& c : contents)
                for (std::size_t k = 0; k < c.size(); ++k)
                    nearest = std::min(nearest, segmentDistance(d, c[k], c[(k + 1) % c.size()]));
            EXPECT_LT(nearest, 0.1) << "cut at head " << h.x << "," << h.y << " is design " << d.x << "," << d.y;
        }
        for (const auto& c : contents)
            for (const tvPoint& corner : c) {
                const tvPoint h(print.head(corner).x + kLaserX, print.head(corner).y + kLaserY);
                double nearest = std::numeric_limits<double>::max();
                for (const tvPoint& p : cut)
                    nearest = std::min(nearest, std::hypot(p.x - h.x, p.y - h.y));
                EXPECT_LT(nearest, 0.1) << "corner " << corner.x << "," << corner.y << " not cut";
            }
    }
    expectRestored(bits, points);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Marks, SimpleContourCutRun,
                         ::testing::Values(Kind{"CentreMarks", true, true}, Kind{"CornerMarks", false, true},
                                           Kind{"CentreMarksRotate90Off", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Cancel and bad positions ---------------------------------------------------------------

struct Ending {
    const char* name;
    std::function<void(dlg_jog&)> atMarkTwo;
};

class SimpleContourCutCancel : public SimpleContourCut, public ::testing::WithParamInterface<Ending> {};

// Cancelled at mark 2 on a turned layer, with a path the user switched off
// inside a mark zone: the head goes home with the laser off, nothing is cut,
// and the document is as it was, the user's path still off.
TEST_P(SimpleContourCutCancel, AtMarkTwoCutsNothingAndRestoresTheDocument)
{
    FakeTcpCutter cutter;
    start(cutter.port());
    centreMarks(200, 120, 5);
    addContents(200, 120);
    addRect(2, 2, 3, 3).getStatus() |= PathAuxiliary;
    finishDesign(*doc);
    doc->setRotation(false, 90.0, tvPoint(0, 0));
    doc->updateImageRange(true);
    const std::vector<std::uint64_t> bits = auxiliaryBits();
    const std::vector<tvPoint> points = designPoints();
    const double rotation = doc->getCurrentLayer()->getRotation();

    JogOperator jog([](std::size_t i, dlg_jog& d) {
        if (i == 0) {
            d.setPosition(20, 30);
            DialogTest::click(d, dlg_jog::ID_OK);
        } else {
            GetParam().atMarkTwo(d);
        }
    });
    {
        dlg_contourcut contour(doc);
        ASSERT_FALSE(contour.isCancelled());
        EXPECT_TRUE(doc->isRotatedForOutput());
        const std::size_t from = constructionStream(cutter);
        contour.run();
        const std::string stream = runStream(cutter, from);
        EXPECT_EQ(jog.steps.size(), 2u);
        expectCancelledRun(stream);
        EXPECT_NE(stream.find("LA1;"), std::string::npos);
    }
    expectRestored(bits, points);
    EXPECT_DOUBLE_EQ(doc->getCurrentLayer()->getRotation(), rotation);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SimpleContourCutCancel,
    ::testing::Values(Ending{"Escape", [](dlg_jog& d) { pressEscape(d); }},
                      Ending{"CloseBox", [](dlg_jog& d) { d.Close(); }},
                      Ending{"AnyOtherEnd", [](dlg_jog& d) { d.EndModal(wxID_CANCEL); }}),
    [](const auto& info) { return std::string(info.param.name); });

// OK three times on one spot gives no frame: nothing is cut, the head goes
// home with the laser off and the operator is told.
TEST_F(SimpleContourCut, MarksJoggedOntoOneSpotCutNothingAndSaySo)
{
    for (const bool centre : {true, false}) {
        SCOPED_TRACE(centre ? "centre marks" : "corner marks");
        messages.clear();
        FakeTcpCutter cutter;
        start(cutter.port());
        if (centre)
            centreMarks(200, 120, 5);
        else
            cornerMarks(200, 120);
        addContents(200, 120);
        finishDesign(*doc);
        JogOperator jog(jogTo({tvPoint(50, 50), tvPoint(50, 50), tvPoint(50, 50)}));
        dlg_contourcut contour(doc);
        ASSERT_FALSE(contour.isCancelled());
        const std::size_t from = constructionStream(cutter);
        contour.run();
        const std::string stream = runStream(cutter, from);
        EXPECT_EQ(jog.steps.size(), 3u);
        expectCancelledRun(stream);
        EXPECT_EQ(messages, std::vector<wxString>{"E1185"});
    }
}

// --- Refusals ---------------------------------------------------------------------------------

TEST_F(SimpleContourCut, WithoutACutterTheConstructionSaysSoAndIsCancelled)
{
    uint16_t port = 0;
    {
        FakeTcpCutter gone;
        port = gone.port();
    }
    start(port);
    centreMarks(200, 120, 5);
    addContents(200, 120);
    finishDesign(*doc);
    const std::vector<std::uint64_t> bits = auxiliaryBits();
    const std::vector<tvPoint> points = designPoints();
    JogOperator jog([](std::size_t, dlg_jog&) { ADD_FAILURE() << "no jog dialog may open"; });
    {
        dlg_contourcut contour(doc);
        EXPECT_TRUE(contour.isCancelled());
        EXPECT_EQ(messages, std::vector<wxString>{"E33"});
        contour.run();
    }
    EXPECT_TRUE(jog.steps.empty());
    expectRestored(bits, points);
}

// --- The marks ----------------------------------------------------------------------------------

struct MarkCase {
    const char* name;
    std::function<void(SimpleContourCut&)> design;
    bool found;
    int markType;
    double markSize;
    bool fitArea;
    std::vector<int> takenOut; // indexes of the image paths taken out
};

void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

class SimpleContourCutMarks : public SimpleContourCut, public ::testing::WithParamInterface<MarkCase> {};

// One table of documents: the kind and size of the marks, the fit area,
// what is taken out of the cut (marks, zones), the refusal with text 68
// before any byte goes to the cutter, and what is given back.
TEST_P(SimpleContourCutMarks, AreMeasuredAndTakenOutAndGivenBack)
{
    const MarkCase& c = GetParam();
    FakeTcpCutter cutter;
    start(cutter.port());
    c.design(*this);
    finishDesign(*doc);
    const std::vector<std::uint64_t> bits = auxiliaryBits();
    const std::vector<tvPoint> points = designPoints();
    {
        dlg_contourcut contour(doc);
        EXPECT_EQ(contour.isCancelled(), !c.found);
        EXPECT_EQ(messages, c.found ? std::vector<wxString>{} : std::vector<wxString>{"E68"});
        EXPECT_EQ(contour.getMarkType(), c.markType);
        EXPECT_DOUBLE_EQ(contour.getMarkSize(), c.markSize);
        EXPECT_EQ(doc->getLayerFitArea(), c.fitArea);
        EXPECT_TRUE(freeTilesEmpty());
        if (c.found) {
            std::vector<int> taken;
            int i = 0;
            for (const cPath& p : doc->getImagePaths()) {
                if (contour.getTakenOut().contains(p)) {
                    taken.push_back(i);
                    EXPECT_TRUE(p.isStatus(PathAuxiliary));
                }
                ++i;
            }
            EXPECT_EQ(taken, c.takenOut);
            EXPECT_TRUE(cutter.waitForHostClose());
        }
    }
    expectRestored(bits, points);
    EXPECT_EQ(cutter.connections(), c.found ? 1 : 0);
}

// The designs: 200 x 120 unless said; contents from 30 mm inside.
void squares(SimpleContourCut& t, double w, double h)
{
    t.addRect(0, 0, w, h);
    t.addRect(0, 120 - h, w, 120);
    t.addRect(200 - w, 120 - h, 200, 120);
    t.addRect(200 - w, 0, 200, h);
    t.addContents(200, 120);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SimpleContourCutMarks,
    ::testing::Values(
        // Marks 0-3, contents 4-5; probes: inside the lower-left square,
        // beside it, above it, and the user's own path in the square.
        MarkCase{"SquareMarksAreCentreMarks",
                 [](SimpleContourCut& t) {
                     squares(t, 5, 5);
                     t.addRect(3, 3, 4, 4);
                     t.addRect(6, 1, 8, 2);
                     t.addRect(1, 6, 2, 8);
                     t.addRect(4, 4, 4.5, 4.5).getStatus() |= PathAuxiliary;
                 },
                 true, 1, 5.0, false, {0, 1, 2, 3, 6}},
        MarkCase{"TwoMillimetresIsACornerMarkAndTooWideToFind",
                 [](SimpleContourCut& t) { squares(t, 2.0, 5); }, false, 0, 0.6, false, {}},
        MarkCase{"JustOverTwoMillimetresBothWaysIsACentreMark",
                 [](SimpleContourCut& t) { squares(t, 2.01, 2.01); }, true, 1, 2.01, false, {0, 1, 2, 3}},
        // L marks 0-3; probes along the bottom edge inside and outside the
        // 0.6 mm strip, along the right edge, and in the middle.
        MarkCase{"LShapedMarksAreCornerMarks",
                 [](SimpleContourCut& t) {
                     t.cornerMarks(200, 120);
                     t.addContents(200, 120);
                     t.addRect(50, 0.2, 60, 0.5);
                     t.addRect(50, 0.7, 60, 1.0);
                     t.addRect(199.5, 50, 199.8, 60);
                 },
                 true, 0, 0.6, false, {0, 1, 2, 3, 6, 8}},
        // Only paths starting on the left or lower edge are measured: the
        // printed mark (not measured) switches the fit area on.
        MarkCase{"APrintedMarkIsNotMeasuredAndSwitchesTheFitAreaOn",
                 [](SimpleContourCut& t) {
                     squares(t, 5, 5);
                     t.addRect(0, 0, 10, 10).getStatus() |= PathPrintedRegmark;
                 },
                 true, 1, 5.0, true, {0, 1, 2, 3, 6}},
        MarkCase{"NoMarkAtAnyCorner",
                 [](SimpleContourCut& t) {
                     t.addRect(0, 0, 3, 100);
                     t.addRect(20, 20, 90, 120);
                 },
                 false, 1, 100.0, false, {}},
        // One mark: the run goes on with what was found; the contents'
        // corner in the upper-right zone is taken out with the zone.
        MarkCase{"AMarkAtOneCornerOnly",
                 [](SimpleContourCut& t) {
                     t.addRect(0, 0, 5, 5);
                     t.addContents(200, 120);
                 },
                 true, 1, 5.0, false, {0, 1}},
        MarkCase{"HairlineMarks",
                 [](SimpleContourCut& t) {
                     for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, 120.0}, {200.0, 120.0}, {200.0, 0.0}}) {
                         t.doc->getImagePaths().emplace_back();
                         cPath& p = t.doc->getImagePaths().back();
                         p.moveTo(x, y);
                         p.lineTo(x, y == 0 ? 5 : y - 5);
                         p.getStatus() |= PathTightRange;
                     }
                     t.addContents(200, 120);
                 },
                 true, 0, 0.6, false, {0, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// A node that is not a number: the document's outcome, no crash, and the
// document given back.
TEST_F(SimpleContourCut, ANodeThatIsNotANumberDoesNotCrash)
{
    FakeTcpCutter cutter;
    start(cutter.port());
    centreMarks(200, 120, 5);
    addContents(200, 120);
    addPolygon({{10, 10}, {std::numeric_limits<double>::quiet_NaN(), 20}, {20, 20}});
    finishDesign(*doc);
    const std::vector<std::uint64_t> bits = auxiliaryBits();
    {
        dlg_contourcut contour(doc);
        EXPECT_LE(messages.size(), 1u);
    }
    EXPECT_EQ(auxiliaryBits(), bits);
    EXPECT_TRUE(freeTilesEmpty());
    EXPECT_FALSE(doc->getToolModeA() & TOOL_FREE_TILES);
}

} // namespace
} // namespace trv::test
