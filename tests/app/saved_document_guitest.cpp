// A document saved through the frame's Save As and opened again through
// its Open cuts what it cut before, whatever the preferences for designs
// from other programs say; and the save dialogs give a name typed without
// an extension the one their filter names, so that Open finds the file.
// Cuts go to plot files through the staged plain HP-GL driver.

#include "tests/app/frame_fixture.h"

#include "device/com.h"
#include "device/driver.h"
#include "document/document_driver_owner.h"
#include "device/driver_plugin_base_list.h"
#include "document/plot_file_dialog.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "dlg/dlg_plotter.h"
#include "dlg/dlg_setpathattributes.h"
#include "import/design_readers_impl.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "tests/app/dialog_script.h"
#include "tests/document/design_shapes.h"
#include "tests/dlg/user_input.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>

namespace trv::test {
namespace {

class SavedDocument : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Texts "E<n>" up to the frame's numbers, and the question about
        // replacing a file.
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml",
                           languageFile("English", "en_GB en_US", "E", 1202, "<t id=\"1203\">E1203 %s</t>"))
                      .add("languages/German.xml",
                           languageFile("German", "de_DE de_AT", "D", 1202, "<t id=\"1203\">D1203 %s</t>"));
        useStagedDrivers();
        // Where the toolkit's file chooser keeps its recent files.
        std::filesystem::create_directories(dir() / "home" / ".local" / "share");
        writeConfigKeys("<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                        "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY><SegmSizeX>25000</SegmSizeX>"
                        "<SegmSizeY>600</SegmSizeY><ShowFeedDialog>0</ShowFeedDialog>"
                        "<WaitUntilFinished>0</WaitUntilFinished><UseEndPosition>0</UseEndPosition>"
                        "<DeviceType>10</DeviceType><ImportFlag>0</ImportFlag><UseLockedScale>0</UseLockedScale>"
                        "<UseSoftwareForceSpeed>1</UseSoftwareForceSpeed>");
        // (Force and speed sent with every cut, so the rows compare them.)
    }
    void TearDown() override
    {
        Com::setDefaultPlotFileChooser(nullptr);
        FrameTest::TearDown();
    }

    static bool command(cGui* gui, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(gui);
        return gui->ProcessWindowEvent(event);
    }

    // The frame's quick cut into the named plot file; its bytes.
    std::string quickCut(cGui* gui, const std::string& name)
    {
        FixedPlotFile chooser;
        chooser.path = wxPath(name);
        Com::setDefaultPlotFileChooser(&chooser);
        gui->cutDesign(false, true);
        Com::setDefaultPlotFileChooser(nullptr);
        return readFile(path(name));
    }
};

// --- What a saved document keeps ------------------------------------------------------

// A 60 x 20 mm rectangle and a 10 mm square inside it, as an import leaves
// them; each row then gives the design what it is about.
struct KeptRow {
    const char* name;
    std::function<void(cTrelvic&)> make;
};

cPath& outline(cTrelvic& doc)
{
    return doc.getImagePaths().front();
}

