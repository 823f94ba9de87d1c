#pragma once
// One vector object of the drawing: one or more sub-paths of straight and
// cubic Bézier segments (nodes), fill and stroke colours, a status bit set,
// a cached bounding range, dash lengths, grouping levels and optional
// cutting attributes. Coordinates and lengths are in millimetres.
//
// Paths are plain values held in lists and copied freely; a copy owns its
// own attribute object. A path is changed by one thread at a time, and the
// id counter is a plain process-wide value: the document is built on one
// thread at a time (an importer's worker runs while the main thread waits).

#include "model/cmyk_color.h"
#include "model/list.h"
#include "model/node.h"
#include "model/node_list.h"
#include "model/path_attribute.h"
#include "model/point.h"
#include "model/range.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class wxXmlNode;

namespace trv {
class XmlStreamWriter;
}

namespace trv {

// Bits of a path's status word. A bit not listed is not used by paths.
enum PathStatus : std::uint64_t {
    PathInner = 0x1,            // lies inside another path (derived after import/load)
    PathReordered = 0x2,        // scratch mark of a reordering pass
    PathContained = 0x4,        // containment mark of the cutting job's object-tile pass
    PathTightRange = 0x8,       // calculateRange adds no margin
    PathCombined = 0x10,        // forms one object with the path before it
    PathActive = 0x20,          // fill or stroke is an active document colour
    PathAuxiliary = 0x40,       // marked auxiliary path (weed lines, found marks)
    PathSelected = 0x80,        // selected (only active paths are)
    PathDashed = 0x100,         // cut dashed with the dash lengths
    PathCutOff = 0x4000,        // cut as a cut-off line at the path's left edge
    PathOpen = 0x8000,          // open: no orientation (set by calculateRange)
    PathPainted = 0x10000,      // drawn in the current paint
    PathHighlighted = 0x20000,  // target of the path-attributes dialog
    PathUserRegmark = 0x80000,  // registration mark placed by the user
    PathPrintedRegmark = 0x200000, // printed registration mark read from a design file
    PathPerforated = 0x400000,  // perforated cut
    PathParity = 0x800000,      // parity mark of the weed-line crossing scan
};

class cPath {
public:
    using NodeList = tvList<cNode>;
    using IdList = tvList<std::uint64_t>;

    // A cleared path: see clear().
    cPath();
    cPath(const cPath& other);
    cPath(cPath&& other) noexcept = default;
    cPath& operator=(const cPath& other);
    cPath& operator=(cPath&& other) noexcept = default;
    ~cPath() = default;

    // Prepares the path for reuse: id = current counter value (the counter
    // is not advanced), status 0, not touched, fill and stroke not set
    // (their contour flags kept), fill components 0, stroke components -1,
    // group and combine level 0, the empty range, no nodes, no sub-combined
    // ids, no attributes. The dash lengths are kept.
    void clear();

