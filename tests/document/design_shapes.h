#pragma once
// Designs drawn straight into a document, as an import leaves them: closed
// shapes with a tight range and one fill, then the colours, the layer and the
// image range made the way the frame makes them after an open.

#include "document/trelvic.h"
#include "model/color.h"
#include "model/layer.h"
#include "model/path.h"

#include <vector>

namespace trv::test {

inline const CMYK_color kBlackFill{0, 0, 0, 255, true, false};

// A closed polygon through the points, back to the first.
inline cPath& addPolygon(cTrelvic& doc, const std::vector<tvPoint>& points, const CMYK_color& fill = kBlackFill)
{
    doc.getImagePaths().emplace_back();
    cPath& p = doc.getImagePaths().back();
    p.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i)
        p.lineTo(points[i].x, points[i].y);
    p.lineTo(points.front().x, points.front().y);
    p.setFill(fill);
    p.getStatus() |= PathTightRange;
    return p;
}

// A closed rectangle from (x0, y0) to (x1, y1), drawn counter-clockwise.
inline cPath& addRectangle(cTrelvic& doc, double x0, double y0, double x1, double y1,
                           const CMYK_color& fill = kBlackFill)
{
    return addPolygon(doc, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, fill);
}

// The colours, the active paths and the layer, the layer turned by rotation
// degrees about the origin, and the image range measured.
inline void finishImportedDesign(cTrelvic& doc, double rotation = 0.0)
{
    doc.createColorList();
    doc.updateActivePaths();
    doc.getCurrentLayer();
    if (rotation != 0.0)
        doc.setRotation(false, rotation, tvPoint(0, 0));
    doc.updateImageRange(true);
}

// Every node of the design in order: what must be back after an operation
// that turns or moves the design for a while.
inline std::vector<tvPoint> designPoints(cTrelvic& doc)
{
    std::vector<tvPoint> out;
    for (const cPath& p : doc.getImagePaths())
        for (const cNode& n : p.getNodes())
            out.push_back(n.getPoint());
    return out;
}

} // namespace trv::test
