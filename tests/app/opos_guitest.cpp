// The Summa OPOS dialog from the frame's command 1429, against a fake cutter
// on loopback TCP configured as the shipped Summa definition (DMPL, 40 units
// per mm, no plug-in loaded): what the dialog shows and keeps in config.xml,
// what reaches the cutter (the marker set-up block on a connection of its
// own, then the job), the barcode plot file, and the design as it was once
// the dialog has gone.

#include "tests/app/frame_fixture.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/document/design_shapes.h"

#include "app/gui.h"
#include "help/help_panel.h"
#include "device/com.h"
#include "device/user_question.h"
#include "dlg/opos.h"
#include "document/document_driver_owner.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/layer.h"
#include "model/path.h"
#include "tests/support/fake_cutter.h"

#include <wx/aui/framemanager.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/spinctrl.h>
#include <wx/dirdlg.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <regex>

namespace trv::test {
namespace {

using dialogs::OPOS;
using D = DialogTest;

// A std::string rather than a plain literal, because the expected blocks are built as ESC + "..."
// and two literals cannot be added.
const std::string ESC = "\x1b";

// Stands in for the user's message windows: a yes/no question is answered no and leaves no trace,
// while a shown message is kept in told without its title. A test can therefore compare told with
// the exact texts it expects, or check that it stayed empty.
class RecordingQuestion : public cUserQuestion {
public:
    bool askYesNo(const wxString&, const wxString&) override { return false; }
    void showMessage(const wxString& message, const wxString&) override { told.push_back(message); }
    std::vector<wxString> told;
};

// Plays the user who picks plot files: each request takes the next entry of files, and asked
// counts the requests. With files left empty every request is a cancelled one.
class PlotFiles : public Com::PlotFileChooser {
public:
    bool choosePlotFile(wxString& out) override
    {
        // A request past the end is counted before it is refused, so asked can exceed
        // files.size(). With one file listed, the first request returns it (asked 1) and the
        // second is cancelled (asked 2).
        if (asked >= files.size()) {
            ++asked;
            return false; // cancelled
        }
        out = files[asked++];
        // An empty entry in the list also acts as a cancelled choice, at that place in the order.
        return !out.empty();
    }
    std::vector<wxString> files;
    size_t asked = 0;
};

// The cut moves of a DMPL stream: every "D" run's numbers.
std::vector<long> cutNumbers(const std::string& stream)
{
    // Two passes: the outer pattern finds a D with its comma-separated numbers, the inner one
    // splits them. "D100,200,-5" gives 100, 200, -5, with x and y flat in one list. A D without a
    // number after it adds nothing.
    std::vector<long> out;
    static const std::regex run("D(-?\\d+(?:,-?\\d+)*)");
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), run); it != std::sregex_iterator(); ++it) {
        // The run is copied into a named string because the inner iterator keeps pointing into it;
        // a temporary would be gone after the loop's first expression.
        const std::string numbers = (*it)[1];
        static const std::regex number("-?\\d+");
        for (auto n = std::sregex_iterator(numbers.begin(), numbers.end(), number); n != std::sregex_iterator(); ++n)
            out.push_back(std::stol(n->str()));
    }
    return out;
}

