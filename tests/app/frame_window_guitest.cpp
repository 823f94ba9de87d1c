// The main frame as a window: its panes and bars, its settings in
// config.xml, the cutter's abilities, title and status text, the placement
// on the display, and the quit path.

#include "app/color_toolbar.h"
#include "help/help_panel.h"
#include "document/selection.h"
#include "tests/app/frame_fixture.h"
#include "workarea/work_area.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/statusbr.h>

namespace trv::test {
namespace {

using FrameWindow = FrameTest;

// Covers the frame after a plain start, with no settings written by the test. The ASSERT lines
// stop the test before a null bar or pane would be dereferenced; the EXPECT lines let the other
// checks go on.
TEST_F(FrameWindow, ShowsMenusStatusBarAndEveryPane)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    gui->Show();
    // One round of idle handling lets the toolkit finish the work left pending by Show() before
    // the bars and panes are inspected.
    wxTheApp->ProcessIdle();

    // The name comes from wxWidgets' runtime class information. A frame class without its own
    // entry there would report the name of its base class.
    EXPECT_STREQ(gui->GetClassInfo()->GetClassName(), L"cGui");
    ASSERT_NE(gui->GetMenuBar(), nullptr);
    EXPECT_EQ(gui->GetMenuBar()->GetMenuCount(), 6u);
    ASSERT_NE(gui->GetStatusBar(), nullptr);
    EXPECT_EQ(gui->GetStatusBar()->GetId(), ID_STATUS_BAR);
    EXPECT_EQ(gui->GetStatusBar()->GetFieldsCount(), 1);

