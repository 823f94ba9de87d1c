#pragma once
// trv::contourcut: the geometry of three measured registration marks. The marks
// sit at three corners of a rectangle along the design's axes: the first at the
// design's minimum x and y, the second reached from it along y, the third from
// the second along x. From their head positions (mm) it gives the measured frame
// size, the print's rotation (degrees) and the design point the rotation turns
// about; the contour cuts hand these to the cutting job.
//
// markSize: 0 when the positions are the marks' outer corners; the side of a
// square mark when they are its centre (the distances are then taken between
// the outer corners, the angle between the centres).
//
// Nothing is rejected: equal first and second y give angle 0, coincident marks
// a size of 0 (the callers judge a zero size). Any thread; no shared state.

#include "model/point.h"
#include "model/range.h"

namespace trv {

class contourcut {
public:
    contourcut(double markSize, tvPoint first, tvPoint second, tvPoint third, tvRange designRange);

    // x: second to third mark; y: first to second mark (mm).
    tvPoint getSize() const { return size; }
    // The design point of the first mark: the rotation centre (mm).
    tvPoint getCenterPoint() const { return centerPoint; }
    double getRotationAngle() const { return rotationAngle; }

    static double distance(tvPoint a, tvPoint b);

private:
    double rotationAngle = 0;
    tvPoint size;
    tvPoint centerPoint;
};

} // namespace trv
