// The main frame's file side as a user meets it: opening through the open
// dialog, the recent files, dropping files on the work area, save as, print
// and the job information, every way of quitting, the job preview picture
// the spooler gets, and the tile grid's refusal notice.

#include "app/dnd_file.h"
#include "dlg/dlg_jobinfo.h"
#include "dlg/dlg_tile.h"
#include "dlg/dlg_values.h"
#include "import/design_readers_impl.h"
#include "model/atomic_file.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "tests/app/dialog_script.h"
#include "tests/app/frame_fixture.h"
#include "tests/dlg/user_input.h"
#include "tests/support/keyboard_focus.h"
#include "workarea/printout.h"
#include "workarea/work_area.h"

#include <wx/aui/auibar.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/mstream.h>
#include <wx/print.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <set>

namespace trv::test {
namespace {

wxString fixturePath(const std::string& name)
{
    return wxString::FromUTF8(fixture(name).string());
}

class FileCommands : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Where the toolkit's file chooser keeps its recent files.
        std::filesystem::create_directories(dir() / "home" / ".local" / "share");
        // Texts "E<n>" up to the frame's and the file commands' numbers.
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 700))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 700));
    }

    // The shown frame of a started document that opens every format.
    cGui* start()
    {
        cGui* gui = startFrame();
        if (gui) {
            gui->getDocument()->setDesignReaders(makeDesignReaders());
            gui->Show();
            wxTheApp->ProcessIdle();
        }
        return gui;
    }

    static bool command(cGui* gui, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(gui);
        return gui->ProcessWindowEvent(event);
    }

    // The names of the files in a folder.
    static std::set<std::string> filesIn(const std::filesystem::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                names.insert(entry.path().filename().string());
        return names;
    }
};

// --- Open -----------------------------------------------------------------------

struct FormatRow {
    const char* name;
    const char* file; // under tests/fixtures
};

const FormatRow kFormats[] = {
    {"Svg", "import/svg/layered_drawing.svg"},
    {"Eps", "import/prolog_and_setup.eps"},
    {"PlotFile", "import/plt/two_pens.plt"},
    // Plot size, window and scale before the first drawing command: it used
    // to be refused as no plot file.
    {"PlotFileThatSetsUpFirst", "import/plt/set_up_first.plt"},
    {"NativeDocument", "document/golden.tvpro2"},
};

class OpenCommand : public FileCommands, public ::testing::WithParamInterface<FormatRow> {};

TEST_P(OpenCommand, OpensTheFileChosenInTheOpenDialog)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    DialogScript script;
    script.filePath = fixturePath(GetParam().file);

    EXPECT_TRUE(command(gui, ID_OPEN));
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].wildcard, cTrelvic::getOpenFilter());
    EXPECT_TRUE(doc.hasPaths());
    EXPECT_EQ(doc.getFileName(), script.filePath);
    EXPECT_EQ(configValue("RecFile1"), script.filePath) << "the opened file leads the recent files";
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(Formats, OpenCommand, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// An old-format design whose size line resizes it: the side panel shows the
// size that is cut. The size line was applied after the panel's last
// refresh: cut at 120 x 80 mm, shown at 20.00 x 20.00 mm.
TEST_F(FileCommands, OldFormatSizeLineIsTheSizeThePanelShows)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    // A 20 mm square (56.693 points, in the old format's Illustrator
    // operators) and the size line.
    writeFile(path("Schild.tv"), "%!PS-Adobe-3.0\n% bildsize:120,80\n"
                                 "0 0 m 56.693 0 l 56.693 56.693 l 0 56.693 l h f\n");
    DialogScript script;
    script.filePath = wxString::FromUTF8(path("Schild.tv").string());

    EXPECT_TRUE(command(gui, ID_OPEN));
    ASSERT_TRUE(doc.hasPaths()) << (messages.empty() ? wxString() : messages.front());
    const tvPoint cut = doc.getUnscaledImageSize(true);
    EXPECT_NEAR(std::max(cut.x, cut.y), 120.0, 0.01);
    EXPECT_NEAR(std::min(cut.x, cut.y), 80.0, 0.01);
    const auto shown = [gui](long id) {
        auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(id, gui));
        return field ? field->GetValue() : wxString("no field");
    };
    EXPECT_EQ((std::set<wxString>{shown(ID_DESIGN_SIZE_X), shown(ID_DESIGN_SIZE_Y)}),
              (std::set<wxString>{"12.000 cm", "8.000 cm"})); // the frame's settings show centimetres
}

TEST_F(FileCommands, CancelledOpenKeepsTheDesign)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    const wxString svg = fixturePath("import/svg/layered_drawing.svg");
    ASSERT_TRUE(doc.openFile(svg, false));
    const std::size_t paths = doc.getImagePaths().size();

    DialogScript script; // no path: the user cancels
    EXPECT_TRUE(command(gui, ID_OPEN));
    EXPECT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(doc.getFileName(), svg);
    EXPECT_EQ(doc.getImagePaths().size(), paths);
    EXPECT_TRUE(messages.empty());
}

