// The object manager as the sign maker uses it: its window, the tree of
// colours and paths, selecting, the knife, dragging colours and paths, and
// its place during a cut.

#include "app/color_toolbar.h"
#include "app/object_manager.h"
#include "device/com.h"
#include "dlg/dlg_setpathattributes.h"
#include "tests/app/dialog_script.h"
#include "tests/app/side_panel_fixture.h"

#include <wx/imaglist.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

namespace trv::test {
namespace {

const CMYK_color kRed(200, 0, 0, 0, true, false);
const CMYK_color kBlue(0, 0, 200, 0, true, false);
const CMYK_color kContour(0, 100, 0, 0, true, true);

class ObjectManager : public SidePanel {
protected:
    void SetUp() override
    {
        SidePanel::SetUp();
        // Texts 386 and 387 with their numbers.
        std::string english = languageFile("English", "en_GB en_US", "E", 1049);
        replace(english, "<t id=\"386\">E386</t>", "<t id=\"386\">Colour %ld, %ld, %ld</t>");
        replace(english, "<t id=\"387\">E387</t>", "<t id=\"387\">Path %lu (%lu nodes)</t>");
        package.add("languages/English.xml", english);
    }
    static void replace(std::string& s, const std::string& from, const std::string& to)
    {
        const auto at = s.find(from);
        ASSERT_NE(at, std::string::npos);
        s.replace(at, from.size(), to);
    }

    // A frame with the object manager, the design: a red filled square
    // (A), a square stroked in the contour colour (B), a blue filled square
    // stroked in the contour colour (C), a red filled square (D).
    objectmgr* start()
    {
        configure();
        writePackage();
        cTrelvic& d = makeDoc();
        d.setFrameFactory(&cGui::createMainFrame);
        d.setObjectManagerFactory(&objectmgr::createForDocument);
        if (!d.init(false))
            return nullptr;
        doc = &d;
        gui = d.getGui();
        doc->setFileName("/srv/designs/shop front.svg");
        addRectangle(0, 0, 10, 10, kRed);
        addRectangle(20, 0, 10, 10, CMYK_color());
        doc->getImagePaths().back().setStroke(kContour);
        addRectangle(40, 0, 10, 10, kBlue);
        doc->getImagePaths().back().setStroke(kContour);
        addRectangle(60, 0, 10, 10, kRed);
        doc->createColorList();
        doc->updateActivePaths();
        doc->getCurrentLayer();
        doc->updateImageRange(true);
        gui->Show();
        manager()->rebuildTree();
        return manager();
    }
    objectmgr* manager() const { return doc->getObjectManager(); }
    wxTreeCtrl& tree() const { return *manager()->getTree(); }

    std::vector<wxTreeItemId> children(const wxTreeItemId& parent) const
    {
        std::vector<wxTreeItemId> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree().GetFirstChild(parent, cookie); c.IsOk(); c = tree().GetNextChild(parent, cookie))
            out.push_back(c);
        return out;
    }
    std::vector<wxString> texts(const wxTreeItemId& parent) const
    {
        std::vector<wxString> out;
        for (const wxTreeItemId& c : children(parent))
            out.push_back(tree().GetItemText(c));
        return out;
    }
    long pathId(int index) const
    {
        auto it = doc->getImagePaths().begin();
        std::advance(it, index);
        return static_cast<long>(it->getID());
    }
    std::vector<long> documentOrder() const
    {
        std::vector<long> out;
        for (const cPath& p : doc->getImagePaths())
            out.push_back(static_cast<long>(p.getID()));
        return out;
    }
    std::vector<long> treeOrder(const wxTreeItemId& parent) const
    {
        std::vector<long> out;
        for (const wxTreeItemId& c : children(parent))
            out.push_back(dynamic_cast<objectmgr::pathTreeItemData*>(tree().GetItemData(c))->getID());
        return out;
    }
    // Selects exactly these items, as the user does, and tells the manager
    // as the tree does.
    void select(const std::vector<wxTreeItemId>& items)
    {
        tree().UnselectAll();
        for (const wxTreeItemId& i : items)
            tree().SelectItem(i, true);
        wxTreeEvent changed(wxEVT_TREE_SEL_CHANGED, &tree(), items.empty() ? wxTreeItemId() : items.back());
        tree().GetEventHandler()->ProcessEvent(changed);
    }
    void drag(const wxTreeItemId& from, const wxTreeItemId& to)
    {
        select({from});
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, &tree(), from);
        tree().GetEventHandler()->ProcessEvent(begin);
        wxTreeEvent end(wxEVT_TREE_END_DRAG, &tree(), to);
        tree().GetEventHandler()->ProcessEvent(end);
    }
    void press(int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(manager()->FindWindow(id));
        manager()->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }
    std::uint64_t status(int index) const
    {
        auto it = doc->getImagePaths().begin();
        std::advance(it, index);
        return it->getStatus();
    }
};

