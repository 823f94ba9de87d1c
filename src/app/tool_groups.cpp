// The tool groups of the main frame: the seven group buttons of the tools
// tool bar, the group bar under the work area with the tools of the chosen
// group, and the registration-mark size controls of group 5.
//
// Main thread only.

#include "app/gui.h"

#include "document/selection.h"
#include "document/trelvic.h"
#include "workarea/work_area.h"

#include <wx/aui/auibar.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

namespace trv {

namespace {

// Switches the main frame between seven tool groups and fills the group bar from constant tables.
// Choosing a group goes through selectToolGroup, which loads the help page, presses the group's
// button, rebuilds the bar, then resets the document's tool words and ORs in the group's defaults.
// A press on the bar runs the other way: the window id less ID_GROUP_BAR_FIRST is an index, which
// the table of the current toolGroup turns into the id given to activateTool. The buttons, kGroups
// and kDefaults share one numbering from 0 to 6, so their orders must agree.
constexpr int kGroupCount = 7;
constexpr int kObjectGroup = 6;
constexpr int kRegmarkGroup = 5;
constexpr int kTilingGroup = 1;
// The slider and the field take ids from the same range as the tools, so these two numbers must
// stay clear of the indexes in kRegmarkTools, which end at 5.
constexpr int kMarkSizeSliderIndex = 6;
constexpr int kMarkSizeFieldIndex = 7;
constexpr long kTextMarkSize = 370;

// One tool of a group bar, in the order the bar shows it.
struct GroupTool {
    // Unique within a group, since groupBarToolId stops at the first match; it need not equal the
    // row's position.
    int index;           // bar id 12500 + index
    const char* folder;  // under the resource package's "gfx"
    const char* picture;
    // Text number for _TR; the translated text becomes the tool's short help.
    long text;
    wxItemKind kind;
    int toolId;          // what activateGroupBarTool runs
};

// Neighbouring radio tools release each other when one is pressed, so a run of kRadio rows should
// not be split by a row of another kind.
constexpr wxItemKind kRadio = wxITEM_RADIO;
constexpr wxItemKind kNormal = wxITEM_NORMAL;
constexpr wxItemKind kCheck = wxITEM_CHECK;

// Index 4 runs 1506, the same tool id as index 5 of the tiling group.
const GroupTool kCommonTools[] = {
    {0, "variousbar", "arrow.png", 172, kRadio, 1490},
    {1, "variousbar", "vertsegm.png", 174, kRadio, 1491},
    {2, "variousbar", "weedtools.png", 162, kRadio, 1492},
    {3, "variousbar", "snapregmark.png", 163, kRadio, 1493},
    {4, "variousbar", "deactivatesegment.png", 177, kRadio, 1506},
    {5, "regmarkbar", "activateallregmarks.png", 199, kNormal, 1494},
    {6, "regmarkbar", "deactivateallregmarks.png", 200, kNormal, 1495},
    {7, "weedbar", "automaticweed.png", 193, kNormal, 1496},
    {8, "variousbar", "rotate90.png", 210, kNormal, 1497},
    {9, "variousbar", "rotatemin.png", 211, kNormal, 1498},
    {10, "variousbar", "rotate0.png", 212, kNormal, 1499},
    {11, "variousbar", "mirror.png", 213, kNormal, 1500},
};

// The free-tile tool (index 6) comes last on the bar.
const GroupTool kTilingTools[] = {
    {0, "segmentbar", "arrow.png", 172, kRadio, 1501},
    {1, "segmentbar", "vertsegment.png", 174, kRadio, 1502},
    {2, "segmentbar", "horizsegment.png", 173, kRadio, 1503},
    {3, "segmentbar", "smallsegment.png", 175, kRadio, 1504},
    {4, "segmentbar", "overlapsegment.png", 176, kRadio, 1505},
    {5, "segmentbar", "deactivatesegment.png", 177, kRadio, 1506},
    {7, "segmentbar", "deactivateallsegment.png", 281, kNormal, 1507},
    {8, "segmentbar", "activateallsegment.png", 282, kNormal, 1508},
    {6, "segmentbar", "freetiles.png", 389, kCheck, 1509},
};

const GroupTool kZoomTools[] = {
    {0, "zoombar", "zoomin.png", 180, kRadio, 1510},
    {1, "zoombar", "zoomout.png", 181, kNormal, 1511},
    {2, "zoombar", "zoom100.png", 182, kNormal, 1512},
};

const GroupTool kMeasureTools[] = {
    {0, "measurebar", "measuresnap.png", 183, kRadio, 1513},
    {1, "measurebar", "measurefree.png", 184, kRadio, 1514},
};

// Index 0 is the horizontal line because selectToolGroup presses that tool while kDefaults sets
// WEED_HORIZONTAL; change the two together.
const GroupTool kWeedTools[] = {
    {0, "weedbar", "horizweedline.png", 185, kRadio, 1515},
    {1, "weedbar", "vertweedline.png", 190, kRadio, 1516},
    {2, "weedbar", "shortweedline.png", 186, kRadio, 1517},
    {3, "weedbar", "invweedline.png", 187, kRadio, 1518},
    {4, "weedbar", "detailedweedline.png", 188, kRadio, 1519},
    {5, "weedbar", "weedrect.png", 189, kRadio, 1520},
    {6, "weedbar", "automaticweed.png", 193, kNormal, 1521},
    {7, "weedbar", "delweedlines.png", 194, kNormal, 1522},
};

// Then a separator, the mark-size slider (6) and the mark-size field (7).
const GroupTool kRegmarkTools[] = {
    {0, "regmarkbar", "snapregmark.png", 195, kRadio, 1523},
    {1, "regmarkbar", "freeregmark.png", 196, kRadio, 1524},
    {2, "regmarkbar", "toggleregmark.png", 197, kRadio, 1525},
    {3, "regmarkbar", "delregmark.png", 198, kRadio, 1526},
    {4, "regmarkbar", "activateallregmarks.png", 199, kNormal, 1527},
    {5, "regmarkbar", "deactivateallregmarks.png", 200, kNormal, 1528},
};

// A separator between index 2 and index 3.
const GroupTool kObjectTools[] = {
    {0, "specialbar", "arrow.png", 202, kRadio, 1529},
    {1, "specialbar", "toggleallornone.png", 203, kNormal, 1530},
    {2, "specialbar", "toggleselected.png", 205, kNormal, 1531},
    {3, "specialbar", "changecolor.png", 207, kNormal, 1533},
    {4, "specialbar", "attributes.png", 289, kNormal, 1532},
};

struct Group {
    const GroupTool* tools;
    std::size_t count;
    const char* helpPage;
};

// N is deduced from the array, so the count follows when a row is added: kTilingTools gives 9.
template <std::size_t N>
constexpr Group group(const GroupTool (&tools)[N], const char* page)
{
    return Group{tools, N, page};
}

// The position in this array is the group number, which is also the button's offset from
// ID_COMMON_TOOLS.
const Group kGroups[kGroupCount] = {
    group(kCommonTools, "common_tools.htm"),   group(kTilingTools, "tiling_tools.htm"),
    group(kZoomTools, "zooming_tools.htm"),    group(kMeasureTools, "measuring_tools.htm"),
    group(kWeedTools, "weeding_tools.htm"),    group(kRegmarkTools, "regmark_tools.htm"),
    group(kObjectTools, "object_tools.htm"),
};

// The tiling group's tools that free-tile editing switches off.
constexpr int kTilingGridTools[] = {0, 1, 2, 3, 4, 5, 7, 8};

} // namespace

// --- Group selection ------------------------------------------------------------------

namespace {

// The default tool words of a group, ORed in after the reset.
struct GroupDefaults {
    ToolMode a;
    ToolMode b;
};

constexpr GroupDefaults kDefaults[kGroupCount] = {
    {TOOL_TILES, 0},
    {TOOL_TILES, 0}, // TOOL_FREE_TILES added while free tiles are drawn
    {TOOL_ZOOM | TOOL_ZOOM_RECT, 0},
    {TOOL_MEASURE, PICK_OBJECTS},
    {TOOL_WEEDLINE | WEED_HORIZONTAL, WEED_LINE_TOOL | REGMARK_RIGHT_TOGGLE},
    {TOOL_REGMARK, 0},
    {TOOL_OBJECTS, PICK_OBJECTS},
};

} // namespace

// g indexes kGroups and kDefaults unchecked, so it must be 0 to 6. The bar is rebuilt before the
// tool words are reset, and the defaults go in last so that the reset cannot drop them.
void cGui::selectToolGroup(int g)
{
    // Leaves before anything changes: help page, buttons, bar and tool words stay with the
    // previous group.
    if (g == kObjectGroup && freeTiles)
        return;
    loadInlineHelpPage(wxString::FromUTF8(kGroups[g].helpPage));
    toggleToolGroupButton(g);
    showGroupBar(g);
    // Only shows tool 0 as pressed; ToggleTool sends no event, so the matching mode has to come
    // from the defaults below. Index 0 is a radio tool in every group.
    toggleGroupBarTool(0);
    document->cancelSelection();
    document->resetToolMode();
    document->selectAll(false);
    ToolMode a = kDefaults[g].a;
    // createToolGroupBars sets this bit too, but before the reset, and not at all when the tiling
    // group was already shown.
    if (g == kTilingGroup && freeTiles)
        a |= TOOL_FREE_TILES;
    document->setToolModeA(document->getToolModeA() | a);
    document->setToolModeB(document->getToolModeB() | kDefaults[g].b);
}

void cGui::selectCommonTools()
{
    selectToolGroup(0);
}

void cGui::selectTilingTools()
{
    selectToolGroup(1);
}

void cGui::selectZoomTools()
{
    selectToolGroup(2);
}

void cGui::selectMeasureTools()
{
    selectToolGroup(3);
}

void cGui::selectWeedTools()
{
    selectToolGroup(4);
}

void cGui::selectRegmarkTools()
{
    selectToolGroup(5);
}

void cGui::selectObjectTools()
{
    selectToolGroup(6);
}

// A number outside 0 to 6 presses nothing, yet the work area and the tool bar are still redrawn.
void cGui::toggleToolGroupButton(int group)
{
    if (!toolsToolBar)
        return;
    if (group >= 0 && group < kGroupCount)
        toolsToolBar->ToggleTool(ID_COMMON_TOOLS + group, true);
    redrawWorkArea();
    toolsToolBar->Refresh(true);
}

void cGui::showGroupBar(int group)
{
    createToolGroupBars(group);
    redrawWorkArea();
}

// Does nothing when the group is already shown, so the freeTiles states at the end are applied
// only on a change of group.
void cGui::createToolGroupBars(int group)
{
    if (group == toolGroup)
        return;
    // Recorded even when there is no bar or the number is out of range; groupBarToolId checks the
    // range again for that reason.
    toolGroup = group;
    if (!groupBar)
        return;
    // The slider and the field are created and destroyed as a pair, so testing one is enough. Both
    // pointers are cleared so that the next rebuild does not touch destroyed windows.
    if (markSizeSlider) {
        // The arguments must match those of the Bind call below, or the handler is not found.
        markSizeSlider->Unbind(wxEVT_SLIDER, &cGui::OnMarkSizeSlider, this, ID_GROUP_BAR_FIRST + kMarkSizeSliderIndex);
        markSizeSlider->Destroy();
        markSizeField->Destroy();
        markSizeSlider = nullptr;
        markSizeField = nullptr;
    }
    groupBar->ClearTools();
    // Any number outside 0 to 6 leaves an empty bar.
    if (group < 0 || group >= kGroupCount) {
        groupBar->Realize();
        return;
    }

    const Group& g = kGroups[group];
    for (std::size_t i = 0; i < g.count; ++i) {
        const GroupTool& tool = g.tools[i];
        if (group == kObjectGroup && tool.index == 3)
            groupBar->AddSeparator();
        // The id comes from the index, not the loop position: the ninth tiling row gets
        // ID_GROUP_BAR_FIRST + 6.
        groupBar->AddTool(ID_GROUP_BAR_FIRST + tool.index, wxEmptyString,
                          document->getBitmapResource(wxString::FromUTF8(tool.folder),
                                                      wxString::FromUTF8(tool.picture)),
                          document->_TR(tool.text), tool.kind);
    }
    if (group == kRegmarkGroup) {
        groupBar->AddSeparator();
        const cSelection* selection = document->getSelection();
        // Without a selection the controls start at kDefaultMarkSize.
        const double size = selection ? selection->getMarkSize() : kDefaultMarkSize;
        // Within the slider's range before it becomes a whole number.
        const int position = size >= kSmallestMarkSize && size <= kLargestMarkSize ? static_cast<int>(size)
                                                                                    : kSmallestMarkSize;
        markSizeSlider = new wxSlider(groupBar, ID_GROUP_BAR_FIRST + kMarkSizeSliderIndex, position,
                                      kSmallestMarkSize, kLargestMarkSize, wxDefaultPosition, wxDefaultSize,
                                      wxSL_HORIZONTAL);
        markSizeSlider->SetToolTip(document->_TR(kTextMarkSize));
        markSizeSlider->Bind(wxEVT_SLIDER, &cGui::OnMarkSizeSlider, this, ID_GROUP_BAR_FIRST + kMarkSizeSliderIndex);
        groupBar->AddControl(markSizeSlider, wxEmptyString);
        markSizeField = new wxTextCtrl(groupBar, ID_GROUP_BAR_FIRST + kMarkSizeFieldIndex, wxEmptyString,
                                       wxDefaultPosition, wxSize(94, -1), wxTE_READONLY | wxTE_RIGHT);
        markSizeField->Enable(false);
        groupBar->AddControl(markSizeField, wxEmptyString);
        // The field gets the size itself, while the slider has dropped the fraction or, for a size
        // outside its range on either side, stands at kSmallestMarkSize.
        document->set(ID_GROUP_BAR_FIRST + kMarkSizeFieldIndex, size, 3, true);
    }

    // Index 1, the vertical segment tool, is unavailable while free tiles are on.
    if (group == 0)
        groupBar->EnableTool(ID_GROUP_BAR_FIRST + 1, !freeTiles);
    if (group == kTilingGroup) {
        for (int index : kTilingGridTools)
            groupBar->EnableTool(ID_GROUP_BAR_FIRST + index, !freeTiles);
        // The bit is set or cleared to follow freeTiles, and the check tool 6 is made to show the
        // same state.
        const ToolMode a = document->getToolModeA();
        document->setToolModeA(freeTiles ? (a | TOOL_FREE_TILES) : (a & ~TOOL_FREE_TILES));
        groupBar->ToggleTool(ID_GROUP_BAR_FIRST + 6, freeTiles);
    }
    // Comes after the last tool and control, since it lays out the bar from what was added.
    groupBar->Realize();
}

void cGui::toggleGroupBarTool(int index)
{
    if (!groupBar)
        return;
    groupBar->ToggleTool(ID_GROUP_BAR_FIRST + index, true);
    groupBar->Realize();
}

// Searches by index because rows may be out of order: in the tiling group, 6 is found in the last
// row and gives 1509. The same index gives 1495 in group 0, so the answer depends on toolGroup. 0
// means no such tool, hence no row may use 0 as its toolId.
int cGui::groupBarToolId(int index) const
{
    if (toolGroup < 0 || toolGroup >= kGroupCount)
        return 0;
    const Group& g = kGroups[toolGroup];
    for (std::size_t i = 0; i < g.count; ++i)
        if (g.tools[i].index == index)
            return g.tools[i].toolId;
    return 0;
}

void cGui::activateGroupBarTool(int index)
{
    // An index without a row, such as the slider's 6 in group 5, activates nothing; the redraw
    // below still happens.
    if (groupBar)
        if (const int id = groupBarToolId(index))
            activateTool(id);
    redrawWorkArea();
}

// The field follows the slider even without a selection; the size is then not stored, and the next
// build of the bar starts from the default again.
void cGui::OnMarkSizeSlider(wxCommandEvent& event)
{
    const int size = event.GetInt(); // mm
    document->set(ID_GROUP_BAR_FIRST + kMarkSizeFieldIndex, static_cast<double>(size), 3, true);
    if (cSelection* selection = document->getSelection())
        selection->setMarkSize(size);
}

// Also moves the keyboard focus to the work area, so each group or tool choice that ends here
// takes it away from the bars.
void cGui::redrawWorkArea()
{
    if (!workArea)
        return;
    workArea->SetFocus();
    workArea->Refresh(true);
}

// Four zeros stand for a missing work area.
std::array<int, 4> cGui::getWorkAreaRect() const
{
    if (!workArea)
        return {0, 0, 0, 0};
    const auto r = workArea->getWindowRect();
    return {static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2]), static_cast<int>(r[3])};
}

// --- Commands ---------------------------------------------------------------------------

void cGui::OnCommonTools(wxCommandEvent&)
{
    selectCommonTools();
}

void cGui::OnTilingTools(wxCommandEvent&)
{
    selectTilingTools();
}

void cGui::OnZoomTools(wxCommandEvent&)
{
    selectZoomTools();
}

void cGui::OnMeasureTools(wxCommandEvent&)
{
    selectMeasureTools();
}

void cGui::OnWeedTools(wxCommandEvent&)
{
    selectWeedTools();
}

void cGui::OnRegmarkTools(wxCommandEvent&)
{
    selectRegmarkTools();
}

void cGui::OnObjectTools(wxCommandEvent&)
{
    selectObjectTools();
}

// Undoes the id arithmetic of createToolGroupBars: ID_GROUP_BAR_FIRST + 8 becomes index 8.
void cGui::OnGroupBarTool(wxCommandEvent& event)
{
    activateGroupBarTool(event.GetId() - ID_GROUP_BAR_FIRST);
}

} // namespace trv