// Runs the OPOS dialog on a real frame with the user's answers scripted. A test writes the
// settings first, then starts the frame, then opens the dialog. doc is null until startSheet or
// the test sets it, and addRect, auxiliaryCount and designPoints dereference it unchecked.
class OposDialog : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Both defaults are static and point at members of this fixture, so they outlive a single
        // test unless TearDown takes them out again.
        cDocumentDriverOwner::setDefaultUserQuestion(&question);
        Com::setDefaultPlotFileChooser(&files);
        for (const char* picture : {"summa_opos.png", "summa_oposxy.png", "summa_oposbarcode.png"})
            package.add(std::string("gfx/contourcut/") + picture,
                        readFile(sourceDir() / "resources" / "res" / "gfx" / "contourcut" / picture));
        // copy_file fails on an existing target unless told to overwrite, and does not create
        // folders, hence the folder first and the option below.
        std::filesystem::create_directories(resDir());
        std::filesystem::copy_file(stageDir() / "share" / "Trelvic2" / "drivers.pkg", resDir() / "drivers.pkg",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        // Reset while question and files still exist; a pointer left behind would dangle in the
        // next test that opens a port or shows a message.
        Com::setDefaultPlotFileChooser(nullptr);
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        FrameTest::TearDown();
    }

    // port and extra are pasted in as finished XML elements, so a caller passes "<key>value</key>"
    // and not bare values. Must run before the frame starts if the frame is to come up with these
    // settings.
    void writeSumma(const std::string& port, const std::string& extra = {})
    {
        writeConfigKeys("<Manufacturer>Summa</Manufacturer><PlotterName>Summa S2 D60</PlotterName>"
                        "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY><SegmSizeX>25000</SegmSizeX>"
                        "<SegmSizeY>600</SegmSizeY><ShowFeedDialog>0</ShowFeedDialog>"
                        "<WaitUntilFinished>0</WaitUntilFinished><UseEndPosition>0</UseEndPosition>"
                        + port + extra);
    }
    // The fake's port is known only once it exists, so a test builds the cutter before it writes
    // the settings.
    static std::string tcpPort(const FakeTcpCutter& cutter)
    {
        return "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(cutter.port())
               + "</TcpPort>";
    }

    // Marks and cut squares get the same colour, so only their size and position tell them apart.
    void addRect(double x0, double y0, double x1, double y1)
    {
        addRectangle(*doc, x0, y0, x1, y1, CMYK_color(200, 0, 0, 0, true, false));
    }

    // A printed 300 x 200 mm sheet: 5 mm squares at the corners and a
    // 100 x 100 mm square in the middle; the layer turned by rotation.
    cGui* startSheet(double rotation = 0.0)
    {
        // The marks go in first and the middle square last. Tests rely on that order:
        // getImagePaths().back() is the middle square, and pop_back() leaves the four marks alone.
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        doc = gui->getDocument();
        // These are the squares' lower corners: 295 + 5 and 195 + 5 give the sheet's 300 x 200 mm.
        for (const tvPoint& c : {tvPoint(0, 0), tvPoint(0, 195), tvPoint(295, 195), tvPoint(295, 0)})
            addRect(c.x, c.y, c.x + 5, c.y + 5);
        addRect(100, 50, 200, 150);
        finishImportedDesign(*doc, rotation);
        return gui;
    }

    // Runs command 1429; act answers the dialog inside its modal loop. The
    // dialog is gone (idle processed) when this returns.
    void runOpos(cGui* gui, const std::function<void(OPOS&)>& act)
    {
        // The recorder lives until the end of the function, so it also covers the idle pass below.
        // Every dialog handed to the callback raises shown, but act runs for the OPOS dialog
        // alone; message texts gather in boxes.
        MessageBoxRecorder answer(boxes, [&](wxDialog& d) {
            ++shown;
            if (auto* opos = dynamic_cast<OPOS*>(&d))
                act(*opos);
        });
        wxCommandEvent event(wxEVT_MENU, ID_SUMMA_OPOS);
        gui->ProcessWindowEvent(event);
        wxTheApp->ProcessIdle();
    }

    static wxChoice* choice(wxDialog& d, int id) { return dynamic_cast<wxChoice*>(d.FindWindow(id)); }
    // SetSelection sends no event in wxWidgets, so the dialog's handler would not run; the event a
    // user's choice causes is sent by hand after it. A failed ASSERT leaves only this helper, not
    // the calling test.
    static void choose(wxDialog& d, int id, int index)
    {
        wxChoice* c = choice(d, id);
        ASSERT_NE(c, nullptr) << id;
        c->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, id);
        event.SetEventObject(c);
        event.SetInt(index);
        c->ProcessWindowEvent(event);
    }
    // A control that is not there reads as disabled. IsEnabled also takes the parents into
    // account, so a disabled box makes its children read as disabled too.
    static bool enabled(wxDialog& d, int id)
    {
        wxWindow* w = d.FindWindow(id);
        return w && w->IsEnabled();
    }

    // Counts the paths whose knife-off bit is set, whoever set it. On the plain sheet the four
    // marks give at most 4 while a job is made; a path flagged by the test itself comes on top.
    int auxiliaryCount() const
    {
        int n = 0;
        for (const cPath& p : doc->getImagePaths())
            n += p.isStatus(PathAuxiliary) ? 1 : 0;
        return n;
    }
    std::vector<tvPoint> designPoints() const { return test::designPoints(*doc); }

    // The block of the sheet with the given settings items.
    static std::string sheetBlock(const std::string& items)
    {
        // At 40 units per mm: the marks' corners lie 295 mm and 195 mm apart, giving 11800 and
        // 7800, and the 5 mm squares give 200. items must bring its own closing dots, since the
        // next command follows without a separator.
        return ESC + ";@:SET MARKER_X_DIS=11800.SET MARKER_Y_DIS=7800.SET MARKER_X_SIZE=200."
                     "SET MARKER_Y_SIZE=200.SET MARKER_X_N=2."
               + items + "LOAD_MARKERS.END.";
    }

    RecordingQuestion question;
    PlotFiles files;
    std::vector<wxString> boxes;
    // Not owned: it belongs to the frame's document and is stale once that frame is destroyed,
    // until startSheet sets it again.
    cTrelvic* doc = nullptr;
    int shown = 0;
};

