// The mark and barcode detector, fed through the real capture interface: an
// image sequence written to a temporary folder and named as the address.
#include "camera/better_blob_detector.h"
#include "camera/camera_capture.h"
#include "camera/symbol_detector.h"
#include "tests/support/camera_fake_stream.h"
#include "tests/support/camera_sheet.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using psd::SymbolDetector;
using trv::test::CameraLook;
using trv::test::CameraSheet;

class Detector : public trv::test::TempDirTest {
protected:
    // A detector with the camera dialog's defaults reading the pictures (BGR) in order.
    std::unique_ptr<SymbolDetector> open(const std::vector<cv::Mat>& pictures)
    {
        const std::string address = trv::test::writeImageSequence(path("seq" + std::to_string(m_sequences++)).string(), pictures);
        auto d = std::make_unique<SymbolDetector>();
        d->openCamera(0, wxString::FromUTF8(address));
        EXPECT_TRUE(d->isCameraReady());
        d->setContrast(0.64);
        d->setBrightness(1);
        d->setThreshold(127);
        d->setMinRadius(32);
        d->setMaxRadius(200);
        d->enableDetection(true);
        return d;
    }
    std::unique_ptr<SymbolDetector> open(const cv::Mat& picture, int copies = 1)
    {
        return open(std::vector<cv::Mat>(copies, picture));
    }

    static cv::Mat white(cv::Size size = {640, 480}) { return cv::Mat(size, CV_8UC3, cv::Scalar::all(255)); }
    static cv::Mat withDisc(cv::Mat m, cv::Point2d centre, double radius, int grey = 0)
    {
        cv::Mat disc = trv::test::drawDisc(m.size(), centre, radius, grey, 255, 4), bgr;
        cv::cvtColor(disc, bgr, cv::COLOR_GRAY2BGR);
        cv::min(m, bgr, m);
        return m;
    }

private:
    int m_sequences = 0;
};

TEST_F(Detector, ExampleMarkRightOfAndAboveTheCentre)
{
    auto d = open(withDisc(white(), {350, 230}, 18.8), 3);
    d->setMinRadius(10);
    ASSERT_TRUE(d->processFrame());
    ASSERT_TRUE(d->isSymbolDetected());
    EXPECT_EQ(d->getMarkX(), 350);
    EXPECT_EQ(d->getMarkY(), 230);
    EXPECT_EQ(d->getMarkRadius(), 20);
    EXPECT_DOUBLE_EQ(d->getColumnOffset(), -3.75);
    EXPECT_DOUBLE_EQ(d->getRowOffset(), 1.25);
    // Each getter processes a new frame: two frames left, then none.
    EXPECT_DOUBLE_EQ(d->getOffsetX(), 1.25);
    EXPECT_DOUBLE_EQ(d->getOffsetY(), -3.75);
    // Past the last picture nothing new comes: it is not measured again.
    EXPECT_DOUBLE_EQ(d->getOffsetX(), 0);
    EXPECT_FALSE(d->isSymbolDetected());
}

struct RotationRow {
    int choice;
    bool swap, negX, negY;
    double x, y;
};

class DetectorRotation : public Detector, public ::testing::WithParamInterface<RotationRow> {};

TEST_P(DetectorRotation, OffsetsFollowTheMounting)
{
    const RotationRow& row = GetParam();
    auto d = open(withDisc(white(), {350, 230}, 18.8), 2);
    d->setMinRadius(10);
    d->setSwapAxis(row.swap);
    d->setNegativeX(row.negX);
    d->setNegativeY(row.negY);
    EXPECT_DOUBLE_EQ(d->getOffsetX(), row.x);
    EXPECT_DOUBLE_EQ(d->getOffsetY(), row.y);
}

// Row offset 1.25, column offset -3.75.
INSTANTIATE_TEST_SUITE_P(Choices, DetectorRotation, ::testing::Values(
    RotationRow{0, false, false, false, 1.25, -3.75},
    RotationRow{1, true, false, true, -3.75, -1.25},
    RotationRow{2, false, true, true, -1.25, 3.75},
    RotationRow{3, true, true, false, 3.75, 1.25}));

