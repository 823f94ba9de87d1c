// The detector's contour pass skips contours early, reorders its tests by cost
// and reuses its buffers. Here it runs beside a plain pass written straight
// from the rules (a fresh copy per threshold, every contour in a vector, every
// measure taken, the tests in their stated order) on camera pictures of pages,
// marks, codes and noise, under several parameter sets: the centres of every
// threshold and the key points must be the same to the last bit, in the same
// order.
#include "camera/better_blob_detector.h"
#include "tests/support/camera_sheet.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

using cv::BetterBlobDetector;
using cv::BetterBlobDetectorImpl;
using trv::test::CameraLook;
using trv::test::CameraSheet;

class PlainDetector : public BetterBlobDetectorImpl {
public:
    using BetterBlobDetectorImpl::BetterBlobDetectorImpl;

protected:
    void findBlobs(cv::InputArray, cv::InputArray binaryImage, std::vector<Center>& centers) const override
    {
        centers.clear();
        const cv::Mat binary = binaryImage.getMat();
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(binary.clone(), contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
        const Params& p = params();
        for (const std::vector<cv::Point>& contour : contours) {
            Center center{cv::Point2d(0, 0), 0, 1};
            const double area = cv::contourArea(contour);
            const cv::Moments moms = cv::moments(contour);
            if (area < 100)
                continue;
            if (p.filterByArea && (area < p.minArea || area >= p.maxArea))
                continue;
            if (p.filterByCircularity) {
                const double perimeter = cv::arcLength(contour, true);
                const double ratio = 12.566370614359172 * moms.m00 / (perimeter * perimeter);
                if (ratio < p.minCircularity || ratio >= p.maxCircularity)
                    continue;
            }
            if (p.filterByInertia) {
                const double d = std::sqrt((2 * moms.mu11) * (2 * moms.mu11) + (moms.mu20 - moms.mu02) * (moms.mu20 - moms.mu02));
                double ratio = 1;
                if (d > 0.01) {
                    const double c = (moms.mu20 - moms.mu02) / d;
                    const double s = 2 * moms.mu11 / d;
                    const double imin = 0.5 * (moms.mu20 + moms.mu02) - 0.5 * (moms.mu20 - moms.mu02) * c - moms.mu11 * s;
                    const double imax = 0.5 * (moms.mu20 + moms.mu02) + 0.5 * (moms.mu20 - moms.mu02) * c + moms.mu11 * s;
                    ratio = imin / imax;
                }
                if (ratio < p.minInertiaRatio || ratio >= p.maxInertiaRatio)
                    continue;
                center.confidence = ratio * ratio;
            }
            if (p.filterByConvexity) {
                std::vector<cv::Point> hull;
                cv::convexHull(contour, hull);
                const double ratio = area / cv::contourArea(hull);
                if (ratio < p.minConvexity || ratio >= p.maxConvexity)
                    continue;
            }
            if (moms.m00 == 0)
                continue;
            const cv::Point centroid = polygonCentroid(contour);
            center.location = cv::Point2d(centroid.x, centroid.y);
            if (p.filterByColor) {
                const int row = static_cast<int>(std::nearbyint(center.location.y));
                const int col = static_cast<int>(std::nearbyint(center.location.x));
                if (row < 0 || col < 0 || row >= binary.rows || col >= binary.cols || binary.at<uchar>(row, col) != p.blobColor)
                    continue;
            }
            std::vector<double> distances;
            for (const cv::Point& pt : contour)
                distances.push_back(cv::norm(center.location - cv::Point2d(pt.x, pt.y)));
            std::sort(distances.begin(), distances.end());
            const size_t n = distances.size();
            center.radius = (distances[(n - 1) / 2] + distances[n / 2]) / 2.0;
            centers.push_back(center);
        }
    }
};

// A detector with its per-threshold pass opened up.
template <class Detector>
class Opened : public Detector {
public:
    using Detector::Detector;
    std::vector<BetterBlobDetectorImpl::Center> blobs(const cv::Mat& binary) const
    {
        std::vector<BetterBlobDetectorImpl::Center> centers;
        this->findBlobs(binary, binary, centers);
        return centers;
    }
};

struct Picture {
    std::string name;
    cv::Mat grey;
    cv::Point2d mark{-100, -100}; // px; a mark every detection of large marks must find
};

cv::Mat greyView(const CameraSheet& sheet, cv::Size size, double pxPerMm, const CameraLook& look)
{
    cv::Mat grey;
    cv::cvtColor(sheet.view({0, 0}, size, pxPerMm, look), grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// Pictures of several sizes, in an order that makes a reused detector shrink
// and grow its buffers.
std::vector<Picture> pictures()
{
    std::vector<Picture> out;

    CameraSheet page;
    page.addMark({1.3, -0.7}, 5);
    for (int i = 0; i < 12; ++i) // six lines above the mark, six below
        page.addText({-60.0, (i < 6 ? -41.0 : -23.0) + i * 6}, "Opening hours Mon-Fri 9-18, Sat 10-14", 3);
    page.addLine({-60, 30}, {60, 28}, 0.5);
    page.addLine({-30, -40}, {-28, 40}, 0.5);
    CameraLook plain;
    plain.supersample = 2;
    const cv::Point2d pageMark(1.3, -0.7);
    out.push_back({"page1280x720", greyView(page, {1280, 720}, 6, plain),
                   CameraSheet::toPicture(pageMark, {0, 0}, {1280, 720}, 6)});
    CameraLook rough = plain;
    rough.noiseSigma = 10;
    rough.jpegQuality = 70;
    rough.seed = 7;
    out.push_back({"pageNoisyJpeg640x480", greyView(page, {640, 480}, 6, rough),
                   CameraSheet::toPicture(pageMark, {0, 0}, {640, 480}, 6)});

    // As the mark detector hands a picture over: already black and white
    // (0 and three times its threshold), the same at most thresholds.
    cv::Mat twoLevels;
    cv::threshold(out[1].grey, twoLevels, 60, 180, cv::THRESH_BINARY);
    out.push_back({"pageTwoLevels640x480", twoLevels, out[1].mark});

    CameraSheet mark;
    mark.addMark({2.1, 1.4}, 5);
    CameraLook noisy = plain;
    noisy.noiseSigma = 25;
    noisy.blurSigma = 0.8;
    noisy.seed = 3;
    out.push_back({"markNoise25Blur1280x720", greyView(mark, {1280, 720}, 6, noisy),
                   CameraSheet::toPicture({2.1, 1.4}, {0, 0}, {1280, 720}, 6)});

    CameraSheet mixed;
    mixed.addMark({-30, -20}, 2);
    mixed.addMark({-10, -20}, 3.5);
    mixed.addMark({20, 15}, 5);
    mixed.addDarkSquare({35, -20}, 22);
    mixed.addMark({35, -20}, 4, true);
    mixed.addQrCode({-30, 15}, 25, "sign42");
    CameraLook shaded = plain;
    shaded.paper = 200;
    shaded.ink = 40;
    shaded.gradient = 60;
    shaded.ellipse = 0.8;
    shaded.noiseSigma = 4;
    out.push_back({"marksCodeAndLightMark800x600", greyView(mixed, {800, 600}, 8, shaded)});

    // Grains of every size: thousands of contours, large and ragged ones too.
    cv::Mat speckle(240, 320, CV_8UC1);
    cv::RNG(11).fill(speckle, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(speckle, speckle, {0, 0}, 1.5);
    cv::normalize(speckle, speckle, 0, 255, cv::NORM_MINMAX);
    out.push_back({"speckle320x240", speckle});

    // Shapes near the 100 px² floor (squares of 9 to 13 px, discs of radius
    // 5 to 6.5), thin and slanted lines (many points, no area), a ring, and
    // discs cut by the picture's edges.
    cv::Mat shapes(300, 400, CV_8UC1, cv::Scalar(255));
    for (int s = 9; s <= 13; ++s)
        cv::rectangle(shapes, cv::Rect(20 + (s - 9) * 30, 20, s, s), cv::Scalar(0), cv::FILLED);
    for (int i = 0; i < 4; ++i)
        cv::circle(shapes, {30 + i * 30, 70}, 5 + i / 2, cv::Scalar(i * 40), cv::FILLED, cv::LINE_AA);
    cv::line(shapes, {20, 110}, {380, 112}, cv::Scalar(0), 1);
    cv::line(shapes, {20, 130}, {200, 290}, cv::Scalar(90), 1, cv::LINE_AA);
    cv::circle(shapes, {280, 200}, 50, cv::Scalar(30), 12, cv::LINE_AA);
    cv::circle(shapes, {-5, 200}, 40, cv::Scalar(0), cv::FILLED, cv::LINE_AA);
    cv::circle(shapes, {398, 298}, 30, cv::Scalar(60), cv::FILLED, cv::LINE_AA);
    cv::circle(shapes, {200, 150}, 25, cv::Scalar(120), cv::FILLED, cv::LINE_AA);
    out.push_back({"shapes400x300", shapes});
    return out;
}

struct ParamRow {
    std::string name;
    BetterBlobDetector::Params params;
};

std::vector<ParamRow> parameterSets()
{
    std::vector<ParamRow> rows;
    rows.push_back({"defaults", {}});

    BetterBlobDetector::Params large;
    large.maxArea = 1e5f;
    rows.push_back({"largeMarks", large});

    // As the mark detector asks: radius 20 to 200 px, round and convex.
    BetterBlobDetector::Params marks;
    marks.minArea = static_cast<float>(3.14159 * 20 * 20);
    marks.maxArea = static_cast<float>(3.14159 * 200 * 200);
    marks.minConvexity = 0.97f;
    marks.filterByCircularity = true;
    marks.minCircularity = 0.85f;
    rows.push_back({"markDetector", marks});

    // Only the floor: every contour over 100 px², the picture's border too.
    BetterBlobDetector::Params floor;
    floor.filterByArea = floor.filterByCircularity = floor.filterByInertia = false;
    floor.filterByConvexity = floor.filterByColor = false;
    floor.minArea = 0;
    floor.minRepeatability = 1;
    rows.push_back({"floorOnly", floor});

    BetterBlobDetector::Params light;
    light.blobColor = 255;
    light.filterByCircularity = true;
    light.minCircularity = 0.6f;
    light.maxArea = 1e6f;
    rows.push_back({"lightBlobs", light});

    // Another sweep, bounds on both sides, nothing reported twice.
    BetterBlobDetector::Params sweep;
    sweep.thresholdStep = 7.5f; // levels between whole grey values
    sweep.minThreshold = 3;
    sweep.maxThreshold = 251;
    sweep.minDistBetweenBlobs = 4;
    sweep.minRepeatability = 3;
    sweep.minArea = 150;
    sweep.maxArea = 40000;
    sweep.filterByCircularity = true;
    sweep.minCircularity = 0.3f;
    sweep.maxCircularity = 0.99f;
    sweep.minInertiaRatio = 0.05f;
    sweep.maxInertiaRatio = 0.999f;
    sweep.minConvexity = 0.8f;
    sweep.maxConvexity = 1.0f;
    rows.push_back({"fineSweepWithMaxima", sweep});
    return rows;
}

void expectSameCenters(const std::vector<BetterBlobDetectorImpl::Center>& fast,
                       const std::vector<BetterBlobDetectorImpl::Center>& plain, const std::string& where)
{
    ASSERT_EQ(fast.size(), plain.size()) << where;
    for (size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(fast[i].location, plain[i].location) << where << " centre " << i;
        EXPECT_EQ(fast[i].radius, plain[i].radius) << where << " centre " << i;
        EXPECT_EQ(fast[i].confidence, plain[i].confidence) << where << " centre " << i;
    }
}

void expectSameKeyPoints(const std::vector<cv::KeyPoint>& fast, const std::vector<cv::KeyPoint>& plain,
                         const std::string& where)
{
    ASSERT_EQ(fast.size(), plain.size()) << where;
    for (size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(fast[i].pt, plain[i].pt) << where << " key point " << i;
        EXPECT_EQ(fast[i].size, plain[i].size) << where << " key point " << i;
        EXPECT_EQ(fast[i].angle, plain[i].angle) << where << " key point " << i;
        EXPECT_EQ(fast[i].response, plain[i].response) << where << " key point " << i;
        EXPECT_EQ(fast[i].octave, plain[i].octave) << where << " key point " << i;
        EXPECT_EQ(fast[i].class_id, plain[i].class_id) << where << " key point " << i;
    }
}

// The sweep written plainly: every threshold traced, each centre joined to
// the first group whose middle member is near, new groups added after the level.
class PlainSweep {
public:
    explicit PlainSweep(const BetterBlobDetector::Params& p) : m_params(p) {}

    void add(const std::vector<BetterBlobDetectorImpl::Center>& level)
    {
        const size_t before = m_groups.size();
        for (const auto& c : level) {
            size_t g = 0;
            for (; g < before; ++g) {
                const auto& group = m_groups[g];
                const auto& m = group[group.size() / 2];
                const double dist = cv::norm(m.location - c.location);
                if (dist < m_params.minDistBetweenBlobs || dist < m.radius || dist < c.radius)
                    break;
            }
            if (g == before) {
                m_groups.push_back({c});
                continue;
            }
            auto& group = m_groups[g];
            size_t at = 0;
            while (at < group.size() && group[at].radius <= c.radius)
                ++at;
            group.insert(group.begin() + static_cast<std::ptrdiff_t>(at), c);
        }
    }

    std::vector<cv::KeyPoint> keyPoints() const
    {
        std::vector<cv::KeyPoint> out;
        for (const auto& group : m_groups) {
            if (group.size() < m_params.minRepeatability)
                continue;
            cv::Point2d sum(0, 0);
            double weight = 0;
            for (const auto& c : group) {
                sum += c.confidence * c.location;
                weight += c.confidence;
            }
            const cv::Point2d at = sum * (1.0 / weight);
            out.emplace_back(cv::Point2f(static_cast<float>(at.x), static_cast<float>(at.y)),
                             2.0f * static_cast<float>(group[group.size() / 2].radius), -1.0f, 0.0f, 0, -1);
        }
        return out;
    }

private:
    BetterBlobDetector::Params m_params;
    std::vector<std::vector<BetterBlobDetectorImpl::Center>> m_groups;
};

TEST(BlobDetectorPlainPass, SameCentresAndKeyPointsOnCameraPictures)
{
    const std::vector<Picture> table = pictures();
    size_t centres = 0, keyPoints = 0, marksFound = 0;
    for (const ParamRow& row : parameterSets()) {
        // One detector of each kind serves the whole table, as a live camera's would.
        Opened<BetterBlobDetectorImpl> fast(row.params);
        Opened<PlainDetector> plain(row.params);
        for (const Picture& picture : table) {
            const std::string where = row.name + " / " + picture.name;
            const BetterBlobDetector::Params& p = row.params;
            PlainSweep sweep(p);
            cv::Mat binary;
            for (double t = p.minThreshold; t < p.maxThreshold; t += p.thresholdStep) {
                cv::threshold(picture.grey, binary, t, 255, cv::THRESH_BINARY);
                const auto expected = plain.blobs(binary);
                expectSameCenters(fast.blobs(binary), expected, where + " at " + std::to_string(t));
                sweep.add(expected);
                centres += expected.size();
            }
            const std::vector<cv::KeyPoint> expected = sweep.keyPoints();
            std::vector<cv::KeyPoint> found;
            fast.detect(picture.grey, found);
            expectSameKeyPoints(found, expected, where);
            keyPoints += expected.size();
            if (row.name == "largeMarks")
                marksFound += std::any_of(expected.begin(), expected.end(), [&](const cv::KeyPoint& k) {
                    return cv::norm(cv::Point2d(k.pt) - picture.mark) < 2;
                });
        }
    }
    // The table must have something to compare: blobs at many levels, and the
    // marks of both pages, the noisy picture and the black-and-white one found.
    EXPECT_GT(centres, 1000u);
    EXPECT_GT(keyPoints, 50u);
    EXPECT_EQ(marksFound, 4u);
}

} // namespace
