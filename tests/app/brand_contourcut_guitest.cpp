// The GCC and Graphtec contour cuts from the frame's commands 1427 and 1428,
// against a fake cutter on loopback TCP with the staged plain HP-GL
// definition: what the dialogs show, what reaches the cutter (start
// command, the brand's prologue, the job), what config.xml keeps, and that
// the design is as it was once the dialog has gone.

#include "tests/app/dialog_script.h"
#include "tests/app/frame_fixture.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/document/design_shapes.h"

#include "app/gui.h"
#include "app/message_box_question.h"
#include "device/com.h"
#include "device/user_question.h"
#include "document/document_driver_owner.h"
#include "device/driver_plugin_base_list.h"
#include "dlg/dlg_gcc.h"
#include "dlg/dlg_graphtec.h"
#include "dlg/dlg_rolandgx24.h"
#include "help/help_panel.h"
#include "document/selection.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/layer.h"
#include "model/path.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/fake_spooler.h"
#include "device/job_archive.h"
#include "dlg/dlg_cut.h"
#include "dlg/dlg_preview.h"
#include "import/design_readers_impl.h"
#include "workarea/printout.h"

#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/aui/auibar.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>

namespace trv::test {
namespace {

using dialogs::dlg_gcc;
using dialogs::dlg_graphtec;

// The x, y pairs of the PD commands of an HP-GL stream.
std::vector<std::pair<long, long>> cutPoints(const std::string& stream)
{
    std::vector<std::pair<long, long>> out;
    static const std::regex pd("PD(-?\\d+),(-?\\d+)");
    for (auto it = std::sregex_iterator(stream.begin(), stream.end(), pd); it != std::sregex_iterator(); ++it)
        out.emplace_back(std::stol((*it)[1]), std::stol((*it)[2]));
    return out;
}

const std::string ESC = "\x1b";
const std::string ETX = "\x03";

// The jobs' notices (port errors), as the program's message box would show them.
class RecordingQuestion : public cUserQuestion {
public:
    bool askYesNo(const wxString&, const wxString&) override { return false; }
    void showMessage(const wxString& message, const wxString&) override { told.push_back(message); }
    std::vector<wxString> told;
};

class BrandContourCut : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        cDocumentDriverOwner::setDefaultUserQuestion(&question);
        // The dialogs' pictures, as the resource package carries them.
        for (const char* picture : {"graphtec_rotate0.png", "graphtec_rotate90.png", "graphtec_regmark1.png",
                                    "graphtec_regmark2.png", "graphtec_regmarksize.png", "roland_cropmarks3.png",
                                    "roland_cropmarks4.png"})
            package.add(std::string("gfx/") + picture,
                        readFile(sourceDir() / "resources" / "res" / "gfx" / picture));
        std::filesystem::create_directories(resDir());
        std::filesystem::copy_file(stageDir() / "share" / "Trelvic2" / "drivers.pkg", resDir() / "drivers.pkg",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        Com::setDefaultPlotFileChooser(nullptr);
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        FrameTest::TearDown();
    }

    // The plain HP-GL cutter at port; extra keys inside Config.
    void writeCutter(const std::string& port, const std::string& extra = {})
    {
        writeConfigKeys("<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                        "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY><SegmSizeX>25000</SegmSizeX>"
                        "<SegmSizeY>600</SegmSizeY><ShowFeedDialog>0</ShowFeedDialog>"
                        "<WaitUntilFinished>0</WaitUntilFinished><UseEndPosition>0</UseEndPosition>"
                        + port + extra);
    }
    static std::string tcpPort(const FakeTcpCutter& cutter)
    {
        return "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(cutter.port())
               + "</TcpPort>";
    }

    // A closed rectangle, tight range, one colour.
    void addRect(double x0, double y0, double x1, double y1)
    {
        addRectangle(*doc, x0, y0, x1, y1, CMYK_color(200, 0, 0, 0, true, false));
    }

    // A frame with one 200 x 100 mm rectangle, the layer turned by rotation.
    cGui* startWithDesign(double rotation = 0.0)
    {
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        doc = gui->getDocument();
        addRect(0, 0, 200, 100);
        finishImportedDesign(*doc, rotation);
        return gui;
    }

    // Runs the frame's command; act answers the dialog inside its modal loop.
    void runCommand(cGui* gui, int command, const std::function<void(wxDialog&)>& act)
    {
        MessageBoxRecorder answer(boxes, [&](wxDialog& d) {
            ++shown;
            title = d.GetTitle();
            className = d.GetClassInfo()->GetClassName();
            act(d);
        });
        wxCommandEvent event(wxEVT_MENU, command);
        gui->ProcessWindowEvent(event);
    }

    // The packaged SkyCut cutter at the fake cutter, Rotate90 and ViewUpward
    // off, and a 200 mm square sheet: 1 mm bars 5 mm tall at x 10 and 110 in
    // both mark rows, the design between them.
    cGui* startSkyCutSheet(const FakeTcpCutter& cutter)
    {
        writeConfigKeys("<Manufacturer>SkyCut</Manufacturer><PlotterName>SkyCut 720</PlotterName>"
                        "<Rotate90>0</Rotate90><ViewUpward>0</ViewUpward><MetricsType>0</MetricsType>"
                        "<RollSizeX>25000</RollSizeX><RollSizeY>720</RollSizeY><SegmSizeX>2000</SegmSizeX>"
                        "<SegmSizeY>2000</SegmSizeY><ShowFeedDialog>0</ShowFeedDialog>"
                        "<WaitUntilFinished>0</WaitUntilFinished><UseEndPosition>0</UseEndPosition>"
                        + tcpPort(cutter));
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        doc = gui->getDocument();
        addRect(0, 20, 200, 180);
        for (double x : {10.0, 110.0}) {
            addRect(x, 0, x + 1, 5);
            addRect(x, 195, x + 1, 200);
        }
        finishImportedDesign(*doc);
        return gui;
    }

    // The whole stream of one cut: the job's own bytes follow the prologue.
    static std::string jobPart(const std::string& stream, const std::string& prologue)
    {
        const auto at = stream.find(prologue);
        return at == std::string::npos ? std::string() : stream.substr(at + prologue.size());
    }

    std::vector<tvPoint> designPoints() const { return test::designPoints(*doc); }

    static wxString label(wxDialog& d, int id)
    {
        auto* text = dynamic_cast<wxStaticText*>(d.FindWindow(id));
        return text ? text->GetLabel() : wxString("<no label>");
    }
    static bool enabled(wxDialog& d, int id)
    {
        wxWindow* w = d.FindWindow(id);
        return w && w->IsEnabled();
    }