const KeptRow kKept[] = {
    // Used to come back with the dashed bit and no lengths: cut whole.
    {"DashLengths", [](cTrelvic& doc) { outline(doc).setDashed(2.0, 5.0); }},
    {"ToolForceAndSpeed",
     [](cTrelvic& doc) {
         pathAttribute& a = outline(doc).getAttributes();
         a.setNumLaps(2);
         a.setPen(2);
         a.setForce(120);
         a.setSpeed(30);
         a.setUpSpeed(45);
     }},
    {"EngravingAndPounce",
     [](cTrelvic& doc) {
         pathAttribute& a = outline(doc).getAttributes();
         a.setNumLaps(1);
         a.setUseEngraving(1);
         a.setEngravingAfterDownTime(7);
         a.setEngravingBeforeUpTime(9);
         a.setPounceDown(3.0);
         a.setPounceUp(1.5);
     }},
    // A cut-off line's attributes hold its pen, force and speed, and no
    // laps. Used to come back without any: cut at the job's force and
    // speed.
    {"CutOffLineWithoutLaps",
     [](cTrelvic& doc) {
         doc.getImagePaths().emplace_back();
         cPath& line = doc.getImagePaths().back();
         line.moveTo(80, 0);
         line.lineTo(80, 20);
         line.setStroke(outline(doc).getStroke());
         line.setFill(outline(doc).getFill());
         line.calculateRange();
         line.setStatus(outline(doc).getStatus() | PathCutOff);
         pathAttribute& a = line.getAttributes();
         a.setPen(3);
         a.setForce(90);
         a.setSpeed(20);
         doc.updateImageRange(true);
     }},
    // Used to open mirrored back with "Mirror" among the import actions.
    {"Mirrored", [](cTrelvic& doc) { doc.toggleMirror(); }},
    // Used to be turned once more, its weed line gone, with "Rotate by 90°".
    {"TurnedWithWeedLine",
     [](cTrelvic& doc) {
         doc.rotateDesign90();
         doc.getWeedlines()->getPaths().emplace_back();
         cPath& line = doc.getWeedlines()->getPaths().back();
         line.moveTo(30, -5);
         line.lineTo(30, 25);
         line.setStatus(PathActive | PathAuxiliary);
         line.calculateRange();
     }},
    // Used to come back with the stretch on the other axis.
    {"StretchedAndTurned",
     [](cTrelvic& doc) {
         doc.setScaleFactor(tvPoint(200.0, 50.0));
         doc.applyScaleFactor();
         doc.rotateDesign90();
     }},
    {"StretchedAndTurnedThreeQuarters",
     [](cTrelvic& doc) {
         doc.setScaleFactor(tvPoint(150.0, 40.0));
         doc.applyScaleFactor();
         for (int i = 0; i < 3; ++i)
             doc.rotateDesign90();
     }},
    {"RegistrationMarks",
     [](cTrelvic& doc) {
         for (double x : {-10.0, 70.0}) {
             doc.getSelection()->getRegmarks().emplace_back();
             cPath& mark = doc.getSelection()->getRegmarks().back();
             mark.moveTo(x, -10);
             mark.lineTo(x + 5, -10);
             mark.lineTo(x + 5, -5);
             mark.lineTo(x, -5);
             mark.lineTo(x, -10);
             mark.setStatus(PathUserRegmark);
             mark.calculateRange();
         }
         doc.getCurrentLayer()->setRegmark(UInt256(3));
         doc.updateImageRange(true);
     }},
    // Tiles as the user edits them, borders at a third of a millimetre.
    {"TilesSplitAndSwitchedOff",
     [](cTrelvic& doc) {
         cTiles& tiles = *doc.getCurrentLayer()->getTiles();
         const tvRange first = tiles.getTileRanges()[0];
         ASSERT_TRUE(tiles.splitTile(0, first.min.x + 100.0 / 3.0));
         ASSERT_TRUE(tiles.splitRow(0, first.min.y + 20.0 / 3.0));
         tiles.getTileStates()[1] |= TileSelected;
     }},
    // Borders on the edges of the inner square, of a design scaled to a
    // third: numbers six decimals do not hold. Written with six, the
    // borders came back beside the edges, and the reopened design was cut
    // with pen-ups across them.
    {"TilesOnOutlinesOfAThirdScale",
     [](cTrelvic& doc) {
         doc.setScaleFactor(tvPoint(100.0 / 3.0, 100.0 / 3.0));
         doc.applyScaleFactor();
         cTiles& tiles = *doc.getCurrentLayer()->getTiles();
         const tvPoint corner = doc.transformPoint(tvPoint(25, 5));
         ASSERT_TRUE(tiles.splitTile(0, corner.x));
         ASSERT_TRUE(tiles.splitRow(0, corner.y));
     }},
    {"FreeTiles",
     [](cTrelvic& doc) {
         cTiles& tiles = *doc.getCurrentLayer()->getTiles();
         const tvRange first = tiles.getTileRanges()[0];
         const double third = 1.0 / 3.0;
         const double x = first.min.x + 100.0 * third;
         tiles.getFreeTiles().push_back(tvRange(tvPoint(first.min.x - third, first.min.y - third),
                                                tvPoint(x, first.max.y + third)));
         tiles.getFreeTiles().push_back(tvRange(tvPoint(x, first.min.y + 20.0 * third),
                                                tvPoint(first.max.x + third, first.max.y + third)));
     }},
    // A drawing from another program, opened turned and mirrored by the
    // import actions: coordinates of single precision. Written with six
    // decimals, they moved by less than a millionth of a millimetre, enough
    // to cut symmetric closed paths from another start point, run
    // backwards, after the save and open.
    {"ImportedTurnedAndMirrored",
     [](cTrelvic& doc) {
         doc.clearDocument();
         doc.setImportFlag(IMPORT_ROTATE_90 | IMPORT_MIRROR);
         ASSERT_TRUE(doc.openFile(wxString::FromUTF8(fixture("import/svg/layered_drawing.svg").string()), false));
         doc.setImportFlag(0);
     }},
};

