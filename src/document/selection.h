#pragma once
// trv::cSelection: the document's registration marks and the state of the
// work area's mark tools (pick radius, mark size, highlight outline), with
// the operations of those tools: placing marks that snap to tile borders and
// weed lines, removing and toggling them, replacing the four corner marks,
// and finding four corner marks for print and cut.
//
// A mark is an ordinary path kept apart from the design, in document
// coordinates. Whether mark i is used on a layer is bit 2^i of that layer's
// regmark mask (the masks hold 256 bits), so the list order is the marks'
// identity: marks are only appended, and a removal moves the bits of the
// marks behind it on every layer.
//
// Window points are window pixels as the work area's mouse handling passes
// them, mapped to model millimetres by the window that shows the tile grid
// (the document's TileView; without one a pixel is a millimetre from the
// origin, y up). Modifier keys are read at each call.
//
// Created by the document at start-up and released at shut-down; main
// thread only, nothing locks.

#include "model/list.h"
#include "model/path.h"
#include "model/point.h"
#include "model/range.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace trv {

class cTrelvic;
class TileView;

class cSelection {
public:
    // One corner of the highlight outline, in window pixels.
    struct HighlightPoint {
        std::int64_t x = 0;
        std::int64_t y = 0;
    };
    using Highlight = std::array<HighlightPoint, 5>;

    // The modifier keys as they are held at the moment of a call.
    struct Modifiers {
        bool shift = false;
        bool ctrl = false;
    };
    using ModifierSource = std::function<Modifiers()>;

    // Status bits of a weed line: it runs horizontally (constant y) or
    // vertically (constant x).
    static constexpr std::uint64_t kWeedlineHorizontal = 0x200;
    static constexpr std::uint64_t kWeedlineVertical = 0x400;
    // A mark is found at a corner when its width lies within this of the
    // size looked for (millimetres).
    static constexpr double kCornerWidthTolerance = 1.0;

    // Why a mark was not placed; None when it was.
    enum class MarkRefusal { None, OutsideDesign, ListFull };
    // The texts that tell the user why (see refusalText).
    static constexpr long TEXT_MARK_OUTSIDE = 1194;
    static constexpr long TEXT_MARK_LIST_FULL = 1195;
    // The text id of a refusal; 0 for None.
    static long refusalText(MarkRefusal refusal);

    // doc is not owned and may be null (then only the plain state and list
    // operations may be used). Empty list, pick size 24, half mark size 5,
    // outline reset; modifier keys from the toolkit.
    explicit cSelection(cTrelvic* doc);
    ~cSelection();
    cSelection(const cSelection&) = delete;
    cSelection& operator=(const cSelection&) = delete;

    // --- State ----------------------------------------------------------------
    tvList<cPath>& getRegmarks() { return marks; }
    const tvList<cPath>& getRegmarks() const { return marks; }
    // Removes every mark; the layers' masks are left as they are.
    void clearRegmarks() { marks.clear(); }

    // Side of a new mark in millimetres; returns half of it (the pick margin).
    double setMarkSize(double size);
    double getMarkSize() const { return markSize; }
    double getHalfMarkSize() const { return halfMarkSize; }

    // Radius in window pixels of the tile-border and weed-line hit tests.
    void setPickSize(int pixels) { pickSize = pixels; }
    int getPickSize() const { return pickSize; }

    Highlight& getHighlight() { return highlight; }
    void resetHighlight() { highlight = Highlight{}; }

    cTrelvic* getDocument() const { return doc; }

    // Where the modifier keys are read; tests install their own.
    void setModifierSource(ModifierSource source) { modifiers = std::move(source); }

    // (h, h) with asIs, else (h / scale x, h / scale y); h is the half mark
    // size, scale the document's image scale.
    tvPoint getPickMargin(bool asIs) const;