    using D = DialogTest;
    RecordingQuestion question;
    cTrelvic* doc = nullptr;
    int shown = 0;
    wxString title;
    wxString className;
    // Message boxes shown meanwhile, answered with OK.
    std::vector<wxString> boxes;
};

// --- GCC ----------------------------------------------------------------------------------

TEST_F(BrandContourCut, GccCutSendsPrologueThenJobAndStaysOpenForTheNextSheet)
{
    FakeTcpCutter cutter;
    writeCutter(tcpPort(cutter));
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    const std::string prologue = ESC + ".D4;0;0;1000:" + ESC + ".D1;8000;4000:";
    std::string first;
    int result = -2;
    runCommand(gui, ID_GCC_CONTOUR_CUT, [&](wxDialog& d) {
        EXPECT_FALSE(d.IsModal() && d.GetWindowStyleFlag() & wxCLOSE_BOX);
        EXPECT_EQ(D::shown(d, dlg_gcc::ID_MARK_LENGTH), "25.00 mm");
        D::click(d, dlg_gcc::ID_CUT);
        EXPECT_TRUE(cutter.waitForHostClose());
        first = cutter.received();
        EXPECT_TRUE(d.IsModal());
        D::click(d, dlg_gcc::ID_CUT);
        EXPECT_TRUE(cutter.waitForBytes(2 * first.size()));
        EXPECT_TRUE(cutter.waitForHostClose());
        D::click(d, dlg_gcc::ID_CANCEL);
        result = d.GetReturnCode();
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(title, "GCC Contour-Cut");
    EXPECT_EQ(className, "dlg_gcc");
    EXPECT_EQ(result, 0);
    // The definition's start command is empty: the prologue leads, in one
    // piece, and the job's initialise follows it.
    ASSERT_EQ(first.rfind(prologue, 0), 0u) << first;
    const std::string job = jobPart(first, prologue);
    EXPECT_EQ(job.rfind("IN;", 0), 0u) << job;
    EXPECT_NE(job.find("PD8000,0"), std::string::npos) << job;
    EXPECT_EQ(cutter.received(), first + first);
    EXPECT_EQ(cutter.connections(), 2);
    // The nine keys, written at the Cut.
    EXPECT_EQ(configValue("GCC_RegLength"), "25.000000");
    EXPECT_EQ(configValue("GCC_XCopies"), "1");
    EXPECT_EQ(configValue("GCC_UseSegmental"), "0");
    EXPECT_TRUE(messages.empty() && question.told.empty());
}

// A design whose every path has its knife off: the cut is refused before
// the prologue, which sets the cutter reading its marks, goes out (it was
// sent, then the job said that nothing was sent).
TEST_F(BrandContourCut, ACutOfNothingSendsNoPrologue)
{
    const struct {
        const char* name;
        int command;
        int cut, cancel;
    } roads[] = {{"GCC", ID_GCC_CONTOUR_CUT, dlg_gcc::ID_CUT, dlg_gcc::ID_CANCEL},
                 {"Graphtec", ID_GRAPHTEC_CONTOUR_CUT, dlg_graphtec::ID_CUT, dlg_graphtec::ID_CANCEL}};
    FakeTcpCutter cutter;
    writeCutter(tcpPort(cutter));
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    for (cPath& p : doc->getImagePaths())
        p.getStatus() |= PathAuxiliary;
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        question.told.clear();
        runCommand(gui, road.command, [&](wxDialog& d) {
            D::click(d, road.cut);
            D::click(d, road.cancel);
        });
        EXPECT_EQ(question.told, std::vector<wxString>{doc->_TR(1201)});
    }
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(cutter.received(), "");
}

TEST_F(BrandContourCut, GccSwitchesEnableTheirFieldsAndCutSendsTheirCommands)
{
    FakeTcpCutter cutter;
    writeCutter(tcpPort(cutter), "<GCC_SegmXStep>300</GCC_SegmXStep><GCC_XCopies>2</GCC_XCopies>"
                                 "<GCC_YCopies>3</GCC_YCopies><GCC_Spacing>10</GCC_Spacing>"
                                 "<GCC_RegThick>0.5</GCC_RegThick>");
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    runCommand(gui, ID_GCC_CONTOUR_CUT, [&](wxDialog& d) {
        for (int id : {dlg_gcc::ID_STEP_X, dlg_gcc::ID_STEP_Y, dlg_gcc::ID_SPACING, dlg_gcc::ID_COPIES_X,
                       dlg_gcc::ID_COPIES_Y})
            EXPECT_FALSE(enabled(d, id)) << id;
        D::tick(d, dlg_gcc::ID_USE_SEGMENTAL, true);
        EXPECT_TRUE(enabled(d, dlg_gcc::ID_STEP_X));
        EXPECT_TRUE(enabled(d, dlg_gcc::ID_STEP_Y));
        EXPECT_FALSE(enabled(d, dlg_gcc::ID_COPIES_X));
        D::tick(d, dlg_gcc::ID_USE_COPIES, true);
        for (int id : {dlg_gcc::ID_SPACING, dlg_gcc::ID_COPIES_X, dlg_gcc::ID_COPIES_Y})
            EXPECT_TRUE(enabled(d, id)) << id;
        EXPECT_EQ(D::shown(d, dlg_gcc::ID_COPIES_Y), "3");
        EXPECT_EQ(D::shown(d, dlg_gcc::ID_MARK_THICKNESS), "0.50 mm");
        D::type(d, dlg_gcc::ID_MARK_THICKNESS, "0,25 mm");
        D::click(d, dlg_gcc::ID_CUT);
        EXPECT_TRUE(cutter.waitForHostClose());
        D::click(d, dlg_gcc::ID_CANCEL);
    });
    const std::string prologue = ESC + ".D4;0;0;1000:" + ESC + ".D1;8000;4000:" + ESC
                                 + ".D2;8000;4000;12000;12000:" + ESC + ".D3;2;3;400:";
    EXPECT_EQ(cutter.received().rfind(prologue + "IN;", 0), 0u) << cutter.received();
    EXPECT_EQ(configValue("GCC_UseSegmental"), "1");
    EXPECT_EQ(configValue("GCC_UseMultipleCopies"), "1");
    EXPECT_EQ(configValue("GCC_RegThick"), "0.250000"); // no command carries it
}

TEST_F(BrandContourCut, GccCancelLeavesConfigUntouchedAndInchesReadBack)
{
    FakeTcpCutter cutter;
    writeCutter(tcpPort(cutter), "<MetricsType>2</MetricsType><Decimals>4</Decimals>");
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    const std::string before = readFile(configPath());
    runCommand(gui, ID_GCC_CONTOUR_CUT, [&](wxDialog& d) {
        const wxString inch = doc->getUnitString();
        EXPECT_TRUE(D::shown(d, dlg_gcc::ID_STEP_X).EndsWith(" " + inch)) << D::shown(d, dlg_gcc::ID_STEP_X);
        for (int id : {dlg_gcc::ID_STEP_X_UNIT, dlg_gcc::ID_STEP_Y_UNIT, dlg_gcc::ID_SPACING_UNIT,
                       dlg_gcc::ID_MARK_LENGTH_UNIT, dlg_gcc::ID_MARK_THICKNESS_UNIT})
            EXPECT_EQ(label(d, id), inch) << id;
        D::type(d, dlg_gcc::ID_MARK_LENGTH, "xyz");
        D::click(d, dlg_gcc::ID_CANCEL);
    });
    EXPECT_EQ(readFile(configPath()), before);
    EXPECT_EQ(cutter.connections(), 0);

    runCommand(gui, ID_GCC_CONTOUR_CUT, [&](wxDialog& d) {
        D::click(d, dlg_gcc::ID_CUT);
        EXPECT_TRUE(cutter.waitForHostClose());
        D::click(d, dlg_gcc::ID_CANCEL);
    });
    // 300 mm went through the inch field and came back within its decimals.
    double step = 0.0;
    ASSERT_TRUE(configValue("GCC_SegmXStep").ToCDouble(&step));
    EXPECT_NEAR(step, 300.0, 25.4 * 0.00005 + 1e-9);
}

// --- From the driver package ------------------------------------------------------------------

// The packaged GCC and SkyCut definitions: their models offer their contour
// cut in the Cut menu and on the tools bar, and the cut sends what the
// cutter reads. No definition had such a model before, so neither command
// could be reached.
TEST_F(BrandContourCut, GccModelFromThePackageOffersAndCutsTheGccContourCut)
{
    FakeTcpCutter cutter;
    writeConfigKeys("<Manufacturer>GCC</Manufacturer><PlotterName>GCC 610</PlotterName>"
                    "<RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY><SegmSizeX>25000</SegmSizeX>"
                    "<SegmSizeY>610</SegmSizeY><ShowFeedDialog>0</ShowFeedDialog>"
                    "<WaitUntilFinished>0</WaitUntilFinished><UseEndPosition>0</UseEndPosition>"
                    + tcpPort(cutter));
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    EXPECT_NE(gui->GetMenuBar()->FindItem(ID_GCC_CONTOUR_CUT), nullptr);
    EXPECT_NE(gui->getToolsToolBar()->FindTool(ID_GCC_CONTOUR_CUT), nullptr);
    EXPECT_EQ(gui->GetMenuBar()->FindItem(ID_SKYCUT_CONTOUR_CUT), nullptr);
    runCommand(gui, ID_GCC_CONTOUR_CUT, [&](wxDialog& d) {
        D::click(d, dlg_gcc::ID_CUT);
        EXPECT_TRUE(cutter.waitForHostClose());
        D::click(d, dlg_gcc::ID_CANCEL);
    });
    const std::string stream = cutter.received();
    const std::string prologue = ESC + ".D4;0;0;1000:" + ESC + ".D1;8000;4000:";
    ASSERT_EQ(stream.rfind(prologue + "IN;", 0), 0u) << stream;
    EXPECT_GE(cutPoints(stream).size(), 4u) << stream;
    EXPECT_EQ(stream.substr(stream.size() - 4), "SP0;") << stream;
    EXPECT_TRUE(question.told.empty());
}

TEST_F(BrandContourCut, SkyCutModelFromThePackageOffersAndCutsTheSkyCutContourCut)
{
    FakeTcpCutter cutter;
    cGui* gui = startSkyCutSheet(cutter);
    ASSERT_NE(gui, nullptr);
    EXPECT_NE(gui->GetMenuBar()->FindItem(ID_SKYCUT_CONTOUR_CUT), nullptr);
    EXPECT_NE(gui->getToolsToolBar()->FindTool(ID_SKYCUT_CONTOUR_CUT), nullptr);

    // The question as the program asks it: a message box, answered with
    // its OK button.
    cMessageBoxQuestion boxes;
    cDocumentDriverOwner::setDefaultUserQuestion(&boxes);
    std::vector<long> styles;
    DialogScript script;
    script.answer = [&](wxDialog& d) {
        auto* box = dynamic_cast<wxMessageDialog*>(&d);
        if (!box)
            return static_cast<int>(wxID_CANCEL);
        styles.push_back(box->GetMessageDialogStyle());
        return static_cast<int>(wxID_OK);
    };
    wxCommandEvent event(wxEVT_MENU, ID_SKYCUT_CONTOUR_CUT);
    gui->ProcessWindowEvent(event);
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].message, doc->_TR(493));
    // "... then press OK": OK and Cancel, no Yes and No (it was Yes/No).
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0] & (wxOK | wxCANCEL | wxYES_NO), wxOK | wxCANCEL);

    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    const std::string head = "IN;BD:102,1;BD:103,0;TB26,4000,7960;CT1;";
    ASSERT_EQ(stream.rfind(head, 0), 0u) << stream;
    // The tile's cut, then the move to the frame's end (100 mm along the
    // roll; Rotate90 off writes y first) and the end command.
    EXPECT_NE(stream.find("PD", head.size()), std::string::npos) << stream;
    EXPECT_EQ(stream.substr(stream.size() - 13), "PU0,4000;SP0;") << stream;
}