class KeptBySaveAndOpen : public SavedDocument, public ::testing::WithParamInterface<KeptRow> {};

TEST_P(KeptBySaveAndOpen, CutsTheSameBytesWhateverThePreferencesForImports)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    gui->Show();
    cTrelvic& doc = *gui->getDocument();
    doc.setDesignReaders(makeDesignReaders());
    addRectangle(doc, 0, 0, 60, 20);
    addRectangle(doc, 25, 5, 35, 15);
    finishImportedDesign(doc);
    GetParam().make(doc);
    const std::string before = quickCut(gui, "before.plt");
    ASSERT_NE(before.find("PD"), std::string::npos) << before;
    const tvPoint size = doc.getImageSize();
    const double rotation = doc.getCurrentLayer()->getRotation();
    const bool mirrored = doc.getCurrentLayer()->getMirror();
    const std::size_t weedLines = doc.getWeedlines()->getPaths().size();
    const long tiles = doc.getCurrentLayer()->getTiles()->getTileCount();
    const double dashDown = outline(doc).getDashedDownLength();
    const double dashUp = outline(doc).getDashedUpLength();

    DialogScript script;
    script.filePath = wxPath("sign.tvpro2");
    EXPECT_TRUE(command(gui, ID_SAVE_AS));
    // Every action for designs from other programs, and a locked scale.
    doc.setImportFlag(IMPORT_ROTATE_90 | IMPORT_MIRROR);
    doc.setUseLockedScale(true);
    doc.setScaleFactor(tvPoint(300.0, 300.0));
    doc.clearDocument();
    EXPECT_TRUE(command(gui, ID_OPEN));
    ASSERT_EQ(script.shown.size(), 2u) << "the save and the open dialog";
    ASSERT_TRUE(doc.hasPaths());

    EXPECT_NEAR(doc.getImageSize().x, size.x, 1e-6);
    EXPECT_NEAR(doc.getImageSize().y, size.y, 1e-6);
    EXPECT_EQ(doc.getCurrentLayer()->getRotation(), rotation);
    EXPECT_EQ(doc.getCurrentLayer()->getMirror(), mirrored);
    EXPECT_EQ(doc.getWeedlines()->getPaths().size(), weedLines);
    EXPECT_EQ(doc.getCurrentLayer()->getTiles()->getTileCount(), tiles);
    EXPECT_EQ(outline(doc).getDashedDownLength(), dashDown);
    EXPECT_EQ(outline(doc).getDashedUpLength(), dashUp);
    EXPECT_EQ(quickCut(gui, "after.plt"), before);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(Rows, KeptBySaveAndOpen, ::testing::ValuesIn(kKept),
                         [](const auto& info) { return std::string(info.param.name); });

// Lets the toolkit run until done holds (at most 3 s).
bool waitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 300 && !done(); ++i)
        settle(10);
    return done();
}

