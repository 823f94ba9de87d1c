// The cutter-side registration back-ends on a started document without a
// frame (ViewUpward and Rotate90 off), the staged plain HP-GL definition at
// 40 units per mm and the fake cutter on loopback TCP, which gets the
// spooled stream when the port closes: what set-up finds, what the cutter
// receives, and that the design is as it was afterwards.

#include "registration/cutter_registration.h"

#include "device/com.h"
#include "device/driver.h"
#include "device/user_question.h"
#include "document/document_driver_owner.h"
#include "document/selection.h"
#include "model/color.h"
#include "model/path.h"
#include "model/tool_mode.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/support/fake_cutter.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <string>
#include <vector>

namespace trv::test {
namespace {

// Answers the confirmation and records the jobs' notices.
class Answers : public cUserQuestion {
public:
    bool askYesNo(const wxString& message, const wxString&) override
    {
        asked.push_back(message);
        return yes;
    }
    void showMessage(const wxString& message, const wxString&) override { told.push_back(message); }
    bool yes = true;
    std::vector<wxString> asked;
    std::vector<wxString> told;
};

class CutterRegistration : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        std::filesystem::create_directories(resDir());
        std::filesystem::copy_file(stageDir() / "share" / "Trelvic2" / "drivers.pkg", resDir() / "drivers.pkg",
                                   std::filesystem::copy_options::overwrite_existing);
        cDocumentDriverOwner::setDefaultUserQuestion(&answers);
    }
    void TearDown() override
    {
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        DialogTest::TearDown();
    }

    cTrelvic& start(const std::string& port)
    {
        cTrelvic& d = startDocument("<Manufacturer>Generic HP-GL</Manufacturer>"
                                    "<PlotterName>HP-GL cutter 610 mm</PlotterName>"
                                    "<ShowFeedDialog>0</ShowFeedDialog><WaitUntilFinished>0</WaitUntilFinished>"
                                    "<UseEndPosition>0</UseEndPosition>"
                                    + port);
        doc = &d;
        return d;
    }
    static std::string tcp(const FakeTcpCutter& cutter)
    {
        return "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(cutter.port())
               + "</TcpPort>";
    }

public:
    // The example sheet, 200 x 200 mm: 1 mm bars 5 mm tall at x in
    // both rows, a 180 mm design in between.
    void sheet(const std::vector<double>& xs, double height = 200)
    {
        addRectangle(*doc, 0, 20, 200, height - 20);
        for (double x : xs) {
            addRectangle(*doc, x, 0, x + 1, 5);
            addRectangle(*doc, x, height - 5, x + 1, height);
        }
        finishDesign(*doc);
    }

    std::vector<std::uint64_t> statuses() const
    {
        std::vector<std::uint64_t> out;
        for (const cPath& p : doc->getImagePaths())
            out.push_back(p.getStatus() & PathAuxiliary);
        return out;
    }

    Answers answers;
    cTrelvic* doc = nullptr;
};

std::size_t at(const std::string& stream, const std::string& part, std::size_t from = 0)
{
    return stream.find(part, from);
}

