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
#include "model/layer.h"
#include "model/tool_mode.h"
#include "document/document_frame.h"
#include "tests/dlg/cut_dialog_fixture.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/support/abort_hands.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/fake_spooler.h"
#include "tests/support/zip_builder.h"

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace trv::test {
namespace {

// Answers the confirmation (OK/Cancel) and records the jobs' notices; a
// Yes/No question is recorded apart, so that a test sees which buttons the
// user was given.
class Answers : public cUserQuestion {
public:
    bool askOkCancel(const wxString& message, const wxString&) override
    {
        asked.push_back(message);
        return ok;
    }
    bool askYesNo(const wxString& message, const wxString&) override
    {
        askedYesNo.push_back(message);
        return ok;
    }
    void showMessage(const wxString& message, const wxString&) override { told.push_back(message); }
    bool ok = true;
    std::vector<wxString> asked;      // with OK and Cancel
    std::vector<wxString> askedYesNo; // with Yes and No
    std::vector<wxString> told;
};

// The cut dialog tests' frame double with Rotate90 as the test sets it too;
// its job preview is a grey picture of the size asked for.
class ViewFrame : public TestFrame {
public:
    ViewFrame(bool viewUpward, bool rotate90) : rotate90(rotate90) { upward = viewUpward; }
    bool isRotate90() const override { return rotate90; }
    std::vector<unsigned char> renderJobPreviewPng(int width, int height) override
    {
        wxImage picture(width, height);
        picture.SetRGB(wxRect(0, 0, width, height), 128, 128, 128);
        wxMemoryOutputStream out;
        picture.SaveFile(out, wxBITMAP_TYPE_PNG);
        std::vector<unsigned char> bytes(out.GetSize());
        out.CopyTo(bytes.data(), bytes.size());
        return bytes;
    }

    bool rotate90;
};

// The toolkit's log at message level while it lives: each line as
// "level text".
class LogLines : public wxLog {
public:
    LogLines() : old(wxLog::SetActiveTarget(this)), oldLevel(wxLog::GetLogLevel()) { wxLog::SetLogLevel(wxLOG_Message); }
    ~LogLines() override
    {
        wxLog::SetLogLevel(oldLevel);
        wxLog::SetActiveTarget(old);
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::vector<wxString> lines;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        lines.push_back(wxString::Format("%lu %s", static_cast<unsigned long>(level), text));
    }

private:
    wxLog* old;
    wxLogLevel oldLevel;
};

// Answers the plot-file question of a type-10 port with one file.
class PlotFileAnswer : public Com::PlotFileChooser {
public:
    explicit PlotFileAnswer(wxString file) : path(std::move(file)) {}
    bool choosePlotFile(wxString& out) override
    {
        ++asked;
        out = path;
        return true;
    }
    wxString path;
    int asked = 0;
};

class CutterRegistration : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        useStagedDrivers();
        cDocumentDriverOwner::setDefaultUserQuestion(&answers);
    }
    void TearDown() override
    {
        cDocumentDriverOwner::setDefaultUserQuestion(nullptr);
        Com::setDefaultPlotFileChooser(nullptr);
        // Before the documents go: a late paint would ask a document that is gone.
        if (frame)
            frame->Destroy();
        frame = nullptr;
        wxTheApp->ProcessPendingEvents();
        DialogTest::TearDown();
    }

    // As start, with a main frame whose view flags are these.
    cTrelvic& startWithView(const std::string& port, bool upward, bool rotate90)
    {
        writePackage();
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><FirstTime>0</FirstTime>"
                    "<Language>English</Language><MetricsType>0</MetricsType>"
                    "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                    "<ShowFeedDialog>0</ShowFeedDialog><WaitUntilFinished>0</WaitUntilFinished>"
                    "<UseEndPosition>0</UseEndPosition>"
                    + port + "<SegmSizeX>2000</SegmSizeX><SegmSizeY>2000</SegmSizeY></Config>\n");
        cTrelvic& d = makeDoc();
        d.setFrameFactory([this, upward, rotate90](cTrelvic&) -> DocumentFrame* {
            frame = new ViewFrame(upward, rotate90);
            return frame;
        });
        EXPECT_TRUE(d.init(false));
        doc = &d;
        return d;
    }

    // Every node of the design and of the selection's marks.
    std::vector<tvPoint> points() const
    {
        std::vector<tvPoint> out;
        for (const tvList<cPath>* list : {&doc->getImagePaths(), &doc->getSelection()->getRegmarks()})
            for (const cPath& p : *list)
                for (const cNode& n : p.getNodes())
                    out.push_back(n.getPoint());
        return out;
    }

    ViewFrame* frame = nullptr;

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

    // Moves the paths from the index first on into the selection's marks.
    void intoSelection(std::size_t first)
    {
        auto& paths = doc->getImagePaths();
        auto& marks = doc->getSelection()->getRegmarks();
        marks.splice(marks.end(), paths, std::next(paths.begin(), static_cast<long>(first)), paths.end());
        doc->updateImageRange(true);
    }

    Answers answers;
    cTrelvic* doc = nullptr;
};

