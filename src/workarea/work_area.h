#pragma once
// trv::tvWorkArea: the drawing canvas of the main frame. Model coordinates
// are document millimetres with y pointing up; window coordinates count from
// the window's top left.
//
// Today it holds what the document relies on (the repaint switch); drawing,
// zoom, picking and the mouse tools join it with the canvas work.
// Main thread only; the frame owns it (a child window).

#include "document/document_canvas.h"

#include <wx/window.h>

namespace trv {

class cTrelvic;

class tvWorkArea : public wxWindow, public DocumentCanvas {
public:
    // doc is not owned and outlives the window.
    tvWorkArea(wxWindow* parent, wxWindowID id, cTrelvic* doc);

    // While false the paint handler draws nothing (the document switches it
    // off before it tears the drawing down).
    void enableRefresh(bool enable) override { refreshEnabled = enable; }
    bool isRefreshEnabled() const { return refreshEnabled; }

    cTrelvic* getDocument() const { return doc; }

private:
    void OnPaint(wxPaintEvent& event);

    cTrelvic* doc;
    bool refreshEnabled = true;
};

} // namespace trv
