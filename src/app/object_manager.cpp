/*
 * Fills a tree with the document's colours and, under each, the paths that match it, and turns
 * clicks and drags in that tree into changes of the document. Items carry ids rather than
 * pointers, so the handlers look their path or colour up in the document's lists again. A
 * selection goes through syncSelection into the paths' status bits, and editAttributes later reads
 * those bits to find a colour's path. A dropped colour reorders both lists and rebuilds the tree,
 * while a dropped path moves one list entry and one item. Nothing here watches the document, so
 * rebuildTree has to be called when its colours or paths change.
 */
#include "app/object_manager.h"

#include "app/gui.h"
#include "dlg/dlg_setpathattributes.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/path.h"

#include <wx/bmpbuttn.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace trv {

wxIMPLEMENT_DYNAMIC_CLASS(objectmgr, wxFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(objectmgr, wxFrame)
    EVT_CLOSE(objectmgr::OnCloseWindow)
    EVT_TREE_SEL_CHANGED(objectmgr::ID_TREE, objectmgr::OnSelChanged)
    EVT_TREE_BEGIN_DRAG(objectmgr::ID_TREE, objectmgr::OnBeginDrag)
    EVT_TREE_END_DRAG(objectmgr::ID_TREE, objectmgr::OnEndDrag)
    EVT_BUTTON(objectmgr::ID_KNIFE, objectmgr::OnToolButton)
    EVT_BUTTON(objectmgr::ID_GEAR, objectmgr::OnToolButton)
wxEND_EVENT_TABLE()
// clang-format on

namespace {
// The two bits are set and cleared together, so a path picked here always carries both. Clearing
// with the complement leaves the other status bits, PathAuxiliary among them, as they were.
constexpr std::uint64_t kPicked = PathSelected | PathHighlighted;
constexpr int kSwatchSize = 16;

// Gives null for an invalid item and for the root, which rebuildTree adds without data. Callers
// rely on that null to pass over the root.
objectmgr::pathTreeItemData* dataOf(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    return item.IsOk() ? dynamic_cast<objectmgr::pathTreeItemData*>(tree->GetItemData(item)) : nullptr;
}

// A 16 x 16 swatch: black, with the colour in the 13 x 13 square from
// pixel (1, 1) to (13, 13).
wxBitmap swatchOf(const CMYK_color& c)
{
    wxImage image(kSwatchSize, kSwatchSize, true);
    // The c, m and y values go straight into the red, green and blue channels, and k plays no
    // part. The mask keeps the low eight bits: 255 stays 255, while 256 would become 0.
    image.SetRGB(wxRect(1, 1, 13, 13), static_cast<unsigned char>(c.c & 0xff),
                 static_cast<unsigned char>(c.m & 0xff), static_cast<unsigned char>(c.y & 0xff));
    return wxBitmap(image);
}

// A picture of the package brought to 16 x 16 (an empty one when missing),
// so that the image list takes every picture.
wxBitmap listPicture(const cTrelvic& doc, const wxString& name)
{
    wxBitmap b = doc.getBitmapResource(wxString(), name);
    if (!b.IsOk())
        return wxBitmap(wxImage(kSwatchSize, kSwatchSize, true));
    // The image list has one fixed picture size, so a picture of another size is stretched to it,
    // whatever its proportions.
    if (b.GetWidth() != kSwatchSize || b.GetHeight() != kSwatchSize)
        return wxBitmap(b.ConvertToImage().Rescale(kSwatchSize, kSwatchSize));
    return b;
}

} // namespace

// The dynamic class macro needs a constructor without arguments. It leaves document, tree and
// imageList null, a state in which rebuildTree and ClearSelection return at once.
objectmgr::objectmgr() = default;

objectmgr::objectmgr(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                     long style, cTrelvic* doc)
    : document(doc)
{
    // The list starts empty; rebuildTree fills it and hands it to the tree. The document is
    // already set at this point, which Create depends on.
    imageList = new wxImageList(kSwatchSize, kSwatchSize, true, 1);
    Create(parent, id, title, pos, size, style);
}

objectmgr::~objectmgr()
{
    // SetImageList, unlike AssignImageList, leaves the list with the caller, so the window has to
    // free it itself.
    delete imageList;
}

// Needs document to be set, because CreateControls takes its texts and pictures from it. The frame
// must exist before the controls, which are made as its descendants.
bool objectmgr::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
{
    // Keeps command events of the tool window, such as its button clicks, from travelling on to
    // the main frame, where the small ids 10 and 11 could mean something else.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxFrame::Create(parent, id, title, pos, size, style);
    CreateControls();
    // Fits the frame to its sizer and makes that the minimum size, so the size passed in gives way
    // to what the tree and the buttons need. Centring comes after it because it depends on the
    // final size.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

objectmgr* objectmgr::createForDocument(cTrelvic& doc)
{
    // Without a main frame there is no parent to own the window, so none is made and the caller
    // gets null. Otherwise the parent deletes the window, and the caller must not.
    cGui* gui = doc.getGui();
    if (!gui)
        return nullptr;
    return new objectmgr(gui, wxID_ANY, doc._TR(TEXT_TITLE), wxDefaultPosition, wxSize(256, 128),
                         wxCAPTION | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT, &doc);
}

void objectmgr::CreateControls()
{
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    frameSizer->Add(panel, 0, 0, 0);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    tree = new wxTreeCtrl(panel, ID_TREE, wxDefaultPosition, wxSize(256, 300),
                          wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_FULL_ROW_HIGHLIGHT);
    panelSizer->Add(tree, 0, wxEXPAND | wxALL, 0);
    panel->SetBackgroundColour(tree->GetBackgroundColour());
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    panelSizer->Add(buttons, 0, wxEXPAND | wxALL, 3);
    // Each row gives a button's id, picture and tip text, and the rows run from left to right in
    // the window. A new button also needs an entry in the event table, and syncSelection has to
    // enable it.
    const std::tuple<int, const char*, long> kinds[] = {{ID_KNIFE, "knife16.png", TEXT_KNIFE_TIP},
                                                       {ID_GEAR, "gear16.png", TEXT_GEAR_TIP}};
    for (const auto& [id, picture, tip] : kinds) {
        auto* button = new wxBitmapButton(panel, id, document->getBitmapResource(wxString(), picture),
                                          wxDefaultPosition, wxSize(32, 32), 0);
        button->SetToolTip(document->_TR(tip));
        // With nothing selected the buttons have no target; syncSelection enables them at the
        // first selection.
        button->Disable();
        buttons->Add(button, 0, wxEXPAND | wxALL, 3);
    }
    panel->SetSizer(panelSizer);
    SetSizer(frameSizer);
}

// Walks the text by hand instead of passing it to a printf-style call, so a conversion that does
// not fit the values can never read a missing or wrongly typed argument. With the values {10, 20},
// "C%d M%ld %s" becomes "C10 M20 %s".
wxString objectmgr::formatNumbers(const wxString& format, const std::vector<long long>& values)
{
    // Flags, widths and length modifiers are skipped and have no effect: "%05d" with 7 gives "7".
    // The space is among them, so in "50% done" the percent sign, the space and the d form a
    // conversion; a literal percent sign there must be doubled.
    static const wxString kFlags = wxS("-+ #0123456789.lhqjzt");
    wxString out;
    size_t next = 0;
    for (size_t i = 0; i < format.length(); ++i) {
        const wxUniChar c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.length() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.length() && kFlags.Find(format[j]) != wxNOT_FOUND)
            ++j;
        if (j < format.length() && (format[j] == 'd' || format[j] == 'i' || format[j] == 'u')) {
            if (next < values.size())
                out += wxString::Format("%lld", values[next]);
            // Counts on even when the values have run out, so every later conversion shows nothing
            // as well.
            ++next;
            i = j;
            continue;
        }
        // Only the percent sign is written and i stays on it, so the next turns copy the rest:
        // "%5.2f" comes out unchanged, as does a percent sign at the end of the text.
        out += c; // not a number's conversion: shown as typed
    }
    return out;
}

// The auxiliary bit is tested first, so a path that also has attributes still gets picture 2. The
// numbers are positions in the image list and must match the order in which rebuildTree adds the
// first three pictures.
int objectmgr::pictureOf(const cPath& path)
{
    if (path.getStatus() & PathAuxiliary)
        return 2;
    return path.hasAttributes() ? 1 : 0;
}

void objectmgr::clearDocumentSelection()
{
    for (cPath& p : document->getImagePaths())
        p.getStatus() &= ~kPicked;
}

void objectmgr::repaintFrame(bool erase)
{
    if (wxWindow* frame = GetParent())
        frame->Refresh(erase);
}

void objectmgr::rebuildTree()
{
    if (!tree)
        return;
    // Deleting the items also deletes their data objects, so any item id or data pointer obtained
    // earlier is dead after this.
    tree->DeleteAllItems();
    const wxString name = document->getFileName().AfterLast(wxFileName::GetPathSeparator());
    const wxTreeItemId root = tree->AddRoot(name);
    // Emptied first so that the numbering starts at 0 again. The three fixed pictures take 0 to 2
    // and the colours follow from 3; listPicture supplies a blank for a missing picture, which
    // keeps the later positions from shifting.
    imageList->RemoveAll();
    imageList->Add(listPicture(*document, wxS("path.png")));
    imageList->Add(listPicture(*document, wxS("knife16.png")));
    imageList->Add(listPicture(*document, wxS("knifedisabled16.png")));
    for (const _color& c : document->getColorList())
        imageList->Add(swatchOf(c.getCMYK()));
    tree->SetImageList(imageList);
    if (document->getColorList().empty())
        return;
    tree->SetItemImage(root, 1);
    // Each colour's paths in the order of the path list, found in one walk
    // of the list rather than one walk per colour.
    const tvList<_color>& colours = document->getColorList();
    // Pointers into the colour list, giving each colour an index that members and the swatches
    // share. They stay good because the list is not changed in this method.
    std::vector<const _color*> order;
    for (const _color& colour : colours)
        order.push_back(&colour);
    std::vector<std::vector<const cPath*>> members(order.size());
    for (const cPath& p : document->getImagePaths())
        for (std::size_t i = 0; i < order.size(); ++i)
            if (p.hasColor(order[i]->getCMYK()) && order[i]->isContour() == p.isStroke())
                members[i].push_back(&p);
    const wxString colourText = document->_TR(TEXT_COLOR_ITEM);
    const wxString pathText = document->_TR(TEXT_PATH_ITEM);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const CMYK_color ink = order[i]->getCMYK();
        // The swatches were added in colour list order behind the three fixed pictures, so the
        // second colour, with i at 1, has picture 4.
        const int position = 3 + static_cast<int>(i);
        // The path id 0 is a filler here; the non-zero colour id is what makes isColor true.
        const wxTreeItemId item = tree->AppendItem(root, formatNumbers(colourText, {ink.c, ink.m, ink.y}), position,
                                                   position, new pathTreeItemData(0, order[i]->getID()));
        for (const cPath* p : members[i]) {
            // The size is made signed before the subtraction, so a path without nodes gives -1 and
            // not a huge unsigned number.
            const long long nodes = static_cast<long long>(p->getNodes().size()) - 1;
            const int picture = pictureOf(*p);
            // The colour id 0 marks this as a path item, which every handler tells from a colour
            // through isColor.
            tree->AppendItem(item, formatNumbers(pathText, {static_cast<long long>(p->getID()), nodes}), picture,
                             picture, new pathTreeItemData(static_cast<long>(p->getID()), 0));
        }
    }
    tree->Expand(root);
}