// Mended: the cutter's plug-in name was looked up once per document, so
// that after a change of cutter in the same session a save wrote none of the
// new plug-in's attribute sets: the perforation given to the paths was gone
// once the document was opened again. The cutter is changed in the cutter
// setup, the perforation switched on in the path attributes dialog's
// Roland page with the mouse, and the document saved and opened.
TEST_F(SavedDocument, AChangeOfCutterKeepsTheNewPluginsSetsThroughSaveAndOpen)
{
    const auto drivers = dir() / "prefix" / "lib" / "Trelvic2" / "drivers";
    std::filesystem::create_directories(drivers);
    std::filesystem::copy_file(stageDir() / "lib" / "Trelvic2" / "drivers" / "roland_cutter.so",
                               drivers / "roland_cutter.so");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    gui->Show();
    cTrelvic& doc = *gui->getDocument();
    doc.setDesignReaders(makeDesignReaders());
    ASSERT_FALSE(doc.getDriverPlugins().empty()) << "the Roland plug-in did not load";
    // The cutter's plug-in name as the application looks it up.
    doc.setDriverLookup([&doc](const wxString& manufacturer, const wxString& model) {
        cDocumentDriverOwner owner(&doc);
        cDriver driver(&owner);
        driver.loadDriver(manufacturer, model);
        return cTrelvic::DriverNames{driver.getPluginDriver(), driver.getSpecial()};
    });
    addRectangle(doc, 0, 0, 60, 20);
    addRectangle(doc, 25, 5, 35, 15);
    finishImportedDesign(doc);

    DialogScript script;
    script.filePath = wxPath("generic.tvpro2");
    EXPECT_TRUE(command(gui, ID_SAVE_AS)); // saved for the generic cutter, which has no plug-in

    constexpr int kRolandPerforation = 7011; // the Roland page's perforation switch
    script.act = [&](wxDialog& d) {
        if (auto* setup = dynamic_cast<dialogs::dlg_plotter*>(&d)) {
            for (const auto& [id, text] : {std::pair{dialogs::dlg_plotter::ID_MANUFACTURER, "Roland"},
                                           std::pair{dialogs::dlg_plotter::ID_MODEL, "GX-24"}}) {
                auto* choice = dynamic_cast<wxChoice*>(setup->FindWindow(id));
                ASSERT_NE(choice, nullptr);
                const int index = choice->FindString(text, true);
                ASSERT_NE(index, wxNOT_FOUND) << text;
                choice->SetSelection(index);
                wxCommandEvent event(wxEVT_CHOICE, id);
                event.SetEventObject(choice);
                event.SetInt(index);
                event.SetString(text);
                choice->ProcessWindowEvent(event);
            }
            wxCommandEvent ok(wxEVT_BUTTON, dialogs::dlg_plotter::ID_OK);
            ok.SetEventObject(setup->FindWindow(dialogs::dlg_plotter::ID_OK));
            setup->ProcessWindowEvent(ok);
            return;
        }
        ASSERT_NE(dynamic_cast<dialogs::dlg_setpathattributes*>(&d), nullptr) << d.GetClassInfo()->GetClassName();
        wxWindow* perforation = d.FindWindow(kRolandPerforation);
        if (!perforation)
            d.EndModal(wxID_CANCEL);
        ASSERT_NE(perforation, nullptr) << "no Roland page";
        for (wxWindow* w = perforation; w && w != &d; w = w->GetParent())
            if (auto* book = dynamic_cast<wxBookCtrlBase*>(w->GetParent()))
                book->SetSelection(book->FindPage(w));
        d.Raise();
        settle();
        ASSERT_TRUE(clickOn(*perforation));
        ASSERT_TRUE(waitUntil([&] { return dynamic_cast<wxCheckBox*>(perforation)->GetValue(); }));
        ASSERT_TRUE(clickOn(*d.FindWindow(wxID_OK)));
        ASSERT_TRUE(waitUntil([&] { return !d.IsModal(); }));
    };
    EXPECT_TRUE(command(gui, ID_SELECT_CUTTER));
    doc.selectAll(true);
    gui->activateTool(1532); // the object tools' path attributes
    doc.selectAll(false);
    int perforated = 0;
    for (const cPath& p : doc.getImagePaths())
        perforated += p.isStatus(PathPerforated) ? 1 : 0;
    ASSERT_EQ(perforated, 2) << "the perforation was not taken";
    const std::string before = quickCut(gui, "before.plt");

    script.filePath = wxPath("roland.tvpro2");
    EXPECT_TRUE(command(gui, ID_SAVE_AS));
    EXPECT_NE(readFile(path("roland.tvpro2")).find("DriverAttributes"), std::string::npos)
        << "the sets were not written";
    doc.clearDocument();
    EXPECT_TRUE(command(gui, ID_OPEN));
    ASSERT_TRUE(doc.hasPaths());
    perforated = 0;
    for (const cPath& p : doc.getImagePaths())
        perforated += p.isStatus(PathPerforated) ? 1 : 0;
    EXPECT_EQ(perforated, 2);
    EXPECT_EQ(quickCut(gui, "after.plt"), before);
}

