/*
 * Works on its own copies of the mark points: moves them out to the corners to measure the size,
 * then back to the centres to take the angle. A 10 mm mark with centres (0,0), (0,100) and
 * (200,100) gives a size of 210 by 110.
 */
#include "registration/contourcut.h"

#include <cmath>

namespace trv {

contourcut::contourcut(double markSize, tvPoint first, tvPoint second, tvPoint third, tvRange designRange)
{
    const double s = markSize;
    const double half = s / 2.0;
    if (s != 0) {
        // From the mark centres to the rectangle's outer corners.
        first.x -= half;
        first.y -= half;
        second.x -= half;
        second.y += half;
        third.x += half;
        third.y += half;
    }
    size.x = distance(second, third);
    size.y = distance(first, second);
    if (s != 0) {
        // Back to the measured centres: the angle is taken between them.
        first.x += half;
        first.y += half;
        second.x += half;
        second.y -= half;
        third.x -= half;
        third.y -= half;
    }
    const double dy = second.y - first.y;
    if (dy != 0)
        rotationAngle = std::atan((second.x - first.x) / dy) * 180.0 / 3.141592653589793;
    // The sign turns here: a second mark 1 mm further along x over a dy of 100 gives about -0.57
    // degrees.
    rotationAngle = std::fmod(0.0 - rotationAngle, 360.0);
    if (s != 0)
        centerPoint = tvPoint(designRange.min.x + half, designRange.min.y + half);
    else
        centerPoint = tvPoint(designRange.min.x, designRange.min.y);
}

double contourcut::distance(tvPoint a, tvPoint b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

} // namespace trv
