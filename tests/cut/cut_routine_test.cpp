// The cut routine: which pages a run cuts, in which order, where on the
// material, with which feeds and end moves; read back from the plot file a
// direct run writes (a cutter that speaks IN/PU/PD/SP/PG/AC with ";" at 40
// units per mm).

#include "cut/cancel_flag.h"
#include "cut/cut.h"
#include "cut/preview_sink.h"
#include "cut/view_flags.h"
#include "device/com.h"
#include "device/driver.h"
#include "device/driver_plugin_base_list.h"
#include "device/job_archive.h"
#include "document/document_driver_owner.h"
#include "model/color.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/device/driver_test_support.h"
#include "tests/document/design_shapes.h"
#include "tests/document/document_fixture.h"
#include "tests/support/stub_driver_plugin.h"

#include <wx/filename.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace trv::test {
namespace {

class RoutineProbe : public cCut {
public:
    using cCut::cCut;
    using cCut::setCountingRun;
    using cCut::getMeasuredLength;
    using cCut::setCutterPlugins;
    using cCut::setMeasuringRun;
};

// A plug-in whose setup and attribute texts name it.
class TextPlugin : public StubDriverPlugin {
public:
    using StubDriverPlugin::StubDriverPlugin;
    wxString getSetupParameters() override { return "SETUP" + getName() + ";"; }
    wxString getAttributesParameters(unsigned long set) override
    {
        return wxString::Format("ATTR%s%lu;", getName(), set);
    }
};

class FixedViewFlags : public cViewFlags {
public:
    FixedViewFlags(bool upward, bool rotate90) : m_upward(upward), m_rotate90(rotate90) {}
    bool isViewUpward() const override { return m_upward; }
    bool isRotate90() const override { return m_rotate90; }

private:
    bool m_upward;
    bool m_rotate90;
};

// One command of the stream: its two letters and its numbers (device units
// turned back into millimetres).
struct Command {
    std::string op;
    std::vector<double> mm;
};

std::vector<Command> parse(const std::string& stream)
{
    std::vector<Command> out;
    std::stringstream in(stream);
    std::string text;
    while (std::getline(in, text, ';')) {
        if (text.size() < 2)
            continue;
        Command c{text.substr(0, 2), {}};
        std::stringstream numbers(text.substr(2));
        std::string n;
        while (std::getline(numbers, n, ','))
            if (!n.empty())
                c.mm.push_back(std::stod(n) / 40.0);
        out.push_back(c);
    }
    return out;
}

// A cut as the stream shows it: where the tool went down and how long it cut.
struct Cut {
    double x, y, length;
    double dx, dy;
};

std::vector<Cut> cuts(const std::vector<Command>& commands)
{
    std::vector<Cut> out;
    const Command* last = nullptr;
    for (const Command& c : commands) {
        if (c.mm.size() != 2)
            continue;
        if (c.op == "PD" && last)
            out.push_back({last->mm[0], last->mm[1], std::hypot(c.mm[0] - last->mm[0], c.mm[1] - last->mm[1]),
                           c.mm[0] - last->mm[0], c.mm[1] - last->mm[1]});
        last = &c;
    }
    return out;
}

int count(const std::vector<Command>& commands, const std::string& op)
{
    int n = 0;
    for (const Command& c : commands)
        n += c.op == op ? 1 : 0;
    return n;
}

cPath line(double x0, double y0, double x1, double y1, std::uint64_t status = PathActive)
{
    cPath p;
    p.moveToPoint(tvPoint(x0, y0));
    p.lineToPoint(tvPoint(x1, y1));
    p.calculateRange();
    p.getStatus() |= status;
    return p;
}

cPath square(double x0, double y0, double x1, double y1, std::uint64_t status)
{
    cPath p;
    p.moveToPoint(tvPoint(x0, y0));
    p.lineToPoint(tvPoint(x0, y1));
    p.lineToPoint(tvPoint(x1, y1));
    p.lineToPoint(tvPoint(x1, y0));
    p.lineToPoint(tvPoint(x0, y0));
    p.calculateRange();
    p.getStatus() |= status;
    return p;
}

class CutRoutineTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1200))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 1200));
        writePackage();
        const Keys commands{{"Initialise", "IN"}, {"Tool_Up", "PU"},   {"Tool_Down", "PD"},
                            {"SelectPen", "SP"},  {"PageFeed", "PG"}, {"AfterCutCmd", "AC"},
                            {"Terminator", ";"}};
        ASSERT_TRUE(ZipBuilder().add("alpha.xml", definitionXml("Alpha", {{"PluginDriver", "Cutty"}}, commands)).write(resDir() / "drivers.pkg"));
        cDocumentDriverOwner::setDefaultUserQuestion(&question);
    }

    void TearDown() override
    {
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        job.reset();
        DocumentTest::TearDown();
    }

    // A document with the given paths and a grid of the given tiles (image
    // coordinates), and a direct job on a plot file at the origin.
    RoutineProbe& makeJob(const std::vector<cPath>& paths, const std::vector<tvRange>& tiles,
                          const std::string& keys = {})
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><Manufacturer>Alpha</Manufacturer>"
                    "<UseMountingFrame>0</UseMountingFrame><RollSizeX>5000</RollSizeX><RollSizeY>600</RollSizeY>"
                    "<SegmSizeX>1000</SegmSizeX><SegmSizeY>1000</SegmSizeY>"
                    "<TileOverlapX>0</TileOverlapX><TileOverlapY>0</TileOverlapY>"
                    "<Language>English</Language><KnifeCompValue>0</KnifeCompValue><PathOverlap>0</PathOverlap><TileDistance>2</TileDistance>" +
                    keys + "</Config>\n");
        doc = &makeDoc();
        EXPECT_TRUE(doc->init(false));
        doc->setUseMountingFrame(false);
        // The layer first: making it brings the paths' colour flags up to
        // date, and these paths have no document colour.
        grid = doc->getCurrentLayer()->getTiles();
        doc->getImagePaths().clear();
        for (const cPath& p : paths)
            doc->getImagePaths().push_back(p);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            grid->getTileRanges()[i] = tiles[i];
            grid->getTileStates()[i] = 0;
        }
        grid->setTileCount(static_cast<long>(tiles.size()));
        job = std::make_unique<RoutineProbe>(doc);
        job->useMatrix(false);
        job->setBladeOffset(0);
        job->setOrigin(0, 0);
        job->getDriver()->getCom()->setDeviceType(Com::deviceFile);
        job->getDriver()->getCom()->setPlotFilePath(wxPath("out.plt"));
        return *job;
    }

    std::vector<Command> stream()
    {
        if (job->getDriver()->isOpen())
            job->getDriver()->close();
        return parse(readFile(path("out.plt")));
    }

    // Three tiles along the roll, 100 x 50 mm; the line in tile i is 5 (i + 1)
    // mm long, 10 mm into the tile.
    static std::vector<cPath> threeLines()
    {
        std::vector<cPath> paths;
        for (int i = 0; i < 3; ++i)
            paths.push_back(line(100.0 * i + 10, 10, 100.0 * i + 10, 10 + 5.0 * (i + 1)));
        return paths;
    }
    static std::vector<tvRange> threeTiles()
    {
        return {tvRange(tvPoint(0, 0), tvPoint(100, 50)), tvRange(tvPoint(100, 0), tvPoint(200, 50)),
                tvRange(tvPoint(200, 0), tvPoint(300, 50))};
    }

    ScriptedQuestion question;
    cTrelvic* doc = nullptr;
    cTiles* grid = nullptr;
    std::unique_ptr<RoutineProbe> job;
};

// --- pages of a run --------------------------------------------------------------------

struct PageCase {
    const char* name;
    int copies;
    bool switchOffMiddle;
    std::vector<double> lengths; // the cut of each page, in order
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class CutRoutinePages : public CutRoutineTest, public ::testing::WithParamInterface<PageCase> {};

// Every page is cut on a fresh piece of material: the next page starts one
// tile length and one tile distance (102 mm) further along the roll.
TEST_P(CutRoutinePages, OrderAndFeeds)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    j.setNumCopies(GetParam().copies);
    if (GetParam().switchOffMiddle)
        grid->getTileStates()[1] |= TileSelected;
    j.doCut();
    const auto got = cuts(stream());
    ASSERT_EQ(got.size(), GetParam().lengths.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].length, GetParam().lengths[i], 0.03) << "page " << i;
        EXPECT_NEAR(got[i].x, 10 + 102.0 * static_cast<double>(i), 0.03) << "page " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CutRoutinePages,
                         ::testing::Values(PageCase{"OneCopy", 1, false, {5, 10, 15}},
                                           PageCase{"TwoCopiesFollowEachOther", 2, false, {5, 5, 10, 10, 15, 15}},
                                           PageCase{"SwitchedOffTileNotCutNorFed", 1, true, {5, 15}}));

// An oversized tile (the grid was not repainted since it grew) is never cut.
TEST_F(CutRoutineTest, OversizedTileIsNotCut)
{
    std::vector<tvRange> tiles = threeTiles();
    RoutineProbe& j = makeJob(threeLines(), tiles);
    grid->getTileRanges()[2] = tvRange(tvPoint(200, 0), tvPoint(1300, 50));
    j.doCut();
    const auto got = cuts(stream());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[1].length, 10, 0.03);
}

