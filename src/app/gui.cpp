/*
 * Builds the main window and keeps its settings, panels and bars in step with the document.
 * Construction runs in a fixed order: the stored settings name the cutter, its driver definition
 * gives abilities that decide which tools appear, and only then are the window and its panes made.
 * Later changes arrive through the refresh methods, which refill individual parts and usually end
 * in refreshLayout, where pending pane changes take effect. When texts or settings change, the
 * bars are emptied and refilled in place. Stored geometry is checked on loading and fitted to the
 * display before it is applied.
 */
#include "app/gui.h"

#include "app/color_toolbar.h"
#include "app/dnd_file.h"
#include "cut/cutter_connect.h"
#include "help/help_panel.h"
#include "device/driver.h"
#include "document/config_file.h"
#include "document/document_driver_owner.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/xml.h"
#include "widgets/worker_wait.h"
#include "workarea/work_area.h"

#include <wx/aui/framemanager.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

namespace trv {

wxIMPLEMENT_CLASS(cGui, wxFrame);

namespace {
// These serve as the fallback in two places: when the stored size is refused on loading, and when
// placeOnDisplay is handed a size that is not positive.
constexpr long kDefaultWidth = 1080;
constexpr long kDefaultHeight = 640;
constexpr int kBarExtent = 42; // width of the vertical bars, height of the group bar
constexpr int kHelpPaneWidth = 260;
} // namespace

// The wxFrame base is default-constructed here and becomes a real window only in Create. The order
// of the steps matters: loadConfig supplies the manufacturer and model that loadDriverInfo looks
// up, the tools bar built within Create reads hasZOLP and useZOLP, and init must have made the AUI
// manager before createLayout uses it. refreshPanels comes last because it fills controls that
// have to exist by then.
cGui::cGui(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
           long style, cTrelvic* doc)
    : document(doc), cutterWait(std::make_unique<dialogs::cCutterWaitWindow>(doc))
{
    loadConfig();
    loadDriverInfo();
    init();
    Create(parent, id, title, pos, size, style);
    refreshPanels();
}

cGui::~cGui()
{
    // A cutter wait cancelled shortly before may still run on the document's
    // plug-ins, which go with the document after the frame.
    cutterWait.reset();
    cWorkerWait::finishLeftover();
    // The AUI manager hooks itself into the frame's event handling, so UnInit must unhook it
    // before it is deleted. A null pointer means it has been released already, and the block is
    // skipped.
    if (auiManager) {
        auiManager->UnInit();
        delete auiManager;
        auiManager = nullptr;
    }
}

DocumentFrame* cGui::createMainFrame(cTrelvic& doc)
{
    return new cGui(nullptr, ID_MAIN_FRAME, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_FRAME_STYLE & ~wxCLIP_CHILDREN, &doc);
}

DocumentCanvas* cGui::getCanvas()
{
    return workArea;
}

// --- Settings ------------------------------------------------------------------

void cGui::loadConfig()
{
    // The defaults are set before the file is opened, so the early return below still leaves a
    // usable geometry.
    xPos = 0;
    yPos = 0;
    xSize = kDefaultWidth;
    ySize = kDefaultHeight;

    xml store;
    if (!document || !store.open(document->getConfigPath()))
        return;
    store.traverse(wxS("Config"));
    store.get(wxS("Rotate90"), &mediaRotate90);
    store.get(wxS("showTileOverlap"), &showTileOverlap);
    store.get(wxS("ViewUpward"), &viewUpward);
    store.get(wxS("showInlineHelp"), &showInlineHelp);
    store.get(wxS("PlotterName"), plotterName);
    store.get(wxS("Manufacturer"), manufacturer);
    store.get(wxS("PortName"), portName);
    store.get(wxS("showWireframe"), &showWireframe);
    store.get(wxS("showInnerpaths"), &showInnerpaths);
    store.get(wxS("XPos"), &xPos);
    store.get(wxS("YPos"), &yPos);
    store.get(wxS("XSize"), &xSize);
    store.get(wxS("YSize"), &ySize);
    // A size the frame cannot usefully have (a hand-edited or damaged
    // file: "1e300" reads as 1) is the default size.
    if (!isUsableFrameSize(xSize, ySize)) {
        xSize = kDefaultWidth;
        ySize = kDefaultHeight;
    }
    store.get(wxS("UseZOLP"), &useZOLP);
    double markSize = kDefaultMarkSize;
    // The range test is written as a negated "inside", so a NaN, for which both comparisons are
    // false, also ends as the default.
    store.get(wxS("PassMarkSize"), &markSize);
    // The slider's range; anything else (a hand-edited file) is the default.
    if (!(markSize >= kSmallestMarkSize && markSize <= kLargestMarkSize))
        markSize = kDefaultMarkSize;
    if (cSelection* selection = document->getSelection())
        selection->setMarkSize(markSize);
    store.close();
}

// Opens the existing file and changes only the keys below, so the cutter's identity, Rotate90 and
// UseZOLP are read by loadConfig but not written here. The geometry comes from the stored members,
// not from the window itself, so they must be up to date before the call.
void cGui::saveConfig()
{
    if (!document)
        return;
    const wxString path = document->getConfigPath();
    xml store;
    if (!store.open(path) || !store.getXMLDocument() || !store.getXMLDocument()->GetRoot())
        return; // missing or unreadable: the next start-up's check deals with it
    store.traverse(wxS("Config"));
    store.set(wxS("showTileOverlap"), showTileOverlap);
    store.set(wxS("ViewUpward"), viewUpward);
    store.set(wxS("showWireframe"), showWireframe);
    store.set(wxS("showInnerpaths"), showInnerpaths);
    store.set(wxS("showInlineHelp"), showInlineHelp);
    store.set(wxS("XPos"), xPos);
    store.set(wxS("YPos"), yPos);
    store.set(wxS("XSize"), xSize);
    store.set(wxS("YSize"), ySize);
    store.set(wxS("MetricsType"), document->getMetricsType());
    if (const cSelection* selection = document->getSelection())
        store.set(wxS("PassMarkSize"), selection->getMarkSize());
    cConfigFile::save(store, path);
    store.close();
}

// Copies what the panels and bars need out of a driver object that lives only for this call. It
// looks up the current manufacturer and plotterName, so it has to run again after either changes,
// and before the tools bar is rebuilt from hasZOLP.
void cGui::loadDriverInfo()
{
    cDocumentDriverOwner owner(document);
    cDriver driver(&owner);
    driver.loadDriver(manufacturer, plotterName);
    hasZOLP = driver.hasZOLP();
    canImportTransfer = driver.canImportTransfer();
    maxMediaLength = driver.getMaxLength();
    maxMediaWidth = driver.getMaxWidth();
    canPollMediaSize = driver.canPollVinylSize();
}

// --- Construction ----------------------------------------------------------------

void cGui::init()
{
    // The manager starts without a window because the frame has not been created yet; createLayout
    // attaches it.
    auiManager = new wxAuiManager(nullptr, wxAUI_MGR_DEFAULT);
}

bool cGui::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                  long style)
{
    wxFrame::Create(parent, id, title, pos, size, style);
    createLayout();
    const wxBitmap knife = document ? document->getBitmapResource(wxString(), wxS("knife.png")) : wxNullBitmap;
    if (knife.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(knife);
        SetIcon(icon);
    }
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void cGui::createLayout()
{
    menuBar = nullptr;
    // The manager needs its window before panes are added and Update lays them out. From here on
    // it also handles events of the frame, which is why the destructor has to detach it.
    auiManager->SetManagedWindow(this);

    mainToolBar = createMainToolBar();
    toolsToolBar = createToolsToolBar();
    sidePanel = createSidePanel(this);
    workArea = new tvWorkArea(this, ID_WORK_AREA, document);
    workArea->SetDropTarget(new DnDFile(this)); // owned by the work area
    groupBar = new wxAuiToolBar(this, ID_GROUP_BAR, wxDefaultPosition, wxDefaultSize, wxAUI_TB_NO_AUTORESIZE);
    colorBar = new ColorToolBar(this, ID_COLOR_BAR, wxDefaultPosition, wxDefaultSize, wxAUI_TB_VERTICAL, kBarExtent,
                                document);
    auto* statusBar = new wxStatusBar(this, ID_STATUS_BAR, wxSTB_SIZEGRIP);
    SetStatusBar(statusBar);

    // Every pane stays where the frame puts it: no floating, no gripper (a
    // tool-bar pane switches its gripper on, so it is switched off again).
    auto pane = [](const char* name) {
        return wxAuiPaneInfo().Name(wxString::FromUTF8(name)).Floatable(false).Gripper(false);
    };
    // Equal best, minimum and maximum sizes pin a pane to that extent. A component of -1 leaves
    // that direction free, so barWidth fixes only the width at 42 pixels and the height follows
    // the frame.
    auto sized = [](wxAuiPaneInfo info, const wxSize& size) {
        return info.BestSize(size).MinSize(size).MaxSize(size);
    };
    const wxSize barWidth(kBarExtent, -1);
    const wxSize barHeight(-1, kBarExtent);
    auiManager->AddPane(mainToolBar, pane("top").ToolbarPane().Top().Floatable(false).Gripper(false).Fixed());
    auiManager->AddPane(toolsToolBar,
                        sized(pane("main").Position(0).Row(0).ToolbarPane().Floatable(false).Gripper(false).Fixed(),
                              barWidth));
    auiManager->AddPane(
        colorBar,
        sized(pane("color").Position(0).Row(2).ToolbarPane().Right().Floatable(false).Gripper(false).Fixed(),
              barWidth));
    auiManager->AddPane(groupBar,
                        sized(pane("float").Bottom().Row(1).PaneBorder(false).CaptionVisible(false).Fixed(), barHeight));
    // Side panel and work area share the centre; their positions 0 and 1 put the panel first.
    auiManager->AddPane(sidePanel, pane("panel").CenterPane().Position(0).PaneBorder(false).Resizable(false).Fixed());
    auiManager->AddPane(workArea, pane("workarea").CenterPane().Position(1).PaneBorder(false));
    auto* help = new HelpPanel(this);
    help->setBrowserOpener([this](const wxString& url) { openBrowser(url); });
    auiManager->AddPane(help,
                        sized(pane("help").Right().PaneBorder(false).CaptionVisible(false).Resizable().Fixed(),
                              wxSize(kHelpPaneWidth, -1)));

    // Panes added above are only recorded until this call, which places and shows them.
    auiManager->Update();
    createMenuBar();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    setPanelToolTips();
    refreshLayout();
}

// The two bars keep their window (and so their pane) when the interface is
// rebuilt: their tools are cleared and added again.
wxAuiToolBar* cGui::createMainToolBar()
{
    if (mainToolBar)
        mainToolBar->ClearTools();
    else
        mainToolBar = new wxAuiToolBar(this, ID_MAIN_TOOLBAR, wxDefaultPosition, wxDefaultSize, 0);
    auto add = [this](int id, const char* picture, long text) {
        mainToolBar->AddTool(id, wxEmptyString, document->getBitmapResource(wxString(), wxString::FromUTF8(picture)),
                             document->_TR(text), wxITEM_NORMAL);
    };
    add(ID_OPEN, "open.png", 156);
    add(ID_SAVE_AS, "saveas.png", 157);
    mainToolBar->AddSeparator();
    add(ID_PRINT, "printer_32.png", 278);
    add(ID_JOB_INFO, "writejobinfo.png", 277);
    add(ID_SETTINGS, "settings.png", 168);
    mainToolBar->AddSeparator();
    add(ID_HELP, "help.png", 39);
    // Realize works out the bar's layout from its tools, so it must follow every clearing and
    // refilling.
    mainToolBar->Realize();
    return mainToolBar;
}

// Chooses in two stages. Parts of the model name give a first id, then the driver definition may
// replace it. For example, a model containing "GS-24" gives 1426, but if its driver reports
// isSagaContourcut the result is 1430. With no name match and no driver flag the result stays 0,
// and createToolsToolBar then adds no contour-cut button.
int cGui::contourCutToolId() const
{
    int id = 0;
    auto named = [this](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (isPlotterModel(wxString::FromUTF8(name)))
                return true;
        return false;
    };
    // Later matches overwrite earlier ones.
    if (named({"GS-24", "GX-24", "CX-12", "CX-24"}) || named({"GX-300", "GX-400", "GX-500"})
        || named({"GR-420", "GR-540", "GR-640"}))
        id = ID_ROLAND_CONTOUR_CUT;
    if (named({"GCC"}))
        id = ID_GCC_CONTOUR_CUT;
    if (named({"CE3000", "FC7000", "CE5000", "FC8000", "CE6000", "FC5100"}))
        id = ID_GRAPHTEC_CONTOUR_CUT;
    if (named({"Summa"}))
        id = ID_SUMMA_OPOS;
    if (named({"Skycut"}))
        id = ID_SKYCUT_CONTOUR_CUT;

    // The driver definition's flags decide over the name: the first found.
    cDocumentDriverOwner owner(document);
    cDriver driver(&owner);
    driver.loadDriver(manufacturer, plotterName);
    // A chain, so one flag at most takes effect; when none is set, the id found from the name
    // stands.
    if (driver.isSagaContourcut() || driver.isKaxingContourcut())
        id = ID_CORNER_MARK_CONTOUR_CUT;
    else if (driver.isHaiwojiaContourcut())
        id = ID_VICSIGN_CONTOUR_CUT;
    else if (driver.isTenethContourcut() || driver.isLiyuContourcut() || driver.isHengXingContourcut())
        id = ID_CORNER_MARK_CONTOUR_CUT;
    return id;
}

wxAuiToolBar* cGui::createToolsToolBar()
{
    if (toolsToolBar)
        toolsToolBar->ClearTools();
    else
        toolsToolBar = new wxAuiToolBar(this, ID_TOOLS_TOOLBAR, wxDefaultPosition, wxSize(kBarExtent + 1, -1),
                                        wxAUI_TB_VERTICAL);
    auto add = [this](int id, const char* picture, const wxString& tip, wxItemKind kind) {
        toolsToolBar->AddTool(id, wxEmptyString, document->getBitmapResource(wxString(), wxString::FromUTF8(picture)),
                              tip, kind);
    };
    const struct {
        int id;
        const char* picture;
        long text;
    } groups[] = {
        {ID_COMMON_TOOLS, "arrow.png", 152},     {ID_TILING_TOOLS, "segmtools.png", 147},
        {ID_ZOOM_TOOLS, "zoomtools.png", 148},   {ID_MEASURE_TOOLS, "measuretools.png", 149},
        {ID_WEED_TOOLS, "weedtools.png", 150},   {ID_REGMARK_TOOLS, "regmarktools.png", 151},
        {ID_OBJECT_TOOLS, "specialtools.png", 154},
    };
    // Neighbouring radio items form one exclusive set, so pressing one group button releases the
    // others. The normal items that follow end that set and must not be placed between them.
    for (const auto& g : groups)
        add(g.id, g.picture, document->_TR(g.text), wxITEM_RADIO);
    add(ID_CUT_DESIGN, "cutout.png", document->_TR(153), wxITEM_NORMAL);
    if (const int contourCut = contourCutToolId())
        add(contourCut, "contourcut.png", wxS("Contour cut"), wxITEM_NORMAL);
    // Either source is enough: the driver's ability or the UseZOLP setting.
    if (hasZOLP || useZOLP)
        add(ID_CAMERA_CONTOUR_CUT, "zolp.png", wxS("Z.O.L.P - ") + document->_TR(295), wxITEM_NORMAL);
    toolsToolBar->Realize();
    return toolsToolBar;
}

// --- Refresh family --------------------------------------------------------------

void cGui::refreshUnitButton()
{
    // The cast gives null both when no window has this id and when it is not a button, so the call
    // does nothing in either case.
    if (auto* unit = dynamic_cast<wxButton*>(FindWindowById(ID_TOGGLE_UNIT, this)))
        unit->SetLabel(document->getUnitName());
}

// showHelp only changes the pane's state, so refreshLayout has to come after it to make the change
// visible.
void cGui::refreshPanels()
{
    refreshUnitButton();
    refreshSizePanel();
    refreshTilePanel();
    refreshCutterPanel();
    if (colorBar)
        colorBar->rebuild();
    showHelp(showInlineHelp);
    refreshLayout();
}

// Moves the keyboard focus to the work area, so a caller that wants the focus in a panel field
// must set it after this call.
void cGui::refreshLayout()
{
    if (auiManager)
        auiManager->Update();
    Refresh(true);
    if (workArea)
        workArea->SetFocus();
    // Every command that changed the design, its size or its tiles ends
    // here: a grid the tile engine refused is told at once.
    tellRefusedTileGrid();
}

void cGui::refreshColorToolBar()
{
    if (colorBar)
        colorBar->rebuild();
}

// The configuration and texts are reloaded first because everything rebuilt afterwards reads its
// labels from the document. The frame's own members are not reloaded here: a changed cutter or
// view setting needs loadConfig and loadDriverInfo beforehand.
void cGui::rebuildInterface()
{
    document->loadConfig();
    document->loadTranslations();
    const wxBitmap axis = document->getBitmapResource(wxString(), viewUpward ? wxS("axis0.png") : wxS("axis.png"));
    for (int id : {ID_AXIS_SIZE, ID_AXIS_TILE, ID_AXIS_MEDIA})
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(FindWindowById(id, this)))
            picture->SetBitmap(axis);
    rebuildFromTexts();
    updateTitle();
}