// Cancel at the SkyCut question sends nothing, through the same box; a
// sheet whose every knife is off is refused before the question and the
// mark commands (they went out, then the job cut nothing).
TEST_F(BrandContourCut, SkyCutSendsNothingWhenCancelledOrWithNothingToCut)
{
    const struct {
        const char* name;
        bool knivesOff;
        int answer;
        long text; // of the one box shown
    } cases[] = {{"cancelled at the question", false, wxID_CANCEL, 493}, {"every knife off", true, wxID_OK, 1201}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTcpCutter cutter;
        cGui* gui = startSkyCutSheet(cutter);
        ASSERT_NE(gui, nullptr);
        if (c.knivesOff)
            for (cPath& p : doc->getImagePaths())
                p.getStatus() |= PathAuxiliary;
        cMessageBoxQuestion boxes;
        cDocumentDriverOwner::setDefaultUserQuestion(&boxes);
        DialogScript script;
        script.answer = [&](wxDialog&) { return c.answer; };
        wxCommandEvent event(wxEVT_MENU, ID_SKYCUT_CONTOUR_CUT);
        gui->ProcessWindowEvent(event);
        ASSERT_EQ(script.shown.size(), 1u);
        EXPECT_EQ(script.shown[0].message, doc->_TR(c.text));
        wxMilliSleep(50);
        EXPECT_EQ(cutter.connections(), 0);
        EXPECT_EQ(cutter.received(), "");
    }
}

// --- Graphtec -------------------------------------------------------------------------------

TEST_F(BrandContourCut, GraphtecOrientationFollowsRotate90)
{
    FakeTcpCutter cutter;
    for (const bool rotate90 : {true, false}) {
        SCOPED_TRACE(rotate90);
        writeCutter(tcpPort(cutter), std::string("<Rotate90>") + (rotate90 ? "1" : "0") + "</Rotate90>"
                                         "<GR_NrOfPoints>0</GR_NrOfPoints>");
        cGui* gui = startWithDesign();
        ASSERT_NE(gui, nullptr);
        const std::size_t before = cutter.received().size();
        runCommand(gui, ID_GRAPHTEC_CONTOUR_CUT, [&](wxDialog& d) {
            EXPECT_EQ(D::shown(d, dlg_graphtec::ID_DISTANCE_X), rotate90 ? "200.00 mm" : "100.00 mm");
            EXPECT_EQ(D::shown(d, dlg_graphtec::ID_DISTANCE_Y), rotate90 ? "100.00 mm" : "200.00 mm");
            EXPECT_EQ(static_cast<dlg_graphtec&>(d).getPictureName(),
                      rotate90 ? "graphtec_rotate90.png" : "graphtec_rotate0.png");
            D::click(d, dlg_graphtec::ID_CUT);
            EXPECT_TRUE(cutter.waitForHostClose());
            D::click(d, dlg_graphtec::ID_CANCEL);
        });
        const std::string block = "TB99" + ETX + (rotate90 ? "TB50,0" : "TB50,1") + ETX + "TB57,1,1" + ETX
                                  + "TB59,0,0" + ETX + "TB52,1" + ETX + "TB51,400" + ETX + "TB55,1" + ETX
                                  + (rotate90 ? "TB22,8000" : "TB22,4000") + ETX + ETX + "TB99" + ETX;
        const std::string stream = cutter.received().substr(before);
        EXPECT_EQ(stream.rfind(block + "IN;", 0), 0u) << stream;
        gui->Destroy();
        wxTheApp->ProcessIdle();
    }
    EXPECT_EQ(title, "Graphtec Contour-Cut");
    EXPECT_EQ(className, "dlg_graphtec");
}

