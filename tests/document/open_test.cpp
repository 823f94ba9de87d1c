// Opening designs: the dispatch by extension, the old format's size line,
// honest results, the import command (transfer file, newest file of the
// Import folder), the preparation after loading (a layer per colour, inner
// and combined paths) and its agreement with the pairwise rules.
#include "document/inner_paths.h"
#include "document/selection.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/document/native_test_support.h"

#include <cmath>
#include <random>

namespace trv::test {
namespace {

// Stands in for the importers: records each call and gives the document a
// design (by default one red 100 x 50 rectangle), or fails.
class RecordingReaders : public DesignReaders {
public:
    std::vector<std::string> calls;
    bool succeed = true;
    int transferResult = 1;
    std::function<void(tvList<cPath>&)> design = [](tvList<cPath>& paths) {
        addRectangle(paths, 0, 0, 100, 50, kRed);
    };

    bool readPostScript(cTrelvic& doc, const wxString& path, bool showProgress) override
    {
        return record(doc, "ps", path);
    }
    bool readPlotFile(cTrelvic& doc, const wxString& path, double unitsPerMM) override
    {
        return record(doc, unitsPerMM == 40.0 ? "plot" : "plot at another resolution", path);
    }
    int readSvg(cTrelvic& doc, const wxString& path) override { return record(doc, "svg", path) ? 1 : 0; }
    int readTransfer(cTrelvic& doc, const wxString& path) override
    {
        calls.push_back("vec " + std::string(wxFileName(path).GetFullName().utf8_str()));
        if (transferResult != 1)
            return transferResult;
        doc.clearDocument();
        design(doc.getImagePaths());
        doc.finishImport(false);
        doc.applyLayerRotation(false);
        return 1;
    }

private:
    bool record(cTrelvic& doc, const std::string& kind, const wxString& path)
    {
        calls.push_back(kind + " " + std::string(wxFileName(path).GetFullName().utf8_str()));
        if (!succeed)
            return false;
        doc.clearDocument();
        design(doc.getImagePaths());
        return true;
    }
};

class Open : public NativeTest {
protected:
    cTrelvic& openDoc()
    {
        cTrelvic& d = startedDoc();
        auto r = std::make_unique<RecordingReaders>();
        readers = r.get();
        d.setDesignReaders(std::move(r));
        return d;
    }

    std::filesystem::path importFolder() const { return userDir() / "Import"; }

