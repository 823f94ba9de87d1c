// The blob detector on pictures drawn with OpenCV: discs drawn at 16x and
// reduced, so that their edges are anti-aliased as a camera's are.
#include "camera/better_blob_detector.h"
#include "tests/support/camera_sheet.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cfloat>
#include <cmath>

namespace {

using cv::BetterBlobDetector;
using cv::BetterBlobDetectorImpl;
using trv::test::drawDisc;

std::vector<cv::KeyPoint> detect(const cv::Mat& picture, const BetterBlobDetector::Params& p = {})
{
    std::vector<cv::KeyPoint> points;
    BetterBlobDetector::create(p)->detect(picture, points);
    return points;
}

// Exposes the per-threshold search so that tests can see the groups' members.
class OpenDetector : public BetterBlobDetectorImpl {
public:
    using BetterBlobDetectorImpl::BetterBlobDetectorImpl;
    std::vector<Center> blobs(const cv::Mat& binary) const
    {
        std::vector<Center> centers;
        findBlobs(binary, binary, centers);
        return centers;
    }
};

TEST(BlobDetectorParams, DefaultsAndRoundTripThroughFileStorage)
{
    BetterBlobDetector::Params d;
    EXPECT_EQ(d.thresholdStep, 10);
    EXPECT_EQ(d.minThreshold, 50);
    EXPECT_EQ(d.maxThreshold, 220);
    EXPECT_EQ(d.minRepeatability, 2u);
    EXPECT_EQ(d.minDistBetweenBlobs, 10);
    EXPECT_TRUE(d.filterByColor);
    EXPECT_EQ(d.blobColor, 0);
    EXPECT_TRUE(d.filterByArea);
    EXPECT_EQ(d.minArea, 25);
    EXPECT_EQ(d.maxArea, 5000);
    EXPECT_FALSE(d.filterByCircularity);
    EXPECT_FLOAT_EQ(d.minCircularity, 0.8f);
    EXPECT_EQ(d.maxCircularity, FLT_MAX);
    EXPECT_TRUE(d.filterByInertia);
    EXPECT_FLOAT_EQ(d.minInertiaRatio, 0.1f);
    EXPECT_EQ(d.maxInertiaRatio, FLT_MAX);
    EXPECT_TRUE(d.filterByConvexity);
    EXPECT_FLOAT_EQ(d.minConvexity, 0.95f);
    EXPECT_EQ(d.maxConvexity, FLT_MAX);

    // Every field away from its default, so that a missed key shows.
    BetterBlobDetector::Params p;
    p.thresholdStep = 3.5f;
    p.minThreshold = 11;
    p.maxThreshold = 199;
    p.minRepeatability = 4;
    p.minDistBetweenBlobs = 7.25f;
    p.filterByColor = false;
    p.blobColor = 255;
    p.filterByArea = false;
    p.minArea = 101;
    p.maxArea = 9999;
    p.filterByCircularity = true;
    p.minCircularity = 0.5f;
    p.maxCircularity = 0.9f;
    p.filterByInertia = false;
    p.minInertiaRatio = 0.2f;
    p.maxInertiaRatio = 0.7f;
    p.filterByConvexity = false;
    p.minConvexity = 0.3f;
    p.maxConvexity = 0.6f;
    BetterBlobDetectorImpl source(p);
    cv::FileStorage out(".yml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
    source.write(out);
    const std::string text = out.releaseAndGetString();

    cv::FileStorage in(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
    std::vector<std::string> keys;
    for (const cv::FileNode& n : in.root())
        keys.push_back(n.name());
    const std::vector<std::string> expected = {"format", "thresholdStep", "minThreshold", "maxThreshold",
        "minRepeatability", "minDistBetweenBlobs", "filterByColor", "blobColor", "filterByArea", "minArea", "maxArea",
        "filterByCircularity", "minCircularity", "maxCircularity", "filterByInertia", "minInertiaRatio",
        "maxInertiaRatio", "filterByConvexity", "minConvexity", "maxConvexity"};
    EXPECT_EQ(keys, expected) << text;

    BetterBlobDetectorImpl back(BetterBlobDetector::Params{});
    back.read(in.root());
    const auto& r = back.params();
    EXPECT_EQ(r.thresholdStep, 3.5f);
    EXPECT_EQ(r.minThreshold, 11);
    EXPECT_EQ(r.maxThreshold, 199);
    EXPECT_EQ(r.minRepeatability, 4u);
    EXPECT_EQ(r.minDistBetweenBlobs, 7.25f);
    EXPECT_FALSE(r.filterByColor);
    EXPECT_EQ(r.blobColor, 255);
    EXPECT_FALSE(r.filterByArea);
    EXPECT_EQ(r.minArea, 101);
    EXPECT_EQ(r.maxArea, 9999);
    EXPECT_TRUE(r.filterByCircularity);
    EXPECT_EQ(r.minCircularity, 0.5f);
    EXPECT_EQ(r.maxCircularity, 0.9f);
    EXPECT_FALSE(r.filterByInertia);
    EXPECT_EQ(r.minInertiaRatio, 0.2f);
    EXPECT_EQ(r.maxInertiaRatio, 0.7f);
    EXPECT_FALSE(r.filterByConvexity);
    EXPECT_EQ(r.minConvexity, 0.3f);
    EXPECT_EQ(r.maxConvexity, 0.6f);
}

TEST(BlobDetectorParams, FlagsAreAnyNonZeroAndColourIsCutToEightBits)
{
    cv::FileStorage in("%YAML:1.0\nfilterByColor: 7\nfilterByArea: 0\nfilterByInertia: -1\nblobColor: 300\n",
                       cv::FileStorage::READ | cv::FileStorage::MEMORY);
    BetterBlobDetectorImpl d(BetterBlobDetector::Params{});
    d.read(in.root());
    EXPECT_TRUE(d.params().filterByColor);
    EXPECT_FALSE(d.params().filterByArea);
    EXPECT_TRUE(d.params().filterByInertia);
    EXPECT_EQ(d.params().blobColor, 44);
}

TEST(BlobDetector, DarkDiscOnWhiteIsOneKeyPointSeenAtEveryLevel)
{
    // Off the picture's centre: the picture's own border is a contour too, and
    // its centroid, the picture's centre, must not fall on the disc.
    const cv::Point2d centre(70.3, 90.7);
    const cv::Mat picture = drawDisc({240, 180}, centre, 30);
    BetterBlobDetector::Params p;
    const auto points = detect(picture, p);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].pt.x, centre.x, 0.5);
    EXPECT_NEAR(points[0].pt.y, centre.y, 0.5);
    EXPECT_EQ(points[0].angle, -1);
    EXPECT_EQ(points[0].response, 0);
    EXPECT_EQ(points[0].octave, 0);
    EXPECT_EQ(points[0].class_id, -1);

    // Seen at all 17 levels: with 17 as the repeatability it is still there, with 18 not.
    p.minRepeatability = 17;
    EXPECT_EQ(detect(picture, p).size(), 1u);
    p.minRepeatability = 18;
    EXPECT_TRUE(detect(picture, p).empty());

    // The size is twice the median radius of the group's middle member: the
    // radii of the 17 levels, sorted, middle at index 8.
    OpenDetector open(BetterBlobDetector::Params{});
    std::vector<double> radii;
    cv::Mat binary;
    for (double t = 50; t < 220; t += 10) {
        cv::threshold(picture, binary, t, 255, cv::THRESH_BINARY);
        auto c = open.blobs(binary);
        ASSERT_EQ(c.size(), 1u) << "level " << t;
        radii.push_back(c[0].radius);
    }
    std::stable_sort(radii.begin(), radii.end());
    EXPECT_FLOAT_EQ(points[0].size, 2.0f * static_cast<float>(radii[8]));
}

TEST(BlobDetector, ContoursUnderOneHundredSquarePixelsAreNeverBlobs)
{
    BetterBlobDetector::Params p;
    p.minArea = 0;
    // Radius 5.5: area about 95 px²; radius 6.5: about 133 px².
    EXPECT_TRUE(detect(drawDisc({120, 120}, {30, 30}, 4.5), p).empty());
    EXPECT_EQ(detect(drawDisc({120, 120}, {30, 30}, 6.5), p).size(), 1u);
}

TEST(BlobDetector, LightDiscOnDarkOnlyWithLightColour)
{
    const cv::Mat picture = drawDisc({120, 120}, {40, 40}, 20, 255, 0);
    BetterBlobDetector::Params p;
    EXPECT_TRUE(detect(picture, p).empty());
    p.blobColor = 255;
    EXPECT_EQ(detect(picture, p).size(), 1u);
}

TEST(BlobDetector, RepeatabilityOfABlobSeenAtOneLevel)
{
    // Grey 205 lies between the levels 200 and 210: only the level 210 sees it.
    const cv::Mat picture = drawDisc({120, 120}, {40, 40}, 20, 205, 255);
    BetterBlobDetector::Params p;
    p.blobColor = 0;
    struct Row {
        size_t repeat;
        size_t found;
    };
    for (Row row : {Row{2, 0}, Row{1, 1}, Row{0, 1}}) {
        p.minRepeatability = row.repeat;
        EXPECT_EQ(detect(picture, p).size(), row.found) << "repeatability " << row.repeat;
    }
}

// A picture in which a disc's black-and-white shape differs by level: a dark
// core disc and a lighter ring around it, so that low levels see the small disc
// and high levels the large one, with centres placed at will.
cv::Mat coreAndHalo(cv::Point2d core, double coreRadius, cv::Point2d halo, double haloRadius)
{
    cv::Mat big = drawDisc({200, 200}, halo, haloRadius, 150, 255);
    cv::Mat small = drawDisc({200, 200}, core, coreRadius, 0, 255);
    cv::Mat out;
    cv::min(big, small, out);
    return out;
}

TEST(BlobDetector, JoiningRuleAndMiddleMember)
{
    BetterBlobDetector::Params p;
    p.minRepeatability = 1;
    p.maxArea = 20000; // the halo, not the picture's border
    p.filterByInertia = false; // plain averages of the members' centres
    // Levels 50-140 see the core (10 members, x = 100), 150-210 the halo (7, x =
    // 112). The halo's centre lies 12 px from the core's: beyond
    // minDistBetweenBlobs (10) but within the core's radius, so it joins.
    auto joined = detect(coreAndHalo({100, 100}, 20, {112, 100}, 40), p);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_NEAR(joined[0].pt.x, (10 * 100 + 7 * 112) / 17.0, 0.5);
    // The middle member (index 8 of 17) is a core member.
    EXPECT_NEAR(joined[0].size, 41, 1.5);

    // Two small discs far apart: never joined.
    cv::Mat two;
    cv::min(drawDisc({200, 200}, {50, 60}, 12), drawDisc({200, 200}, {150, 60}, 12), two);
    EXPECT_EQ(detect(two, p).size(), 2u);

    // A two-member group: levels 200 and 210 only; the core (grey 150) is seen
    // at both, the halo (205) at 210. The middle member is the larger.
    cv::Mat pair;
    cv::min(drawDisc({200, 200}, {60, 60}, 30, 205), drawDisc({200, 200}, {60, 60}, 15, 150), pair);
    p.minThreshold = 200;
    auto two_levels = detect(pair, p);
    ASSERT_EQ(two_levels.size(), 1u);
    EXPECT_NEAR(two_levels[0].size, 61, 2);
}

TEST(BlobDetector, MinimumBoundsInclusiveMaximumExclusive)
{
    // Measure a disc's own area, circularity, inertia and convexity at one level,
    // then set each bound exactly on it.
    const cv::Mat picture = drawDisc({200, 120}, {50, 60}, 25);
    cv::Mat binary;
    cv::threshold(picture, binary, 127, 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(binary.clone(), contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    const std::vector<cv::Point>* disc = nullptr;
    for (const auto& c : contours)
        if (cv::contourArea(c) < 10000)
            disc = &c;
    ASSERT_NE(disc, nullptr);
    const double area = cv::contourArea(*disc);
    const cv::Moments m = cv::moments(*disc);
    const double perimeter = cv::arcLength(*disc, true);
    const double circularity = 12.566370614359172 * m.m00 / (perimeter * perimeter);
    std::vector<cv::Point> hull;
    cv::convexHull(*disc, hull);
    const double convexity = area / cv::contourArea(hull);

    auto found = [&](BetterBlobDetector::Params p) {
        p.minThreshold = 127;
        p.maxThreshold = 128;
        p.minRepeatability = 1;
        return OpenDetector(p).blobs(binary).size();
    };
    struct Row {
        const char* name;
        bool BetterBlobDetector::Params::*flag;
        float BetterBlobDetector::Params::*min;
        float BetterBlobDetector::Params::*max;
        double value;
    };
    const Row rows[] = {
        {"area", &BetterBlobDetector::Params::filterByArea, &BetterBlobDetector::Params::minArea, &BetterBlobDetector::Params::maxArea, area},
        {"circularity", &BetterBlobDetector::Params::filterByCircularity, &BetterBlobDetector::Params::minCircularity, &BetterBlobDetector::Params::maxCircularity, circularity},
        {"convexity", &BetterBlobDetector::Params::filterByConvexity, &BetterBlobDetector::Params::minConvexity, &BetterBlobDetector::Params::maxConvexity, convexity},
    };
    for (const Row& row : rows) {
        // The filters compare in double against the float bound: put the bound on the
        // float nearest below and above the value.
        const float below = std::nextafter(static_cast<float>(row.value), 0.0f);
        const float above = std::nextafter(static_cast<float>(row.value), FLT_MAX);
        BetterBlobDetector::Params p;
        p.filterByArea = p.filterByCircularity = p.filterByInertia = p.filterByConvexity = false;
        p.*(row.flag) = true;
        p.*(row.max) = FLT_MAX;
        p.*(row.min) = below;
        EXPECT_EQ(found(p), 1u) << row.name << " min below";
        p.*(row.min) = above;
        EXPECT_EQ(found(p), 0u) << row.name << " min above";
        p.*(row.min) = 0;
        p.*(row.max) = below;
        EXPECT_EQ(found(p), 0u) << row.name << " max below";
        p.*(row.max) = above;
        EXPECT_EQ(found(p), 1u) << row.name << " max above";
    }
    // Inertia of a disc is 1 (nearly): a maximum of 1 excludes nothing above it,
    // a minimum above 1 excludes it.
    BetterBlobDetector::Params p;
    p.filterByArea = p.filterByCircularity = p.filterByConvexity = false;
    p.filterByInertia = true;
    p.minInertiaRatio = 0.0f;
    p.maxInertiaRatio = 1.0001f;
    EXPECT_EQ(found(p), 1u);
    p.minInertiaRatio = 1.0001f;
    p.maxInertiaRatio = FLT_MAX;
    EXPECT_EQ(found(p), 0u);
}

TEST(BlobDetector, PictureKindsAndMask)
{
    const cv::Mat grey = drawDisc({120, 120}, {60, 60}, 20);
    const auto reference = detect(grey);
    ASSERT_EQ(reference.size(), 1u);

    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    const auto fromColour = detect(bgr);
    ASSERT_EQ(fromColour.size(), 1u);
    EXPECT_EQ(fromColour[0].pt, reference[0].pt);

    // The mask is ignored: a mask that hides everything changes nothing.
    std::vector<cv::KeyPoint> masked;
    BetterBlobDetector::create()->detect(grey, masked, cv::Mat::zeros(grey.size(), CV_8UC1));
    ASSERT_EQ(masked.size(), 1u);
    EXPECT_EQ(masked[0].pt, reference[0].pt);

    cv::Mat bgra, wide;
    cv::cvtColor(grey, bgra, cv::COLOR_GRAY2BGRA);
    grey.convertTo(wide, CV_16U, 256);
    for (const cv::Mat& bad : {bgra, wide}) {
        std::vector<cv::KeyPoint> points{cv::KeyPoint(1, 1, 1)};
        try {
            BetterBlobDetector::create()->detect(bad, points);
            ADD_FAILURE() << "no exception for type " << bad.type();
        } catch (const cv::Exception& e) {
            EXPECT_EQ(e.code, -210);
            EXPECT_EQ(e.err, "Blob detector only supports 8-bit images!");
            EXPECT_EQ(e.func, "detect");
        }
    }
}

TEST(BlobDetector, ConfidenceWeightedLocation)
{
    // An ellipse whose shape changes with the level: the centre is the members'
    // centres weighted by inertia ratio², or plain when the filter is off.
    cv::Mat picture(200, 260, CV_8UC1, cv::Scalar(255));
    cv::ellipse(picture, {100, 100}, {40, 20}, 0, 0, 360, cv::Scalar(150), cv::FILLED);
    cv::circle(picture, {90, 100}, 18, cv::Scalar(0), cv::FILLED);
    BetterBlobDetector::Params p;
    p.filterByConvexity = false;
    p.minInertiaRatio = 0.0f;
    const auto weighted = detect(picture, p);
    ASSERT_EQ(weighted.size(), 1u);
    // Circle members (ratio about 1, 10 levels at x = 90) outweigh the ellipse's
    // (ratio about 0.25, weight about 0.06, 7 levels at x = 100).
    const double w = 0.25 * 0.25;
    EXPECT_NEAR(weighted[0].pt.x, (10 * 90 + 7 * w * 100) / (10 + 7 * w), 0.3);
    p.filterByInertia = false;
    const auto plain = detect(picture, p);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_NEAR(plain[0].pt.x, (10 * 90 + 7 * 100) / 17.0, 0.3);
}

struct CentroidRow {
    const char* name;
    std::vector<cv::Point> polygon;
    cv::Point expected;
};

class PolygonCentroid : public ::testing::TestWithParam<CentroidRow> {};

TEST_P(PolygonCentroid, Golden)
{
    EXPECT_EQ(BetterBlobDetectorImpl::polygonCentroid(GetParam().polygon), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PolygonCentroid, ::testing::Values(
    CentroidRow{"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {2, 2}},
    CentroidRow{"reversed", {{0, 4}, {4, 4}, {4, 0}, {0, 0}}, {2, 2}},
    // Centre (1.5, 0.5): halves go to the even neighbour.
    CentroidRow{"halvesToEven", {{0, 0}, {3, 0}, {3, 1}, {0, 1}}, {2, 0}},
    CentroidRow{"halvesToEvenUp", {{0, 0}, {5, 0}, {5, 3}, {0, 3}}, {2, 2}},
    // Triangle (0,0) (3,0) (0,3): centroid (1, 1).
    CentroidRow{"triangle", {{0, 0}, {3, 0}, {0, 3}}, {1, 1}},
    CentroidRow{"twoPoints", {{0, 0}, {5, 5}}, {0, 0}},
    CentroidRow{"noArea", {{0, 0}, {1, 1}, {2, 2}}, {0, 0}},
    CentroidRow{"empty", {}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PolygonCentroidLarge, OutlineOf4000PixelsIsExact)
{
    // The border of a 4000 × 4000 square far from the origin: products of about
    // 10^11 per step overflow 32 bits.
    std::vector<cv::Point> outline;
    const int x0 = 3000, y0 = 5000, n = 4000;
    for (int i = 0; i < n; ++i) outline.push_back({x0 + i, y0});
    for (int i = 0; i < n; ++i) outline.push_back({x0 + n, y0 + i});
    for (int i = 0; i < n; ++i) outline.push_back({x0 + n - i, y0 + n});
    for (int i = 0; i < n; ++i) outline.push_back({x0, y0 + n - i});
    EXPECT_EQ(BetterBlobDetectorImpl::polygonCentroid(outline), cv::Point(x0 + n / 2, y0 + n / 2));
}

} // namespace
