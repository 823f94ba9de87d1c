// The camera registration run in a closed loop: a design of round marks and a
// rectangle, printed on the head stand's sheet under a known placement
// (rotation, scale, offset) and seen by the camera beside the knife; the
// fake cutter records the cut. The mark model of setup is checked on its own,
// without a run.

#include "cut/cut.h"
#include "device/com.h"
#include "device/driver.h"
#include "dlg/camera_panel.h"
#include "document/selection.h"
#include "import/design_readers_impl.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "model/xml.h"
#include "platform/tcpclient.h"
#include "tests/camera/camera_dialog_fixture.h"
#include "tests/support/abort_hands.h"
#include "tests/support/question_recorder.h"

#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/stdpaths.h>

#include <wx/filename.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include <unistd.h>

namespace trv::test {
namespace {

constexpr double kPi = 3.141592653589793;

// Where a design point is printed, in head millimetres (the knife's frame):
// scaled, turned about the design origin, moved.
struct Placement {
    double degrees = 0;
    double scaleX = 1, scaleY = 1;
    cv::Point2d offset;
    cv::Point2d print(const tvPoint& q) const
    {
        const double a = degrees * kPi / 180;
        const double x = q.x * scaleX, y = q.y * scaleY;
        return {offset.x + x * std::cos(a) - y * std::sin(a), offset.y + x * std::sin(a) + y * std::cos(a)};
    }
};

// A design W x H: round marks of diameter d with their left edges at
// markLeft along the lower and the upper edge, and a rectangle inside.
struct Design {
    double width = 120, height = 80, d = 5;
    std::vector<double> markLeft{0, 115};
    tvRange rectangle{tvPoint(15, 15), tvPoint(105, 65)};
    bool withRectangle = true; // false: the marks alone

    std::vector<tvPoint> bottomMarks() const
    {
        std::vector<tvPoint> centres;
        for (double left : markLeft)
            centres.emplace_back(left + d / 2, d / 2);
        return centres;
    }
    std::vector<tvPoint> topMarks() const
    {
        std::vector<tvPoint> centres;
        for (double left : markLeft)
            centres.emplace_back(left + d / 2, height - d / 2);
        return centres;
    }
    std::vector<tvPoint> corners() const
    {
        return {rectangle.min, tvPoint(rectangle.max.x, rectangle.min.y), rectangle.max,
                tvPoint(rectangle.min.x, rectangle.max.y)};
    }
};

// A closed black polygon with a tight range, turned about the origin.
void addPolygon(tvList<cPath>& into, const std::vector<tvPoint>& points, double turn = 0)
{
    into.emplace_back();
    cPath& p = into.back();
    for (size_t i = 0; i <= points.size(); ++i) {
        const tvPoint q = cTrelvic::rotatePoint(turn, points[i % points.size()]);
        if (i == 0)
            p.moveTo(q.x, q.y);
        else
            p.lineTo(q.x, q.y);
    }
    p.setFill(CMYK_color(0, 0, 0, 255, true, false));
    p.getStatus() |= PathTightRange;
}

// A round mark: a polygon of 72 corners (its width is the diameter).
void addDisc(tvList<cPath>& into, const tvPoint& centre, double diameter, double turn = 0)
{
    std::vector<tvPoint> points;
    for (int i = 0; i < 72; ++i) {
        const double a = i * 5 * kPi / 180;
        points.emplace_back(centre.x + diameter / 2 * std::cos(a), centre.y + diameter / 2 * std::sin(a));
    }
    addPolygon(into, points, turn);
}

// The pen-down points of an HP-GL stream (mm at 40 units per mm).
std::vector<cv::Point2d> penDownPoints(const std::string& bytes)
{
    std::vector<cv::Point2d> points;
    for (size_t at = bytes.find("PD"); at != std::string::npos; at = bytes.find("PD", at + 2)) {
        const char* p = bytes.c_str() + at + 2;
        while (true) {
            char* end = nullptr;
            const double x = std::strtod(p, &end);
            if (end == p || *end != ',')
                break;
            const char* q = end + 1;
            const double y = std::strtod(q, &end);
            if (end == q)
                break;
            points.emplace_back(x / 40, y / 40);
            if (*end != ',')
                break;
            p = end + 1;
        }
    }
    return points;
}

double distanceToSegment(cv::Point2d p, cv::Point2d a, cv::Point2d b)
{
    const cv::Point2d ab = b - a;
    const double t = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.0, 1.0);
    return cv::norm(p - (a + t * ab));
}

// The design as an SVG file in millimetres (the marks are symmetric, so the
// file's downward y changes nothing; the rectangle is centred in y).
std::string svgOf(const Design& design)
{
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << design.width << "mm\" height=\"" << design.height
        << "mm\" viewBox=\"0 0 " << design.width << " " << design.height << "\">\n";
    for (const auto& row : {design.bottomMarks(), design.topMarks()})
        for (const tvPoint& c : row)
            svg << "<circle cx=\"" << c.x << "\" cy=\"" << design.height - c.y << "\" r=\"" << design.d / 2
                << "\" fill=\"black\"/>\n";
    const tvRange& r = design.rectangle;
    if (design.withRectangle)
        svg << "<rect x=\"" << r.min.x << "\" y=\"" << design.height - r.max.y << "\" width=\"" << r.max.x - r.min.x
            << "\" height=\"" << r.max.y - r.min.y << "\" fill=\"black\"/>\n";
    svg << "</svg>\n";
    return svg.str();
}

// A design of 60 x 40 mm with one column of marks.
Design smallDesign()
{
    Design design;
    design.width = 60;
    design.height = 40;
    design.markLeft = {0, 55};
    design.rectangle = tvRange(tvPoint(10, 10), tvPoint(50, 30));
    return design;
}

std::filesystem::path userImportFolder()
{
    const std::filesystem::path folder = std::filesystem::path(xml::getUserDir().utf8_string()) / "Import";
    std::filesystem::create_directories(folder);
    return folder;
}

class CameraRun : public CameraClosedLoop {
protected:
    // The document holds the design (turned by -layerDegrees, the layer
    // turning it back); the sheet shows its marks as placed. marksShown: the
    // marks printed (all when empty).
    void openRun(const Design& design, const Placement& placement, double layerDegrees = 0,
                 const std::string& extra = {})
    {
        this->design = design;
        this->placement = placement;
        const double turn = -layerDegrees * kPi / 180;
        open(cameraOffset, 20,
             "<ZOLP_XOffset>" + std::to_string(cameraOffset.x) + "</ZOLP_XOffset>\n<ZOLP_YOffset>"
                 + std::to_string(cameraOffset.y) + "</ZOLP_YOffset>\n" + extra,
             [&](cTrelvic& doc) {
                 for (const tvPoint& c : design.bottomMarks())
                     addDisc(doc.getImagePaths(), c, design.d, turn);
                 for (const tvPoint& c : design.topMarks())
                     addDisc(doc.getImagePaths(), c, design.d, turn);
                 if (design.withRectangle)
                     addPolygon(doc.getImagePaths(), design.corners(), turn);
                 finishDesign(doc);
                 doc.getCurrentLayer()->setRotation(layerDegrees);
             });
    }
    void printMark(const tvPoint& centre) { stand->addMark(placement.print(centre), design.d / 2); }
    void printMarks()
    {
        for (const tvPoint& c : design.bottomMarks())
            printMark(c);
        for (const tvPoint& c : design.topMarks())
            printMark(c);
    }
    // The operator puts the camera near the first mark.
    void cameraNear(const tvPoint& centre, double dx = 0.8, double dy = -0.6)
    {
        const cv::Point2d at = placement.print(centre);
        dialog->moveHead(at.x - cameraOffset.x + dx, at.y - cameraOffset.y + dy);
        settle();
    }
    // Every pen-down point lies on one of the printed rectangles (corners
    // in print order); every printed corner was reached; so nothing else,
    // and no mark, was cut.
    void expectCutOn(const std::string& bytes, const std::vector<std::vector<cv::Point2d>>& printed)
    {
        const std::vector<cv::Point2d> points = penDownPoints(bytes);
        ASSERT_FALSE(points.empty()) << bytes;
        for (const cv::Point2d& p : points) {
            double nearest = std::numeric_limits<double>::max();
            for (const auto& corners : printed)
                for (size_t i = 0; i < corners.size(); ++i)
                    nearest = std::min(nearest, distanceToSegment(p, corners[i], corners[(i + 1) % corners.size()]));
            EXPECT_LE(nearest, 0.2) << "cut at " << p;
        }
        for (const auto& corners : printed)
            for (const cv::Point2d& corner : corners) {
                double nearest = std::numeric_limits<double>::max();
                for (const cv::Point2d& p : points)
                    nearest = std::min(nearest, cv::norm(p - corner));
                EXPECT_LE(nearest, 0.2) << "printed corner " << corner;
            }
    }
    // The design's rectangle as printed at copy (column, row) of a roll.
    std::vector<cv::Point2d> printedRectangle(const Design& cut, int column = 0, int row = 0) const
    {
        std::vector<cv::Point2d> corners;
        for (const tvPoint& c : cut.corners())
            corners.push_back(copyAt(column, row, c));
        return corners;
    }
    void expectCutOnThePrint(const std::string& bytes) { expectCutOn(bytes, {printedRectangle(design)}); }