void expectRange(const tvRange& got, const tvRange& want)
{
    EXPECT_NEAR(got.min.x, want.min.x, 1e-9);
    EXPECT_NEAR(got.min.y, want.min.y, 1e-9);
    EXPECT_NEAR(got.max.x, want.max.x, 1e-9);
    EXPECT_NEAR(got.max.y, want.max.y, 1e-9);
}

// Set-up found the marks at 10 and 110 mm: one tile and one frame.
void expectOneTile(const cCutterRegistration& member, int markType, const tvRange& tile, const tvRange& frame)
{
    ASSERT_FALSE(member.isCancelled());
    EXPECT_EQ(member.getMarkType(), markType);
    EXPECT_EQ(member.getMarkPositions(), (std::vector<double>{10.0, 110.0}));
    ASSERT_EQ(member.getTiles().size(), 1u);
    ASSERT_EQ(member.getFrames().size(), 1u);
    expectRange(member.getTiles().front(), tile);
    expectRange(member.getFrames().front(), frame);
}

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
    // The question asks the user to set the knife and confirm: OK and
    // Cancel, not Yes and No (it used to be Yes/No).
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked.front(), doc->_TR(493));
    EXPECT_TRUE(answers.askedYesNo.empty());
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
    answers.ok = false;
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
    addRectangle(*doc, 0, 20, 200, 180); // on the edges: not cut
    addRectangle(*doc, 30, 40, 170, 160); // the design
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