// The count is of cuts sent: a refused port (text 33) and a design with
// every knife off (text 1201) send nothing and count nothing (both used to
// count a cut). A Reset is kept only by a cut that happened.
TEST_F(BrandContourCut, GraphtecCountsOnlyCutsSentAndResetIsKeptOnlyByACut)
{
    writeCutter("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort>",
                "<GR_NumCuts>7</GR_NumCuts><GR_Pattern>0</GR_Pattern>");
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    runCommand(gui, ID_GRAPHTEC_CONTOUR_CUT, [&](wxDialog& d) {
        EXPECT_EQ(D::shown(d, dlg_graphtec::ID_COUNT), "7");
        EXPECT_TRUE(static_cast<wxRadioButton*>(d.FindWindow(dlg_graphtec::ID_MARK_TYPE_1))->GetValue());
        EXPECT_EQ(static_cast<wxRadioBox*>(d.FindWindow(dlg_graphtec::ID_READING_POINTS))->GetSelection(), 1);
        D::click(d, dlg_graphtec::ID_CUT);
        EXPECT_TRUE(d.IsModal());
        EXPECT_EQ(D::shown(d, dlg_graphtec::ID_COUNT), "7");
        D::click(d, dlg_graphtec::ID_CANCEL);
    });
    EXPECT_EQ(question.told, std::vector<wxString>{"E33"});
    EXPECT_EQ(configValue("GR_NumCuts"), "7");
    EXPECT_EQ(configValue("GR_Pattern"), "1");

    FakeTcpCutter cutter;
    writeCutter(tcpPort(cutter), "<GR_NumCuts>7</GR_NumCuts>");
    for (cPath& p : doc->getImagePaths())
        p.getStatus() |= PathAuxiliary;
    question.told.clear();
    runCommand(gui, ID_GRAPHTEC_CONTOUR_CUT, [&](wxDialog& d) {
        D::click(d, dlg_graphtec::ID_CUT);
        EXPECT_EQ(D::shown(d, dlg_graphtec::ID_COUNT), "7");
        D::click(d, dlg_graphtec::ID_CANCEL);
    });
    EXPECT_EQ(question.told, std::vector<wxString>{doc->_TR(1201)});
    EXPECT_EQ(configValue("GR_NumCuts"), "7");
    EXPECT_EQ(cutter.connections(), 0);

    for (cPath& p : doc->getImagePaths())
        p.getStatus() &= ~PathAuxiliary;
    question.told.clear();
    runCommand(gui, ID_GRAPHTEC_CONTOUR_CUT, [&](wxDialog& d) {
        D::click(d, dlg_graphtec::ID_CUT);
        EXPECT_EQ(D::shown(d, dlg_graphtec::ID_COUNT), "8");
        D::click(d, dlg_graphtec::ID_CANCEL);
    });
    EXPECT_TRUE(question.told.empty());
    EXPECT_TRUE(cutter.waitForBytes(1));
    EXPECT_EQ(configValue("GR_NumCuts"), "8");

    // Reset, then Cancel: the old count comes back.
    runCommand(gui, ID_GRAPHTEC_CONTOUR_CUT, [&](wxDialog& d) {
        D::click(d, dlg_graphtec::ID_RESET_COUNT);
        EXPECT_EQ(D::shown(d, dlg_graphtec::ID_COUNT), "0");
        D::click(d, dlg_graphtec::ID_CANCEL);
    });
    EXPECT_EQ(configValue("GR_NumCuts"), "8");
    // Reset, then Cut: 1 is stored.
    runCommand(gui, ID_GRAPHTEC_CONTOUR_CUT, [&](wxDialog& d) {
        EXPECT_EQ(D::shown(d, dlg_graphtec::ID_COUNT), "8");
        D::click(d, dlg_graphtec::ID_RESET_COUNT);
        D::click(d, dlg_graphtec::ID_CUT);
        EXPECT_EQ(D::shown(d, dlg_graphtec::ID_COUNT), "1");
        D::click(d, dlg_graphtec::ID_CANCEL);
    });
    EXPECT_EQ(configValue("GR_NumCuts"), "1");
}

// A window's static event table (the accessor is protected).
struct EventTableOf : wxDialog {
    static const wxEventTable* of(const wxDialog& d) { return (d.*(&EventTableOf::GetEventTable))(); }
};

// The table routes exactly these four controls, in this order, to the one
// handler; the fields and choices reach no handler of the dialog.
TEST_F(BrandContourCut, GraphtecEventTableAndArraySwitch)
{
    const wxClassInfo* info = wxClassInfo::FindClass("dlg_graphtec");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxDialog)));
    EXPECT_FALSE(info->IsDynamic());
    EXPECT_TRUE(wxClassInfo::FindClass("dlg_gcc")->IsDynamic());

    writeCutter("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort>");
    cGui* gui = startWithDesign();
    ASSERT_NE(gui, nullptr);
    runCommand(gui, ID_GRAPHTEC_CONTOUR_CUT, [&](wxDialog& d) {
        const wxEventTable* table = EventTableOf::of(d);
        ASSERT_NE(table, nullptr);
        const struct {
            int id;
            wxEventType type;
        } expected[] = {{dlg_graphtec::ID_CUT, wxEVT_BUTTON},
                        {dlg_graphtec::ID_CANCEL, wxEVT_BUTTON},
                        {dlg_graphtec::ID_USE_ARRAY, wxEVT_CHECKBOX},
                        {dlg_graphtec::ID_RESET_COUNT, wxEVT_BUTTON}};
        int n = 0;
        for (const wxEventTableEntry* e = table->entries; e->m_fn; ++e, ++n) {
            ASSERT_LT(n, 4);
            EXPECT_EQ(e->m_id, expected[n].id);
            EXPECT_EQ(e->m_eventType, expected[n].type);
            EXPECT_TRUE(e->m_fn->IsMatching(*table->entries[0].m_fn));
        }
        EXPECT_EQ(n, 4);

        const int array[] = {2807, 2808, 2809, 2810, 2811, 2812, 2813, 2814, 2815};
        for (int id : array)
            EXPECT_FALSE(enabled(d, id)) << id;
        EXPECT_TRUE(enabled(d, dlg_graphtec::ID_DISTANCE_X));
        D::tick(d, dlg_graphtec::ID_USE_ARRAY, true);
        for (int id : array)
            EXPECT_TRUE(enabled(d, id)) << id;
        EXPECT_TRUE(enabled(d, dlg_graphtec::ID_MARK_LENGTH));
        D::tick(d, dlg_graphtec::ID_USE_ARRAY, false);
        EXPECT_FALSE(enabled(d, 2814));
        D::click(d, dlg_graphtec::ID_CANCEL);
        EXPECT_EQ(d.GetReturnCode(), 0);
    });
}

// --- Both -----------------------------------------------------------------------------------