    // A roll of 2 x 2 copies of first (opened from a file), 30 mm apart,
    // in sheet mode or not; printCopies false leaves the sheet blank. gap
    // is the copy gap stored in config.xml.
    void openRoll(const Design& first, const std::string& extra, bool sheet = false, bool printCopies = true,
                  const std::string& gap = "30")
    {
        const std::filesystem::path folder = dir() / "designs";
        std::filesystem::create_directories(folder);
        writeFile(folder / "first.svg", svgOf(first));
        design = first;
        open(cameraOffset, 20,
             "<ZOLP_XOffset>2.5</ZOLP_XOffset>\n<ZOLP_YOffset>-3</ZOLP_YOffset>\n<ZOLP_UseSheet>"
                 + std::string(sheet ? "1" : "0") + "</ZOLP_UseSheet>\n<ZOLP_CopiesDistance>" + gap
                 + "</ZOLP_CopiesDistance>\n" + extra,
             [&](cTrelvic& doc) {
                 doc.setDesignReaders(makeDesignReaders());
                 ASSERT_TRUE(doc.openFile(wxString::FromUTF8((folder / "first.svg").string()), false));
             });
        ASSERT_EQ(dialog->isUseSheet(), sheet);
        if (!printCopies)
            return;
        for (int column = 0; column < 2; ++column)
            for (int row = 0; row < 2; ++row)
                for (const auto& marks : {first.bottomMarks(), first.topMarks()})
                    for (const tvPoint& c : marks)
                        stand->addMark(copyAt(column, row, c), first.d / 2);
    }
    // Where a design point of copy (column, row) is printed.
    cv::Point2d copyAt(int column, int row, const tvPoint& q) const
    {
        return placement.print(tvPoint(q.x + column * (design.width + 30), q.y + row * (design.height + 30)));
    }
    void setCopies(const wxString& x, const wxString& y)
    {
        text(*dialog, XRCID("ID_XCOPIES"))->ChangeValue(x);
        text(*dialog, XRCID("ID_YCOPIES"))->ChangeValue(y);
    }

    // The generic definition as the driver finds it, changed by edit.
    void editDefinition(const std::function<void(std::string&)>& edit)
    {
        std::string definition = readFile(sourceDir() / "resources/drivers/generic_hpgl.xml");
        edit(definition);
        writeFile(std::filesystem::path(
                      wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop).utf8_string())
                      / "tvdrivers" / "generic_hpgl.xml",
                  definition);
    }
    // Starts the run and waits until the cutter has received everything it
    // sent (the bytes go over TCP while the run returns).
    void start()
    {
        dialog->startRegistration();
        drain();
    }
    int drains = 0;
    // Waits until the cutter has received everything sent so far (a marker
    // of the test's own after it); returns how much that is.
    size_t drain()
    {
        const std::string marker = "DRAIN" + std::to_string(++drains) + ";";
        dialog->getDriver()->sendCommand(marker);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (cutter.received().find(marker) == std::string::npos && std::chrono::steady_clock::now() < end)
            wxMilliSleep(2);
        EXPECT_NE(cutter.received().find(marker), std::string::npos);
        return cutter.received().size();
    }
    // A roll of smallDesign() (sheet mode or not, copy counts 0) whose code
    // beside the first mark of copy (0, row) names marks.svg, that design's
    // marks alone; the camera near the first mark. Returns the design.
    Design rollNamingMarksAlone(bool sheet, int row)
    {
        package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1201));
        const Design first = smallDesign();
        Design marksOnly = first;
        marksOnly.withRectangle = false;
        writeFile(userImportFolder() / "marks.svg", svgOf(marksOnly));
        openRoll(first, "<ZOLP_ScanQRCode>1</ZOLP_ScanQRCode>\n", sheet);
        setCopies("0", "0");
        stand->addQrCode(copyAt(0, row, tvPoint(first.d / 2, first.d / 2 + 9)), 7, "marks");
        cameraNear(first.bottomMarks()[0]);
        return first;
    }
    // Escape typed in the camera panel, as the dialog's key filter sees it.
    void typeEscape()
    {
        wxKeyEvent escape(wxEVT_KEY_DOWN);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(dialog->getCameraPanel());
        dialog->getKeyFilter()->FilterEvent(escape);
    }
    long thousandMsWaits() const { return std::count(sleeps.begin(), sleeps.end(), 1000); }
    // The design printed, the camera near its first mark, no message yet.
    void readyToRun()
    {
        openRun(design, placement);
        printMarks();
        cameraNear(design.bottomMarks()[0]);
        boxes.clear();
    }
    // The messages seen that end a run (stopped, first mark not found, done).
    long runEnds() const
    {
        return std::count_if(boxes.begin(), boxes.end(),
                             [](const wxString& b) { return b == "E541" || b == "E542" || b == "E543"; });
    }

    cv::Point2d cameraOffset{2.5, -3};
    Design design;
    Placement placement{0.4, 1.0015, 0.998, {12, 7}};
};

// Two bottom marks: one column, registered from three marks and cut on the
// print; the end question's first answer leaves the head at the last mark.
// A Haiwojia cutter then moves its origin past the column: the move to the
// first mark's left edge, "!PG;IN;", and later moves lowered by that much.
TEST_F(CameraRun, OneColumnIsCutWhereItIsPrinted)
{
    editDefinition([](std::string& definition) {
        definition.replace(definition.find("<Config>"), 8, "<Config>\n    <HaiwojiaContourcut>1</HaiwojiaContourcut>");
    });
    openRun(design, placement);
    ASSERT_TRUE(dialog->getDriver()->isHaiwojiaContourcut());
    printMarks();
    cameraNear(design.bottomMarks()[0]);
    // An Escape before the run must not stop it.
    typeEscape();
    ASSERT_TRUE(dialog->isCancelled());
    boxes.clear();

    const size_t before = cutter.received().size();
    start();

    const std::string job = cutter.received().substr(before);
    expectCutOnThePrint(job);
    const cv::Point2d first = placement.print(design.bottomMarks()[0]);
    const double edge = first.x - cameraOffset.x - design.d / 2; // the shift
    const size_t reset = job.find("!PG;IN;");
    ASSERT_NE(reset, std::string::npos);
    const size_t move = job.rfind("PU", reset);
    ASSERT_NE(move, std::string::npos);
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(job.c_str() + move, "PU%d,%d;", &x, &y), 2);
    EXPECT_NEAR(x / 40.0, edge, 0.1);
    EXPECT_EQ(y, 0);
    // The only boxes are the idle waits of a cutter without a Status
    // command, then the end question.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "E543");
    for (size_t i = 0; i + 1 < boxes.size(); ++i)
        EXPECT_EQ(boxes[i], "E144");
    // Parked at the fourth mark (answer 544), the run over.
    const cv::Point2d fourth = placement.print(design.bottomMarks()[1]);
    EXPECT_NEAR(stand->head().x, fourth.x - cameraOffset.x - edge, 0.1);
    EXPECT_NEAR(stand->head().y, fourth.y - cameraOffset.y, 0.1);
    EXPECT_FALSE(dialog->isCancelled());
    EXPECT_EQ(dialog->getSequenceStep(), 4);
    EXPECT_TRUE(dialog->getCameraPanel()->isKeyboardJogging());
    // The column was the job's only tile.
    cTrelvic& doc = *docs.back();
    const tvList<tvRange>& tiles = doc.getCurrentLayer()->getTiles()->getFreeTiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_NEAR(tiles.front().min.x, 0, 1e-9);
    EXPECT_NEAR(tiles.front().max.x, design.width, 1e-9);
}