// Goes through one plain Cut from end to end: the controls at their defaults, the dialog class
// made by name, the two transmissions, and the settings and path flags afterwards.
TEST_F(OposDialog, CutSendsTheBlockAloneThenTheJobWithoutTheMarks)
{
    FakeTcpCutter cutter;
    writeSumma(tcpPort(cutter));
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    runOpos(gui, [&](OPOS& d) {
        EXPECT_EQ(d.GetId(), 7000);
        EXPECT_EQ(d.GetTitle(), "Summa OPOS");
        EXPECT_EQ(wxString(d.GetClassInfo()->GetClassName()), "OPOS");
        EXPECT_TRUE(d.GetWindowStyleFlag() & wxCLOSE_BOX);
        EXPECT_EQ(d.getMarks().detectedType, 0);
        EXPECT_EQ(d.getMarks().markerXCount, 2);
        EXPECT_DOUBLE_EQ(d.getMarks().markSize, 5.0);
        EXPECT_EQ(choice(d, OPOS::ID_TYPE)->GetStringSelection(), "OPOS");
        EXPECT_EQ(choice(d, OPOS::ID_AUTOMATION)->GetCount(), 3u);
        EXPECT_EQ(choice(d, OPOS::ID_ORIGIN)->GetString(3), "Center of media");
        EXPECT_EQ(static_cast<wxSpinCtrl*>(d.FindWindow(OPOS::ID_RECUT_OFFSET))->GetValue(), 40);
        EXPECT_FALSE(enabled(d, OPOS::ID_AUTOMATION_BOX));
        EXPECT_EQ(d.getPictureName(), "summa_opos.png");
        EXPECT_EQ(auxiliaryCount(), 0) << "opening only measures";
        wxAuiManager* aui = wxAuiManager::GetManager(&d);
        ASSERT_NE(aui, nullptr);
        EXPECT_TRUE(aui->GetPane("Summa OPOS").IsOk());
        EXPECT_EQ(aui->GetPane("Summa OPOS").min_size.x, 560);
        EXPECT_EQ(aui->GetPane("help").min_size.x, 260);
        auto* help = dynamic_cast<HelpPanel*>(d.FindWindow(HelpPanel::ID_PANEL));
        ASSERT_NE(help, nullptr);
        // The fixture's package has no help: the English folder.
        EXPECT_EQ(help->getHomePage(), "wxfs:///" + xml::getResDir() + wxFILE_SEP_PATH
                                           + "res.pkg;protocol=zip/help/english/inline/summa_opos.htm");
        // Cut ends the dialog itself, so no Cancel follows here; saving a plot file, in contrast,
        // leaves it open.
        D::click(d, OPOS::ID_CUT);
    });
    EXPECT_EQ(shown, 1);
    // Made by name: defaults, no document, no window.
    std::unique_ptr<wxObject> made(wxCreateDynamicObject("OPOS"));
    // wxCreateDynamicObject returns null for a class name that wxWidgets' run-time type
    // information does not know, so this also proves that OPOS is registered under that name.
    auto* byName = dynamic_cast<OPOS*>(made.get());
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->getParameters().recutOffset, 40);
    EXPECT_EQ(byName->getParameters().type, 0);
    // The bytes are complete only once the host has closed its side; reading received() earlier
    // could catch half a job.
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    const std::string block =
        sheetBlock("SET SPECIAL_LOAD=OPOS.SET OPOS_ORIGIN=MARK.SET OPOS_SHEET_MODE OFF.SET OPOS_PANELLING OFF.");
    // rfind with position 0 looks at the start only, so this means "the stream begins with the
    // block".
    ASSERT_EQ(stream.rfind(block, 0), 0u) << stream;
    EXPECT_EQ(cutter.connections(), 2);
    const std::string job = stream.substr(block.size());
    EXPECT_EQ(job.rfind(";:ECN A U", 0), 0u) << job;
    // End position, no page feed, "U e @" and nothing after it.
    EXPECT_EQ(job.find("U F0"), std::string::npos) << job;
    // Without this guard size() - 6 would wrap round for a shorter job and substr would throw.
    ASSERT_GE(job.size(), 6u);
    EXPECT_EQ(job.substr(job.size() - 6), "U e @ ") << job;
    // Only the middle square is cut: no cut move reaches the marks' 5 mm.
    const std::vector<long> cuts = cutNumbers(job);
    // The loop below would pass on an empty list, so there must be cut moves at all. Its limit of
    // 1000 units is 25 mm: above the 200 units of a 5 mm mark and below the middle square's
    // nearest edge at 50 mm, which is 2000.
    ASSERT_FALSE(cuts.empty()) << job;
    for (long v : cuts)
        EXPECT_GT(v, 1000) << job;
    EXPECT_EQ(auxiliaryCount(), 0);
    EXPECT_EQ(configValue("summa_opostype"), "0");
    EXPECT_EQ(configValue("summa_oposrecutoffset"), "40");
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(question.told.empty()) << question.told.front();
}

// The stored numbers show up in the block: automation 2 as sheet mode ON, origin 3 as
// CENTER_OF_MEDIA, panelling 2 as ON4. The empty recut offset falls back to 40, and its command
// appears because automation is on; with automation 0 the block has none.
TEST_F(OposDialog, SheetAutomationAndCutOffReachTheOpenPort)
{
    FakeTcpCutter cutter;
    writeSumma(tcpPort(cutter), "<summa_oposautomation>2</summa_oposautomation><summa_oposcutoff>1</summa_oposcutoff>"
                                "<summa_oposrecutoffset></summa_oposrecutoffset><summa_oposorigin>3</summa_oposorigin>"
                                "<summa_opospanelling>2</summa_opospanelling>");
    cGui* gui = startSheet(90.0);
    ASSERT_NE(gui, nullptr);
    // Taken to prove that measuring in output orientation leaves the design where it was. The
    // layer is turned by 90 degrees, so the two distances swap: 195 mm along x gives 7800 and 295
    // mm along y gives 11800.
    const std::vector<tvPoint> before = designPoints();
    runOpos(gui, [&](OPOS& d) {
        EXPECT_TRUE(enabled(d, OPOS::ID_AUTOMATION_BOX));
        EXPECT_EQ(d.getMarks().detectedType, 0);
        D::click(d, OPOS::ID_CUT);
    });
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    // Measured in output orientation: the sheet stands 200 x 300 mm.
    const std::string block = ESC + ";@:SET MARKER_X_DIS=7800.SET MARKER_Y_DIS=11800.SET MARKER_X_SIZE=200."
                                    "SET MARKER_Y_SIZE=200.SET MARKER_X_N=2.SET SPECIAL_LOAD=OPOS."
                                    "SET OPOS_ORIGIN=CENTER_OF_MEDIA.SET OPOS_SHEET_MODE ON."
                                    "SET OPOS_PANELLING ON4.SET RECUT_OFFSET=40.LOAD_MARKERS.END.";
    ASSERT_EQ(stream.rfind(block, 0), 0u) << stream;
    // "@", then the cut-off, before the port closed.
    EXPECT_EQ(stream.substr(stream.size() - 6), "@ ;:c ") << stream;
    const std::vector<tvPoint> after = designPoints();
    // The sizes must agree before the loop indexes both lists; the tolerance allows for rounding
    // from turning there and back.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].x, before[i].x, 1e-9);
        EXPECT_NEAR(after[i].y, before[i].y, 1e-9);
    }
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 90.0);
}

