#include "document/help_viewer.h"

#include "platform/native_dialog.h"

#include <wx/html/helpfrm.h>

namespace trv {

namespace {

class HelpFrame : public wxHtmlHelpFrame {
public:
    explicit HelpFrame(wxHtmlHelpData* data) : wxHtmlHelpFrame(data) {}

#ifdef __WXGTK__
    // Asked for by the toolkit whenever the help is shown while a modal
    // dialog runs. The frame is usable beside it already (its own input
    // group); only a frame that was there before the dialog opened was
    // disabled with the other windows, and is enabled again.
    void AddGrab() override
    {
        Enable();
        Raise();
    }
#endif
};

} // namespace

wxHtmlHelpFrame* HelpViewer::CreateHelpFrame(wxHtmlHelpData* data)
{
    // As the toolkit's own, with the frame above.
    auto* frame = new HelpFrame(data);
    frame->SetController(this);
    frame->SetTitleFormat(m_titleFormat);
    frame->Create(GetParentWindow(), wxID_ANY, wxEmptyString, m_FrameStyle, m_Config, m_ConfigRoot);
    frame->SetShouldPreventAppExit(m_shouldPreventAppExit);
    platform::separateInputGroup(frame->GetHandle());
    m_helpFrame = frame;
    return frame;
}

} // namespace trv