    RecordingReaders* readers = nullptr;
};

// --- Dispatch ------------------------------------------------------------------------

struct DispatchCase {
    const char* file;
    const char* reader;
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.file; }

class OpenDispatch : public Open, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(OpenDispatch, ChoosesTheReaderByTheExtensionIgnoringCase)
{
    cTrelvic& d = openDoc();
    writeFile(path(GetParam().file), "%!PS\n");
    ASSERT_TRUE(d.openFile(wxPath(GetParam().file), true));
    ASSERT_EQ(readers->calls.size(), 1u);
    // The reader gets the name as passed.
    EXPECT_EQ(readers->calls[0], std::string(GetParam().reader) + " " + GetParam().file);
    EXPECT_EQ(d.getFileName(), wxPath(GetParam().file));
    EXPECT_EQ(d.getImagePaths().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenDispatch,
                         ::testing::Values(DispatchCase{"Design.TV", "ps"}, DispatchCase{"drawing.SVGZ", "svg"},
                                           DispatchCase{"logo.svg", "svg"}, DispatchCase{"cut.plt", "plot"},
                                           DispatchCase{"cut.HPGL", "plot"}, DispatchCase{"cut.dmpl", "plot"},
                                           DispatchCase{"cut.Dmp", "plot"}, DispatchCase{"handed.vec", "vec"},
                                           DispatchCase{"notes.txt", "ps"}, DispatchCase{"plan.dxf", "ps"},
                                           DispatchCase{"noextension", "ps"}, DispatchCase{"logo.eps", "ps"},
                                           DispatchCase{"logo.ai", "ps"}, DispatchCase{"logo.PDF", "ps"}),
                         [](const ::testing::TestParamInfo<DispatchCase>& info) {
                             std::string n = info.param.file;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

TEST_F(Open, NativeDocumentsAreReadByTheNativeReaderAlone)
{
    cTrelvic& d = openDoc();
    addRectangle(d.getImagePaths(), 0, 0, 10, 10, kBlue);
    d.finishImport(false);
    ASSERT_TRUE(d.writeDocument(wxPath("Sign.TVPRO2")));
    d.clearDocument();
    ASSERT_TRUE(d.openFile(wxPath("Sign.TVPRO2"), true));
    EXPECT_TRUE(readers->calls.empty());
    EXPECT_TRUE(d.getImagePaths().front().getFill() == kBlue);
}

TEST_F(Open, AMissingFileChangesNothing)
{
    cTrelvic& d = openDoc();
    d.setFileName("current.eps");
    EXPECT_FALSE(d.openFile(wxPath("missing.eps"), true));
    EXPECT_TRUE(readers->calls.empty());
    EXPECT_EQ(d.getFileName(), "current.eps");
}

// Regression: opening used to report success for every existing file, so
// callers added unreadable files to the recent list and went on as if a
// design had been loaded.
TEST_F(Open, AFailedReadIsReportedAndTheFileIsNotTakenAsTheDesign)
{
    cTrelvic& d = openDoc();
    d.setFileName("current.eps");
    readers->succeed = false;
    writeFile(path("broken.eps"), "garbage");
    EXPECT_FALSE(d.openFile(wxPath("broken.eps"), true));
    EXPECT_EQ(d.getFileName(), "current.eps");

    // Without importers only native documents open, and the user hears so.
    cTrelvic& bare = startedDoc();
    EXPECT_FALSE(bare.openFile(wxPath("broken.eps"), true));
    EXPECT_TRUE(told(cTrelvic::TEXT_OPEN_FAILED));
}

TEST_F(Open, TheOldFormatsSizeLineScalesTheDesign)
{
    cTrelvic& d = openDoc();
    writeFile(path("sized.tv"), "%!PS-Adobe\n%%Creator: x\n% bildsize:120,80\nnewpath\n");
    ASSERT_TRUE(d.openFile(wxPath("sized.tv"), false));
    EXPECT_NEAR(d.getImageSize().x, 120.0, 0.05);
    EXPECT_NEAR(d.getImageSize().y, 80.0, 0.05);

    writeFile(path("plain.tv"), "%!PS-Adobe\nnewpath\n");
    ASSERT_TRUE(d.openFile(wxPath("plain.tv"), false));
    EXPECT_NEAR(d.getImageSize().x, 100.0, 0.05);
    EXPECT_NEAR(d.getImageSize().y, 50.0, 0.05);

    writeFile(path("garbled.tv"), "bildsize:wide,high\n");
    ASSERT_TRUE(d.openFile(wxPath("garbled.tv"), false));
    EXPECT_NEAR(d.getImageSize().x, 100.0, 0.05);
}

// --- The import command ------------------------------------------------------------

TEST_F(Open, ImportTakesTheNewestFileOfTheImportFolder)
{
    cTrelvic& d = openDoc();
    EXPECT_TRUE(d.importDesign(false, false));
    EXPECT_TRUE(told(cTrelvic::TEXT_NO_IMPORT_FILE)); // empty folder
    EXPECT_TRUE(readers->calls.empty());

    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& [name, age] : {std::pair{"old.eps", 300}, {"newest.svg", 10}, {"middle.plt", 100}}) {
        writeFile(importFolder() / name, "x");
        std::filesystem::last_write_time(importFolder() / name, now - std::chrono::seconds(age));
    }
    EXPECT_EQ(cTrelvic::findNewestImportFile(wxString::FromUTF8(importFolder().string())), "newest.svg");
    messages.clear();
    EXPECT_TRUE(d.importDesign(false, false));
    ASSERT_EQ(readers->calls.size(), 1u);
    EXPECT_EQ(readers->calls[0], "svg newest.svg");
    EXPECT_TRUE(messages.empty());

    // With Ctrl the design goes to the drawing program: nothing opens.
    EXPECT_FALSE(d.importDesign(true, false));
    EXPECT_EQ(readers->calls.size(), 1u);
}

TEST_F(Open, ImportFlagEightTakesTheNewestFileOfTheFixedOpenFolder)
{
    std::string config = defaultConfig();
    config.replace(config.find("German"), 6, "English");
    config.replace(config.find("/srv/designs"), 12, (dir() / "designs").string());
    writeConfig(config);
    cTrelvic& d = openDoc();
    d.setImportFlag(IMPORT_NEWEST_FROM_OPEN_FOLDER);
    writeFile(dir() / "designs" / "fixed.eps", "x");
    writeFile(importFolder() / "ignored.eps", "x");
    EXPECT_TRUE(d.importDesign(false, false));
    ASSERT_EQ(readers->calls.size(), 1u);
    EXPECT_EQ(readers->calls[0], "ps fixed.eps");
}

TEST_F(Open, TheTransferFileIsOpenedAndDeletedBeforeTheImportFolderIsLookedAt)
{
    cTrelvic& d = openDoc();
    const std::filesystem::path transfer(cTrelvic::getTransferFilePath().utf8_string());
    writeFile(transfer, "vec");
    writeFile(importFolder() / "other.eps", "x");
    EXPECT_TRUE(d.importDesign(false, false));
    ASSERT_EQ(readers->calls.size(), 1u);
    EXPECT_EQ(readers->calls[0], "vec tvtransfer.vec");
    EXPECT_FALSE(std::filesystem::exists(transfer));
}

// Regression: a transfer file that did not read used to be deleted (the
// design lost) or, once the result was looked at, stood in the way of every
// later import.
TEST_F(Open, ATransferFileThatDoesNotReadIsKeptAsideAndTheUserTold)
{
    cTrelvic& d = openDoc();
    const std::filesystem::path transfer(cTrelvic::getTransferFilePath().utf8_string());
    writeFile(transfer, "damaged");
    writeFile(importFolder() / "next.eps", "x");
    readers->transferResult = 3;
    EXPECT_TRUE(d.importDesign(false, false));
    EXPECT_FALSE(std::filesystem::exists(transfer));
    EXPECT_EQ(readFile(transfer.string() + ".bad"), "damaged");
    EXPECT_TRUE(told(cTrelvic::TEXT_TRANSFER_KEPT_ASIDE));

    EXPECT_TRUE(d.importDesign(false, false));
    EXPECT_EQ(readers->calls.back(), "ps next.eps");
}

// --- Preparation after loading ---------------------------------------------------------

// The frame an opened design is measured and sized by (the sign-size
// dialog, the scale by measurement) is its outlines. It used to be the
// image range with the ranges' 0.01 mm margin: the sign size read 100.02
// for a 100 mm design, the scale by measurement offered 99.98 %, and
// taking the size from the frame scaled the design up by that margin.
TEST_F(Open, TheFrameOfAnOpenedDesignIsItsOutlines)
{
    cTrelvic& d = openDoc();
    writeFile(path("one.eps"), "x");
    ASSERT_TRUE(d.openFile(wxPath("one.eps"), false));
    const tvRange frame = d.getFrameRange();
    EXPECT_NEAR(frame.max.x - frame.min.x, 100, 1e-9);
    EXPECT_NEAR(frame.max.y - frame.min.y, 50, 1e-9);
    ASSERT_TRUE(d.setImageSizeFromFrameRange());
    const tvPoint size = d.getUnscaledImageSize(true);
    EXPECT_NEAR(size.x, 100, 1e-9);
    EXPECT_NEAR(size.y, 50, 1e-9);
}

TEST_F(Open, EveryColourGetsALayerAndNestedPathsOfOneColourAreInner)
{
    cTrelvic& d = openDoc();
    readers->design = [](tvList<cPath>& paths) {
        addRectangle(paths, 0, 0, 100, 100, kRed);   // red outline
        addRectangle(paths, 10, 10, 90, 90, kRed);   // hole: inner
        addRectangle(paths, 20, 20, 40, 40, kRed);   // inlay in the hole: not inner
        addRectangle(paths, 60, 60, 80, 80, kBlue);  // blue on the hole: no blue around it
        addRectangle(paths, 200, 0, 300, 50, kGreen);
        addRectangle(paths, 210, 10, 220, 20, kGreen); // inner
    };
    writeFile(path("three.eps"), "x");
    ASSERT_TRUE(d.openFile(wxPath("three.eps"), false));

    std::vector<bool> inner;
    for (const cPath& p : d.getImagePaths()) {
        inner.push_back(p.isStatus(PathInner));
        EXPECT_TRUE(p.isStatus(PathActive));
    }
    EXPECT_EQ(inner, (std::vector<bool>{false, true, false, false, false, true}));
    std::set<UInt256> ids;
    for (const _layer& l : d.getLayers())
        ids.insert(l.getID());
    EXPECT_EQ(ids, (std::set<UInt256>{1, 2, 4, 7}));
    EXPECT_TRUE(d.areAllColorsActive());
    // A path and another of its fill whose range holds it are combined.
    EXPECT_TRUE(d.getImagePaths().front().isStatus(PathCombined));
    EXPECT_TRUE(d.getImagePaths().back().isStatus(PathCombined));
}

// The sweep-based marking must give the bits of the pairwise rules. Random
// rectangles on a coarse grid (so that equal and touching edges are common),
// colours from a small palette, and a few paths never measured or with a
// broken range.
TEST_F(Open, CombinedPathsMatchThePairwiseRuleOnRandomDesigns)
{
    cTrelvic& d = startedDoc();
    const CMYK_color fills[] = {kRed, kBlue, CMYK_color()};
    const CMYK_color strokes[] = {kGreen, CMYK_color(), kRed};
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        auto coord = [&] { return static_cast<double>(rng() % 12); };
        d.getImagePaths().clear();
        const int count = 5 + static_cast<int>(rng() % 60);
        for (int i = 0; i < count; ++i) {
            d.getImagePaths().emplace_back();
            cPath& p = d.getImagePaths().back();
            p.setFill(fills[rng() % 3]);
            p.setStroke(strokes[rng() % 3]);
            const unsigned kind = rng() % 20;
            if (kind == 0)
                continue; // never measured: the empty range
            if (kind == 1) {
                p.setRange(tvRange(tvPoint(NAN, 0), tvPoint(1, 1)));
                continue;
            }
            if (kind <= 4 && i > 0) {
                // A copy laid on the range of an earlier path.
                auto earlier = d.getImagePaths().begin();
                std::advance(earlier, rng() % i);
                p.setRange(earlier->getRange());
                continue;
            }
            double x0 = coord(), x1 = coord(), y0 = coord(), y1 = coord();
            p.setRange(tvRange(tvPoint(std::min(x0, x1), std::min(y0, y1)), tvPoint(std::max(x0, x1), std::max(y0, y1))));
        }
        std::vector<bool> pairwise, swept;
        for (auto it = d.getImagePaths().begin(); it != d.getImagePaths().end(); ++it)
            d.markCombinedPath(it);
        for (cPath& p : d.getImagePaths()) {
            pairwise.push_back(p.isStatus(PathCombined));
            p.setStatus(0);
        }
        d.markCombinedPaths();
        for (const cPath& p : d.getImagePaths())
            swept.push_back(p.isStatus(PathCombined));
        ASSERT_EQ(swept, pairwise) << "seed " << seed;
    }
}

// An ellipse of four cubic arcs starting at 45 degrees (a scan through its
// middle meets curve interiors, not nodes).
void addEllipse(tvList<cPath>& paths, double cx, double cy, double rx, double ry, const CMYK_color& fill)
{
    paths.emplace_back();
    cPath& p = paths.back();
    const double k = 4.0 / 3.0 * std::tan(M_PI / 8.0);
    auto at = [&](double a) { return tvPoint(cx + rx * std::cos(a), cy + ry * std::sin(a)); };
    double a = M_PI / 4.0;
    p.moveToPoint(at(a));
    for (int i = 0; i < 4; ++i, a += M_PI / 2.0) {
        const double b = a + M_PI / 2.0;
        const tvPoint p0 = at(a), p3 = at(b);
        p.curveTo(p0.x - k * rx * std::sin(a), p0.y + k * ry * std::cos(a), p3.x + k * rx * std::sin(b),
                  p3.y - k * ry * std::cos(b), p3.x, p3.y);
    }
    p.setFill(fill);
    p.calculateRange();
}

// Shapes nested in boxes: each box holds a rectangle or an ellipse and up to
// three smaller boxes side by side inside it, centred on its middle line so
// that every scan line passes well inside the shapes it meets (a line that
// grazes an ellipse's top is a tangent, where no crossing count is sound).
// depths gets each shape's nesting depth.
void nest(tvList<cPath>& paths, std::vector<int>& depths, std::mt19937& rng, double x0, double x1, double cy,
          double height, int depth)
{
    if (rng() % 2)
        addRectangle(paths, x0, cy - height / 2, x1, cy + height / 2, kRed);
    else
        addEllipse(paths, (x0 + x1) / 2, cy, (x1 - x0) / 2, height / 2, kRed);
    depths.push_back(depth);
    if (depth == 4)
        return;
    // Inside an ellipse the inscribed box keeps children clear of the curve.
    const double ix0 = x0 + (x1 - x0) * 0.16, ix1 = x1 - (x1 - x0) * 0.16;
    const int children = static_cast<int>(rng() % 4);
    const double w = (ix1 - ix0) / std::max(children, 1);
    for (int i = 0; i < children; ++i)
        nest(paths, depths, rng, ix0 + i * w + w * 0.1, ix0 + (i + 1) * w - w * 0.1, cy,
             height * (0.4 + 0.05 * (rng() % 6)), depth + 1);
}

// The preparation the marking expects: colours, a layer, the image range,
// every path active.
void activateAll(cTrelvic& d)
{
    d.createColorList();
    d.getCurrentLayer();
    d.updateImageRange(false);
    for (cPath& p : d.getImagePaths())
        p.getStatus() |= PathActive;
}

// The scan-line rule: a horizontal count through each path's middle with
// the weed lines' crossing count, one path at a time.
std::vector<bool> scanLineInner(cTrelvic& d)
{
    std::vector<bool> scanned;
    cWeedlines& weed = *d.getWeedlines();
    for (cPath& p : d.getImagePaths()) {
        const double y = p.getRange().min.y + (p.getRange().max.y - p.getRange().min.y) / 2.0;
        weed.setSecondOption(true);
        weed.countCrossings(cWeedlines::Horizontal, y);
        weed.setSecondOption(false);
        scanned.push_back(!p.isStatus(PathParity));
    }
    return scanned;
}

TEST_F(Open, InnerPathsMatchTheScanLineRuleAndTheNestingDepth)
{
    cTrelvic& d = startedDoc();
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
        std::mt19937 rng(seed);
        d.clearDocument();
        std::vector<int> depths;
        // Rows of nests: nests of one row share their middle line, rows lie
        // apart.
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 3; ++i)
                nest(d.getImagePaths(), depths, rng, i * 400.0, i * 400.0 + 300.0 + (rng() % 50), row * 300.0 + 100.0,
                     150.0 + (rng() % 40), 0);
        activateAll(d);

