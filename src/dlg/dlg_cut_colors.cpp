// trv::dialogs::dlg_cut: the colour table of the second page. One row per
// active colour with its swatch, its RGB value and the cutting attributes
// of its first path; the colour of the selected row is highlighted in the
// preview; up and down move the colour in the document's colour order, and
// the document's paths follow, so that a job cut by colour follows the new
// order; the attributes button edits the colour's paths.

#include "dlg/dlg_cut.h"

#include "dlg/dlg_setpathattributes.h"
#include "document/document_frame.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/path.h"
#include "model/path_attribute.h"

#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace trv::dialogs {

namespace {

constexpr long kTextNoPreset = 201;

// The n-th active colour of the list; end when there is none.
tvList<_color>::iterator activeColor(tvList<_color>& colors, long row)
{
    long count = 0;
    for (auto it = colors.begin(); it != colors.end(); ++it) {
        if (!it->isActive())
            continue;
        if (count == row)
            return it;
        ++count;
    }
    return colors.end();
}

tvList<_color>::iterator colorWithId(tvList<_color>& colors, const UInt256& id)
{
    for (auto it = colors.begin(); it != colors.end(); ++it)
        if (it->getID() == id)
            return it;
    return colors.end();
}

bool sameRgb(const CMYK_color& a, const CMYK_color& b)
{
    return a.c == b.c && a.m == b.m && a.y == b.y;
}

// A colour's rows are described by its first path: the first in list order
// that has the colour's value as fill or stroke and is stroked exactly when
// the colour is a contour colour. The key of that match: the value whole
// (as the path compares it) and whether the path is stroked.
using FirstPathKey = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, bool, bool, bool>;

FirstPathKey firstPathKey(const CMYK_color& value, bool stroked)
{
    return {value.c, value.m, value.y, value.k, value.set, value.contour, stroked};
}

bool matchesColor(const cPath& path, const _color& color)
{
    return path.hasColor(color.getCMYK()) && path.isStroke() == color.isContour();
}

// The cutting attributes of a colour's first path, as its row shows them;
// empty without attributes.
wxString describePath(const cTrelvic& doc, cPath& path)
{
    if (!path.hasAttributes())
        return wxString();
    const pathAttribute& a = path.getAttributes();
    const wxString preset = a.getToolPreset();
    // A path without a preset keeps an empty name: no preset, like the
    // entry that stands for none.
    if (!preset.empty() && preset != doc._TR(kTextNoPreset))
        return wxString::Format("%s %s ", doc._TR(468), preset);
    wxString text = wxString::Format("%s %d %s %d %s %d %s %d ", doc._TR(488), a.getForce(), doc._TR(337),
                                     a.getSpeed(), doc._TR(489), a.getNumLaps(), doc._TR(490), a.getPen());
    if (a.getPause() == 1)
        text += wxString::Format("(%s)", doc._TR(491));
    return text;
}

} // namespace

DocumentFrame* dlg_cut::documentFrame() const
{
    // The document's main frame is the one top-level window that is a
    // document frame.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<DocumentFrame*>(w); frame && !w->IsBeingDeleted())
            return frame;
    return nullptr;
}

wxDataViewListCtrl* dlg_cut::colorTable() const
{
    wxASSERT(wxIsMainThread());
    return dynamic_cast<wxDataViewListCtrl*>(FindWindow(ID_COLOR_TABLE));
}

void dlg_cut::initColorTable()
{
    wxASSERT(wxIsMainThread());
    selectedColorRow = -1;
    wxDataViewListCtrl* table = colorTable();
    if (!table)
        return;
    const int inert = wxDATAVIEW_CELL_INERT;
    wxDataViewColumn* swatch =
        table->AppendBitmapColumn(tr(2), 0, static_cast<wxDataViewCellMode>(inert), 64, wxALIGN_CENTER,
                                  wxDATAVIEW_COL_RESIZABLE);
    swatch->SetMinWidth(64);
    wxDataViewColumn* rgb = table->AppendTextColumn(wxS("RGB"), static_cast<wxDataViewCellMode>(inert), 80,
                                                    wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    rgb->SetMinWidth(80);
    table->AppendTextColumn(tr(31), static_cast<wxDataViewCellMode>(inert), -1, wxALIGN_LEFT,
                            wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_SORTABLE | wxDATAVIEW_COL_REORDERABLE);
    fillColorTable();
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(ID_SORT_BY_COLOR)))
        box->SetValue(settings.SortByColor);
}

void dlg_cut::paintColorSwatch(wxImage& image, const CMYK_color& color)
{
    for (int x = 1; x < image.GetWidth() - 1; ++x)
        for (int y = 1; y < image.GetHeight() - 1; ++y)
            image.SetRGB(x, y, static_cast<unsigned char>(color.c & 0xFF), static_cast<unsigned char>(color.m & 0xFF),
                         static_cast<unsigned char>(color.y & 0xFF));
}

