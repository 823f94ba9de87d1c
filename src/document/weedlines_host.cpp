// The document as the weed-line tools see it: the tool words they read and
// set, the Shift key and the image range as it would be now.
#include "document/trelvic.h"

#include <wx/utils.h>

namespace trv {

std::uint64_t cTrelvic::LayerHostLink::getToolModeA() const
{
    return doc.getToolModeA();
}

std::uint64_t cTrelvic::LayerHostLink::getToolModeB() const
{
    return doc.getToolModeB();
}

void cTrelvic::LayerHostLink::setToolModeA(std::uint64_t bits)
{
    doc.setToolModeA(bits);
}

void cTrelvic::LayerHostLink::setToolModeB(std::uint64_t bits)
{
    doc.setToolModeB(bits);
}

bool cTrelvic::LayerHostLink::isShiftDown() const
{
    return doc.isShiftHeld();
}

tvRange cTrelvic::LayerHostLink::calculateImageRange()
{
    return doc.calculateImageRange();
}

} // namespace trv
