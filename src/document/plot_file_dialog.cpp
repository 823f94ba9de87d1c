#include "document/plot_file_dialog.h"

#include "document/trelvic.h"

#include <wx/thread.h>

namespace trv {

bool cPlotFileDialog::choosePlotFile(wxString& path)
{
    if (!wxIsMainThread())
        return false; // a dialog cannot be shown here: the open fails like a cancel
    // A plot file keeps an extension the user typed (".hpgl", ".prn"): plot
    // files go to other programs as well as to Open.
    const wxString chosen = m_document.chooseSaveFile(wxString(), wxString::FromAscii(kFilter), false);
    if (chosen.empty())
        return false;
    path = chosen;
    return true;
}

} // namespace trv