TEST_F(ObjectManager, WindowStartsHiddenAndTheCommandShowsIt)
{
    ASSERT_NE(start(), nullptr);
    EXPECT_FALSE(manager()->IsShown());
    EXPECT_EQ(manager()->GetParent(), gui);
    EXPECT_EQ(manager()->GetTitle(), "E385");
    select({children(tree().GetRootItem())[0]});
    wxCommandEvent show(wxEVT_MENU, ID_OBJECT_MANAGER);
    gui->ProcessWindowEvent(show);
    EXPECT_TRUE(manager()->IsShown());
    wxArrayTreeItemIds selected;
    EXPECT_EQ(tree().GetSelections(selected), 0u) << "the command clears the tree selection";

    select({children(tree().GetRootItem())[0]}); // red: A and D picked
    EXPECT_TRUE(status(0) & PathSelected);
    manager()->Close();
    EXPECT_FALSE(manager()->IsShown());
    EXPECT_FALSE(status(0) & (PathSelected | PathHighlighted));
}

TEST_F(ObjectManager, TreeListsPathsUnderTheirColours)
{
    ASSERT_NE(start(), nullptr);
    const wxTreeItemId root = tree().GetRootItem();
    EXPECT_EQ(tree().GetItemText(root), "shop front.svg");
    EXPECT_EQ(tree().GetItemImage(root), 1);
    ASSERT_EQ(texts(root), (std::vector<wxString>{"Colour 200, 0, 0", "Colour 0, 100, 0", "Colour 0, 0, 200"}));
    const auto colours = children(root);
    // Stroked paths only under the contour colour, unstroked ones only
    // under the others; four nodes after the first.
    EXPECT_EQ(treeOrder(colours[0]), (std::vector<long>{pathId(0), pathId(3)}));
    EXPECT_EQ(treeOrder(colours[1]), (std::vector<long>{pathId(1), pathId(2)}));
    EXPECT_TRUE(children(colours[2]).empty()) << "the blue square is stroked: only under the contour colour";
    EXPECT_EQ(tree().GetItemText(children(colours[0])[0]), wxString::Format("Path %ld (4 nodes)", pathId(0)));
    EXPECT_EQ(tree().GetItemImage(colours[0]), 3);
    EXPECT_EQ(tree().GetItemImage(colours[2]), 5);
    // The swatch: black with the colour's 13 x 13 square from pixel 1.
    const wxImage swatch = tree().GetImageList()->GetBitmap(3).ConvertToImage();
    EXPECT_EQ(swatch.GetRed(0, 0), 0);
    EXPECT_EQ(swatch.GetRed(1, 1), 200);
    EXPECT_EQ(swatch.GetRed(13, 13), 200);
    EXPECT_EQ(swatch.GetRed(14, 14), 0);

    // No colours: only the root, without picture.
    doc->clearDocument();
    manager()->rebuildTree();
    EXPECT_TRUE(children(tree().GetRootItem()).empty());
    EXPECT_EQ(tree().GetItemImage(tree().GetRootItem()), -1);
}

TEST_F(ObjectManager, TranslatedItemTextsAreFormattedSafely)
{
    struct Row {
        const char* format;
        const char* shown;
    };
    for (const Row& row : {Row{"%ld-%ld-%ld", "1-2-3"}, Row{"%ld", "1"}, Row{"%ld %ld %ld %ld %ld", "1 2 3  "},
                           Row{"%s %ld %n", "%s 1 %n"}, Row{"100%% %lu", "100% 1"}, Row{"%", "%"}}) {
        EXPECT_EQ(objectmgr::formatNumbers(row.format, {1, 2, 3}), row.shown) << row.format;
    }
}

TEST_F(ObjectManager, SelectingItemsSelectsTheirPaths)
{
    ASSERT_NE(start(), nullptr);
    const wxTreeItemId root = tree().GetRootItem();
    const auto colours = children(root);
    select({colours[1]}); // the contour colour: B and C
    EXPECT_TRUE(status(1) & PathHighlighted);
    EXPECT_TRUE(status(2) & PathSelected);
    EXPECT_FALSE(status(0) & PathSelected);
    EXPECT_FALSE(manager()->FindWindow(objectmgr::ID_KNIFE)->IsEnabled());
    EXPECT_TRUE(manager()->FindWindow(objectmgr::ID_GEAR)->IsEnabled());

    select({colours[1], children(colours[0])[1]}); // a colour and path D: only D
    EXPECT_FALSE(status(1) & PathSelected);
    EXPECT_TRUE(status(3) & PathSelected);

    select({root});
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(status(i) & PathSelected) << i;
}

