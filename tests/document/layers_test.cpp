// The document's colours, layers and path selection: the colour list built
// from the drawing, the current layer following the active colours, the
// active and selected bits, mirroring (recorded once instead of a layer per
// colour combination) and recolouring.
#include "document/path_zones.h"
#include "document/selection.h"
#include "model/path_marks.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/document/document_fixture.h"

namespace trv::test {
namespace {

// Builds small drawings out of coloured rectangles and checks what the document derives from them.
// Paths carry fill and stroke colours, createColorList turns these into entries with an id bit,
// the bits of the active entries combine into a layer id, and getCurrentLayer finds or makes the
// layer with that id. Tests therefore add their paths first and build the list afterwards, mostly
// through finish, and then switch entries on or off to move between layers. Path status bits
// follow when a new layer is made or updateActivePaths runs. Tests that touch registration marks
// or clear the document begin with startedDoc and end with shutdown; the others use makeDoc.
CMYK_color rgb(std::int64_t r, std::int64_t g, std::int64_t b)
{
    // Colours made here count as set, unlike a default-constructed CMYK_color; addRect relies on
    // that difference to tell a colour from an empty side.
    return CMYK_color(r, g, b, 0, true, false);
}

const CMYK_color kRed = rgb(255, 0, 0);
const CMYK_color kBlue = rgb(0, 0, 255);
const CMYK_color kGreen = rgb(0, 255, 0);

// The static helpers take the document as a parameter and keep no state, so they work the same on
// a document from makeDoc or from startedDoc.
class Layers : public DocumentTest {
protected:
    // A started document (selection, configuration) without windows.
    cTrelvic& startedDoc()
    {
        writePackage();
        cTrelvic& d = makeDoc();
        // EXPECT_TRUE records a failed start but does not stop the test, so the document is
        // returned either way.
        EXPECT_TRUE(d.init(true));
        return d;
    }

    // A closed rectangle, counter-clockwise, with the given fill and/or
    // stroke (an unset colour leaves that side empty).
    static cPath& addRect(cTrelvic& d, double x0, double y0, double x1, double y1, const CMYK_color& fill,
                          const CMYK_color& stroke = CMYK_color())
    {
        // Tests hold on to the returned reference while adding further rectangles, so the path
        // container must not move its elements when it grows.
        d.getImagePaths().emplace_back();
        cPath& p = d.getImagePaths().back();
        p.moveTo(x0, y0);
        p.lineTo(x1, y0);
        p.lineTo(x1, y1);
        p.lineTo(x0, y1);
        // Ending on the starting point closes the rectangle; the mirror test reads the cut
        // direction of such closed paths.
        p.lineTo(x0, y0);
        if (fill.set)
            p.setFill(fill);
        if (stroke.set)
            p.setStroke(stroke);
        // Has to come after the last point, since a range taken earlier would miss the corners
        // added later.
        p.calculateRange();
        return p;
    }

    // Colours built, every colour active, its layer made.
    static void finish(cTrelvic& d)
    {
        // The list must exist before the layer is asked for, because the layer id is formed from
        // the active entries. getCurrentLayer is called for its effect and its result is dropped.
        d.createColorList();
        d.getCurrentLayer();
        d.updateImageRange(true);
    }