// A design opened with the import actions "Rotate by 90°" and Mirror, saved
// and opened again: its frame used to be measured through the stored
// layer's mirror, about the stored range, and came back 320 mm away.
TEST_F(SavedDocument, ATurnedAndMirroredImportKeepsItsFrame)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    doc.setDesignReaders(makeDesignReaders());
    doc.setImportFlag(IMPORT_ROTATE_90 | IMPORT_MIRROR);
    ASSERT_TRUE(doc.openFile(wxString::FromUTF8(fixture("import/svg/layered_drawing.svg").string()), false));
    ASSERT_TRUE(doc.getCurrentLayer()->getMirror());
    const tvRange frame = doc.getFrameRange();
    const tvRange unturned = doc.getImportFrameRange();

    DialogScript script;
    script.filePath = wxPath("sign.tvpro2");
    EXPECT_TRUE(command(gui, ID_SAVE_AS));
    doc.clearDocument();
    EXPECT_TRUE(command(gui, ID_OPEN));
    ASSERT_TRUE(doc.hasPaths());

    const auto near = [](const tvRange& a, const tvRange& b) {
        return std::fabs(a.min.x - b.min.x) < 1e-4 && std::fabs(a.max.x - b.max.x) < 1e-4
               && std::fabs(a.min.y - b.min.y) < 1e-4 && std::fabs(a.max.y - b.max.y) < 1e-4;
    };
    EXPECT_TRUE(near(doc.getFrameRange(), frame));
    EXPECT_TRUE(near(doc.getImportFrameRange(), unturned));
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// --- Names typed without an extension ---------------------------------------------------