// Four dialog runs share one frame and one settings file, so their order matters: Cancel on bad
// values, Cut without a change, Cut with new values, and a last opening that reads those back.
TEST_F(OposDialog, SettingsRoundTripCancelWritesNothingAndBadValuesAreHarmless)
{
    FakeTcpCutter cutter;
    const auto folder = dir() / "barcodes";
    std::filesystem::create_directories(folder);
    // Each value is out of range in its own way: type 9 gives way to the detected type 1, origin
    // -1 becomes 0, the offset 99999 stops at 4000, and the folder does not exist, so the picker
    // stays empty.
    writeSumma(tcpPort(cutter), "<summa_opostype>9</summa_opostype><summa_oposorigin>-1</summa_oposorigin>"
                                "<summa_oposrecutoffset>99999</summa_oposrecutoffset>"
                                "<summa_oposbarcodefolder>" + (dir() / "missing").string()
                                    + "</summa_oposbarcodefolder>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    doc = gui->getDocument();
    addRect(100, 50, 250, 150); // no marks: its only path is a border path of type 1
    finishImportedDesign(*doc);
    // Read after the frame has started, so the comparison below covers only what the dialog itself
    // does to the file.
    const std::string config = readFile(configPath());
    runOpos(gui, [&](OPOS& d) {
        EXPECT_EQ(choice(d, OPOS::ID_TYPE)->GetSelection(), 1) << "the detected type";
        EXPECT_EQ(choice(d, OPOS::ID_ORIGIN)->GetSelection(), 0);
        EXPECT_EQ(static_cast<wxSpinCtrl*>(d.FindWindow(OPOS::ID_RECUT_OFFSET))->GetValue(), 4000);
        EXPECT_EQ(static_cast<wxDirPickerCtrl*>(d.FindWindow(OPOS::ID_BARCODE_FOLDER))->GetPath(), "");
        // Barcode: automation off, the box stays enabled, also when automation
        // is chosen off again.
        choose(d, OPOS::ID_AUTOMATION, 1);
        // Automation is set to 1 just before, so the 0 expected next can only come from the change
        // to barcode.
        choose(d, OPOS::ID_TYPE, 2);
        EXPECT_EQ(choice(d, OPOS::ID_AUTOMATION)->GetSelection(), 0);
        EXPECT_TRUE(enabled(d, OPOS::ID_AUTOMATION_BOX));
        EXPECT_EQ(d.getPictureName(), "summa_oposbarcode.png");
        choose(d, OPOS::ID_AUTOMATION, 0);
        EXPECT_TRUE(enabled(d, OPOS::ID_AUTOMATION_BOX));
        // Away from barcode the box follows automation again, which is still 0, and so it is
        // disabled.
        choose(d, OPOS::ID_TYPE, 0);
        EXPECT_FALSE(enabled(d, OPOS::ID_AUTOMATION_BOX));
        D::click(d, OPOS::ID_CANCEL);
    });
    // The controls already showed corrected values and were changed as well; Cancel must still
    // leave the file the same byte for byte.
    EXPECT_EQ(readFile(configPath()), config);
    EXPECT_EQ(cutter.connections(), 0);

    // Cut without a change keeps the folder that is not there now (a share
    // not mounted): the picker shows none, and none was chosen.
    runOpos(gui, [&](OPOS& d) { D::click(d, OPOS::ID_CUT); });
    EXPECT_EQ(configValue("summa_oposbarcodefolder"), wxString::FromUTF8((dir() / "missing").string()));
    // Drops whatever the unchanged cut told, so that the next run can be checked for exactly one
    // message.
    question.told.clear();

    runOpos(gui, [&](OPOS& d) {
        choose(d, OPOS::ID_ORIGIN, 2);
        choose(d, OPOS::ID_PANELLING, 1);
        // SetValue sends no event, unlike the choices made through choose(), so the new offset
        // reaches the settings only if the dialog reads the control when Cut is clicked.
        static_cast<wxSpinCtrl*>(d.FindWindow(OPOS::ID_RECUT_OFFSET))->SetValue(123);
        static_cast<wxDirPickerCtrl*>(d.FindWindow(OPOS::ID_BARCODE_FOLDER))
            ->SetPath(wxString::FromUTF8(folder.string()));
        D::click(d, OPOS::ID_CUT);
    });
    // Its only path is a border path: the cut is refused, and the settings
    // are saved all the same.
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(question.told, std::vector<wxString>{doc->_TR(1201)});
    // The type was not touched in the dialog: the detected 1 that it showed replaces the stored 9.
    EXPECT_EQ(configValue("summa_opostype"), "1");
    EXPECT_EQ(configValue("summa_oposorigin"), "2");
    EXPECT_EQ(configValue("summa_oposcutoff"), "0");
    EXPECT_EQ(configValue("summa_opospanelling"), "1");
    EXPECT_EQ(configValue("summa_oposautomation"), "0");
    EXPECT_EQ(configValue("summa_oposrecutoffset"), "123");
    EXPECT_EQ(configValue("summa_oposbarcodefolder"), wxString::FromUTF8(folder.string()));
    runOpos(gui, [&](OPOS& d) {
        EXPECT_EQ(choice(d, OPOS::ID_ORIGIN)->GetSelection(), 2);
        EXPECT_EQ(static_cast<wxSpinCtrl*>(d.FindWindow(OPOS::ID_RECUT_OFFSET))->GetValue(), 123);
        EXPECT_EQ(static_cast<wxDirPickerCtrl*>(d.FindWindow(OPOS::ID_BARCODE_FOLDER))->GetPath(),
                  wxString::FromUTF8(folder.string()));
        D::click(d, OPOS::ID_CANCEL);
    });
}

// Clicks the plot file button twice in one dialog, first with a file to give and then with none,
// and checks the file, the path flags during and after the dialog, and that the cutter is not
// contacted.
TEST_F(OposDialog, BarcodePlotFileHoldsTheBlockThenTheJobAndACancelledChoiceNothing)
{
    FakeTcpCutter cutter;
    writeSumma(tcpPort(cutter), "<summa_oposcutoff>1</summa_oposcutoff>");
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    // The user's knife off on a copy of the middle square; the square itself
    // is cut (a job that cuts nothing is refused and sends nothing).
    doc->getImagePaths().push_back(doc->getImagePaths().back());
    // back() is now the copy just added, so the original middle square stays cuttable.
    doc->getImagePaths().back().getStatus() |= PathAuxiliary;
    files.files = {wxString::FromUTF8(path("4711.plt").string())};
    runOpos(gui, [&](OPOS& d) {
        choose(d, OPOS::ID_TYPE, 2);
        D::click(d, OPOS::ID_SAVE_PLOTFILE);
        // Four marks plus the copy make 5. The marks keep their flags while the dialog stays open,
        // and lose them only when it goes.
        EXPECT_EQ(auxiliaryCount(), 5) << "the marks flagged, the user's own kept";
        D::click(d, OPOS::ID_SAVE_PLOTFILE); // the chooser is cancelled now
        D::click(d, OPOS::ID_CANCEL);
    });
    EXPECT_EQ(files.asked, 2u);
    // Cancel came last, yet the type is stored: saving the plot file writes the settings, and a
    // later Cancel does not take that back.
    EXPECT_EQ(configValue("summa_opostype"), "2");
    const std::string written = readFile(path("4711.plt"));
    // The barcode type names OPOS_XY in a saved plot file, with the marker sizes in it; the
    // barcode loop's own set-up block uses OPOS_BARCODE and carries no sizes.
    const std::string block = sheetBlock("SET SPECIAL_LOAD=OPOS_XY.SET OPOS_ORIGIN=MARK.SET OPOS_SHEET_MODE OFF."
                                         "SET OPOS_PANELLING OFF.");
    ASSERT_EQ(written.rfind(block, 0), 0u) << written;
    EXPECT_EQ(written.substr(written.size() - 6), "@ ;:c ") << written;
    EXPECT_EQ(cutter.connections(), 0);
    // Afterwards only the user's bit is left.
    EXPECT_EQ(auxiliaryCount(), 1);
    EXPECT_TRUE(doc->getImagePaths().back().isStatus(PathAuxiliary));
}

// A design whose only cut path has the knife off: the job is refused before
// the file is chosen, so no plot file of marks alone waits for its code.
TEST_F(OposDialog, BarcodePlotFileOfAJobThatCutsNothingIsNotWritten)
{
    FakeTcpCutter cutter;
    writeSumma(tcpPort(cutter));
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    // back() is the middle square here. Once the dialog has flagged the four marks too, no path is
    // left to cut.
    doc->getImagePaths().back().getStatus() |= PathAuxiliary;
    files.files = {wxString::FromUTF8(path("4711.plt").string())};
    runOpos(gui, [&](OPOS& d) {
        choose(d, OPOS::ID_TYPE, 2);
        D::click(d, OPOS::ID_SAVE_PLOTFILE);
        D::click(d, OPOS::ID_CANCEL);
    });
    EXPECT_EQ(files.asked, 0u);
    EXPECT_FALSE(std::filesystem::exists(path("4711.plt")));
    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0], doc->_TR(1201));
    EXPECT_EQ(cutter.connections(), 0);
}