// --- the end of a direct run -------------------------------------------------------------

struct EndCase {
    const char* name;
    bool endPosition;
    bool afterCut;
    int copies = 1;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class CutRoutineEnd : public CutRoutineTest, public ::testing::WithParamInterface<EndCase> {};

// One page feed in either case (every call sends the cutter's command); the
// after-cut command only with the end position; the port is closed.
TEST_P(CutRoutineEnd, EndMoves)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    j.useEndPosition(GetParam().endPosition);
    j.setNumCopies(GetParam().copies);
    doc->setHeadPosition(tvPoint(30, 40));
    j.doCut();
    EXPECT_FALSE(j.getDriver()->isOpen());
    EXPECT_EQ(doc->getHeadPosition().x, 0);
    EXPECT_EQ(doc->getHeadPosition().y, 0);
    const auto commands = stream();
    EXPECT_EQ(count(commands, "PG"), 1);
    EXPECT_EQ(count(commands, "AC"), GetParam().afterCut ? 1 : 0);
    EXPECT_EQ(count(commands, "IN"), 1);
    // The last move before the page feed.
    const Command* last = nullptr;
    for (const Command& c : commands) {
        if (c.op == "PG")
            break;
        if (c.op == "PU")
            last = &c;
    }
    ASSERT_NE(last, nullptr);
    // Without the end position the head returns to the origin, back over
    // every page the run fed (it used to stop at the last page's origin);
    // with it, it ends past the last page's feed.
    const double lastPage = (3 * GetParam().copies - 1) * 102.0;
    EXPECT_NEAR(last->mm[0], GetParam().endPosition ? lastPage + 102 : 0, 0.03);
    EXPECT_NEAR(last->mm[1], 0, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutRoutineEnd,
                         ::testing::Values(EndCase{"EndPositionOff", false, false},
                                           EndCase{"EndPositionOn", true, true},
                                           EndCase{"CopiesEndPositionOff", false, false, 2},
                                           EndCase{"CopiesEndPositionOn", true, true, 2}));

// --- stacking --------------------------------------------------------------------------------

// Two tiles 50 mm wide fit side by side on a 600 mm roll: the second is cut
// beside the first (52 mm further across), the pair gets one feed.
TEST_F(CutRoutineTest, NarrowTilesAreStacked)
{
    RoutineProbe& j = makeJob({line(10, 10, 10, 15), line(110, 10, 110, 20)},
                              {tvRange(tvPoint(0, 0), tvPoint(100, 50)), tvRange(tvPoint(100, 0), tvPoint(200, 50))});
    j.setStackTiles(true);
    j.useEndPosition(true);
    j.doCut();
    EXPECT_NEAR(j.getMaxWidthUsed(), 104, 1e-9);
    const auto commands = stream();
    const auto got = cuts(commands);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].x, 10, 0.03);
    EXPECT_NEAR(got[1].x, 10, 0.03);
    EXPECT_NEAR(got[1].y - got[0].y, 52, 0.03);
    // After the pair: the feed and, with the end position, the end there.
    int feeds = 0;
    for (const Command& c : commands)
        feeds += c.op == "PU" && std::fabs(c.mm[0] - 102) < 0.03 && std::fabs(c.mm[1]) < 0.03 ? 1 : 0;
    EXPECT_EQ(feeds, 2);
}

// Without room across the roll the tiles are cut one after the other.
TEST_F(CutRoutineTest, NoStackingWithoutRoom)
{
    RoutineProbe& j = makeJob({line(10, 10, 10, 15), line(110, 10, 110, 20)},
                              {tvRange(tvPoint(0, 0), tvPoint(100, 350)), tvRange(tvPoint(100, 0), tvPoint(200, 350))});
    j.setStackTiles(true);
    j.doCut();
    const auto got = cuts(stream());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[1].x - got[0].x, 102, 0.03);
    EXPECT_NEAR(got[1].y, got[0].y, 0.03);
}

// The prologue: the setup text of the cutter's plug-in, the initialisation,
// then its attribute set 0; other plug-ins are not asked.
TEST_F(CutRoutineTest, PrologueWithThePluginTexts)
{
    RoutineProbe& j = makeJob({line(10, 10, 10, 15)}, {tvRange(tvPoint(0, 0), tvPoint(100, 50))});
    TextPlugin other("Other"), cutty("Cutty");
    driverPluginBaseList plugins;
    plugins.Append(&other);
    plugins.Append(&cutty);
    j.setCutterPlugins(&plugins);
    j.doCut();
    const std::string plot = readFile(path("out.plt"));
    EXPECT_EQ(plot.rfind("SETUPCutty;IN;ATTRCutty0;PU", 0), 0u) << plot;
    EXPECT_EQ(plot.find("Other"), std::string::npos) << plot;
}

// --- steps and slow feed -------------------------------------------------------------------------

// Cut in steps of 40 mm along the roll, a 90 mm line comes in three pieces,
// each step once, in order; the tile is fed once at the end.
TEST_F(CutRoutineTest, StepsAlongTheRoll)
{
    RoutineProbe& j = makeJob({line(5, 10, 95, 10)}, {tvRange(tvPoint(0, 0), tvPoint(100, 50))});
    j.useStepByStep(true);
    j.setStepByStep(tvPoint(40, 400));
    j.setStepByStepOverlap(0);
    j.useEndPosition(true);
    j.doCut();
    const auto commands = stream();
    const auto got = cuts(commands);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0].length + got[1].length + got[2].length, 90, 0.1);
    EXPECT_LT(got[0].x, got[1].x);
    EXPECT_LT(got[1].x, got[2].x);
    EXPECT_EQ(count(commands, "PG"), 1);
}

// The slow feed drags the material off the roll before the row: a tool-down
// move along the roll past the tile, with the simulation force.
TEST_F(CutRoutineTest, SlowFeedBeforeTheRow)
{
    RoutineProbe& j = makeJob({line(10, 10, 10, 15)}, {tvRange(tvPoint(0, 0), tvPoint(100, 50))},
                              "<CutSpeedSim>3</CutSpeedSim><SimulationForce>7</SimulationForce>");
    j.setSimulateSlowfeeding(true);
    j.setCutPage(true);
    j.doCut();
    const auto got = cuts(stream());
    ASSERT_EQ(got.size(), 2u);
    // The drag: the tile's length and the tile distance.
    EXPECT_NEAR(got[0].dx, 102, 0.05);
    EXPECT_NEAR(got[0].dy, 0, 0.05);
    EXPECT_NEAR(got[1].length, 5, 0.05);
}

// --- colour and object tiles ------------------------------------------------------------------

// Three active colours, one without paths: two pages; the layer's grid is
// back afterwards.
TEST_F(CutRoutineTest, ColourTilesAndGridRestored)
{
    const CMYK_color red(255, 0, 0, 0), green(0, 255, 0, 0), blue(0, 0, 255, 0);
    std::vector<cPath> paths;
    for (const auto& [colour, x] : {std::pair{red, 10.0}, std::pair{green, 50.0}, std::pair{blue, 150.0}}) {
        paths.push_back(line(x, 10, x, x == 10 ? 15 : 20));
        paths.back().setStroke(colour);
    }
    RoutineProbe& j = makeJob(paths, threeTiles());
    doc->createColorList();
    doc->updateActivePaths();
    ASSERT_EQ(doc->getActiveColorCount(), 3);
    // The green entry stays, its path goes.
    doc->getImagePaths().erase(std::next(doc->getImagePaths().begin()));
    j.setCutByColor(true);
    j.doCut();
    EXPECT_EQ(grid->getTileCount(), 3);
    EXPECT_EQ(grid->getTileRanges()[1].min.x, 100);
    EXPECT_EQ(grid->getTileRanges()[2].max.x, 300);
    const auto got = cuts(stream());
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].length, 5, 0.03);
    EXPECT_NEAR(got[1].length, 10, 0.03);
}

// A colour switched off on the colour bar is cut on no road. A saved
// document's paths may carry the tight-range bit, and a path keeps its
// selection when its colour goes off: either used to put the blue path into
// the cut beside the red one, and a design of blue alone was cut although
// no colour of it was on.
struct SwitchedOffCase {
    const char* name;
    std::uint64_t blueStatus; // the blue square's bits besides its colour's
    bool selectRed;           // the red square selected: object tiles
    bool withRed;
    double cutLength; // of every cut together; 0: refused, nothing sent
};

void PrintTo(const SwitchedOffCase& c, std::ostream* os) { *os << c.name; }

class CutSwitchedOffColour : public CutRoutineTest, public ::testing::WithParamInterface<SwitchedOffCase> {};