TEST_F(ObjectManager, KnifeTogglesAndThePictureFollows)
{
    ASSERT_NE(start(), nullptr);
    const wxTreeItemId a = children(children(tree().GetRootItem())[0])[0];
    select({a});
    press(objectmgr::ID_KNIFE);
    EXPECT_TRUE(status(0) & PathAuxiliary);
    EXPECT_EQ(tree().GetItemImage(a), 2);
    press(objectmgr::ID_KNIFE);
    EXPECT_FALSE(status(0) & PathAuxiliary);
    EXPECT_EQ(tree().GetItemImage(a), 0);
}

// The gear opens the attributes dialog over the main frame for a path, or
// for a colour's paths; a colour no path has opens nothing.
TEST_F(ObjectManager, GearOpensTheAttributesOfTheSelection)
{
    ASSERT_NE(start(), nullptr);
    DialogScript script;
    script.answer = [](wxDialog&) { return int(dialogs::dlg_setpathattributes::RESULT_CANCEL); };
    const auto colours = children(tree().GetRootItem());
    select({colours[1]});
    press(objectmgr::ID_GEAR);
    select({children(colours[0])[1]});
    press(objectmgr::ID_GEAR);
    ASSERT_EQ(script.shown.size(), 2u);
    for (const auto& shown : script.shown) {
        EXPECT_EQ(shown.className, "dlg_setpathattributes");
        EXPECT_EQ(shown.title, "E290");
        EXPECT_EQ(shown.parent, gui);
    }
}