// The open dialog used to name the chosen file before it was read, so a
// broken file took over the title and the name Save would use.
TEST_F(FileCommands, FailedOpenKeepsTheNameOfTheDesignOnScreen)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    const wxString svg = fixturePath("import/svg/layered_drawing.svg");
    ASSERT_TRUE(doc.openFile(svg, false));
    const wxString title = gui->GetTitle();
    writeFile(path("broken.svg"), "<svg><text>no shape</text></svg>");
    messages.clear();

    DialogScript script;
    script.filePath = wxString::FromUTF8(path("broken.svg").string());
    EXPECT_TRUE(command(gui, ID_OPEN));
    EXPECT_EQ(messages.size(), 1u) << "the user is told why";
    EXPECT_EQ(doc.getFileName(), svg);
    EXPECT_EQ(gui->GetTitle(), title);
    EXPECT_EQ(configValue("RecFile1"), svg);
}

// The open dialog starts on the file opened last. A file its filter does not
// list (an HP-GL plot named .hp, typed in by hand) left the shown chooser
// without a filter, and the next open showed an assertion message.
TEST_F(FileCommands, OpenAfterAFileTheFilterDoesNotListShowsNoAssertion)
{
    const wxString plot = wxString::FromUTF8(path("plot.hp").string());
    writeFile(path("plot.hp"), "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU;");
    writeConfigKeys("<RecentPath>" + plot.utf8_string() + "</RecentPath>\n");
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    const wxString svg = fixturePath("import/svg/layered_drawing.svg");

    // The chooser is shown for real (the toolkit settles its filter then);
    // the user picks the design in it.
    class ShownChooser : public wxModalDialogHook {
    public:
        explicit ShownChooser(const wxString& chosen) : chosen(chosen) { Register(); }
        ~ShownChooser() override { Unregister(); }
        const wxString chosen;
        int entered = 0;

    protected:
        int Enter(wxDialog* dialog) override
        {
            auto* files = dynamic_cast<wxFileDialog*>(dialog);
            if (!files)
                return wxID_CANCEL;
            // A file dialog passes through the hook twice on its way in.
            if (++entered > 1)
                return wxID_NONE;
            files->CallAfter([this, files] {
                // The shown chooser keeps its filter (the toolkit asserts
                // when asked for a filter it has not).
                EXPECT_EQ(files->GetFilterIndex(), 0);
                files->SetPath(chosen);
                for (int i = 0; i < 400 && files->GetPath() != chosen; ++i) {
                    wxTheApp->Yield(true);
                    wxMilliSleep(5);
                }
                files->EndModal(wxID_OK);
            });
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {}
    } chooser(svg);

    EXPECT_TRUE(command(gui, ID_OPEN));
    EXPECT_EQ(chooser.entered, 2);
    EXPECT_EQ(doc.getFileName(), svg);
}

// --- Recent files -------------------------------------------------------------------

TEST_F(FileCommands, RecentFilesReopenTheirDesign)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    const wxString svg = fixturePath("import/svg/layered_drawing.svg");
    const wxString plt = fixturePath("import/plt/two_pens.plt");
    const wxString eps = fixturePath("import/prolog_and_setup.eps");
    for (const wxString& file : {svg, plt, eps})
        ASSERT_TRUE(doc.openFile(file, false));
    ASSERT_EQ(configValue("RecFile3"), svg);
    // The menu is rebuilt with the list as it is now.
    ASSERT_NE(gui->GetMenuBar()->FindItem(ID_RECENT_FILE1 + 2), nullptr);

    EXPECT_TRUE(command(gui, ID_RECENT_FILE1 + 2));
    EXPECT_EQ(doc.getFileName(), svg);
    EXPECT_TRUE(doc.hasPaths());

    // A design that has gone since opens nothing and says nothing.
    const std::filesystem::path copy = path("gone.plt");
    std::filesystem::copy_file(fixture("import/plt/two_pens.plt"), copy);
    ASSERT_TRUE(doc.openFile(wxString::FromUTF8(copy.string()), false));
    ASSERT_EQ(configValue("RecFile1"), wxString::FromUTF8(copy.string()));
    ASSERT_TRUE(doc.openFile(svg, false));
    std::filesystem::remove(copy);
    messages.clear();
    EXPECT_TRUE(command(gui, ID_RECENT_FILE1));
    EXPECT_EQ(doc.getFileName(), svg);
    EXPECT_TRUE(messages.empty());
}

// --- Drop ---------------------------------------------------------------------------

struct DropRow {
    const char* name;
    std::vector<std::string> files; // fixture names, or names in the test folder
    bool opens;                      // the first file becomes the design
    size_t messages;
};

const DropRow kDrops[] = {
    {"ThreeFilesOpenOnlyTheFirst",
     {"fixture:import/plt/two_pens.plt", "fixture:import/svg/layered_drawing.svg", "fixture:import/prolog_and_setup.eps"},
     true, 0},
    {"NativeDocument", {"fixture:document/golden.tvpro2"}, true, 0},
    {"NothingDropped", {}, false, 0},
    {"FileThatIsNotThere", {"missing.svg"}, false, 0},
    // Any extension goes to the open dispatch; this one is read as
    // PostScript, which finds no design and says so.
    {"UnknownKindOfFile", {"notes.txt"}, false, 1},
};