// A cutter that stops reading while a tile is cut: the cut runs under the
// progress window, and the operator's click on its Abort ends the run, told
// once (text 29); the cutter gets nothing more, also when it reads again.
// The tile used to go out from the main thread without a window: nothing to
// click, the program dead until the write gave up after ten minutes.
TEST_F(CutterRegistration, AbortOnTheProgressWindowStopsACutterThatTakesNothing)
{
    FakeTcpCutter cutter;
    cutter.stallAfter(1);
    start(tcp(cutter));
    std::vector<tvPoint> zigzag;
    for (int i = 0; i < 200000; ++i)
        zigzag.emplace_back(i % 2 ? 180 : 20, 30 + i * 0.0007);
    addPolygon(*doc, zigzag);
    sheet({10, 110});
    size_t reached = 0;
    bool pressed = false;
    // Only a run that never shows its window needs this: the cutter reads
    // again, so that the test ends (and fails) instead of waiting for good.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread fallback([&] {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, std::chrono::minutes(2), [&] { return done; }))
            cutter.resume();
    });
    {
        SkyCut skycut(doc);
        ASSERT_EQ(skycut.getTiles().size(), 1u);
        // Pressed once the job waits for the cutter: what waits at the
        // cutter no longer grows (the connection holds all it can).
        size_t last = 0;
        AbortHands hands(
            false,
            [&] {
                const size_t now = cutter.waitingInput();
                return std::exchange(last, now) == now && now > (1u << 16);
            },
            [&] { reached = cutter.received().size() + cutter.waitingInput(); });
        skycut.doContourcut(false);
        pressed = hands.pressed();
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
    fallback.join();
    ASSERT_TRUE(pressed) << "no progress window took the click";
    EXPECT_EQ(answers.told, (std::vector<wxString>{"E29"}));
    cutter.resume();
    ASSERT_TRUE(cutter.waitForHostClose(std::chrono::seconds(30)));
    EXPECT_LE(cutter.received().size(), reached) << "the cutter got the queue after Abort";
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

// With ViewUpward on the positions run along the output's x and the tiles
// along the image's y, turned by a quarter (rotateRange); the edge
// extension widens the first tile across the whole image. With Rotate90
// off the output range is the image's own, yet the tiles still run along y.
TEST_F(CutterRegistration, ViewUpwardBuildsTheTilesAlongYAndTurnsThem)
{
    // The mark rows along the right edge (the turned output's bottom) and
    // the left edge (its top), a body between.
    const auto sideRows = [](double w, double h) {
        return [w, h](CutterRegistration& t) {
            addRectangle(*t.doc, 20, 0, 180, 200);
            for (double y : {10.0, 110.0}) {
                addRectangle(*t.doc, 200 - w, y, 200, y + h);
                addRectangle(*t.doc, 0, y, w, y + h);
            }
            finishDesign(*t.doc);
        };
    };
    const struct {
        const char* name;
        bool rotate90;
        std::function<void(CutterRegistration&)> design;
        int markType;
        tvRange tile, frame;
        const char* commands;
    } cases[] = {
        {"bars", true, sideRows(5, 1), 0, {{10, -200}, {110, 0}}, {{10, -200}, {110, 0}}, "TB26,4000,8000;CT1;"},
        // Square marks: the half-mark margins, then the extension across.
        {"squares", true, sideRows(1, 1), 1, {{10.5, -200}, {110.5, 0}}, {{10.5, -199.5}, {110.5, -0.5}},
         "TB26,4000,7960;CT1;"},
        {"Rotate90 off", false, [](CutterRegistration& t) { t.sheet({10, 110}); }, 0, {{10, -200}, {110, 0}},
         {{10, -200}, {110, 0}}, "TB26,4000,8000;CT1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTcpCutter cutter;
        if (frame)
            frame->Destroy();
        startWithView(tcp(cutter), true, c.rotate90);
        c.design(*this);
        {
            SkyCut skycut(doc);
            expectOneTile(skycut, c.markType, c.tile, c.frame);
            skycut.doContourcut(false);
        }
        ASSERT_TRUE(cutter.waitForHostClose());
        const std::string s = cutter.received();
        EXPECT_NE(at(s, c.markType ? "BD:103,1;" : "BD:103,0;"), std::string::npos) << s;
        EXPECT_NE(at(s, c.commands), std::string::npos) << s;
    }
}

// Vulcan keeps the measured mark width: 5 mm squares give positions from
// the 4.8-5.2 mm paths in the 5 mm band with 2.5 mm margins (SkyCut refuses
// the same design, see above), also from a printed mark; 1 mm bars give
// tiles without margins, extended one millimetre beyond the image.
TEST_F(CutterRegistration, VulcanMeasuresItsMarksAndExtendsTheTiles)
{
    const struct {
        const char* name;
        std::function<void(CutterRegistration&)> design;
        int markType;
        tvRange tile, frame;
        const char* command;
    } cases[] = {
        {"5 mm squares, one printed",
         [](CutterRegistration& t) {
             addRectangle(*t.doc, 0, 20, 200, 180);
             for (double x : {10.0, 110.0}) {
                 addRectangle(*t.doc, x, 0, x + 5, 5);
                 addRectangle(*t.doc, x, 195, x + 5, 200);
             }
             finishDesign(*t.doc);
             std::next(t.doc->getImagePaths().begin(), 3)->getStatus() |= PathPrintedRegmark; // (110, 0)
         },
         1, {{-1, 2.5}, {201, 197.5}}, {{12.5, 2.5}, {112.5, 197.5}}, "TB26,4000,7800;CT1;"},
        {"1 mm bars", [](CutterRegistration& t) { t.sheet({10, 110}); }, 0, {{-1, 0}, {201, 200}},
         {{10, 0}, {110, 200}}, "TB26,4000,8000;CT1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTcpCutter cutter;
        answers.asked.clear();
        start(tcp(cutter));
        c.design(*this);
        const std::size_t paths = doc->getImagePaths().size();
        {
            Vulcan vulcan(doc);
            expectOneTile(vulcan, c.markType, c.tile, c.frame);
            vulcan.doContourcut(false);
        }
        EXPECT_EQ(doc->getImagePaths().size(), paths) << "printed marks stay";
        EXPECT_EQ(answers.asked, (std::vector<wxString>{"Set the knife above the first registrationmark."}));
        ASSERT_TRUE(cutter.waitForHostClose());
        const std::string s = cutter.received();
        EXPECT_NE(at(s, c.markType ? "BD:102,1;BD:103,1;" : "BD:102,1;BD:103,0;"), std::string::npos) << s;
        EXPECT_NE(at(s, c.command), std::string::npos) << s;
    }
}

// With marks in the selection the document's paths are not searched, and
// the corner marks count there only: the same shapes among the document's
// paths give no position.
TEST_F(CutterRegistration, SelectionMarksAloneAreSearchedWithTheirCorners)
{
    FakeTcpCutter cutter;
    for (const bool selection : {true, false}) {
        SCOPED_TRACE(selection ? "in the selection" : "in the document");
        start(tcp(cutter));
        addRectangle(*doc, 0, 20, 200, 180);
        addRectangle(*doc, 30, 0, 31, 5); // a bar of the document
        addRectangle(*doc, 30, 195, 31, 200);
        addRectangle(*doc, 0, 0, 5, 3);   // bottom-left corner
        addRectangle(*doc, 195, 0, 200, 3); // bottom-right corner
        addRectangle(*doc, 60, 0, 61, 5);
        addRectangle(*doc, 0, 197, 5, 200);
        addRectangle(*doc, 195, 197, 200, 200);
        finishDesign(*doc);
        if (selection)
            intoSelection(3);
        SkyCut skycut(doc);
        ASSERT_FALSE(skycut.isCancelled());
        EXPECT_EQ(skycut.getMarkType(), 0);
        EXPECT_EQ(skycut.getMarkPositions(),
                  selection ? (std::vector<double>{0.0, 60.0, 200.0}) : (std::vector<double>{30.0, 60.0}));
    }
    EXPECT_EQ(cutter.connections(), 0);
}

// Shift: the plot-file chooser is asked instead of the confirmation, and
// the file holds what the cutter gets.
TEST_F(CutterRegistration, ShiftSendsTheSameRunToAPlotFile)
{
    FakeTcpCutter cutter;
    start(tcp(cutter));
    sheet({10, 60, 110});
    {
        SkyCut skycut(doc);
        skycut.doContourcut(false);
    }
    ASSERT_TRUE(cutter.waitForHostClose());
    const std::string sent = cutter.received();
    ASSERT_NE(at(sent, "TB26,"), std::string::npos) << sent;
    answers.asked.clear();

    PlotFileAnswer chooser(wxString::FromUTF8(path("run.plt").string()));
    Com::setDefaultPlotFileChooser(&chooser);
    {
        SkyCut skycut(doc);
        skycut.doContourcut(true);
    }
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(readFile(path("run.plt")), sent);
    EXPECT_EQ(cutter.connections(), 1);
}

// The spooler port: one archive with the job, its 320 x 256 preview and the
// cut data; a spooler nobody runs gives text 492 and keeps the archive.
TEST_F(CutterRegistration, TheSpoolerGetsOneArchiveOrTheJobIsKept)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    FakeSpooler spooler;
    const auto spoolerAt = [](const std::string& port) {
        return "<DeviceType>5</DeviceType><SpoolerIP>127.0.0.1</SpoolerIP><SpoolerPort>" + port + "</SpoolerPort>";
    };
    startWithView(spoolerAt(spooler.portText()), false, true);
    sheet({10, 110});
    {
        SkyCut skycut(doc);
        skycut.doContourcut(false);
    }
    ASSERT_TRUE(spooler.waitForRequests(1));
    const std::vector<FakeSpooler::Request> requests = spooler.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, "upload");
    const std::map<std::string, std::string> entries = zipEntries(requests[0].bytes);
    ASSERT_EQ(entries.size(), 3u);
    ASSERT_TRUE(entries.count("job.xml") && entries.count("job.png") && entries.count("job.plt"));
    wxMemoryInputStream png(entries.at("job.png").data(), entries.at("job.png").size());
    const wxImage preview(png, wxBITMAP_TYPE_PNG);
    EXPECT_EQ(preview.GetSize(), wxSize(320, 256));
    const std::string& cut = entries.at("job.plt");
    EXPECT_LT(at(cut, "BD:102,1;BD:103,0;"), at(cut, "TB26,4000,7960;CT1;")) << cut;
    EXPECT_NE(at(cut, "TB26,4000,7960;CT1;"), std::string::npos) << cut;
    EXPECT_TRUE(answers.told.empty());

    frame->Destroy();
    frame = nullptr;
    startWithView(spoolerAt(std::to_string(FakeSpooler::unusedPort())), false, true);
    sheet({10, 110});
    {
        SkyCut skycut(doc);
        skycut.doContourcut(false);
    }
    ASSERT_EQ(answers.told.size(), 1u);
    const std::string told = answers.told[0].utf8_string();
    EXPECT_EQ(told.rfind(doc->_TR(492).utf8_string(), 0), 0u) << told;
    const std::string kept = told.substr(told.rfind('\n') + 1);
    EXPECT_EQ(std::filesystem::path(kept).parent_path(), userDir() / "Spool") << told;
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
}

// Without a cutter the user is told why once, is not asked to set the
// knife, and no job goes to the spooler (the run used to go on and hand
// over a job of nothing).
TEST_F(CutterRegistration, WithoutACutterNothingGoesToTheSpooler)
{
    FakeSpooler spooler;
    doc = &startDocument("<DeviceType>5</DeviceType><SpoolerIP>127.0.0.1</SpoolerIP><SpoolerPort>"
                         + spooler.portText() + "</SpoolerPort>");
    sheet({10, 110});
    {
        SkyCut skycut(doc);
        ASSERT_FALSE(skycut.isCancelled());
        skycut.doContourcut(false);
    }
    EXPECT_EQ(answers.told, std::vector<wxString>{doc->_TR(1051)});
    EXPECT_TRUE(answers.asked.empty());
    wxMilliSleep(200);
    EXPECT_TRUE(spooler.requests().empty());
}

// A layer turned by 33 degrees whose paths lie turned back by as much: the
// run finds the marks in the turned (printed) coordinates, and afterwards
// every node, the rotation and the bits are as before.
TEST_F(CutterRegistration, ATurnedLayerIsBackAfterTheRun)
{
    FakeTcpCutter cutter;
    start(tcp(cutter));
    sheet({10, 60, 110});
    addRectangle(*doc, 30, 40, 170, 160); // the design the knife cuts
    finishDesign(*doc);
    const double back = -33.0 / 57.29577951308232;
    for (cPath& p : doc->getImagePaths()) {
        for (auto&& n : p.getNodes())
            n.setPoint(cTrelvic::rotatePoint(back, n.getPoint()));
        p.calculateRange();
    }
    doc->getImagePaths().front().getStatus() |= PathAuxiliary; // the user's "knife off"
    doc->setRotation(false, 33.0, tvPoint(0, 0));
    doc->updateImageRange(true);
    const std::vector<tvPoint> before = points();
    const std::vector<std::uint64_t> bits = statuses();
    const double rotation = doc->getCurrentLayer()->getRotation();
    ASSERT_NE(rotation, 0.0);
    {
        SkyCut skycut(doc);
        EXPECT_TRUE(doc->isRotatedForOutput());
        EXPECT_EQ(doc->getCurrentLayer()->getRotation(), 0.0);
        ASSERT_FALSE(skycut.isCancelled());
        EXPECT_EQ(skycut.getMarkPositions().size(), 3u);
        skycut.doContourcut(false);
    }
    ASSERT_TRUE(cutter.waitForHostClose());
    EXPECT_EQ(at(cutter.received(), "TB26,2000,7960;CT1;"), at(cutter.received(), "TB26,")) << cutter.received();
    EXPECT_FALSE(doc->isRotatedForOutput());
    EXPECT_EQ(doc->getCurrentLayer()->getRotation(), rotation);
    const std::vector<tvPoint> after = points();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].x, before[i].x, 1e-9) << i;
        EXPECT_NEAR(after[i].y, before[i].y, 1e-9) << i;
    }
    EXPECT_EQ(statuses(), bits);
    EXPECT_FALSE(doc->getToolModeA() & TOOL_FREE_TILES);
    EXPECT_TRUE(doc->getCurrentLayer()->getTiles()->getFreeTiles().empty());
}