// The camera on the outward side of the knife (12 mm further across the
// roll), the print at the far edge of the 600 mm wide media: to centre on
// the upper marks the head stands beyond the edge (y 606 here) while the
// camera looks at the print. The run used to stop there (text 1218); it
// cuts the column on the print, every cut on the media.
TEST_F(CameraRun, TheCameraOutwardReachesMarksAtTheMediasFarEdge)
{
    cameraOffset = {2.5, -12};
    placement.offset = {12, 516};
    openRun(design, placement, 0, "<RollSizeX>25000</RollSizeX>\n<RollSizeY>600</RollSizeY>\n");
    printMarks();
    cameraNear(design.bottomMarks()[0]);
    boxes.clear();
    const size_t before = cutter.received().size();
    start();

    const std::string job = cutter.received().substr(before);
    expectCutOnThePrint(job);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "E543");
    double farthest = 0;
    for (size_t at = job.find("PU"); at != std::string::npos; at = job.find("PU", at + 2)) {
        int x = 0, y = 0;
        if (std::sscanf(job.c_str() + at, "PU%d,%d;", &x, &y) == 2)
            farthest = std::max(farthest, y / 40.0);
    }
    EXPECT_GT(farthest, 600);
    for (const cv::Point2d& p : penDownPoints(job))
        EXPECT_LE(p.y, 600);
}

// A design of its marks alone: the run used to walk every mark, send a
// job's start and say "All copies have been cut." with nothing cut. It is
// refused with the cut's own message, once, before the head moves.
TEST_F(CameraRun, ADesignOfMarksAloneIsRefusedBeforeTheHeadMoves)
{
    package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1201));
    design.withRectangle = false;
    readyToRun();
    std::vector<wxString> told;
    QuestionRecorder question(told);
    const tvPoint head = dialog->getHeadPosition();
    const size_t before = drain();
    start();
    EXPECT_EQ(cutter.received().substr(before), "DRAIN" + std::to_string(drains) + ";")
        << "nothing but the test's own marker";
    EXPECT_EQ(told, std::vector<wxString>{"E1201"});
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(dialog->getHeadPosition().x, head.x);
    EXPECT_EQ(dialog->getHeadPosition().y, head.y);
    EXPECT_EQ(dialog->getSequenceStep(), 4);
}

// What the operator types while the run that Return started is under way.
struct KeyDuringRun {
    const char* name;
    int key; // 0: nothing
    bool stops;
};

void PrintTo(const KeyDuringRun& c, std::ostream* out)
{
    *out << c.name;
}

class CameraRunKeys : public CameraRun, public ::testing::WithParamInterface<KeyDuringRun> {};

