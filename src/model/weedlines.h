#pragma once
// trv::cWeedlines: the weed lines of one layer (straight horizontal or
// vertical cuts through the waste around a design, kept as ordinary paths in
// document coordinates), the tools that add, find and remove them, and the
// scan-line crossing count that both the weed lines and the document's
// inner-path marking rely on.
//
// Window points are pixels of the work area that shows the design, mapped to
// image millimetres by the document's TileView (LayerHost::getTileView);
// without one a pixel is a millimetre from the origin, y up. Positions are
// therefore quantised to whole pixels of the current view.
//
// Owned by its layer (_layer::init creates it). Main thread only; the cutting
// job's worker reads the list while the main thread waits.

#include "model/layer.h"
#include "model/list.h"
#include "model/path.h"
#include "model/tool_mode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace trv {

class cWeedlines {
public:
    // Direction of a scan line.
    enum Direction : int {
        Vertical = 0,   // the line x = value
        Horizontal = 1, // the line y = value
    };

    // Parameters, coefficients and discriminants below this magnitude count
    // as zero when a segment is solved.
    static constexpr double kZero = 5e-6;
    // A path's exact transformed extent shrunk by this much on each side
    // decides whether a scan line meets it, so that a line that only grazes
    // an extreme finds nothing.
    static constexpr double kGraze = 0.01;
    // A new line reaches this many times the design's width (height) beyond
    // it on both sides.
    static constexpr double kMarginFactor = 4.0;
    // Step of the automatic scan, millimetres.
    static constexpr double kScanStep = 1.0;
    // Half side of the box removeAt looks in when the automatic lines replace
    // what lies at their point, pixels.
    static constexpr int kRemoveRadius = 2;
    // A weed line whose width (height) lies within this is vertical
    // (horizontal).
    static constexpr double kStraight = 0.001;

    // Tool bits read by addLine and set by createAll (model/tool_mode.h):
    // word A TOOL_WEEDLINE and WEED_HORIZONTAL (clear: vertical lines); word
    // B the three options, WEED_SHORT, WEED_DETAILED and WEED_INVERSE.

    // Status bits of a weed line, beside PathTightRange (always set).
    static constexpr std::uint64_t kLineHorizontal = 0x200; // constant y
    static constexpr std::uint64_t kLineVertical = 0x400;   // constant x
    static constexpr std::uint64_t kLineFirstOption = 0x800;
    static constexpr std::uint64_t kLineSecondOption = 0x2000;
    static constexpr std::uint64_t kLineThirdOption = 0x1000;
    // Added to the kind bits of both nodes of a weed line.
    static constexpr std::int64_t kLineNodeMark = 8;

    // doc is not owned and outlives the object. No weed lines, every option
    // off.
    explicit cWeedlines(LayerHost* doc);
    ~cWeedlines();
    cWeedlines(const cWeedlines&) = delete;
    cWeedlines& operator=(const cWeedlines&) = delete;

    // The layer's weed lines in the order added; callers may read, change in
    // place and append. Each is a move node and a line node in document
    // coordinates. Empty: the layer has none.
    tvList<cPath>& getPaths() { return paths; }
    const tvList<cPath>& getPaths() const { return paths; }
    // Deletes every weed line.
    void clear() { paths.clear(); }

    // A new line covers only the stretch around the clicked point.
    void setFirstOption(bool on) { firstOption = on; }
    // Crossings are taken one by one (even-odd) rather than per object.
    void setSecondOption(bool on) { secondOption = on; }
    // A new line covers the stretches inside the design instead of the waste.
    void setThirdOption(bool on) { thirdOption = on; }
    void resetOptions() { firstOption = secondOption = thirdOption = false; }

    // --- The tools (window pixels) -------------------------------------------
    // Adds the weed line pieces through the window point: direction and
    // options from the document's tool words, the line spanning the design
    // widened by kMarginFactor on both sides, interrupted where it would cut
    // into an object (see the options). A point beyond the widened design on
    // the far side (greater coordinate) adds nothing. The design's paths are
    // unchanged but for their PathParity marks.
    void addLine(long x, long y);
    // Automatic weed lines over the whole design: horizontal, vertical while
    // Shift is held; one through the middle of every band of objects and one
    // through every gap between bands. Sets the tool words for it and leaves
    // them so; running it twice gives the same lines.
    void createAll();
    // byRange: the first weed line whose image range meets the box of
    // +-kRemoveRadius pixels around the point. Otherwise every weed line
    // whose first point (image coordinates) lies within the box's x or y
    // interval: all pieces of the lines through the point. True when one was
    // removed.
    bool removeAt(long x, long y, bool byRange);
    // The first weed line in list order whose image range meets the box of
    // +-radius pixels around the point: its place (end() when none), its
    // status (0 when none), its direction (2 vertical, 1 horizontal, 0 none
    // or neither).
    tvList<cPath>::iterator findAt(long x, long y, int radius);
    std::uint64_t getStatusAt(long x, long y, int radius);
    int getDirectionAt(long x, long y, int radius);