class Drop : public FileCommands, public ::testing::WithParamInterface<DropRow> {};

TEST_P(Drop, OpensTheFirstDroppedFile)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    writeFile(path("notes.txt"), "shopping list: vinyl, transfer tape\n");
    auto* target = dynamic_cast<DnDFile*>(gui->getWorkArea()->GetDropTarget());
    ASSERT_NE(target, nullptr) << "the work area takes dropped files";

    wxArrayString names;
    for (const std::string& name : GetParam().files)
        names.Add(name.rfind("fixture:", 0) == 0 ? fixturePath(name.substr(8))
                                                 : wxString::FromUTF8(path(name).string()));
    EXPECT_TRUE(target->OnDropFiles(20, 30, names));
    if (GetParam().opens) {
        EXPECT_EQ(doc.getFileName(), names[0]);
        EXPECT_TRUE(doc.hasPaths());
        EXPECT_EQ(configValue("RecFile1"), names[0]);
        EXPECT_EQ(configValue("RecFile2"), "") << "only the first file is opened";
    } else {
        EXPECT_FALSE(doc.hasPaths());
        EXPECT_EQ(configValue("RecFile1"), "");
    }
    EXPECT_EQ(messages.size(), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(Rows, Drop, ::testing::ValuesIn(kDrops),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Save as --------------------------------------------------------------------------

TEST_F(FileCommands, SaveAsWritesANativeDocumentThatOpensAgain)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    const std::filesystem::path folder = path("jobs");
    std::filesystem::create_directories(folder);
    DialogScript script;
    script.filePath = wxString::FromUTF8((folder / "shop sign.tvpro2").string());

    // Nothing to save: no dialog.
    EXPECT_TRUE(command(gui, ID_SAVE_AS));
    EXPECT_TRUE(script.shown.empty());

    ASSERT_TRUE(doc.openFile(fixturePath("import/svg/layered_drawing.svg"), false));
    const std::size_t paths = doc.getImagePaths().size();
    EXPECT_TRUE(command(gui, ID_SAVE_AS));
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"shop sign.tvpro2"}) << "written whole, nothing left beside it";
    EXPECT_TRUE(messages.empty());

    doc.clearDocument();
    ASSERT_TRUE(doc.openFile(script.filePath, false));
    EXPECT_EQ(doc.getImagePaths().size(), paths);
}

// Ctrl+S over an existing document on a file system that reports the lost
// write only at the close (a network file system, a quota): the close
// failing used to count as saved, and the old document was replaced by a
// damaged one without a word. Now the box says so and why, and the old
// document stays byte for byte.
TEST_F(FileCommands, CtrlSTellsAFailedCloseAndKeepsTheOldDocument)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    doc.setMessageSink(nullptr); // the program's own message box
    const std::filesystem::path folder = path("jobs");
    std::filesystem::create_directories(folder);
    const std::filesystem::path target = folder / "shop sign.tvpro2";
    std::filesystem::copy_file(fixture("document/golden.tvpro2"), target);
    const std::string old = readFile(target);
    ASSERT_TRUE(doc.openFile(fixturePath("import/svg/layered_drawing.svg"), false));

    DialogScript script;
    script.filePath = wxString::FromUTF8(target.string());
    script.answer = [](wxDialog&) { return static_cast<int>(wxID_NONE); };
    // The box is shown for real; once it is up, its OK is pressed with the
    // keyboard (through the X server, as the user would).
    wxDialog* box = nullptr;
    int ticks = 0;
    bool pressed = false;
    wxTimer press;
    press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The toolkit runs the box's own loop, so the window's shown state
        // says nothing; the box is up a moment after it was handed over.
        ++ticks;
        if (ticks == 10)
            box->Raise();
        if (ticks % 40 == 12) { // again after 2 s, should the first press have gone astray
            wxUIActionSimulator hands;
            hands.Char(WXK_RETURN);
            pressed = true;
        }
    });
    script.act = [&](wxDialog& shown) {
        box = &shown;
        press.Start(50);
    };

    tvWorkArea* area = gui->getWorkArea();
    ASSERT_NE(area, nullptr);
    // The keys go where the window system has its focus: the frame must be
    // the active window, not only the work area the toolkit's focus.
    ASSERT_TRUE(giveKeyboardFocus(area)) << "the frame never came to the front";
    trv::testing::failNextFileStep(eFileStep::close, EIO);
    // A fault the save never took is no fault of the next test's.
    struct Disarm {
        ~Disarm() { trv::testing::failNextFileStep(eFileStep::close, 0); }
    } disarm;
    wxUIActionSimulator hands;
    hands.Char('s', wxMOD_CONTROL);
    // The whole command, the box's own loop included, runs inside one of
    // these turns.
    for (int i = 0; i < 1000 && !pressed; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    press.Stop();

    ASSERT_EQ(script.shown.size(), 2u) << "the save dialog, then the message";
    EXPECT_FALSE(script.shown[0].wildcard.empty()) << "the save dialog";
    const wxString told = script.shown[1].message;
    EXPECT_TRUE(told.StartsWith(doc._TR(564))) << told;
    EXPECT_NE(told.Find(script.filePath), wxNOT_FOUND) << told;
    EXPECT_NE(told.Find("Input/output error"), wxNOT_FOUND) << told;
    EXPECT_TRUE(pressed) << "the box's OK";
    EXPECT_TRUE(readFile(target) == old) << "the old document was changed";
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"shop sign.tvpro2"}) << "a temporary file was left";
}