// Return typed through the display, then, while the first mark is centred,
// nothing, an arrow (which a run ignores) or Escape: one run, or none when
// Escape stopped it. The arrow made the toolkit's late delivery of the
// Return count as a new press, and a second run started by itself; Escape
// was forgotten when the run began and the design was cut.
TEST_P(CameraRunKeys, OneReturnIsOneRunWhateverIsTypedDuringIt)
{
    const KeyDuringRun& c = GetParam();
    readyToRun();
    const size_t before = cutter.received().size();
    size_t typedAt = 0;
    onSleep = [&](int) {
        settle();
        if (c.key && !typedAt) {
            typedAt = cutter.received().size();
            wxUIActionSimulator().Char(c.key);
        }
    };
    typeInto(*dialog, *dialog->getCameraPanel(), WXK_RETURN, [&] { return runEnds() > 0 && !dialog->isBusy(); });
    // A further delivery of the Return would have started a run by now.
    for (int i = 0; i < 100; ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    EXPECT_EQ(runEnds(), 1);
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_EQ(dialog->getSequenceStep(), 4);
    if (c.key) {
        ASSERT_NE(typedAt, 0u);
    }
    drain(); // the tail of what the run sent may still be on its way
    const std::string sent = cutter.received().substr(before);
    if (!c.stops) {
        EXPECT_EQ(boxes.back(), "E543");
        expectCutOnThePrint(sent);
        return;
    }
    EXPECT_TRUE(boxes.back() == "E541" || boxes.back() == "E542") << boxes.back();
    EXPECT_TRUE(penDownPoints(sent).empty()) << sent;
    // After the Escape only the way home: no further centring, no mark.
    for (const auto& [x, y] : hpglMoves(cutter.received().substr(typedAt), "PU"))
        EXPECT_TRUE(x == 0 && y == 0) << cutter.received().substr(typedAt);
    EXPECT_TRUE(stand->waitForHead(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Keys, CameraRunKeys,
                         ::testing::Values(KeyDuringRun{"Nothing", 0, false}, KeyDuringRun{"Left", WXK_LEFT, false},
                                           KeyDuringRun{"Escape", WXK_ESCAPE, true}),
                         [](const ::testing::TestParamInfo<KeyDuringRun>& info) { return info.param.name; });

// How a run ends, typed or answered as the operator does, and what then
// follows: the design cut or not, the message, and a jog with an arrow key.
struct RunEnd {
    const char* name;
    int waitBox;      // the wait box ("press OK when the cutter has stopped moving") that gets key, from 1; 0: none
    int key;          // typed through the display at that box
    bool beforeUp;    // typed while the box is being made instead of once it is up
    bool backToOrigin; // the answer to the end question
    bool haiwojia;    // the cutter moves its origin past the cut column
    const char* message; // the last message
    bool cut;
};

void PrintTo(const RunEnd& c, std::ostream* out)
{
    *out << c.name;
}

// The message box a hook was handed, its text kept in boxes; null (and a
// failure) for any other dialog.
wxMessageDialog* recordBox(wxDialog* dialog, std::vector<wxString>& boxes)
{
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    if (!box) {
        ADD_FAILURE() << "a dialog other than a message box";
        return nullptr;
    }
    boxes.push_back(box->GetMessage());
    return box;
}

// The run's message boxes: the wait box number waitBox is shown for real and
// the test's key reaches it through the display, as the operator's would;
// every other box is recorded and answered at once (the end question as
// the row says).
class RunBoxes : public ModalAnswer {
public:
    RunBoxes(std::vector<wxString>& boxes, const RunEnd& row, std::function<void()> beforeKey)
        : ModalAnswer([](wxDialog&) {}), boxes(boxes), row(row), beforeKey(std::move(beforeKey))
    {
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        wxMessageDialog* box = recordBox(dialog, boxes);
        if (!box)
            return wxID_CANCEL;
        const wxString text = box->GetMessage();
        if (text == "E543")
            return row.backToOrigin ? wxID_CANCEL : wxID_OK;
        if (text != "E144" || ++waits != row.waitBox)
            return wxID_OK;
        beforeKey();
        if (row.beforeUp) {
            wxUIActionSimulator().Char(row.key);
        } else {
            // Runs inside the box's own loop: the box is up and holds the
            // keyboard (the toolkit sends it every key of the program's
            // windows meanwhile).
            box->CallAfter([this] { wxUIActionSimulator().Char(row.key); });
        }
        return wxID_NONE; // shown for real
    }
private:
    std::vector<wxString>& boxes;
    const RunEnd& row;
    std::function<void()> beforeKey;
    int waits = 0;
};

class CameraRunEnds : public CameraRun, public ::testing::WithParamInterface<RunEnd> {};

// Escape at a wait box stops the run (text 541, only the way home sent),
// while the box is up and when it comes just before the box; the box used
// to take it as OK and the run cut the design. Return there lets the run go
// on. Whatever the road out of the run, the next arrow key moves the head
// one step from where it stands: "Stay here" used to leave the jog at (0, 0)
// and the first Left sent the head across the sheet.
TEST_P(CameraRunEnds, TheRunStopsOnEscapeAtItsBoxesAndTheJogStartsWhereTheHeadStands)
{
    const RunEnd& c = GetParam();
    if (c.haiwojia)
        editDefinition([](std::string& definition) {
            definition.replace(definition.find("<Config>"), 8,
                               "<Config>\n    <HaiwojiaContourcut>1</HaiwojiaContourcut>");
        });
    readyToRun();
    const size_t before = cutter.received().size();
    size_t typedAt = 0;
    // What the run sent before the box has arrived: whatever comes after
    // the key, the run wrote later.
    hook = std::make_unique<RunBoxes>(boxes, c, [&] { typedAt = drain(); });
    typeInto(*dialog, *dialog->getCameraPanel(), WXK_RETURN, [&] { return runEnds() > 0 && !dialog->isBusy(); });
    ASSERT_EQ(runEnds(), 1);
    EXPECT_EQ(boxes.back(), c.message);
    EXPECT_EQ(dialog->getSequenceStep(), 4);
    EXPECT_TRUE(dialog->getCameraPanel()->isKeyboardJogging());
    // All that the run sent, the end of the cut and the way home too: on a
    // loaded machine its tail may still be on its way when the run returns.
    drain();
    const std::string sent = cutter.received().substr(before);
    if (c.waitBox) {
        ASSERT_NE(typedAt, 0u) << "no wait box " << c.waitBox;
        if (!c.cut) {
            // After the key only the way home.
            for (const auto& [x, y] : hpglMoves(cutter.received().substr(typedAt), "PU"))
                EXPECT_TRUE(x == 0 && y == 0) << cutter.received().substr(typedAt);
            EXPECT_EQ(cutter.received().find("PD", typedAt), std::string::npos);
            EXPECT_TRUE(stand->waitForHead(0, 0));
        }
    }
    if (c.cut)
        expectCutOnThePrint(sent);
    else
        EXPECT_TRUE(penDownPoints(sent).empty()) << sent;

    // One step to the left (+y) from where the head stands (drained above:
    // no move of the run is still on its way to be taken for the step).
    settle();
    const cv::Point2d standing = stand->head();
    typeInto(*dialog, *dialog->getCameraPanel(), WXK_LEFT, [&] { return stand->head() != standing; });
    EXPECT_NEAR(stand->head().x, standing.x, 0.05) << cutter.received().substr(cutter.received().size() - 40);
    EXPECT_NEAR(stand->head().y, standing.y + 5, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CameraRunEnds,
    ::testing::Values(
        // The wait before the second mark, and the one before the fourth.
        RunEnd{"EscapeWhileTheWaitBoxIsUp", 1, WXK_ESCAPE, false, false, false, "E541", false},
        RunEnd{"EscapeJustBeforeTheWaitBox", 3, WXK_ESCAPE, true, false, false, "E541", false},
        // After the cut, before the end question: no question, home.
        RunEnd{"EscapeAtTheWaitAfterTheCut", 4, WXK_ESCAPE, false, false, false, "E541", true},
        RunEnd{"ReturnAtTheWaitBoxThenStayHere", 2, WXK_RETURN, false, false, false, "E543", true},
        RunEnd{"BackToOrigin", 0, 0, false, true, false, "E543", true},
        RunEnd{"StayHereAfterTheOriginMoved", 0, 0, false, false, true, "E543", true}),
    [](const ::testing::TestParamInfo<RunEnd>& info) { return info.param.name; });

// The job's messages as the program's message box shows them: recorded,
// and the one of text `stop` left up (the event loop turning) until read()
// says what the test waits for has happened; atStop runs when it shows.
class MessageLeftUp : public cUserQuestion {
public:
    MessageLeftUp(std::vector<wxString>& told, const wxString& stop, std::function<void()> atStop,
                  std::function<bool()> read)
        : told(told), stop(stop), atStop(std::move(atStop)), read(std::move(read))
    {
        cDocumentDriverOwner::setDefaultUserQuestion(this);
    }
    ~MessageLeftUp() override { cDocumentDriverOwner::setDefaultUserQuestion(nullptr); }
    MessageLeftUp(const MessageLeftUp&) = delete;
    MessageLeftUp& operator=(const MessageLeftUp&) = delete;
    bool askYesNo(const wxString&, const wxString&) override { return false; }
    void showMessage(const wxString& message, const wxString&) override
    {
        told.push_back(message);
        if (message != stop)
            return;
        atStop();
        for (int i = 0; i < 3000 && !read(); ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
    }

private:
    std::vector<wxString>& told;
    wxString stop;
    std::function<void()> atStop;
    std::function<bool()> read;
};

// A run stopped while its port still holds what the cutter has not taken
// (the cutter holding off reading during a column's cut, the operator's
// click on Abort in the cut's progress window): the port is closed before
// "Cutting was cancelled." shows, told once, and while the box stays up and
// the cutter reads again it gets nothing beyond what had reached it. The
// box used to show over the open port, and the cutter took the rest of the
// cut (and the way home) while the operator read it; the cut itself went
// out with no window to stop it from. Once the box is read the port opens
// again: the head goes home and the jog moves it.
TEST_F(CameraRun, AStoppedRunClosesItsPortBeforeItsMessage)
{
    openRun(design, placement);
    printMarks();
    // Small holes all over the rectangle: a cut of about a megabyte.
    cTrelvic& doc = *docs.back();
    for (double x = 17; x < 103; x += 2)
        for (double y = 17; y < 63; y += 2)
            addDisc(doc.getImagePaths(), tvPoint(x, y), 0.8);
    finishDesign(doc);
    cameraNear(design.bottomMarks()[0]);
    Com& port = *dialog->getDriver()->getCom();

    // The cutter holds off from early in the cut, once the head stands at
    // the fourth mark (the last of the waits before a look).
    int looks = 0;
    onSleep = [&](int ms) {
        settle();
        if (ms == 1000 && ++looks == 3)
            cutter.stallAfter(cutter.received().size() + 16384);
    };
    size_t reached = 0, gotUnderTheBox = 0;
    std::uint64_t held = 0;
    bool closedUnderTheBox = false;
    // The cut's message, read while it is up (the operator takes time).
    std::vector<wxString> told;
    MessageLeftUp message(
        told, "E29",
        [&] {
            closedUnderTheBox = port.getTcpSocket() == nullptr;
            held = port.getBytesWritten() - std::min(port.getBytesWritten(), port.getBytesTaken());
            reached = cutter.received().size() + cutter.waitingInput();
            cutter.resume();
        },
        [&] {
            // Read while the box is up: all the cutter holds, and what an
            // open port would still deliver.
            const platform::TcpClient* socket = port.getTcpSocket();
            if (cutter.waitingInput() != 0 || (socket && socket->bytesQueued() != 0))
                return false;
            gotUnderTheBox = cutter.received().size();
            return true;
        });
    boxes.clear();
    // Abort once the cut waits for the cutter: written as much as it can,
    // far more than the cutter took.
    std::uint64_t before = 0;
    AbortHands hands(
        false,
        [&] {
            const std::uint64_t now = std::exchange(before, port.getBytesWritten());
            return now == before && now >= port.getBytesTaken() + (256u << 10);
        },
        [] {});
    typeInto(*dialog, *dialog->getCameraPanel(), WXK_RETURN, [&] { return !told.empty() && !dialog->isBusy(); });

    ASSERT_TRUE(hands.pressed()) << "no progress window took the click";
    EXPECT_EQ(told, std::vector<wxString>{"E29"});
    EXPECT_EQ(runEnds(), 0) << "the stop is told once, by the cut";
    ASSERT_NE(reached, 0u) << "the run did not stop in the cut";
    EXPECT_GE(held, 256u * 1024) << "the port held little when the run stopped";
    EXPECT_TRUE(closedUnderTheBox);
    EXPECT_LE(gotUnderTheBox, reached) << "the cutter got the queue while the box was up";
    // Read: the port is open again, the head home, and the jog moves it.
    drain();
    EXPECT_TRUE(stand->waitForHead(0, 0));
    EXPECT_EQ(dialog->getSequenceStep(), 4);
    settle();
    typeInto(*dialog, *dialog->getCameraPanel(), WXK_LEFT, [&] { return stand->head() != cv::Point2d(0, 0); });
    EXPECT_NEAR(stand->head().y, 5, 0.05);
}

// Three bottom marks: two columns, each registered from its own marks; the
// right marks of the first are the left marks of the second (six centred).
// A model named Foison gets its reset after every column.
TEST_F(CameraRun, ThreeBottomMarksCutTwoColumnsFromSixMarks)
{
    editDefinition([](std::string& definition) {
        definition.replace(definition.find("<Models>"), 8,
                           "<Models>\n    <Plotter>\n      <Name>Foison C24</Name>\n      <MaxWidth>610</MaxWidth>\n"
                           "      <MaxLength>25000</MaxLength>\n    </Plotter>");
    });
    design.markLeft = {0, 57.5, 115};
    plotterName = "Foison C24";
    openRun(design, placement);
    ASSERT_TRUE(dialog->getDriver()->isModel("FOISON"));
    printMarks();
    cameraNear(design.bottomMarks()[0]);
    const size_t before = cutter.received().size();
    sleeps.clear();
    start();

    const std::string job = cutter.received().substr(before);
    expectCutOnThePrint(job);
    size_t resets = 0;
    for (size_t at = job.find("PU0,0;@ IN;"); at != std::string::npos; at = job.find("PU0,0;@ IN;", at + 1))
        ++resets;
    EXPECT_EQ(resets, 2u);
    // One wait of a second before the look for each mark the run moved to
    // (all but the first): six marks, not eight.
    EXPECT_EQ(thousandMsWaits(), 5);
    EXPECT_EQ(boxes.back(), "E543");
}

// A mark hidden on the sheet hands the run to the operator without a
// message; once it is printed, Start resumes at that mark and the column is
// cut as a fresh run cuts it. The layer is turned: a resume used to turn it
// a second time.
TEST_F(CameraRun, AHiddenMarkWaitsForTheOperatorAndStartResumesThere)
{
    openRun(design, placement, 30);
    const tvPoint third = design.topMarks()[1];
    for (const tvPoint& c : design.bottomMarks())
        printMark(c);
    printMark(design.topMarks()[0]);
    cameraNear(design.bottomMarks()[0]);
    boxes.clear();
    const size_t before = cutter.received().size();
    start();

    EXPECT_EQ(dialog->getSequenceStep(), 3);
    EXPECT_TRUE(dialog->getCameraPanel()->isKeyboardJogging());
    EXPECT_TRUE(dialog->getDetector()->isDetectionEnabled());
    for (const wxString& box : boxes)
        EXPECT_EQ(box, "E144");
    EXPECT_TRUE(penDownPoints(cutter.received().substr(before)).empty());

    // The operator jogs near the mark, now printed, and presses Start.
    printMark(third);
    cameraNear(third, -0.7, 0.9);
    start();
    expectCutOnThePrint(cutter.received().substr(before));
    EXPECT_EQ(boxes.back(), "E543");
    EXPECT_EQ(dialog->getSequenceStep(), 4);
}

// Only the first mark is printed: the second is never found, the operator
// is asked for help; an Escape then abandons the run at the next Start
// (text 541). With no mark under the camera at all, the run ends at once
// (text 542). Both aborts take the head home.
TEST_F(CameraRun, EscapeDuringHelpAndAMissingFirstMarkAbortTheRun)
{
    openRun(design, placement);
    printMark(design.bottomMarks()[0]);
    cameraNear(design.bottomMarks()[0]);
    start();
    ASSERT_EQ(dialog->getSequenceStep(), 1);

    typeEscape();
    boxes.clear();
    start();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "E541");
    EXPECT_FALSE(dialog->isCancelled());
    EXPECT_EQ(dialog->getSequenceStep(), 4);
    EXPECT_TRUE(stand->waitForHead(0, 0));

    dialog->moveHead(60, 40); // nothing printed here
    settle();
    boxes.clear();
    start();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "E542");
    EXPECT_TRUE(stand->waitForHead(0, 0));
    EXPECT_TRUE(penDownPoints(cutter.received()).empty());
}

// The cutter drops its connection while the head walks to the second
// column's marks, after the first column was cut: the run ends with text
// 541, nothing more is cut (also not over a new connection), the design is
// whole, and the next Start begins a new run.
TEST_F(CameraRun, ACutterThatDropsItsConnectionMidRunEndsTheRunAndCutsNothingMore)
{
    design.markLeft = {0, 57.5, 115};
    openRun(design, placement);
    printMarks();
    cameraNear(design.bottomMarks()[0]);
    cTrelvic& doc = *docs.back();
    const size_t paths = doc.getImagePaths().size();
    const size_t before = cutter.received().size();
    size_t droppedAt = 0;
    onSleep = [&](int) {
        if (droppedAt)
            return; // the head no longer follows
        if (penDownPoints(cutter.received().substr(before)).empty()) {
            settle();
            return;
        }
        // What the run wrote before it waits here is still on its way: the
        // drop comes once it has all arrived (the head stands where the run
        // sent it last), so whatever comes after it the run wrote later.
        settle();
        droppedAt = cutter.received().size();
        cutter.disconnect(true);
    };
    boxes.clear();
    dialog->startRegistration();

    ASSERT_NE(droppedAt, 0u) << "the first column was not cut";
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "E541");
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), wxString("E543")), 0);
    EXPECT_EQ(cutter.received().find("PD", droppedAt), std::string::npos) << cutter.received().substr(droppedAt);
    EXPECT_EQ(doc.getImagePaths().size(), paths);
    EXPECT_EQ(dialog->getSequenceStep(), 4);
    EXPECT_FALSE(dialog->isCancelled());
    EXPECT_FALSE(dialog->isBusy());
}

