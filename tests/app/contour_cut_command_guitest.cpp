// The main frame's simple-contour-cut command on a real frame with the laser
// cutter against the fake cutter on loopback TCP: the jog dialog opens on
// the frame, the segment and roll sizes come back whatever the run did, and
// a design without marks or of its marks alone is refused before any byte
// is sent.

#include "tests/app/frame_fixture.h"
#include "tests/document/design_shapes.h"

#include "dlg/dlg_jog.h"
#include "model/color.h"
#include "model/path.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/registration/contourcut_fixture.h"
#include "tests/support/fake_cutter.h"

#include <string>

namespace trv::test {
namespace {

using dialogs::dlg_jog;

class ContourCutCommand : public FrameTest {
public:
    // What the document holds: four corner marks and a shape inside them,
    // no marks, or the marks alone.
    enum class Design { marksAndShape, noMarks, marksAlone };

protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_TRUE(ZipBuilder()
                        .add("laser_hpgl.xml",
                             contour::laserDefinition(readFile(sourceDir() / "resources/drivers/generic_hpgl.xml")))
                        .write(resDir() / "drivers.pkg"));
    }

    cGui* startWith(const FakeTcpCutter& cutter, bool marks)
    {
        return startWith(cutter, marks ? Design::marksAndShape : Design::noMarks);
    }
    cGui* startWith(const FakeTcpCutter& cutter, Design design)
    {
        writeConfigKeys(contour::laserCutterKeys("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>"
                                                 + std::to_string(cutter.port()) + "</TcpPort>")
                        + "<SegmSizeX>600</SegmSizeX><SegmSizeY>500</SegmSizeY><RollSizeX>25000</RollSizeX>"
                          "<RollSizeY>610</RollSizeY>");
        cGui* gui = startFrame();
        if (!gui)
            return nullptr;
        doc = gui->getDocument();
        if (design != Design::noMarks) {
            for (const auto& [x, y] : {std::pair{0.0, 0.0}, {0.0, 115.0}, {195.0, 115.0}, {195.0, 0.0}})
                addRectangle(*doc, x, y, x + 5, y + 5);
            if (design == Design::marksAndShape)
                addRectangle(*doc, 30, 30, 90, 90);
        } else {
            // Nothing at the corners of the size the edges give (100 mm).
            addRectangle(*doc, 0, 0, 3, 100);
            addRectangle(*doc, 20, 20, 90, 120);
        }
        finishImportedDesign(*doc);
        return gui;
    }

    cTrelvic* doc = nullptr;
};

TEST_F(ContourCutCommand, OpensTheJogDialogOnTheFrameAndPutsTheSizesBack)
{
    FakeTcpCutter cutter;
    cGui* gui = startWith(cutter, true);
    ASSERT_NE(gui, nullptr);
    const tvPoint segm = doc->getSegmSize();
    const tvPoint roll = doc->getRollSize();
    int shown = 0;
    wxWindow* parent = nullptr;
    ModalAnswer jog([&](wxDialog& d) {
        ++shown;
        parent = d.GetParent();
        ASSERT_NE(dynamic_cast<dlg_jog*>(&d), nullptr);
        // Whatever the run changes of the sizes, the command puts them back.
        doc->setSegmSize(tvPoint(123, 45));
        doc->setRollSize(tvPoint(678, 90));
        contour::pressEscape(*static_cast<dlg_jog*>(&d));
    });
    wxCommandEvent event(wxEVT_MENU, ID_CONTOUR_CUT);
    gui->ProcessWindowEvent(event);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(parent, gui);
    EXPECT_EQ(doc->getSegmSize().x, segm.x);
    EXPECT_EQ(doc->getSegmSize().y, segm.y);
    EXPECT_EQ(doc->getRollSize().x, roll.x);
    EXPECT_EQ(doc->getRollSize().y, roll.y);
    for (int i = 0; i < 2000 && cutter.connections() < 2; ++i)
        wxMilliSleep(5);
    EXPECT_EQ(cutter.connections(), 2) << "the port test, then the run";
    ASSERT_TRUE(cutter.waitForHostClose());
    contour::expectCancelledRun(cutter.received());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// A design the run cannot cut is refused with one message before the
// cutter hears anything: without marks, and of its marks alone (which used
// to walk the operator over three marks, send "IN;SP1;", cut nothing and
// close without a word).
struct Refused {
    const char* name;
    ContourCutCommand::Design design;
    const char* told;
};

class ContourCutRefusal : public ContourCutCommand, public ::testing::WithParamInterface<Refused> {};

TEST_P(ContourCutRefusal, SaysWhyOnceAndSendsNothing)
{
    addEnglishTexts(1201);
    FakeTcpCutter cutter;
    cGui* gui = startWith(cutter, GetParam().design);
    ASSERT_NE(gui, nullptr);
    QuestionRecorder question(messages);
    int shown = 0;
    ModalAnswer jog([&](wxDialog& d) {
        ++shown;
        d.EndModal(0);
    });
    wxCommandEvent event(wxEVT_MENU, ID_CONTOUR_CUT);
    gui->ProcessWindowEvent(event);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(messages, std::vector<wxString>{GetParam().told});
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(cutter.received(), "");
}

INSTANTIATE_TEST_SUITE_P(Designs, ContourCutRefusal,
                         ::testing::Values(Refused{"WithoutMarks", ContourCutCommand::Design::noMarks, "E68"},
                                           Refused{"MarksAlone", ContourCutCommand::Design::marksAlone, "E1201"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test