// --- Print and job information ---------------------------------------------------------------

// The preview a preview frame shows (its control bar knows it).
wxPrintPreviewBase* previewOf(wxPreviewFrame& frame)
{
    for (wxWindow* child : frame.GetChildren())
        if (auto* bar = dynamic_cast<wxPreviewControlBar*>(child))
            return bar->GetPrintPreview();
    return nullptr;
}

// The open print-preview frames.
int previewFrames()
{
    int count = 0;
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<wxPreviewFrame*>(w) && !w->IsBeingDeleted())
            ++count;
    return count;
}

TEST_F(FileCommands, PrintOpensThePreviewOnlyWithADesign)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    DialogScript script;
    EXPECT_TRUE(command(gui, ID_PRINT));
    EXPECT_EQ(previewFrames(), 0) << "an empty document prints nothing";

    ASSERT_TRUE(gui->getDocument()->openFile(fixturePath("import/plt/two_pens.plt"), false));
    EXPECT_TRUE(command(gui, ID_PRINT));
    EXPECT_EQ(previewFrames(), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(script.shown.empty());

    // The preview: the frame's size, 100 %, page 1 of the printout's pages,
    // and the main frame still usable beside it.
    wxPreviewFrame* frame = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* p = dynamic_cast<wxPreviewFrame*>(w))
            frame = p;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetSize(), wxSize(1024, wxGetDisplaySize().GetHeight() - 64));
    wxPrintPreviewBase* preview = previewOf(*frame);
    ASSERT_NE(preview, nullptr);
    auto* printout = dynamic_cast<tvPrintout*>(preview->GetPrintout());
    ASSERT_NE(printout, nullptr);
    EXPECT_EQ(preview->GetZoom(), 100);
    EXPECT_EQ(preview->GetCurrentPage(), 1);
    EXPECT_EQ(preview->GetMinPage(), 1);
    EXPECT_EQ(preview->GetMaxPage(), printout->getPageCount());
    EXPECT_TRUE(gui->IsEnabled());
    EXPECT_TRUE(gui->getWorkArea()->IsEnabled());
}

// An open preview counted the pages of the design it was opened for. After
// another design replaced it the preview stayed, still counting the old
// design's pages (a blank "3 / 3") and ready to print the new design with
// them. Every road that replaces the design now closes it; a file that
// does not open leaves the design, and the preview with its count.
struct ReplaceRow {
    const char* name;
    // Replaces the shown design by the file at other (or tries to); the
    // file the design then comes from.
    std::function<wxString(cGui&, const wxString& other)> replace;
    bool replaces;
};

const ReplaceRow kReplaceRoads[] = {
    {"OpenCommand",
     [](cGui& gui, const wxString& other) {
         DialogScript script;
         script.filePath = other;
         wxCommandEvent open(wxEVT_MENU, ID_OPEN);
         gui.ProcessWindowEvent(open);
         return other;
     },
     true},
    {"RecentFile",
     [](cGui& gui, const wxString& other) {
         wxCommandEvent recent(wxEVT_MENU, ID_RECENT_FILE1 + 1); // opened before the shown one
         gui.ProcessWindowEvent(recent);
         return other;
     },
     true},
    {"Drop",
     [](cGui& gui, const wxString& other) {
         auto* target = dynamic_cast<DnDFile*>(gui.getWorkArea()->GetDropTarget());
         wxArrayString names;
         names.Add(other);
         EXPECT_TRUE(target && target->OnDropFiles(20, 30, names));
         return other;
     },
     true},
    {"ImportOfTheNewestDesign",
     [](cGui& gui, const wxString& other) {
         const std::filesystem::path folder =
             std::filesystem::path(gui.getDocument()->getUserDataPath().utf8_string()) / "Import";
         std::filesystem::create_directories(folder);
         std::filesystem::copy_file(other.utf8_string(), folder / "order.plt");
         gui.importTransfer();
         return wxString::FromUTF8((folder / "order.plt").string());
     },
     true},
    {"FileThatDoesNotOpen",
     [](cGui& gui, const wxString& other) {
         const wxString broken = wxFileName(other).GetPathWithSep() + "broken.svg";
         std::ofstream(broken.utf8_string()) << "<svg><text>no shape</text></svg>";
         gui.getDocument()->openFile(broken, true);
         return gui.getDocument()->getFileName();
     },
     false},
};

// Tiles of 20 mm: the fixtures' drawings span several, and the sheet has
// pages of tiles after its first.
const char* const kTwentyMmTiles = "<SegmSizeX>20</SegmSizeX><SegmSizeY>20</SegmSizeY><TileOverlapX>0</TileOverlapX>"
                                   "<TileOverlapY>0</TileOverlapY><UseMountingFrame>0</UseMountingFrame>"
                                   "<MaxWeedFrameDistance>0</MaxWeedFrameDistance>";

