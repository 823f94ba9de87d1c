#pragma once
// The program's help book viewer: the toolkit's HTML help controller, whose
// window stays beside a modal dialog that shows it instead of holding the
// input above that dialog.
//
// The toolkit's help frame, shown while a modal dialog runs, takes the
// input in an event loop of its own until it is closed (on GTK: a grab):
// the dialog's OK, Cancel and Escape did nothing meanwhile. This frame
// takes its input in a group of its own from the start, so that the help
// and the dialog both take clicks and keys, and it never runs that loop.
//
// Main thread only.

#include <wx/html/helpctrl.h>

namespace trv {

class HelpViewer : public wxHtmlHelpController {
public:
    HelpViewer(int style, wxWindow* parent) : wxHtmlHelpController(style, parent) {}

protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override;
};

} // namespace trv
