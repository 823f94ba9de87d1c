#pragma once
// The settings of one combination of active colours (a layer): its id (the
// OR of its colours' 256-bit ids), the registration marks it uses (bit 2^i
// for mark i), its output rotation and mirroring and whether its design is
// fitted into the usable media area.
//
// This is the part of the record that the document holds and resets today;
// the layer's weed lines and tile grid (both owned by the layer) join it with
// the code that computes them.

#include "model/uint256.h"

namespace trv {

class _layer {
public:
    // No marks, rotation 0, not mirrored, fitted to the area; the id is set
    // by whoever adds the layer to the document.
    _layer() = default;

    const UInt256& getID() const { return id; }
    void setID(const UInt256& value) { id = value; }
    const UInt256& getRegmark() const { return regmark; }
    void setRegmark(const UInt256& mask) { regmark = mask; }
    // Degrees, counter-clockwise, stored as passed.
    double getRotation() const { return rotation; }
    void setRotation(double degrees) { rotation = degrees; }
    bool getMirror() const { return mirror; }
    void setMirror(bool value) { mirror = value; }
    bool getFitArea() const { return fitArea; }
    void setFitArea(bool value) { fitArea = value; }
    bool hasOwnMirror() const { return ownMirror; }
    void setOwnMirror(bool value) { ownMirror = value; }

    // True when every bit of colourId is part of this layer's id.
    bool contains(const UInt256& colourId) const { return (id & colourId) == colourId; }

private:
    UInt256 id = 0;
    UInt256 regmark = 0;
    double rotation = 0.0;
    bool mirror = false;
    bool fitArea = true;
    bool ownMirror = false;
};

} // namespace trv