// A sheet of marks alone: Cut used to send the marker block (a real cutter
// loads the sheet and reads four marks), then said that nothing was sent.
TEST_F(OposDialog, CutOfMarksAloneSendsNothingAndSaysSo)
{
    FakeTcpCutter cutter;
    writeSumma(tcpPort(cutter));
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    // The middle square goes: the four marks are all that is left.
    doc->getImagePaths().pop_back();
    doc->updateImageRange(true);
    runOpos(gui, [&](OPOS& d) { D::click(d, OPOS::ID_CUT); });
    // Zero connections is the stronger check: the port is not even opened before the job is found
    // empty.
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(cutter.received(), "");
    ASSERT_EQ(question.told.size(), 1u);
    EXPECT_EQ(question.told[0], doc->_TR(1201));
    EXPECT_EQ(auxiliaryCount(), 0);
}

// A plot file port asks for a file each time it is opened, so what would be two TCP connections
// becomes two files, block first and job second.
TEST_F(OposDialog, PlotFilePortAsksTwoFilesWithTheBlockInTheFirst)
{
    writeSumma("<DeviceType>10</DeviceType>");
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    files.files = {wxString::FromUTF8(path("block.plt").string()), wxString::FromUTF8(path("job.plt").string())};
    runOpos(gui, [&](OPOS& d) { D::click(d, OPOS::ID_CUT); });
    EXPECT_EQ(files.asked, 2u);
    // Compared as a whole and not by its start, since the first file must hold the block and
    // nothing more.
    EXPECT_EQ(readFile(path("block.plt")),
              sheetBlock("SET SPECIAL_LOAD=OPOS.SET OPOS_ORIGIN=MARK.SET OPOS_SHEET_MODE OFF."
                         "SET OPOS_PANELLING OFF."));
    const std::string job = readFile(path("job.plt"));
    EXPECT_EQ(job.rfind(";:ECN A U", 0), 0u) << job;
    EXPECT_EQ(job.substr(job.size() - 6), "U e @ ") << job;
}


