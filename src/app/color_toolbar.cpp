/*
 * Fills a toolbar from the document's colour list and keeps its pressed swatches in step with the
 * colours' active flags. rebuild() puts in as many swatches as the parent's height allows and
 * records that window in firstShown and shownCount; scrolling moves the window, and syncSwatches()
 * uses it to find a colour's tool. Keyboard stepping goes through the main frame's click handler
 * or, past either end, through showAllColors(), which changes the document itself. When the parent
 * is not a cGui, the frame's share of this work is left out.
 */
#include "app/color_toolbar.h"

#include "app/gui.h"
#include "document/trelvic.h"
#include "model/color.h"

#include <wx/utils.h>

namespace trv {

wxIMPLEMENT_CLASS(ColorToolBar, wxAuiToolBar);

namespace {
constexpr long kTextFitArea = 169;
constexpr long kTextFill = 170;
constexpr long kTextAllColours = 171;
} // namespace

// Adds no tools: the bar stays empty until a rebuild() succeeds.
ColorToolBar::ColorToolBar(wxWindow* parentWindow, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, int barExtent, cTrelvic* doc)
    : wxAuiToolBar(parentWindow, id, pos, size, style), document(doc), parent(parentWindow), extent(barExtent)
{
}

int ColorToolBar::getVisibleSlots() const
{
    // A client height of 600 gives 596 / 40 = 14, less 5, so 9 slots. Below 244 the result is zero
    // or negative, and rebuild() then refuses.
    return (parent->GetClientSize().GetHeight() - 4) / 40 - 5;
}

wxImage ColorToolBar::createSwatch(const wxImage& overlay, const CMYK_color& colour, bool contour)
{
    // The drawing below uses fixed pixel positions, so a missing overlay or one of another size is
    // replaced by a plain black image of the right size.
    wxImage image = overlay.IsOk() && overlay.GetWidth() == kSwatchSize && overlay.GetHeight() == kSwatchSize
                        ? overlay.Copy()
                        : wxImage(kSwatchSize, kSwatchSize);
    const auto red = static_cast<unsigned char>(colour.c & 0xff);
    const auto green = static_cast<unsigned char>(colour.m & 0xff);
    const auto blue = static_cast<unsigned char>(colour.y & 0xff);
    for (int y = 4; y <= 27; ++y)
        for (int x = 4; x <= 27; ++x)
            image.SetRGB(x, y, red, green, blue);
    // SetRGB leaves alpha alone; where the overlay is transparent, the colour would stay invisible
    // without this.
    if (image.HasAlpha())
        for (int y = 4; y <= 27; ++y)
            for (int x = 4; x <= 27; ++x)
                image.SetAlpha(x, y, wxIMAGE_ALPHA_OPAQUE);
    if (contour) {
        const unsigned char stroke = red == 0 && green == 0 && blue == 0 ? 255 : 0;
        // Runs from the top right to the bottom left: row 4 covers x 26 to 28, row 27 covers x 3
        // to 5, so both ends reach one pixel beyond the square.
        for (int i = 0; i < 24; ++i)
            for (int x = 26 - i; x <= 28 - i; ++x) {
                image.SetRGB(x, 4 + i, stroke, stroke, stroke);
                if (image.HasAlpha())
                    image.SetAlpha(x, 4 + i, wxIMAGE_ALPHA_OPAQUE);
            }
    }
    return image;
}

wxImage ColorToolBar::createSwatch(const CMYK_color& colour, bool contour) const
{
    const wxBitmap overlay = document->getBitmapResource(wxString(), wxS("colorbuttonoverlay.png"));
    return createSwatch(overlay.IsOk() ? overlay.ConvertToImage() : wxImage(), colour, contour);
}

bool ColorToolBar::rebuild()
{
    // Tested before Clear(), so that a refusal keeps the old tools together with the firstShown
    // and shownCount that describe them.
    if (!document->hasPaths() || document->getColorList().empty() || getVisibleSlots() <= 0)
        return false;
    Clear();
    auto picture = [this](const wxString& name) { return document->getBitmapResource(wxString(), name); };
    auto* gui = dynamic_cast<cGui*>(parent);
    const bool wireframe = gui && gui->isShowWireframe();
    AddTool(ID_TOGGLE_SNAP, wxString(),
            picture(document->getLayerFitArea() ? wxS("snaptoobj.png") : wxS("snaptoobj_state2.png")), wxNullBitmap,
            wxITEM_CHECK, document->_TR(kTextFitArea), wxString(), nullptr);
    AddTool(ID_TOGGLE_FILL, wxString(), picture(wireframe ? wxS("showfill.png") : wxS("showfill_state2.png")),
            wxNullBitmap, wxITEM_CHECK, document->_TR(kTextFill), wxString(), nullptr);
    EnableTool(ID_TOGGLE_SNAP, document->getSignModules().empty());
    // A rebuild keeps the two tools pressed as their handlers left them.
    ToggleTool(ID_TOGGLE_SNAP, document->getLayerFitArea());
    ToggleTool(ID_TOGGLE_FILL, !wireframe);
    AddSeparator();
    AddTool(ID_SELECT_ALL_COLORS, wxString(), picture(wxS("showallcolors.png")), document->_TR(kTextAllColours));

    const int colours = document->getColorCount();
    int n = colours;
    // The two arrows take a slot each. With 9 slots, 7 colours fit without arrows; 8 or more bring
    // the arrows and leave 7 swatches.
    const bool scrolls = getVisibleSlots() - 2 < n;
    if (scrolls) {
        AddTool(ID_COLOR_SCROLL_UP, wxString(), picture(wxS("jog_up.png")), wxString());
        n = getVisibleSlots() - 2;
    }
    // A changed swatch count or a window running past the list's end goes back to the first
    // colour, which also keeps the advance below inside the list.
    if (n != shownCount || firstShown + n > colours)
        firstShown = 0;
    shownCount = n;

    const wxBitmap overlay = picture(wxS("colorbuttonoverlay.png"));
    const wxImage frame = overlay.IsOk() ? overlay.ConvertToImage() : wxImage();
    auto colour = document->getColorList().begin();
    std::advance(colour, firstShown);
    for (int i = 0; i < n; ++i, ++colour) {
        // A swatch's id is its place on the bar: a document may hold more
        // colours than the id range (the 257th swatch took no click).
        const int id = ID_COLOR_FIRST + i;
        AddTool(id, wxString(), wxBitmap(createSwatch(frame, colour->getCMYK(), colour->isContour())), wxNullBitmap,
                wxITEM_CHECK, wxString(), wxString(), nullptr);
        ToggleTool(id, colour->isActive());
    }
    if (scrolls)
        AddTool(ID_COLOR_SCROLL_DOWN, wxString(), picture(wxS("jog_down.png")), wxString());
    Realize();
    return true;
}

void ColorToolBar::scrollUp()
{
    if (firstShown > 0)
        --firstShown;
    rebuild();
}

void ColorToolBar::scrollDown()
{
    // With 20 colours and 9 slots the limit is 12, so firstShown rises to 13 at most: 13 + 7
    // swatches ends exactly at the last colour. When all colours fit, the left side is negative
    // and nothing moves.
    if (document->getColorCount() - getVisibleSlots() + 1 >= firstShown)
        ++firstShown;
    rebuild();
}

void ColorToolBar::selectNextColor(bool forward)
{
    // The cursor is an index into the whole colour list, not a place on the bar. Both -1 and count
    // stand for "all colours", so a step in either direction can start from there.
    const int count = document->getColorCount();
    auto* gui = dynamic_cast<cGui*>(parent);
    auto swatch = [gui](int index) {
        if (gui)
            gui->colorToolClicked(index, wxGetKeyState(WXK_SHIFT));
    };
    if (forward) {
        // Also catches a cursor left beyond the end by a list that has become shorter.
        if (cursor >= count)
            cursor = -1;
        ++cursor;
        if (cursor == count) {
            showAllColors();
            cursor = -1;
        } else {
            swatch(cursor);
        }
        return;
    }
    if (cursor == -1 || cursor > count)
        cursor = count;
    const int old = cursor--;
    // With 3 colours, stepping back from 3 gives 2, 1, 0; the next step finds old at 0, shows all
    // colours and sets the cursor to 3 again.
    if (old != 0) {
        swatch(cursor);
    } else {
        showAllColors();
        cursor = count;
    }
}

void ColorToolBar::showAllColors()
{
    // The flags come first because syncSwatches() reads them to press the tools.
    for (_color& c : document->getColorList())
        c.setActive(true);
    syncSwatches();
    document->updateActivePaths();
    document->applyLayerRotation(false);
    if (auto* gui = dynamic_cast<cGui*>(parent)) {
        gui->refreshSizeFields();
        if (document->isPercentEntry())
            gui->refreshSizePanel();
        gui->Refresh(true);
    }
    document->setPartialColors(false);
    document->setSelectionSize(tvPoint(0.0, 0.0));
}

void ColorToolBar::syncSwatches()
{
    auto colour = document->getColorList().begin();
    const int count = document->getColorCount();
    // Colours scrolled out of view have no tool. With firstShown 3, colour 5 is the swatch at
    // ID_COLOR_FIRST + 2.
    for (int index = 0; index < count; ++index, ++colour)
        if (index >= firstShown && index < firstShown + shownCount)
            ToggleTool(ID_COLOR_FIRST + index - firstShown, colour->isActive());
    Refresh(false);
}

} // namespace trv
