// The native document ".tvpro2": what a save and a load keep, the plug-ins'
// attribute sets inside the paths, the pinned file layout, decimal commas,
// saves that fail, and damaged files that must leave the open design alone.
#include "document/selection.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/document/native_test_support.h"

#include <fstream>
#include <sys/stat.h>

namespace trv::test {
namespace {

// The sample and the comparison belong together: sampleDoc gives fields a value and
// expectSamePaths or the tests look for it after loading. A newly stored field needs both, or its
// loss goes unnoticed.
class NativeDocument : public NativeTest {
protected:
    // Two nested red rectangles and a blue curve with a green contour that
    // owns cutting attributes; prepared as after an import; then marks,
    // layer settings, tiles and job information set.
    cTrelvic& sampleDoc()
    {
        cTrelvic& d = startedDoc();
        auto& paths = d.getImagePaths();
        addRectangle(paths, 0, 0, 100, 50, kRed);
        addRectangle(paths, 10, 10, 30, 30, kRed);
        paths.emplace_back();
        cPath& c = paths.back();
        c.moveTo(40, 5);
        // The second curve ends at 40;5, where moveTo began, so the contour is closed.
        c.curveTo(60, 0, 80, 10, 90, 20);
        c.curveTo(70, 40, 50, 45, 40, 5);
        c.setFill(kBlue);
        c.setStroke(kGreen);
        c.setGroupLevel(2);
        c.setCombineLevel(1);
        c.setDashed(1.5, 4.25);
        pathAttribute& a = c.getAttributes();
        a.setForce(80);
        a.setSpeed(30);
        a.setNumLaps(2);
        // The degree sign lies outside ASCII, so this preset also checks the text encoding on its
        // way through the file.
        a.setToolPreset(wxString::FromUTF8("Schleppmesser 45°"));
        a.setPen(3);
        a.setPause(1);
        a.setPounceUp(0.5);
        a.setPounceDown(1.25);
        a.setUpSpeed(45);
        a.setUseEngraving(1);
        a.setEngravingAfterDownTime(7);
        a.setEngravingBeforeUpTime(9);
        // The range is computed once the last node is in place, and the import is finished before
        // the layers are touched: the code below dereferences the current layer and the second
        // entry of the layer list, so both must exist by then.
        c.calculateRange();
        EXPECT_TRUE(d.finishImport(false));

        addRectangle(d.getSelection()->getRegmarks(), -10, -10, -5, -5, CMYK_color());
        addRectangle(d.getSelection()->getRegmarks(), 105, 55, 110, 60, CMYK_color());
        d.setRegmarkAllLayers(UInt256(1));
        d.setMirrorAllLayers(true);

        _layer& all = *d.getCurrentLayer();
        all.setRegmark(UInt256(3));
        cTiles& tiles = *all.getTiles();
        tiles.setMaxPoint(tvPoint(100.5, 50.25));
        // Tiles of width 40 side by side: index 1 spans x from 40 to 80, index 2 from 80 to 120.
        // Only index 1 is selected, so states that slip by one tile show up after loading, as does
        // a wrong range at index 2, which must start at 80.
        for (int i = 0; i < 3; ++i) {
            tiles.getTileRanges()[i] = tvRange(tvPoint(i * 40.0, 0), tvPoint(i * 40.0 + 40.0, 50.25));
            tiles.getTileStates()[i] = i == 1 ? std::int64_t{TileSelected} : 0;
        }
        tiles.setTileCount(3);
        tiles.getFreeTiles().push_back(tvRange(tvPoint(1, 2), tvPoint(3, 4)));
        _layer& other = *std::next(d.getLayers().begin());
        other.setRotation(90);
        other.setMirror(true);
        other.setFitArea(false);
        addRectangle(other.getWeedlines()->getPaths(), 0, 25, 100, 25.5, CMYK_color());

        // The texts are chosen to be awkward in XML: umlauts need the right encoding, the
        // ampersand and the angle brackets need escaping, and a raw line break inside an attribute
        // would be read back as a space.
        d.getJobInfo() = {"2026-12-14", wxString::FromUTF8("Bäckerei Müller & Söhne"), "Oracal 651", "<none>",
                          "Alu", "2h", "line\none"};
        return d;
    }

