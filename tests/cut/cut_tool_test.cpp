// The headless cut tool (tests/tools/cut_tool.cpp) run as a program: a
// square design cut with a generic HP-GL cutter's settings folder gives the
// golden plot file; the turned output really is turned; a TCP cutter gets
// the same bytes as the plot file; and every failure ends with a message
// and a non-zero status. Set TRV_UPDATE_GOLDEN=1 to write the golden stream
// anew after a deliberate change.

#include "tests/support/fake_cutter.h"
#include "tests/support/ghostscript_box.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace trv::test {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1; // exit status; -1 when the tool did not end normally
    std::string out;
    std::string err;
};

class CutTool : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(fs::exists(tool())) << tool() << " is not built";
        fs::create_directories(settings());
        fs::copy_file(fixture("cut/settings/config.xml"), settings() / "config.xml");
    }

    static fs::path tool() { return stageDir().parent_path() / "tests" / "trv_cut_tool"; }
    fs::path settings() const { return path("settings"); }
    static std::string design() { return fixture("cut/square.svg").string(); }

    ToolRun run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), tool().string());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = path("stdout").string();
        const std::string err = path("stderr").string();
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        ToolRun r;
        const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (spawned != 0)
            return r;
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            r.status = WEXITSTATUS(status);
        r.out = readFile(out);
        r.err = readFile(err);
        return r;
    }

    // Cuts the square design to a plot file; the stream, or "" on failure.
    std::string cutToFile(std::vector<std::string> options = {})
    {
        const std::string out = path("out.plt").string();
        options.insert(options.end(), {"--plot-file", out, settings().string(), design()});
        const ToolRun r = run(options);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? readFile(out) : std::string();
    }
};

// Extent of the cutting moves (every point of every PD instruction) in
// device units, the coordinates in the order written.
struct Extent {
    long minA = LONG_MAX, maxA = LONG_MIN, minB = LONG_MAX, maxB = LONG_MIN;
    long width() const { return maxA - minA; }
    long height() const { return maxB - minB; }
};

Extent cutExtent(const std::string& stream)
{
    Extent e;
    static const std::regex number("-?\\d+");
    std::size_t start = 0;
    for (std::size_t end = stream.find(';'); end != std::string::npos; start = end + 1, end = stream.find(';', start)) {
        const std::string command = stream.substr(start, end - start);
        if (command.rfind("PD", 0) != 0)
            continue;
        std::vector<long> values;
        for (auto it = std::sregex_iterator(command.begin(), command.end(), number); it != std::sregex_iterator(); ++it)
            values.push_back(std::stol(it->str()));
        for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
            e.minA = std::min(e.minA, values[i]);
            e.maxA = std::max(e.maxA, values[i]);
            e.minB = std::min(e.minB, values[i + 1]);
            e.maxB = std::max(e.maxB, values[i + 1]);
        }
    }
    return e;
}

TEST_F(CutTool, SquareDesignGivesTheGoldenStream)
{
    const std::string stream = cutToFile();
    ASSERT_FALSE(stream.empty());
    const fs::path golden = fixture("cut/square.plt");
    if (std::getenv("TRV_UPDATE_GOLDEN"))
        fs::copy_file(path("out.plt"), golden, fs::copy_options::overwrite_existing);
    EXPECT_EQ(stream, readFile(golden));
    // What any HP-GL cutter needs: initialised first, every instruction ended.
    EXPECT_EQ(stream.rfind("IN;", 0), 0u) << stream;
    EXPECT_EQ(stream.back(), ';') << stream;
}

// The golden stream opened as a design (the plot-file import) and cut again
// with the same settings gives the same stream.
TEST_F(CutTool, GoldenStreamOpenedAsADesignCutsTheSame)
{
    const std::string out = path("again.plt").string();
    const ToolRun r = run({"--plot-file", out, settings().string(), fixture("cut/square.plt").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(out), readFile(fixture("cut/square.plt")));
}

TEST_F(CutTool, ViewUpwardCutsTheDesignTurned)
{
    const std::string normal = cutToFile();
    const std::string upward = cutToFile({"--view-upward"});
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(upward.empty());
    EXPECT_NE(normal, upward);
    // The design is 60 mm by 40 mm: turned, its extent swaps axes (40 units
    // per mm; the over-cut stays inside the squares).
    const Extent n = cutExtent(normal);
    const Extent u = cutExtent(upward);
    EXPECT_NEAR(n.width(), u.height(), 2) << normal << "\n" << upward;
    EXPECT_NEAR(n.height(), u.width(), 2) << normal << "\n" << upward;
    EXPECT_NE(n.width(), n.height());
}

// Length of the cutting moves (every PD segment) in device units.
double cutLength(const std::string& stream)
{
    static const std::regex command("(P[UD])(-?\\d+),(-?\\d+)");
    double length = 0;
    double x = 0, y = 0;
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), command); it != std::sregex_iterator(); ++it) {
        const double nx = std::stod((*it)[2].str());
        const double ny = std::stod((*it)[3].str());
        if ((*it)[1] == "PD")
            length += std::hypot(nx - x, ny - y);
        x = nx;
        y = ny;
    }
    return length;
}

// A design larger than the segment is cut in tiles. Whichever way the view
// and the cutter's axes are turned, every square is cut whole: with both
// turned, the turned tiles used to count as too large for the media, and
// most of the design was never cut.
TEST_F(CutTool, EveryTurnOfATiledDesignCutsAllOfIt)
{
    std::string config = readFile(settings() / "config.xml");
    for (const char* key : {"SegmSizeX", "SegmSizeY"}) {
        const std::string open = std::string("<") + key + ">";
        const std::size_t from = config.find(open) + open.size();
        config.replace(from, config.find('<', from) - from, key[8] == 'X' ? "170.000000" : "130.000000");
    }
    writeFile(settings() / "config.xml", config);
    const std::string out = path("tiled.plt").string();
    // Eight squares of 160 mm each, 40 units per mm.
    const double design = 8 * 160.0 * 40;
    for (const bool upward : {false, true}) {
        for (const char* rotate90 : {"0", "1"}) {
            std::vector<std::string> args = {"--rotate90", rotate90, "--plot-file", out, settings().string(),
                                             fixture("cut/tiled_squares.svg").string()};
            if (upward)
                args.insert(args.begin(), "--view-upward");
            const ToolRun r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string stream = readFile(out);
            EXPECT_GE(cutLength(stream), design) << "upward " << upward << ", rotate90 " << rotate90 << "\n"
                                                 << stream;
        }
    }
}

