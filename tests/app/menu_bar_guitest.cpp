// The main frame's menu bar: labels by text number in the current language,
// the recent files, the contour-cut entries of the configured cutter, the
// View menu's check marks and the standard entries' places.

#include "tests/app/frame_fixture.h"

namespace trv::test {
namespace {

using MenuBar = FrameTest;

// Separators report this id in the id lists, so comparing a whole list also fixes where each
// separator sits.
constexpr int kSep = wxID_SEPARATOR;

TEST_F(MenuBar, LabelsFollowTheLanguage)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    wxMenuBar* bar = gui->GetMenuBar();
    // The index is the position on the bar, and the other tests rely on the same order: 0 holds
    // the files, 2 the cuts, 3 the settings, 4 the view and 5 the help.
    const std::vector<wxString> english{"E55", "E56", "E57", "E58", "E26", "E60"};
    for (size_t i = 0; i < english.size(); ++i)
        EXPECT_EQ(bar->GetMenuLabelText(i), english[i]);
    // GetItemLabel keeps the tab and the shortcut, so a lost or changed key fails here too;
    // GetItemLabelText strips both.
    EXPECT_EQ(bar->FindItem(ID_OPEN)->GetItemLabel(), "E14\tCtrl+O");
    EXPECT_EQ(bar->FindItem(ID_CLEAR_WEEDLINES)->GetItemLabel(), "E20\tF6");
    EXPECT_EQ(bar->FindItem(ID_HELP)->GetItemLabel(), "E39\tF1");
    for (const wxMenuItem* item : bar->GetMenu(0)->GetMenuItems())
        EXPECT_TRUE(item->GetHelp().empty());