TEST_F(Detector, NearestMarkWinsAndLightMarksAreFoundByTheSecondPass)
{
    cv::Mat two = withDisc(withDisc(white(), {400, 240}, 40), {200, 240}, 40);
    two = withDisc(two, {320, 300}, 40);
    auto d = open(two);
    ASSERT_TRUE(d->processFrame());
    EXPECT_EQ(d->getMarkX(), 320);
    EXPECT_EQ(d->getMarkY(), 300);

    // Equal distances: the blob detector's first key point.
    cv::Mat pair = withDisc(withDisc(white(), {220, 240}, 40), {420, 240}, 40);
    d = open(pair);
    ASSERT_TRUE(d->processFrame());
    cv::Mat grey, binary;
    cv::cvtColor(pair, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(grey, -1, 0.64, 1);
    cv::blur(grey, grey, {3, 3});
    cv::threshold(grey, binary, 127, 255, cv::THRESH_BINARY);
    cv::BetterBlobDetector::Params p;
    p.minArea = static_cast<float>(3.14159 * 32 * 32);
    p.maxArea = static_cast<float>(3.14159 * 200 * 200);
    p.minConvexity = 0.97f;
    p.filterByCircularity = true;
    p.minCircularity = 0.85f;
    std::vector<cv::KeyPoint> points;
    cv::BetterBlobDetector::create(p)->detect(binary, points);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(d->getMarkX(), std::nearbyint(points[0].pt.x));

    // A light mark on a dark ground.
    cv::Mat dark(480, 640, CV_8UC3, cv::Scalar::all(0));
    cv::circle(dark, {300, 250}, 50, cv::Scalar::all(255), cv::FILLED, cv::LINE_AA);
    d = open(dark);
    ASSERT_TRUE(d->processFrame());
    EXPECT_TRUE(d->isSymbolDetected());
    EXPECT_NEAR(d->getMarkX(), 300, 1);
    EXPECT_NEAR(d->getMarkY(), 250, 1);
}

TEST_F(Detector, SettingsThatDecideWhatIsAMark)
{
    const cv::Mat disc = withDisc(white(), {320, 240}, 40);
    cv::Mat square = white();
    cv::rectangle(square, {280, 200}, {360, 280}, cv::Scalar::all(0), cv::FILLED);
    cv::Mat ell = white(); // an L: not convex, not round
    cv::rectangle(ell, {260, 180}, {300, 300}, cv::Scalar::all(0), cv::FILLED);
    cv::rectangle(ell, {260, 260}, {380, 300}, cv::Scalar::all(0), cv::FILLED);

    struct Row {
        const char* name;
        const cv::Mat* picture;
        int tolerance;
        double threshold;
        int minRadius, maxRadius;
        bool found;
    };
    const Row rows[] = {
        // A square's circularity is about 0.785.
        {"square tolerance 50", &square, 50, 127, 32, 200, true},
        {"square tolerance 85", &square, 85, 127, 32, 200, false},
        // 100 means 0.85, not 1: a disc passes.
        {"disc tolerance 100", &disc, 100, 127, 32, 200, true},
        {"L tolerance 50", &ell, 50, 127, 32, 200, false},
        // 0: no shape filters at all.
        {"L tolerance 0", &ell, 0, 127, 32, 200, true},
        // Threshold 20: the foreground is 60, one level of the sweep; 21 gives two.
        {"threshold 20", &disc, 85, 20, 32, 200, false},
        {"threshold 21", &disc, 85, 21, 32, 200, true},
        // The area bounds are pi r² of the radii (a drawn radius of 40, whose
        // contour runs about a pixel outside it).
        {"min radius 46", &disc, 85, 127, 46, 200, false},
        {"max radius 38", &disc, 85, 127, 10, 38, false},
        {"radii 38-46", &disc, 85, 127, 38, 46, true},
    };
    for (const Row& row : rows) {
        auto d = open(*row.picture);
        d->setCircleTolerance(row.tolerance);
        d->setThreshold(row.threshold);
        d->setMinRadius(row.minRadius);
        d->setMaxRadius(row.maxRadius);
        ASSERT_TRUE(d->processFrame()) << row.name;
        EXPECT_EQ(d->isSymbolDetected(), row.found) << row.name;
    }

    // A mark under 100 px² is never a mark, whatever the minimum radius.
    auto d = open(withDisc(white(), {320, 240}, 4.2));
    d->setMinRadius(5);
    d->setCircleTolerance(0);
    ASSERT_TRUE(d->processFrame());
    EXPECT_FALSE(d->isSymbolDetected());

    SymbolDetector plain;
    plain.setThreshold(300);
    EXPECT_EQ(plain.getThreshold(), 255);
    plain.setThreshold(-5);
    EXPECT_EQ(plain.getThreshold(), 0);
}

TEST_F(Detector, ResultPictureCarriesAdjustmentMarkAndCross)
{
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(200, 100, 10)); // BGR
    picture = withDisc(picture, {200, 150}, 40);
    auto d = open(picture);
    d->setContrast(1.5);
    d->setBrightness(20);
    d->setThreshold(100);
    ASSERT_TRUE(d->processFrame());
    ASSERT_TRUE(d->isSymbolDetected());
    const cv::Mat& r = d->result();
    ASSERT_EQ(r.size(), cv::Size(640, 480));
    // RGB order, v × 1.5 + 20 saturated: 10 → 35, 100 → 170, 200 → 255.
    EXPECT_EQ(r.at<cv::Vec3b>(400, 600), cv::Vec3b(35, 170, 255));
    // The mark circle and the filled centre disc in green.
    const cv::Vec3b green(0, 255, 0);
    EXPECT_EQ(r.at<cv::Vec3b>(150, 200), green);
    EXPECT_EQ(r.at<cv::Vec3b>(150, 203), green);
    EXPECT_EQ(r.at<cv::Vec3b>(150, 240), green);
    EXPECT_EQ(r.at<cv::Vec3b>(110, 200), green);
    EXPECT_NE(r.at<cv::Vec3b>(150, 220), green); // inside the mark, between circle and disc
    // The black cross around (319, 239), the green one a pixel lower right.
    EXPECT_EQ(r.at<cv::Vec3b>(238, 319 - 30), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(r.at<cv::Vec3b>(240, 320 - 30), cv::Vec3b(0, 250, 0));
    EXPECT_EQ(r.at<cv::Vec3b>(240, 320), cv::Vec3b(0, 250, 0));
    EXPECT_EQ(r.at<cv::Vec3b>(240 + 30, 320), cv::Vec3b(0, 250, 0));
    EXPECT_NE(r.at<cv::Vec3b>(240 + 10, 320), cv::Vec3b(0, 250, 0)); // the cross's gap

    // Contour screen: the thresholded picture with the overlays.
    auto c = open(picture);
    c->setContrast(1.5);
    c->setBrightness(20);
    c->setThreshold(100);
    c->enableContourScreen(true);
    ASSERT_TRUE(c->processFrame());
    const cv::Mat& s = c->result();
    EXPECT_EQ(s.at<cv::Vec3b>(400, 600), cv::Vec3b(255, 255, 255));
    EXPECT_EQ(s.at<cv::Vec3b>(150, 220), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(s.at<cv::Vec3b>(150, 240), green);
    EXPECT_EQ(s.at<cv::Vec3b>(240, 320), cv::Vec3b(0, 250, 0));
}

TEST_F(Detector, BarcodesAreKeptUntilDetectionIsSwitched)
{
    CameraSheet coded;
    coded.addQrCode({0, 0}, 40, "sign42");
    const cv::Mat withCode = coded.view({0, 0}, {640, 480}, 8);
    auto d = open({withCode, white(), withCode});
    ASSERT_TRUE(d->processFrame());
    EXPECT_EQ(d->scanBarcode(), "sign42");
    ASSERT_TRUE(d->processFrame()); // no code in this one
    EXPECT_EQ(d->scanBarcode(), "sign42");
    d->enableDetection(false);
    EXPECT_EQ(d->scanBarcode(), "");
    ASSERT_TRUE(d->processFrame());
    d->enableDetection(true);
    EXPECT_EQ(d->scanBarcode(), "sign42"); // reads the last frame again, no new one
    d->enableDetection(true);
    ASSERT_TRUE(d->processFrame()); // past the end: the picture is not new
    EXPECT_EQ(d->scanBarcode(), "sign42");
}

TEST_F(Detector, CodeTextsComeBackByteForByte)
{
    std::string binary("A\0B\xff\xfe\x80z", 7);
    std::string longest(2953, 'x');
    for (size_t i = 0; i < longest.size(); ++i)
        longest[i] = static_cast<char>('a' + i % 26);
    for (const std::string& text : {binary, longest}) {
        CameraSheet sheet;
        sheet.addQrCode({0, 0}, 100, text);
        // The longest code has 177 modules: 5 px each.
        auto d = open(sheet.view({0, 0}, {1000, 1000}, 9.0));
        ASSERT_TRUE(d->processFrame());
        EXPECT_EQ(d->scanBarcode(), text) << text.size() << " bytes";
    }
}

TEST_F(Detector, NoCameraKeepsTheLastResult)
{
    auto d = open(withDisc(white(), {350, 230}, 18.8));
    d->setMinRadius(10);
    ASSERT_TRUE(d->processFrame());
    const cv::Mat last = d->result().clone();
    const double column = d->getColumnOffset();
    d->openCamera(0, path("nothing/%03d.png").string());
    EXPECT_FALSE(d->isCameraReady());
    EXPECT_FALSE(d->processFrame());
    EXPECT_EQ(cv::norm(last, d->result(), cv::NORM_INF), 0);
    EXPECT_EQ(d->getColumnOffset(), column);

    // No camera at all from the start: a dead stream address.
    SymbolDetector none;
    none.openCamera(0, "127.0.0.1:50010");
    EXPECT_FALSE(none.isCameraReady());
    EXPECT_FALSE(none.processFrame());
    EXPECT_TRUE(none.result().empty());
}

TEST_F(Detector, HostileSettingsNeverThrow)
{
    auto d = open(withDisc(white(), {320, 240}, 40), 8);
    struct Row {
        int minRadius, maxRadius, tolerance;
        double contrast;
    };
    for (Row row : {Row{-50, -10, 85, 0.64}, Row{100000, 2000000000, 85, 0.64}, Row{200, 32, 85, 0.64},
                    Row{32, 200, -20, 0.64}, Row{32, 200, 400, 0.64}, Row{32, 200, 85, 0}, Row{32, 200, 85, 1000}}) {
        d->setMinRadius(row.minRadius);
        d->setMaxRadius(row.maxRadius);
        d->setCircleTolerance(row.tolerance);
        d->setContrast(row.contrast);
        EXPECT_NO_THROW(EXPECT_TRUE(d->processFrame()));
    }
}

TEST_F(Detector, StreamFramesAreMeasuredWhenNewOrWhenTheyCameAfterTheAsking)
{
    const cv::Mat picture = withDisc(white(), {350, 230}, 18.8);
    trv::test::FakeNetworkCamera camera;
    camera.setScript({{trv::test::FakeNetworkCamera::frame(picture), true}});
    SymbolDetector d;
    const auto asked = std::chrono::steady_clock::now();
    d.openCamera(0, camera.address());
    ASSERT_TRUE(d.isCameraReady());
    d.setContrast(0.64);
    d.setBrightness(1);
    d.setMinRadius(10);
    d.enableDetection(true);
    // The picture comes on the source's own thread: a measurement asks for
    // one that came after it began, and never waits for it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!d.processFrameSince(asked) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(d.isSymbolDetected());
    EXPECT_DOUBLE_EQ(d.measuredOffsetY(), -3.75);
    // The frame source says when no new picture came: no second measurement.
    EXPECT_DOUBLE_EQ(d.getOffsetY(), 0);
    EXPECT_FALSE(d.isSymbolDetected());
    EXPECT_FALSE(d.result().empty());
    // Nothing came since now; the picture from before is measured again only
    // for an asking from before it came.
    EXPECT_FALSE(d.processFrameSince(std::chrono::steady_clock::now()));
    EXPECT_FALSE(d.isSymbolDetected());
    EXPECT_TRUE(d.processFrameSince(asked));
    EXPECT_DOUBLE_EQ(d.measuredOffsetY(), -3.75);
}

// Drawn sheets with the dialog's defaults: the right mark among distractors
// (a second mark 3 radii away, text, a line, a QR code), its centre within 1 px.
TEST_F(Detector, PropertyRightMarkWithinOnePixelOnCleanPictures)
{
    cv::RNG rng(20261214);
    const double pxPerMm = 8;
    std::vector<cv::Mat> pictures;
    std::vector<cv::Point2d> truth;
    for (int i = 0; i < 24; ++i) {
        const double radiusMm = rng.uniform(32.0, 120.0) / pxPerMm;
        // The mark within half a radius of the centre, the second mark 3 radii
        // farther out in the same direction: the mark is always the nearer.
        const double angle = rng.uniform(0.0, 2 * CV_PI);
        const cv::Point2d direction(std::cos(angle), std::sin(angle));
        const cv::Point2d mark = direction * rng.uniform(0.0, radiusMm / 2);
        CameraSheet sheet;
        sheet.addMark(mark, radiusMm);
        sheet.addMark(mark + direction * 3 * radiusMm, radiusMm);
        sheet.addLine({-40, 28}, {40, 27}, 0.4);
        sheet.addText({-38, -26}, "Shop front 42", 2.5);
        sheet.addQrCode({-32, 20}, 10, "job" + std::to_string(i));
        CameraLook look;
        look.paper = rng.uniform(200, 256);
        look.noiseSigma = rng.uniform(0.0, 5.0);
        look.jpegQuality = rng.uniform(75, 96);
        look.seed = static_cast<unsigned>(i + 1);
        pictures.push_back(sheet.view({0, 0}, {640, 480}, pxPerMm, look));
        truth.push_back(CameraSheet::toPicture(mark, {0, 0}, {640, 480}, pxPerMm));
    }
    auto d = open(pictures);
    for (size_t i = 0; i < pictures.size(); ++i) {
        ASSERT_TRUE(d->processFrame());
        ASSERT_TRUE(d->isSymbolDetected()) << "picture " << i;
        const double error = std::hypot(d->getMarkX() - truth[i].x, d->getMarkY() - truth[i].y);
        EXPECT_LE(error, 1.0) << "picture " << i << " true " << truth[i] << " found " << d->getMarkX() << ","
                              << d->getMarkY();
    }
}

} // namespace