    // Returns void because the ASSERT macros leave the function they stand in with a plain return.
    // A failed size check therefore ends only this helper, and the calling test goes on.
    static void expectSamePaths(const tvList<cPath>& a, const tvList<cPath>& b)
    {
        // Must stop on unequal sizes: j walks along with i and has no end check of its own, so it
        // would run past a shorter list. The same holds for the nodes and m further down.
        ASSERT_EQ(a.size(), b.size());
        auto j = b.begin();
        for (auto i = a.begin(); i != a.end(); ++i, ++j) {
            EXPECT_EQ(i->getStatus(), j->getStatus());
            // The contour flags are not stored.
            CMYK_color fa = i->getFill(), fb = j->getFill(), sa = i->getStroke(), sb = j->getStroke();
            // The flags are cleared on local copies, so the colours inside both documents stay as
            // they are for later checks.
            fa.contour = fb.contour = sa.contour = sb.contour = false;
            EXPECT_TRUE(fa == fb);
            EXPECT_TRUE(sa == sb);
            EXPECT_EQ(i->getGroupLevel(), j->getGroupLevel());
            EXPECT_EQ(i->getCombineLevel(), j->getCombineLevel());
            // The dash lengths used to be lost: a dashed path was cut whole.
            EXPECT_EQ(i->getDashedDownLength(), j->getDashedDownLength());
            EXPECT_EQ(i->getDashedUpLength(), j->getDashedUpLength());
            ASSERT_EQ(i->getNodes().size(), j->getNodes().size());
            auto m = j->getNodes().begin();
            for (const cNode& n : i->getNodes()) {
                EXPECT_EQ(n.getStatus(), m->getStatus());
                // Coordinates are written with six decimals, as in "10.500000", so a loaded value
                // can differ by rounding. That error is at most half of the last digit, 0.0000005,
                // which stays within the tolerance.
                EXPECT_NEAR(n.getPoint().x, m->getPoint().x, 1e-6);
                EXPECT_NEAR(n.getPoint().y, m->getPoint().y, 1e-6);
                EXPECT_NEAR(n.getBez1().x, m->getBez1().x, 1e-6);
                EXPECT_NEAR(n.getBez2().y, m->getBez2().y, 1e-6);
                ++m;
            }
            // Presence is compared before the sets are fetched. getAttributes() is not const and
            // sampleDoc calls it on a path that had no set yet, so fetching first could hide a set
            // that was lost.
            ASSERT_EQ(i->hasAttributes(), j->hasAttributes());
            if (i->hasAttributes()) {
                const pathAttribute& x = const_cast<cPath&>(*i).getAttributes();
                const pathAttribute& y = const_cast<cPath&>(*j).getAttributes();
                EXPECT_TRUE(x.hasEqualCutSettings(y));
                EXPECT_EQ(x.getPause(), y.getPause());
                EXPECT_EQ(x.getUpSpeed(), y.getUpSpeed());
                EXPECT_EQ(x.getUseEngraving(), y.getUseEngraving());
                EXPECT_EQ(x.getEngravingAfterDownTime(), y.getEngravingAfterDownTime());
                EXPECT_EQ(x.getEngravingBeforeUpTime(), y.getEngravingBeforeUpTime());
            }
        }
    }
};

TEST_F(NativeDocument, SaveAndLoadKeepEveryStoredField)
{
    cTrelvic& d = sampleDoc();
    const wxString file = wxPath("sign.tvpro2");
    ASSERT_TRUE(d.writeDocument(file));

    // Loading goes into a second document, so the first remains as the reference for each
    // comparison below.
    cTrelvic& e = startedDoc();
    ASSERT_TRUE(e.readDocument(file));
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();

    expectSamePaths(d.getImagePaths(), e.getImagePaths());
    expectSamePaths(d.getSelection()->getRegmarks(), e.getSelection()->getRegmarks());
    // Ids are renumbered from 1 in every run.
    EXPECT_EQ(e.getImagePaths().front().getID(), 1u);
    EXPECT_EQ(e.getSelection()->getRegmarks().back().getID(), 2u);

    ASSERT_EQ(d.getColorList().size(), e.getColorList().size());
    for (auto i = d.getColorList().begin(), j = e.getColorList().begin(); i != d.getColorList().end(); ++i, ++j) {
        EXPECT_EQ(i->getID(), j->getID());
        EXPECT_EQ(i->isActive(), j->isActive());
        EXPECT_EQ(i->isContour(), j->isContour());
        EXPECT_TRUE(i->isCMYK(j->getCMYK()));
    }

    ASSERT_EQ(d.getLayers().size(), e.getLayers().size());
    for (auto i = d.getLayers().begin(), j = e.getLayers().begin(); i != d.getLayers().end(); ++i, ++j) {
        EXPECT_EQ(i->getID(), j->getID());
        EXPECT_EQ(i->getRegmark(), j->getRegmark());
        EXPECT_EQ(i->getRotation(), j->getRotation());
        EXPECT_EQ(i->getMirror(), j->getMirror());
        EXPECT_EQ(i->getFitArea(), j->getFitArea());
        expectSamePaths(i->getWeedlines()->getPaths(), j->getWeedlines()->getPaths());
    }
    const cTiles& tiles = *e.getCurrentLayer()->getTiles();
    ASSERT_EQ(tiles.getTileCount(), 3);
    EXPECT_EQ(tiles.getTileStates()[1], TileSelected);
    EXPECT_EQ(tiles.getTileRanges()[2].min.x, 80.0);
    EXPECT_EQ(tiles.getTileRanges()[2].max.y, 50.25);
    // Reads back the maximum that sampleDoc set apart from the tile ranges. The last tile ends at
    // 120, so a maximum derived from the ranges would not give 100.5.
    EXPECT_EQ(tiles.getMaxPoint(0).x, 100.5);
    ASSERT_EQ(e.getCurrentLayer()->getTiles()->getFreeTiles().size(), 1u);
    EXPECT_EQ(e.getCurrentLayer()->getTiles()->getFreeTiles().front().max.y, 4.0);

    EXPECT_TRUE(e.isMirrorAllLayers());
    EXPECT_EQ(e.getRegmarkAllLayers(), UInt256(1));
    EXPECT_EQ(e.getJobInfo().customerName, d.getJobInfo().customerName);
    EXPECT_EQ(e.getJobInfo().misc, "line\none");
    EXPECT_EQ(e.getJobInfo().treatment, "<none>");
}

TEST_F(NativeDocument, PluginAttributeSetsTravelInsideTheImagePathsOfTheConfiguredCutter)
{
    cTrelvic& d = sampleDoc();
    // The configured cutter decides which plug-in's sets are saved and loaded. In the list summa
    // stands before roland, yet only roland's sets reach the file, so the position in the list
    // does not matter.
    configureCutter(d);
    AttributePlugin roland("Roland"), summa("Summa");
    driverPluginBaseList plugins;
    plugins.Append(&summa);
    plugins.Append(&roland);
    // Sets are keyed by path id. The middle one of the three image paths gets no entry on purpose:
    // a set is still written for it, and it reads back as "0".
    roland.sets[d.getImagePaths().front().getID()] = "45";
    roland.sets[d.getImagePaths().back().getID()] = "60";
    summa.sets[d.getImagePaths().front().getID()] = "never written";
    const wxString file = wxPath("attributes.tvpro2");
    ASSERT_TRUE(d.writeDocument(file, plugins));

    const std::string text = readFile(path("attributes.tvpro2"));
    EXPECT_NE(text.find("driver=\"Roland\""), std::string::npos);
    EXPECT_EQ(text.find("never written"), std::string::npos);
    // One set per image path, none for marks and weed lines.
    std::size_t sets = 0;
    // The search resumes one character after the last hit; starting at the hit itself would find
    // the same tag again without end.
    for (std::size_t at = text.find("<DriverAttributes"); at != std::string::npos;
         at = text.find("<DriverAttributes", at + 1))
        ++sets;
    EXPECT_EQ(sets, d.getImagePaths().size());

    cTrelvic& e = startedDoc();
    configureCutter(e);
    // Emptied so that the three sets found after loading can only come from the file. They appear
    // under 1, 2 and 3 because loading numbers the paths anew.
    roland.sets.clear();
    summa.sets[9] = "stale";
    ASSERT_TRUE(e.readDocument(file, plugins));
    EXPECT_EQ(roland.sets.size(), 3u);
    EXPECT_EQ(roland.sets[1], "45");
    EXPECT_EQ(roland.sets[2], "0");
    EXPECT_EQ(roland.sets[3], "60");
    EXPECT_EQ(roland.special, "SP");
    EXPECT_EQ(summa.special, "SP"); // every plug-in hears the parameter
    EXPECT_EQ(summa.imports, 0);
}

// The file layout is a contract with the files users keep: a document
// written now must match the checked-in one byte for byte. Set
// TRV_UPDATE_GOLDEN=1 to write it anew after a deliberate change.
TEST_F(NativeDocument, WrittenFileMatchesTheGoldenDocument)
{
    cTrelvic& d = startedDoc();
    cPath::resetCounter(); // the ids written come from the process-wide counter
    addRectangle(d.getImagePaths(), 0, 0, 20, 10, kRed);
    d.getImagePaths().emplace_back();
    cPath& c = d.getImagePaths().back();
    c.moveTo(1, 1);
    c.curveTo(2, 3, 4, 3, 5, 1);
    c.lineTo(1, 1);
    c.setStroke(kBlue);
    c.getAttributes().setNumLaps(1);
    c.getAttributes().setToolPreset("Drag knife");
    c.calculateRange();
    d.createColorList();
    _layer& layer = *d.getLayer(UInt256(3));
    layer.getTiles()->setTileCount(2);
    layer.getTiles()->getTileRanges()[1] = tvRange(tvPoint(10, 0), tvPoint(20, 10));
    addRectangle(d.getSelection()->getRegmarks(), -5, -5, -2, -2, CMYK_color());
    d.getJobInfo().customerName = wxString::FromUTF8("Müller");

    const wxString file = wxPath("golden.tvpro2");
    ASSERT_TRUE(d.writeDocument(file));
    const auto golden = fixture("document/golden.tvpro2");
    // Only the presence of the variable counts, so even a value of 0 triggers the update. The copy
    // happens before the comparison, which then compares equal files; a layout difference shows
    // only in a run without the variable.
    if (std::getenv("TRV_UPDATE_GOLDEN"))
        std::filesystem::copy_file(path("golden.tvpro2"), golden, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(readFile(path("golden.tvpro2")), readFile(golden));

    cTrelvic& e = startedDoc();
    // Opens the checked-in document and not the copy just written, so the reader is held to the
    // stored layout as well as the writer.
    ASSERT_TRUE(e.readDocument(wxString::FromUTF8(golden.string())));
    EXPECT_EQ(e.getImagePaths().size(), 2u);
    EXPECT_EQ(e.getJobInfo().customerName, wxString::FromUTF8("Müller"));
    EXPECT_EQ(e.getImagePaths().back().getAttributes().getToolPreset(), "Drag knife");
}

TEST_F(NativeDocument, CommaAndPointBothReadAsDecimalSeparatorInAnyLocale)
{
    // Both separators are mixed, even inside one pair such as "0,5;0.25". This can be read without
    // doubt because the semicolon alone parts the fields, so a comma is free to be a decimal sign.
    const std::string body = R"(<?xml version="1.0" encoding="UTF-8"?>
<Trelvic Version="1.0">
  <Image range="0;0;0;0"><Scale x="1,0" y="1.0"/><Paths>
    <Path status="0" fill="1;255;0;0;0"><Nodes>
      <Node status="16384" point="0,5;0.25"/><Node status="8192" point="10,5;0,25"/>
      <Node status="8192" point="10.5;5,75"/><Node status="8192" point="0.5;0,25"/>
    </Nodes></Path></Paths></Image>
  <Colors/><Regmarks/><Layers/>
</Trelvic>
)";
    writeFile(path("comma.tvpro2"), body);
    // In force until the end of the test, so starting the document, loading and saving all run
    // under it.
    CommaLocale comma;
    cTrelvic& d = startedDoc();
    ASSERT_TRUE(d.readDocument(wxPath("comma.tvpro2")));
    const cPath& p = d.getImagePaths().front();
    // The second node is "10,5;0,25" and the third "10.5;5,75", so these two checks cover a comma
    // in x and a comma in y. A reader that stopped at the comma would give 10 and 5.
    EXPECT_EQ(std::next(p.getNodes().begin())->getPoint().x, 10.5);
    EXPECT_EQ(std::next(p.getNodes().begin(), 2)->getPoint().y, 5.75);
    // Written back with points whatever the locale.
    ASSERT_TRUE(d.writeDocument(wxPath("again.tvpro2")));
    // A number formatted through the active locale would appear as "10,500000" and fail here.
    EXPECT_NE(readFile(path("again.tvpro2")).find("point=\"10.500000;0.250000\""), std::string::npos);
}

// The image scale of a design turned by its layer: this version writes it
// as it stands unturned and says so; earlier versions wrote it as it stood
// at the document's rotation, which the frame ranges tell, and opened it
// turned once more (a stretch on one axis came back on the other).
struct ScaleRow {
    const char* name;
    const char* scale;   // attributes of "Scale"
    // The fields run x from, x to, y from, y to. An unturned frame of x 10 to 30 and y 10 to 20
    // becomes x -10 to -20 and y 10 to 30 after a quarter turn, and x 10 to 20 and y -10 to -30
    // after three quarters. Comparing the two ranges gives the rotation.
    const char* frames;  // frange and ofrange of "Image"
    double layerRotation;
    tvPoint expected;    // the image scale once open
};

// Rows with a rotation attribute say which turn the stored scale belongs to. In the first, 0.5 by
// 2 is given unturned and the layer stands at 90, so the axes swap to 2 by 0.5. In the second,
// both stand at 90 and nothing changes. In the third, 2 by 0.5 belongs to 270 and the layer is at
// 0, so it swaps back. The rows without the attribute rely on the frames.
const ScaleRow kScales[] = {
    {"ThisVersionUnturned", R"(x="0.5" y="2" rotation="0.000000")", "", 90, {2.0, 0.5}},
    {"GivenForAQuarterTurn", R"(x="2" y="0.5" rotation="90")", "", 90, {2.0, 0.5}},
    {"GivenForAQuarterTurnOpenedUnturned", R"(x="2" y="0.5" rotation="270")", "", 0, {0.5, 2.0}},
    {"EarlierVersionTurnedAQuarter", R"(x="2" y="0.5")",
     R"(frange="-10.000000;-20.000000;10.000000;30.000000" ofrange="10.000000;30.000000;10.000000;20.000000")",
     90, {2.0, 0.5}},
    {"EarlierVersionTurnedThreeQuarters", R"(x="2" y="0.5")",
     R"(frange="10.000000;20.000000;-10.000000;-30.000000" ofrange="10.000000;30.000000;10.000000;20.000000")",
     270, {2.0, 0.5}},
    {"EarlierVersionUnturned", R"(x="2" y="0.5")",
     R"(frange="10.000000;30.000000;10.000000;20.000000" ofrange="10.000000;30.000000;10.000000;20.000000")", 0,
     {2.0, 0.5}},
};

class StoredScale : public NativeTest, public ::testing::WithParamInterface<ScaleRow> {};

TEST_P(StoredScale, OpensAsTheDesignWasShown)
{
    const ScaleRow& row = GetParam();
    // The row's attributes are spliced in as raw text, so an empty frames string leaves "Image"
    // with its range alone. The explicit std::string starts the chain, since two character
    // pointers cannot be added.
    const std::string body = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Trelvic Version="1.0">
  <Image range="0;0;0;0" )") + row.frames + R"(><Scale )" + row.scale + R"(/><Paths>
    <Path status="0" fill="1;255;0;0;0"><Nodes>
      <Node status="16384" point="10;10"/><Node status="8192" point="30;10"/>
      <Node status="8192" point="30;20"/><Node status="8192" point="10;10"/>
    </Nodes></Path></Paths></Image>
  <Colors/><Regmarks/><Layers>
    <Layer id="1" rotation=")" + std::to_string(row.layerRotation) + R"("/>
  </Layers>
</Trelvic>
)";
    writeFile(path("scale.tvpro2"), body);
    cTrelvic& d = startedDoc();
    ASSERT_TRUE(d.readDocument(wxPath("scale.tvpro2")));
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The expected scale holds only for this rotation, so the test stops here if the layer came up
    // differently.
    ASSERT_EQ(d.getCurrentLayer()->getRotation(), row.layerRotation);
    EXPECT_DOUBLE_EQ(d.getImageScale().x, row.expected.x);
    EXPECT_DOUBLE_EQ(d.getImageScale().y, row.expected.y);
}

// The row names become test names, so they must be unique and made of plain letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, StoredScale, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeDocument, AFailedSaveKeepsTheOldFileLeavesNoTemporaryAndTellsTheUser)
{
    cTrelvic& d = sampleDoc();
    EXPECT_FALSE(d.saveDocument(wxPath("no/such/folder/sign.tvpro2")));
    EXPECT_TRUE(told(cTrelvic::TEXT_SAVE_FAILED));

    std::filesystem::create_directories(path("locked"));
    writeFile(path("locked/sign.tvpro2"), "old design");
    // Without write permission on the folder, the file in it can still be read, but no entry can
    // be created, renamed or removed there. A save that goes through a temporary file must fail.
    chmod(path("locked").c_str(), 0555);
    // Drops the message of the first failure, which would otherwise satisfy the second check for
    // the same text.
    messages.clear();
    {
        // Root is not bound by permission bits, so the save would succeed with full privileges.
        // The block limits the reduced rights to this one call.
        Unprivileged user;
        if (!user.ok())
            GTEST_SKIP() << "cannot drop privileges";
        EXPECT_FALSE(d.saveDocument(wxPath("locked/sign.tvpro2")));
    }
    // Permission to write is given back, because an ordinary user could not empty the folder
    // without it.
    chmod(path("locked").c_str(), 0755);
    EXPECT_TRUE(told(cTrelvic::TEXT_SAVE_FAILED));
    EXPECT_EQ(readFile(path("locked/sign.tvpro2")), "old design");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("locked")), {}), 1);
}