TEST_P(CutSwitchedOffColour, IsNotCut)
{
    const SwitchedOffCase& c = GetParam();
    const CMYK_color red(0, 255, 255, 0), blue(255, 255, 0, 0), green(255, 0, 255, 0);
    std::vector<cPath> paths;
    if (c.withRed) {
        paths.push_back(square(0, 0, 40, 40, c.selectRed ? std::uint64_t{PathSelected} : 0));
        paths.back().setStroke(red);
    }
    paths.push_back(square(10, 10, 20, 20, c.blueStatus));
    paths.back().setStroke(blue);
    if (c.selectRed) { // an object left out of the selection
        paths.push_back(line(150, 10, 150, 20, 0));
        paths.back().setStroke(green);
    }
    RoutineProbe& j = makeJob(paths, threeTiles());
    doc->createColorList();
    for (_color& colour : doc->getColorList())
        colour.setActive(!colour.isCMYK(blue));
    doc->updateActivePaths();
    for (const cPath& p : doc->getImagePaths())
        ASSERT_EQ(p.isStatus(PathActive), !p.hasColor(blue));

    j.doCut();
    if (c.cutLength == 0) {
        EXPECT_EQ(question.told, std::vector<std::string>{doc->_TR(1201).ToStdString()});
        EXPECT_FALSE(std::filesystem::exists(path("out.plt")));
        return;
    }
    double length = 0;
    for (const Cut& cut : cuts(stream()))
        length += cut.length;
    EXPECT_NEAR(length, c.cutLength, 0.1);
    EXPECT_TRUE(question.told.empty()) << question.told.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutSwitchedOffColour,
    ::testing::Values(SwitchedOffCase{"TightPathBesideAnActiveOne", PathTightRange, false, true, 160},
                      SwitchedOffCase{"SelectedPathInsideASelectedObject", PathSelected, true, true, 160},
                      SwitchedOffCase{"TightSelectedPathInsideASelectedObject", PathSelected | PathTightRange, true,
                                      true, 160},
                      SwitchedOffCase{"TightPathAlone", PathTightRange, false, false, 0}),
    [](const ::testing::TestParamInfo<SwitchedOffCase>& info) { return info.param.name; });

// Selected objects: one page per outermost selected object (the one inside
// goes with its outer object); step-by-step cutting is switched off.
TEST_F(CutRoutineTest, ObjectTiles)
{
    const std::uint64_t selected = PathActive | PathSelected;
    RoutineProbe& j = makeJob({square(0, 0, 50, 50, selected), square(10, 10, 20, 20, selected),
                               square(100, 0, 120, 20, selected), line(200, 10, 200, 20)},
                              threeTiles());
    j.useStepByStep(true);
    j.doCut();
    EXPECT_FALSE(j.isStepByStep());
    EXPECT_EQ(grid->getTileCount(), 3);
    const auto commands = stream();
    // Two pages: the outer square with the one inside it, then the other
    // square, fed past the first object (its 50 mm and the distance); the
    // line that is not selected is not cut.
    const auto got = cuts(commands);
    ASSERT_EQ(got.size(), 15u);
    EXPECT_LT(got[9].x, 51);
    EXPECT_GT(got[10].x, 52);
    EXPECT_EQ(count(commands, "PG"), 1);
}

// A job that cuts its paths as they stand keeps its object tiles on them
// whatever the layer's rotation and mirror and the view flags. It used to
// take the tiles from the transformed paths and turn them for the view, so
// that the tile missed the paths and nothing was cut.
TEST_F(CutRoutineTest, UntransformedObjectTilesIgnoreLayerAndView)
{
    const std::uint64_t selected = PathActive | PathSelected;
    // Not every object selected (that would be the whole design, cut by
    // the layer's grid): a line apart stays unselected.
    const std::vector<cPath> paths{square(100, 100, 150, 150, selected), square(110, 110, 120, 120, selected),
                                   line(10, 10, 10, 20)};
    FixedViewFlags plain(false, true), upward(true, false);
    std::string first;
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        makeJob(paths, threeTiles());
        if (variant > 0) {
            doc->getCurrentLayer()->setRotation(30);
            doc->getCurrentLayer()->setMirror(true);
        }
        job->setViewFlags(variant == 2 ? &upward : &plain);
        job->doCut();
        job->getDriver()->close();
        const std::string plot = readFile(path("out.plt"));
        if (variant == 0) {
            first = plot;
            EXPECT_GE(cuts(parse(plot)).size(), 8u);
        }
        EXPECT_EQ(plot, first);
    }
}

// --- selected objects of a resized design ---------------------------------------------------------

// An octagon around (cx, cy): a round object without curves.
cPath octagon(double cx, double cy, double r, std::uint64_t status = PathActive)
{
    cPath p;
    for (int k = 0; k <= 8; ++k) {
        const double a = (k % 8) * M_PI / 4;
        const tvPoint q(cx + r * std::cos(a), cy + r * std::sin(a));
        if (k == 0)
            p.moveToPoint(q);
        else
            p.lineToPoint(q);
    }
    p.calculateRange();
    p.getStatus() |= status;
    return p;
}

struct ResizedCase {
    const char* name;
    std::vector<cPath> paths;
    tvPoint size; // typed design size (mm)
    bool rotate90 = true;
};

void PrintTo(const ResizedCase& c, std::ostream* os) { *os << c.name; }

class CutRoutineResized : public CutRoutineTest, public ::testing::WithParamInterface<ResizedCase> {
protected:
    // The job as the main frame makes it: paths through the document's
    // transformation, at the document's scale; the grid follows the size.
    RoutineProbe& makeResizedJob(const std::vector<cPath>& paths, const tvPoint& size, bool rotate90)
    {
        RoutineProbe& j = makeJob(paths, {}, rotate90 ? "<Rotate90>1</Rotate90>" : "<Rotate90>0</Rotate90>");
        // Black paths of an active colour: resizing brings the paths'
        // active flags up to date with the colours.
        for (cPath& p : doc->getImagePaths())
            p.setStroke(CMYK_color(1, 1, 1, 0));
        doc->createColorList();
        doc->updateActivePaths();
        EXPECT_TRUE(doc->setImageSize(size));
        j.useMatrix(true);
        j.setImageScale(doc->getImageScale());
        return j;
    }

    // The stream of a direct run of the design, with the paths the
    // selection picks selected (the rest not).
    std::string cutWith(const ResizedCase& c, const std::function<bool(std::size_t)>& selected)
    {
        std::filesystem::remove(path("out.plt"));
        makeResizedJob(c.paths, c.size, c.rotate90);
        std::size_t i = 0;
        for (cPath& p : doc->getImagePaths()) {
            if (selected(i++))
                p.getStatus() |= PathSelected;
            else
                p.getStatus() &= ~std::uint64_t{PathSelected};
        }
        job->doCut();
        if (job->getDriver()->isOpen())
            job->getDriver()->close();
        return std::filesystem::exists(path("out.plt")) ? readFile(path("out.plt")) : std::string();
    }

    // The length of the paths picked, at the document's scale (mm).
    double scaledLength(const std::vector<cPath>& paths, const std::function<bool(std::size_t)>& picked) const
    {
        const tvPoint scale = doc->getImageScale();
        double length = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!picked(i))
                continue;
            bool first = true;
            tvPoint previous;
            for (const cNode& n : paths[i].getNodes()) {
                const tvPoint q(n.getPoint().x * scale.x, n.getPoint().y * scale.y);
                if (!first)
                    length += std::hypot(q.x - previous.x, q.y - previous.y);
                previous = q;
                first = false;
            }
        }
        return length;
    }

    static double cutLength(const std::string& plot)
    {
        double length = 0;
        for (const Cut& k : cuts(parse(plot)))
            length += k.length;
        return length;
    }
};

// Every object selected is the whole design: the same bytes as no selection,
// at any typed size. The object tile used to be measured in image
// coordinates (with their 0.01 mm margin) and taken back into document
// coordinates, where it no longer held the outermost object's own range (a
// margin of 0.01 mm there) once the design was enlarged: at 1000 mm the
// rectangle was not cut at all, at 200 % the outer frame was missing.
TEST_P(CutRoutineResized, SelectingEveryObjectCutsAsNoSelection)
{
    const ResizedCase& c = GetParam();
    const std::string none = cutWith(c, [](std::size_t) { return false; });
    const std::string all = cutWith(c, [](std::size_t) { return true; });
    EXPECT_EQ(all, none);
    // And every object is in it, whole.
    EXPECT_NEAR(cutLength(none), scaledLength(c.paths, [](std::size_t) { return true; }), 0.05);
}

// Some objects selected: each is cut whole at its size on the roll (also
// the outer frame, whose tile is its own range), with the selected objects
// inside it and nothing else.
TEST_P(CutRoutineResized, SelectedObjectsAreCutWhole)
{
    const ResizedCase& c = GetParam();
    if (c.paths.size() < 2)
        GTEST_SKIP() << "one object selected is every object";
    const std::function<bool(std::size_t)> selections[] = {
        [](std::size_t i) { return i == 0; },
        [](std::size_t i) { return i != 0; },
    };
    for (const auto& selected : selections) {
        const std::string plot = cutWith(c, selected);
        EXPECT_NEAR(cutLength(plot), scaledLength(c.paths, selected), 0.05);
    }
}