    // The index is not checked and must lie below getColorCount(). Entry n carries id bit 1 << n
    // up to n = 255, so index 1 is the colour with id 2.
    static _color& colour(cTrelvic& d, int index) { return *std::next(d.getColorList().begin(), index); }
    static bool active(const cPath& p) { return p.isStatus(PathActive); }
    static bool selected(const cPath& p) { return p.isStatus(PathSelected); }
};

// --- Colours -----------------------------------------------------------------

TEST_F(Layers, ColourListHasSeparateFillAndStrokeEntriesInOrderOfFirstUse)
{
    cTrelvic& d = makeDoc();
    addRect(d, 0, 0, 10, 10, kRed);
    CMYK_color redStroke = kRed;
    addRect(d, 20, 0, 30, 10, CMYK_color(), redStroke);
    addRect(d, 40, 0, 50, 10, kBlue);
    addRect(d, 60, 0, 70, 10, kRed); // no new entry
    d.createColorList();
    // Four paths give three entries: red fill, red stroke, blue fill; the last rectangle finds the
    // red fill already listed. This is an ASSERT because colour() would step past the end of a
    // shorter list.
    ASSERT_EQ(d.getColorCount(), 3);
    EXPECT_TRUE(colour(d, 0).isCMYK(kRed));
    EXPECT_FALSE(colour(d, 0).isContour());
    // Ids are single bits by position, here 1, 2 and 4, so a combination of colours can be written
    // as one number.
    EXPECT_EQ(colour(d, 0).getID(), 1);
    EXPECT_TRUE(colour(d, 1).isCMYK(kRed));
    EXPECT_TRUE(colour(d, 1).isContour());
    EXPECT_EQ(colour(d, 1).getID(), 2);
    EXPECT_TRUE(colour(d, 2).isCMYK(kBlue));
    EXPECT_EQ(colour(d, 2).getID(), 4);
    for (const _color& c : d.getColorList())
        EXPECT_TRUE(c.isActive());
    EXPECT_TRUE(d.areAllColorsActive());
    EXPECT_TRUE(d.hasDocumentColor(kBlue));
    EXPECT_FALSE(d.hasDocumentColor(kGreen));
}

TEST_F(Layers, AFillMatchingOnlyAnActiveStrokeEntryIsNotActive)
{
    cTrelvic& d = makeDoc();
    addRect(d, 0, 0, 10, 10, CMYK_color(), kRed); // red stroke entry
    cPath& blueFill = addRect(d, 20, 0, 30, 10, kBlue);
    d.createColorList();
    // Recoloured behind the list's back: red now only exists as a stroke.
    blueFill.setFill(kRed);
    // Matches the paths against the list as it stands, without rebuilding it. The recoloured path
    // is now a red fill, the list holds a red stroke and a blue fill, and so nothing matches and
    // its bit goes off.
    d.updateActivePaths();
    EXPECT_TRUE(active(d.getImagePaths().front()));
    EXPECT_FALSE(active(blueFill));
    // The second argument picks the kind: true asks for a stroke entry, false for a fill entry.
    EXPECT_TRUE(d.isActiveColor(kRed, true));
    EXPECT_FALSE(d.isActiveColor(kRed, false));
}

TEST_F(Layers, ActiveColourCountNeedsPaths)
{
    cTrelvic& d = makeDoc();
    EXPECT_EQ(d.getActiveColorCount(), 0);
    EXPECT_TRUE(d.areAllColorsActive()) << "neither paths nor colours";
    addRect(d, 0, 0, 10, 10, kRed);
    d.createColorList();
    // Removes the paths but leaves the colour list with its one entry. The active count is 0 as in
    // the empty document, yet areAllColorsActive now answers false.
    d.getImagePaths().clear();
    EXPECT_EQ(d.getActiveColorCount(), 0);
    EXPECT_FALSE(d.areAllColorsActive()) << "colours but no paths";
}

TEST_F(Layers, MoreColoursThanIdBitsShareTheLastBitAndLoseNothing)
{
    // The id space holds 256 single bits; what happened to a 257th colour
    // was left open. Every path must stay reachable and be shown.
    cTrelvic& d = makeDoc();
    for (int i = 0; i < 300; ++i)
        addRect(d, i * 2.0, 0, i * 2.0 + 1, 1, rgb(i % 256, i / 256, 7));
    d.createColorList();
    ASSERT_EQ(d.getColorCount(), 300);
    const UInt256 last = UInt256(1) << 255;
    // Index 254 is the last with a bit to itself; from 255 on the entries share bit 255. The
    // checks take both ends of that group, 255 and 299.
    EXPECT_EQ(colour(d, 254).getID(), UInt256(1) << 254);
    EXPECT_EQ(colour(d, 255).getID(), last);
    EXPECT_EQ(colour(d, 299).getID(), last);
    d.updateActivePaths();
    for (const cPath& p : d.getImagePaths())
        ASSERT_TRUE(active(p));

    // Switching on colour 299 alone shows the colours sharing its bit.
    d.activateLayerColors(last);
    d.updateActivePaths();
    // The mask holds just bit 255, so paths 255 and 299 come on together while 254, which has its
    // own bit, goes off.
    EXPECT_TRUE(active(*std::next(d.getImagePaths().begin(), 299)));
    EXPECT_TRUE(active(*std::next(d.getImagePaths().begin(), 255)));
    EXPECT_FALSE(active(*std::next(d.getImagePaths().begin(), 254)));
}

// --- Current layer -----------------------------------------------------------

TEST_F(Layers, CurrentLayerFollowsTheActiveColoursAndIsMadeOnce)
{
    cTrelvic& d = makeDoc();
    addRect(d, 0, 0, 10, 10, kRed);
    addRect(d, 20, 0, 30, 10, kBlue);
    d.createColorList();
    auto all = d.getCurrentLayer();
    // Red has bit 1 and blue bit 2, so both active give 1 | 2 = 3.
    EXPECT_EQ(all->getID(), 3);
    // Asking again with the same active colours must return the same object, not an equal copy.
    EXPECT_EQ(d.getCurrentLayer(), all);
    EXPECT_EQ(d.getLayers().size(), 1u);
    ASSERT_NE(all->getTiles(), nullptr);
    ASSERT_NE(all->getWeedlines(), nullptr);
    EXPECT_EQ(d.getWeedlines(), all->getWeedlines());

    colour(d, 0).setActive(false);
    auto blue = d.getCurrentLayer();
    EXPECT_EQ(blue->getID(), 2);
    EXPECT_EQ(d.getLayers().size(), 2u);
    EXPECT_FALSE(active(d.getImagePaths().front())) << "a new layer updates the paths";

    colour(d, 1).setActive(false);
    EXPECT_EQ(d.getCurrentLayer()->getID(), 0) << "no active colour: layer 0";
}

TEST_F(Layers, NewLayersTakeTheRotationAndTheFitAreaSetting)
{
    cTrelvic& d = makeDoc();
    addRect(d, 0, 0, 10, 10, kRed);
    addRect(d, 20, 0, 30, 10, kBlue);
    finish(d);
    d.setRotation(false, 90, tvPoint(0, 0));
    d.setFitArea(false);
    // finish made layer 3 only, so layer 1 is first made here, after both settings were changed,
    // and has to pick them up at that moment.
    auto layer = d.getLayer(1);
    EXPECT_EQ(layer->getRotation(), 90);
    EXPECT_FALSE(layer->getFitArea());
}

TEST_F(Layers, FitAreaDecidesWhetherInactiveColoursCount)
{
    cTrelvic& d = makeDoc();
    addRect(d, 0, 0, 10, 10, kRed);
    addRect(d, 100, 0, 110, 10, kBlue);
    finish(d);
    colour(d, 1).setActive(false);
    d.setFitArea(true);
    // The red rectangle ends at 10 and the range adds a margin of 0.01. With the fit area off the
    // inactive blue one counts too, which moves the edge to 110.01.
    EXPECT_NEAR(d.getImageRange().max.x, 10.01, 1e-9);
    EXPECT_TRUE(d.isPartialColors());
    d.setFitArea(false);
    EXPECT_NEAR(d.getImageRange().max.x, 110.01, 1e-9);
    EXPECT_FALSE(d.getLayerFitArea());
    EXPECT_FALSE(d.getCurrentFitArea());
}

TEST_F(Layers, UpdateAllLayersDropsFreeTilesAndReturnsToTheCurrentLayer)
{
    cTrelvic& d = makeDoc();
    addRect(d, 0, 0, 10, 10, kRed);
    addRect(d, 20, 0, 30, 10, kBlue);
    finish(d);
    colour(d, 1).setActive(false);
    auto red = d.getCurrentLayer();
    // Two layers exist by now, 3 from finish and 1 from the call above. Each gets a free tile, so
    // an empty list afterwards shows that the update reached it.
    for (_layer& l : d.getLayers())
        l.getTiles()->getFreeTiles().push_back(tvRange(tvPoint(1, 1), tvPoint(2, 2)));
    d.updateAllLayers();
    for (_layer& l : d.getLayers())
        EXPECT_TRUE(l.getTiles()->getFreeTiles().empty());
    // Going through the other layers must not leave their colours switched on: the same layer is
    // current again, with red active and blue not.
    EXPECT_EQ(d.getCurrentLayer(), red);
    EXPECT_TRUE(colour(d, 0).isActive());
    EXPECT_FALSE(colour(d, 1).isActive());
}

// --- Mirror --------------------------------------------------------------------

TEST_F(Layers, MirroringAllColoursReachesExistingAndLaterLayers)
{
    cTrelvic& d = makeDoc();
    addRect(d, 0, 0, 10, 10, kRed);
    addRect(d, 20, 0, 30, 10, kBlue);
    finish(d);
    d.getLayer(1); // exists before the toggle
    d.toggleMirror();
    EXPECT_TRUE(d.isMirrorAllLayers());
    EXPECT_TRUE(d.getCurrentLayer()->getMirror());
    // With all colours active the mirror is held for the whole document, and the layer has no mark
    // of its own.
    EXPECT_FALSE(d.getCurrentLayer()->hasOwnMirror());
    EXPECT_TRUE(d.getLayer(1)->getMirror());
    // Layers 0 and 2 did not exist: they are mirrored when they are made.
    // (Every combination used to be created by the toggle itself.)
    EXPECT_EQ(d.getLayers().size(), 2u);
    EXPECT_TRUE(d.getLayer(0)->getMirror());
    EXPECT_TRUE(d.getLayer(2)->getMirror());
    // Closed paths keep their cut direction in the mirrored output.
    for (const cPath& p : d.getImagePaths())
        EXPECT_EQ(p.getDirection(), 1);

    // Dropping the document's mirror also reaches layers 0 and 2, which were made while it was on,
    // and the paths' direction goes from 1 back to 2.
    d.toggleMirror();
    EXPECT_FALSE(d.isMirrorAllLayers());
    for (_layer& l : d.getLayers())
        EXPECT_FALSE(l.getMirror());
    EXPECT_FALSE(d.getLayer(UInt256(2))->getMirror());
    for (const cPath& p : d.getImagePaths())
        EXPECT_EQ(p.getDirection(), 2);
}

TEST_F(Layers, MirroringOneColourMarksItsLayerAndAllColoursLeaveItAlone)
{
    cTrelvic& d = makeDoc();
    addRect(d, 0, 0, 10, 10, kRed);
    addRect(d, 20, 0, 30, 10, kBlue);
    finish(d);
    colour(d, 1).setActive(false);
    // With blue switched off, the toggle marks the layer of the active colours, id 1, instead of
    // the whole document.
    d.toggleMirror();
    auto red = d.getCurrentLayer();
    EXPECT_EQ(red->getID(), 1);
    EXPECT_TRUE(red->getMirror());
    EXPECT_TRUE(red->hasOwnMirror());
    EXPECT_FALSE(d.isMirrorAllLayers());
    EXPECT_FALSE(d.getLayer(3)->getMirror());

    colour(d, 1).setActive(true);
    d.toggleMirror(); // all colours: every layer without its own mirror
    EXPECT_TRUE(d.getLayer(3)->getMirror());
    EXPECT_TRUE(d.getLayer(2)->getMirror());
    // The layer's own mirror and the document's do not cancel each other out: with both on, the
    // layer still reads as mirrored.
    EXPECT_TRUE(d.getLayer(1)->getMirror()) << "own mirror: left as it was";
    // Turns off the document's mirror. Layer 3 depended on it and goes back, while layer 1 keeps
    // its own.
    d.toggleMirror();
    EXPECT_TRUE(d.getLayer(1)->getMirror());
    EXPECT_FALSE(d.getLayer(3)->getMirror());
}

TEST_F(Layers, MirroringManyColoursMakesNoLayerPerCombination)
{
    // It used to make a layer, with a full tile set, for each of the 2^n
    // combinations: out of memory near 16 colours, and past 31 the counter
    // overflowed.
    cTrelvic& d = makeDoc();
    for (int i = 0; i < 40; ++i)
        addRect(d, i * 20.0, 0, i * 20.0 + 10, 10, rgb(i, 0, 0));
    finish(d);
    d.toggleMirror();
    EXPECT_EQ(d.getLayers().size(), 1u);
    for (_color& c : d.getColorList())
        c.setActive(false);
    colour(d, 33).setActive(true);
    auto one = d.getCurrentLayer();
    // The one is widened to UInt256 before the shift, since shifting a 32-bit int by 33 is
    // undefined.
    EXPECT_EQ(one->getID(), UInt256(1) << 33);
    // This layer was made after the toggle, so its mirror comes from the document's recorded
    // state.
    EXPECT_TRUE(one->getMirror());
}

TEST_F(Layers, ClearDocumentForgetsColoursLayersAndTheMirror)
{
    cTrelvic& d = startedDoc();
    addRect(d, 0, 0, 10, 10, kRed);
    finish(d);
    d.toggleMirror();
    d.clearDocument();
    EXPECT_EQ(d.getColorCount(), 0);
    EXPECT_TRUE(d.getLayers().empty());
    EXPECT_FALSE(d.isMirrorAllLayers());
    // The layer list was just seen to be empty, so this call makes a new layer, which must not
    // inherit the earlier mirror.
    EXPECT_FALSE(d.getCurrentLayer()->getMirror());
    d.shutdown();
}

// --- Selection -----------------------------------------------------------------

TEST_F(Layers, SelectAllCoversTheActivePathsAndDeselectingClearsTheSize)
{
    cTrelvic& d = makeDoc();
    // Width 10 and height 5 differ, so swapped axes in the selection size would be noticed.
    cPath& red = addRect(d, 0, 0, 10, 5, kRed);
    cPath& blue = addRect(d, 20, 0, 30, 10, kBlue);
    finish(d);
    colour(d, 1).setActive(false);
    // Makes layer 1, which refreshes the paths' active bits, so that blue is inactive before
    // selectAll runs.
    d.getCurrentLayer();
    d.selectAll(true);
    EXPECT_TRUE(selected(red));
    EXPECT_FALSE(selected(blue)) << "inactive paths are left alone";
    EXPECT_EQ(d.getSelectedCount(), 1);
    const tvRange r = d.getPathRange(red);
    // The selection range keeps the margin and equals the path's own range; the size below does
    // not.
    EXPECT_EQ(d.getSelectionRange().min, r.min);
    EXPECT_EQ(d.getSelectionRange().max, r.max);
    // The size is the size cut: without the ranges' margin (it read 10.02).
    EXPECT_NEAR(d.getSelectionSize().x, 10.0, 1e-9);
    EXPECT_NEAR(d.getSelectionSize().y, 5.0, 1e-9);
    EXPECT_TRUE(d.hasSelection());
    d.selectAll(false);
    EXPECT_FALSE(selected(red));
    EXPECT_EQ(d.getSelectionSize(), tvPoint(0, 0));
    EXPECT_FALSE(d.hasSelection());
}

TEST_F(Layers, InvertingTwiceRestoresTheBitsButTheRangeCoversTheLastSelection)
{
    cTrelvic& d = makeDoc();
    cPath& a = addRect(d, 0, 0, 10, 10, kRed);
    cPath& b = addRect(d, 20, 0, 30, 10, kRed);
    finish(d);
    // Sets the bit directly, without going through the document, so the selection range has not
    // been worked out yet at this point.
    a.getStatus() |= PathSelected;
    d.invertSelection();
    EXPECT_FALSE(selected(a));
    EXPECT_TRUE(selected(b));
    d.invertSelection();
    EXPECT_TRUE(selected(a));
    EXPECT_FALSE(selected(b));
    // The range is that of path a, selected by the second inversion. Had it also kept path b from
    // the first one, the edge would be at 30.01.
    EXPECT_NEAR(d.getSelectionRange().max.x, 10.01, 1e-9);
    EXPECT_NEAR(d.getSelectionSize().x, 10.0, 1e-9);
}

TEST_F(Layers, CancelSelectionActsOnlyInAPickState)
{
    cTrelvic& d = makeDoc();
    cPath& a = addRect(d, 0, 0, 10, 10, kRed);
    finish(d);
    d.selectAll(true);
    // This mode lacks bit 0x800, so the cancel below must leave the selection as it is.
    d.setToolModeA(0x1);
    d.cancelSelection();
    EXPECT_TRUE(selected(a));
    EXPECT_TRUE(d.hasSelection());

    // Mode 0x803 goes in and 0x3 comes out: the cancel takes away the one bit and keeps the rest
    // of the mode.
    d.setToolModeA(0x1 | 0x2 | 0x800);
    d.setTileSelection(true);
    d.cancelSelection();
    EXPECT_FALSE(selected(a));
    EXPECT_FALSE(d.hasSelection());
    EXPECT_FALSE(d.isTileSelection());
    EXPECT_EQ(d.getToolModeA(), 0x1u | 0x2u) << "only bit 0x800 ends";
}

TEST_F(Layers, MarkPathsInRangeMarksDesignPathsAndRegistrationMarks)
{
    cTrelvic& d = startedDoc();
    cPath& inside = addRect(d, 0, 0, 10, 10, kRed);
    cPath& outside = addRect(d, 100, 100, 110, 110, kRed);
    // Registration marks belong to the selection object and not to the image paths, which is why
    // this test needs a started document.
    auto& marks = d.getSelection()->getRegmarks();
    marks.emplace_back();
    marks.back().moveTo(5, 5);
    marks.back().lineTo(6, 6);
    finish(d);
    // The zone from -1 to 20 encloses the first rectangle and the mark completely and lies well
    // clear of the one at 100.
    d.markPathsInRange(true, tvRange(tvPoint(-1, -1), tvPoint(20, 20)));
    EXPECT_TRUE(inside.isStatus(PathAuxiliary));
    EXPECT_FALSE(outside.isStatus(PathAuxiliary));
    EXPECT_TRUE(marks.back().isStatus(PathAuxiliary));
    d.markPathsInRange(false, tvRange(tvPoint(-1, -1), tvPoint(20, 20)));
    EXPECT_FALSE(inside.isStatus(PathAuxiliary));
    EXPECT_FALSE(marks.back().isStatus(PathAuxiliary));
    d.shutdown();
}

// With a record the zone's paths come back exactly: the user's own
// knife-off path keeps its bit; without one, clearing clears it too.
TEST_F(Layers, CollectPathsInRangeWithARecordGivesBackOnlyWhatItTook)
{
    cTrelvic& d = startedDoc();
    cPath& taken = addRect(d, 0, 0, 10, 10, kRed);
    cPath& usersOwn = addRect(d, 5, 5, 8, 8, kRed);
    cPath& outside = addRect(d, 100, 100, 110, 110, kRed);
    // Set before collecting, so this path lies in the zone with its bit already on.
    usersOwn.getStatus() |= PathAuxiliary;
    auto& marks = d.getSelection()->getRegmarks();
    marks.emplace_back();
    marks.back().moveTo(5, 5);
    marks.back().lineTo(6, 6);
    finish(d);
    const tvRange zone(tvPoint(-1, -1), tvPoint(20, 20));
    // The same record has to go to both calls: the first fills it, the second works from it and
    // empties it.
    cPathMarks record;
    collectPathsInRange(d, true, zone, &record);
    EXPECT_TRUE(taken.isStatus(PathAuxiliary));
    EXPECT_TRUE(marks.back().isStatus(PathAuxiliary));
    EXPECT_FALSE(outside.isStatus(PathAuxiliary));
    // Two entries, the first rectangle and the mark. The path whose bit was already on is left
    // out, which is how it survives the return.
    EXPECT_EQ(record.size(), 2u);
    EXPECT_FALSE(record.contains(usersOwn));
    collectPathsInRange(d, false, zone, &record);
    EXPECT_FALSE(taken.isStatus(PathAuxiliary));
    EXPECT_FALSE(marks.back().isStatus(PathAuxiliary));
    EXPECT_TRUE(usersOwn.isStatus(PathAuxiliary));
    EXPECT_TRUE(record.empty());
    // Without a record the zone alone decides, so the bit set by hand goes as well.
    collectPathsInRange(d, false, zone);
    EXPECT_FALSE(usersOwn.isStatus(PathAuxiliary));
    d.shutdown();
}

// --- Recolouring -----------------------------------------------------------------

TEST_F(Layers, RecolouringGivesEverySelectedPathTheColourOfTheLastOnesKindAndK)
{
    cTrelvic& d = makeDoc();
    cPath& red = addRect(d, 0, 0, 10, 10, kRed);
    // K and the flags differ from those of the red path, so the result shows which selected path
    // they were taken from.
    cPath& blue = addRect(d, 20, 0, 30, 10, CMYK_color(0, 0, 255, 17, true, true));
    cPath& green = addRect(d, 40, 0, 50, 10, kGreen);
    finish(d);
    red.getStatus() |= PathSelected;
    blue.getStatus() |= PathSelected;
    d.applySelectedColor(10, 20, 30);

    // 10, 20 and 30 come from the call; 17 and the two flags come from blue, the last selected
    // path.
    const CMYK_color expected(10, 20, 30, 17, true, true);
    EXPECT_EQ(red.getFill(), expected);
    EXPECT_EQ(blue.getFill(), expected);
    EXPECT_EQ(green.getFill(), kGreen);
    EXPECT_FALSE(selected(red));
    EXPECT_FALSE(selected(blue));
    // Colours rebuilt from the drawing: the new one and the old ones that
    // still exist are active, and their layer is current.
    ASSERT_EQ(d.getColorCount(), 2);
    // The first rectangle now has the new colour, so that colour takes index 0 and green follows
    // at index 1.
    EXPECT_TRUE(colour(d, 0).isCMYK(expected));
    EXPECT_TRUE(colour(d, 0).isActive());
    EXPECT_TRUE(colour(d, 1).isActive());
    // Two entries give 1 | 2 = 3, where the three colours before the change had layer 7.
    EXPECT_EQ(d.getCurrentLayer()->getID(), 3);
    EXPECT_EQ(d.getLayers().size(), 1u) << "the old layers went with the old colours";
    EXPECT_TRUE(active(red) && active(blue) && active(green));
}

TEST_F(Layers, RecolouringWithoutASelectionChangesNothing)
{
    cTrelvic& d = makeDoc();
    cPath& red = addRect(d, 0, 0, 10, 10, kRed);
    finish(d);
    auto layer = d.getCurrentLayer();
    d.applySelectedColor(1, 2, 3);
    EXPECT_FALSE(d.changeSelectedColor()) << "no dialog without a selection";
    EXPECT_EQ(red.getFill(), kRed);
    // Getting the earlier layer back shows that the call did not rebuild colours and layers, as a
    // real recolouring does.
    EXPECT_EQ(d.getCurrentLayer(), layer);
}

} // namespace
} // namespace trv::test