    // --- building (marks the path touched) ---------------------------------
    // moveTo starts a sub-path and advances the id counter by one.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x, double y);
    // The same from points; only x and y are used.
    void moveToPoint(const tvPoint& p) { moveTo(p.x, p.y); }
    void lineToPoint(const tvPoint& p) { lineTo(p.x, p.y); }
    void curveToPoints(const tvPoint& c1, const tvPoint& c2, const tvPoint& end)
    {
        curveTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
    // Appends a stored node as it is (status and points, flags included);
    // neither marks the path touched nor advances the counter.
    void addNode(std::int64_t status, const tvPoint& point, const tvPoint& bez1, const tvPoint& bez2);

    // --- colours and dashes ------------------------------------------------
    void setFill(const CMYK_color& c) { touched = true; fill = c; }
    void setStroke(const CMYK_color& c) { touched = true; stroke = c; }
    CMYK_color getFill() const { return fill; }
    CMYK_color getStroke() const { return stroke; }
    bool isFill() const { return fill.set; }
    bool isStroke() const { return stroke.set; }
    // Marks the path touched. Unless both lengths are 0, sets PathDashed and
    // stores the lengths (mm); with both 0 nothing else changes.
    void setDashed(double up, double down);
    double& getDashedUpLength() { return dashedUpLength; }
    double& getDashedDownLength() { return dashedDownLength; }
    double getDashedUpLength() const { return dashedUpLength; }
    double getDashedDownLength() const { return dashedDownLength; }
    // Fill or stroke equal to c (all six colour fields).
    bool hasColor(const CMYK_color& c) const { return fill == c || stroke == c; }
    // Fill equal to fillColor, or stroke equal to strokeColor.
    bool hasColors(const CMYK_color& fillColor, const CMYK_color& strokeColor) const
    {
        return fill == fillColor || stroke == strokeColor;
    }

    // --- fields and state --------------------------------------------------
    std::uint64_t& getStatus() { return status; }
    std::uint64_t getStatus() const { return status; }
    void setStatus(std::uint64_t value) { status = value; }
    // True when the status shares a bit with mask.
    bool isStatus(std::uint64_t mask) const { return (status & mask) != 0; }
    std::uint64_t& getID() { return id; }
    std::uint64_t getID() const { return id; }
    std::int64_t& getGroupLevel() { return groupLevel; }
    std::int64_t getGroupLevel() const { return groupLevel; }
    void setGroupLevel(std::int64_t level) { groupLevel = level; }
    std::int64_t& getCombineLevel() { return combineLevel; }
    std::int64_t getCombineLevel() const { return combineLevel; }
    void setCombineLevel(std::int64_t level) { combineLevel = level; }
    IdList& getSubcombinedObjects() { return subcombined; }
    const IdList& getSubcombinedObjects() const { return subcombined; }
    NodeList& getNodes() { return nodes; }
    const NodeList& getNodes() const { return nodes; }
    // The range as last computed or set; an unmeasured path has the empty
    // range (emptyRange()).
    tvRange getRange() const { return range; }
    // Stores r as it is; nothing is recomputed.
    void setRange(const tvRange& r) { range = r; }
    bool isTouched() const { return touched; }

    // --- the path id counter ----------------------------------------------
    // One process-wide value, 1 at start. See clear() and moveTo().
    static void resetCounter() { counter = 1; }
    static void increaseCounter() { ++counter; }
    static std::uint64_t getCounter() { return counter; }

    // --- attributes --------------------------------------------------------
    bool hasAttributes() const { return attributes != nullptr; }
    // The path's attribute object, created with defaults on first request.
    pathAttribute& getAttributes();
    // False without attributes; otherwise whether the cut settings equal
    // those of other (pathAttribute::hasEqualCutSettings).
    bool hasEqualAttributes(const pathAttribute& other) const;

    // --- geometry ----------------------------------------------------------
    // The range of a cleared, unmeasured path: min = (+DBL_MAX, +DBL_MAX),
    // max = (DBL_MIN, DBL_MIN), DBL_MIN being the smallest positive normalised
    // double (not -DBL_MAX). Readers of stored documents compare against it.
    static tvRange emptyRange();

    // Recomputes the open bit and the range from the nodes. Open when the
    // first and last end points lie 0.1 mm or more apart (or either is NaN);
    // an open path gets the contour flag on its stroke and loses its fill.
    // The range covers every end point and the extremes of every curve, plus
    // a 0.01 mm margin unless PathTightRange is set. NaN coordinates are
    // ignored. On a path without nodes only the range is reset to the empty
    // range.
    void calculateRange();

    // Widens range by the box of one cubic segment p0 (start), p1, p2
    // (controls), p3 (end), extremes included (roots of the derivative).
    static void extendRangeByCurve(tvRange& range, const tvPoint& p0, const tvPoint& p1,
                                   const tvPoint& p2, const tvPoint& p3);
    // Whether p lies in box, borders included.
    static bool isPointInRange(const tvPoint& p, const tvRange& box)
    {
        return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
    }
    // One axis of the cubic Bézier p0..p3 at parameter t (0..1).
    static double bezierValue(double t, double p0, double p1, double p2, double p3);

    // --- orientation and start node of a closed path -----------------------
    // Open paths (PathOpen) and paths with fewer than two nodes have no
    // orientation and are left unchanged by all of these.

    // 0 for an open path or one without orientation; otherwise 2 when the
    // path runs counter-clockwise and 1 when it runs clockwise (x to the
    // right, y upwards), decided by the sign of the enclosed area (curves
    // exact). A path without area (one that runs back over itself) is
    // judged by the turn at its leftmost node.
    int getDirection() const;
    // Reverses the path when needed so that getDirection gives 1 (clockwise)
    // for true and 2 for false. Curves keep their kind and swap their
    // control points. Recomputes the range when it reverses.
    void setDirection(bool clockwise);
    // setDirection without measuring the range again: true when it
    // reversed the path, whose range is then the caller's to measure
    // (calculateRange) before anything reads it. For a caller that turns a
    // path more than once in a row and measures once at the end.
    bool turnWithoutRange(bool clockwise);
    // Rotates the start to the node whose end point is nearest to p.
    void setStartNearest(const tvPoint& p);
    // Moves the start on by one segment: the path then starts at the second
    // node's end point and runs through the same points. With steps, as
    // that many single steps would (in one pass over the nodes).
    void rotateNodes(std::size_t steps = 1);
    // A point of the cubic from node's end point to the next node's end point
    // (the leading move node skipped, going round the end); exact at t = 0
    // and t = 1. node must be a valid node of this path.
    tvPoint getSegmentPoint(NodeList::const_iterator node, double t) const;
    // Euclidean distance; 0 when the squared distance is not above 0.
    static double distance(const tvPoint& a, const tvPoint& b);

    // --- native document (native_format.cpp) --------------------------------
    // A new "Path" element (no parent, owned by the caller) with id, status,
    // fill, stroke, range, glevel, clevel, the dash lengths dashdown and
    // dashup when the path is dashed, the attrib_ attributes (every field
    // of pathAttribute) when the path owns attributes, and a "Nodes" child
    // with one "Node" per node.
    wxXmlNode* exportToXML() const;
    // The same element written straight to the stream, followed inside it
    // by `extra` (toolkit nodes of the element's own, such as a cutter
    // plug-in's attribute set).
    void writeXML(XmlStreamWriter& out, const std::vector<const wxXmlNode*>& extra = {}) const;

private:
    template <typename Out>
    void emitXML(Out& out) const;
    int leftmostTurn() const;
    // Circular neighbours that skip the leading move node.
    NodeList::const_iterator nextNode(NodeList::const_iterator it) const;
    NodeList::const_iterator previousNode(NodeList::const_iterator it) const;

    static std::uint64_t counter;

    bool touched = false;
    std::uint64_t id = 0;
    std::uint64_t status = 0;
    CMYK_color fill;
    CMYK_color stroke;
    tvRange range;
    double dashedDownLength = 0.0;  // each cut stretch of a dashed path, mm
    double dashedUpLength = 0.0;    // each gap of a dashed path, mm
    std::int64_t groupLevel = 0;
    std::int64_t combineLevel = 0;
    IdList subcombined;
    NodeList nodes;
    std::unique_ptr<pathAttribute> attributes; // owned alone; absent until requested
};

} // namespace trv