const ResizedCase kResizedCases[] = {
    {"RectangleTypedTo1000", {square(0, 0, 20, 10, PathActive)}, tvPoint(1000, 500)},
    {"FrameWithInnerObjectsAt200Percent",
     {square(0, 0, 150, 80, PathActive), square(10, 10, 40, 40, PathActive), octagon(100, 40, 20)},
     tvPoint(300, 160)},
    {"RectangleWithCircleAt300", {square(0, 0, 200, 50, PathActive), octagon(100, 25, 20)}, tvPoint(300, 75)},
    {"ObjectsApartShrunk", {square(0, 0, 100, 50, PathActive), octagon(150, 25, 20), square(200, 0, 250, 50, PathActive)},
     tvPoint(125, 25)},
    // The job's y flip (Rotate90 off) about the middle of the design, with
    // the inner objects away from it.
    {"OffCentreObjectsRotate90Off",
     {square(0, 0, 150, 80, PathActive), square(10, 10, 40, 40, PathActive), octagon(100, 50, 20)}, tvPoint(300, 160),
     false},
    {"ObjectsApartRotate90Off",
     {square(0, 0, 100, 50, PathActive), octagon(150, 35, 10), square(200, 0, 250, 20, PathActive)}, tvPoint(250, 50),
     false},
};
INSTANTIATE_TEST_SUITE_P(Designs, CutRoutineResized, ::testing::ValuesIn(kResizedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A job that would cut no path says so and sends nothing, not even the
// port's start: a selection of auxiliary paths only (never cut), or a
// design without a path of an active colour. It used to send the
// initialisation, the feed and the end of an empty job.
TEST_F(CutRoutineTest, AJobWithoutAPathToCutSaysSoAndSendsNothing)
{
    const std::uint64_t auxiliary = PathActive | PathAuxiliary | PathSelected;
    for (const auto& paths : {std::vector<cPath>{square(0, 0, 50, 50, PathActive), square(60, 0, 80, 20, auxiliary)},
                              std::vector<cPath>{line(10, 10, 20, 10, 0)}}) {
        SCOPED_TRACE(paths.size());
        std::filesystem::remove(path("out.plt"));
        question.told.clear();
        RoutineProbe& j = makeJob(paths, threeTiles());
        j.doCut();
        EXPECT_FALSE(std::filesystem::exists(path("out.plt")));
        ASSERT_EQ(question.told.size(), 1u);
        EXPECT_EQ(question.told[0], doc->_TR(1201).ToStdString());
        EXPECT_TRUE(j.isCancelled());
    }
}

// Counts how often a run asks whether to stop: only counting, preview and
// measuring runs ask, so the questions a cut asks are its counting passes'.
struct CountingQuestions : cCancelFlag {
    int asked = 0;
    bool isCancelRequested() override
    {
        ++asked;
        return false;
    }
};

// A cut counts its job once. After the counting pass (startCutting's, or a
// caller's countSteps) the cut asks nothing more: it used to run a second
// whole counting pass to learn whether a path is cut, which doubled the
// time of a large cut. A cut alone counts its job once, wholly, before the
// port opens (its last move may be the one beyond the media). A job with
// nothing to cut is refused on both roads.
TEST_F(CutRoutineTest, ACutCountsItsJobOnce)
{
    std::vector<cPath> design;
    for (int i = 0; i < 60; ++i)
        design.push_back(square(200 + (i % 10) * 9, 2 + (i / 10) * 8, 206 + (i % 10) * 9, 8 + (i / 10) * 8, PathActive));
    CountingQuestions questions;

    RoutineProbe& counted = makeJob(design, threeTiles());
    counted.setCutDialog(&questions);
    counted.countSteps();
    const int wholeCount = questions.asked;
    ASSERT_GT(wholeCount, 0);
    questions.asked = 0;
    counted.doCut();
    EXPECT_EQ(questions.asked, 0) << "the cut counted its job again";
    const int cutAfterCounting = count(stream(), "PD");
    EXPECT_GE(cutAfterCounting, 4 * 60);

    std::filesystem::remove(path("out.plt"));
    RoutineProbe& alone = makeJob(design, threeTiles());
    alone.setCutDialog(&questions);
    questions.asked = 0;
    alone.doCut();
    EXPECT_GT(questions.asked, wholeCount / 2);
    EXPECT_LE(questions.asked, wholeCount) << "the cut alone counted its job more than once";
    EXPECT_EQ(count(stream(), "PD"), cutAfterCounting);

    for (bool countFirst : {true, false}) {
        SCOPED_TRACE(countFirst);
        std::filesystem::remove(path("out.plt"));
        question.told.clear();
        RoutineProbe& empty = makeJob({line(10, 10, 20, 10, 0)}, threeTiles());
        if (countFirst)
            empty.countSteps();
        empty.doCut();
        EXPECT_FALSE(std::filesystem::exists(path("out.plt")));
        ASSERT_EQ(question.told.size(), 1u);
        EXPECT_EQ(question.told[0], doc->_TR(1201).ToStdString());
    }
}

// --- moves beyond the media -------------------------------------------------------------------------

struct MediaCase {
    const char* name;
    tvPoint origin;   // of the job, mm
    bool registration; // into a port a registration run holds open, else a cut of its own
    bool refused;
    int copies = 1;
    double rollLength = 5000; // mm
    bool endMove = false;
};

void PrintTo(const MediaCase& c, std::ostream* os) { *os << c.name; }

class CutBeyondTheMedia : public CutRoutineTest, public ::testing::WithParamInterface<MediaCase> {};

// A job whose moves reach beyond the media the cutter holds (5000 x 600 mm
// here) is refused before anything reaches the port, with the reason: the
// origin of a camera offset of 1e12 sent PU40000000003598,... and 3000 mm
// typed for 3 put the cut 3 m down the roll without a word. A job near the
// media's far end but on it is cut. The whole job counts, page after page
// along the roll (102 mm each here), with or without the end move: without
// it, pages and copies past the roll's end used to go out, each page
// measured from its own start.
TEST_P(CutBeyondTheMedia, IsRefusedBeforeThePortOpens)
{
    const MediaCase& c = GetParam();
    package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1218));
    writePackage();
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    doc->setRollSize(tvPoint(c.rollLength, 600));
    j.setNumCopies(c.copies);
    j.useEndPosition(c.endMove);
    j.setOrigin(c.origin.x, c.origin.y);
    if (c.registration) {
        grid->getFreeTiles().push_back(tvRange(tvPoint(0, 0), tvPoint(100, 50)));
        j.setZOLP(RegistrationMode::cutterRegistration());
        j.getDriver()->open();
    }
    j.doCut();
    const auto commands = stream();
    if (!c.refused) {
        EXPECT_TRUE(question.told.empty()) << question.told[0];
        ASSERT_FALSE(cuts(commands).empty());
        for (const Command& command : commands)
            for (double mm : command.mm)
                EXPECT_LE(std::fabs(mm), c.rollLength);
        return;
    }
    EXPECT_TRUE(commands.empty()) << commands.size() << " commands, the first " << commands[0].op;
    EXPECT_TRUE(j.isCancelled());
    EXPECT_EQ(question.told, std::vector<std::string>{"E1217"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutBeyondTheMedia,
    testing::Values(MediaCase{"OnTheMedia", {4000, 500}, false, false},
                    MediaCase{"RegisteredOnTheMedia", {4000, 500}, true, false},
                    MediaCase{"TypedSlipAlongTheRoll", {4995, 0}, false, true},
                    MediaCase{"OffsetOf1e12", {1e12, 3}, false, true},
                    MediaCase{"RegisteredOffsetOf1e12", {1e12, 3}, true, true},
                    MediaCase{"RegisteredBackwards", {-1e12, 0}, true, true},
                    MediaCase{"AcrossTheRoll", {0, 3000}, false, true},
                    MediaCase{"PagesPastTheRollsEnd", {4850, 0}, false, true},
                    MediaCase{"CopiesPastTheRollsEnd", {0, 0}, false, true, 17},
                    MediaCase{"ADesignLongerThanTheRoll", {0, 0}, false, true, 1, 110},
                    MediaCase{"CopiesUpToTheRollsEndWithTheEndMove", {0, 0}, false, false, 16, 5000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- registration and free tiles ------------------------------------------------------------------

// A run whose marks the cutter reads: the free tiles, the caller's open port
// stays open, no feed between the tiles, no end moves.
TEST_F(CutRoutineTest, CutterRegistrationCutsFreeTilesWithoutFeeds)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    grid->getFreeTiles().push_back(tvRange(tvPoint(0, 0), tvPoint(100, 50)));
    grid->getFreeTiles().push_back(tvRange(tvPoint(200, 0), tvPoint(300, 50)));
    j.setZOLP(RegistrationMode::cutterRegistration());
    j.getDriver()->open();
    j.doCut();
    EXPECT_TRUE(j.getDriver()->isOpen());
    const auto commands = stream();
    EXPECT_EQ(count(commands, "PG"), 0);
    EXPECT_EQ(count(commands, "AC"), 0);
    const auto got = cuts(commands);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].length, 5, 0.03);
    EXPECT_NEAR(got[1].length, 15, 0.03);
    EXPECT_NEAR(got[0].x, got[1].x, 0.03);
}

// No free tiles: nothing at all is sent.
TEST_F(CutRoutineTest, NoFreeTilesSendsNothing)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    j.setZOLP(RegistrationMode::cutterRegistration());
    j.getDriver()->open();
    j.doCut();
    EXPECT_TRUE(stream().empty());
}

// A free tile drawn over a tile of the grid cuts what that tile cuts, in
// every output orientation: turned upward, its range used to be taken as
// drawn while the design was turned, and it cut other paths or none.
struct Orientation {
    bool upward, rotate90;
    // Turned upward with Rotate90 on, the grid's tiles keep their ranges
    // while the design turns, so the grid tile cuts nothing there either;
    // the free tile must still do what the grid tile does.
    bool gridCutsItsLine;
};

void PrintTo(const Orientation& o, std::ostream* os)
{
    *os << (o.upward ? "upward" : "downward") << (o.rotate90 ? "_rotate90" : "");
}

class FreeTileOrientation : public CutRoutineTest, public ::testing::WithParamInterface<Orientation> {};

TEST_P(FreeTileOrientation, CutsThePathsOfTheGridTileItCovers)
{
    FixedViewFlags flags(GetParam().upward, GetParam().rotate90);
    std::vector<double> lengths[2];
    for (int free = 0; free < 2; ++free) {
        RoutineProbe& j = makeJob(threeLines(), threeTiles());
        // The turn and the flips are about the design's range; these paths
        // have no document colour, so they are made active again afterwards.
        doc->updateImageRange(false);
        for (cPath& p : doc->getImagePaths())
            p.getStatus() |= PathActive;
        j.useMatrix(true);
        j.setViewFlags(&flags);
        if (free) {
            grid->getFreeTiles().push_back(threeTiles()[1]);
            j.setZOLP(RegistrationMode::cutterRegistration());
            j.getDriver()->open();
        } else {
            grid->getTileStates()[0] |= TileSelected;
            grid->getTileStates()[2] |= TileSelected;
        }
        j.doCut();
        for (const Cut& c : cuts(stream()))
            lengths[free].push_back(std::round(c.length * 100) / 100);
    }
    if (GetParam().gridCutsItsLine) {
        EXPECT_EQ(lengths[0], std::vector<double>{10});
    }
    EXPECT_EQ(lengths[1], lengths[0]);
}

INSTANTIATE_TEST_SUITE_P(Views, FreeTileOrientation,
                         ::testing::Values(Orientation{false, false, true}, Orientation{false, true, true},
                                           Orientation{true, false, true}, Orientation{true, true, false}));

// --- refusals before anything is sent ------------------------------------------------------------

// A port that cannot be opened: the user is told (text 33) and the driver
// is not left open.
TEST_F(CutRoutineTest, PortErrorAtStartIsToldAndClosed)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    j.getDriver()->getCom()->setPlotFilePath(wxPath("missing/folder/out.plt"));
    j.doCut();
    EXPECT_FALSE(j.getDriver()->isOpen());
    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0], "E33");
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