// The print command run again opens a preview whose page count is its
// printout's.
void expectPrintAgainCountsItsPrintout(cGui& gui)
{
    wxCommandEvent print(wxEVT_MENU, ID_PRINT);
    EXPECT_TRUE(gui.ProcessWindowEvent(print));
    wxFrame* again = gui.getPrintPreview();
    ASSERT_NE(again, nullptr);
    wxPrintPreviewBase* now = previewOf(*dynamic_cast<wxPreviewFrame*>(again));
    ASSERT_NE(now, nullptr);
    auto* printout = dynamic_cast<tvPrintout*>(now->GetPrintout());
    ASSERT_NE(printout, nullptr);
    EXPECT_EQ(now->GetMaxPage(), printout->getPageCount());
}

class PreviewOfAReplacedDesign : public FileCommands, public ::testing::WithParamInterface<ReplaceRow> {};

TEST_P(PreviewOfAReplacedDesign, ClosesWithTheDesignItCounted)
{
    writeConfigKeys(kTwentyMmTiles);
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    const std::filesystem::path other = path("other.plt");
    std::filesystem::copy_file(fixture("import/plt/two_pens.plt"), other);
    const wxString otherName = wxString::FromUTF8(other.string());
    ASSERT_TRUE(doc.openFile(otherName, false));
    const wxString shown = fixturePath("import/svg/layered_drawing.svg");
    ASSERT_TRUE(doc.openFile(shown, false));
    EXPECT_TRUE(command(gui, ID_PRINT));
    wxFrame* frame = gui->getPrintPreview();
    ASSERT_NE(frame, nullptr);
    wxPrintPreviewBase* preview = previewOf(*dynamic_cast<wxPreviewFrame*>(frame));
    ASSERT_NE(preview, nullptr);
    for (int i = 0; i < 50; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    const int pages = preview->GetMaxPage();
    ASSERT_GT(pages, 1) << "the design spans several tiles: " << doc.getCurrentLayer()->getTiles()->getTileCount();
    messages.clear();

    const wxString source = GetParam().replace(*gui, otherName);
    wxTheApp->ProcessIdle(); // a closed frame goes here
    EXPECT_EQ(doc.getFileName(), GetParam().replaces ? source : shown);
    if (GetParam().replaces) {
        EXPECT_EQ(gui->getPrintPreview(), nullptr);
        EXPECT_EQ(previewFrames(), 0) << "the preview still counts the pages of the design that has gone";
        EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
        ASSERT_EQ(gui->getPrintPreview(), frame);
        EXPECT_EQ(previewFrames(), 1);
        EXPECT_EQ(preview->GetMaxPage(), pages);
    }
    // Printed again, the preview counts the design now shown.
    expectPrintAgainCountsItsPrintout(*gui);
}

INSTANTIATE_TEST_SUITE_P(Roads, PreviewOfAReplacedDesign, ::testing::ValuesIn(kReplaceRoads),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The print preview and the tiles it counted ------------------------------------------------

// The screen point of an image point of the work area.
wxPoint screenOf(tvWorkArea& area, double x, double y)
{
    long vx = 0;
    long vy = 0;
    area.modelToScreen(tvPoint(x, y), vx, vy);
    return area.ClientToScreen(wxPoint(static_cast<int>(vx), area.GetClientSize().GetHeight() - 1 - static_cast<int>(vy)));
}

// The window holds the keys, and the frame the display's input focus (the
// preview, shown last, had it).
bool focusOn(cGui& gui, wxWindow& window)
{
    gui.Raise();
    window.SetFocus();
    for (int i = 0; i < 300 && !(wxWindow::FindFocus() == &window && gui.IsActive()); ++i)
        settle(10);
    return wxWindow::FindFocus() == &window && gui.IsActive();
}

struct TileRoad {
    const char* name;
    // What the user does, with hands on the display; false when the
    // hands did not get there.
    std::function<bool(cGui&)> act;
    bool changesTiles;
    friend void PrintTo(const TileRoad& road, std::ostream* out) { *out << road.name; }
};

const TileRoad kTileRoads[] = {
    {"NothingChanges", [](cGui&) { return true; }, false},
    {"TileSizeTypedIntoThePanel",
     [](cGui& gui) {
         auto* field = dynamic_cast<wxTextCtrl*>(gui.FindWindow(ID_TILE_FIELD_X));
         if (!field || !focusOn(gui, *field) || !typeInto(*field, "15"))
             return false;
         wxUIActionSimulator().Char(WXK_RETURN);
         settle();
         return true;
     },
     true},
    {"TilingDialogOfKey9",
     [](cGui& gui) {
         DialogScript script;
         bool clicked = false;
         script.act = [&](wxDialog& dialog) {
             dialogs::writeLength(*gui.getDocument(), dialogs::dlg_tile::ID_TILE_X, 15.0);
             wxWindow* ok = dialog.FindWindow(wxID_OK);
             clicked = ok && clickOn(*ok);
             if (dialog.IsModal()) // the click did not reach the button
                 dialog.EndModal(wxID_CANCEL);
         };
         if (!focusOn(gui, *gui.getWorkArea()))
             return false;
         wxUIActionSimulator().Char('9');
         for (int i = 0; i < 300 && !clicked; ++i)
             settle(10);
         return clicked;
     },
     true},
    {"TileSwitchedOffByAClick",
     [](cGui& gui) {
         gui.activateTool(1506); // the tile on/off tool
         const tvRange image = gui.getDocument()->getImageRange();
         if (!clickAtScreen(screenOf(*gui.getWorkArea(), image.min.x + 1.0, image.min.y + 1.0)))
             return false;
         settle();
         return true;
     },
     true},
    {"FreeTileDrawn",
     [](cGui& gui) {
         gui.activateTool(1481); // the tiling group
         gui.getGroupBar()->ToggleTool(ID_GROUP_BAR_FIRST + 6, true);
         gui.activateGroupBarTool(6);
         tvWorkArea& area = *gui.getWorkArea();
         wxUIActionSimulator hands;
         const tvRange image = gui.getDocument()->getImageRange();
         const auto at = [&](double fx, double fy) {
             return screenOf(area, image.min.x + fx * (image.max.x - image.min.x),
                             image.min.y + fy * (image.max.y - image.min.y));
         };
         if (!pointAt(at(0.1, 0.1)))
             return false;
         hands.MouseDown();
         settle();
         const bool moved = pointAt(at(0.3, 0.3)) && pointAt(at(0.6, 0.5));
         hands.MouseUp();
         settle();
         return moved;
     },
     true},
};

class PreviewOfChangedTiles : public FileCommands, public ::testing::WithParamInterface<TileRoad> {};

// The modeless preview kept the page count of the tiles it was opened with
// while the tile grid, the switched tiles or the free tiles changed under
// it: the count it showed was no longer the printout's. Whatever road
// changes them, the preview now closes, as it does for a replaced design;
// printed again, it counts the tiles as they are.
TEST_P(PreviewOfChangedTiles, ClosesWhenTheTilesItCountedChange)
{
    writeConfigKeys(kTwentyMmTiles);
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    gui->SetSize(0, 0, 900, 700);
    cTrelvic& doc = *gui->getDocument();
    ASSERT_TRUE(doc.openFile(fixturePath("import/svg/layered_drawing.svg"), false));
    gui->getWorkArea()->zoomToFit();
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(command(gui, ID_PRINT));
    wxFrame* frame = gui->getPrintPreview();
    ASSERT_NE(frame, nullptr);
    // Beside the frame, so that the hands reach the frame's controls.
    frame->SetSize(920, 0, 600, 600);
    wxPrintPreviewBase* preview = previewOf(*dynamic_cast<wxPreviewFrame*>(frame));
    ASSERT_NE(preview, nullptr);
    settle(250);
    ASSERT_GT(preview->GetMaxPage(), 1) << "the design spans several tiles";
    // Drawing a tile page turns the tiles for output and back: no change.
    ASSERT_TRUE(preview->SetCurrentPage(2));
    settle();
    ASSERT_EQ(gui->getPrintPreview(), frame) << "the preview closed without a change";
    messages.clear();

    ASSERT_TRUE(GetParam().act(*gui)) << "the hands did not get there";
    wxTheApp->ProcessIdle();
    if (!GetParam().changesTiles) {
        EXPECT_EQ(gui->getPrintPreview(), frame);
        EXPECT_EQ(previewFrames(), 1);
        return;
    }
    EXPECT_EQ(gui->getPrintPreview(), nullptr);
    EXPECT_EQ(previewFrames(), 0) << "the preview still counts the tiles that were";
    EXPECT_TRUE(messages.empty()) << messages.front();
    expectPrintAgainCountsItsPrintout(*gui);
}

INSTANTIATE_TEST_SUITE_P(Roads, PreviewOfChangedTiles, ::testing::ValuesIn(kTileRoads),
                         [](const auto& info) { return std::string(info.param.name); });

struct JobInfoRow {
    const char* name;
    int button;
    bool design;
    bool saved;
    bool prints; // the print command runs (and opens the preview)
};

const JobInfoRow kJobInfo[] = {
    {"OkSavesWithoutPrinting", wxID_OK, true, true, false},
    {"PrinterButtonSavesAndPrints", dialogs::dlg_jobinfo::ID_PRINT, true, true, true},
    {"PrinterButtonOnAnEmptyDocumentPrintsNothing", dialogs::dlg_jobinfo::ID_PRINT, false, true, false},
    {"CancelKeepsTheTexts", wxID_CANCEL, true, false, false},
};

class JobInfo : public FileCommands, public ::testing::WithParamInterface<JobInfoRow> {};

TEST_P(JobInfo, EditsTheDocumentsTexts)
{
    const JobInfoRow& row = GetParam();
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    if (row.design) {
        ASSERT_TRUE(doc.openFile(fixturePath("import/plt/two_pens.plt"), false));
    }
    doc.getJobInfo().misc = "rush job";

    wxString shownDate;
    wxString shownMisc;
    DialogScript script;
    script.act = [&](wxDialog& dialog) {
        auto field = [&](int id) { return dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id)); };
        if (!field(2901) || !field(2902) || !field(2907) || !dialog.FindWindow(row.button)) {
            ADD_FAILURE() << "the dialog lacks its fields or the button";
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        shownDate = field(2901)->GetValue();
        shownMisc = field(2907)->GetValue();
        field(2902)->SetValue("Corner Bakery");
        wxCommandEvent click(wxEVT_BUTTON, row.button);
        click.SetEventObject(dialog.FindWindow(row.button));
        dialog.ProcessWindowEvent(click);
    };
    EXPECT_TRUE(command(gui, ID_JOB_INFO));

    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].className, "dlg_jobinfo");
    EXPECT_EQ(script.shown[0].title, "E277");
    EXPECT_EQ(script.shown[0].parent, gui);
    EXPECT_FALSE(shownDate.empty()) << "an empty date shows the current date and time";
    EXPECT_EQ(shownMisc, "rush job");
    const cTrelvic::JobInfo& info = doc.getJobInfo();
    EXPECT_EQ(info.customerName, row.saved ? "Corner Bakery" : "");
    // The date shown for an empty field is stored only once the user edits it.
    EXPECT_EQ(info.date, wxString());
    EXPECT_EQ(info.misc, "rush job");
    EXPECT_EQ(previewFrames(), row.prints ? 1 : 0);
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, JobInfo, ::testing::ValuesIn(kJobInfo),
                         [](const auto& info) { return std::string(info.param.name); });