// Set-up measures a path exactly only where a cheap cover of it meets the
// area it tests. Paths at the edges of that shortcut get their knife-off
// bit exactly where their rounded output range meets a row's band: bottoms
// a rounding away from the band (tight, and with the range's margin), a
// curve whose control points lie in the band and its outline above; with
// the view turned (ViewUpward and Rotate90, the rows then along the
// design's right and left edges) and not.
TEST_F(CutterRegistration, EveryPathMeetingARowIsFoundAsIfEachWereMeasured)
{
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "straight");
        FakeTcpCutter cutter;
        if (frame)
            frame->Destroy();
        startWithView(tcp(cutter), turned, turned);
        // Along the rows and across them (0: the bottom row's edge) on a
        // 200 mm sheet.
        const auto at = [turned](double along, double across) {
            return turned ? tvPoint(200 - across, along) : tvPoint(along, across);
        };
        const auto box = [&](double along0, double across0, double along1, double across1) -> cPath& {
            cPath& p = doc->getImagePaths().emplace_back();
            const tvPoint a = at(along0, across0), b = at(along1, across1);
            p.moveTo(a.x, a.y);
            p.lineTo(b.x, a.y);
            p.lineTo(b.x, b.y);
            p.lineTo(a.x, b.y);
            p.lineTo(a.x, a.y);
            p.setFill(CMYK_color(0, 0, 0, 255, true, false));
            return p;
        };
        for (double x : {10.0, 110.0}) {
            box(x, 0, x + 1, 5).getStatus() |= PathTightRange;
            box(x, 195, x + 1, 200).getStatus() |= PathTightRange;
        }
        box(20, 20, 180, 180).getStatus() |= PathTightRange;
        std::vector<const cPath*> near;
        for (double bottom : {0.503, 0.504, 0.506, 0.514, 0.516, 0.52, 0.53})
            for (const bool tight : {true, false}) {
                cPath& p = box(40 + bottom * 50, bottom, 42 + bottom * 50, 30);
                if (tight)
                    p.getStatus() |= PathTightRange;
                near.push_back(&p);
            }
        cPath& controls = doc->getImagePaths().emplace_back();
        {
            const tvPoint a = at(150, 5), c1 = at(152, 0.2), c2 = at(158, 0.2), b = at(160, 5);
            controls.moveTo(a.x, a.y);
            controls.curveTo(c1.x, c1.y, c2.x, c2.y, b.x, b.y);
            controls.lineTo(a.x, a.y);
        }
        finishDesign(*doc);

        SkyCut skycut(doc);
        ASSERT_FALSE(skycut.isCancelled());
        EXPECT_EQ(skycut.getMarkPositions(), (std::vector<double>{0.0, 100.0}));
        // The image range measured from set-up's boxes is a fresh measure's.
        const tvRange kept = doc->getImageRange();
        doc->updateImageRange(false);
        const tvRange fresh = doc->getImageRange();
        for (const auto& [a, b] : {std::pair{kept.min.x, fresh.min.x}, std::pair{kept.min.y, fresh.min.y},
                                   std::pair{kept.max.x, fresh.max.x}, std::pair{kept.max.y, fresh.max.y}})
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " " << b;
        const tvRange R = doc->getOutputImageRange();
        const tvRange bottom(R.min, tvPoint(R.max.x, R.min.y + 0.5));
        const tvRange top(tvPoint(R.min.x, R.max.y - 0.5), R.max);
        const auto meets = [&](const cPath& p) {
            const tvRange r = doc->getOutputPathRange(p);
            const tvRange rounded(tvPoint(tvRange::round(r.min.x, 2), tvRange::round(r.min.y, 2)),
                                  tvPoint(tvRange::round(r.max.x, 2), tvRange::round(r.max.y, 2)));
            return bottom.unionRange(rounded) || top.unionRange(rounded);
        };
        std::size_t i = 0;
        for (const cPath& p : doc->getImagePaths()) {
            EXPECT_EQ(p.isStatus(PathAuxiliary), meets(p)) << "path " << i;
            ++i;
        }
        const auto nearMeeting = std::count_if(near.begin(), near.end(), [&](const cPath* p) { return meets(*p); });
        EXPECT_GT(nearMeeting, 0);
        EXPECT_LT(nearMeeting, static_cast<long>(near.size()));
        EXPECT_FALSE(meets(controls));
    }
}

