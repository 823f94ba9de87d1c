#pragma once
// The document's registration marks and the state of the work area's mark
// tools (pick radius, mark size, highlight outline). A mark is an ordinary
// path kept apart from the design; whether mark i is used on a layer is bit
// 2^i of that layer's regmark mask, so the list order is the marks' identity.
//
// Created by the document at start-up and released at shut-down; used on the
// main thread only. This holds what the document relies on today; placing,
// picking and detecting marks join it with the work area's tools.

#include "model/list.h"
#include "model/path.h"

#include <array>
#include <cstdint>

namespace trv {

class cTrelvic;

class cSelection {
public:
    // One corner of the highlight outline, in window pixels.
    struct HighlightPoint {
        std::int64_t x = 0;
        std::int64_t y = 0;
    };
    using Highlight = std::array<HighlightPoint, 5>;

    // doc is not owned and may be null (no document-dependent operation is
    // offered yet).
    explicit cSelection(cTrelvic* doc);
    ~cSelection();
    cSelection(const cSelection&) = delete;
    cSelection& operator=(const cSelection&) = delete;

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

private:
    int pickSize = 24;
    // The constructor leaves the pair consistent (half = size / 2) until the
    // main frame sets the configured size.
    double markSize = 10.0;
    double halfMarkSize = 5.0;
    Highlight highlight{};
    cTrelvic* doc;
    tvList<cPath> marks;
};

} // namespace trv