// --- Barcode jobs and the roll loop --------------------------------------------------------

// Watches the busy window while a loop runs (its timer fires in the loop's
// yields): the titles and texts in the order they were shown, and whether
// the main frame was disabled meanwhile.
class BusyWatch : public wxTimer {
public:
    // A tick every 2 ms, far shorter than a wait for the cutter. The timer needs an event loop, so
    // it fires only when the loop under test yields.
    explicit BusyWatch(wxWindow* frame) : frame(frame) { Start(2); }
    void Notify() override
    {
        // Looked up afresh at each tick, since the busy window exists only while a loop runs; no
        // pointer to it is kept from one tick to the next.
        auto* title = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName(OPOS::kBusyTitleName));
        auto* text = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName(OPOS::kBusyTextName));
        if (!title || !text || !title->IsShownOnScreen())
            return;
        // The heading carries bold markup in its label, which is cut out so that tests can compare
        // plain text.
        wxString heading = title->GetLabel();
        heading.Replace("<b>", "");
        heading.Replace("</b>", "");
        const wxString seen = heading + " | " + text->GetLabel();
        // Only a change against the last entry is recorded, so onShown runs once per new text
        // however many ticks see it. A text that comes back after another one is recorded again.
        if (shown.empty() || shown.back() != seen) {
            shown.push_back(seen);
            // Sampled at each new text and never reset: one moment with the frame enabled is
            // enough to keep it true.
            frameEnabled = frameEnabled || frame->IsEnabled();
            if (onShown)
                onShown(seen);
        }
    }
    wxWindow* frame;
    std::vector<wxString> shown;
    bool frameEnabled = false;
    std::function<void(const wxString&)> onShown;
};

// Adds to the dialog fixture what the long loops need: pauses of 1 ms, plot files with a
// recognisable end, and the set-up block that the barcode loop sends first.
class OposJobs : public OposDialog {
protected:
    void SetUp() override
    {
        OposDialog::SetUp();
        opos::Pauses fast;
        fast.barcode = std::chrono::milliseconds(1);
        fast.roll = std::chrono::milliseconds(1);
        OPOS::setPauses(fast);
    }
    void TearDown() override
    {
        // The pauses are static in OPOS, so the defaults are put back for the tests that follow.
        OPOS::setPauses(opos::Pauses());
        OposDialog::TearDown();
    }
    // A plot file of n bytes ending in its own end mark.
    static std::string plotFile(const std::string& name, size_t n)
    {
        // For name 4711 and n 2500: "JOB 4711;" is 9 bytes, the letters fill up to 2492, and
        // "END4711;" adds the last 8. The length is exact for names of four characters. The
        // letters follow the position, so a piece lost or sent twice shows in a comparison.
        std::string body = "JOB " + name + ";";
        while (body.size() + 8 < n)
            body += static_cast<char>('A' + body.size() % 26);
        return body + "END" + name + ";";
    }
    std::string folderString(const std::filesystem::path& p) const { return p.string(); }

    const std::string barcodeSetUp = ESC + ";@:SET SPECIAL_LOAD=OPOS_BARCODE.LOAD_MARKERS.END.";
};