// Steps need room on the roll beyond the origin: the user is told and the
// port is not even opened.
TEST_F(CutRoutineTest, StepsWithoutRoomSendNothing)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    j.useStepByStep(true);
    j.setOrigin(6000, 0);
    j.doCut();
    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0], "E579");
    EXPECT_FALSE(std::filesystem::exists(path("out.plt")));
}

// Values no cutter can take, from the job, a tool preset or the grid: the
// user is told and the port is not even opened. A blade offset of 1e308 mm
// used to send moves of 4e18 units, a grid without a tile to cut an empty
// job reported as done.
struct RefusalCase {
    const char* name;
    std::function<void(RoutineProbe&, cTiles&, const std::filesystem::path& userDir)> change;
    const char* told;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CutRoutineRefusals : public CutRoutineTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CutRoutineRefusals, NothingIsSent)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    GetParam().change(j, *grid, userDir());
    j.doCut();
    EXPECT_EQ(question.told, std::vector<std::string>{GetParam().told});
    EXPECT_TRUE(j.isCancelled());
    EXPECT_FALSE(std::filesystem::exists(path("out.plt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutRoutineRefusals,
    ::testing::Values(
        RefusalCase{"HugeBladeOffset", [](RoutineProbe& j, cTiles&, auto&) { j.setBladeOffset(1e308); }, "E1190"},
        RefusalCase{"BladeOffsetJustAboveFiveMillimetres",
                    [](RoutineProbe& j, cTiles&, auto&) { j.setBladeOffset(5.001); }, "E1190"},
        RefusalCase{"NegativeBladeOffset", [](RoutineProbe& j, cTiles&, auto&) { j.setBladeOffset(-0.25); }, "E1190"},
        RefusalCase{"BladeOffsetNotANumber",
                    [](RoutineProbe& j, cTiles&, auto&) { j.setBladeOffset(std::nan("")); }, "E1190"},
        RefusalCase{"ToolPresetWithAHugeBladeOffset",
                    [](RoutineProbe& j, cTiles&, const std::filesystem::path& user) {
                        std::ofstream(user / "tool_presets.xml")
                            << "<?xml version=\"1.0\"?>\n<presets><preset name=\"Huge\">"
                               "<KnifeCompValue>1e308</KnifeCompValue></preset></presets>\n";
                        // Named by the last path only.
                        pathAttribute& a = j.getDocument()->getImagePaths().back().getAttributes();
                        a.setNumLaps(1);
                        a.setToolPreset("Huge");
                    },
                    "E1191"},
        RefusalCase{"GridTheSegmentCannotHold",
                    [](RoutineProbe&, cTiles& grid, auto&) {
                        grid.refuseGrid(tvRange(tvPoint(0, 0), tvPoint(300, 50)), GridRefusal::SegmentTooSmall);
                    },
                    "E552"},
        RefusalCase{"EveryTileLargerThanTheSegment",
                    [](RoutineProbe&, cTiles& grid, auto&) {
                        for (int i = 0; i < 3; ++i)
                            grid.getTileRanges()[i].max.y = 1200;
                    },
                    "E1192"},
        RefusalCase{"EveryTileSwitchedOff",
                    [](RoutineProbe&, cTiles& grid, auto&) {
                        for (int i = 0; i < 3; ++i)
                            grid.getTileStates()[i] |= TileSelected;
                    },
                    "E1193"}));

// A blade offset at the end of the range is cut; so is a grid of which one
// tile is left.
TEST_F(CutRoutineTest, BladeOffsetOfFiveMillimetresAndOneTileLeftAreCut)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    j.setBladeOffset(5);
    grid->getTileStates()[0] |= TileSelected;
    grid->getTileRanges()[1].max.y = 1200;
    j.doCut();
    EXPECT_TRUE(question.told.empty());
    EXPECT_FALSE(j.isCancelled());
    EXPECT_FALSE(cuts(stream()).empty());
}

// Every lap cuts the path again: a count of 2^31 - 1, from the job or from
// the path's own attributes, used to keep the run going for days. Both are
// cut 100 times, the most the dialogs offer.
TEST_F(CutRoutineTest, LapCountsBeyondAHundredCutAHundredLaps)
{
    for (const bool own : {false, true}) {
        std::vector<cPath> one{line(10, 10, 10, 20)};
        if (own)
            one[0].getAttributes().setNumLaps(INT_MAX);
        RoutineProbe& j = makeJob(one, {threeTiles()[0]});
        if (!own)
            j.setNumLaps(INT_MAX);
        EXPECT_EQ(j.getNumLaps(), own ? 1 : 100);
        j.doCut();
        EXPECT_EQ(cuts(stream()).size(), 100u) << (own ? "the path's own laps" : "the job's laps");
        std::filesystem::remove(path("out.plt"));
    }
}

// --- a typed design size ------------------------------------------------------------------

struct TypedSizeCase {
    const char* name;
    double sourceWidth, sourceHeight; // the design as imported (with the ranges' margin)
    double width, height;             // typed
};

void PrintTo(const TypedSizeCase& c, std::ostream* os) { *os << c.name; }

class CutTypedSize : public CutRoutineTest, public ::testing::WithParamInterface<TypedSizeCase> {};

// The size typed is the size the cutter receives: the ranges' 0.01 mm
// margin does not scale, and a scale taken from the range with it cut a
// 20 mm rectangle typed to 1000 mm 1 mm short.
TEST_P(CutTypedSize, IsTheSizeCut)
{
    const TypedSizeCase& c = GetParam();
    RoutineProbe& j = makeJob({square(5, 5, 5 + c.sourceWidth, 5 + c.sourceHeight, PathActive)},
                              {tvRange(tvPoint(-1000, -1000), tvPoint(1000, 1000))});
    doc->updateImageRange(false);
    ASSERT_TRUE(doc->setImageSize(tvPoint(c.width, c.height)));
    EXPECT_NEAR(doc->getUnscaledImageSize(true).x, c.width, 1e-9);
    EXPECT_NEAR(doc->getUnscaledImageSize(true).y, c.height, 1e-9);
    // The outline as the cut places it: its nodes through the document's transform.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const cNode& n : doc->getImagePaths().back().getNodes()) {
        const tvPoint p = doc->transformPoint(n.getPoint());
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(maxX - minX, c.width, 1e-9);
    EXPECT_NEAR(maxY - minY, c.height, 1e-9);
    (void)j;
}

INSTANTIATE_TEST_SUITE_P(Cases, CutTypedSize,
                         ::testing::Values(TypedSizeCase{"SmallKeptProportions", 20, 10, 700, 350},
                                           TypedSizeCase{"SmallFree", 20, 10, 300, 40},
                                           TypedSizeCase{"LargerKeptProportions", 42, 30, 700, 500},
                                           TypedSizeCase{"LargerFree", 42, 30, 300, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- counting, measuring, view flags ------------------------------------------------------------

// A counting pass counts the moves of the real run and neither opens nor
// closes the port.
TEST_F(CutRoutineTest, CountingPassSendsNothing)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    j.setCountingRun(true);
    j.doCut();
    EXPECT_FALSE(j.getDriver()->isOpen());
    EXPECT_GT(j.getStepCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(path("out.plt")));
}

// The counting pass works on the job's own paths and hands them to the run
// after it as it found them, the same objects in the same order, also those
// that the grouping by colour leaves out (no colour of the document): the
// job holds one copy of the design. It used to copy every path before the
// pass, so that a cut of a large design held it twice.
TEST_F(CutRoutineTest, CountingPassKeepsTheJobsOwnPaths)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    doc->createColorList();
    tvList<cPath> given = doc->getImagePaths();
    given.front().setFill(CMYK_color(1, 2, 3, 0)); // of no colour of the document
    j.setPaths(given);
    j.setSortPaths(true);
    j.setSortByColor(true);
    std::vector<const cPath*> before;
    std::vector<std::uint64_t> ids;
    for (const cPath& p : j.getPaths()) {
        before.push_back(&p);
        ids.push_back(p.getID());
    }
    ASSERT_EQ(before.size(), 3u);
    EXPECT_GT(j.countSteps(), 0);
    std::vector<const cPath*> after;
    for (const cPath& p : j.getPaths())
        after.push_back(&p);
    EXPECT_EQ(after, before);
    std::size_t i = 0;
    for (const cPath& p : j.getPaths())
        EXPECT_EQ(p.getID(), ids[i++]);
}

// A measuring run measures the pages alone (no paths are cut), less the
// distance after the last one; nothing reaches the cutter.
TEST_F(CutRoutineTest, MeasuringRunMeasuresThePages)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles());
    j.setMeasuringRun(true);
    j.doCut();
    EXPECT_NEAR(j.getMeasuredLength(), 3 * 102.0 - 2, 1e-9);
    EXPECT_FALSE(std::filesystem::exists(path("out.plt")));
}