// --- Tiles against a hand computation ----------------------------------------------------

// A rectangle L x 100 mm (or 100 x L mm, standing) on a segment of 500 mm
// along the roll (SegmSizeX) and 400 mm across it (SegmSizeY), with no
// weed-frame margin, cut with every combination of View Upward, Rotate90
// and sort axis. By hand, the program's grid: as drawn, a design's x runs
// along the roll and its y across; viewed upward the media is turned under
// the design, so its x runs across the roll (steps of 400 mm) and its y
// along it (500 mm). Along the long side the step is the segment less both
// mounting frames, less both overlaps too once the side exceeds that. Each
// tile cuts the design within its borders widened by the overlap on every
// side inside the design, so the design's ends close every tile that
// reaches them; with a mounting frame of d mm a frame d mm outside that
// range is cut around each tile as well.
struct TileCutCase {
    const char* name;
    double length;  // of the long side, mm
    bool standing;  // the long side runs along y
    double overlap; // mm, both axes
    double mounting; // mounting-frame distance, mm; 0: no mounting frame
    std::vector<double> borders;       // tile borders inside the long side, as drawn (mm)
    std::vector<double> upwardBorders; // the same viewed upward
};

struct TileCutParam {
    TileCutCase size;
    bool upward;
    bool rotate90;
    bool sortX;
};

void PrintTo(const TileCutParam& p, std::ostream* os) { *os << p.size.name; }

class TileCut : public CutTool, public ::testing::WithParamInterface<TileCutParam> {
protected:
    static void setKey(std::string& config, const std::string& key, const std::string& value)
    {
        const std::string open = "<" + key + ">";
        const std::size_t from = config.find(open);
        if (from == std::string::npos) {
            config.insert(config.rfind("</Config>"), "  " + open + value + "</" + key + ">\n");
            return;
        }
        const std::size_t at = from + open.size();
        config.replace(at, config.find('<', at) - at, value);
    }
};

// One straight cut of the stream (device units).
struct Stroke {
    double a0, b0, a1, b1;
};

std::vector<Stroke> strokes(const std::string& stream)
{
    static const std::regex command("(P[UD])(-?\\d+),(-?\\d+)");
    std::vector<Stroke> out;
    double a = 0, b = 0;
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), command); it != std::sregex_iterator(); ++it) {
        const double na = std::stod((*it)[2].str());
        const double nb = std::stod((*it)[3].str());
        if ((*it)[1] == "PD")
            out.push_back({a, b, na, nb});
        a = na;
        b = nb;
    }
    return out;
}

// What one tile of the stream cut: its extent along both axes and the
// length of its cuts (device units).
struct CutPiece {
    double alongA, alongB, length;
};

// The strokes fall into tiles that lie apart on the media: the tile
// distance (2 mm), and what of its overlap a tile at the design's end has
// no design to cut in. Along one of the two axes their extents form that
// many runs with a gap of 1 to 50 mm between them (a tile without the
// design's ends is two lines 100 mm apart: a gap inside one tile). Each
// run's strokes are one piece.
std::vector<CutPiece> pieces(const std::vector<Stroke>& cuts, std::size_t expected)
{
    for (int axis = 0; axis < 2; ++axis) {
        const auto lo = [&](const Stroke& s) { return axis == 0 ? std::min(s.a0, s.a1) : std::min(s.b0, s.b1); };
        const auto hi = [&](const Stroke& s) { return axis == 0 ? std::max(s.a0, s.a1) : std::max(s.b0, s.b1); };
        std::vector<Stroke> sorted = cuts;
        std::sort(sorted.begin(), sorted.end(), [&](const Stroke& x, const Stroke& y) { return lo(x) < lo(y); });
        std::vector<std::vector<Stroke>> runs;
        double end = -1e18;
        for (const Stroke& s : sorted) {
            const double gap = lo(s) - end;
            if (runs.empty() || (gap > 40 && gap < 2000))
                runs.emplace_back();
            runs.back().push_back(s);
            end = std::max(end, hi(s));
        }
        if (runs.size() != expected)
            continue;
        std::vector<CutPiece> out;
        for (const auto& run : runs) {
            double minA = 1e18, maxA = -1e18, minB = 1e18, maxB = -1e18, length = 0;
            for (const Stroke& s : run) {
                minA = std::min({minA, s.a0, s.a1});
                maxA = std::max({maxA, s.a0, s.a1});
                minB = std::min({minB, s.b0, s.b1});
                maxB = std::max({maxB, s.b0, s.b1});
                length += std::hypot(s.a1 - s.a0, s.b1 - s.b0);
            }
            out.push_back({maxA - minA, maxB - minB, length});
        }
        return out;
    }
    return {};
}

