// The camera dialog's registration run: from the first printed mark to a cut
// that lies on the print. Not built yet: the operations say so.

#include "dlg/dlg_zolp_vulcan.h"

namespace trv::dialogs {

void dlg_zolp_vulcan::startRegistration()
{
    BusyGuard guard(busy);
    if (guard.held())
        notAvailable();
}

void dlg_zolp_vulcan::setup()
{
    notAvailable();
}

void dlg_zolp_vulcan::runSequence()
{
    notAvailable();
}

void dlg_zolp_vulcan::abortSequence()
{
    notAvailable();
}

} // namespace trv::dialogs
