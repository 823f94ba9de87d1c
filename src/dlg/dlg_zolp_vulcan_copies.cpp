// The camera dialog's copies, sheets and QR-code jobs. Not built yet: the
// operations say so.

#include "dlg/dlg_zolp_vulcan.h"

namespace trv::dialogs {

void dlg_zolp_vulcan::scanFirstQRCode()
{
    notAvailable();
}

void dlg_zolp_vulcan::nextCopy()
{
    notAvailable();
}

} // namespace trv::dialogs