TEST_P(TileCut, EveryTileIsCutAsComputedByHand)
{
    const TileCutParam& p = GetParam();
    std::string config = readFile(settings() / "config.xml");
    const std::string overlap = std::to_string(p.size.overlap);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"SegmSizeX", "500"}, {"SegmSizeY", "400"}, {"TileOverlapX", overlap}, {"TileOverlapY", overlap},
             {"MaxWeedFrameDistance", "0"}, {"PathOverlap", "0"}, {"SortXY", p.sortX ? "1" : "0"},
             {"UseMountingFrame", p.size.mounting > 0 ? "1" : "0"},
             {"MountingFrameDistance", std::to_string(p.size.mounting)}})
        setKey(config, key, value);
    writeFile(settings() / "config.xml", config);
    std::ostringstream length;
    length << p.size.length;
    const std::string w = p.size.standing ? "100" : length.str();
    const std::string h = p.size.standing ? length.str() : "100";
    const fs::path design = path("rectangle.svg");
    writeFile(design, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "mm\" height=\"" + h + "mm\" "
                      "viewBox=\"0 0 " + w + " " + h + "\"><rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h
                      + "\" fill=\"none\" stroke=\"black\"/></svg>");
    const std::string out = path("tiles.plt").string();
    std::vector<std::string> args = {"--rotate90", p.rotate90 ? "1" : "0", "--plot-file", out,
                                     settings().string(), design.string()};
    if (p.upward)
        args.insert(args.begin(), "--view-upward");
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string stream = readFile(out);

    // Per tile: {length, height} in either order (the turns exchange the
    // axes), and the cut length: both long sides plus the design's ends,
    // and the mounting frame around them.
    constexpr double unit = 40, height = 100 * unit;
    const double frame = 2 * p.size.mounting * unit;
    const double end = p.size.length;
    const std::vector<double>& inner = p.upward ? p.size.upwardBorders : p.size.borders;
    std::vector<double> borders = {0};
    borders.insert(borders.end(), inner.begin(), inner.end());
    borders.push_back(end);
    std::vector<std::array<double, 3>> expected;
    for (std::size_t i = 0; i + 1 < borders.size(); ++i) {
        const double lo = i == 0 ? 0 : std::max(0.0, borders[i] - p.size.overlap);
        const double hi = i + 2 == borders.size() ? end : std::min(end, borders[i + 1] + p.size.overlap);
        const int ends = (lo == 0 ? 1 : 0) + (hi == end ? 1 : 0);
        const double l = (hi - lo) * unit;
        const double around = frame > 0 ? 2 * (l + frame) + 2 * (height + frame) : 0;
        expected.push_back({std::min(l, height) + frame, std::max(l, height) + frame, 2 * l + ends * height + around});
    }
    // The job starts at the cutter's origin: no media is lost before it.
    const std::vector<Stroke> cuts = strokes(stream);
    ASSERT_FALSE(cuts.empty()) << stream;
    double minA = 1e18, minB = 1e18;
    for (const Stroke& c : cuts) {
        minA = std::min({minA, c.a0, c.a1});
        minB = std::min({minB, c.b0, c.b1});
    }
    EXPECT_NEAR(minA, 0, 1) << stream;
    EXPECT_NEAR(minB, 0, 1) << stream;
    std::vector<std::array<double, 3>> actual;
    for (const CutPiece& piece : pieces(cuts, expected.size()))
        actual.push_back({std::min(piece.alongA, piece.alongB), std::max(piece.alongA, piece.alongB), piece.length});
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    ASSERT_EQ(actual.size(), expected.size()) << "tiles apart on the media\n" << stream;
    // A mounting frame runs around the tile's range, which at the design's
    // ends is the image range: 0.01 mm outside the outlines on each side,
    // a unit more of frame along each side.
    const double lengthTolerance = frame > 0 ? 6 : 2;
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(actual[i][k], expected[i][k], k == 2 ? lengthTolerance : 2)
                << "tile " << i << ", " << (k == 2 ? "cut length" : "extent") << "\n" << stream;
}

const TileCutCase kTileCuts[] = {
    // name, long side, standing, overlap, mounting frame, borders as drawn, viewed upward
    {"OneTile", 160, false, 10, 0, {}, {}},
    {"OneWholeSegment", 500, false, 0, 0, {}, {400}},
    {"OneWholeSegmentWithOverlap", 500, false, 10, 0, {}, {380}},
    {"TwoWholeSteps", 1000, false, 0, 0, {500}, {400, 800}},
    {"JustPastTwoSteps", 1000.5, false, 0, 0, {500, 1000}, {400, 800}},
    {"TwoWholeStepsWithOverlap", 960, false, 10, 0, {480}, {380, 760}},
    {"JustPastTwoStepsWithOverlap", 960.5, false, 10, 0, {480, 960}, {380, 760}},
    {"ThreeWholeStepsWithOverlap", 1440, false, 10, 0, {480, 960}, {380, 760, 1140}},
    {"StandingOneWholeSegment", 400, true, 10, 0, {}, {}},
    {"StandingTwoWholeStepsWithOverlap", 760, true, 10, 0, {380}, {480}},
    // The mounting frame (5 mm) takes its room before the overlap is decided.
    {"OneSegmentWithMountingFrame", 500, false, 10, 5, {470}, {370}},
    {"TwoSegmentsWithMountingFrame", 1000, false, 10, 5, {470, 940}, {370, 740}},
    {"WithinTheMountingFrames", 490, false, 10, 5, {}, {370}},
    {"StandingOneSegmentWithMountingFrame", 400, true, 10, 5, {370}, {}},
    {"StandingTwoSegmentsWithMountingFrame", 800, true, 10, 5, {370, 740}, {470}},
    {"StandingSixHundredWithMountingFrame", 600, true, 10, 5, {370}, {470}},
};

std::vector<TileCutParam> tileCutParams()
{
    std::vector<TileCutParam> out;
    for (const TileCutCase& size : kTileCuts)
        for (const bool upward : {false, true})
            for (const bool rotate90 : {false, true})
                for (const bool sortX : {false, true})
                    out.push_back({size, upward, rotate90, sortX});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Sizes, TileCut, ::testing::ValuesIn(tileCutParams()), [](const auto& info) {
    const TileCutParam& p = info.param;
    return std::string(p.size.name) + (p.upward ? "_Upward" : "_Normal") + (p.rotate90 ? "_Rotate90" : "")
           + (p.sortX ? "_SortX" : "_SortY");
});

TEST_F(CutTool, TcpCutterReceivesTheBytesOfThePlotFile)
{
    const std::string stream = cutToFile();
    ASSERT_FALSE(stream.empty());
    FakeTcpCutter cutter;
    const ToolRun r = run({"--tcp", "127.0.0.1:" + std::to_string(cutter.port()), settings().string(), design()});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(cutter.waitForBytes(stream.size()));
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received(), stream);
}