wxString dlg_cut::describeColor(const _color& color)
{
    for (cPath& path : document->getImagePaths())
        if (matchesColor(path, color))
            return describePath(*document, path);
    return wxString();
}

void dlg_cut::fillColorTable()
{
    wxASSERT(wxIsMainThread());
    wxDataViewListCtrl* table = colorTable();
    if (!table || !document)
        return;
    // GTK reports the program's own refill as selection changes.
    ProgramChange guard(programChange);
    table->DeleteAllItems();
    wxImage swatch(48, 16, true);
    swatch.InitAlpha();
    for (int x = 0; x < 48; ++x)
        for (int y = 0; y < 16; ++y)
            swatch.SetAlpha(x, y, wxIMAGE_ALPHA_OPAQUE);
    // The first path of every active colour, found in one walk over the
    // paths (a walk per colour touched most of a large design once for each
    // colour after a move had grouped the paths by colour).
    std::map<FirstPathKey, cPath*> first;
    for (const _color& color : document->getColorList())
        if (color.isActive())
            first.emplace(firstPathKey(color.getCMYK(), color.isContour()), nullptr);
    std::size_t missing = first.size();
    for (cPath& path : document->getImagePaths()) {
        if (missing == 0)
            break;
        for (const CMYK_color& value : {path.getFill(), path.getStroke()}) {
            auto it = first.find(firstPathKey(value, path.isStroke()));
            if (it != first.end() && !it->second) {
                it->second = &path;
                --missing;
            }
        }
    }
    for (const _color& color : document->getColorList()) {
        if (!color.isActive())
            continue;
        const CMYK_color cmyk = color.getCMYK();
        paintColorSwatch(swatch, cmyk);
        wxVector<wxVariant> values;
        values.push_back(wxVariant(wxBitmap(swatch, -1, 1.0)));
        values.push_back(wxVariant(wxString::Format("#%02X%02X%02X", static_cast<unsigned>(cmyk.c),
                                                    static_cast<unsigned>(cmyk.m), static_cast<unsigned>(cmyk.y))));
        cPath* path = first[firstPathKey(cmyk, color.isContour())];
        values.push_back(wxVariant(path ? describePath(*document, *path) : wxString()));
        table->AppendItem(values, 0);
    }
}

void dlg_cut::moveColor(const UInt256& moved, const UInt256& target)
{
    wxASSERT(wxIsMainThread());
    tvList<_color>& colors = document->getColorList();
    auto from = colorWithId(colors, moved);
    auto to = colorWithId(colors, target);
    if (from == colors.end() || to == colors.end() || from == to)
        return;
    colors.splice(to, colors, from);

    // One stable pass: each path ranked by the first colour it matches in
    // the new order (its stroke first, then its fill; the contour flag and k
    // are not compared); paths of no colour rank first and keep their place.
    tvList<cPath>& paths = document->getImagePaths();
    std::vector<CMYK_color> order;
    order.reserve(colors.size());
    for (const _color& c : colors)
        order.push_back(c.getCMYK());
    std::vector<tvList<cPath>> groups(order.size() + 1);
    while (!paths.empty()) {
        cPath& path = paths.front();
        path.setStatus(path.getStatus() & ~std::uint64_t(kPlacedMark));
        std::size_t rank = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const CMYK_color stroke = path.getStroke();
            const CMYK_color fill = path.getFill();
            if ((stroke.set && sameRgb(stroke, order[i])) || (fill.set && sameRgb(fill, order[i]))) {
                rank = i + 1;
                break;
            }
        }
        groups[rank].splice(groups[rank].end(), paths, paths.begin());
    }
    for (tvList<cPath>& group : groups)
        paths.splice(paths.end(), group);
}

void dlg_cut::afterColorMove(long newRow)
{
    wxASSERT(wxIsMainThread());
    document->applyLayerRotation(false);
    if (DocumentFrame* frame = documentFrame()) {
        frame->refreshColorToolBar();
        frame->rebuildObjectManager();
    }
    selectedColorRow = newRow;
    fillColorTable();
    if (wxDataViewListCtrl* table = colorTable()) {
        ProgramChange guard(programChange);
        if (newRow >= 0 && newRow < table->GetItemCount())
            table->SelectRow(static_cast<unsigned>(newRow));
    }
    restartPreview(kChangeDelayMs);
}