    // --- The scan ---------------------------------------------------------------
    // The number of crossing positions of the scan line (direction, value in
    // image millimetres) with the document's paths that carry PathActive and
    // not PathAuxiliary, measured on the transformed paths. With any option
    // set every distinct position counts and the crossed paths get
    // PathParity cleared and set alternately along the line, starting with
    // cleared: a properly nested closed path crossed through its middle ends
    // with the bit clear when it lies inside an odd number of counted paths
    // (a hole) and set otherwise. With no option each crossed object counts
    // with its first and its last crossing and gets PathParity set; objects
    // lying between those two are passed over. A path the line misses keeps
    // its bit. Callers with a bool pass true for a horizontal line.
    int countCrossings(int direction, double value);

    // The roots t in [0, 1] of the cubic Bézier coordinate p0..p3 (start,
    // controls, end on one axis) equal to value, ascending; at most three.
    // Roots within kZero of the interval's ends are taken as 0 or 1.
    static std::vector<double> solveSegment(double p0, double p1, double p2, double p3, double value);

    // qsort-style order of records that lead with a double (a crossing, a
    // position): 1 when a's is greater, -1 when smaller, 0 when equal.
    static int Mcmp(const void* a, const void* b);

    // The automatic lines scan an index of the design's segments built once
    // per run (on by default); off, every scan line visits every path.
    void setIndexedScan(bool on) { indexedScan = on; }

    LayerHost* getDocument() const { return doc; }

private:
    struct Crossing {
        double position; // along the scan line: x of a horizontal line, y of a vertical one
        int pathIndex;   // place of the crossed path in the document's list
        int order;       // crossing's place within its path's walk
        cPath* path;
    };
    class ScanIndex;

    // Every crossing of the scan line with the counted paths, sorted by
    // position (ties by path index, then in segment order).
    std::vector<Crossing> findCrossings(int direction, double value);
    void scanPlain(bool horizontal, double value, std::vector<Crossing>& out);
    // The output positions of the scan with the current options (marks the
    // crossed paths as countCrossings says).
    std::vector<double> crossingPositions(int direction, double value);

    // Window point <-> image point.
    tvPoint toImage(double x, double y) const;
    bool toWindow(const tvPoint& p, long& x, long& y) const;
    // The pick box of +-radius pixels around the window point, image
    // coordinates, normalised.
    tvRange pickBox(long x, long y, int radius) const;
    // A weed line's range in image coordinates (as the document measures a
    // path: curve extremes, the 0.01 margin unless PathTightRange).
    tvRange lineRange(const cPath& line) const;
    // Removes the lines of zero length and those ending on the image range's
    // border.
    void removeDegenerate();
    void appendLine(bool horizontal, double value, double from, double to);
    // The two passes of createAll along the scan axis.
    void createBandLines(bool vertical);
    void createGapLines(bool vertical);
    // The scan axis of a pass: direction, the image range on the scan axis
    // and its minimum on the other one.
    struct PassAxis {
        int direction;
        double lo, hi;
        double other;
    };
    // Sets the tool words for a pass (they stay so) and gives its axis.
    PassAxis beginPass(bool vertical);
    // Steps s on by kScanStep until the scan line there crosses something
    // (crossed) or nothing; false when it reaches end first.
    bool seek(double& s, double end, int direction, bool crossed);
    // Replaces the lines at the image point (scan coordinate s along the scan
    // axis, other on the other one) with a new line there; without add only
    // removes them.
    void replaceLineAt(bool vertical, double s, double other, bool add = true);

    bool firstOption = false;
    bool secondOption = false;
    bool thirdOption = false;
    bool indexedScan = true;
    LayerHost* doc;
    tvList<cPath> paths;
    // Built by createAll for its run and dropped afterwards.
    std::unique_ptr<ScanIndex> index;
};

} // namespace trv