TEST_F(CutTool, FailuresEndWithAMessageAndANonZeroStatus)
{
    writeFile(path("broken/config.xml"), "<Config><Manufacturer>");
    fs::create_directories(path("empty"));
    // No cutter chosen (a first start), and a maker no definition has: such
    // a cut used to send bare numbers and report the moves as sent.
    std::string config = readFile(settings() / "config.xml");
    const std::string maker = "<Manufacturer>Generic HP-GL</Manufacturer>";
    std::string none = config, unknown = config;
    none.replace(none.find(maker), maker.size(), "<Manufacturer></Manufacturer>");
    unknown.replace(unknown.find(maker), maker.size(), "<Manufacturer>Nobody Ltd</Manufacturer>");
    writeFile(path("nocutter/config.xml"), none);
    writeFile(path("unknown/config.xml"), unknown);
    std::uint16_t closedPort = 0;
    {
        FakeTcpCutter gone;
        closedPort = gone.port();
    }
    const std::string set = settings().string();
    const std::string out = path("out.plt").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message; // part of stderr
    };
    const std::vector<Case> cases = {
        {"missing design", {"--plot-file", out, set, path("none.svg").string()}, 1, "none.svg does not exist"},
        {"design of no known kind", {"--plot-file", out, set, fixture("cut/settings/config.xml").string()}, 1,
         "was not opened"},
        {"missing settings folder", {"--plot-file", out, path("nowhere").string(), design()}, 1,
         "does not exist or is not a folder"},
        {"settings without config.xml", {"--plot-file", out, path("empty").string(), design()}, 1,
         "holds no config.xml"},
        {"unreadable config.xml", {"--plot-file", out, path("broken").string(), design()}, 1,
         "cannot be read as a settings file"},
        {"configured plot file without a name", {set, design()}, 1, "--plot-file FILE"},
        {"plot file in a missing folder", {"--plot-file", path("no/out.plt").string(), set, design()}, 1,
         "Error: Can't open port"},
        {"TCP cutter not listening", {"--tcp", "127.0.0.1:" + std::to_string(closedPort), set, design()}, 1,
         "Error: Can't open port"},
        {"no cutter chosen", {"--plot-file", out, path("nocutter").string(), design()}, 1, "No cutter is chosen"},
        {"maker without a definition", {"--plot-file", out, path("unknown").string(), design()}, 1,
         "no driver definition for the cutter maker \"Nobody Ltd\""},
        {"no design named", {set}, 2, "expected SETTINGS_FOLDER and DESIGN"},
        {"bad rotate90", {"--rotate90", "2", set, design()}, 2, "--rotate90 wants 0 or 1"},
        {"bad TCP port", {"--tcp", "127.0.0.1:99999", set, design()}, 2, "HOST:PORT"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    // The settings folder is only read.
    EXPECT_EQ(readFile(path("broken/config.xml")), "<Config><Manufacturer>");
    EXPECT_EQ(std::distance(fs::directory_iterator(settings()), fs::directory_iterator()), 1);
}

// config.xml with key set to value (replaced where it stands, else added).
std::string withKey(std::string config, const std::string& key, const std::string& value)
{
    const std::string open = "<" + key + ">";
    const std::size_t at = config.find(open);
    if (at == std::string::npos)
        return config.insert(config.find("</Config>"), open + value + "</" + key + ">");
    const std::size_t from = at + open.size();
    return config.replace(from, config.find('<', from) - from, value);
}

// Values no cutter can take, from the settings, a tool preset or the design,
// are refused with a message before anything is written. A blade offset of
// 1e308 mm used to send moves of 4e18 units, a segment without room an empty
// job reported as sent, and a lap count of 2^31 - 1 a cut without end.
TEST_F(CutTool, ValuesNoCutterTakesAreRefusedBeforeAnythingIsSent)
{
    const std::string config = readFile(settings() / "config.xml");
    const std::string rectangle = readFile(fixture("cut/rectangle_attributes.tvpro2"));
    writeFile(path("laps.tvpro2"), std::regex_replace(rectangle, std::regex("attrib_numlaps=\"1\""),
                                                      "attrib_numlaps=\"2147483647\""));
    struct Case {
        const char* name;
        std::string config;
        std::string toolPresets; // tool_presets.xml; none when empty
        std::string design;
        const char* message; // part of stderr
    };
    const std::vector<Case> cases = {
        {"blade offset", withKey(config, "KnifeCompValue", "1e308"), "", design(),
         "blade offset of 1e+308 mm lies outside 0 to 5 mm"},
        {"negative blade offset", withKey(config, "KnifeCompValue", "-0.5"), "", design(),
         "blade offset of -0.5 mm lies outside"},
        {"blade offset of the path's tool preset", config,
         "<?xml version=\"1.0\"?>\n<presets><preset name=\"Knife\"><KnifeCompValue>1e308</KnifeCompValue>"
         "</preset></presets>\n",
         fixture("cut/rectangle_attributes.tvpro2").string(), "tool preset \"Knife\" has a blade offset of 1e+308 mm"},
        // A size of 0 is no size at all and falls back to the default where
        // it is read; 5 mm is a size, but 10 mm overlaps leave no room.
        {"segment without room", withKey(withKey(config, "SegmSizeX", "5"), "TileOverlapX", "10"), "", design(),
         "The segment size leaves no room for a tile"},
        {"lap count of the design", config, "", path("laps.tvpro2").string(),
         "\"attrib_numlaps\" of <Path> is 2147483647, not a number of laps from 0 to 100"},
    };
    const std::string out = path("out.plt").string();
    for (const Case& c : cases) {
        fs::remove_all(path("refused"));
        fs::remove(out);
        writeFile(path("refused/config.xml"), c.config);
        if (!c.toolPresets.empty())
            writeFile(path("refused/tool_presets.xml"), c.toolPresets);
        const ToolRun r = run({"--plot-file", out, path("refused").string(), c.design});
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
}

// A lap count beyond what the dialogs offer is cut a hundred times.
TEST_F(CutTool, LapCountBeyondAHundredCutsAHundredLaps)
{
    const std::string config = readFile(settings() / "config.xml");
    std::vector<std::string> streams;
    for (const char* laps : {"1", "100", "2147483647"}) {
        writeFile(settings() / "config.xml", withKey(config, "NumLaps", laps));
        streams.push_back(cutToFile());
    }
    auto cuts = [](const std::string& stream) {
        std::size_t n = 0;
        for (std::size_t at = stream.find("PD"); at != std::string::npos; at = stream.find("PD", at + 2))
            ++n;
        return n;
    };
    // Ten cuts a lap, and the over-cut once.
    EXPECT_GT(cuts(streams[1]), 80 * cuts(streams[0]));
    EXPECT_EQ(streams[2], streams[1]);
}

// --- cut by colour -------------------------------------------------------------------------------

// `squares` squares of 10 mm, 15 mm apart in rows of 20, each stroked in a
// colour of its own.
std::string colourSquares(int squares)
{
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"" << (squares / 20 + 1) * 15
        << "mm\" viewBox=\"0 0 300 " << (squares / 20 + 1) * 15 << "\">\n";
    for (int i = 0; i < squares; ++i)
        svg << "<rect x=\"" << i % 20 * 15 << "\" y=\"" << i / 20 * 15
            << "\" width=\"10\" height=\"10\" fill=\"none\" stroke=\"rgb(" << i % 256 << "," << i / 256 * 60 + 1
            << ",50)\"/>\n";
    svg << "</svg>\n";
    return svg.str();
}

// The extents of the pieces a stream cuts: each run of cuts with the pen-up
// before it, in the stream's units.
std::vector<Extent> piecesCut(const std::string& stream)
{
    static const std::regex command("(P[UD])(-?\\d+),(-?\\d+)");
    std::vector<Extent> pieces;
    Extent piece;
    bool cutting = false;
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), command); it != std::sregex_iterator(); ++it) {
        const long a = std::stol((*it)[2].str());
        const long b = std::stol((*it)[3].str());
        if ((*it)[1] == "PU") {
            if (cutting)
                pieces.push_back(piece);
            cutting = false;
            piece = Extent();
        } else {
            cutting = true;
        }
        piece.minA = std::min(piece.minA, a);
        piece.maxA = std::max(piece.maxA, a);
        piece.minB = std::min(piece.minB, b);
        piece.maxB = std::max(piece.maxB, b);
    }
    if (cutting)
        pieces.push_back(piece);
    return pieces;
}