void cGui::rebuildFromTexts()
{
    createMenuBar();
    setPanelToolTips();
    mainToolBar = createMainToolBar();
    toolsToolBar = createToolsToolBar();
    refreshColorToolBar();
    selectCommonTools();
    // The group bar is not refilled while its group is already shown. Resetting the index forces
    // the second call to rebuild it; otherwise a bar already showing group 0 would keep its old
    // texts.
    toolGroup = -1;
    selectCommonTools();
    refreshUnitButton();
    refreshTilePanel();
    refreshCutterPanel();
    refreshSizeFields();
    refreshSizePanel();
}

// A design named "sign.svg" gives "Trelvic Workbench 2 - sign.svg". The two exceptions are matched
// anywhere in the name and with regard to case.
void cGui::updateTitle()
{
    wxString title = wxString::FromUTF8(kProductName);
    const wxString name = document->getFileName();
    // The start designs and the drawing program's transfer files are no
    // documents of the user's: the title shows the product alone.
    if (!name.Contains(wxS("tv.ai")) && !name.Contains(wxS(".vec")))
        title += wxS(" - ") + name;
    SetTitle(title);
    // An empty notice restores the cutter line, so a changed cutter or port shows up together with
    // the title.
    showToolNotice(wxString());
}

void cGui::showToolNotice(const wxString& text)
{
    // The status bar names the cutter; a notice stands in its place until
    // it is taken away.
    const wxString status =
        text.empty() ? manufacturer + wxS(" - ") + plotterName + wxS(" @ ") + portName : text;
    if (auto* bar = dynamic_cast<wxStatusBar*>(FindWindowById(ID_STATUS_BAR, this)))
        bar->SetStatusText(status, 0);
}