// A page for the preview frame; the design's printout comes with printing.
class OnePage : public wxPrintout {
public:
    OnePage() : wxPrintout("one page") {}
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *maxPage = *from = *to = 1;
    }
    bool OnPrintPage(int) override { return GetDC() != nullptr; }
};

TEST_F(FileCommands, PrintPreviewFloatsOnTheFrameAtItsSize)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->getDocument()->openFile(fixturePath("import/plt/two_pens.plt"), false));
    gui->Show();
    wxTheApp->ProcessIdle();

    const bool shown = gui->showPrintPreview(new OnePage, new OnePage);
    wxPreviewFrame* preview = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* p = dynamic_cast<wxPreviewFrame*>(w))
            preview = p;
    if (!shown) {
        // A toolkit that cannot preview without a printer: told, no frame.
        EXPECT_EQ(preview, nullptr);
        EXPECT_EQ(messages, std::vector<wxString>{"E656"});
        GTEST_SKIP() << "no print preview on this system";
    }
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetParent(), gui);
    EXPECT_EQ(preview->GetTitle(), "E299");
    EXPECT_TRUE(preview->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_TRUE(preview->IsShown());
    EXPECT_EQ(preview->GetSize().GetWidth(), 1024);
    EXPECT_EQ(preview->GetSize().GetHeight(), wxGetDisplaySize().GetHeight() - 64);
    EXPECT_TRUE(messages.empty());

    // The preview is modeless and goes with the frame.
    cTrelvic& doc = *gui->getDocument();
    EXPECT_TRUE(gui->Close());
    wxTheApp->ProcessIdle();
    EXPECT_EQ(doc.getGui(), nullptr);
    EXPECT_TRUE(std::none_of(wxTopLevelWindows.begin(), wxTopLevelWindows.end(),
                             [](wxWindow* w) { return dynamic_cast<wxPreviewFrame*>(w) != nullptr; }));
    doc.shutdown();
}