// --- the mark model, without a run -------------------------------------------

// Offsets (mm) as expected, to rounding.
void expectNear(const std::list<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    auto a = actual.begin();
    for (double e : expected)
        EXPECT_NEAR(*a++, e, 1e-9);
}

class CameraSetup : public CameraDialog {
protected:
    void TearDown() override
    {
        dialog.reset();
        CameraDialog::TearDown();
    }
    dialogs::dlg_zolp_vulcan& make(const std::function<void(cTrelvic&)>& design)
    {
        cTrelvic& doc = cameraDocument(cutter.port());
        design(doc);
        finishDesign(doc);
        hook = recordBoxes();
        dialog = std::make_unique<dialogs::dlg_zolp_vulcan>(nullptr, wxID_ANY, "Z", wxDefaultPosition,
                                                            wxDefaultSize, wxCAPTION | wxCLOSE_BOX, &doc);
        return *dialog;
    }
    FakeTcpCutter cutter;
    std::unique_ptr<ModalAnswer> hook;
    std::unique_ptr<dialogs::dlg_zolp_vulcan> dialog;
};

struct SetupCase {
    const char* name;
    std::vector<double> bottomLeft; // mark left edges, bottom row
    std::vector<double> bottomSize; // their diameters (5 when shorter)
    std::vector<double> topLeft;
    bool ok;
    std::vector<double> markX;
    std::vector<std::pair<double, double>> cutColumns;
};