// OK in that dialog writes the attributes into the selected colour's paths
// only; afterwards the marks are the tree's selection again.
TEST_F(ObjectManager, GearOkWritesTheSelectedColoursPaths)
{
    ASSERT_NE(start(), nullptr);
    DialogScript script;
    // OK after a change (OK without one writes nothing): three passes.
    script.answer = [](wxDialog& d) {
        if (auto* laps = dynamic_cast<wxSpinCtrl*>(d.FindWindow(dialogs::dlg_setpathattributes::ID_LAPS)))
            laps->SetValue(3);
        return int(dialogs::dlg_setpathattributes::RESULT_OK);
    };
    const auto colours = children(tree().GetRootItem());
    ASSERT_EQ(tree().GetItemText(colours[0]), "Colour 200, 0, 0");
    select({colours[0]});
    press(objectmgr::ID_GEAR);
    ASSERT_EQ(script.shown.size(), 1u);
    std::vector<bool> written, marked;
    for (const cPath& p : doc->getImagePaths()) {
        written.push_back(p.hasAttributes());
        marked.push_back((p.getStatus() & PathHighlighted) != 0);
    }
    // A and D are red; B and C are not.
    EXPECT_EQ(written, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(marked, written);
}

TEST_F(ObjectManager, ColourDropsRegroupThePaths)
{
    ASSERT_NE(start(), nullptr);
    const long a = pathId(0), b = pathId(1), c = pathId(2), d = pathId(3);
    // Red on blue (the last colour): red goes to the end.
    drag(children(tree().GetRootItem())[0], children(tree().GetRootItem())[2]);
    EXPECT_EQ(texts(tree().GetRootItem()),
              (std::vector<wxString>{"Colour 0, 100, 0", "Colour 0, 0, 200", "Colour 200, 0, 0"}));
    // C has the contour stroke and the blue fill: it goes with the contour.
    EXPECT_EQ(documentOrder(), (std::vector<long>{b, c, a, d}));
    // Blue on the contour colour: blue comes first, and C with it.
    drag(children(tree().GetRootItem())[1], children(tree().GetRootItem())[0]);
    EXPECT_EQ(documentOrder(), (std::vector<long>{c, b, a, d}));
    // A colour dropped on itself regroups all the same.
    drag(children(tree().GetRootItem())[0], children(tree().GetRootItem())[0]);
    EXPECT_EQ(documentOrder(), (std::vector<long>{c, b, a, d}));
}

TEST_F(ObjectManager, PathDropsFollowTheDocumentsOrder)
{
    ASSERT_NE(start(), nullptr);
    addRectangle(80, 0, 10, 10, kBlue); // E: the last path of the document, blue
    doc->createColorList();
    manager()->rebuildTree();
    const long a = pathId(0), b = pathId(1), c = pathId(2), d = pathId(3), e = pathId(4);
    const wxTreeItemId red = children(tree().GetRootItem())[0];
    // A onto D, the last path of red but not of the document: A goes
    // before D in the document, and the tree shows the same.
    drag(children(red)[0], children(red)[1]);
    EXPECT_EQ(documentOrder(), (std::vector<long>{b, c, a, d, e}));
    EXPECT_EQ(treeOrder(red), (std::vector<long>{a, d}));
    // D onto A: D before A.
    drag(children(red)[1], children(red)[0]);
    EXPECT_EQ(documentOrder(), (std::vector<long>{b, c, d, a, e}));
    EXPECT_EQ(treeOrder(red), (std::vector<long>{d, a}));
    // Across parents and onto the root nothing changes.
    const wxTreeItemId contour = children(tree().GetRootItem())[1];
    drag(children(red)[0], children(contour)[0]);
    drag(children(red)[0], tree().GetRootItem());
    EXPECT_EQ(documentOrder(), (std::vector<long>{b, c, d, a, e}));
}

// Drags with the mouse, as the sign maker does: a colour dropped on another
// rebuilds the whole tree inside the toolkit's end of the drag, a path
// dropped on a path moves one row, a drop on blank space is refused. A
// click on another row right after each must find a tree the toolkit can
// still work with (no assertion, no crash).
TEST_F(ObjectManager, MouseDragsRebuildTheTreeTheToolkitStillHolds)
{
    ASSERT_NE(start(), nullptr);
    wxCommandEvent show(wxEVT_MENU, ID_OBJECT_MANAGER);
    gui->ProcessWindowEvent(show);
    manager()->SetSize(wxSize(360, 420));
    manager()->Raise();
    tree().ExpandAll();
    const auto settle = [](int n) {
        for (int i = 0; i < n; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
    };
    settle(20);
    const auto centre = [&](const wxTreeItemId& item) {
        wxRect r;
        EXPECT_TRUE(tree().GetBoundingRect(item, r, true));
        return tree().ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    };
    wxUIActionSimulator mouse;
    const auto dragTo = [&](const wxPoint& from, const wxPoint& to) {
        mouse.MouseMove(from);
        settle(5);
        mouse.MouseDown();
        settle(5);
        for (int step = 1; step <= 15; ++step) {
            mouse.MouseMove(from + (to - from) * step / 15);
            settle(3);
        }
        mouse.MouseUp();
        settle(1);
    };
    const auto clickOn = [&](const wxTreeItemId& item) {
        mouse.MouseMove(centre(item));
        mouse.MouseClick();
        settle(15);
    };
    const long a = pathId(0), b = pathId(1), c = pathId(2), d = pathId(3);

    // Red onto blue, then a click on the first colour at once.
    dragTo(centre(children(tree().GetRootItem())[0]), centre(children(tree().GetRootItem())[2]));
    clickOn(children(tree().GetRootItem())[0]);
    EXPECT_EQ(texts(tree().GetRootItem()),
              (std::vector<wxString>{"Colour 0, 100, 0", "Colour 0, 0, 200", "Colour 200, 0, 0"}));
    EXPECT_EQ(documentOrder(), (std::vector<long>{b, c, a, d}));

    // A onto D, now the document's last path: A goes to the end. Then a
    // click on the other red path.
    tree().ExpandAll();
    settle(10);
    const wxTreeItemId red = children(tree().GetRootItem())[2];
    dragTo(centre(children(red)[0]), centre(children(red)[1]));
    clickOn(children(red)[0]);
    EXPECT_EQ(treeOrder(red), (std::vector<long>{d, a}));
    EXPECT_EQ(documentOrder(), (std::vector<long>{b, c, d, a}));

    // A path dropped below the last row: refused, nothing moves.
    const wxPoint below = tree().ClientToScreen(wxPoint(tree().GetClientSize().x / 2, tree().GetClientSize().y - 5));
    dragTo(centre(children(red)[0]), below);
    clickOn(children(tree().GetRootItem())[1]);
    EXPECT_EQ(documentOrder(), (std::vector<long>{b, c, d, a}));
}

// The object manager during a cut: hidden while the job runs, back
// afterwards when it was shown.
class SeenAtTheCut : public Com::PlotFileChooser {
public:
    explicit SeenAtTheCut(objectmgr* m, wxString file) : manager(m), path(std::move(file)) {}
    bool choosePlotFile(wxString& out) override
    {
        shownDuringCut = manager->IsShown();
        ++asked;
        out = path;
        return true;
    }
    objectmgr* manager;
    wxString path;
    bool shownDuringCut = true;
    int asked = 0;
};

TEST_F(ObjectManager, HiddenWhileTheCutRuns)
{
    ASSERT_NE(start(), nullptr);
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        manager()->Show(shown);
        SeenAtTheCut chooser(manager(), wxString::FromUTF8(path("cut.plt").string()));
        Com::setDefaultPlotFileChooser(&chooser);
        gui->cutDesign(false, true);
        Com::setDefaultPlotFileChooser(nullptr);
        EXPECT_EQ(chooser.asked, 1);
        EXPECT_FALSE(chooser.shownDuringCut);
        EXPECT_EQ(manager()->IsShown(), shown);
    }
}

} // namespace
} // namespace trv::test
