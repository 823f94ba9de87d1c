#pragma once
// trv::objectmgr: the object manager, a small floating tool window that
// lists the document's paths under their colours in a tree. Selecting items
// selects their paths in the document (status bits 0x80 and 0x20000, which
// the work area shows); a selection made in the work area never reaches the
// tree. The knife button switches the knife of the selected paths off and
// on (bit 0x40), the gear button opens their cutting attributes, and
// dragging a colour onto a colour or a path onto a path of the same colour
// reorders the document's colours or paths: the order they are cut in.
//
// The document makes it hidden at start-up (a child of the main frame) and
// keeps it; closing it only hides it and clears the selection. The tree is
// as current as the last rebuildTree.
//
// Main thread only.

#include <wx/frame.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <vector>

#include "model/uint256.h"

class WXDLLIMPEXP_FWD_CORE wxImageList;

namespace trv {

class cTrelvic;
class cPath;

class objectmgr : public wxFrame {
public:
    // Window ids of the tree and the two buttons.
    static constexpr int ID_TREE = 10041;
    static constexpr int ID_KNIFE = 10;
    static constexpr int ID_GEAR = 11;
    // Texts: title, colour item, path item, the buttons' tips, the
    // attributes dialog's title.
    static constexpr long TEXT_TITLE = 385;
    static constexpr long TEXT_COLOR_ITEM = 386;
    static constexpr long TEXT_PATH_ITEM = 387;
    static constexpr long TEXT_KNIFE_TIP = 288;
    static constexpr long TEXT_GEAR_TIP = 289;
    static constexpr long TEXT_ATTRIBUTES = 290;

    // What a tree item stands for: a path (id) or a colour (colour id).
    class pathTreeItemData : public wxTreeItemData {
    public:
        pathTreeItemData(long pathId, const UInt256& colourId) : id(pathId), colorId(colourId) {}
        long getID() const { return id; }
        UInt256 getColorID() const { return colorId; }
        bool isColor() const { return colorId != 0; }

    private:
        long id;
        UInt256 colorId;
    };

    objectmgr();
    // doc is not owned and outlives the window.
    objectmgr(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
              long style, cTrelvic* doc);
    ~objectmgr() override;
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // The window the document's start-up makes: the main frame's child,
    // hidden, 256 x 128, a floating tool window.
    static objectmgr* createForDocument(cTrelvic& doc);

    // Rebuilds the whole tree from the document.
    void rebuildTree();
    // Unselects every tree item; the document is not touched.
    void ClearSelection();
    // The tree selection into the document's selection bits.
    void syncSelection();
    // The attributes dialog for the first selected item's path.
    void editAttributes();
    // Moves the colour before the target (to the end when the target is the
    // last colour) and regroups the paths in the new colour order.
    void moveColor(const UInt256& sourceId, const UInt256& targetId);
    // Moves the path before the target (to the end when the target is the
    // last path of the list).
    void movePath(long sourceId, long targetId);
    wxTreeCtrl* getTree() const { return tree; }

    // A translated text with numbers: only the integer conversions of the
    // text take the values, in order; a conversion without a value shows
    // nothing and any other conversion shows as it stands (the texts can be
    // rewritten by the user).
    static wxString formatNumbers(const wxString& format, const std::vector<long long>& values);

    void OnCloseWindow(wxCloseEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    void OnToolButton(wxCommandEvent& event);

private:
    void CreateControls();
    // The item's picture: 2 knife off, 1 own attributes, 0 otherwise.
    static int pictureOf(const cPath& path);
    void clearDocumentSelection();
    void repaintFrame(bool erase);

    cTrelvic* document = nullptr;
    wxTreeCtrl* tree = nullptr;
    wxImageList* imageList = nullptr;
    wxTreeItemId dragItem;

    wxDECLARE_DYNAMIC_CLASS(objectmgr);
    wxDECLARE_EVENT_TABLE();
};

} // namespace trv