void PrintTo(const SetupCase& c, std::ostream* out)
{
    *out << c.name;
}

class CameraSetupTable : public CameraSetup, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(CameraSetupTable, CountsTheMarksAndFormsTheColumns)
{
    const SetupCase& c = GetParam();
    auto& d = make([&](cTrelvic& doc) {
        for (size_t i = 0; i < c.bottomLeft.size(); ++i) {
            const double size = i < c.bottomSize.size() ? c.bottomSize[i] : 5;
            addDisc(doc.getImagePaths(), tvPoint(c.bottomLeft[i] + size / 2, size / 2), size);
        }
        for (double left : c.topLeft)
            addDisc(doc.getImagePaths(), tvPoint(left + 2.5, 77.5), 5);
        addRectangle(doc, 15, 15, 105, 65);
    });
    ASSERT_FALSE(d.isCancelled());
    EXPECT_EQ(d.setup(), c.ok);
    if (!c.ok)
        return;
    expectNear(d.getMarkX(), c.markX);
    std::vector<double> columns, expected;
    for (const tvRange& r : d.getCutColumns())
        columns.insert(columns.end(), {r.min.x, r.max.x});
    for (const auto& [from, to] : c.cutColumns)
        expected.insert(expected.end(), {from, to});
    expectNear(std::list<double>(columns.begin(), columns.end()), expected);
    EXPECT_DOUBLE_EQ(d.getMarkDiameter(), c.bottomSize.empty() ? 5 : c.bottomSize[0]);
    // The marks are out of the cut, the rectangle is not.
    cTrelvic& doc = *docs.back();
    for (const cPath& p : doc.getImagePaths())
        EXPECT_EQ(bool(p.getStatus() & PathAuxiliary), &p != &doc.getImagePaths().back());
}

INSTANTIATE_TEST_SUITE_P(
    Marks, CameraSetupTable,
    ::testing::Values(
        SetupCase{"TwoBottomTwoTop", {0, 115}, {}, {0, 115}, true, {0, 115}, {{0, 120}}},
        SetupCase{"ThreeBottomTwoColumns", {0, 57.5, 115}, {}, {0, 115}, true, {0, 57.5, 115}, {{0, 62.5}, {57.5, 120}}},
        SetupCase{"EqualOffsetsOnce", {0, 0, 115}, {}, {0, 115}, true, {0, 115}, {{0, 120}}},
        SetupCase{"ThreeMarksAreTooFew", {0, 115}, {}, {0}, false, {}, {}},
        // Only one bottom mark has the first mark's size: no column.
        SetupCase{"MixedSizesLeaveOneColumnMark", {0, 110}, {5, 10}, {0, 115}, false, {}, {}},
        SetupCase{"OneBottomMark", {0}, {}, {0, 57.5, 115}, false, {}, {}}),
    [](const ::testing::TestParamInfo<SetupCase>& info) { return info.param.name; });

// Selection marks count before image paths; printed marks of a transfer
// file go from the image paths and do not count; a mark of no size or of
// non-finite coordinates counts for nothing and breaks nothing.
TEST_F(CameraSetup, SelectionMarksFirstPrintedMarksErasedAndBrokenMarksIgnored)
{
    auto& d = make([&](cTrelvic& doc) {
        addRectangle(doc, 0, 0, 120, 80); // the design's outline
        for (double y : {2.5, 77.5})
            for (double x : {2.5, 117.5}) {
                addDisc(doc.getImagePaths(), tvPoint(x, y), 5);
                doc.getImagePaths().back().getStatus() |= PathPrintedRegmark;
            }
        addDisc(doc.getImagePaths(), tvPoint(60, 0), 0);
    });
    // The outline and the mark of no size are all that is left: too few.
    EXPECT_FALSE(d.setup());
    cTrelvic& doc = *docs.back();
    EXPECT_EQ(doc.getImagePaths().size(), 2u);
    for (const cPath& p : doc.getImagePaths())
        EXPECT_FALSE(p.getStatus() & PathPrintedRegmark);

    // Selection marks (here on the outline's corners) are counted first.
    ASSERT_NE(doc.getSelection(), nullptr);
    for (double y : {2.5, 77.5})
        for (double x : {2.5, 117.5})
            addDisc(doc.getSelection()->getRegmarks(), tvPoint(x, y), 5);
    EXPECT_TRUE(d.setup());
    expectNear(d.getMarkX(), {0, 115});

    addDisc(doc.getSelection()->getRegmarks(), tvPoint(std::nan(""), 2.5), 5);
    EXPECT_TRUE(d.setup());
    EXPECT_EQ(d.getMarkX().size(), 2u);
}

// --- copies down the roll and QR codes ---------------------------------------

// A 2 x 2 roll without sheet mode, copy counts 0 and 0: every copy found is
// cut, rows first. The code "sign42" beside the second copy's first mark
// loads sign42.svg from the Import folder, which is cut there and at the
// copies after it (they have no code); the first design is open again at
// the end, and the head parks at the bottom copy's fourth mark of the last
// column.
TEST_F(CameraRun, ARollOfCopiesIsCutRowsFirstWithTheDesignsItsCodesName)
{
    const Design first = smallDesign();
    Design sign42 = first;
    sign42.rectangle = tvRange(tvPoint(22, 14), tvPoint(40, 26));
    writeFile(userImportFolder() / "sign42.svg", svgOf(sign42));
    openRoll(first, "<ZOLP_ScanQRCode>1</ZOLP_ScanQRCode>\n");
    setCopies("0", "0"); // as many as there are marks
    // Beside the second copy's first mark, along its left edge.
    stand->addQrCode(copyAt(0, 1, tvPoint(first.d / 2, first.d / 2 + 9)), 7, "sign42");

    cameraNear(first.bottomMarks()[0]);
    const size_t before = cutter.received().size();
    start();

    // A copy without a code is cut with the design loaded last.
    expectCutOn(cutter.received().substr(before),
                {printedRectangle(first, 0, 0), printedRectangle(sign42, 0, 1), printedRectangle(sign42, 1, 0),
                 printedRectangle(sign42, 1, 1)});
    EXPECT_EQ(boxes.back(), "E543");
    // Parked at the fourth mark of the bottom copy of the last column.
    const cv::Point2d park = copyAt(1, 0, first.bottomMarks()[1]);
    EXPECT_NEAR(stand->head().x, park.x - cameraOffset.x, 0.1);
    EXPECT_NEAR(stand->head().y, park.y - cameraOffset.y, 0.1);
    EXPECT_TRUE(docs.back()->getFileName().EndsWith("first.svg")) << docs.back()->getFileName();
}