TEST_F(BrandContourCut, RotatedLayerIsBackAndPlotFileStartsWithThePrologue)
{
    class Chooser : public Com::PlotFileChooser {
    public:
        explicit Chooser(wxString p) : file(std::move(p)) {}
        bool choosePlotFile(wxString& out) override
        {
            out = file;
            return true;
        }
        wxString file;
    } chooser(wxString::FromUTF8(path("gcc.plt").string()));
    Com::setDefaultPlotFileChooser(&chooser);
    writeCutter("<DeviceType>10</DeviceType>");
    cGui* gui = startWithDesign(33.0);
    ASSERT_NE(gui, nullptr);
    const std::vector<tvPoint> before = designPoints();
    for (int command : {ID_GCC_CONTOUR_CUT, ID_GRAPHTEC_CONTOUR_CUT}) {
        runCommand(gui, command, [&](wxDialog& d) {
            D::click(d, command == ID_GCC_CONTOUR_CUT ? dlg_gcc::ID_CUT : dlg_graphtec::ID_CUT);
            D::click(d, command == ID_GCC_CONTOUR_CUT ? dlg_gcc::ID_CANCEL : dlg_graphtec::ID_CANCEL);
        });
        const std::string written = readFile(path("gcc.plt"));
        EXPECT_EQ(written.rfind(command == ID_GCC_CONTOUR_CUT ? ESC + ".D4;0;0;1000:" : "TB99" + ETX, 0), 0u)
            << written;
        const std::vector<tvPoint> after = designPoints();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_NEAR(after[i].x, before[i].x, 1e-9);
            EXPECT_NEAR(after[i].y, before[i].y, 1e-9);
        }
        EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 33.0);
    }
}

// --- Roland ---------------------------------------------------------------------------------

// The real Roland plug-in from the staged plug-ins folder, the shipped Roland
// definition, the fake cutter on loopback TCP.
class RolandContourCut : public BrandContourCut {
protected:
    void SetUp() override
    {
        BrandContourCut::SetUp();
        const auto drivers = dir() / "prefix" / "lib" / "Trelvic2" / "drivers";
        std::filesystem::create_directories(drivers);
        std::filesystem::copy_file(stageDir() / "lib" / "Trelvic2" / "drivers" / "roland_cutter.so",
                                   drivers / "roland_cutter.so", std::filesystem::copy_options::overwrite_existing);
    }

    void writeRoland(const std::string& port, const std::string& extra = {})
    {
        writeConfigKeys("<Manufacturer>Roland</Manufacturer><PlotterName>GX-24</PlotterName>"
                        "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY><SegmSizeX>25000</SegmSizeX>"
                        "<SegmSizeY>600</SegmSizeY><ShowFeedDialog>0</ShowFeedDialog>"
                        "<WaitUntilFinished>0</WaitUntilFinished><UseEndPosition>0</UseEndPosition>"
                        + port + extra);
    }

    // A printed sheet width x height mm: 5 mm crop marks in `marks` corners
    // (lower left, upper left, upper right, lower right), a 50 mm square in
    // the middle and a short bar ending exactly 0.5 mm below the top edge.
    cGui* startSheet(double width, double height, int marks = 4)
    {
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        doc = gui->getDocument();
        const tvPoint corners[] = {{0, 0}, {0, height - 5}, {width - 5, height - 5}, {width - 5, 0}};
        for (int i = 0; i < marks; ++i)
            addRect(corners[i].x, corners[i].y, corners[i].x + 5, corners[i].y + 5);
        if (marks < 4) // the image keeps its size without the missing marks
            addRect(width - 1, 0, width, 1);
        addRect(width / 2 - 25, height / 2 - 25, width / 2 + 25, height / 2 + 25);
        addRect(width / 2 - 10, height - 20, width / 2 + 10, height - 0.5);
        finishImportedDesign(*doc);
        return gui;
    }

    int auxiliaryCount() const
    {
        int n = 0;
        for (const cPath& p : doc->getImagePaths())
            n += p.isStatus(PathAuxiliary) ? 1 : 0;
        return n;
    }

    // The PJL header of a stream: everything before the initialise.
    static std::string header(const std::string& stream) { return stream.substr(0, stream.find("IN;")); }
};

TEST_F(RolandContourCut, CutHandsTheCropmarkLineToThePluginAndCutsAroundTheMarks)
{
    FakeTcpCutter cutter;
    writeRoland(tcpPort(cutter), "<Rotate90>0</Rotate90>");
    cGui* gui = startSheet(220, 180);
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(doc->getDriverPlugins().GetCount(), 1u);
    doc->setFitArea(true);
    const std::vector<tvPoint> before = designPoints();
    int auxiliaryWhileShown = 0;
    runCommand(gui, ID_ROLAND_CONTOUR_CUT, [&](wxDialog& d) {
        auto& roland = static_cast<dialogs::dlg_rolandgx24&>(d);
        EXPECT_EQ(d.GetId(), 3400);
        EXPECT_TRUE(d.GetWindowStyleFlag() & wxCLOSE_BOX);
        EXPECT_EQ(roland.getCropmarkCount(), 4);
        EXPECT_DOUBLE_EQ(roland.getCropmarkSize(), 5.0);
        EXPECT_EQ(roland.getPictureName(), "roland_cropmarks4.png");
        EXPECT_EQ(static_cast<wxChoice*>(d.FindWindow(3409))->GetStringSelection(), "A4 Portrait");
        EXPECT_EQ(D::shown(d, 3401), "170.00 mm");
        EXPECT_EQ(D::shown(d, 3403), "210.00 mm");
        EXPECT_FALSE(enabled(d, 3401));
        EXPECT_EQ(D::shown(d, 3405), "5.00 mm");
        EXPECT_EQ(D::shown(d, 3407), "5.00 mm");
        // Help pane: the fixture's package has no help; English it is.
        auto* help = dynamic_cast<HelpPanel*>(d.FindWindow(HelpPanel::ID_PANEL));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->getHomePage(), "wxfs://" + cTrelvic::getResourcePackagePath()
                                           + ";protocol=zip/help/english/inline/roland.htm");
        // Four marks, the bar at the top strip.
        auxiliaryWhileShown = auxiliaryCount();
        D::click(d, wxID_OK);
    });
    EXPECT_EQ(title, "Roland Contourcut");
    EXPECT_EQ(auxiliaryWhileShown, 5);
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string stream = cutter.received();
    const std::string head = header(stream);
    const auto line = head.find("@PJL DO CROPMARK 200,200,6800,8400,4 \n");
    ASSERT_NE(line, std::string::npos) << head;
    EXPECT_LT(line, head.find("@PJL ENTER LANGUAGE = CAMMGL3"));
    // Only the middle square is cut: one closed run of five moves.
    EXPECT_EQ(cutPoints(stream).size(), 5u) << stream;

    // Afterwards: bits, fit area and coordinates as they were.
    EXPECT_EQ(auxiliaryCount(), 0);
    EXPECT_TRUE(doc->getLayerFitArea());
    const std::vector<tvPoint> after = designPoints();
    ASSERT_EQ(after.size(), before.size());

    // A later ordinary job through the plug-in carries no crop-mark line.
    class Chooser : public Com::PlotFileChooser {
    public:
        explicit Chooser(wxString p) : file(std::move(p)) {}
        bool choosePlotFile(wxString& out) override
        {
            out = file;
            return true;
        }
        wxString file;
    } chooser(wxString::FromUTF8(path("later.plt").string()));
    Com::setDefaultPlotFileChooser(&chooser);
    gui->cutDesign(false, true);
    const std::string later = readFile(path("later.plt"));
    EXPECT_NE(later.find("@PJL ENTER LANGUAGE = CAMMGL3"), std::string::npos) << later;
    EXPECT_EQ(later.find("CROPMARK"), std::string::npos) << later;
}