TEST_F(CutterRegistration, SkyCutExampleGivesOneTileAndSendsItsFrame)
{
    FakeTcpCutter cutter;
    start(tcp(cutter));
    sheet({10, 110});
    const std::vector<std::uint64_t> before = statuses();
    {
        SkyCut skycut(doc);
        ASSERT_FALSE(skycut.isCancelled());
        EXPECT_EQ(skycut.getMarkType(), 0);
        EXPECT_EQ(skycut.getMarkPositions(), (std::vector<double>{10.0, 110.0}));
        ASSERT_EQ(skycut.getTiles().size(), 1u);
        ASSERT_EQ(skycut.getFrames().size(), 1u);
        EXPECT_DOUBLE_EQ(skycut.getTiles().front().min.x, 0.0);
        EXPECT_DOUBLE_EQ(skycut.getTiles().front().max.x, 200.0);
        EXPECT_DOUBLE_EQ(skycut.getFrames().front().min.x, 10.5);
        EXPECT_TRUE(doc->getToolModeA() & TOOL_FREE_TILES);
        skycut.doContourcut(false);
    }
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string s = cutter.received();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked.front(), doc->_TR(493));
    const std::size_t init = at(s, "IN;");
    const std::size_t bd = at(s, "BD:102,1;BD:103,0;", init);
    const std::size_t frame = at(s, "TB26,4000,7960;CT1;", bd);
    const std::size_t cut = at(s, "PD", frame);
    const std::size_t move = at(s, "PU4000,0;", cut);
    ASSERT_NE(init, std::string::npos) << s;
    EXPECT_NE(bd, std::string::npos) << s;
    EXPECT_NE(frame, std::string::npos) << s;
    EXPECT_NE(cut, std::string::npos) << s;
    EXPECT_NE(move, std::string::npos) << s;
    EXPECT_EQ(cutter.connections(), 1);
    // The design is as it was: bits, tool bit, free tiles.
    EXPECT_EQ(statuses(), before);
    EXPECT_FALSE(doc->getToolModeA() & TOOL_FREE_TILES);
    EXPECT_TRUE(answers.told.empty());
}