// The fake cutter is led by what the busy window shows: scanning brings the first barcode, each
// file name brings the next reply, and <EC> ends the loop.
TEST_F(OposJobs, BarcodeLoopSendsEachFileWholeOnOneConnection)
{
    FakeTcpCutter cutter;
    const auto folder = dir() / "barcodes";
    std::filesystem::create_directories(folder);
    const std::string first = plotFile("4711", 2500);
    const std::string second = plotFile("4712", 700);
    // The code 4711 matches two files. The expected stream holds the content of the .prn, so the
    // word "old" must not reach the cutter.
    writeFile(folder / "4711.plt", "old");
    writeFile(folder / "4711.prn", first);
    writeFile(folder / "4712.dmpl", second);
    writeSumma(tcpPort(cutter), "<summa_oposbarcodefolder>" + folder.string() + "</summa_oposbarcodefolder>");
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    gui->Show(); // hidden windows are left alone by the disabler
    // Each reply once the busy window says what the loop waits for.
    BusyWatch watch(gui);
    watch.onShown = [&](const wxString& seen) {
        if (seen.StartsWith("OPOS - Scanning"))
            cutter.send("<BC>4711</BC>\r\n");
        else if (seen.EndsWith("4711.prn"))
            cutter.send("<BC>4712</BC>\r\n");
        else if (seen.EndsWith("4712.dmpl"))
            cutter.send("<EC>");
    };
    runOpos(gui, [&](OPOS& d) {
        choose(d, OPOS::ID_TYPE, 2);
        D::click(d, OPOS::ID_CUT);
    });
    // Stopped before its records are read, so no later tick adds to them.
    watch.Stop();
    ASSERT_TRUE(cutter.waitForHostClose());
    // Equality over the whole stream: the set-up block once, then each file complete, with nothing
    // between them or after them.
    EXPECT_EQ(cutter.received(), barcodeSetUp + first + second);
    EXPECT_EQ(cutter.connections(), 1);
    ASSERT_GE(watch.shown.size(), 3u);
    EXPECT_EQ(watch.shown[0], "OPOS - Scanning barcode | Please wait...");
    EXPECT_EQ(watch.shown[1], "OPOS - Cutting barcode job | Cutting: " + wxString::FromUTF8((folder / "4711.prn").string()));
    EXPECT_EQ(watch.shown[2], "OPOS - Cutting barcode job | Cutting: " + wxString::FromUTF8((folder / "4712.dmpl").string()));
    EXPECT_FALSE(watch.frameEnabled) << "every window disabled during the loop";
    EXPECT_TRUE(gui->IsEnabled());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The first barcode's file lies in another folder, which the user then picks; the second barcode
// contains "../" and the user gives up on it.
TEST_F(OposJobs, AMissingFileAsksForItsFolderAndAStrangeBarcodeIsNeverAPath)
{
    FakeTcpCutter cutter;
    const auto folder = dir() / "barcodes";
    const auto other = dir() / "elsewhere";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(other);
    const std::string job = plotFile("4713", 300);
    writeFile(other / "4713.plt", job);
    // This file lies right above both folders, so "../secret" joined to either one would find it.
    // Its text must not appear in what the cutter receives.
    writeFile(dir() / "secret.plt", "SECRET");
    writeSumma(tcpPort(cutter), "<summa_oposbarcodefolder>" + folder.string() + "</summa_oposbarcodefolder>"
                                "<summa_oposrecutoffset>77</summa_oposrecutoffset>");
    // The fake replies by itself when it has seen the given text: the end of the set-up block
    // brings the first barcode, the end mark of 4713 the second.
    cutter.answer("LOAD_MARKERS.END.", "<BC>4713</BC>\r\n");
    cutter.answer("END4713;", "<BC>../secret</BC>\r\n");
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    int chooser = 0;
    // Used directly instead of runOpos, which passes only the OPOS dialog on; here the folder
    // dialogs need an answer too. The first one gets the right folder, the second is cancelled and
    // so ends the loop.
    MessageBoxRecorder answer(boxes, [&](wxDialog& d) {
        if (auto* folders = dynamic_cast<wxDirDialog*>(&d)) {
            ++chooser;
            if (chooser == 2) {
                d.EndModal(wxID_CANCEL);
                return;
            }
            folders->SetPath(wxString::FromUTF8(other.string()));
            // The GTK chooser takes a new path over only while events are processed, so the dialog
            // gets 20 rounds with 5 ms each before it is accepted; accepting at once could return
            // the old folder.
            for (int i = 0; i < 20; ++i) {
                wxTheApp->Yield(true);
                wxMilliSleep(5);
            }
            folders->GTKOnAccept();
            return;
        }
        if (auto* opos = dynamic_cast<OPOS*>(&d)) {
            choose(*opos, OPOS::ID_TYPE, 2);
            D::click(*opos, OPOS::ID_CUT);
        }
    });
    wxCommandEvent event(wxEVT_MENU, ID_SUMMA_OPOS);
    gui->ProcessWindowEvent(event);
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received(), barcodeSetUp + job);
    EXPECT_EQ(chooser, 2);
    ASSERT_EQ(boxes.size(), 2u);
    // The message names the folder and the code without an extension, as no single extension was
    // asked for. The second message already shows the folder picked after the first.
    EXPECT_EQ(boxes[0], "Can't find the file: " + wxString::FromUTF8((folder / "4713").string())
                            + "\n\nLocate the folder and try again or click cancel.");
    EXPECT_EQ(boxes[1], "Can't find the file: " + wxString::FromUTF8(other.string()) + "/../secret"
                            + "\n\nLocate the folder and try again or click cancel.");
    // The folder that held the file, saved alone.
    EXPECT_EQ(configValue("summa_oposbarcodefolder"), wxString::FromUTF8(other.string()));
    EXPECT_EQ(configValue("summa_oposrecutoffset"), "77");
    EXPECT_TRUE(gui->IsEnabled());
}

