#pragma once
// trv::cWeedlines: the weed lines of one layer (straight horizontal or
// vertical cuts through the waste around a design, kept as ordinary paths in
// document coordinates) and the scan-line crossing count that both the weed
// lines and the document's inner-path marking rely on.
//
// Owned by its layer (_layer::init creates it). Main thread only; the cutting
// job's worker reads the list while the main thread waits.

#include "model/layer.h"
#include "model/list.h"
#include "model/path.h"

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

    // doc is not owned and outlives the object. No weed lines, every option
    // off.
    explicit cWeedlines(LayerHost* doc);
    ~cWeedlines();
    cWeedlines(const cWeedlines&) = delete;
    cWeedlines& operator=(const cWeedlines&) = delete;

    // The layer's weed lines in the order added; callers may read, change in
    // place and append. Empty: the layer has none.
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

    LayerHost* getDocument() const { return doc; }

private:
    struct Crossing {
        double position; // along the scan line: x of a horizontal line, y of a vertical one
        int pathIndex;   // place of the crossed path in the document's list
        cPath* path;
    };
    // Every crossing of the scan line with the counted paths, sorted by
    // position (ties by path index, then in segment order).
    std::vector<Crossing> findCrossings(int direction, double value);

    bool firstOption = false;
    bool secondOption = false;
    bool thirdOption = false;
    LayerHost* doc;
    tvList<cPath> paths;
};

} // namespace trv