    // The preferences save another language; the rebuild reads it.
    xml store;
    // The store must be saved before the rebuild, which takes the language from the file and not
    // from this object.
    store.open(wxString::FromUTF8(configPath().string()));
    store.traverse("Config");
    store.set("Language", wxString("German"));
    store.save(wxString::FromUTF8(configPath().string()));
    store.close();
    gui->rebuildInterface();
    // The rebuild puts a new bar on the frame, so the pointer fetched before it must not be used
    // any further.
    bar = gui->GetMenuBar();
    EXPECT_EQ(bar->GetMenuLabelText(0), "D55");
    EXPECT_EQ(bar->FindItem(ID_SETTINGS)->GetItemLabel(), "D31\tF11");
    EXPECT_EQ(bar->FindItem(ID_CONTOUR_CUT_HELP)->GetItemLabelText(), "D27");
}

// --- Recent files --------------------------------------------------------------------

struct RecentRow {
    const char* name;
    const char* elements;
    std::vector<int> tail; // the File menu from the quit entry on
    std::vector<const char*> labels;
};

// The id and the digit in a label come from the slot, not from the place in the menu: with only
// RecFile2 filled, the entry is 1402 and reads "2 /jobs/b.svg". That row also expects no separator
// after the quit entry, unlike the rows that fill the first slot. In the last row the XML entity
// becomes a plain ampersand, which the menu would take for a mnemonic mark unless the label
// escapes it.
const RecentRow kRecent[] = {
    {"None", "", {ID_QUIT}, {}},
    {"First", "<RecFile1>/jobs/a.eps</RecFile1>", {ID_QUIT, kSep, 1401}, {"1 /jobs/a.eps"}},
    {"AllFive",
     "<RecFile1>/a.eps</RecFile1><RecFile2>/b.svg</RecFile2><RecFile3>/c.plt</RecFile3>"
     "<RecFile4>/d.pdf</RecFile4><RecFile5>/e.ai</RecFile5>",
     {ID_QUIT, kSep, 1401, 1402, 1403, 1404, 1405},
     {"1 /a.eps", "2 /b.svg", "3 /c.plt", "4 /d.pdf", "5 /e.ai"}},
    {"SecondWithoutFirst", "<RecFile2>/jobs/b.svg</RecFile2>", {ID_QUIT, 1402}, {"2 /jobs/b.svg"}},
    {"NamesWithAmpersands", "<RecFile1>/jobs/Smith &amp; Sons.eps</RecFile1>", {ID_QUIT, kSep, 1401},
     {"1 /jobs/Smith & Sons.eps"}},
};

class RecentFiles : public FrameTest, public ::testing::WithParamInterface<RecentRow> {};

TEST_P(RecentFiles, FollowTheQuitEntry)
{
    const RecentRow& row = GetParam();
    // The keys have to be in the file before the frame starts, because the menu bar is first built
    // during the start.
    writeConfigKeys(row.elements);
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    const std::vector<int> ids = itemIds(gui->GetMenuBar()->GetMenu(0));
    const std::vector<int> head{ID_OPEN, ID_SAVE_AS, ID_CUT_DESIGN, kSep};
    std::vector<int> expected = head;
    expected.insert(expected.end(), row.tail.begin(), row.tail.end());
    EXPECT_EQ(ids, expected);
    std::vector<wxString> labels;
    // Looking up each of the five ids and skipping those not found gives the labels in slot order,
    // so empty slots leave no gap in the list.
    for (int id = ID_RECENT_FILE1; id < ID_RECENT_FILE1 + 5; ++id)
        if (wxMenuItem* item = gui->GetMenuBar()->FindItem(id))
            labels.push_back(item->GetItemLabelText());
    EXPECT_EQ(labels, std::vector<wxString>(row.labels.begin(), row.labels.end()));
}

INSTANTIATE_TEST_SUITE_P(Rows, RecentFiles, ::testing::ValuesIn(kRecent),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBar, UnreadableConfigEndsTheFileMenuWithQuit)
{
    writeConfigKeys("<RecFile1>/jobs/a.eps</RecFile1>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    // The frame started with a readable file and one recent entry. Cutting the closing tag short
    // and building the bar again must drop both that entry and its separator, leaving the quit
    // entry last.
    writeFile(configPath(), "<Config><RecFile1>/jobs/a.eps</Rec");
    gui->createMenuBar();
    EXPECT_EQ(itemIds(gui->GetMenuBar()->GetMenu(0)).back(), ID_QUIT);
}

// --- Contour cuts by cutter ---------------------------------------------------------------

struct CutterRow {
    const char* name;
    const char* manufacturer;
    const char* model;
    const char* driverConfig; // Config elements of the Testa definition
    // An id may appear twice here, as in the DriverFlags row, where only the label tells the two
    // corner mark entries apart.
    std::vector<int> extra;   // the cutter's entries between the fixed ones and the help entry
    std::vector<const char*> labels;
};

// The rows cover matching by model name regardless of case, one model that fits two groups ("GCC
// Expert GX-24" gets the Roland entry and then the GCC one), and entries switched on by flags in
// the driver definition instead of the name.
const CutterRow kCutters[] = {
    {"NoCutter", "", "", "", {}, {}},
    {"RolandGX24", "Roland", "GX-24", "", {ID_ROLAND_CONTOUR_CUT}, {"Roland E295"}},
    {"RolandGR640", "Roland", "Roland GR-640", "", {ID_ROLAND_CONTOUR_CUT}, {"Roland E295"}},
    {"SummaInLowerCase", "Summa", "summa s2 t160", "", {ID_SUMMA_OPOS}, {"Summa OPOS E295"}},
    {"GraphtecFC8000", "Graphtec", "FC8000-60", "", {ID_GRAPHTEC_CONTOUR_CUT}, {"Graphtec E295"}},
    {"SkyCut", "SkyCut", "SKYCUT C24", "", {ID_SKYCUT_CONTOUR_CUT}, {"SkyCut E295"}},
    {"TwoGroups", "GCC", "GCC Expert GX-24", "", {ID_ROLAND_CONTOUR_CUT, ID_GCC_CONTOUR_CUT},
     {"Roland E295", "GCC E295"}},
    {"DriverFlags", "Testa", "Testa T-720",
     "<SagaContourcut>1</SagaContourcut><HaiwojiaContourcut>1</HaiwojiaContourcut>"
     "<HengXingContourcut>1</HengXingContourcut>",
     {ID_CORNER_MARK_CONTOUR_CUT, ID_VICSIGN_CONTOUR_CUT, ID_CORNER_MARK_CONTOUR_CUT},
     {"Saga ARMS E295", "VicSign E295", "KINGRABBIT E295"}},
};

class CutMenu : public FrameTest, public ::testing::WithParamInterface<CutterRow> {};

TEST_P(CutMenu, HoldsTheConfiguredCuttersContourCuts)
{
    const CutterRow& row = GetParam();
    writeDriverPackage(row.driverConfig);
    writeConfigKeys(std::string("<Manufacturer>") + row.manufacturer + "</Manufacturer><PlotterName>" + row.model
                    + "</PlotterName>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    const wxMenu* cut = gui->GetMenuBar()->GetMenu(2);
    std::vector<int> expected{ID_CUT, ID_CUT_INNER_FIRST, ID_CENTER_CUT, ID_CONTOUR_CUT, ID_LASER_OFFSET};
    expected.insert(expected.end(), row.extra.begin(), row.extra.end());
    expected.push_back(ID_CONTOUR_CUT_HELP);
    EXPECT_EQ(itemIds(cut), expected);
    std::vector<wxString> labels;
    const auto& items = cut->GetMenuItems();
    // Items 0 to 4 are the fixed entries and the last is the help entry, so the loop reads what
    // lies between: for TwoGroups, with eight items, indexes 5 and 6. Going by position instead of
    // FindItem keeps entries that share an id apart. Writing i + 1 < size avoids the unsigned wrap
    // of size - 1 on an empty menu.
    for (size_t i = 5; i + 1 < items.size(); ++i)
        labels.push_back(items[i]->GetItemLabelText());
    EXPECT_EQ(labels, std::vector<wxString>(row.labels.begin(), row.labels.end()));
}

INSTANTIATE_TEST_SUITE_P(Rows, CutMenu, ::testing::ValuesIn(kCutters),
                         [](const auto& info) { return std::string(info.param.name); });

// --- View, settings and help menus ---------------------------------------------------------

TEST_F(MenuBar, ViewChecksFollowTheFrameFlags)
{
    // One flag is written as on and one as off; the expectations for the inner paths, the upward
    // view and the inline help rest on no key given here.
    writeConfigKeys("<showWireframe>1</showWireframe><showTileOverlap>0</showTileOverlap>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    wxMenu* view = gui->GetMenuBar()->GetMenu(4);
    EXPECT_EQ(view, gui->getViewMenu());
    EXPECT_EQ(itemIds(view), (std::vector<int>{ID_OBJECT_MANAGER, ID_VIEW_WIREFRAME, ID_VIEW_INNERPATHS,
                                               ID_VIEW_TILE_OVERLAP, ID_VIEW_UPWARD, ID_VIEW_INLINE_HELP}));
    EXPECT_FALSE(view->FindItem(ID_OBJECT_MANAGER)->IsCheckable());
    EXPECT_TRUE(view->IsChecked(ID_VIEW_WIREFRAME));
    EXPECT_FALSE(view->IsChecked(ID_VIEW_INNERPATHS));
    EXPECT_FALSE(view->IsChecked(ID_VIEW_TILE_OVERLAP));
    EXPECT_FALSE(view->IsChecked(ID_VIEW_UPWARD));
    EXPECT_TRUE(view->IsChecked(ID_VIEW_INLINE_HELP));

    // No rebuild happens between these calls and the checks, so the setters must update the items
    // of the menu already on the bar.
    gui->enableShowInnerpaths(true);
    gui->enableShowWireframe(false);
    EXPECT_TRUE(view->IsChecked(ID_VIEW_INNERPATHS));
    EXPECT_FALSE(view->IsChecked(ID_VIEW_WIREFRAME));

    // The upward view saved and the bar rebuilt: its item is checked.
    writeConfigKeys("<ViewUpward>1</ViewUpward>");
    // The flags must be loaded into the frame before the bar is built from them. The inner paths,
    // switched on above but not named in the new keys, must stay checked through both steps.
    gui->loadConfig();
    gui->createMenuBar();
    EXPECT_TRUE(gui->GetMenuBar()->GetMenu(4)->IsChecked(ID_VIEW_UPWARD));
    EXPECT_TRUE(gui->GetMenuBar()->GetMenu(4)->IsChecked(ID_VIEW_INNERPATHS));
}

TEST_F(MenuBar, AboutAndPreferencesSitWhereALinuxUserLooks)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    wxMenuBar* bar = gui->GetMenuBar();
    // These are wxWidgets' stock ids, which macOS moves to the application menu; here they must
    // stay in the settings and help menus.
    EXPECT_EQ(itemIds(bar->GetMenu(3)), (std::vector<int>{ID_SETTINGS, wxID_PREFERENCES, ID_SIGN_SIZE,
                                                           ID_TILE_DIALOG, ID_SELECT_CUTTER, ID_BLADE_OFFSET_WIZARD}));
    EXPECT_EQ(itemIds(bar->GetMenu(5)), (std::vector<int>{ID_HELP, kSep, ID_HOME_PAGE, ID_SUPPORT_PORTAL,
                                                           ID_CHECK_FOR_UPDATES, wxID_ABOUT}));
    EXPECT_EQ(bar->FindItem(wxID_ABOUT)->GetItemLabelText(), "E54");
    EXPECT_EQ(bar->FindItem(wxID_PREFERENCES)->GetItemLabelText(), "E251");
    EXPECT_EQ(itemIds(bar->GetMenu(1)), (std::vector<int>{ID_CLEAR_WEEDLINES, ID_CLEAR_REGMARKS, ID_CLEAR_TILES}));
}

TEST_F(MenuBar, RebuildingLeavesExactlyOneBarAttached)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    gui->Show();
    for (int i = 0; i < 3; ++i) {
        // The old bar has to be fetched before the rebuild, since afterwards the frame returns the
        // new one.
        wxMenuBar* old = gui->GetMenuBar();
        gui->createMenuBar();
        // The old bar goes once the command that rebuilt it has ended.
        EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(old));
        wxMenuBar* bar = gui->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetFrame(), gui);
        EXPECT_EQ(bar->GetMenuCount(), 6u) << "no placeholder left behind";
        // The frame's own view menu pointer must move to the new bar, or later check marks would
        // go to a menu about to be destroyed.
        EXPECT_EQ(bar->GetMenu(4), gui->getViewMenu());
        // Idle processing deletes the objects scheduled for destruction, so each round starts
        // without the previous bar, and old must not be touched after this.
        wxTheApp->ProcessIdle();
    }
}

} // namespace
} // namespace trv::test