// The pieces the stream cuts that are squares of 10 mm (40 units per mm).
int squaresCut(const std::string& stream)
{
    const std::vector<Extent> pieces = piecesCut(stream);
    return static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [](const Extent& piece) {
        return std::abs(piece.width() - 400) <= 2 && std::abs(piece.height() - 400) <= 2;
    }));
}

// Cut by colour cuts every colour: its table of colours held 256, and a
// design of 257 or 300 colours lost its last square or 44 of them while the
// job ended as if complete (the plain cut sent them all). A design of more
// colours than a run holds tiles is refused before anything is sent.
TEST_F(CutTool, CutByColourCutsEveryColour)
{
    writeFile(settings() / "config.xml", withKey(readFile(settings() / "config.xml"), "PathOverlap", "0"));
    const std::string out = path("colours.plt").string();
    for (const int colours : {3, 256, 257, 300}) {
        SCOPED_TRACE(colours);
        const fs::path design = path("colours" + std::to_string(colours) + ".svg");
        writeFile(design, colourSquares(colours));
        for (const bool byColour : {false, true}) {
            std::vector<std::string> args = {"--plot-file", out, settings().string(), design.string()};
            if (byColour)
                args.insert(args.begin(), "--by-colour");
            const ToolRun r = run(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(squaresCut(readFile(out)), colours) << (byColour ? "by colour" : "plain");
        }
    }
    fs::remove(out);
    writeFile(path("colours1024.svg"), colourSquares(1024));
    const ToolRun r = run({"--by-colour", "--plot-file", out, settings().string(), path("colours1024.svg").string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("at most 1023"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    // Plainly cut, the same design is sent whole.
    const ToolRun plain = run({"--plot-file", out, settings().string(), path("colours1024.svg").string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(squaresCut(readFile(out)), 1024);
}

// --- inner objects first -------------------------------------------------------------------------

// The squares of nested_squares.svg in the order the stream cuts them: "A"
// the 100 mm square, "B" the 10 mm one inside it, "C" the 20 mm one apart
// (each known by its size: 40 units per mm).
std::string squareOrder(const std::string& stream)
{
    std::string order;
    for (const Extent& piece : piecesCut(stream)) {
        const long size = std::max(piece.width(), piece.height());
        const char square = size > 3000 ? 'A' : size > 600 ? 'C' : 'B';
        if (order.empty() || order.back() != square)
            order += square;
    }
    return order;
}

struct NestedOrderCase {
    const char* name;
    bool byX, backwards, rotate90, upward;
    const char* expected; // squares in cutting order
};
void PrintTo(const NestedOrderCase& c, std::ostream* os) { *os << c.name; }

class CutToolNestedOrder : public CutTool, public ::testing::WithParamInterface<NestedOrderCase> {};

// With inner objects first the 10 mm square is cut before the 100 mm square
// around it, whichever way the job turns the design, and the square apart
// keeps its place by position: the larger coordinate first along the
// sorting axis (backwards the smaller), compared on the side the cut
// reaches last. By hand, with the design's box 150 x 100 mm, the job frame
// is (x, 100 - y) as drawn, (x, y) with Rotate90, (y, x - 150) turned
// upward and (y, -x) turned upward with Rotate90. The outer square used to
// be cut first in six of the eight turns and axes without SortBackwards:
// the order compared the corners of the ranges' maxima, which lead the way
// only where the job frame flips the axis.
TEST_P(CutToolNestedOrder, InnerSquareBeforeTheSquareAroundIt)
{
    const NestedOrderCase& c = GetParam();
    std::string config = readFile(settings() / "config.xml");
    config = withKey(config, "SortXY", c.byX ? "1" : "0");
    config = withKey(config, "SortBackwards", c.backwards ? "1" : "0");
    writeFile(settings() / "config.xml", config);
    const std::string out = path("nested.plt").string();
    std::vector<std::string> args = {"--rotate90", c.rotate90 ? "1" : "0", "--plot-file", out, settings().string(),
                                     fixture("cut/nested_squares.svg").string()};
    if (c.upward)
        args.insert(args.begin(), "--view-upward");
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string stream = readFile(out);
    EXPECT_EQ(squareOrder(stream), c.expected) << stream;
}

INSTANTIATE_TEST_SUITE_P(
    Turns, CutToolNestedOrder,
    ::testing::Values(NestedOrderCase{"ByXAsDrawn", true, false, false, false, "CBA"},
                      NestedOrderCase{"ByYAsDrawn", false, false, false, false, "CBA"},
                      NestedOrderCase{"ByXRotate90", true, false, true, false, "CBA"},
                      NestedOrderCase{"ByYRotate90", false, false, true, false, "BCA"},
                      NestedOrderCase{"ByXUpward", true, false, false, true, "BCA"},
                      NestedOrderCase{"ByYUpward", false, false, false, true, "CBA"},
                      NestedOrderCase{"ByXUpwardRotate90", true, false, true, true, "BCA"},
                      NestedOrderCase{"ByYUpwardRotate90", false, false, true, true, "BAC"},
                      NestedOrderCase{"BackwardsByXAsDrawn", true, true, false, false, "BAC"},
                      NestedOrderCase{"BackwardsByYAsDrawn", false, true, false, false, "BCA"},
                      NestedOrderCase{"BackwardsByXRotate90", true, true, true, false, "BAC"},
                      NestedOrderCase{"BackwardsByYRotate90", false, true, true, false, "CBA"},
                      NestedOrderCase{"BackwardsByXUpward", true, true, false, true, "CBA"},
                      NestedOrderCase{"BackwardsByYUpward", false, true, false, true, "BAC"},
                      NestedOrderCase{"BackwardsByXUpwardRotate90", true, true, true, true, "CBA"},
                      NestedOrderCase{"BackwardsByYUpwardRotate90", false, true, true, true, "CBA"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CutTool, HelpNamesEveryOption)
{
    const ToolRun r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--plot-file", "--tcp", "--view-upward", "--rotate90", "--by-colour"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// --- other programs' files, cut -------------------------------------------------

// One drawing written by each producer, once per text and image (made by
// tests/fixtures/import/producers/make.sh): two filled squares that frame a
// text and an image. Whatever the reader loses after the text or the image,
// or a scale it drops on the way, changes the size of the cut, which must be
// the size of Ghostscript's bounding box of the same file. Texts holding
// "BDC" used to move a PDF's page start into the text (the first square was
// lost, with Ghostscript's files also the page's scale: ten times too large),
// and image data with a line that begins "EI(" ended the image there (the
// rest of the data was read as code and the second square was lost).
struct Producer {
    const char* name;
    const char* extension;
    bool text = true; // its text stays text (cairo's EPS holds it as outlines)
};
using ProducerCase = std::tuple<Producer, const char*, const char*>; // producer, text, image

// What the user is told of a file whose text was left out.
const char* const kTextLeftOut = "was left out";

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class CutToolFiles : public CutTool {
protected:
    // The fixture import/producers/<name>.gz, unpacked into the test's folder.
    fs::path producerFile(const std::string& name)
    {
        const fs::path file = path(name);
        if (!fs::exists(file)) {
            EXPECT_EQ(std::system(("gzip -dc '" + fixture("import/producers/" + name + ".gz").string() + "' >'"
                                   + file.string() + "'")
                                      .c_str()),
                      0);
        }
        return file;
    }

    // Runs the tool with a PATH that holds no Ghostscript.
    ToolRun runWithoutGhostscript(const std::vector<std::string>& args)
    {
        fs::create_directories(path("no-gs"));
        const char* const oldPath = std::getenv("PATH");
        const std::string saved = oldPath ? oldPath : "";
        setenv("PATH", path("no-gs").c_str(), 1);
        const ToolRun r = run(args);
        setenv("PATH", saved.c_str(), 1);
        return r;
    }

    // Cuts the fixture import/producers/<name>.gz through the tool and
    // compares the size of the cut with Ghostscript's box of the file's
    // drawing without its text (of its first page, or with allPages of
    // every page) within tolerance device units. The user is told once that
    // the text was left out when text is set, and never otherwise; with
    // withoutGhostscript the tool runs with no Ghostscript on its PATH.
    void expectCutAtGhostscriptsSize(const std::string& name, bool allPages = false, double tolerance = 8,
                                     bool text = false, bool withoutGhostscript = false)
    {
        if (std::system("command -v gs >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "Ghostscript is not installed";
        const fs::path file = producerFile(name);
        double box[4];
        ASSERT_TRUE(ghostscriptBox(file, box, allPages, true)) << name;
        const std::string out = path("out.plt").string();
        const std::vector<std::string> args{"--plot-file", out, settings().string(), file.string()};
        const ToolRun r = withoutGhostscript ? runWithoutGhostscript(args) : run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(occurrences(r.err, kTextLeftOut), text ? 1u : 0u) << name << ": " << r.err;
        const Extent e = cutExtent(readFile(out));
        // 40 units per mm; the cutter's axes may be turned, so the sides are
        // compared sorted.
        const double unitsPerPoint = 40 * 25.4 / 72;
        const double gsSides[2] = {(box[2] - box[0]) * unitsPerPoint, (box[3] - box[1]) * unitsPerPoint};
        const double cutSides[2] = {static_cast<double>(e.width()), static_cast<double>(e.height())};
        EXPECT_NEAR(std::min(cutSides[0], cutSides[1]), std::min(gsSides[0], gsSides[1]), tolerance) << name;
        EXPECT_NEAR(std::max(cutSides[0], cutSides[1]), std::max(gsSides[0], gsSides[1]), tolerance) << name;
    }
};

class CutToolProducers : public CutToolFiles, public ::testing::WithParamInterface<ProducerCase> {};

TEST_P(CutToolProducers, EveryShapeIsCutAtGhostscriptsSize)
{
    const auto& [producer, text, image] = GetParam();
    // A text the file shows between the squares is left out, and told.
    expectCutAtGhostscriptsSize(std::string(producer.name) + '_' + text + '_' + image + '.' + producer.extension, false,
                                8, producer.text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CutToolProducers,
    ::testing::Combine(::testing::Values(Producer{"eps2write", "eps"}, Producer{"ps2write", "ps"},
                                         Producer{"pdfwrite", "pdf"}, Producer{"pdfwrite-plain", "pdf"},
                                         Producer{"cairo", "pdf"}, Producer{"cairo", "eps", false},
                                         Producer{"pstoedit", "ps"}, Producer{"pstoedit", "pdf"}),
                       ::testing::Values("plain", "bdc", "ei", "dsc"), ::testing::Values("none", "ei_lines")),
    [](const auto& info) {
        const Producer& p = std::get<0>(info.param);
        std::string n = std::string(p.name) + '_' + p.extension + '_' + std::get<1>(info.param) + '_'
                        + std::get<2>(info.param);
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// SVG drawings, cut at rsvg's size: rsvg's own EPS of the file (at the
// reader's 90 dpi) measured by Ghostscript, as the PostScript road cuts the
// same drawing. Open paths with a fill, written each way drawing programs
// write them, next to a 20 mm square: the open path lost its fill to the
// open-path rule and was neither shown nor cut (a 20 mm cut), while the
// design kept its size. The clip-art's flag and green are such paths. A
// line, an open path there and back and a polygon closed on one line,
// with the default fill and no stroke, enclose no area and paint nothing:
// each was cut there and back, a 70 mm cut. Stroked, the line is cut, also where
// its style gives a fill first (the reader then keeps the fill's colour).
class CutToolSvg : public CutTool, public ::testing::WithParamInterface<const char*> {};

TEST_P(CutToolSvg, EveryShapeIsCutAtRsvgsSize)
{
    if (std::system("command -v gs >/dev/null 2>&1 && command -v rsvg-convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Ghostscript or rsvg-convert is not installed";
    const fs::path svg = fixture(std::string("import/svg/open_fill/") + GetParam());
    const fs::path eps = path("rsvg.eps");
    ASSERT_EQ(std::system(("rsvg-convert --dpi-x 90 --dpi-y 90 -f eps -o '" + eps.string() + "' '" + svg.string() + "'")
                              .c_str()),
              0);
    double box[4];
    ASSERT_TRUE(ghostscriptBox(eps, box));
    const std::string out = path("out.plt").string();
    const ToolRun r = run({"--plot-file", out, settings().string(), svg.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Extent e = cutExtent(readFile(out));
    const double unitsPerPoint = 40 * 25.4 / 72;
    const double rsvgSides[2] = {(box[2] - box[0]) * unitsPerPoint, (box[3] - box[1]) * unitsPerPoint};
    const double cutSides[2] = {static_cast<double>(e.width()), static_cast<double>(e.height())};
    // Strokes of at most 0.05 mm: rsvg's box holds half of one on each side.
    EXPECT_NEAR(std::min(cutSides[0], cutSides[1]), std::min(rsvgSides[0], rsvgSides[1]), 8) << GetParam();
    EXPECT_NEAR(std::max(cutSides[0], cutSides[1]), std::max(rsvgSides[0], rsvgSides[1]), 8) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(OpenFilledPaths, CutToolSvg,
                         ::testing::Values("fill_alone.svg", "fill_in_style.svg", "fill_and_stroke_attributes.svg",
                                           "fill_and_stroke_in_style.svg", "inkscape_resaved.svg", "golf_flag.svg",
                                           "line_without_stroke.svg", "line_with_stroke.svg"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });
// Forms the producers write every day (made by
// tests/fixtures/import/producers/make_marked.sh), one file per producer and
// kind. A PDF's marked content used to decide what was read: LibreOffice's
// "/Figure<</MCID 0>>BDC" (no blank before BDC) stopped the reading after
// the first shape, cairo's "/Span << /ActualText ... >> BDC" round a letter
// left nothing, and Ghostscript's BDC pdfmarks lost the page's scale and
// first shape (the rest ten times too large) and what followed the last EMC.
// LibreOffice's page clip "re W* n" was cut as a rectangle the size of the
// page. The bytes of "%%BeginData:" and "%%BeginBinary:" blocks, and a DOS
// EPS's preview before its PostScript, were read as code (an unclosed "("
// took the rest of the page).
//
// Plain PostScript, as pstoedit's examples write it: circles drawn with arc
// and arcn read nothing (eofill), a stroked triangle ended with closepath
// lost its last side (closepathtest), and a square turned with rotate was
// cut upright (written_rotate). A form that a PDF page places
// (pdfwrite_form) was read where its own coordinates lie, at its own size.
// Stroked files are compared within their line widths, which Ghostscript's
// box holds.
//
// Text is not drawn: the shapes beside it are cut where they lie and the
// user is told once that the text was left out (the box compared is
// Ghostscript's without the text). A file with text used to be drawn by
// Ghostscript on its default page: Inkscape's A4-landscape sign lost two of
// its three shapes past the page's edge, a contour in a spot colour that
// the header names came in black, and LibreOffice's page or slide
// rectangle was cut round the drawing (Impress's empty footer fields are
// text). A show that never runs (cairo's level-1 guard, eps2write's
// prolog) counted as text, and without Ghostscript such files were
// refused.
struct ProducerFile {
    ProducerFile(const char* f, double t = 8) : file(f), tolerance(t) {}
    // The file shows text beside its shapes.
    ProducerFile& withText()
    {
        text = true;
        return *this;
    }
    // Read with no Ghostscript on the PATH.
    ProducerFile& withoutGhostscript()
    {
        alone = true;
        return *this;
    }
    const char* file;
    double tolerance; // device units
    bool text = false;
    bool alone = false;
};
void PrintTo(const ProducerFile& p, std::ostream* os) { *os << p.file; }

class CutToolProducerFiles : public CutToolFiles, public ::testing::WithParamInterface<ProducerFile> {};

TEST_P(CutToolProducerFiles, EveryShapeIsCutAtGhostscriptsSize)
{
    const ProducerFile& p = GetParam();
    expectCutAtGhostscriptsSize(p.file, false, p.tolerance, p.text, p.alone);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CutToolProducerFiles,
    // Writer's page shows its paragraph's blanks with Tj, told as any text.
    ::testing::Values(ProducerFile("libreoffice-writer_untagged.pdf").withText(),
                      ProducerFile("libreoffice-writer_tagged.pdf").withText(),
                      ProducerFile("libreoffice-writer_untagged-objstm.pdf").withText(),
                      ProducerFile("libreoffice-writer_tagged-objstm.pdf").withText(),
                      ProducerFile("cairo_combining_accents.pdf").withText(),
                      ProducerFile("cairo_missing_glyphs.pdf").withText(), "pdfwrite_pdfmark.pdf",
                      "pdfwrite-plain_pdfmark.pdf", "pdfwrite_pdfmark-objstm.pdf", "pdfwrite-plain_pdfmark-objstm.pdf",
                      "eps-data_begindata_binary_bytes.eps", "eps-data_begindata_hex_lines.eps",
                      "eps-data_begindata_binary_lines.eps", "eps-data_beginbinary.eps", "eps-dos_preview_first.eps",
                      "pstoedit-example_eofill.ps",
                      ProducerFile("pstoedit-example_closepathtest.ps", 25), "written_rotate.ps",
                      "pdfwrite_form.pdf", ProducerFile("inkscape_word_past_a4.eps").withText(),
                      ProducerFile("cairo_shapes.ps").withoutGhostscript(),
                      ProducerFile("eps2write_shapes.eps").withoutGhostscript(),
                      ProducerFile("written_cutcontour_word.eps", 18).withText(),
                      ProducerFile("libreoffice-draw_text.pdf").withText(),
                      ProducerFile("libreoffice-impress_slide.pdf").withText(),
                      // Its prolog holds the font as ASCII85 data, which was
                      // read as code and hid the names that show the text.
                      ProducerFile("pdf2ps_writer_untagged.ps").withText()),
    [](const auto& info) {
        std::string n = info.param.file;
        std::replace_if(n.begin(), n.end(), [](char c) { return c == '-' || c == '.'; }, '_');
        return n;
    });

// pstoedit's example "twopages.ps" draws its first page through a procedure
// called later and computes every coordinate of its second page with names
// and arithmetic, which the reader passes over: it opened as a design of
// the procedure's unpainted lines, with nothing to cut. Ghostscript draws
// such a file for the reader; both pages are cut where they lie, as the
// pages of any PostScript file are, and its text is left out.
TEST_F(CutToolFiles, PostScriptThatDrawsThroughProceduresIsCutAsGhostscriptDrawsIt)
{
    // Its top and bottom edges are lines 1 pt wide: Ghostscript's box holds
    // half of each width (14 units in all), the cut their middle.
    expectCutAtGhostscriptsSize("pstoedit-example_twopages.ps", true, 18, true);
}

// Without Ghostscript only a file that draws through procedures is refused,
// with the reason; a file with text is cut without it (pathtest: its lines
// and what it draws before calling its procedure), and one of text alone
// tells why nothing came in.
TEST_F(CutToolFiles, WithoutGhostscriptOnlyDrawingThroughProceduresIsRefused)
{
    writeFile(path("procedures.ps"), "/sq { moveto 100 0 rlineto 0 100 rlineto -100 0 rlineto closepath fill } def\n"
                                     "50 50 sq\nshowpage\n");
    const std::string procedures = "PostScript procedures, which only Ghostscript can run";
    struct Case {
        std::string name;
        int status;
        std::string told;
    };
    for (const Case& c : {Case{"procedures.ps", 1, procedures}, Case{"pstoedit-example_twopages.ps", 1, procedures},
                          Case{"pstoedit-example_pathtest.ps", 0, kTextLeftOut},
                          Case{"pstoedit-example_letters.ps", 1, kTextLeftOut},
                          Case{"pdfwrite_letters.pdf", 1, kTextLeftOut}}) {
        const fs::path file = c.name == "procedures.ps" ? path(c.name) : producerFile(c.name);
        const ToolRun r =
            runWithoutGhostscript({"--plot-file", path("out.plt").string(), settings().string(), file.string()});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(occurrences(r.err, c.told), 1u) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.find("no path to cut"), std::string::npos) << c.name << ": " << r.err;
    }
}

// A PDF whose forms place each other, ten times each, sixteen deep (7 KB
// that ask for 10^16 squares), was written out square by square up to the
// decoder's 64 MB cap and read until the reader's node bound ended it: 24 s,
// 1 GB and 1.2 million squares cut. The repeated placements are counted:
// the first squares are cut, each 5 pt, fewer than the placements, and the
// user learns that the rest was left out.
TEST_F(CutToolFiles, NestedFormsAreCutShortAndTheUserIsTold)
{
    const fs::path file = path("written_nested_forms.pdf");
    ASSERT_EQ(std::system(("gzip -dc '" + fixture("import/producers/written_nested_forms.pdf.gz").string() + "' >'"
                           + file.string() + "'")
                              .c_str()),
              0);
    const std::string out = path("out.plt").string();
    const ToolRun r = run({"--plot-file", out, settings().string(), file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("holds more than can be imported"), std::string::npos) << r.err;
    const std::vector<Extent> pieces = piecesCut(readFile(out));
    EXPECT_GT(pieces.size(), 1000u);
    EXPECT_LE(pieces.size(), 10000u) << "more squares than placements";
    const double side = 5 * 40 * 25.4 / 72;
    EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(),
                            [side](const Extent& p) {
                                return std::abs(p.width() - side) > 2 || std::abs(p.height() - side) > 2;
                            }),
              0);
}

// LibreOffice Draw paints a white rectangle the size of the page on every
// page, a background the user never gave it: it was cut round the page. The
// white rectangle the user drew is cut with the black one: two shapes, 80
// by 20 mm together (Ghostscript's box holds no white, so the size is
// known from the drawing).
TEST_F(CutToolFiles, LibreOfficeDrawsPageBackgroundIsNotCutButAWhiteShapeIs)
{
    const fs::path file = path("draw.pdf");
    ASSERT_EQ(std::system(("gzip -dc '" + fixture("import/producers/libreoffice-draw_page_background.pdf.gz").string()
                           + "' >'" + file.string() + "'")
                              .c_str()),
              0);
    const std::string out = path("out.plt").string();
    const ToolRun r = run({"--plot-file", out, settings().string(), file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string stream = readFile(out);
    const Extent e = cutExtent(stream);
    EXPECT_NEAR(std::max(e.width(), e.height()), 80 * 40, 4) << stream;
    EXPECT_NEAR(std::min(e.width(), e.height()), 20 * 40, 4) << stream;
    std::size_t shapes = 0;
    for (std::size_t at = stream.find(";PU"); at != std::string::npos; at = stream.find(";PU", at + 1))
        shapes += stream.compare(stream.find(';', at + 1), 3, ";PD") == 0;
    EXPECT_EQ(shapes, 2u) << stream;
}

} // namespace
} // namespace trv::test