// --- Damaged files -----------------------------------------------------------------

// A sound file with one red rectangle; rows replace one piece of it.
std::string soundFile(const std::string& pathAttributes = "status=\"0\" fill=\"1;255;0;0;0\"",
                      const std::string& point = "10;0", const std::string& layers = "<Layers/>",
                      const std::string& scale = "x=\"1\" y=\"1\"", const std::string& colour = "id=\"1\"")
{
    // The arguments are pasted in unescaped, which lets a row change the structure and not only a
    // value. PathWithoutNodesIsKept uses this: its text closes the first path early and opens a
    // second, which then takes over the nodes that follow.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Trelvic Version=\"1.0\">\n<Image range=\"0;10;0;10\">"
           "<Scale "
           + scale + "/><Paths><Path " + pathAttributes
           + "><Nodes><Node status=\"16384\" point=\"0;0\"/><Node status=\"8192\" point=\"" + point
           + "\"/><Node status=\"8192\" point=\"10;10\"/><Node status=\"8192\" point=\"0;0\"/></Nodes></Path>"
             "</Paths></Image>\n<Colors><Color "
           + colour + " active=\"1\" cmyk=\"1;255;0;0;0\"/></Colors><Regmarks/>" + layers
           + "<Job-information/></Trelvic>\n";
}