// The flag is set before syncViewMenu, which takes the check marks from the frame's flags.
void cGui::enableShowInnerpaths(bool on)
{
    showInnerpaths = on;
    syncViewMenu();
}

void cGui::enableShowWireframe(bool on)
{
    showWireframe = on;
    syncViewMenu();
}

// --- Placement -------------------------------------------------------------------

bool cGui::isUsableFrameSize(long width, long height)
{
    // All bounds are inclusive: 640 x 480 passes, 639 x 480 does not.
    return width >= kSmallestFrameWidth && width <= kLargestFrameExtent && height >= kSmallestFrameHeight
        && height <= kLargestFrameExtent;
}

// Works on plain numbers without touching a window. The corner is corrected first, and the
// maximise test uses the corrected values, so a frame brought back to the origin can still end up
// maximised.
cGui::Placement cGui::placeOnDisplay(const wxPoint& position, const wxSize& size, const wxSize& display)
{
    Placement p;
    int x = position.x;
    int y = position.y;
    if (display.GetWidth() < x)
        x = 0;
    if (display.GetHeight() < y)
        y = 0;
    // A small negative corner is kept: -16 stays, -17 becomes 0.
    if (x < -16)
        x = 0;
    if (y < -16)
        y = 0;
    // A hand-edited or damaged config.xml must not give an invisible frame.
    const bool sizeUsable = size.GetWidth() > 0 && size.GetHeight() > 0;
    const int w = sizeUsable ? size.GetWidth() : static_cast<int>(kDefaultWidth);
    const int h = sizeUsable ? size.GetHeight() : static_cast<int>(kDefaultHeight);
    p.position = wxPoint(x, y);
    p.size = wxSize(w, h);
    // On a 1920 x 1080 display a frame at 0, 0 must be wider than 1916 and higher than 1048: 1920
    // x 1050 is maximised, 1920 x 1048 is not.
    p.maximize = x <= 4 && y <= 4 && display.GetWidth() - 4 < x + w && display.GetHeight() - 32 < y + h;
    return p;
}

void cGui::restorePlacement()
{
    const Placement p = placeOnDisplay(getFramePosition(), getFrameSize(), wxGetDisplaySize());
    // The normal position and size are set before maximising, so that the frame has them to return
    // to when it is restored.
    Move(p.position);
    SetSize(p.size);
    if (p.maximize)
        Maximize(true);
}

} // namespace trv