// The code beside the second copy names a design of its marks alone. The
// run used to tell the cut's refusal and then end with "All copies have
// been cut." It cuts the first copy, refuses the second with the cut's own
// message, once, before the head goes to its marks, and waits at that copy
// as for the operator's help: Start tells the reason again, Escape and
// Start end the run (the head home, the first design open again).
TEST_F(CameraRun, ACopyWhoseCodeNamesNothingToCutStopsTheRunAtThatCopy)
{
    const Design first = rollNamingMarksAlone(false, 1);
    std::vector<wxString> told;
    QuestionRecorder question(told);
    boxes.clear();
    const size_t before = cutter.received().size();
    start();

    expectCutOn(cutter.received().substr(before), {printedRectangle(first, 0, 0)});
    EXPECT_EQ(told, std::vector<wxString>{"E1201"});
    EXPECT_EQ(runEnds(), 0) << "no end of the run was told";
    EXPECT_EQ(dialog->getSequenceStep(), 0);
    EXPECT_TRUE(dialog->resumesAtStart());
    EXPECT_TRUE(dialog->getCameraPanel()->isKeyboardJogging());
    EXPECT_TRUE(docs.back()->getFileName().EndsWith("marks.svg")) << docs.back()->getFileName();

    start();
    EXPECT_EQ(told, (std::vector<wxString>{"E1201", "E1201"}));
    EXPECT_EQ(dialog->getSequenceStep(), 0);

    typeEscape();
    boxes.clear();
    start();
    EXPECT_EQ(boxes, std::vector<wxString>{"E541"});
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(dialog->getSequenceStep(), 4);
    EXPECT_FALSE(dialog->resumesAtStart());
    EXPECT_TRUE(stand->waitForHead(0, 0));
    EXPECT_TRUE(docs.back()->getFileName().EndsWith("first.svg")) << docs.back()->getFileName();
    expectCutOn(cutter.received().substr(before), {printedRectangle(first, 0, 0)});
}

// The code beside the first copy names a design of its marks alone: the run
// does not start, told once, and the dialog's own design is open again. It
// used to stay loaded, so that every later Start refused the run until the
// dialog was closed.
TEST_F(CameraRun, AFirstCodeThatNamesNothingToCutLeavesTheDialogsDesign)
{
    rollNamingMarksAlone(true, 0);
    std::vector<wxString> told;
    QuestionRecorder question(told);
    boxes.clear();
    const size_t before = cutter.received().size();
    start();

    EXPECT_TRUE(penDownPoints(cutter.received().substr(before)).empty());
    EXPECT_EQ(told, std::vector<wxString>{"E1201"});
    EXPECT_EQ(runEnds(), 0);
    EXPECT_EQ(dialog->getSequenceStep(), 4);
    EXPECT_FALSE(dialog->isCancelled());
    EXPECT_TRUE(docs.back()->getFileName().EndsWith("first.svg")) << docs.back()->getFileName();
}

// A copy gap stored beyond the media (1e12) is told when the dialog opens
// and not used: the roll is cut with the dialog's own gap of 30 mm, as these
// copies are printed, and no coordinate the cutter gets lies beyond its
// media (610 x 5000 mm here). The stored gap used to reach the cutter as
// PU-214643110867,39999424103732; a run that waited out that move's time
// held the program past SIGTERM.
TEST_F(CameraRun, AStoredGapBeyondTheMediaIsToldAndTheRollIsCutWithTheDialogsOwn)
{
    package.add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1218));
    openRoll(smallDesign(), "<ZOLP_ScanQRCode>0</ZOLP_ScanQRCode>\n", false, true, "1e12");
    EXPECT_EQ(boxes, std::vector<wxString>{"E1216"});
    EXPECT_DOUBLE_EQ(dialog->getCopiesDistance(), 30);
    setCopies("0", "0");
    cameraNear(design.bottomMarks()[0]);
    const size_t before = cutter.received().size();
    start();
    const std::string sent = cutter.received().substr(before);
    expectCutOn(sent, {printedRectangle(design, 0, 0), printedRectangle(design, 0, 1), printedRectangle(design, 1, 0),
                       printedRectangle(design, 1, 1)});
    EXPECT_EQ(boxes.back(), "E543");
    // Every coordinate of every move, in mm at 40 units per mm.
    for (const char* op : {"PU", "PD"})
        for (size_t at = sent.find(op); at != std::string::npos; at = sent.find(op, at + 2)) {
            std::istringstream numbers(sent.substr(at + 2, sent.find(';', at) - at - 2));
            for (std::string n; std::getline(numbers, n, ',');) {
                if (!n.empty()) {
                    EXPECT_LE(std::fabs(std::stod(n)) / 40, 5000) << op << n;
                }
            }
        }
}

// Copies Y 1: one copy in every column of copies (the rows are not sought).
TEST_F(CameraRun, CopiesAlongOneLimitEachColumnToOneCopy)
{
    openRoll(smallDesign(), "<ZOLP_ScanQRCode>0</ZOLP_ScanQRCode>\n");
    setCopies("0", "1");
    cameraNear(design.bottomMarks()[0]);
    const size_t before = cutter.received().size();
    start();
    expectCutOn(cutter.received().substr(before), {printedRectangle(design, 0, 0), printedRectangle(design, 1, 0)});
    EXPECT_EQ(boxes.back(), "E543");
}

// Copies X 1 limits the run to the first column of copies; sheet mode cuts
// one copy whatever the counts say.
struct CountCase {
    const char* name;
    bool sheet;
    const char *x, *y;
    std::vector<std::pair<int, int>> cut; // (column, row)
};

void PrintTo(const CountCase& c, std::ostream* out)
{
    *out << c.name;
}

class CameraRollCounts : public CameraRun, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CameraRollCounts, OnlyTheCopiesTheCountsAllowAreCut)
{
    const CountCase& c = GetParam();
    openRoll(smallDesign(), "<ZOLP_ScanQRCode>0</ZOLP_ScanQRCode>\n", c.sheet);
    setCopies(c.x, c.y);
    cameraNear(design.bottomMarks()[0]);
    const size_t before = cutter.received().size();
    start();
    std::vector<std::vector<cv::Point2d>> printed;
    for (const auto& [column, row] : c.cut)
        printed.push_back(printedRectangle(design, column, row));
    expectCutOn(cutter.received().substr(before), printed);
    EXPECT_EQ(boxes.back(), "E543");
}

INSTANTIATE_TEST_SUITE_P(Copies, CameraRollCounts,
                         ::testing::Values(CountCase{"CopiesXOne", false, "1", "0", {{0, 0}, {0, 1}}},
                                           CountCase{"SheetWithCounts", true, "2", "2", {{0, 0}}}),
                         [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

// A batch roll of 3 x 3 copies, each with the code of a design of its own
// beside its first mark: every design is cut at its own copy. The rows'
// designs differ in height, so each row step predicts the next first mark
// with the height of the design just loaded (4 and 6 mm off here) and the
// centring finds it; the column steps keep the width. The first design is
// open again at the end, and memory stays flat across the nine loads.
TEST_F(CameraRun, ABatchRollCutsNineDesignsEachAtItsCopy)
{
    const double gap = 30;
    const double heights[] = {40, 44, 38};
    const std::filesystem::path import = userImportFolder();
    Design batch[3][3];
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            Design& b = batch[column][row];
            b = smallDesign();
            b.height = heights[row];
            // Centred in y: the file's downward y leaves it where it is.
            b.rectangle = tvRange(tvPoint(8 + 3 * column + row, 8 + row), tvPoint(52 - column, b.height - 8 - row));
            writeFile(import / ("b" + std::to_string(column) + std::to_string(row) + ".svg"), svgOf(b));
        }
    // Where a point of copy (column, row) is printed: the rows pile up by
    // their own heights.
    auto printedAt = [&](int column, int row, const tvPoint& q) {
        double y = 0;
        for (int r = 0; r < row; ++r)
            y += heights[r] + gap;
        return placement.print(tvPoint(q.x + column * (60 + gap), q.y + y));
    };
    const Design first = smallDesign();
    openRoll(first, "<ZOLP_ScanQRCode>1</ZOLP_ScanQRCode>\n", false, false);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            const Design& b = batch[column][row];
            for (const auto& marks : {b.bottomMarks(), b.topMarks()})
                for (const tvPoint& c : marks)
                    stand->addMark(printedAt(column, row, c), b.d / 2);
            stand->addQrCode(printedAt(column, row, tvPoint(b.d / 2, b.d / 2 + 9)), 7,
                             "b" + std::to_string(column) + std::to_string(row));
        }
    setCopies("0", "0");

    // Resident memory after each design is loaded.
    std::vector<long> resident;
    wxString loaded = docs.back()->getFileName();
    onSleep = [&](int) {
        settle();
        if (docs.back()->getFileName() == loaded)
            return;
        loaded = docs.back()->getFileName();
        long pages = 0, rss = 0;
        std::ifstream("/proc/self/statm") >> pages >> rss;
        resident.push_back(rss * ::sysconf(_SC_PAGESIZE));
    };
    const cv::Point2d start = printedAt(0, 0, first.bottomMarks()[0]);
    dialog->moveHead(start.x - cameraOffset.x + 0.8, start.y - cameraOffset.y - 0.6);
    settle();
    const size_t before = cutter.received().size();
    this->start();

    std::vector<std::vector<cv::Point2d>> printed;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            std::vector<cv::Point2d> corners;
            for (const tvPoint& c : batch[column][row].corners())
                corners.push_back(printedAt(column, row, c));
            printed.push_back(corners);
        }
    expectCutOn(cutter.received().substr(before), printed);
    EXPECT_EQ(boxes.back(), "E543");
    EXPECT_TRUE(docs.back()->getFileName().EndsWith("first.svg")) << docs.back()->getFileName();
    // Nine designs loaded (and the first one back): the growth from the
    // second load to the last stays far below a leak of frames or designs.
    ASSERT_GE(resident.size(), 9u);
    EXPECT_LT(resident[8] - resident[1], 48L << 20) << resident[1] << " -> " << resident[8];
}