TEST_F(RolandContourCut, CancelHandsNothingOverAndClearsOnlyTheDialogsBits)
{
    FakeTcpCutter cutter;
    writeRoland(tcpPort(cutter), "<Rotate90>1</Rotate90>");
    cGui* gui = startSheet(190, 220, 2);
    ASSERT_NE(gui, nullptr);
    // The user's "knife off" path keeps its bit.
    doc->getImagePaths().front().getStatus() |= PathAuxiliary;
    const int answers[] = {wxID_CANCEL, -2 /* escape */};
    for (int answer : answers) {
        runCommand(gui, ID_ROLAND_CONTOUR_CUT, [&](wxDialog& d) {
            auto& roland = static_cast<dialogs::dlg_rolandgx24&>(d);
            EXPECT_EQ(roland.getCropmarkCount(), 2);
            EXPECT_EQ(roland.getPictureName(), "roland_cropmarks3.png");
            EXPECT_EQ(static_cast<wxChoice*>(d.FindWindow(3409))->GetStringSelection(), "Custom size");
            EXPECT_TRUE(enabled(d, 3401));
            if (answer == wxID_CANCEL) {
                D::click(d, wxID_CANCEL);
            } else {
                wxKeyEvent escape(wxEVT_CHAR_HOOK);
                escape.m_keyCode = WXK_ESCAPE;
                d.ProcessWindowEvent(escape);
            }
        });
    }
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(auxiliaryCount(), 1);
    EXPECT_TRUE(doc->getImagePaths().front().isStatus(PathAuxiliary));
}

TEST_F(RolandContourCut, PresetsAndFieldsReachTheLineAsTheyRead)
{
    FakeTcpCutter cutter;
    writeRoland(tcpPort(cutter), "<Rotate90>1</Rotate90>");
    cGui* gui = startSheet(180, 220, 3);
    ASSERT_NE(gui, nullptr);
    const struct {
        const char* baseX;
        const char* baseY;
        std::string expected; // after "@PJL DO CROPMARK "
    } cases[] = {
        {"5.01", "-0.01", "200,0,13000,6800,3 \n"},
        {"0", "2,5 mm", "0,100,13000,6800,3 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.baseX) + " " + c.baseY);
        const std::size_t before = cutter.received().size();
        runCommand(gui, ID_ROLAND_CONTOUR_CUT, [&](wxDialog& d) {
            EXPECT_EQ(static_cast<dialogs::dlg_rolandgx24&>(d).getCropmarkCount(), 3);
            EXPECT_EQ(static_cast<dialogs::dlg_rolandgx24&>(d).getPictureName(), "roland_cropmarks3.png");
            auto* choice = static_cast<wxChoice*>(d.FindWindow(3409));
            EXPECT_EQ(choice->GetStringSelection(), "A4 Portrait");
            choice->SetSelection(5);
            wxCommandEvent pick(wxEVT_CHOICE, 3409);
            pick.SetInt(5);
            choice->ProcessWindowEvent(pick);
            EXPECT_EQ(D::shown(d, 3401), "325.00 mm");
            EXPECT_EQ(D::shown(d, 3403), "170.00 mm");
            EXPECT_FALSE(enabled(d, 3401));
            choice->SetSelection(6);
            pick.SetInt(6);
            choice->ProcessWindowEvent(pick);
            EXPECT_TRUE(enabled(d, 3403));
            EXPECT_EQ(D::shown(d, 3401), "325.00 mm");
            D::type(d, 3403, "170");
            D::type(d, 3405, c.baseX);
            D::type(d, 3407, c.baseY);
            D::click(d, wxID_OK);
        });
        ASSERT_TRUE(cutter.waitForHostClose());
        const std::string head = header(cutter.received().substr(before));
        EXPECT_NE(head.find("@PJL DO CROPMARK " + c.expected), std::string::npos) << head;
    }
}

// A field that holds no length the crop-mark line can carry is refused with
// a message naming it, and the dialog stays open: W "1e300", L "abc" and Base
// X "-3" used to send "@PJL DO CROPMARK -120,200,9223372036854775807,0,4"
// without a word. Nothing reaches the plug-in or the cutter until the
// fields are right.
TEST_F(RolandContourCut, FieldsThatHoldNoLengthTheLineCanCarryAreRefused)
{
    FakeTcpCutter cutter;
    writeRoland(tcpPort(cutter), "<Rotate90>0</Rotate90>");
    cGui* gui = startSheet(220, 180);
    ASSERT_NE(gui, nullptr);
    const struct {
        const char *w, *l, *baseX, *baseY;
        const char* refused; // the start of the message
    } rows[] = {
        {"1e300", "abc", "-3", "5", "W must"},  {"170", "abc", "-3", "5", "L must"},
        {"170", "210", "-3", "5", "Base X must"}, {"170", "210", "5", "", "Base Y must"},
        {"0", "210", "5", "5", "W must"},       {"nan", "210", "5", "5", "W must"},
        {"170", "inf", "5", "5", "L must"},     {"170", "210", "5", "50000.1", "Base Y must"},
    };
    runCommand(gui, ID_ROLAND_CONTOUR_CUT, [&](wxDialog& d) {
        auto* choice = static_cast<wxChoice*>(d.FindWindow(3409));
        choice->SetSelection(6);
        wxCommandEvent custom(wxEVT_CHOICE, 3409);
        custom.SetInt(6);
        choice->ProcessWindowEvent(custom);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.w) + " " + row.l + " " + row.baseX + " " + row.baseY);
            D::type(d, 3401, row.w);
            D::type(d, 3403, row.l);
            D::type(d, 3405, row.baseX);
            D::type(d, 3407, row.baseY);
            boxes.clear();
            D::click(d, wxID_OK);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(boxes[0].StartsWith(row.refused)) << boxes[0];
            EXPECT_TRUE(d.IsModal());
        }
        EXPECT_TRUE(boxes[0].Contains("50000.00 mm")) << boxes[0];
        D::type(d, 3401, "170");
        D::type(d, 3403, "210");
        D::type(d, 3405, "50000");
        D::type(d, 3407, "0");
        boxes.clear();
        D::click(d, wxID_OK);
        EXPECT_TRUE(boxes.empty());
    });
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.connections(), 1);
    const std::string head = header(cutter.received());
    EXPECT_NE(head.find("@PJL DO CROPMARK 2000000,0,6800,8400,4 \n"), std::string::npos) << head;
}

