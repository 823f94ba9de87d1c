#pragma once
// A colour entry of the document: one distinct fill colour or one distinct
// stroke (cut contour) colour of the drawing. A fill and a stroke of the same
// value are two entries, told apart by the contour flag. The id is a single
// bit of a 256-bit mask (2^i, i the entry's place when the colour list was
// built); a layer's id is the OR of its colours' ids.
//
// Plain value, copied into and out of lists; it owns nothing.

#include "model/cmyk_color.h"
#include "model/uint256.h"

#include <atomic>
#include <cstdint>

namespace trv {

class _color {
public:
    // Default value, then clear().
    _color() { clear(); }

    // id 0, inactive, not a contour colour, c, m, y, k of the value 0; the
    // value's own set and contour flags keep what they held.
    void clear()
    {
        id = 0;
        active = false;
        contour = false;
        cmyk.c = cmyk.m = cmyk.y = cmyk.k = 0;
        touchLayerStamp();
    }

    UInt256 getID() const { return id; }
    void setID(const UInt256& value)
    {
        id = value;
        touchLayerStamp();
    }
    bool isActive() const { return active; }
    void setActive(bool value)
    {
        active = value;
        touchLayerStamp();
    }
    bool isContour() const { return contour; }
    void setContour(bool value) { contour = value; }
    CMYK_color getCMYK() const { return cmyk; }
    // Stored whole, the value's set and contour flags included.
    void setCMYK(const CMYK_color& value) { cmyk = value; }

    // Same c, m, y and k; the value's set and contour flags are not compared.
    bool isCMYK(const CMYK_color& value) const
    {
        return cmyk.c == value.c && cmyk.m == value.m && cmyk.y == value.y && cmyk.k == value.k;
    }

    // A process-wide counter that moves whenever something that decides
    // which layer is current may have changed: a colour entry's activity or
    // id, or a layer's creation, id or destruction. The document keeps the
    // current layer between such changes (it is needed for every transformed
    // point) and looks it up again when the stamp has moved. Colours are
    // switched through setActive by the colour bar and the object manager
    // without telling the document, hence a stamp rather than a call.
    // Relaxed atomics: the stamp orders nothing; the document is used by one
    // thread at a time.
    static std::uint64_t getLayerStamp() { return layerStamp().load(std::memory_order_relaxed); }
    static void touchLayerStamp() { layerStamp().fetch_add(1, std::memory_order_relaxed); }

private:
    static std::atomic<std::uint64_t>& layerStamp()
    {
        static std::atomic<std::uint64_t> stamp{0};
        return stamp;
    }

    UInt256 id;
    bool active = false;
    bool contour = false;
    CMYK_color cmyk;
};

} // namespace trv
