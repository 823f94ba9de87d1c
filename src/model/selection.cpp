#include "model/selection.h"

namespace trv {

cSelection::cSelection(cTrelvic* document) : doc(document) {}

cSelection::~cSelection() = default;

double cSelection::setMarkSize(double size)
{
    markSize = size;
    halfMarkSize = size / 2.0;
    return halfMarkSize;
}

} // namespace trv
