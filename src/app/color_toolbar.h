#pragma once
// trv::ColorToolBar: the vertical strip at the right edge of the main frame
// with one swatch per document colour. Every click on it travels to the main
// frame's command table; the bar only builds and paints its tools.
//
// For now the bar holds its place in the frame and builds no tools; the
// swatches, the fixed tools and the scrolling come with the colour bar's own
// work. Main thread only; the frame owns it (a child window).

#include <wx/aui/auibar.h>

namespace trv {

class cTrelvic;

class ColorToolBar : public wxAuiToolBar {
public:
    // extent: the bar's nominal width in pixels (42 from the main frame).
    // doc is not owned and outlives the bar.
    ColorToolBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style, int extent,
                 cTrelvic* doc);

    // Rebuilds the tools from the document's colour list; false when it
    // built nothing.
    bool rebuild();

private:
    cTrelvic* document;
    int extent;

    wxDECLARE_CLASS(ColorToolBar);
};

} // namespace trv
