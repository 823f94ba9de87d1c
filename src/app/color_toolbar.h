#pragma once
// trv::ColorToolBar: the vertical strip at the right edge of the main frame
// with one swatch per document colour. A pressed swatch is an active colour
// (shown and cut). Above the swatches sit the fit-area (1607), fill-display
// (1608) and all-colours (1609) tools; when the strip is too short for every
// colour, the arrow tools 1537 and 1538 scroll the swatches. Every click
// travels to the main frame's command table; the bar only builds and paints
// its tools, and offers keyboard stepping through the colours.
//
// Swatch ids: 13800 + the colour's index in the document's colour list, also
// while scrolled; a document holds at most 256 colours (13800..14055).
//
// Main thread only; the frame owns it (a child window).

#include <wx/aui/auibar.h>
#include <wx/image.h>

namespace trv {

class cTrelvic;
struct CMYK_color;

class ColorToolBar : public wxAuiToolBar {
public:
    static constexpr int kSwatchSize = 32; // pixels

    // parent: the window whose client height sets the number of slots (the
    // main frame). extent: the bar's nominal width (42 from the frame). doc
    // is not owned and outlives the bar.
    ColorToolBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style, int extent,
                 cTrelvic* doc);

    // Rebuilds the tools from the document's colour list; false, and the
    // tools left as they are, without paths, colours or a free slot.
    bool rebuild();
    // (client height of the parent - 4) / 40 - 5, truncated towards zero.
    int getVisibleSlots() const;
    // Move the shown swatches by one colour (within the list) and rebuild.
    void scrollUp();
    void scrollDown();
    // The 32 x 32 swatch of a colour: the frame picture with the colour's
    // square (pixels 4..27; red, green, blue from the low 8 bits of c, m, y)
    // and, for a contour colour, a diagonal stroke 3 pixels wide (white on
    // black, black otherwise).
    static wxImage createSwatch(const wxImage& overlay, const CMYK_color& colour, bool contour);
    wxImage createSwatch(const CMYK_color& colour, bool contour) const;
    // Keyboard stepping: forward from all colours to the first, backward to
    // the last; one step past either end shows all colours again.
    void selectNextColor(bool forward);
    // Every colour active, every swatch pressed; the frame's size fields
    // follow.
    void showAllColors();
    // Presses exactly the shown swatches of active colours.
    void syncSwatches();

    int getFirstShown() const { return firstShown; }
    int getShownCount() const { return shownCount; }

private:
    cTrelvic* document;
    wxWindow* parent;
    int extent;
    int firstShown = 0;
    int shownCount = 0;
    int cursor = 0;

    wxDECLARE_CLASS(ColorToolBar);
};

} // namespace trv