// View flags handed to the job decide the output orientation of the run:
// turned upward, a line across the roll is cut along it.
TEST_F(CutRoutineTest, ViewFlagsTurnTheOutput)
{
    const std::vector<tvRange> oneTile{tvRange(tvPoint(-200, -200), tvPoint(200, 200))};
    const std::vector<cPath> across{line(50, 20, 50, 60)};
    FixedViewFlags plainFlags(false, true), upwardFlags(true, true);
    std::vector<Cut> got[2];
    for (int upward = 0; upward < 2; ++upward) {
        makeJob(across, oneTile);
        job->useMatrix(true);
        job->setViewFlags(upward ? &upwardFlags : &plainFlags);
        job->doCut();
        EXPECT_EQ(job->isViewUpward(), upward == 1);
        got[upward] = cuts(stream());
        ASSERT_EQ(got[upward].size(), 1u);
        EXPECT_NEAR(got[upward][0].length, 40, 0.05);
    }
    EXPECT_NEAR(std::fabs(got[0][0].dy), 40, 0.05);
    EXPECT_NEAR(std::fabs(got[1][0].dx), 40, 0.05);
}

// --- weed lines ----------------------------------------------------------------------------------

class CutWeedLines : public CutRoutineTest, public ::testing::WithParamInterface<bool> {};

// Weed lines are cut in the design only: lines clicked across the rows of
// boxes (ending on their edges), one around the row with a box inside
// another, one through the gap between the rows and one vertical line
// between the boxes, of a design turned for the output or not. Every point
// the knife goes down at or cuts to lies within the design's outlines as the
// cut without weed lines sends them, and no knife drop is of no length.
// Turned: the layer turned by 90 degrees, the lines clicked on the turned
// design.
// They used to send "PU0,437;PD0,437;" (a line ending on the design's edge)
// and cut one unit past the edge, where the tile carries the ranges' margin.
TEST_P(CutWeedLines, StayInTheDesignWithoutEmptyKnifeDrops)
{
    const double rotation = GetParam() ? 90.0 : 0.0;
    auto cut = [&](bool weedLines) {
        std::filesystem::remove(path("out.plt"));
        makeJob({}, {});
        // Ranges with their margin, as most imports leave them: the grid's
        // tile reaches 0.01 mm beyond the outlines.
        for (const tvRange& r : {tvRange(tvPoint(0, 0), tvPoint(80, 30)), tvRange(tvPoint(100, 5), tvPoint(200, 25)),
                                 tvRange(tvPoint(20, 40), tvPoint(180, 52)), tvRange(tvPoint(60, 43), tvPoint(70, 49))})
            addRectangle(*doc, r.min.x, r.min.y, r.max.x, r.max.y).getStatus() &= ~std::uint64_t{PathTightRange};
        finishImportedDesign(*doc, rotation);
        cTiles& tiles = *doc->getCurrentLayer()->getTiles();
        tiles.calculateTiles();
        EXPECT_EQ(tiles.getTileCount(), 1);
        if (weedLines) {
            // Window points are image millimetres without a view: a point
            // of the design as drawn, where the layer's turn puts it, and
            // the line across the rows as drawn.
            cWeedlines& lines = *doc->getWeedlines();
            const bool turned = rotation != 0.0;
            auto click = [&](double x, double y, bool alongRows) {
                const tvPoint p = doc->transformPoint(tvPoint(x, y), true, true);
                doc->setToolModeA(TOOL_WEEDLINE | (alongRows != turned ? WEED_HORIZONTAL : 0));
                lines.addLine(std::lround(p.x), std::lround(p.y));
            };
            doc->setToolModeB(0);
            for (double across : {15, 35, 46})
                click(50, across, true);
            click(90, 15, false);
            EXPECT_EQ(lines.getPaths().size(), 3u + 1u + 2u + 2u);
        }
        // As every cut command: the layer's rotation goes into the
        // coordinates, and the job is made for the design as it stands then
        // (it takes the layer's grid when it is made).
        doc->rotatePathsForOutput();
        job = std::make_unique<RoutineProbe>(doc);
        RoutineProbe& j = *job;
        j.setBladeOffset(0);
        j.setOrigin(0, 0);
        j.getDriver()->getCom()->setDeviceType(Com::deviceFile);
        j.getDriver()->getCom()->setPlotFilePath(wxPath("out.plt"));
        j.doCut();
        return stream();
    };
    // The points of the pen moves, each with whether the knife cuts to it.
    struct Move {
        tvPoint at;
        bool down;
    };
    auto moves = [](const std::vector<Command>& commands) {
        std::vector<Move> out;
        for (const Command& c : commands)
            if (c.op == "PU" || c.op == "PD")
                for (std::size_t i = 0; i + 1 < c.mm.size(); i += 2)
                    out.push_back({tvPoint(c.mm[i], c.mm[i + 1]), c.op == "PD"});
        return out;
    };

    const std::vector<Move> outlines = moves(cut(false));
    struct {
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    } bounds;
    int outlineCuts = 0;
    for (const Move& m : outlines) {
        if (!m.down)
            continue;
        ++outlineCuts;
        bounds.minX = std::min(bounds.minX, m.at.x);
        bounds.minY = std::min(bounds.minY, m.at.y);
        bounds.maxX = std::max(bounds.maxX, m.at.x);
        bounds.maxY = std::max(bounds.maxY, m.at.y);
    }
    ASSERT_GT(outlineCuts, 0);
    EXPECT_NEAR(std::max(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY), 200, 1e-9);

    const std::vector<Move> withLines = moves(cut(true));
    const auto inside = [&](const tvPoint& p) {
        return p.x >= bounds.minX && p.x <= bounds.maxX && p.y >= bounds.minY && p.y <= bounds.maxY;
    };
    int cutsMade = 0;
    for (std::size_t i = 1; i < withLines.size(); ++i) {
        const Move& m = withLines[i];
        const Move& before = withLines[i - 1];
        if (!m.down)
            continue;
        ++cutsMade;
        EXPECT_TRUE(inside(m.at)) << "cut to " << m.at.x * 40 << "," << m.at.y * 40 << " outside the design";
        if (!before.down) {
            EXPECT_TRUE(inside(before.at))
                << "knife down at " << before.at.x * 40 << "," << before.at.y * 40 << " outside the design";
            EXPECT_FALSE(m.at.x == before.at.x && m.at.y == before.at.y)
                << "a knife drop of no length at " << m.at.x * 40 << "," << m.at.y * 40;
        }
    }
    // The pieces in the design: two between the boxes of the rows, the gap
    // line, and the vertical line's piece between the rows.
    EXPECT_GE(cutsMade, outlineCuts + 4);
}