// SkyCut removes the printed-mark paths before it searches, and the fit area
// it switched off stays off; the marks are still found after the removal.
TEST_F(CutterRegistration, PrintedMarksGoAndTheFitAreaStaysOff)
{
    start("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort>");
    addRectangle(*doc, 50, 50, 55, 55).getStatus() |= PathPrintedRegmark;
    sheet({10, 110});
    addRectangle(*doc, 150, 50, 155, 55).getStatus() |= PathPrintedRegmark;
    finishDesign(*doc);
    doc->setFitArea(true);
    ASSERT_TRUE(doc->getLayerFitArea());
    const std::size_t count = doc->getImagePaths().size();
    {
        SkyCut skycut(doc);
        ASSERT_FALSE(skycut.isCancelled());
        EXPECT_EQ(skycut.getMarkPositions(), (std::vector<double>{10.0, 110.0}));
    }
    EXPECT_EQ(doc->getImagePaths().size(), count - 2);
    EXPECT_FALSE(cTrelvic::hasPathStatus(doc->getImagePaths(), PathPrintedRegmark));
    EXPECT_FALSE(doc->getLayerFitArea());
}

// The members' log lines at message level under their source names, on
// the example sheet: SkyCut and MyCut log set-up and run, Vulcan set-up
// only (with its own, unmargined tiles), VicSign nothing.
TEST_F(CutterRegistration, LogLinesOfEachMember)
{
    const std::vector<std::string> setupLines = {
        "setup: Regmark size: 1.000000, type: 0, nodes: 5",
        "setup: Xmark L: 10.000000",
        "setup: Xmark L: 110.000000",
        "setup: Range: 0.00 - 200.00 : 0.00 - 200.00",
        "setup: Step by step setup.",
        "setup: Tile 0: 10.500000,110.500000 , 0.500000,199.500000",
        "setup: Step by step setup.",
        "setup: Tile 0: 10.500000,110.500000 , 0.500000,199.500000",
    };
    const std::vector<std::string> runLines = {
        "doContourcut: Offset: -10.500000",
        "doContourcut: Xsize: 100.000000 , YSize: 199.000000",
    };
    const auto under = [](const char* source, std::vector<std::string> lines) {
        for (std::string& line : lines)
            line = std::string(source) + " " + line;
        return lines;
    };
    std::vector<std::string> vulcanLines = under("src/cutter_vulcan", setupLines);
    vulcanLines[5] = vulcanLines[7] = "src/cutter_vulcan setup: Tile 0: 10.000000,110.000000 , 0.000000,200.000000";
    std::vector<std::string> skyCutLines = under("src/cutter_skycut", setupLines);
    for (const std::string& line : under("src/cutter_skycut", runLines))
        skyCutLines.push_back(line);
    std::vector<std::string> myCutLines = under("src/cutter_mycut", setupLines);
    for (const std::string& line : under("src/cutter_mycut", runLines))
        myCutLines.push_back(line);

    const struct {
        const char* name;
        const cCutterRegistration::Member& member;
        std::vector<std::string> lines;
    } cases[] = {
        {"SkyCut", cCutterRegistration::skyCut, skyCutLines},
        {"MyCut", cCutterRegistration::myCut, myCutLines},
        {"Vulcan", cCutterRegistration::vulcan, vulcanLines},
        {"VicSign", cCutterRegistration::vicSign, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTcpCutter cutter;
        start(tcp(cutter));
        sheet({10, 110});
        if (&c.member == &cCutterRegistration::vicSign) // its marks are 10 mm bars on the bottom edge
            for (double x : {10.0, 110.0})
                addRectangle(*doc, x, 0, x + 1, 10);
        finishDesign(*doc);
        LogLines log;
        {
            auto member = std::make_unique<cCutterRegistration>(doc, c.member);
            ASSERT_FALSE(member->isCancelled());
            member->doContourcut(false);
        }
        std::vector<std::string> ours;
        for (const wxString& line : log.lines) {
            const std::string text = line.utf8_string();
            const std::string level = std::to_string(static_cast<unsigned long>(wxLOG_Message)) + " ";
            if (text.find("src/cutter_") != std::string::npos) {
                EXPECT_EQ(text.rfind(level, 0), 0u) << text;
                ours.push_back(text.substr(text.find(' ') + 1));
            }
        }
        EXPECT_EQ(ours, c.lines);
    }
}

// Bad designs: a refusal with text 68 and nothing sent, a refusal of a run
// that would cut nothing (text 1201) before its mark commands go out, or a
// run whose mark commands carry only frames within the design.
TEST_F(CutterRegistration, BadDesignsAreRefusedOrCutWithinTheDesign)
{
    const auto line = [](cTrelvic& d, double x0, double y0, double x1, double y1) {
        d.getImagePaths().emplace_back();
        cPath& p = d.getImagePaths().back();
        p.moveTo(x0, y0);
        p.lineTo(x1, y1);
        p.getStatus() |= PathTightRange;
    };
    const struct {
        const char* name;
        std::function<void(CutterRegistration&)> design;
        bool refused;
        bool cutsNothing = false;
    } cases[] = {
        // Squares of no size: square marks, and none 0.8-1.2 mm wide.
        {"marks of zero size",
         [](CutterRegistration& t) {
             addRectangle(*t.doc, 0, 20, 200, 180);
             for (double x : {10.0, 110.0}) {
                 addRectangle(*t.doc, x, 0, x, 0);
                 addRectangle(*t.doc, x, 200, x, 200);
             }
             finishDesign(*t.doc);
         },
         true},
        // Everything on one line: both bands are the same line.
        {"a design of zero height",
         [&line](CutterRegistration& t) {
             line(*t.doc, 0, 0, 200, 0);
             for (double x : {10.0, 110.0})
                 line(*t.doc, x, 0, x + 1, 0);
             finishDesign(*t.doc);
         },
         false,
         true},
        // The selection's marks are the only candidates, and none is near.
        {"selection marks far away",
         [](CutterRegistration& t) {
             t.sheet({10, 110});
             for (double x : {1e9, 1e300})
                 for (double y : {0.0, 200.0, -1e300})
                     addRectangle(*t.doc, x, y, x + 1, y + 5);
             t.intoSelection(5);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTcpCutter cutter;
        messages.clear();
        start(tcp(cutter));
        c.design(*this);
        const std::vector<tvPoint> before = points();
        {
            SkyCut skycut(doc);
            EXPECT_EQ(skycut.isCancelled(), c.refused);
            skycut.doContourcut(false);
        }
        EXPECT_EQ(points(), before);
        if (c.refused) {
            EXPECT_EQ(messages, (std::vector<wxString>{"E68"}));
            EXPECT_EQ(cutter.connections(), 0);
            continue;
        }
        if (c.cutsNothing) {
            EXPECT_EQ(answers.told, std::vector<wxString>{doc->_TR(1201)});
            EXPECT_TRUE(answers.asked.empty());
            EXPECT_EQ(cutter.connections(), 0);
            continue;
        }
        ASSERT_TRUE(cutter.waitForHostClose());
        const std::string s = cutter.received();
        int frames = 0;
        for (std::size_t at = s.find("TB26,"); at != std::string::npos; at = s.find("TB26,", at + 1), ++frames) {
            char* end = nullptr;
            const long x = std::strtol(s.c_str() + at + 5, &end, 10);
            const long y = std::strtol(end + 1, nullptr, 10);
            EXPECT_TRUE(x >= 0 && x <= 200 * 40 && y >= 0 && y <= 200 * 40) << x << "," << y;
        }
        EXPECT_GT(frames, 0) << s;
    }
}

// 10,000 marks in each row: 9,999 tiles, each frame one mark pitch wide;
// on a refused port the run stops after the first tile.
TEST_F(CutterRegistration, TenThousandMarksInARow)
{
    start("<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>9</TcpPort>");
    addRectangle(*doc, 0, 20, 20000, 180);
    for (int i = 0; i < 10000; ++i) {
        addRectangle(*doc, 2.0 * i, 0, 2.0 * i + 1, 5);
        addRectangle(*doc, 2.0 * i, 195, 2.0 * i + 1, 200);
    }
    finishDesign(*doc);
    {
        SkyCut skycut(doc);
        ASSERT_FALSE(skycut.isCancelled());
        EXPECT_EQ(skycut.getMarkPositions().size(), 10000u);
        ASSERT_EQ(skycut.getFrames().size(), 9999u);
        for (const tvRange& f : skycut.getFrames())
            ASSERT_NEAR(f.max.x - f.min.x, 2.0, 1e-9);
        skycut.doContourcut(false);
    }
    EXPECT_EQ(answers.told, (std::vector<wxString>{"E33"}));
    EXPECT_FALSE(doc->getToolModeA() & TOOL_FREE_TILES);
}

} // namespace
} // namespace trv::test