// --- Quit ------------------------------------------------------------------------------------

class Quit : public FileCommands, public ::testing::WithParamInterface<const char*> {
protected:
    static void quitBy(cGui* gui, const std::string& way)
    {
        if (way == "CloseBox") {
            gui->Close();
        } else if (way == "EndOfSession" || way == "QueryEndOfSession") {
            wxCloseEvent event(way == "EndOfSession" ? wxEVT_END_SESSION : wxEVT_QUERY_END_SESSION, gui->GetId());
            event.SetEventObject(gui);
            gui->ProcessWindowEvent(event);
        } else {
            command(gui, way == "Menu" ? int(ID_QUIT) : int(wxID_EXIT));
        }
    }
};

TEST_P(Quit, EndsTheFrameAndWritesTheConfigurationWhole)
{
    writeConfigKeys("<RecFile1>/jobs/a.eps</RecFile1><Manufacturer>Roland</Manufacturer>"
                    "<ViewUpward>1</ViewUpward>");
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    // An unsaved design: quitting never asks about it.
    ASSERT_TRUE(doc.openFile(fixturePath("import/svg/layered_drawing.svg"), false));
    gui->Show();
    gui->SetSize(wxRect(70, 60, 1000, 700));
    wxTheApp->ProcessIdle();
    const wxRect rect = gui->GetRect();
    const std::set<std::string> before = filesIn(userDir());
    messages.clear(); // this config.xml has no segment size: the grid was refused

    DialogScript script;
    quitBy(gui, GetParam());
    wxTheApp->ProcessIdle(); // the toolkit deletes the frame here
    EXPECT_EQ(doc.getGui(), nullptr);
    EXPECT_TRUE(script.shown.empty());
    EXPECT_TRUE(messages.empty()) << messages.front();

    auto checkConfig = [&](const char* when) {
        SCOPED_TRACE(when);
        wxXmlDocument file;
        ASSERT_TRUE(file.Load(wxString::FromUTF8(configPath().string())));
        ASSERT_EQ(file.GetRoot()->GetName(), "Config");
        const std::pair<const char*, wxString> keys[] = {
            {"XPos", wxString::Format("%d", rect.x)},
            {"YPos", wxString::Format("%d", rect.y)},
            {"XSize", wxString::Format("%d", rect.width)},
            {"YSize", wxString::Format("%d", rect.height)},
            {"ViewUpward", "1"},
            {"showTileOverlap", "1"},
            {"showInlineHelp", "1"},
            {"RecFile1", fixturePath("import/svg/layered_drawing.svg")},
            {"RecFile2", "/jobs/a.eps"},
            {"Manufacturer", "Roland"},
        };
        for (const auto& [key, value] : keys)
            EXPECT_EQ(configValue(key), value) << key;
        EXPECT_EQ(filesIn(userDir()), before) << "no temporary or kept-aside file";
    };
    checkConfig("after the frame");
    // The application's exit handling then saves the document's part.
    doc.shutdown();
    checkConfig("after the document");
}