INSTANTIATE_TEST_SUITE_P(Layers, CutWeedLines, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Turned" : "AsDrawn"); });

// A circle of four cubic segments (nodes at its extremes).
cPath& addCircle(cTrelvic& doc, double cx, double cy, double r)
{
    const double k = 0.5522847498 * r;
    doc.getImagePaths().emplace_back();
    cPath& p = doc.getImagePaths().back();
    p.moveToPoint(tvPoint(cx + r, cy));
    p.curveToPoints(tvPoint(cx + r, cy + k), tvPoint(cx + k, cy + r), tvPoint(cx, cy + r));
    p.curveToPoints(tvPoint(cx - k, cy + r), tvPoint(cx - r, cy + k), tvPoint(cx - r, cy));
    p.curveToPoints(tvPoint(cx - r, cy - k), tvPoint(cx - k, cy - r), tvPoint(cx, cy - r));
    p.curveToPoints(tvPoint(cx + k, cy - r), tvPoint(cx + r, cy - k), tvPoint(cx + r, cy));
    p.setFill(kBlackFill);
    p.calculateRange();
    return p;
}

struct EdgeWeedCase {
    const char* name;
    double rotation; // the layer's turn, degrees
    bool upward, rotate90, weedFrame;
};
void PrintTo(const EdgeWeedCase& c, std::ostream* os) { *os << c.name; }

class CutWeedLinesAtTheEdge : public CutRoutineTest, public ::testing::WithParamInterface<EdgeWeedCase> {};

// Weed lines meeting objects on the design's edge. Boxes on its left,
// bottom and top edges and two circles of 10 mm on its left and right edges
// (the left one also on its top), their extremes 0.4 and 0.3 mm off the
// lines clicked through them: there a line ends less than a cutter unit
// (0.025 mm) short of the edge, or on it. Every piece the knife cuts from a
// knife drop to the next lift is at least two units long (the design has no
// shorter piece of its own), in every turn of the layer and of the output;
// the pieces of the weed lines between the objects are all there. They used
// to drop the knife with no length ("PU5600,1018;PD5600,1018;") or cut one
// unit ("PU880,2542;PD880,2543;") at the edges.
TEST_P(CutWeedLinesAtTheEdge, NoPieceShorterThanACutterUnit)
{
    const EdgeWeedCase& c = GetParam();
    makeJob({}, {}, c.weedFrame ? "<WeedFrame>1</WeedFrame><WeedFrameDistance>5</WeedFrameDistance>" : "");
    for (const tvRange& r : {tvRange(tvPoint(0, 0), tvPoint(60, 30)), tvRange(tvPoint(70, 40), tvPoint(150, 60.4))})
        addRectangle(*doc, r.min.x, r.min.y, r.max.x, r.max.y).getStatus() &= ~std::uint64_t{PathTightRange};
    addCircle(*doc, 10, 50.4, 10);
    addCircle(*doc, 190, 45.3, 10);
    finishImportedDesign(*doc, c.rotation);
    doc->getCurrentLayer()->getTiles()->calculateTiles();
    cWeedlines& lines = *doc->getWeedlines();
    const bool turned = c.rotation != 0.0;
    auto click = [&](double x, double y, bool horizontal) {
        const tvPoint p = doc->transformPoint(tvPoint(x, y), true, true);
        doc->setToolModeA(TOOL_WEEDLINE | (horizontal != turned ? WEED_HORIZONTAL : 0));
        lines.addLine(std::lround(p.x), std::lround(p.y));
    };
    doc->setToolModeB(0);
    click(100, 50, true); // 0.4 mm below the left circle's leftmost point
    click(100, 45, true); // 0.3 mm below the right circle's rightmost point
    click(100, 15, true); // through the box on the left edge
    click(10, 35, false); // the left circle's top on the design's top
    click(190, 20, false);
    ASSERT_GE(lines.getPaths().size(), 8u);

    doc->rotatePathsForOutput(c.upward, c.rotate90);
    FixedViewFlags flags(c.upward, c.rotate90);
    job = std::make_unique<RoutineProbe>(doc);
    job->setViewFlags(&flags);
    job->setBladeOffset(0);
    job->setOrigin(0, 0);
    job->getDriver()->getCom()->setDeviceType(Com::deviceFile);
    job->getDriver()->getCom()->setPlotFilePath(wxPath("out.plt"));
    job->doCut();

    // Pieces: a knife drop (PU) and the cuts (PD) after it, in device units.
    struct Piece {
        long x, y;
        double units;
        int cuts = 0;
        long minX = LONG_MAX, minY = LONG_MAX, maxX = LONG_MIN, maxY = LONG_MIN;
    };
    std::vector<Piece> pieces;
    long lastX = 0, lastY = 0;
    for (const Command& command : stream()) {
        if ((command.op != "PU" && command.op != "PD") || command.mm.size() != 2)
            continue;
        const long x = std::lround(command.mm[0] * 40), y = std::lround(command.mm[1] * 40);
        if (command.op == "PU") {
            pieces.push_back({x, y, -1});
        } else if (!pieces.empty()) {
            Piece& p = pieces.back();
            p.units = std::max(p.units, 0.0) + std::hypot(x - lastX, y - lastY);
            ++p.cuts;
            p.minX = std::min({p.minX, x, lastX});
            p.minY = std::min({p.minY, y, lastY});
            p.maxX = std::max({p.maxX, x, lastX});
            p.maxY = std::max({p.maxY, y, lastY});
        }
        lastX = x;
        lastY = y;
    }
    if (c.weedFrame) {
        // The frame (the largest piece) lies 5 mm off the outlines (pieces
        // of four cuts or more) on every side; it used to lie one unit
        // further out on the right and top, where the tile carries the
        // ranges' margin.
        const auto frame = std::max_element(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
            return a.maxX - a.minX + a.maxY - a.minY < b.maxX - b.minX + b.maxY - b.minY;
        });
        ASSERT_NE(frame, pieces.end());
        Piece outlines;
        for (auto p = pieces.begin(); p != pieces.end(); ++p) {
            if (p == frame || p->cuts < 4)
                continue;
            outlines.minX = std::min(outlines.minX, p->minX);
            outlines.minY = std::min(outlines.minY, p->minY);
            outlines.maxX = std::max(outlines.maxX, p->maxX);
            outlines.maxY = std::max(outlines.maxY, p->maxY);
        }
        EXPECT_EQ(outlines.minX - frame->minX, 200);
        EXPECT_EQ(outlines.minY - frame->minY, 200);
        EXPECT_EQ(frame->maxX - outlines.maxX, 200);
        EXPECT_EQ(frame->maxY - outlines.maxY, 200);
    }
    int cut = 0;
    for (const Piece& p : pieces) {
        if (p.units < 0)
            continue; // a move only
        ++cut;
        EXPECT_GE(p.units, 2.0) << "a piece of " << p.units << " units from " << p.x << "," << p.y;
    }
    // Four outlines; the weed lines by hand: three pieces of the line at 50
    // and three at 45 (between the objects and to the far edge), one at 15
    // (the box meets the edge), one at x = 10 (between the box and the
    // circle, which meet the bottom and top edges) and two at x = 190. With
    // the weed frame, the frame and one piece more on each of the five
    // sides where an object meets the edge.
    EXPECT_EQ(cut, c.weedFrame ? 4 + 1 + 10 + 5 : 4 + 10) << readFile(path("out.plt"));
}

