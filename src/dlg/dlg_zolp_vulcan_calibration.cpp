// The camera dialog's camera-offset calibration. Not built yet: the
// operations say so.

#include "dlg/dlg_zolp_vulcan.h"

namespace trv::dialogs {

void dlg_zolp_vulcan::startCalibration()
{
    BusyGuard guard(busy);
    if (guard.held())
        notAvailable();
}

void dlg_zolp_vulcan::finishCalibration()
{
    BusyGuard guard(busy);
    if (guard.held())
        notAvailable();
}

void dlg_zolp_vulcan::cutCalibrationMark()
{
    notAvailable();
}

void dlg_zolp_vulcan::drawCalibrationMark()
{
    notAvailable();
}

} // namespace trv::dialogs