INSTANTIATE_TEST_SUITE_P(Ways, Quit,
                         ::testing::Values("Menu", "ApplicationMenu", "CloseBox", "EndOfSession",
                                           "QueryEndOfSession"));

// --- What the cutting job and the document ask of the frame -------------------------------------

TEST_F(FileCommands, JobPreviewIsADecodablePictureOfTheDesign)
{
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    ASSERT_TRUE(doc.openFile(fixturePath("import/svg/layered_drawing.svg"), false));
    gui->Show();
    wxTheApp->ProcessIdle();

    // Through the document, as the spooler hand-off of a cut job asks.
    const std::vector<unsigned char> png = doc.renderJobPreviewPng(320, 256);
    ASSERT_GT(png.size(), 8u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
    wxMemoryInputStream in(png.data(), png.size());
    wxImage picture(in, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(picture.GetSize(), wxSize(320, 256));
    // The design is drawn over the background: more than one colour.
    std::set<unsigned long> colours;
    const unsigned char* rgb = picture.GetData();
    for (int i = 0; i < 320 * 256 && colours.size() < 3; ++i)
        colours.insert((rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2]);
    EXPECT_GE(colours.size(), 2u);
}

struct RefusalRow {
    const char* name;
    GridRefusal why;
    const char* text;
};

const RefusalRow kRefusals[] = {
    {"TooManyTiles", GridRefusal::TooManyTiles, "E551"},
    {"SegmentTooSmall", GridRefusal::SegmentTooSmall, "E552"},
    {"NegativeOverlap", GridRefusal::NegativeOverlap, "E1207"},
};

class TileRefusal : public FileCommands, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(TileRefusal, IsToldOncePerRefusal)
{
    addEnglishTexts(1207);
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    ASSERT_TRUE(doc.openFile(fixturePath("import/svg/layered_drawing.svg"), false));
    cTiles* tiles = doc.getCurrentLayer()->getTiles();
    ASSERT_NE(tiles, nullptr);
    messages.clear();

    tiles->refuseGrid(doc.getImageRange(), GetParam().why);
    gui->refreshTilePanel();
    gui->refreshTilePanel();
    EXPECT_EQ(messages, std::vector<wxString>{GetParam().text});

    // Refused again by the next measuring of the design: not told again.
    tiles->refuseGrid(doc.getImageRange(), GetParam().why);
    gui->refreshPanels();
    EXPECT_EQ(messages.size(), 1u);

    // Refused again after a grid was laid out: told again.
    doc.updateImageRange(true);
    ASSERT_FALSE(tiles->isGridRefused());
    gui->refreshTilePanel();
    tiles->refuseGrid(doc.getImageRange(), GetParam().why);
    gui->refreshTilePanel();
    EXPECT_EQ(messages, (std::vector<wxString>{GetParam().text, GetParam().text}));
}

INSTANTIATE_TEST_SUITE_P(Reasons, TileRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, DesignThatNeedsTooManyTilesIsToldWhenOpened)
{
    // 80 x 40 mm in segments of 1.5 mm without margins: 54 x 27 tiles.
    writeConfigKeys("<SegmSizeX>1.5</SegmSizeX><SegmSizeY>1.5</SegmSizeY><TileOverlapX>0</TileOverlapX>"
                    "<TileOverlapY>0</TileOverlapY><UseMountingFrame>0</UseMountingFrame>"
                    "<MaxWeedFrameDistance>0</MaxWeedFrameDistance>");
    cGui* gui = start();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    ASSERT_TRUE(doc.openFile(fixturePath("import/svg/layered_drawing.svg"), false));
    ASSERT_TRUE(doc.getCurrentLayer()->getTiles()->isGridRefused());
    EXPECT_EQ(messages, std::vector<wxString>{"E551"});
    // The grid is laid out anew whenever the design is measured again.
    doc.updateImageRange(true);
    gui->refreshTilePanel();
    EXPECT_EQ(messages.size(), 1u) << "told once";
}

} // namespace
} // namespace trv::test