// An A4 crop-mark layout as an import leaves it: every path's range grown by
// 0.01 mm on each side, so the image measures 220.02 x 180.02 mm. It used to
// open as "Custom size" with W 170.02 and L 210.02.
TEST_F(RolandContourCut, AnExactA4LayoutWithTheDocumentsMarginOpensAsA4)
{
    FakeTcpCutter cutter;
    writeRoland(tcpPort(cutter), "<Rotate90>0</Rotate90>");
    cGui* gui = startSheet(220, 180);
    ASSERT_NE(gui, nullptr);
    for (cPath& p : doc->getImagePaths())
        p.getStatus() &= ~static_cast<std::uint64_t>(PathTightRange);
    doc->updateImageRange(true);
    ASSERT_NEAR(doc->getImageSize().x, 220.02, 1e-9);
    runCommand(gui, ID_ROLAND_CONTOUR_CUT, [&](wxDialog& d) {
        EXPECT_EQ(static_cast<dialogs::dlg_rolandgx24&>(d).getCropmarkCount(), 4);
        EXPECT_EQ(static_cast<wxChoice*>(d.FindWindow(3409))->GetStringSelection(), "A4 Portrait");
        EXPECT_FALSE(enabled(d, 3401));
        EXPECT_EQ(D::shown(d, 3401), "170.00 mm");
        EXPECT_EQ(D::shown(d, 3403), "210.00 mm");
        D::click(d, wxID_OK);
    });
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_NE(cutter.received().find("@PJL DO CROPMARK 200,200,6800,8400,4 \n"), std::string::npos)
        << header(cutter.received());
}

// --- The design's size wherever it is read -------------------------------------------------

// Every place that shows one imported design's size, or pitches its copies.
// A path's range carries 0.01 mm on each side; the sizes were read from
// the image range with it: a 370 mm design read 370.00 in the side panel
// but 370.02 on the print sheet and in the GCC, Graphtec and Roland
// dialogs and the spooler's job, 370.01 in the cut dialog's job length and
// its preview, and copies side by side were pitched 0.02 mm too far apart.
class DesignSizeEverywhere : public RolandContourCut {
protected:
    // The frame's Cut: the cut dialog, once its preview has been shown,
    // goes to atDialog, then its OK is pressed.
    void cutThroughDialog(cGui* gui, const std::function<void(dialogs::dlg_cut&)>& atDialog)
    {
        runCommand(gui, ID_CUT_DESIGN, [&](wxDialog& d) {
            auto* cut = dynamic_cast<dialogs::dlg_cut*>(&d);
            if (!cut) {
                d.EndModal(wxID_CANCEL);
                return;
            }
            auto settled = [cut] {
                return cut->getPreviewRuns() > 0 && !cut->isPreviewRunning()
                       && cut->getShownRun() == cut->getPreviewRuns();
            };
            auto settle = [&] {
                for (int i = 0; i < 2000 && !settled(); ++i, wxMilliSleep(10))
                    wxTheApp->Yield(true);
            };
            settle();
            ASSERT_TRUE(settled()) << "no preview";
            atDialog(*cut);
            // What atDialog typed is previewed before the cut.
            settle();
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(&d);
            d.ProcessWindowEvent(press);
        });
    }
    // The preview's line of the job's extent along the roll.
    static wxString previewLengthLine(dialogs::dlg_cut& d)
    {
        wxWindow* panel = d.FindWindow(dialogs::dlg_preview::ID_PANEL);
        for (int id : {dialogs::dlg_preview::ID_JOB_TEXT1, dialogs::dlg_preview::ID_JOB_TEXT2}) {
            auto* text = panel ? dynamic_cast<wxStaticText*>(panel->FindWindow(id)) : nullptr;
            if (text && text->GetLabel().Contains("(X)"))
                return text->GetLabel();
        }
        return "<no line>";
    }

    // 370 x 63.5 mm, as an outside program writes it: an outline and a
    // square inside, y down.
    static constexpr const char* kSign = R"(<svg xmlns="http://www.w3.org/2000/svg" width="370mm" height="63.5mm" viewBox="0 0 370 63.5">
<rect x="0" y="0" width="370" height="63.5" fill="none" stroke="#000000"/>
<rect x="10" y="10" width="10" height="10" fill="#ff0000"/>
</svg>)";

    cGui* startWithSign(const char* svg)
    {
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        doc = gui->getDocument();
        doc->setDesignReaders(makeDesignReaders());
        const std::filesystem::path file = dir() / "sign.svg";
        std::ofstream(file) << svg;
        if (!doc->openFile(wxString::FromUTF8(file.string()), false))
            return nullptr;
        wxTheApp->ProcessIdle();
        return gui;
    }
};

TEST_F(DesignSizeEverywhere, EveryPlaceReadsTheSizeAsCut)
{
    FakeTcpCutter cutter;
    FakeSpooler spooler;
    spooler.setDevices({"Cutter A"});
    writeCutter(tcpPort(cutter), "<Rotate90>0</Rotate90><ViewUpward>0</ViewUpward><MetricsType>0</MetricsType>"
                                 "<GR_NrOfPoints>0</GR_NrOfPoints>");
    cGui* gui = startWithSign(kSign);
    ASSERT_NE(gui, nullptr);
    ASSERT_NEAR(doc->getImageSize().x, 370.02, 1e-3) << "the image range keeps its margin";
    // place, what it shows
    std::vector<std::pair<std::string, wxString>> read;

    auto field = [&](int id) {
        auto* f = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(id, gui));
        return f ? f->GetValue() : wxString("<no field>");
    };
    read.emplace_back("side panel", field(1583) + " / " + field(1582));

    {
        tvPrintout printout("Job", doc);
        printout.setTrelvicClass(doc);
        for (const auto& [label, value] : printout.jobSheetRows())
            if (label == 113)
                read.emplace_back("print sheet", value);
    }

    runCommand(gui, ID_ROLAND_CONTOUR_CUT, [&](wxDialog& d) {
        // W is the height and L the width, each less 10 mm.
        read.emplace_back("Roland W / L", D::shown(d, 3401) + " / " + D::shown(d, 3403));
        D::click(d, wxID_CANCEL);
    });
    runCommand(gui, ID_GRAPHTEC_CONTOUR_CUT, [&](wxDialog& d) {
        read.emplace_back("Graphtec Y / X",
                          D::shown(d, dlg_graphtec::ID_DISTANCE_Y) + " / " + D::shown(d, dlg_graphtec::ID_DISTANCE_X));
        D::click(d, dlg_graphtec::ID_CANCEL);
    });
    runCommand(gui, ID_GCC_CONTOUR_CUT, [&](wxDialog& d) {
        D::click(d, dlg_gcc::ID_CUT);
        EXPECT_TRUE(cutter.waitForHostClose());
        D::click(d, dlg_gcc::ID_CANCEL);
    });
    {
        static const std::regex d1("\x1b\\.D1;(\\d+);(\\d+):");
        std::smatch m;
        const std::string stream = cutter.received();
        if (std::regex_search(stream, m, d1))
            read.emplace_back("GCC D1 (units)", wxString::Format("%s / %s", m[1].str(), m[2].str()));
    }

    // A cut through the cut dialog to the spooler.
    writeCutter("<DeviceType>5</DeviceType><SpoolerIP>127.0.0.1</SpoolerIP><SpoolerPort>" + spooler.portText()
                    + "</SpoolerPort><SpoolerTarget>Cutter A</SpoolerTarget>",
                "<Rotate90>0</Rotate90><ViewUpward>0</ViewUpward><MetricsType>0</MetricsType><WeedFrame>0</WeedFrame>");
    cutThroughDialog(gui, [&](dialogs::dlg_cut& d) {
        read.emplace_back("cut dialog's job length", D::shown(d, dialogs::dlg_cut::ID_JOB_LENGTH));
        read.emplace_back("preview", previewLengthLine(d));
    });
    ASSERT_TRUE(spooler.waitForRequests(1));
    const std::vector<FakeSpooler::Request> requests = spooler.requests();
    const auto upload = std::find_if(requests.begin(), requests.end(),
                                     [](const FakeSpooler::Request& r) { return r.code == "upload"; });
    ASSERT_NE(upload, requests.end());
    const std::filesystem::path archive = dir() / "job.zip";
    std::ofstream(archive, std::ios::binary) << upload->bytes;
    cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(cJobArchive::read(wxString::FromUTF8(archive.string()), content, error)) << error;
    read.emplace_back("spooler job", content.job.dimensions);

    const std::vector<std::pair<std::string, wxString>> expected = {
        {"side panel", "370.00 mm / 63.50 mm"},
        {"print sheet", "370.00 x 63.50 mm"},
        {"Roland W / L", "53.50 mm / 360.00 mm"},
        {"Graphtec Y / X", "370.00 mm / 63.50 mm"},
        {"GCC D1 (units)", "14800 / 2540"},
        {"cut dialog's job length", "370.00 mm"},
        {"preview", "E304 (X): 370.00 mm"},
        {"spooler job", "370.00 x 63.50 mm"},
    };
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read[i].first, expected[i].first);
        EXPECT_EQ(read[i].second, expected[i].second) << read[i].first;
    }
}