// Shows the first file dialog for real and types a bare name into it
// through the X server, then Return, as the user would.
class TypedName : public wxModalDialogHook {
public:
    explicit TypedName(wxString name) : typed(std::move(name)) { Register(); }
    ~TypedName() override { Unregister(); }
    const wxString typed;
    int dialogs = 0;
    bool done = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        if (!files)
            return wxID_CANCEL;
        // A file dialog passes through the hook twice on its way in.
        if (++dialogs > 1)
            return wxID_NONE;
        timer.Bind(wxEVT_TIMER, [this, files](wxTimerEvent&) {
            ++ticks;
            if (ticks == 10)
                files->Raise();
            // The keys go where the window system has its focus: with no
            // window manager, the window under the pointer. The name field
            // has the focus in a save dialog; all of it is typed over, so
            // a try whose keys went astray is simply made again.
            if (ticks % 40 == 12) {
                wxUIActionSimulator hands;
                const wxPoint pointer = wxGetMousePosition();
                hands.MouseMove(files->GetScreenRect().GetPosition() + wxPoint(20, 20));
                wxTheApp->Yield(true);
                hands.Char('a', wxMOD_CONTROL);
                hands.Text(typed.utf8_str());
                hands.Char(WXK_RETURN);
                // The pointer goes back where it was: the next test's keys
                // go where it stands.
                hands.MouseMove(pointer);
                done = true;
            }
            // The test ends the dialog (and fails) instead of waiting for
            // ever.
            if (ticks == 400 && files->IsModal())
                files->EndModal(wxID_CANCEL);
        });
        files->CallAfter([this] { timer.Start(50); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { timer.Stop(); }

private:
    wxTimer timer;
    int ticks = 0;
};

struct TypedRow {
    const char* name;
    const char* typed;
    const char* written; // the file that must be there afterwards
    bool plotFile;       // the quick cut's plot file; otherwise Save As
};

const TypedRow kTyped[] = {
    // Used to write "Schild", which Open neither listed nor read.
    {"SaveAsAddsTvpro2", "Schild", "Schild.tvpro2", false},
    {"SaveAsKeepsItsOwnExtension", "Schild.tvpro2", "Schild.tvpro2", false},
    // Used to write "quickcut" without ".plt".
    {"PlotFileAddsPlt", "quickcut", "quickcut.plt", true},
};

class NameTypedInTheSaveDialog : public SavedDocument, public ::testing::WithParamInterface<TypedRow> {};

TEST_P(NameTypedInTheSaveDialog, GetsTheFiltersExtensionAndOpensAgain)
{
    const TypedRow& row = GetParam();
    const std::filesystem::path folder = path("jobs");
    std::filesystem::create_directories(folder);
    // The save dialog starts in the folder of the fixed save path; the plot
    // file's in the working folder.
    writeConfigKeys("<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                    "<ShowFeedDialog>0</ShowFeedDialog><WaitUntilFinished>0</WaitUntilFinished>"
                    "<UseEndPosition>0</UseEndPosition><DeviceType>10</DeviceType><ConstantSaveFilePath>"
                    + folder.string() + "/</ConstantSaveFilePath>");
    std::filesystem::current_path(folder);
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    gui->Show();
    cTrelvic& doc = *gui->getDocument();
    doc.setDesignReaders(makeDesignReaders());
    addRectangle(doc, 0, 0, 60, 20);
    finishImportedDesign(doc);
    cPlotFileDialog plotFiles(doc);
    Com::setDefaultPlotFileChooser(&plotFiles);

    TypedName hands(wxString::FromUTF8(row.typed));
    if (row.plotFile)
        gui->cutDesign(false, true);
    else
        EXPECT_TRUE(command(gui, ID_SAVE_AS));
    EXPECT_TRUE(hands.done);
    const std::filesystem::path written = folder / row.written;
    ASSERT_TRUE(std::filesystem::is_regular_file(written)) << row.written;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "one file, under its full name";
    // Open lists it under its own filter, and reads it.
    const wxString file = wxString::FromUTF8(written.string());
    EXPECT_TRUE(wxMatchWild(row.plotFile ? "*.plt" : "*.tvpro2", wxString::FromUTF8(row.written), false));
    doc.clearDocument();
    EXPECT_TRUE(doc.openFile(file, false));
    EXPECT_TRUE(doc.hasPaths());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

INSTANTIATE_TEST_SUITE_P(Rows, NameTypedInTheSaveDialog, ::testing::ValuesIn(kTyped),
                         [](const auto& info) { return std::string(info.param.name); });

// A name completed with the extension names another file: the chooser asked
// about the name as typed only, so the program asks before replacing.
TEST_F(SavedDocument, AnAddedExtensionThatNamesAnExistingFileIsAskedAbout)
{
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    addRectangle(doc, 0, 0, 60, 20);
    finishImportedDesign(doc);
    writeFile(path("Schild.tvpro2"), "kept");
    std::vector<wxString> asked;
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        DialogScript script;
        script.filePath = wxPath("Schild");
        doc.setQuestionSink([&](const wxString& text, const wxString&) {
            asked.push_back(text);
            script.filePath.clear(); // the dialog shown again is cancelled
            return replace;
        });
        EXPECT_EQ(doc.saveDocumentAs(), replace);
        // No shows the dialog again, which the user then cancels.
        EXPECT_EQ(script.shown.size(), replace ? 1u : 2u);
        EXPECT_EQ(readFile(path("Schild.tvpro2")) == "kept", !replace);
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "E1203 " + wxPath("Schild.tvpro2"));
    EXPECT_FALSE(std::filesystem::exists(path("Schild")));
}

} // namespace
} // namespace trv::test