    // GetManager() accepts a window inside the managed frame and finds the manager from there, so
    // the work area is enough and the frame need not expose its manager.
    wxAuiManager* aui = wxAuiManager::GetManager(gui->getWorkArea());
    ASSERT_NE(aui, nullptr);
    struct PaneRow {
        const char* name;
        int id;
        const wxChar* className;
    };
    // A null className leaves the class unchecked; for those two panes the id, the parent and the
    // visibility are still compared.
    const PaneRow panes[] = {
        {"top", ID_MAIN_TOOLBAR, L"wxAuiToolBar"},   {"main", ID_TOOLS_TOOLBAR, L"wxAuiToolBar"},
        {"color", ID_COLOR_BAR, L"ColorToolBar"},    {"float", ID_GROUP_BAR, L"wxAuiToolBar"},
        {"panel", ID_SIDE_PANEL, L"wxPanel"},        {"workarea", ID_WORK_AREA, nullptr},
        {"help", HelpPanel::ID_PANEL, nullptr},
    };
    for (const PaneRow& row : panes) {
        SCOPED_TRACE(row.name);
        wxAuiPaneInfo& pane = aui->GetPane(row.name);
        // GetPane() returns an invalid pane rather than failing when no pane has the name, so
        // IsOk() must come before the window is used.
        ASSERT_TRUE(pane.IsOk());
        ASSERT_NE(pane.window, nullptr);
        EXPECT_EQ(pane.window->GetId(), row.id);
        EXPECT_EQ(pane.window->GetParent(), gui);
        EXPECT_TRUE(pane.IsShown());
        if (row.className) {
            EXPECT_STREQ(pane.window->GetClassInfo()->GetClassName(), row.className);
        }
    }
    EXPECT_EQ(aui->GetPane("workarea").window, gui->getWorkArea());
    EXPECT_EQ(aui->GetPane("color").window, gui->getColorToolBar());
    EXPECT_TRUE(aui->GetPane("help").window->IsShown());
    // The centre of the layout belongs to "panel", and each of the four bars has a side of its
    // own: "top" above, "main" left, "color" right and "float" below.
    EXPECT_TRUE(aui->GetPane("panel").dock_direction == wxAUI_DOCK_CENTER);
    EXPECT_TRUE(aui->GetPane("color").dock_direction == wxAUI_DOCK_RIGHT);
    EXPECT_TRUE(aui->GetPane("float").dock_direction == wxAUI_DOCK_BOTTOM);
    EXPECT_TRUE(aui->GetPane("top").dock_direction == wxAUI_DOCK_TOP);
    EXPECT_TRUE(aui->GetPane("main").dock_direction == wxAUI_DOCK_LEFT);
    EXPECT_EQ(aui->GetPane("help").min_size.GetWidth(), 260);
    EXPECT_EQ(gui->getWorkArea()->GetId(), ID_WORK_AREA);
    EXPECT_GT(gui->getWorkArea()->GetSize().GetWidth(), 0);
}

// The frame is never shown here. IsShown() of a pane reads the manager's own state for it, so the
// stored 0 can be checked straight after the start.
TEST_F(FrameWindow, HiddenHelpPaneStaysHiddenAfterThePanelRefresh)
{
    writeConfigKeys("<showInlineHelp>0</showInlineHelp>\n");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    EXPECT_FALSE(wxAuiManager::GetManager(gui->getWorkArea())->GetPane("help").IsShown());
}

// --- Settings ------------------------------------------------------------------

struct SettingsRow {
    const char* name;
    const char* elements; // inside <Config>
    // The rows below fill these fields by position, so a new flag has to be added at the same
    // place in every row.
    bool rotate90, viewUpward, wireframe, innerpaths, tileOverlap, inlineHelp, useZOLP;
    wxPoint position;
    wxSize size;
    double markSize;
    const char* plotter;
};

// The first row gives the defaults. EveryKey sets each value to something other than its default,
// so a key that is not read shows up. Empty elements count as absent, unless a default attribute
// supplies the value: default="0" turns the tile overlap off, which is otherwise on.
const SettingsRow kSettings[] = {
    {"NoFrameKeys", "", true, false, false, false, true, true, false, {0, 0}, {1080, 640}, 5.0, ""},
    {"EveryKey",
     "<Rotate90>0</Rotate90><ViewUpward>1</ViewUpward><showWireframe>1</showWireframe>"
     "<showInnerpaths>1</showInnerpaths><showTileOverlap>0</showTileOverlap><showInlineHelp>0</showInlineHelp>"
     "<UseZOLP>1</UseZOLP><XPos>-12</XPos><YPos>40</YPos><XSize>1500</XSize><YSize>900</YSize>"
     "<PassMarkSize>7.25</PassMarkSize><PlotterName>GX-24</PlotterName>",
     false, true, true, true, false, false, true, {-12, 40}, {1500, 900}, 7.25, "GX-24"},
    {"EmptyElementsKeepTheDefaults", "<showInlineHelp></showInlineHelp><Rotate90/><XSize></XSize>", true, false,
     false, false, true, true, false, {0, 0}, {1080, 640}, 5.0, ""},
    {"DefaultAttribute", "<showTileOverlap default=\"0\"/>", true, false, false, false, false, true, false, {0, 0},
     {1080, 640}, 5.0, ""},
};

// Builds on the frame fixture, so each row starts its own document and frame from its own
// config.xml.
class FrameSettings : public FrameTest, public ::testing::WithParamInterface<SettingsRow> {};

TEST_P(FrameSettings, ReadFromConfig)
{
    const SettingsRow& row = GetParam();
    // The file has to be there before startFrame(), which tells the document whether a config.xml
    // exists and loads the settings on the way.
    writeConfigKeys(row.elements);
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->isRotate90(), row.rotate90);
    EXPECT_EQ(gui->isViewUpward(), row.viewUpward);
    EXPECT_EQ(gui->isShowWireframe(), row.wireframe);
    EXPECT_EQ(gui->isShowInnerpaths(), row.innerpaths);
    EXPECT_EQ(gui->isShowOverlap(), row.tileOverlap);
    EXPECT_EQ(gui->isShowInlineHelp(), row.inlineHelp);
    EXPECT_EQ(gui->isUseZOLP(), row.useZOLP);
    EXPECT_EQ(gui->getFramePosition(), row.position);
    EXPECT_EQ(gui->getFrameSize(), row.size);
    // The mark size is held by the document's selection, not by the frame, though it is read from
    // the same file.
    EXPECT_DOUBLE_EQ(gui->getDocument()->getSelection()->getMarkSize(), row.markSize);
    EXPECT_EQ(gui->getPlotterName(), row.plotter);
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, FrameSettings, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameWindow, UnreadableConfigResetsOnlyTheGeometry)
{
    writeConfigKeys("<ViewUpward>1</ViewUpward><XPos>300</XPos><XSize>1400</XSize><PassMarkSize>9</PassMarkSize>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    // Makes sure the flag was really on beforehand; otherwise the check after the failed load
    // would prove nothing.
    ASSERT_TRUE(gui->isViewUpward());
    // The file breaks off inside a closing tag, so it does not parse as XML. Its ViewUpward is 0
    // where the frame holds 1, so a value taken from the broken text would be noticed.
    writeFile(configPath(), "<Config><ViewUpward>0</View");
    gui->loadConfig();
    EXPECT_TRUE(gui->isViewUpward());
    EXPECT_EQ(gui->getFramePosition(), wxPoint(0, 0));
    EXPECT_EQ(gui->getFrameSize(), wxSize(1080, 640));
    EXPECT_DOUBLE_EQ(gui->getDocument()->getSelection()->getMarkSize(), 9.0);

    gui->saveConfig(); // nothing is written into a file that does not read
    EXPECT_EQ(readFile(configPath()), "<Config><ViewUpward>0</View");
}

TEST_F(FrameWindow, SaveWritesTheFrameKeysAndKeepsTheOthers)
{
    writeConfigKeys("<showWireframe>1</showWireframe><PlotterName>Summa S2</PlotterName>"
                    "<PortName>/dev/ttyUSB0</PortName><RecFile1>/jobs/a.eps</RecFile1>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    // Both values belong to the document. Changing them there and saving through the frame shows
    // that saveConfig() collects the current values instead of writing back the loaded ones.
    gui->getDocument()->getSelection()->setMarkSize(6.5);
    gui->getDocument()->setMetricsType(2);
    gui->saveConfig();

    // Keys missing from the file are added with the values in effect, such as showTileOverlap with
    // 1. Rotate90 was not in the file either, and its empty value shows that saving did not add
    // it.
    const std::pair<const char*, const char*> expected[] = {
        {"showTileOverlap", "1"}, {"ViewUpward", "0"},       {"showWireframe", "1"}, {"showInnerpaths", "0"},
        {"showInlineHelp", "1"},  {"XPos", "0"},             {"YPos", "0"},          {"XSize", "1080"},
        {"YSize", "640"},         {"MetricsType", "2"},      {"PassMarkSize", "6.500000"},
        // Keys of other owners stay as they were; the cutter keys are the
        // cutter setup's to write.
        {"PlotterName", "Summa S2"}, {"PortName", "/dev/ttyUSB0"}, {"RecFile1", "/jobs/a.eps"}, {"Rotate90", ""},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(configValue(key), value) << key;
}

// --- The cutter's abilities --------------------------------------------------------

TEST_F(FrameWindow, DriverInfoComesFromTheConfiguredCuttersDefinition)
{
    // The package must exist before the frame starts. The 720 and 30000 checked below come from
    // its model entry, ZOLP from its Config part.
    writeDriverPackage("<ZOLP>1</ZOLP>");
    writeConfigKeys("<Manufacturer>Testa</Manufacturer><PlotterName>Testa T-720</PlotterName>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->hasZOLPSupport());
    EXPECT_TRUE(gui->canImportTransferFile());
    EXPECT_DOUBLE_EQ(gui->getMaxMediaWidth(), 720.0);
    EXPECT_DOUBLE_EQ(gui->getMaxMediaLength(), 30000.0);

    // A cutter without a definition: the values of an unloaded driver.
    writeConfigKeys("<Manufacturer>Nobody</Manufacturer><PlotterName>X-1</PlotterName>");
    // loadConfig() comes first because it brings in the new manufacturer and model, by which
    // loadDriverInfo() then looks for a definition. With none found, the limits go back to 600 and
    // 25000 instead of staying at the previous cutter's 720 and 30000.
    gui->loadConfig();
    gui->loadDriverInfo();
    EXPECT_FALSE(gui->hasZOLPSupport());
    EXPECT_FALSE(gui->canPollMediaSizeFromCutter());
    EXPECT_DOUBLE_EQ(gui->getMaxMediaWidth(), 600.0);
    EXPECT_DOUBLE_EQ(gui->getMaxMediaLength(), 25000.0);
}

// --- Title and status text -----------------------------------------------------------

TEST_F(FrameWindow, TitleAndStatusText)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    gui->updateTitle();
    // The text is manufacturer, " - ", model, " @ " and port. With all three empty, two spaces
    // meet between the dash and the at sign.
    EXPECT_EQ(gui->GetStatusBar()->GetStatusText(0), " -  @ ") << "nothing configured: the separators alone";

    writeConfigKeys("<Manufacturer>Roland</Manufacturer><PlotterName>GX-24</PlotterName>"
                    "<PortName>/dev/ttyUSB0</PortName>");
    gui->loadConfig();
    cTrelvic& doc = *gui->getDocument();
    // Some paths are kept out of the title, which then loses its separator as well; an empty name
    // keeps the separator. The match looks at the whole path, as the old.vectors row shows with
    // its ordinary file name, and it respects case, so TV.AI is displayed.
    const std::pair<const char*, const char*> titles[] = {
        {"/home/sign/logo.eps", "Trelvic Workbench 2 - /home/sign/logo.eps"},
        {"", "Trelvic Workbench 2 - "},
        {"/opt/trelvic/share/Trelvic2/Resources/tv.ai", "Trelvic Workbench 2"},
        {"/home/sign/tvtransfer.vec", "Trelvic Workbench 2"},
        {"/home/sign/old.vectors/logo.eps", "Trelvic Workbench 2"},
        {"/home/sign/TV.AI", "Trelvic Workbench 2 - /home/sign/TV.AI"},
    };
    for (const auto& [file, title] : titles) {
        doc.setFileName(file);
        gui->updateTitle();
        EXPECT_EQ(gui->GetTitle(), title) << file;
    }
    EXPECT_EQ(gui->GetStatusBar()->GetStatusText(0), "Roland - GX-24 @ /dev/ttyUSB0");
}

// --- Placement -----------------------------------------------------------------------

struct PlacementRow {
    const char* name;
    wxPoint stored;
    wxSize storedSize;
    // Only a size is given, so positions are judged against a display that starts at 0, 0.
    wxSize display;
    wxPoint position;
    wxSize size;
    bool maximize;
};

// Each axis is corrected by itself: a coordinate beyond the display size or below -16 becomes 0,
// while 1920 and -16 are still kept. A width or height that is not positive replaces both by 1080
// x 640, so -200 x 500 loses its 500 too. Maximizing needs a position near the origin (4 passes, 5
// does not) and nearly the full size: at 1080 high, 1045 is enough and 1044 is not.
const PlacementRow kPlacements[] = {
    {"OnTheDisplay", {100, 80}, {1080, 640}, {1920, 1080}, {100, 80}, {1080, 640}, false},
    {"RightOfTheDisplay", {5000, 200}, {1080, 640}, {1920, 1080}, {0, 200}, {1080, 640}, false},
    {"BelowTheDisplay", {200, 1081}, {1080, 640}, {1920, 1080}, {200, 0}, {1080, 640}, false},
    {"AtTheDisplayEdge", {1920, 1080}, {1080, 640}, {1920, 1080}, {1920, 1080}, {1080, 640}, false},
    {"FarLeftAndSlightlyAbove", {-20, -16}, {1080, 640}, {1920, 1080}, {0, -16}, {1080, 640}, false},
    {"SlightlyLeftFarAbove", {-16, -17}, {1080, 640}, {1920, 1080}, {-16, 0}, {1080, 640}, false},
    {"CoversTheDisplay", {0, 0}, {1920, 1050}, {1920, 1080}, {0, 0}, {1920, 1050}, true},
    {"FourPixelsShortInWidth", {0, 0}, {1900, 1050}, {1920, 1080}, {0, 0}, {1900, 1050}, false},
    {"ThirtyTwoShortInHeight", {4, 4}, {1920, 1044}, {1920, 1080}, {4, 4}, {1920, 1044}, false},
    {"NearTheOriginAndLarge", {4, 4}, {1913, 1045}, {1920, 1080}, {4, 4}, {1913, 1045}, true},
    {"AwayFromTheOrigin", {5, 0}, {1920, 1080}, {1920, 1080}, {5, 0}, {1920, 1080}, false},
    {"ZeroSize", {10, 10}, {0, 0}, {1920, 1080}, {10, 10}, {1080, 640}, false},
    {"NegativeSize", {10, 10}, {-200, 500}, {1920, 1080}, {10, 10}, {1080, 640}, false},
};

// placeOnDisplay() is static and works on its arguments alone, so these rows need neither a
// document nor a frame.
class FramePlacement : public ::testing::TestWithParam<PlacementRow> {};

TEST_P(FramePlacement, KeptOnTheDisplay)
{
    const PlacementRow& row = GetParam();
    const cGui::Placement p = cGui::placeOnDisplay(row.stored, row.storedSize, row.display);
    EXPECT_EQ(p.position, row.position);
    EXPECT_EQ(p.size, row.size);
    EXPECT_EQ(p.maximize, row.maximize);
}

INSTANTIATE_TEST_SUITE_P(Rows, FramePlacement, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Quit path -----------------------------------------------------------------------

TEST_F(FrameWindow, CloseSavesTheGeometryAndDestroysTheFrame)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    // Taken before the frame closes, because gui must not be used once the toolkit has deleted it.
    cTrelvic& doc = *gui->getDocument();
    gui->Show();
    // A position and size unlike the defaults, so that the saved numbers cannot be mistaken for 0,
    // 0 and 1080 x 640.
    gui->SetSize(wxRect(60, 50, 900, 700));
    wxTheApp->ProcessIdle();
    // The geometry is read back because a window manager may place or size the window differently
    // from what was asked.
    const wxRect rect = gui->GetRect();

    // Close() returns false when the close is vetoed, so this also shows that nothing held the
    // frame back.
    EXPECT_TRUE(gui->Close());
    wxTheApp->ProcessIdle(); // the toolkit deletes the frame here
    // The document must have let go of its frame by now, or it would keep a pointer to a deleted
    // window.
    EXPECT_EQ(doc.getGui(), nullptr);
    EXPECT_EQ(configValue("XPos"), wxString::Format("%d", rect.x));
    EXPECT_EQ(configValue("YPos"), wxString::Format("%d", rect.y));
    EXPECT_EQ(configValue("XSize"), wxString::Format("%d", rect.width));
    EXPECT_EQ(configValue("YSize"), wxString::Format("%d", rect.height));
    EXPECT_EQ(configValue("showInlineHelp"), "1");
    doc.shutdown();
}

} // namespace
} // namespace trv::test