// Gives layer 1 n tiles with ids from 0 to n - 1 and the same range. The row that asks for 1100
// expects the grid to be dropped with a message while the design itself still opens.
std::string manyTiles(int n)
{
    std::string tiles = "<Layers><Layer id=\"1\"><Tiles max=\"10;10\">";
    for (int i = 0; i < n; ++i)
        tiles += "<Tile id=\"" + std::to_string(i) + "\" status=\"0\" range=\"0;10;0;10\"/>";
    return tiles + "</Tiles></Layer></Layers>";
}

struct BrokenCase {
    const char* name;
    // Held by value because many rows are assembled at run time; a pointer into the result of
    // soundFile would dangle once that temporary is gone.
    std::string bytes;
    long text;       // the message the user gets; 0: none
    // Also fixes the expected result of openFile: true here means that the call returns false.
    bool untouched;  // the open design stays as it was
};

// Found by googletest through the argument's type. Without it, a failing row would be printed as
// the raw bytes of the struct instead of its name.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Rows up to LapsOf32BitsZero are refused and leave the design alone; those from AHundredLapsRead
// on are opened, some with a message. A new row has to set text and untouched to match its group.
std::vector<BrokenCase> brokenCases()
{
    const std::string good = soundFile();
    // Several numbers sit just past a type's range. 4294967296 is 2 to the power of 32 and turns
    // into 0 when cut to 32 bits, so the lap limit has to be checked before narrowing. Signed 64
    // bits end near 9.22e18 either way, which -9.3e18 passes. Eighty nines exceed 256 bits, whose
    // largest value has 78 digits, and 1e999 overflows a double to infinity.
    return {
        {"WrongRoot", "<?xml version=\"1.0\"?><Config><Image/></Config>", cTrelvic::TEXT_NOT_NATIVE_FILE, true},
        {"NotXml", "Trelvic \x01\x02 plain text", cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"Truncated", good.substr(0, good.size() / 2), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"EmptyFile", "", cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"OnlyImage", "<Trelvic><Image><Scale/><Paths><Path/></Paths></Image></Trelvic>",
         cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"ImageWithoutChildren", "<Trelvic><Image/><Colors/><Regmarks/><Layers/></Trelvic>",
         cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"NoPaths", "<Trelvic><Image><Scale/><Paths/></Image><Colors/><Regmarks/><Layers/></Trelvic>",
         cTrelvic::TEXT_NO_IMAGE_DATA, true},
        {"TextForStatus", soundFile("status=\"cut me\""), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"TextForCoordinate", soundFile("status=\"0\"", "ten;0"), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"NaNCoordinate", soundFile("status=\"0\"", "nan;0"), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"InfiniteCoordinate", soundFile("status=\"0\"", "1e999;0"), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"TwoDecimalPoints", soundFile("status=\"0\"", "1.5.5;0"), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"EightyDigitMask", soundFile("status=\"0\"", "10;0", "<Layers/>", "x=\"1\" y=\"1\"",
                                      "id=\"" + std::string(80, '9') + "\""),
         cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"NegativeMask", soundFile("status=\"0\"", "10;0", "<Layers><Layer id=\"-1\"/></Layers>"),
         cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"ZeroScale", soundFile("status=\"0\"", "10;0", "<Layers/>", "x=\"0\" y=\"1\""),
         cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"FiveRangeFields", soundFile("range=\"1;2;3;4;5\""), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"GroupLevelBeyond64Bits", soundFile("status=\"0\" glevel=\"1e300\""), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"CombineLevelBeyond64Bits", soundFile("status=\"0\" clevel=\"77777777777777770000\""),
         cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"NegativeLevelBeyond64Bits", soundFile("status=\"0\" glevel=\"-9.3e18\""), cTrelvic::TEXT_NATIVE_DAMAGED,
         true},
        {"NaNLevel", soundFile("status=\"0\" clevel=\"nan\""), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"InfiniteLevel", soundFile("status=\"0\" glevel=\"inf\""), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        // A path is cut once per lap: a count beyond the dialogs' 1 to 100
        // used to keep a cut going for days.
        {"LapsBeyondAHundred", soundFile("status=\"0\" attrib_numlaps=\"2147483647\""), cTrelvic::TEXT_NATIVE_DAMAGED,
         true},
        {"NegativeLaps", soundFile("status=\"0\" attrib_numlaps=\"-1\""), cTrelvic::TEXT_NATIVE_DAMAGED, true},
        {"LapsOf32BitsZero", soundFile("status=\"0\" attrib_numlaps=\"4294967296\""), cTrelvic::TEXT_NATIVE_DAMAGED,
         true},
        {"AHundredLapsRead", soundFile("status=\"0\" attrib_numlaps=\"100\""), 0, false},
        {"FractionalLevelsOfOlderFilesRead", soundFile("status=\"0\" glevel=\"2.000000\" clevel=\"-1,5\""), 0, false},
        {"TooManyTilesAreLaidOutAnew", soundFile("status=\"0\"", "10;0", manyTiles(1100)),
         cTrelvic::TEXT_TILES_DROPPED, false},
        {"SameLayerTwiceKeepsTheFirst",
         soundFile("status=\"0\"", "10;0",
                   "<Layers><Layer id=\"1\" rotation=\"0\"/><Layer id=\"1\" rotation=\"90\"/></Layers>"),
         cTrelvic::TEXT_DUPLICATE_LAYER, false},
        {"PathWithoutNodesIsKept",
         soundFile("status=\"0\" fill=\"1;255;0;0;0\"><Nodes/></Path><Path status=\"0\""), 0, false},
    };
}

class BrokenNativeFile : public NativeTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenNativeFile, GivesAClearMessageAndNeverCrashes)
{
    const BrokenCase& c = GetParam();
    cTrelvic& d = startedDoc();
    // The open design has two blue paths and soundFile one red path, so both count and colour tell
    // the old design from a loaded one.
    addRectangle(d.getImagePaths(), 0, 0, 5, 5, kBlue);
    addRectangle(d.getImagePaths(), 1, 1, 2, 2, kBlue);
    d.finishImport(false);
    d.setFileName("open.tvpro2");
    writeFile(path("broken.tvpro2"), c.bytes);