void dlg_cut::moveSelectedColor(bool up)
{
    wxASSERT(wxIsMainThread());
    wxDataViewListCtrl* table = colorTable();
    if (!table || !document || selectedColorRow < 0)
        return;
    tvList<_color>& colors = document->getColorList();
    if (up) {
        if (selectedColorRow == 0)
            return;
        auto selected = activeColor(colors, selectedColorRow);
        if (selected == colors.end())
            return;
        auto previous = colors.begin();
        for (auto it = selected; it != colors.begin();) {
            --it;
            if (it->isActive()) {
                previous = it;
                break;
            }
        }
        const UInt256 movedId = selected->getID();
        const UInt256 targetId = previous->getID();
        stopPreviewWhile([&] { moveColor(movedId, targetId); });
        afterColorMove(selectedColorRow - 1);
    } else {
        if (selectedColorRow + 1 >= table->GetItemCount())
            return;
        auto selected = activeColor(colors, selectedColorRow);
        if (selected == colors.end())
            return;
        auto next = colors.begin();
        for (auto it = std::next(selected); it != colors.end(); ++it)
            if (it->isActive()) {
                next = it;
                break;
            }
        const UInt256 movedId = next->getID();
        const UInt256 targetId = selected->getID();
        stopPreviewWhile([&] { moveColor(movedId, targetId); });
        afterColorMove(selectedColorRow + 1);
    }
}

void dlg_cut::editColorAttributes()
{
    wxASSERT(wxIsMainThread());
    if (selectedColorRow < 0 || !document)
        return;
    tvList<_color>& colors = document->getColorList();
    auto selected = activeColor(colors, selectedColorRow);
    const CMYK_color color = selected == colors.end() ? CMYK_color() : selected->getCMYK();
    stopPreviewWhile([&] {
        tvList<cPath>& paths = document->getImagePaths();
        // The attributes dialog writes every highlighted path. Highlights
        // left on other paths before are put aside meanwhile and given back
        // afterwards: those paths neither take the colour's attributes nor
        // lose their highlight.
        std::vector<cPath*> highlightedBefore;
        for (cPath& p : paths) {
            if (p.getStatus() & kHighlighted) {
                highlightedBefore.push_back(&p);
                p.getStatus() &= ~std::uint64_t(kHighlighted);
            }
        }
        auto first = paths.end();
        for (auto it = paths.begin(); it != paths.end(); ++it) {
            if (it->hasColor(color) && (it->getStatus() & PathActive)) {
                it->getStatus() |= kHighlighted;
                if (first == paths.end())
                    first = it;
            }
        }
        if (first != paths.end()) {
            dlg_setpathattributes dialog(this, wxID_ANY, tr(290), wxDefaultPosition, wxDefaultSize,
                                         wxCAPTION | wxCLOSE_BOX, document);
            dialog.setPath(first);
            dialog.loadFromPath();
            if (dialog.ShowModal() == wxID_OK)
                dialog.applyToSelectedPaths();
        }
        for (cPath& p : paths)
            p.getStatus() &= ~std::uint64_t(kHighlighted);
        for (cPath* p : highlightedBefore)
            p->getStatus() |= kHighlighted;
    });
    fillColorTable();
    restartPreview(kChangeDelayMs);
}

// --- handlers -----------------------------------------------------------------------------

void dlg_cut::OnColorPanel(wxCommandEvent& event)
{
    wxASSERT(wxIsMainThread());
    switch (event.GetId()) {
    case ID_COLOR_UP:
        moveSelectedColor(true);
        break;
    case ID_COLOR_DOWN:
        moveSelectedColor(false);
        break;
    case ID_COLOR_ATTRIBUTES:
        editColorAttributes();
        break;
    case ID_SORT_BY_COLOR:
        enableApply(true);
        restartPreview(kCheckDelayMs);
        break;
    default:
        break;
    }
}

void dlg_cut::OnColorSelectionChanged(wxDataViewEvent& event)
{
    wxASSERT(wxIsMainThread());
    if (programChange)
        return;
    wxDataViewListCtrl* table = colorTable();
    const int row = table && event.GetItem().IsOk() ? table->ItemToRow(event.GetItem()) : -1;
    if (!table || table->GetItemCount() == 0 || row < 0) {
        selectedColorRow = -1;
        if (previewPanel)
            previewPanel->selectColor(CMYK_color());
    } else {
        selectedColorRow = row;
        if (document) {
            auto it = activeColor(document->getColorList(), row);
            if (it != document->getColorList().end() && previewPanel)
                previewPanel->selectColor(it->getCMYK());
        }
    }
    restartPreview(kChangeDelayMs);
}

void dlg_cut::OnColorActivated(wxDataViewEvent&)
{
    wxASSERT(wxIsMainThread());
    wxCommandEvent event(wxEVT_NULL, 0);
    event.SetId(ID_COLOR_ATTRIBUTES);
    OnColorPanel(event);
}

void dlg_cut::OnNotebookPageChanged(wxBookCtrlEvent& event)
{
    wxASSERT(wxIsMainThread());
    if (event.GetEventObject() != FindWindow(ID_NOTEBOOK)) {
        event.Skip();
        return;
    }
    selectedColorRow = -1;
    if (previewPanel)
        previewPanel->selectColor(CMYK_color());
    restartPreview(kChangeDelayMs);
}

} // namespace trv::dialogs