// Where a code's file is looked for besides the document's folder: the
// fixed open folder when it is set (and then only there), else the own
// Import folder when it exists, else the Import folder of the user data.
struct FolderCase {
    const char* name;
    bool fixedFolder, ownImport, userImport; // the folders that hold the file
    bool setFixed, makeOwnImport;
    const char* opensFrom; // "fixed", "own", "user" or "" (none)
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class CameraCodeFolders : public CameraSetup, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(CameraCodeFolders, TheFirstFolderThatHoldsTheNameWins)
{
    const FolderCase& c = GetParam();
    const std::filesystem::path fixed = dir() / "fixed";
    const std::filesystem::path user(xml::getUserDir().utf8_string());
    const std::filesystem::path own = user / "trelvic" / "Import", plain = user / "Import";
    std::filesystem::create_directories(fixed);
    std::filesystem::create_directories(plain);
    if (c.makeOwnImport)
        std::filesystem::create_directories(own);
    const std::string svg = svgOf(smallDesign());
    if (c.fixedFolder)
        writeFile(fixed / "sign42.svg", svg);
    if (c.ownImport)
        writeFile(own / "sign42.svg", svg);
    if (c.userImport)
        writeFile(plain / "sign42.svg", svg);

    cTrelvic& doc = cameraDocument(cutter.port(), c.setFixed ? "<ConstantOpenFilePath>" + fixed.string()
                                                                   + "</ConstantOpenFilePath>\n"
                                                             : std::string());
    doc.setDesignReaders(makeDesignReaders());
    hook = recordBoxes();
    dialog = std::make_unique<dialogs::dlg_zolp_vulcan>(nullptr, wxID_ANY, "Z", wxDefaultPosition, wxDefaultSize,
                                                        wxCAPTION | wxCLOSE_BOX, &doc);
    ASSERT_FALSE(dialog->isCancelled());
    const std::string expected = c.opensFrom;
    EXPECT_EQ(dialog->openDesignFile("sign42.svg"), !expected.empty());
    if (expected.empty())
        return;
    const std::filesystem::path folder = expected == "fixed" ? fixed : expected == "own" ? own : plain;
    EXPECT_EQ(std::filesystem::path(doc.getFileName().utf8_string()), folder / "sign42.svg");
}

INSTANTIATE_TEST_SUITE_P(
    Folders, CameraCodeFolders,
    ::testing::Values(FolderCase{"FixedBeforeImport", true, true, true, true, true, "fixed"},
                      FolderCase{"FixedSetIsTheOnlyPlace", false, true, true, true, true, ""},
                      FolderCase{"OwnImportBeforeUserImport", false, true, true, false, true, "own"},
                      FolderCase{"OwnImportExistingIsTheOnlyPlace", false, false, true, false, true, ""},
                      FolderCase{"UserImportWithoutOwn", false, false, true, false, false, "user"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

struct NameCase {
    const char* name;
    std::string text;
    bool plain;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

class QrFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(QrFileNames, OnlyAPlainNameMayNameAFile)
{
    EXPECT_EQ(dialogs::dlg_zolp_vulcan::isPlainFileName(GetParam().text), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QrFileNames,
    ::testing::Values(NameCase{"Plain", "sign42", true}, NameCase{"WithExtension", "sign42.plt", true},
                      NameCase{"Utf8", "Schild-\xc3\xa4", true}, NameCase{"Empty", "", false},
                      NameCase{"UpTwo", "../../x.svg", false}, NameCase{"Absolute", "/etc/passwd", false},
                      NameCase{"Backslash", "a\\b.svg", false}, NameCase{"Nul", std::string("a\0b.svg", 7), false},
                      NameCase{"Newline", "a\nb", false}, NameCase{"NotUtf8", "sign\xff", false},
                      NameCase{"Long", std::string(256, 'a'), false}, NameCase{"Longest", std::string(255, 'a'), true},
                      NameCase{"QrMaximum", std::string(2953, 'a'), false}, NameCase{"Dots", "..", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Which file a code opens: the extensions in their order, the document's
// folder before the Import folder, a file that cannot be read passed over;
// a code that names nothing asks the operator, and dismissing the question
// for a name with an extension cancels the run.
TEST_F(CameraSetup, ACodeOpensThePlainFileItNamesFromTheThreeFolders)
{
    const Design small = smallDesign();
    const std::filesystem::path own = dir() / "own";
    std::filesystem::create_directories(own);
    writeFile(own / "first.svg", svgOf(small));
    const std::filesystem::path import = userImportFolder();
    writeFile(import / "sign42.svg", svgOf(small));
    writeFile(import / "sign42.pdf", ""); // broken: passed over
    writeFile(own / "both.svg", svgOf(small));
    writeFile(import / "both.svg", svgOf(small));
    writeFile(dir() / "outside.svg", svgOf(small));

    auto& d = make([&](cTrelvic& doc) {
        doc.setDesignReaders(makeDesignReaders());
        ASSERT_TRUE(doc.openFile(wxString::FromUTF8((own / "first.svg").string()), false)); });
    cTrelvic& doc = *docs.back();
    auto opened = [&] { return wxFileName(doc.getFileName()).GetFullName(); };
    ASSERT_TRUE(d.setup());

    auto folderOf = [&] { return wxFileName(doc.getFileName()).GetPath(); };
    EXPECT_TRUE(d.loadDesignByCode("both.svg"));
    EXPECT_EQ(folderOf(), wxString::FromUTF8(own.string()));
    EXPECT_TRUE(d.loadDesignByCode("sign42"));
    EXPECT_EQ(opened(), "sign42.svg");
    EXPECT_EQ(folderOf(), wxString::FromUTF8(import.string()));

    // Nothing found: the open dialog, here dismissed.
    boxes.clear();
    EXPECT_FALSE(d.loadDesignByCode("../outside.svg"));
    EXPECT_TRUE(d.isCancelled());
    EXPECT_EQ(opened(), "sign42.svg");
    EXPECT_FALSE(d.loadDesignByCode("missing"));
    EXPECT_EQ(opened(), "sign42.svg");
}
} // namespace
} // namespace trv::test
