#include "app/help_panel.h"

namespace trv {

HelpPanel::HelpPanel(wxWindow* parent)
    : wxPanel(parent, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER)
{
}

} // namespace trv