// Two refusals on two frames: first a TCP port without a barcode folder in the settings, then a
// folder with a plot file port.
TEST_F(OposJobs, BarcodeLoopRefusesAnEmptyFolderAndAPlotFilePortBeforeSendingAnything)
{
    FakeTcpCutter cutter;
    writeSumma(tcpPort(cutter));
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    runOpos(gui, [&](OPOS& d) {
        choose(d, OPOS::ID_TYPE, 2);
        D::click(d, OPOS::ID_CUT);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Please set a barcode-folder first, where the plot-files are stored.");
    EXPECT_EQ(cutter.connections(), 0);

    // The recorder appends, so the first refusal's text has to go before the second is counted.
    boxes.clear();
    writeSumma("<DeviceType>10</DeviceType><summa_oposbarcodefolder>" + dir().string()
               + "</summa_oposbarcodefolder>");
    // Destroy only marks a frame for deletion; the idle pass carries it out, so that the next
    // frame starts alone and reads the new settings. doc is stale until startSheet returns.
    gui->Destroy();
    wxTheApp->ProcessIdle();
    gui = startSheet();
    ASSERT_NE(gui, nullptr);
    runOpos(gui, [&](OPOS& d) {
        choose(d, OPOS::ID_TYPE, 2);
        D::click(d, OPOS::ID_CUT);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Using barcode-server on a file / stream is not possible, use Trelvic Spooler directly instead");
    EXPECT_EQ(files.asked, 0u);
}

// The cutter has no reply set up, so the loop would go on waiting; the Cancel button, pressed from
// the timer's callback, is what ends it.
TEST_F(OposJobs, CancelInTheBusyWindowEndsASilentCutter)
{
    FakeTcpCutter cutter;
    writeSumma(tcpPort(cutter), "<summa_oposbarcodefolder>" + dir().string() + "</summa_oposbarcodefolder>");
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    BusyWatch watch(gui);
    watch.onShown = [](const wxString&) {
        // The button is found through the busy window's name, and both lookups may give null, in
        // which case this tick does nothing.
        auto* busy = wxWindow::FindWindowByName(OPOS::kBusyWindowName);
        if (auto* cancel = busy ? busy->FindWindow(wxID_CANCEL) : nullptr) {
            wxCommandEvent event(wxEVT_BUTTON, wxID_CANCEL);
            event.SetEventObject(cancel);
            cancel->ProcessWindowEvent(event);
        }
    };
    runOpos(gui, [&](OPOS& d) {
        choose(d, OPOS::ID_TYPE, 2);
        D::click(d, OPOS::ID_CUT);
    });
    watch.Stop();
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received(), barcodeSetUp);
    EXPECT_TRUE(gui->IsEnabled());
}

// Three replies report loaded markers and the fourth an error, so there are four waits but only
// three cuts.
TEST_F(OposJobs, RollLoopCutsOncePerMarkersLoadedUntilAnError)
{
    FakeTcpCutter cutter;
    writeSumma(tcpPort(cutter), "<summa_oposautomation>1</summa_oposautomation><summa_oposcutoff>1</summa_oposcutoff>");
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    BusyWatch watch(gui);
    // Waiting job k is connection 2 + 2k (the prelude is 1, each cut one more):
    // the reply goes out once the fake holds that connection.
    int cycle = 0;
    watch.onShown = [&](const wxString& seen) {
        if (!seen.StartsWith("OPOS - Automation: #"))
            return;
        // Cycles 0 to 3 wait for connections 2, 4, 6 and 8. A reply sent earlier would go to the
        // connection before. The wait gives up after 2000 rounds of 5 ms, about 10 seconds.
        const int wanted = 2 + 2 * cycle;
        for (int i = 0; i < 2000 && cutter.connections() < wanted; ++i)
            wxMilliSleep(5);
        cutter.send(cycle < 3 ? "MARKERS LOADED.\r\n" : "ERROR : X\r\n");
        ++cycle;
    };
    runOpos(gui, [&](OPOS& d) { D::click(d, OPOS::ID_CUT); });
    watch.Stop();
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    // Automation 1 keeps sheet mode OFF, unlike 2, but still brings the recut offset into the
    // block.
    const std::string block = sheetBlock("SET SPECIAL_LOAD=OPOS.SET OPOS_ORIGIN=MARK.SET OPOS_SHEET_MODE OFF."
                                         "SET OPOS_PANELLING OFF.SET RECUT_OFFSET=40.");
    ASSERT_EQ(stream.rfind(block, 0), 0u) << stream;
    const std::string reload = ESC + ";@:RELOAD_MARKERS.END.";
    // Nothing before the first wait, the reload before every later one.
    EXPECT_EQ(stream.substr(block.size()).rfind(";:ECN A U", 0), 0u) << stream;
    size_t reloads = 0, cuts = 0;
    for (auto at = stream.find(reload); at != std::string::npos; at = stream.find(reload, at + 1))
        ++reloads;
    // The cut-off is switched on in the settings, so it follows the end of each job and not only
    // the last; counting the pair counts the finished cuts.
    for (auto at = stream.find("U e @ ;:c "); at != std::string::npos; at = stream.find("U e @ ;:c ", at + 1))
        ++cuts;
    EXPECT_EQ(reloads, 3u);
    EXPECT_EQ(cuts, 3u);
    // One connection for the marker block, four for the waits and three for the cuts.
    EXPECT_EQ(cutter.connections(), 1 + 4 + 3);
    ASSERT_GE(watch.shown.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(watch.shown[k], wxString::Format("OPOS - Automation: #%d | Please wait...", k));
    EXPECT_TRUE(gui->IsEnabled());
}

// The roll loop needs a cutter that answers: refused before the marker
// block goes anywhere (it used to be written into a plot file first).
TEST_F(OposJobs, RollLoopOnAPlotFileRefusesBeforeWritingAnything)
{
    writeSumma("<DeviceType>10</DeviceType><summa_oposautomation>1</summa_oposautomation>");
    cGui* gui = startSheet();
    ASSERT_NE(gui, nullptr);
    // A name is ready although none should be asked for: if the port were opened, block.plt would
    // be written and the checks below would show it.
    files.files = {wxString::FromUTF8(path("block.plt").string())};
    runOpos(gui, [&](OPOS& d) { D::click(d, OPOS::ID_CUT); });
    EXPECT_EQ(files.asked, 0u);
    EXPECT_FALSE(std::filesystem::exists(path("block.plt")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Using automation on a file / stream is not possible.");
}

} // namespace
} // namespace trv::test