TEST_F(CutterRegistration, TooFewMarksOrNoTileRefuseWithText68AndSendNothing)
{
    FakeTcpCutter cutter;
    const struct {
        const char* name;
        std::function<void(CutterRegistration&)> design;
    } cases[] = {
        // The selection's marks are the only candidates.
        {"three bottom marks",
         [](CutterRegistration& t) {
             addRectangle(*t.doc, 0, 0, 200, 200);
             for (double x : {10.0, 60.0, 110.0})
                 addRectangle(*t.doc, x, 0, x + 1, 5);
             finishDesign(*t.doc);
             auto& paths = t.doc->getImagePaths();
             auto& marks = t.doc->getSelection()->getRegmarks();
             marks.splice(marks.end(), paths, std::next(paths.begin()), paths.end());
         }},
        // Square 5 mm marks: type 1, and no mark 0.8-1.2 mm wide gives a position.
        {"square marks",
         [](CutterRegistration& t) {
             addRectangle(*t.doc, 0, 20, 200, 180);
             for (double x : {10.0, 110.0}) {
                 addRectangle(*t.doc, x, 0, x + 5, 5);
                 addRectangle(*t.doc, x, 195, x + 5, 200);
             }
             finishDesign(*t.doc);
         }},
        {"one position", [](CutterRegistration& t) { t.sheet({10, 10}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        start(tcp(cutter));
        c.design(*this);
        SkyCut skycut(doc);
        EXPECT_TRUE(skycut.isCancelled());
        skycut.doContourcut(false);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front(), "E68");
    }
    EXPECT_EQ(cutter.connections(), 0);
}

TEST_F(CutterRegistration, PositionsAndTheFullHeightPath)
{
    FakeTcpCutter cutter;
    start(tcp(cutter));
    // Two bottom marks and one path from bottom to top: four hits.
    addRectangle(*doc, 0, 20, 200, 180);
    addRectangle(*doc, 10, 0, 11, 5);
    addRectangle(*doc, 10.001, 0, 11, 5);
    addRectangle(*doc, 110, 0, 111, 200);
    finishDesign(*doc);
    SkyCut skycut(doc);
    ASSERT_FALSE(skycut.isCancelled());
    EXPECT_EQ(skycut.getMarkPositions().size(), 3u); // 10, 10.001, 110
    EXPECT_EQ(skycut.getTiles().size(), 2u);
}

TEST_F(CutterRegistration, CancelAtTheQuestionSendsNothingAndRestoresTheDesign)
{
    FakeTcpCutter cutter;
    start(tcp(cutter));
    sheet({10, 60, 110});
    doc->getImagePaths().front().getStatus() |= PathAuxiliary; // the user's "knife off"
    const std::vector<std::uint64_t> before = statuses();
    answers.yes = false;
    {
        SkyCut skycut(doc);
        skycut.doContourcut(false);
    }
    EXPECT_EQ(cutter.connections(), 0);
    EXPECT_EQ(statuses(), before);
}

TEST_F(CutterRegistration, MyCutSendsNoMarkTypeAndTB25)
{
    FakeTcpCutter cutter;
    start(tcp(cutter));
    sheet({10, 110});
    {
        MyCut mycut(doc);
        mycut.doContourcut(false);
    }
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string s = cutter.received();
    EXPECT_EQ(at(s, "BD:"), std::string::npos) << s;
    EXPECT_NE(at(s, "TB25,4000,7960;CT1;"), std::string::npos) << s;
}

TEST_F(CutterRegistration, VicSignMarksStandOnTheBottomEdge)
{
    FakeTcpCutter cutter;
    start(tcp(cutter));
    addRectangle(*doc, 0, 20, 200, 180);
    addRectangle(*doc, 0, 0, 1, 200);    // the left border, taller than a mark
    addRectangle(*doc, 20, 0, 21, 10);   // a mark
    addRectangle(*doc, 60, 0, 61, 30);   // too tall
    addRectangle(*doc, 80, 0, 81, 5);    // too short
    addRectangle(*doc, 199.9, 0, 200, 10); // at the right edge: its right side
    finishDesign(*doc);
    {
        VicSign vicsign(doc);
        ASSERT_FALSE(vicsign.isCancelled());
        EXPECT_EQ(vicsign.getMarkPositions(), (std::vector<double>{20.0, 200.0}));
        vicsign.doContourcut(false);
    }
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked.front(), "Set the knife above the first registrationmark.");
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string s = cutter.received();
    EXPECT_EQ(at(s, "BD:"), std::string::npos) << s;
    EXPECT_NE(at(s, "TB25,7200,8000;CT1;"), std::string::npos) << s;
}

TEST_F(CutterRegistration, RefusedPortIsToldOnceAndTheWalkStops)
{
    start("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort>");
    sheet({10, 60, 110, 160});
    {
        SkyCut skycut(doc);
        ASSERT_EQ(skycut.getTiles().size(), 3u);
        skycut.doContourcut(false);
    }
    EXPECT_EQ(answers.told, (std::vector<wxString>{"E33"}));
}

TEST_F(CutterRegistration, ReadImageTakesTheGreyBytesAfterTheHeader)
{
    FakeTcpCutter cutter;
    std::string reply(13, 'h');
    for (int i = 0; i < 441 * 441; ++i)
        reply += static_cast<char>(i % 251);
    cutter.answer("BD:107;", reply);
    start(tcp(cutter));
    cDocumentDriverOwner owner(doc);
    cDriver driver(&owner);
    driver.loadDriver("Generic HP-GL", "HP-GL cutter 610 mm");
    driver.open();
    const wxImage picture = cCutterRegistration::readImage(&driver).ConvertToImage();
    driver.close();
    ASSERT_EQ(picture.GetWidth(), 441);
    ASSERT_EQ(picture.GetHeight(), 441);
    EXPECT_EQ(picture.GetRed(0, 0), 0);
    EXPECT_EQ(picture.GetRed(1, 0), 1);
    EXPECT_EQ(picture.GetRed(0, 1), 441 % 251);

    // A short answer: the rest is black, the size right.
    const wxImage shortPicture = cCutterRegistration::pictureOf(
        reinterpret_cast<const unsigned char*>(reply.data()), 13 + 10);
    EXPECT_EQ(shortPicture.GetWidth(), 441);
    EXPECT_EQ(shortPicture.GetRed(9, 0), 9);
    EXPECT_EQ(shortPicture.GetRed(10, 0), 0);

    const unsigned char bits[] = {0x80, 0x01};
    wxImage image(2, 1);
    cCutterRegistration::setBitPixel(bits, image, 0, 0, 0);
    cCutterRegistration::setBitPixel(bits, image, 1, 1, 0);
    EXPECT_EQ(image.GetRed(0, 0), 0);
    EXPECT_EQ(image.GetRed(1, 0), 255);
    cCutterRegistration::setBitPixel(bits, image, 15, 1, 0);
    EXPECT_EQ(image.GetRed(1, 0), 0);
}

} // namespace
} // namespace trv::test
