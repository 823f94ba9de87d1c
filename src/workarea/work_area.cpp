#include "workarea/work_area.h"

#include <wx/dcbuffer.h>

namespace trv {

tvWorkArea::tvWorkArea(wxWindow* parent, wxWindowID id, cTrelvic* document)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      doc(document)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &tvWorkArea::OnPaint, this);
}

void tvWorkArea::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (!refreshEnabled)
        return;
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
}

} // namespace trv