// Two copies side by side, 2 mm apart, of a design 63.575 mm across the
// roll: the cutter gets the second copy 65.575 mm (2623 units) beside the
// first, with the same extent. It was 2624 units: the copies were pitched
// by the tile with its margin (65.595 mm).
TEST_F(DesignSizeEverywhere, CopiesSideBySideArePitchedByTheDesignAndTheSpacing)
{
    FakeTcpCutter cutter;
    writeCutter(tcpPort(cutter), "<Rotate90>0</Rotate90><ViewUpward>0</ViewUpward><MetricsType>0</MetricsType>"
                                 "<WeedFrame>0</WeedFrame><StackTiles>1</StackTiles><TileDistance>2</TileDistance>"
                                 "<KnifeCompValue>0</KnifeCompValue>");
    cGui* gui = startWithSign(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="63.575mm" viewBox="0 0 100 63.575">
<rect x="0" y="0" width="100" height="63.575" fill="none" stroke="#000000"/>
</svg>)");
    ASSERT_NE(gui, nullptr);
    wxString length;
    cutThroughDialog(gui, [&](dialogs::dlg_cut& d) {
        auto* copies = dynamic_cast<wxSpinCtrl*>(d.FindWindow(dialogs::dlg_cut::ID_COPIES));
        ASSERT_NE(copies, nullptr);
        copies->SetValue(2);
        wxCommandEvent typed(wxEVT_TEXT, dialogs::dlg_cut::ID_COPIES);
        typed.SetEventObject(copies);
        copies->ProcessWindowEvent(typed);
        length = D::shown(d, dialogs::dlg_cut::ID_JOB_LENGTH);
    });
    ASSERT_TRUE(cutter.waitForHostClose());
    // Both copies on one row: the job is one design long.
    EXPECT_EQ(length, "100.00 mm");
    // The coordinates cut on each axis: across the roll each copy's two
    // sides; along it both copies from 0 to 100 mm (each starts its cut
    // halfway along a side).
    std::set<long> first, second;
    for (const auto& [a, b] : cutPoints(cutter.received())) {
        first.insert(a);
        second.insert(b);
    }
    const bool firstAcross = first.count(2623) != 0;
    const std::set<long>& across = firstAcross ? first : second;
    const std::set<long>& along = firstAcross ? second : first;
    EXPECT_EQ(across, (std::set<long>{0, 2543, 2623, 2623 + 2543})) << cutter.received();
    ASSERT_FALSE(along.empty());
    EXPECT_EQ(*along.begin(), 0) << cutter.received();
    EXPECT_EQ(*along.rbegin(), 4000) << cutter.received();
}

// A crop-mark layout for A4 as a drawing program writes it (marks 220 x 180
// mm apart on their outer edges): it opens as "A4 Portrait".
TEST_F(DesignSizeEverywhere, AnImportedA4LayoutOpensWithTheA4Preset)
{
    FakeTcpCutter cutter;
    writeRoland(tcpPort(cutter), "<Rotate90>0</Rotate90><ViewUpward>0</ViewUpward>");
    cGui* gui = startWithSign(R"(<svg xmlns="http://www.w3.org/2000/svg" width="297mm" height="210mm" viewBox="0 0 297 210">
<rect x="38.5" y="15" width="5" height="5" fill="#000000"/>
<rect x="253.5" y="15" width="5" height="5" fill="#000000"/>
<rect x="38.5" y="190" width="5" height="5" fill="#000000"/>
<rect x="253.5" y="190" width="5" height="5" fill="#000000"/>
<circle cx="148.5" cy="105" r="40" fill="#ff0000"/>
</svg>)");
    ASSERT_NE(gui, nullptr);
    runCommand(gui, ID_ROLAND_CONTOUR_CUT, [&](wxDialog& d) {
        EXPECT_EQ(static_cast<wxChoice*>(d.FindWindow(3409))->GetStringSelection(), "A4 Portrait");
        EXPECT_EQ(D::shown(d, 3401), "170.00 mm");
        EXPECT_EQ(D::shown(d, 3403), "210.00 mm");
        D::click(d, wxID_CANCEL);
    });
}

TEST_F(RolandContourCut, WithoutThePluginTheJobRunsWithoutTheLine)
{
    std::filesystem::remove(dir() / "prefix" / "lib" / "Trelvic2" / "drivers" / "roland_cutter.so");
    // A package with the language's own inline help.
    package.add("help/english/inline/index.htm", "<html></html>");
    FakeTcpCutter cutter;
    writeRoland(tcpPort(cutter));
    cGui* gui = startSheet(220, 180);
    ASSERT_NE(gui, nullptr);
    runCommand(gui, ID_ROLAND_CONTOUR_CUT, [&](wxDialog& d) {
        auto* help = dynamic_cast<HelpPanel*>(d.FindWindow(HelpPanel::ID_PANEL));
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->getHomePage(), "wxfs://" + cTrelvic::getResourcePackagePath()
                                           + ";protocol=zip/help/english/inline/roland/roland.htm");
        D::click(d, wxID_OK);
    });
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(cutter.received().find("CROPMARK"), std::string::npos) << cutter.received();
    EXPECT_EQ(cutPoints(cutter.received()).size(), 5u) << cutter.received();
}

TEST_F(RolandContourCut, InchFieldsReadBackAsMillimetres)
{
    FakeTcpCutter cutter;
    writeRoland(tcpPort(cutter), "<Rotate90>0</Rotate90><MetricsType>2</MetricsType><Decimals>4</Decimals>");
    cGui* gui = startSheet(220, 180);
    ASSERT_NE(gui, nullptr);
    runCommand(gui, ID_ROLAND_CONTOUR_CUT, [&](wxDialog& d) {
        EXPECT_TRUE(D::shown(d, 3401).StartsWith("6.6929 ")) << D::shown(d, 3401);
        EXPECT_EQ(label(d, 3402), doc->getUnitString());
        D::click(d, wxID_OK);
    });
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_NE(cutter.received().find("@PJL DO CROPMARK 200,200,6799,8399,4 \n"), std::string::npos)
        << header(cutter.received());
}

} // namespace
} // namespace trv::test