void objectmgr::ClearSelection()
{
    if (tree)
        tree->UnselectAll();
}

void objectmgr::syncSelection()
{
    wxArrayTreeItemIds selected;
    const size_t n = tree->GetSelections(selected);
    // The bits are cleared on all paths first, so those no longer selected in the tree lose them;
    // the steps below only ever add bits.
    clearDocumentSelection();
    if (n > 0) {
        if (wxWindow* knife = wxWindow::FindWindowById(ID_KNIFE))
            knife->Enable();
        if (wxWindow* gear = wxWindow::FindWindowById(ID_GEAR))
            gear->Enable();
    }
    if (n == 1 && selected[0] == tree->GetRootItem())
        return;
    if (n == 1) {
        // A colour selected alone stands for its paths. The match is on ink only, without the
        // contour test of rebuildTree, so it can also pick paths listed under another colour of
        // the same ink.
        if (const pathTreeItemData* data = dataOf(tree, selected[0]); data && data->isColor()) {
            // The knife works on path items only, as OnToolButton passes over colours, so it is
            // switched off again after the general enabling above.
            if (wxWindow* knife = wxWindow::FindWindowById(ID_KNIFE))
                knife->Disable();
            for (const _color& colour : document->getColorList()) {
                if (colour.getID() != data->getColorID())
                    continue;
                for (cPath& p : document->getImagePaths())
                    if (p.hasColor(colour.getCMYK()))
                        p.getStatus() |= kPicked;
                break;
            }
            repaintFrame(false);
            return;
        }
    }
    // The paths by id, looked up once each: a range of a thousand items
    // would otherwise walk the whole design a thousand times. The first
    // path of an id is the one that counts.
    std::unordered_map<long, cPath*> paths;
    paths.reserve(document->getImagePaths().size());
    for (cPath& p : document->getImagePaths())
        paths.emplace(static_cast<long>(p.getID()), &p);
    for (const wxTreeItemId item : selected) {
        const pathTreeItemData* data = dataOf(tree, item);
        // In a selection of several items the root and the colours add nothing; a colour picks its
        // paths only when it is selected alone.
        if (!data || data->isColor())
            continue;
        if (const auto it = paths.find(data->getID()); it != paths.end()) {
            it->second->getStatus() |= kPicked;
            // The picture is worked out again because editAttributes calls this method after its
            // changes, and a path may have just gained or lost attributes.
            tree->SetItemImage(item, pictureOf(*it->second));
        }
    }
    repaintFrame(true);
}