    // --- The mark tools (window pixels) --------------------------------------
    // The square of the half mark size around the window point, snapped to
    // the tile border under it unless free placement is in effect; window
    // units. Always true.
    bool hitTile(tvRange& out, std::int64_t x, std::int64_t y);
    // The same square snapped to the weed line under the point. False, out
    // untouched, when the current layer has no weed lines; true otherwise
    // (snapped or not).
    bool hitWeedline(tvRange& out, std::int64_t x, std::int64_t y);
    // The outline a click would place: a diamond through the middles of the
    // snapped square's sides. Returns what hitWeedline returned.
    bool updateHighlight(std::int64_t x, std::int64_t y);
    // Places a mark at the window point: a corner triangle at the image
    // range's corners, an edge triangle on its edges, a diamond elsewhere or
    // always when forced. Not forced, a mark outside the image range is
    // taken back (unless free placement is in effect and the design has no
    // sign modules). A placed mark is used on the current layer (and on every
    // layer while every colour is active). Returns why a mark was not
    // placed (None when it was): the caller tells the user.
    MarkRefusal addRegmark(std::int64_t x, std::int64_t y, bool forced);
    // The first mark under the point: removed when forced or Ctrl or Shift
    // is held, else made unused when it is used. Returns true.
    bool clickRegmark(std::int64_t x, std::int64_t y, bool forced);
    // Flips the current layer's used bit of the first mark under the point;
    // false when no mark is there.
    bool toggleRegmarkAt(std::int64_t x, std::int64_t y);
    bool isRegmarkAt(std::int64_t x, std::int64_t y);
    // Replaces the marks at the four corners of a window range (the image
    // range as the window shows it): each corner's mark is removed and a
    // new one placed on the image range's corner nearest to it. Corners do
    // not snap to tile borders or weed lines, which lie inside the design.
    // Returns why the first corner left without a mark was (None when all
    // four were placed).
    MarkRefusal clickCorners(bool forced, const tvRange& window);

    // --- Used state (index = position in the list) ---------------------------
    // On the current layer (created when missing). A mark past the 256th
    // has no bit and is never used.
    void setRegmarkUsed(std::size_t index, bool used);
    bool isRegmarkUsed(std::size_t index);
    // On every layer, including layers made later.
    void setRegmarkUsedAllLayers(std::size_t index, bool used);
    // Every mark, or none, used on the current layer; then the image range.
    void useAllRegmarks();
    void useNoRegmarks();

    // --- Corner marks for print and cut ------------------------------------------
    // Looks among the design paths and the marks (not printed ones) for a
    // mark of width size (within kCornerWidthTolerance) at each corner of the
    // image range. Each hit gets PathAuxiliary set with tag, cleared without.
    // found (may be null) receives the number of hits. True when four hits
    // name four different paths.
    bool detectRegmarks(bool tag, int* found, double size);
    // Clears PathAuxiliary on every mark.
    void clearMarkFlags();
    // Tags (PathAuxiliary) the design paths lying within size of an image
    // corner, switches the fit area on and recomputes the image range.
    void markCornerPaths(double size);

private:
    // The document; the operations above need one.
    cTrelvic& document() const;
    bool isFreePlacement() const;
    Modifiers currentModifiers() const;
    const TileView* tileView() const;
    tvPoint screenToModel(double x, double y) const;
    tvPoint screenToDesign(double x, double y) const;
    // The pick square around a model point, window units.
    tvRange pickSquare(const tvPoint& p) const;
    // The first mark whose stored range holds the design point; end() when
    // none does.
    tvList<cPath>::iterator findRegmarkAt(std::int64_t x, std::int64_t y);
    tvList<cPath>::iterator findRegmarkAt(const tvPoint& designPoint);
    // Takes the mark out of the list, moving the used bits of the marks
    // behind it; the caller refreshes the image range.
    void removeRegmark(tvList<cPath>::iterator hit);
    // The image range less the margin it carries beyond the design's
    // outlines: the edges a snapped mark lands on.
    tvRange outlineEdges() const;
    // Refreshes the image range, with tiles when the unscaled size moved
    // away from before.
    void updateRangeAfterChange(const tvPoint& before);
    // Places a mark around the model point as addRegmark does after its
    // snapping.
    MarkRefusal placeRegmark(const tvPoint& at, bool forced);

    int pickSize = 24;
    // The constructor leaves the pair consistent (half = size / 2) until the
    // main frame sets the configured size.
    double markSize = 10.0;
    double halfMarkSize = 5.0;
    Highlight highlight{};
    // The model point the last pick square was made around: the mark is
    // placed from it (the square itself is in window rows, running down).
    tvPoint picked{};
    cTrelvic* doc;
    ModifierSource modifiers;
    tvList<cPath> marks;
};

} // namespace trv
