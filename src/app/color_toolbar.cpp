#include "app/color_toolbar.h"

namespace trv {

wxIMPLEMENT_CLASS(ColorToolBar, wxAuiToolBar);

ColorToolBar::ColorToolBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           int barExtent, cTrelvic* doc)
    : wxAuiToolBar(parent, id, pos, size, style), document(doc), extent(barExtent)
{
}

bool ColorToolBar::rebuild()
{
    // No swatches yet: the bar keeps its place and stays empty.
    return false;
}

} // namespace trv