void objectmgr::OnSelChanged(wxTreeEvent& event)
{
    syncSelection();
    event.Skip();
}

void objectmgr::OnToolButton(wxCommandEvent& event)
{
    if (event.GetId() == ID_GEAR) {
        editAttributes();
        return;
    }
    wxArrayTreeItemIds selected;
    tree->GetSelections(selected);
    // The knife button flips each selected path by itself, so a mixed selection is inverted and
    // not brought to one state.
    for (const wxTreeItemId item : selected) {
        const pathTreeItemData* data = dataOf(tree, item);
        if (!data || data->isColor())
            continue;
        for (cPath& p : document->getImagePaths())
            if (static_cast<long>(p.getID()) == data->getID()) {
                // Exclusive or changes this one bit: 0x40 becomes 0 and 0 becomes 0x40. The item's
                // picture is taken after the flip, so a path going back on shows 1 or 0 according
                // to its attributes.
                p.getStatus() ^= PathAuxiliary;
                tree->SetItemImage(item, pictureOf(p));
            }
    }
    repaintFrame(true);
}

void objectmgr::editAttributes()
{
    wxArrayTreeItemIds selected;
    if (tree->GetSelections(selected) == 0)
        return;
    // With several items selected the first one decides what the dialog shows. The root has no
    // data and opens nothing.
    const pathTreeItemData* data = dataOf(tree, selected[0]);
    if (!data)
        return;
    tvList<cPath>& paths = document->getImagePaths();
    auto path = paths.end();
    // For a colour this relies on syncSelection having highlighted its paths already; the search
    // follows the order of the path list, not of the tree.
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        // A colour shows its first highlighted path, a path item itself.
        const bool shown = data->isColor() ? (it->getStatus() & PathHighlighted) != 0
                                           : static_cast<long>(it->getID()) == data->getID();
        if (shown) {
            path = it;
            break;
        }
    }
    // A colour that no path has: there is nothing to edit.
    if (path == paths.end())
        return;
    wxWindow* frame = GetParent();
    auto* gui = dynamic_cast<cGui*>(frame);
    auto* dialog = new dialogs::dlg_setpathattributes(frame, wxID_ANY, document->_TR(TEXT_ATTRIBUTES),
                                                      gui ? gui->getDialogPosition() : wxDefaultPosition,
                                                      wxDefaultSize, wxCAPTION, document);
    dialog->setPath(path);
    dialog->loadFromPath();
    // Has to exist before the modal loop starts, because the program may quit while the loop runs
    // and the check afterwards needs to know it.
    const FrameWatch watch(document);
    const bool applied = dialog->ShowModal() == dialogs::dlg_setpathattributes::RESULT_OK;
    if (applied)
        dialog->applyToSelectedPaths();
    if (watch.closed())
        return; // the frame and its children go with the quit path
    dialog->Destroy();
    // Sets the selection bits again and refreshes the item pictures, which new attributes can
    // change.
    if (applied)
        syncSelection();
}