        const std::vector<bool> scanned = scanLineInner(d);
        d.markInnerPaths(d.getImagePaths());
        std::vector<bool> swept, odd;
        for (const cPath& p : d.getImagePaths())
            swept.push_back(p.isStatus(PathInner));
        for (int depth : depths)
            odd.push_back(depth % 2 == 1);
        ASSERT_EQ(swept, scanned) << "seed " << seed;
        ASSERT_EQ(swept, odd) << "seed " << seed;
    }
}

// Copies laid exactly on their originals (a design pasted twice, a symbol
// repeated in place) cross every scan line at the same spots, and the
// marking answers such paths together. Each path must get the bit it gets
// when it is asked alone.
TEST_F(Open, CopiesLaidOnOneSpotGetTheBitsTheyGetAlone)
{
    cTrelvic& d = startedDoc();
    for (std::uint32_t seed = 1; seed <= 15; ++seed) {
        std::mt19937 rng(seed);
        d.clearDocument();
        std::vector<int> depths;
        for (int i = 0; i < 3; ++i)
            nest(d.getImagePaths(), depths, rng, i * 400.0, i * 400.0 + 300.0, 100.0, 150.0, 0);
        // One to three extra copies of about a third of the shapes, some
        // right after their original and some at the end of the list.
        std::vector<cPath> copies;
        for (auto it = d.getImagePaths().begin(); it != d.getImagePaths().end(); ++it) {
            if (rng() % 3)
                continue;
            const int extra = 1 + static_cast<int>(rng() % 3);
            for (int c = 0; c < extra; ++c) {
                if (rng() % 2)
                    copies.push_back(*it);
                else
                    it = d.getImagePaths().insert(std::next(it), *it);
            }
        }
        for (cPath& p : copies)
            d.getImagePaths().push_back(p);
        activateAll(d);

        std::vector<std::pair<cPath*, int>> active;
        for (cPath& p : d.getImagePaths())
            active.emplace_back(&p, static_cast<int>(active.size()));
        std::vector<bool> alone;
        for (std::size_t i = 0; i < active.size(); ++i) {
            std::vector<char> asked(active.size(), 0);
            asked[i] = 1;
            markInnerAmong(active, &asked);
            alone.push_back(active[i].first->isStatus(PathInner));
        }
        markInnerAmong(active);
        std::vector<bool> together;
        for (const cPath& p : d.getImagePaths())
            together.push_back(p.isStatus(PathInner));
        ASSERT_EQ(together, alone) << "seed " << seed;
    }
}

// --- The name a save dialog gives -------------------------------------------------

// The toolkit's chooser writes the name as typed; a native document without
// ".tvpro2" was then read by the PostScript reader, a plot file went
// without ".plt".
struct SaveNameRow {
    const char* name;
    const char* typed;
    const char* filter;
    int filterIndex;
    bool ownExtensionOnly;
    const char* saved;
};

const char* const kNative = "Trelvic (*.tvpro2) |*.tvpro2";
const char* const kPlot = "plt (*.plt) |*.plt";

const SaveNameRow kSaveNames[] = {
    {"NoExtension", "/jobs/Schild", kNative, 0, true, "/jobs/Schild.tvpro2"},
    {"OwnExtension", "/jobs/Schild.tvpro2", kNative, 0, true, "/jobs/Schild.tvpro2"},
    {"OwnExtensionInCapitals", "/jobs/Schild.TVPRO2", kNative, 0, true, "/jobs/Schild.tvpro2"},
    {"DotInTheName", "/jobs/Kunde.Meier", kNative, 0, true, "/jobs/Kunde.Meier.tvpro2"},
    {"EndsWithADot", "/jobs/Schild.", kNative, 0, true, "/jobs/Schild.tvpro2"},
    {"DotInTheFolderOnly", "/jobs.2026/Schild", kNative, 0, true, "/jobs.2026/Schild.tvpro2"},
    {"PlotFileNoExtension", "/tmp/quickcut", kPlot, 0, false, "/tmp/quickcut.plt"},
    {"PlotFileKeepsAnotherExtension", "/tmp/quickcut.hpgl", kPlot, 0, false, "/tmp/quickcut.hpgl"},
    {"SecondFilterEntry", "/tmp/a", "Text|*.txt|Plot|*.plt;*.hpgl", 1, false, "/tmp/a.plt"},
    {"NamedByAnotherPatternOfTheEntry", "/tmp/a.hpgl", "Plot|*.plt;*.hpgl", 0, true, "/tmp/a.hpgl"},
    {"EntryWithoutExtension", "/tmp/a", "All files|*", 0, true, "/tmp/a"},
    {"IndexPastTheFilter", "/tmp/a", kPlot, 3, false, "/tmp/a"},
};

class SaveName : public ::testing::TestWithParam<SaveNameRow> {};

TEST_P(SaveName, GetsTheExtensionOfTheChosenFilter)
{
    const SaveNameRow& row = GetParam();
    EXPECT_EQ(cTrelvic::withSaveExtension(wxString::FromUTF8(row.typed), wxString::FromUTF8(row.filter),
                                          row.filterIndex, row.ownExtensionOnly),
              wxString::FromUTF8(row.saved));
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveName, ::testing::ValuesIn(kSaveNames),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test