INSTANTIATE_TEST_SUITE_P(
    Turns, CutWeedLinesAtTheEdge,
    ::testing::Values(EdgeWeedCase{"AsDrawn", 0, false, true, false}, EdgeWeedCase{"Rotate90Off", 0, false, false, false},
                      EdgeWeedCase{"Upward", 0, true, false, false},
                      EdgeWeedCase{"LayerTurned", 90, false, true, false},
                      EdgeWeedCase{"LayerTurnedRotate90Off", 90, false, false, false},
                      EdgeWeedCase{"LayerTurnedUpward", 90, true, false, false},
                      EdgeWeedCase{"WeedFrame", 0, false, true, true},
                      EdgeWeedCase{"WeedFrameRotate90Off", 0, false, false, true},
                      EdgeWeedCase{"WeedFrameUpward", 0, true, false, true},
                      // Upward with Rotate90: the weed lines used to be held
                      // to the design's range unturned, and none was cut.
                      EdgeWeedCase{"UpwardRotate90", 0, true, true, false},
                      EdgeWeedCase{"LayerTurnedUpwardRotate90", 90, true, true, false},
                      EdgeWeedCase{"WeedFrameUpwardRotate90", 0, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the cut after its counting run ------------------------------------------------------------

struct RerunCase {
    const char* name;
    std::function<void(RoutineProbe&)> set;
};

void PrintTo(const RerunCase& c, std::ostream* os) { *os << c.name; }

class CutAfterCounting : public CutRoutineTest, public ::testing::WithParamInterface<RerunCase> {
protected:
    // Curved closed shapes, open lines and a dashed shape over two tiles.
    static std::vector<cPath> design()
    {
        std::vector<cPath> paths;
        for (int i = 0; i < 4; ++i) {
            cPath p;
            const double x = 20.0 + 45.0 * i;
            p.moveTo(x, 10);
            p.curveTo(x + 15, 5, x + 25, 20, x + 20, 30);
            p.curveTo(x + 10, 40, x - 5, 25, x, 10);
            p.calculateRange();
            p.getStatus() |= PathActive;
            if (i == 2)
                p.setDashed(1.2, 2);
            paths.push_back(p);
        }
        paths.push_back(line(30, 40, 170, 45));
        paths.push_back(line(160, 5, 120, 35));
        return paths;
    }
    static std::vector<tvRange> tiles()
    {
        return {tvRange(tvPoint(0, 0), tvPoint(100, 50)), tvRange(tvPoint(100, 0), tvPoint(200, 50))};
    }
    // changeAfterCounting: applied after the counting run (or before a cut
    // alone), as if the settings had changed in between.
    std::string cutOnce(bool countFirst, const std::function<void(RoutineProbe&)>& changeAfterCounting = {})
    {
        RoutineProbe& j = makeJob(design(), oneTile ? std::vector<tvRange>{tiles().front()} : tiles());
        GetParam().set(j);
        if (countFirst)
            counted = j.countSteps();
        if (changeAfterCounting)
            changeAfterCounting(j);
        j.doCut();
        sent = j.getStepsDone();
        if (job->getDriver()->isOpen())
            job->getDriver()->close();
        const std::string text = readFile(path("out.plt"));
        std::filesystem::remove(path("out.plt"));
        return text;
    }
    // Only the first tile: a run without feeds (a counting run leaves them
    // out).
    bool oneTile = false;
    // The moves the last counting run counted, and those the last cut sent.
    std::int64_t counted = -1;
    std::int64_t sent = -1;
};

// The cut takes the outlines its counting run made: what it sends is what
// a cut without the counting run sends, byte for byte.
TEST_P(CutAfterCounting, SendsWhatACutAloneSends)
{
    const std::string alone = cutOnce(false);
    const std::string afterCounting = cutOnce(true);
    EXPECT_GT(count(parse(alone), "PD"), 20);
    EXPECT_EQ(afterCounting, alone);
}

// The counting run counts the moves the cut sends: outlines within the tile
// without the clipper, those over its border (and the shapes beyond it)
// through it. One tile, so that the only moves it leaves out are the feeds
// from copy to copy.
TEST_P(CutAfterCounting, CountsTheMovesTheCutSends)
{
    oneTile = true;
    cutOnce(true);
    EXPECT_GT(counted, 20);
    EXPECT_EQ(counted + job->getNumCopies() - 1, sent);
}

// Outlines counted with other settings are not taken: the cut sends what a
// cut alone with its own settings sends.
TEST_P(CutAfterCounting, OutlinesOfOtherSettingsAreNotTaken)
{
    const auto change = [](RoutineProbe& j) {
        j.setBladeOffset(0.4);
        j.setPathOverlap(0.7);
    };
    const std::string alone = cutOnce(false, change);
    EXPECT_EQ(cutOnce(true, change), alone);
}

// A preview takes the outline choices of the preview before it (the cut
// dialog runs one after each change): what it shows is what a preview alone
// shows, whatever changed in between, in the design too. Two squares
// beside the design, drawn from other corners: outlines of as many points
// that start at other vertices.
TEST_P(CutAfterCounting, PreviewAfterAnotherShowsWhatAPreviewAloneShows)
{
    struct Points : cPreviewSink {
        std::vector<previewPoint> points;
        void addMovePoint(const previewPoint& p) override { points.push_back(p); }
        void addCutPoint(const previewPoint& p) override { points.push_back(p); }
        void setMediaSize(double, double) override {}
    };
    struct Change {
        const char* name;
        std::function<void(RoutineProbe&)> apply;
    };
    const Change changes[] = {
        {"nothing", [](RoutineProbe&) {}},
        {"one lap more", [](RoutineProbe& j) { j.setNumLaps(j.getNumLaps() + 1); }},
        {"blade offset and over-cut",
         [](RoutineProbe& j) {
             j.setBladeOffset(0.4);
             j.setPathOverlap(0.7);
         }},
        {"a point of the square moved",
         [this](RoutineProbe&) {
             auto node = *std::next(doc->getImagePaths().back().getNodes().begin());
             node.setPoint(tvPoint(node.getPoint().x + 2, node.getPoint().y + 6));
             doc->getImagePaths().back().calculateRange();
         }},
        {"lines along y turn the main direction",
         [this](RoutineProbe&) {
             for (int i = 0; i < 4; ++i)
                 doc->getImagePaths().push_back(line(5 + i, 5, 5 + i, 45));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A preview alone runs on a new job.
        auto preview = [&](bool before) {
            RoutineProbe& j = makeJob(design(), tiles());
            cPath other;
            other.moveTo(160, 25);
            other.lineTo(160, 10);
            other.lineTo(145, 10);
            other.lineTo(145, 25);
            other.lineTo(160, 25);
            other.calculateRange();
            other.getStatus() |= PathActive;
            doc->getImagePaths().push_back(other);
            doc->getImagePaths().push_back(square(175, 10, 190, 25, PathActive));
            GetParam().set(j);
            Points first;
            if (before)
                j.createPreview(&first, false);
            change.apply(j);
            Points second;
            j.createPreview(&second, false);
            return second.points;
        };
        const std::vector<previewPoint> alone = preview(false);
        const std::vector<previewPoint> after = preview(true);
        ASSERT_EQ(after.size(), alone.size());
        EXPECT_GT(after.size(), 40u);
        for (std::size_t i = 0; i < alone.size(); ++i) {
            ASSERT_TRUE(after[i].point == alone[i].point && after[i].point.flags == alone[i].point.flags)
                << "point " << i << " of " << alone.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CutAfterCounting,
    ::testing::Values(RerunCase{"Plain", [](RoutineProbe&) {}},
                      RerunCase{"BladeOffsetAndOvercut",
                                [](RoutineProbe& j) {
                                    j.setBladeOffset(0.25);
                                    j.setPathOverlap(1.0);
                                }},
                      RerunCase{"LapsSwitchingOpenPaths",
                                [](RoutineProbe& j) {
                                    j.setNumLaps(3);
                                    j.setOpenPathLapSwitch(true);
                                    j.setPathOverlap(0.5);
                                }},
                      RerunCase{"PerfectCutAndCopies",
                                [](RoutineProbe& j) {
                                    j.setPerfectCut(true);
                                    j.setPerfectCutLength(2);
                                    j.setNumCopies(2);
                                }},
                      RerunCase{"SortedPathsInnerFirst", [](RoutineProbe& j) {
                                    j.setSortPaths(true);
                                    j.setSortInnerObjectsFirst(true);
                                    j.setBladeOffset(0.3);
                                }}));

// --- the spooler ----------------------------------------------------------------------------------

// A spooler that cannot be reached: the job is kept in the user's Spool
// folder and the user is told where.
TEST_F(CutRoutineTest, FailedSpoolerUploadKeepsTheJob)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles(),
                              "<SpoolerIP>127.0.0.1</SpoolerIP><SpoolerPort>1</SpoolerPort>");
    j.getDriver()->getCom()->setDeviceType(Com::deviceSpooler);
    j.doCut();
    ASSERT_EQ(question.told.size(), 1u);
    const std::string& told = question.told[0];
    EXPECT_EQ(told.rfind("E492\n\nE645\n", 0), 0u) << told;
    const std::string kept = told.substr(told.rfind('\n') + 1);
    EXPECT_EQ(std::filesystem::path(kept).parent_path(), userDir() / "Spool") << told;
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    // The cut data went into the kept archive: no spool file stays behind.
    const wxString spoolFile = j.getDriver()->getCom()->getSpoolerName();
    EXPECT_FALSE(!spoolFile.empty() && wxFileName::FileExists(spoolFile)) << spoolFile;
}

struct SpoolerStatusCase {
    const char* name;
    std::string keys;   // the SpoolerStatus key, if any
    std::string status; // the job's status as the spooler receives it
};

void PrintTo(const SpoolerStatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class CutSpoolerStatus : public CutRoutineTest, public ::testing::WithParamInterface<SpoolerStatusCase> {};

// The status a spooler job goes with. Without a SpoolerStatus of their own
// (the settings show "Send now" then) jobs went with an empty status: the
// spooler listed them under "Current" and never sent them, showing nothing.
// The job as uploaded is read from the archive kept for a spooler that
// cannot be reached.
TEST_P(CutSpoolerStatus, IsTheStatusTheSpoolerGets)
{
    RoutineProbe& j = makeJob(threeLines(), threeTiles(),
                              "<SpoolerIP>127.0.0.1</SpoolerIP><SpoolerPort>1</SpoolerPort>" + GetParam().keys);
    j.getDriver()->getCom()->setDeviceType(Com::deviceSpooler);
    j.doCut();
    ASSERT_EQ(question.told.size(), 1u);
    const std::string& told = question.told[0];
    cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(cJobArchive::read(wxString::FromUTF8(told.substr(told.rfind('\n') + 1)), content, error)) << error;
    EXPECT_EQ(content.job.status.utf8_string(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CutSpoolerStatus,
    ::testing::Values(SpoolerStatusCase{"NoKey", "", "send"},
                      SpoolerStatusCase{"Empty", "<SpoolerStatus></SpoolerStatus>", "send"},
                      SpoolerStatusCase{"SendNow", "<SpoolerStatus>Send now</SpoolerStatus>", "Send "},
                      SpoolerStatusCase{"NowAlone", "<SpoolerStatus>now</SpoolerStatus>", "send"},
                      SpoolerStatusCase{"OnHold", "<SpoolerStatus>On hold</SpoolerStatus>", "On hold"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test
