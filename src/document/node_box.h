#pragma once
// The box around every node and control point of a path, in document
// coordinates: what a walk that only needs to know how far a path can reach
// reads instead of measuring it. Through the image transform
// (cTrelvic::transformedCover) it holds the path's image range, provided
// the box holds the outline and every coordinate is finite.

#include "model/range.h"

namespace trv {

class cPath;

struct NodeBox {
    tvRange box;
    // No curve comes before the first end point: such a curve is measured
    // from the image origin, which the box need not hold.
    bool holds = true;
    // Every coordinate is finite; else the box stands for nothing.
    bool finite = true;
};

// The box of a path with nodes.
NodeBox nodeBox(const cPath& path);

} // namespace trv

#include <vector>

namespace trv {

class cTrelvic;

// The node boxes of a document's image paths, in list order, from a caller
// that has just walked their nodes and moves none while the hint lives: the
// image-range measures of that document on this thread take the boxes from
// here instead of walking the nodes once more. An entry whose path is not
// the image path at its place is not used.
class NodeBoxHint {
public:
    struct Entry {
        const cPath* path;
        NodeBox box;
    };
    NodeBoxHint(const cTrelvic& doc, const std::vector<Entry>& entries);
    ~NodeBoxHint();
    NodeBoxHint(const NodeBoxHint&) = delete;
    NodeBoxHint& operator=(const NodeBoxHint&) = delete;

    // The entries for doc on this thread, or null.
    static const std::vector<Entry>* of(const cTrelvic& doc);

private:
    const cTrelvic* doc;
    const std::vector<Entry>* entries;
    NodeBoxHint* outer;
};

// A buffer kept on this thread from one call to the next: a fresh buffer
// of a large design's size costs its pages' faults every time. A nested
// call finds none kept and makes its own.
template <typename T>
class KeptBuffer {
public:
    KeptBuffer() { items.swap(spare()); }
    ~KeptBuffer()
    {
        items.clear();
        spare().swap(items);
    }
    KeptBuffer(const KeptBuffer&) = delete;
    KeptBuffer& operator=(const KeptBuffer&) = delete;

    std::vector<T> items;

private:
    static std::vector<T>& spare()
    {
        thread_local std::vector<T> kept;
        return kept;
    }
};

} // namespace trv
