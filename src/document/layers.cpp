// Colours, layers and path selection of the document: the colour list built
// from the drawing, the layer of the active colours, the active and selected
// bits of the paths, mirroring and recolouring. See the block "Colours,
// layers, path selection and image geometry" in trelvic.h for the contracts.

#include "document/trelvic.h"

#include "document/document_canvas.h"
#include "document/document_frame.h"
#include "document/selection.h"
#include "model/tiles.h"

#include <wx/colordlg.h>
#include <wx/colour.h>
#include <wx/cmndata.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <vector>

namespace trv {

namespace {

// A colour entry's identity for look-ups: contour flag, c, m, y, k.
using ColourKey = std::array<std::int64_t, 5>;

ColourKey keyOf(const CMYK_color& c, bool contour)
{
    return {contour ? 1 : 0, c.c, c.m, c.y, c.k};
}

// The last id bit: the 256th and every later distinct colour share it.
constexpr unsigned kLastIdBit = 255;

UInt256 idForIndex(unsigned index)
{
    return UInt256(1) << std::min(index, kLastIdBit);
}

unsigned char channel(std::int64_t v)
{
    return static_cast<unsigned char>(((v % 256) + 256) % 256);
}

} // namespace

// --- Colours ---------------------------------------------------------------------

int cTrelvic::getActiveColorCount() const
{
    if (imagePaths.empty() || colorList.empty())
        return 0;
    return static_cast<int>(std::count_if(colorList.begin(), colorList.end(),
                                          [](const _color& c) { return c.isActive(); }));
}

bool cTrelvic::isActiveColor(const CMYK_color& colour, bool contour) const
{
    return std::any_of(colorList.begin(), colorList.end(), [&](const _color& c) {
        return c.isCMYK(colour) && c.isActive() && c.isContour() == contour;
    });
}

bool cTrelvic::hasColorEntry(const CMYK_color& colour, bool contour) const
{
    return std::any_of(colorList.begin(), colorList.end(),
                       [&](const _color& c) { return c.isCMYK(colour) && c.isContour() == contour; });
}

bool cTrelvic::hasDocumentColor(const CMYK_color& colour) const
{
    return std::any_of(colorList.begin(), colorList.end(), [&](const _color& c) { return c.isCMYK(colour); });
}

void cTrelvic::activateLayerColors(const UInt256& layerId)
{
    for (_color& c : colorList)
        c.setActive(false);
    for (_color& c : colorList)
        if ((layerId & c.getID()) == c.getID())
            c.setActive(true);
}

void cTrelvic::createColorList()
{
    colorList.clear();
    std::set<ColourKey> seen;
    unsigned count = 0;
    auto add = [&](const CMYK_color& value, bool contour) {
        if (!seen.insert(keyOf(value, contour)).second)
            return;
        _color entry;
        entry.setCMYK(value);
        entry.setContour(contour);
        entry.setActive(true);
        entry.setID(idForIndex(count));
        colorList.push_back(entry);
        ++count;
    };
    for (const cPath& p : imagePaths) {
        if (p.isFill())
            add(p.getFill(), false);
        if (p.isStroke())
            add(p.getStroke(), true);
    }
    _color::touchLayerStamp(); // entries went away without a setActive
}

// --- Paths and selection ---------------------------------------------------------

std::function<bool(const cPath&)> cTrelvic::activePathTest() const
{
    // One sorted table instead of a walk of the colour list per path.
    std::vector<ColourKey> active;
    for (const _color& c : colorList)
        if (c.isActive())
            active.push_back(keyOf(c.getCMYK(), c.isContour()));
    std::sort(active.begin(), active.end());
    // Neighbouring paths mostly share their colours: remember the last answer.
    struct Memo {
        ColourKey key{};
        bool answer = false;
        bool valid = false;
    };
    return [active = std::move(active), memo = Memo{}](const cPath& p) mutable {
        auto isActive = [&](const CMYK_color& colour, bool contour) {
            const ColourKey key = keyOf(colour, contour);
            if (!memo.valid || key != memo.key) {
                memo.key = key;
                memo.answer = std::binary_search(active.begin(), active.end(), key);
                memo.valid = true;
            }
            return memo.answer;
        };
        return (p.isFill() && isActive(p.getFill(), false)) || (p.isStroke() && isActive(p.getStroke(), true));
    };
}

void cTrelvic::updateActivePaths()
{
    if (imagePaths.empty())
        return;
    auto isActive = activePathTest();
    for (cPath& p : imagePaths) {
        if (isActive(p))
            p.getStatus() |= PathActive;
        else
            p.getStatus() &= ~static_cast<std::uint64_t>(PathActive);
    }
}

void cTrelvic::selectAll(bool on)
{
    for (cPath& p : imagePaths) {
        if (!(p.getStatus() & PathActive))
            continue;
        if (on)
            p.getStatus() |= PathSelected;
        else
            p.getStatus() &= ~static_cast<std::uint64_t>(PathSelected);
    }
    measureSelection();
}

void cTrelvic::invertSelection()
{
    for (cPath& p : imagePaths)
        if (p.getStatus() & PathActive)
            p.getStatus() ^= PathSelected;
    measureSelection();
}

void cTrelvic::measureSelection()
{
    tvRange drawn;
    tvRange cut;
    bool first = true;
    for (const cPath& p : imagePaths) {
        const std::uint64_t s = p.getStatus();
        if (!(s & PathActive) || !(s & PathSelected) || p.getNodes().empty())
            continue; // a path without nodes has no extent to add
        const tvRange r = getPathRange(p);
        // The size a user reads is the size cut: the range's margin left out.
        skipMargin = true;
        const tvRange outline = getPathRange(p);
        skipMargin = false;
        if (first) {
            drawn = r;
            cut = outline;
            first = false;
        } else {
            extendRange(drawn, r);
            extendRange(cut, outline);
        }
    }
    selectionRange = drawn;
    selectionSize = tvPoint(cut.max.x - cut.min.x, cut.max.y - cut.min.y);
}

int cTrelvic::getSelectedCount() const
{
    return static_cast<int>(std::count_if(imagePaths.begin(), imagePaths.end(), [](const cPath& p) {
        return (p.getStatus() & PathActive) && (p.getStatus() & PathSelected);
    }));
}

bool cTrelvic::hasPathStatus(const tvList<cPath>& paths, std::uint64_t mask)
{
    return std::any_of(paths.begin(), paths.end(), [mask](const cPath& p) { return p.isStatus(mask); });
}

void cTrelvic::markPathsInRange(bool on, const tvRange& range)
{
    auto mark = [&](cPath& p) {
        if (p.getNodes().empty() || !getPathRange(p).unionRange(range))
            return;
        if (on)
            p.getStatus() |= PathAuxiliary;
        else
            p.getStatus() &= ~static_cast<std::uint64_t>(PathAuxiliary);
    };
    for (cPath& p : imagePaths)
        mark(p);
    if (selection)
        for (cPath& p : selection->getRegmarks())
            mark(p);
}

void cTrelvic::cancelSelection()
{
    if (!(toolModeA & (TOOL_MEASURE | SHOW_SELECTION_FRAME | DRAG_FRAME_HANDLE)))
        return;
    toolModeA &= ~SHOW_SELECTION_FRAME;
    selectionSize = tvPoint(0.0, 0.0);
    if (frameAlive()) {
        if (DocumentCanvas* canvas = frameLink->getCanvas()) {
            canvas->clearSelectionFrame();
            canvas->setSplitLine(0, 0, 0, 0);
        }
    }
    if (selection)
        selection->resetHighlight();
    setTileSelection(false);
    positionMode = false;
    selectAll(false);
    if (frameAlive()) {
        frameLink->refreshSizePanel();
        frameLink->enableSizePanel(false);
    }
}

namespace {

// The colour of the last selected path in list order: its fill when it has
// one, otherwise its stroke.
CMYK_color lastSelectedColour(const tvList<cPath>& paths)
{
    CMYK_color colour;
    for (const cPath& p : paths)
        if (p.getStatus() & PathSelected)
            colour = p.isFill() ? p.getFill() : p.getStroke();
    return colour;
}

} // namespace

bool cTrelvic::changeSelectedColor()
{
    if (getSelectedCount() == 0)
        return false;
    const CMYK_color start = lastSelectedColour(imagePaths);
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(wxColour(channel(start.c), channel(start.m), channel(start.y), 255));
    // The toolkit offers 16 custom colours: the first 16 active entries.
    int custom = 0;
    for (const _color& c : colorList) {
        if (!c.isActive())
            continue;
        if (custom >= static_cast<int>(wxColourData::NUM_CUSTOM))
            break;
        const CMYK_color v = c.getCMYK();
        data.SetCustomColour(custom++, wxColour(channel(v.c), channel(v.m), channel(v.y)));
    }
    wxColourDialog dialog(frameAlive() ? frameLink->getWindow() : nullptr, &data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const wxColour chosen = dialog.GetColourData().GetColour();
    applySelectedColor(chosen.Red(), chosen.Green(), chosen.Blue());
    return true;
}

void cTrelvic::applySelectedColor(std::int64_t red, std::int64_t green, std::int64_t blue)
{
    if (getSelectedCount() == 0)
        return;
    CMYK_color chosen = lastSelectedColour(imagePaths);
    chosen.c = red;
    chosen.m = green;
    chosen.y = blue;

    // The colours to keep showing: those active now and the new one.
    std::vector<CMYK_color> keep;
    for (const _color& c : colorList)
        if (c.isActive())
            keep.push_back(c.getCMYK());
    keep.push_back(chosen);

    for (cPath& p : imagePaths) {
        if (!(p.getStatus() & PathSelected))
            continue;
        if (p.isFill())
            p.setFill(chosen);
        else
            p.setStroke(chosen);
        p.getStatus() &= ~static_cast<std::uint64_t>(PathSelected);
    }

    clearColorsAndLayers();
    createColorList();
    if (frameAlive())
        frameLink->rebuildObjectManager();

    for (_color& c : colorList)
        c.setActive(false);
    for (const CMYK_color& k : keep)
        for (_color& c : colorList)
            if (c.isCMYK(k))
                c.setActive(true);

    getCurrentLayer();
    cancelSelection();
}

// --- Layers ----------------------------------------------------------------------

cTrelvic::LayerIterator cTrelvic::getLayer(const UInt256& id)
{
    for (auto it = layers.begin(); it != layers.end(); ++it)
        if (it->getID() == id)
            return it;
    layers.emplace_back();
    const LayerIterator layer = std::prev(layers.end());
    layer->init(id, &layerHost);
    layer->setRotation(rotation);
    // Mirroring with every colour active, and marks used on every layer,
    // are recorded once and reach the layers made afterwards here.
    layer->setMirror(mirrorAllLayers);
    layer->setRegmark(regmarkAllLayers);
    return layer;
}

cTrelvic::LayerIterator cTrelvic::getCurrentLayer()
{
    UInt256 mask = 0;
    for (const _color& c : colorList)
        if (c.isActive())
            mask |= c.getID();
    for (auto it = layers.begin(); it != layers.end(); ++it)
        if (it->getID() == mask)
            return it;
    const LayerIterator layer = getLayer(mask);
    activateLayerColors(mask);
    updateActivePaths();
    updateImageRange(true);
    return layer;
}

void cTrelvic::updateAllLayers()
{
    const UInt256 current = getCurrentLayer()->getID();
    // Recomputing a layer never removes one; a layer whose id names colours
    // that do not exist may add the layer of those that do, which this walk
    // then visits too.
    for (_layer& layer : layers) {
        activateLayerColors(layer.getID());
        updateActivePaths();
        if (cTiles* tiles = layer.getTiles())
            tiles->getFreeTiles().clear();
        updateImageRange(true);
    }
    getLayer(current);
    activateLayerColors(current);
    updateActivePaths();
    updateImageRange(true);
}

void cTrelvic::setFitArea(bool on)
{
    const LayerIterator layer = getCurrentLayer();
    layer->setFitArea(on);
    fitArea = on;
    if (imagePaths.empty())
        return;
    partialColors = getActiveColorCount() != getColorCount();
    const tvPoint size = getImageSize();
    if (size.x > segmSize.x || size.y > segmSize.y)
        updateImageRange(true);
    else
        // A grid the user split into several tiles stays as it is.
        updateImageRange(getCurrentLayer()->getTiles()->getTileCount() <= 1);
    fitWorkArea();
}

bool cTrelvic::getLayerFitArea()
{
    return getCurrentLayer()->getFitArea();
}

void cTrelvic::toggleMirror()
{
    if (imagePaths.empty())
        return;
    const LayerIterator current = getCurrentLayer();
    if (areAllColorsActive()) {
        // Every layer without a mirror of its own flips, and so does the
        // state that layers made later take: the same as making a layer for
        // every colour combination and flipping each, without the 2^n layers.
        current->setOwnMirror(false);
        mirrorAllLayers = !mirrorAllLayers;
        for (_layer& layer : layers)
            if (!layer.hasOwnMirror())
                layer.setMirror(!layer.getMirror());
    } else {
        current->setMirror(!current->getMirror());
        current->setOwnMirror(true);
    }
    // Closed paths keep their cut direction in the mirrored output.
    const bool mirrored = getCurrentLayer()->getMirror();
    for (cPath& p : imagePaths)
        p.setDirection(mirrored);
    updateImageRange(false);
    fitWorkArea();
}

cWeedlines* cTrelvic::getWeedlines()
{
    return getCurrentLayer()->getWeedlines();
}

void cTrelvic::clearColorsAndLayers()
{
    colorList.clear();
    layers.clear();
    mirrorAllLayers = false;
    regmarkAllLayers = 0;
    transformCache.layer = nullptr;
}

} // namespace trv