    const bool loaded = d.openFile(wxPath("broken.tvpro2"), false);
    EXPECT_EQ(loaded, !c.untouched);
    // told() can fail with no message at all, hence the guard before front(). In the other branch
    // a failure means that there is at least one, so front() is valid. Rows with text 0 must load
    // silently.
    if (c.text != 0)
        EXPECT_TRUE(told(c.text)) << (messages.empty() ? wxString("no message") : messages.front());
    else
        EXPECT_TRUE(messages.empty()) << messages.front();
    if (c.untouched) {
        EXPECT_EQ(d.getImagePaths().size(), 2u);
        EXPECT_EQ(d.getFileName(), "open.tvpro2");
        EXPECT_TRUE(d.getImagePaths().front().getFill() == kBlue);
    } else {
        // One initialised layer per id, grids within the tile set.
        std::set<UInt256> ids;
        for (const _layer& l : d.getLayers()) {
            // insert reports false in second when the id is already in the set, so two layers
            // sharing an id fail here.
            EXPECT_TRUE(ids.insert(l.getID()).second);
            ASSERT_NE(l.getTiles(), nullptr);
            EXPECT_LT(l.getTiles()->getTileCount(), cTiles::kCapacity);
        }
        // Decides the row with the same layer twice: its first entry has rotation 0 and its second
        // 90, so 90 here would mean that the later one won.
        EXPECT_EQ(d.getLayers().front().getRotation(), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BrokenNativeFile, ::testing::ValuesIn(brokenCases()),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

TEST_F(NativeDocument, FilesBeyondTheBoundsAreRefusedBeforeTheDesignChanges)
{
    cTrelvic& d = sampleDoc();
    ASSERT_TRUE(d.writeDocument(wxPath("sign.tvpro2")));
    const std::size_t before = d.getImagePaths().size();
    cTrelvic::NativeLimits limits;
    // One rectangle and the blue curve together already have more than five nodes, so the sample
    // is over this bound.
    limits.nodes = 5;
    d.setNativeLimits(limits);
    EXPECT_FALSE(d.readDocument(wxPath("sign.tvpro2")));
    // Back to the defaults before the next bound is lowered. With the node limit of 5 still set,
    // the file would be refused for that again, and the path limit would go untested.
    limits = {};
    // The sample has three image paths, one more than allowed here.
    limits.paths = 2;
    d.setNativeLimits(limits);
    EXPECT_FALSE(d.readDocument(wxPath("sign.tvpro2")));
    limits = {};
    limits.fileBytes = 100;
    d.setNativeLimits(limits);
    EXPECT_FALSE(d.readDocument(wxPath("sign.tvpro2")));
    // One message for each of the three refusals, so none was silent and none reported twice.
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_TRUE(told(cTrelvic::TEXT_NATIVE_DAMAGED));
    EXPECT_EQ(d.getImagePaths().size(), before);
}

} // namespace
} // namespace trv::test