void objectmgr::OnBeginDrag(wxTreeEvent& event)
{
    wxArrayTreeItemIds selected;
    // The toolkit refuses a drag unless the handler calls Allow, so returning early is enough to
    // stop one with several items selected or, below, one of the root.
    if (tree->GetSelections(selected) != 1)
        return;
    if (event.GetItem() == tree->GetRootItem()) {
        event.Skip();
        return;
    }
    // The event that ends the drag names only the item under the pointer, so the dragged one has
    // to be remembered here.
    dragItem = event.GetItem();
    event.Allow();
}

void objectmgr::OnEndDrag(wxTreeEvent& event)
{
    const wxTreeItemId source = dragItem;
    const wxTreeItemId target = event.GetItem();
    // A drop counts only between items of one parent. That excludes a path dropped on another
    // colour, a colour dropped on a path, and a drop on empty space, where the target is invalid.
    if (!source.IsOk() || !target.IsOk() || tree->GetItemParent(source) != tree->GetItemParent(target))
        return;
    const pathTreeItemData* from = dataOf(tree, source);
    const pathTreeItemData* to = dataOf(tree, target);
    if (!from || !to)
        return;
    if (from->isColor() && to->isColor()) {
        // moveColor rebuilds the tree; the colour bar shows the new order
        // and changes nothing the tree shows, so the tree is not built a
        // second time.
        moveColor(from->getColorID(), to->getColorID());
        if (auto* gui = dynamic_cast<cGui*>(GetParent()))
            gui->refreshColorToolBar();
        return;
    }
    if (from->isColor() || to->isColor())
        return;
    // The ids are copied out so that the steps below do not depend on the data of the source item,
    // which goes when that item is deleted.
    const long sourceId = from->getID();
    const long targetId = to->getID();
    movePath(sourceId, targetId);
    // The tree shows the path where the document put it: before the target,
    // unless the target is the last path of the whole list.
    const wxTreeItemId parent = tree->GetItemParent(target);
    // Read after movePath, so it tells where the path really ended up. With 1, 2, 3 as the whole
    // list, dragging 1 onto 3 gives 2, 3, 1 and is true; dragging 3 onto 1 gives 3, 1, 2 and is
    // false.
    const bool toEnd = !document->getImagePaths().empty()
                       && static_cast<long>(document->getImagePaths().back().getID()) == sourceId;
    const wxString text = tree->GetItemText(source);
    const int picture = tree->GetItemImage(source);
    // This can be the source itself when it stands directly above the target. It still serves as
    // the anchor, since the source is deleted only after the new item is in.
    const wxTreeItemId before = tree->GetPrevSibling(target);
    auto* data = new pathTreeItemData(sourceId, 0);
    if (toEnd)
        tree->AppendItem(parent, text, picture, picture, data);
    else if (before.IsOk())
        tree->InsertItem(parent, before, text, picture, picture, data);
    else
        tree->InsertItem(parent, 0, text, picture, picture, data);
    // The tree cannot move an item, so the old one is removed once its copy stands in the new
    // place; its data goes with it.
    tree->Delete(source);
    event.Skip();
}

