/*
 * Strokes tile lines in window coordinates with the pen last set on the context; without a context
 * both calls do nothing.
 */
#include "workarea/tile_painter.h"

#include <wx/pen.h>

namespace trv {

void tvTilePainter::setPen(const TilePen& pen)
{
    if (!gc)
        return;
    wxPen p(wxColour(pen.red, pen.green, pen.blue, pen.alpha), 1, pen.dashed ? wxPENSTYLE_USER_DASH : wxPENSTYLE_SOLID);
    if (pen.dashed) {
        // Static because wxPen keeps a pointer to this array rather than copying it.
        static const wxDash dashes[2] = {3, 3};
        p.SetDashes(2, dashes);
    }
    gc->SetPen(p);
}

void tvTilePainter::strokeLine(const tvPoint& from, const tvPoint& to)
{
    if (gc)
        gc->StrokeLine(from.x, from.y, to.x, to.y);
}

} // namespace trv