void objectmgr::moveColor(const UInt256& sourceId, const UInt256& targetId)
{
    tvList<_color>& colours = document->getColorList();
    auto source = colours.end();
    auto target = colours.end();
    for (auto it = colours.begin(); it != colours.end(); ++it) {
        if (it->getID() == sourceId)
            source = it;
        if (it->getID() == targetId)
            target = it;
    }
    if (source == colours.end() || target == colours.end())
        return;
    // Dropping on the last colour has to mean behind it, or no drag could reach the end. With A,
    // B, C, A onto C gives B, C, A, while C onto A gives C, A, B.
    if (std::next(target) == colours.end())
        colours.splice(colours.end(), colours, source);
    else if (source != target)
        colours.splice(target, colours, source);

    // Regroup in one pass: each path goes with the first colour of the new
    // order that its set stroke or else its set fill matches; paths without
    // one keep their order at the front.
    std::vector<CMYK_color> order;
    for (const _color& c : colours)
        order.push_back(c.getCMYK());
    using Ink = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
    std::map<Ink, size_t> firstOf;
    // emplace keeps an existing entry, so when two colours share an ink the earlier position
    // stands.
    for (size_t i = 0; i < order.size(); ++i)
        firstOf.emplace(Ink(order[i].c, order[i].m, order[i].y, order[i].k), i);
    auto groupOf = [&](const cPath& p) -> long {
        long best = -1;
        for (const CMYK_color& ink : {p.getStroke(), p.getFill()}) {
            if (!ink.set)
                continue;
            const auto found = firstOf.find(Ink(ink.c, ink.m, ink.y, ink.k));
            // The lower position of the two inks wins: a stroke at 2 with a fill at 0 puts the
            // path in group 0. Without a set ink that matches, the result is -1.
            if (found != firstOf.end() && (best < 0 || static_cast<long>(found->second) < best))
                best = static_cast<long>(found->second);
        }
        return best;
    };
    tvList<cPath>& paths = document->getImagePaths();
    // One group more than there are colours: -1 is shifted to index 0 for the unmatched paths, and
    // colour i uses index i + 1.
    std::vector<tvList<cPath>> groups(order.size() + 1);
    while (!paths.empty()) {
        const long g = groupOf(paths.front());
        tvList<cPath>& into = groups[static_cast<size_t>(g + 1)];
        // Taking from the front and adding at the back keeps the former order within each group.
        // Each turn removes one path, which ends the loop.
        into.splice(into.end(), paths, paths.begin());
    }
    for (tvList<cPath>& g : groups)
        paths.splice(paths.end(), g);
    // Frees all tree items, so a caller must not use item ids or data pointers from before the
    // call.
    rebuildTree();
}

// Changes the document's list only; the tree and the display are left to the caller, and OnEndDrag
// moves the item itself. An unknown id, or a path dropped on itself, changes nothing.
void objectmgr::movePath(long sourceId, long targetId)
{
    tvList<cPath>& paths = document->getImagePaths();
    auto source = paths.end();
    auto target = paths.end();
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        if (static_cast<long>(it->getID()) == sourceId)
            source = it;
        if (static_cast<long>(it->getID()) == targetId)
            target = it;
    }
    if (source == paths.end() || target == paths.end() || source == target)
        return;
    if (std::next(target) == paths.end())
        paths.splice(paths.end(), paths, source);
    else
        paths.splice(target, paths, source);
}

void objectmgr::OnCloseWindow(wxCloseEvent& event)
{
    clearDocumentSelection();
    Hide();
    // The veto keeps the window alive, so a later showing finds its tree as it was. When the close
    // cannot be vetoed, only the hiding and the clearing take place.
    if (event.CanVeto())
        event.Veto();
    repaintFrame(true);
}

} // namespace trv
