#include "camera/better_blob_detector.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace cv {

BetterBlobDetector::Params::Params()
    : thresholdStep(10),
      minThreshold(50),
      maxThreshold(220),
      minRepeatability(2),
      minDistBetweenBlobs(10),
      filterByColor(true),
      blobColor(0),
      filterByArea(true),
      minArea(25),
      maxArea(5000),
      filterByCircularity(false),
      minCircularity(0.8f),
      maxCircularity(FLT_MAX),
      filterByInertia(true),
      minInertiaRatio(0.1f),
      maxInertiaRatio(FLT_MAX),
      filterByConvexity(true),
      minConvexity(0.95f),
      maxConvexity(FLT_MAX)
{
}

Ptr<BetterBlobDetector> BetterBlobDetector::create(const Params& parameters)
{
    return makePtr<BetterBlobDetectorImpl>(parameters);
}

struct BetterBlobDetectorImpl::Workspace {
    Mat binary; // the picture at one threshold
    Mat framed; // the black-and-white picture in a border of 0, walked by the tracer
    MemStorage storage{cvCreateMemStorage()};
    std::vector<Point> contour;
    std::vector<Point> hull;
    std::vector<double> distances;
};

BetterBlobDetectorImpl::BetterBlobDetectorImpl(const Params& parameters) : m_params(parameters) {}

BetterBlobDetectorImpl::~BetterBlobDetectorImpl() = default;

BetterBlobDetectorImpl::Workspace& BetterBlobDetectorImpl::workspace() const
{
    if (!m_workspace)
        m_workspace = std::make_unique<Workspace>();
    return *m_workspace;
}

void BetterBlobDetectorImpl::write(FileStorage& fs) const
{
    writeFormat(fs);
    const Params& p = m_params;
    fs << "thresholdStep" << p.thresholdStep;
    fs << "minThreshold" << p.minThreshold;
    fs << "maxThreshold" << p.maxThreshold;
    fs << "minRepeatability" << static_cast<int>(p.minRepeatability);
    fs << "minDistBetweenBlobs" << p.minDistBetweenBlobs;
    fs << "filterByColor" << static_cast<int>(p.filterByColor);
    fs << "blobColor" << static_cast<int>(p.blobColor);
    fs << "filterByArea" << static_cast<int>(p.filterByArea);
    fs << "minArea" << p.minArea;
    fs << "maxArea" << p.maxArea;
    fs << "filterByCircularity" << static_cast<int>(p.filterByCircularity);
    fs << "minCircularity" << p.minCircularity;
    fs << "maxCircularity" << p.maxCircularity;
    fs << "filterByInertia" << static_cast<int>(p.filterByInertia);
    fs << "minInertiaRatio" << p.minInertiaRatio;
    fs << "maxInertiaRatio" << p.maxInertiaRatio;
    fs << "filterByConvexity" << static_cast<int>(p.filterByConvexity);
    fs << "minConvexity" << p.minConvexity;
    fs << "maxConvexity" << p.maxConvexity;
}

void BetterBlobDetectorImpl::read(const FileNode& node)
{
    Params& p = m_params;
    auto flag = [&](const char* key) { return static_cast<int>(node[key]) != 0; };
    p.thresholdStep = static_cast<float>(node["thresholdStep"]);
    p.minThreshold = static_cast<float>(node["minThreshold"]);
    p.maxThreshold = static_cast<float>(node["maxThreshold"]);
    p.minRepeatability = static_cast<size_t>(static_cast<int>(node["minRepeatability"]));
    p.minDistBetweenBlobs = static_cast<float>(node["minDistBetweenBlobs"]);
    p.filterByColor = flag("filterByColor");
    p.blobColor = static_cast<unsigned char>(static_cast<int>(node["blobColor"]));
    p.filterByArea = flag("filterByArea");
    p.minArea = static_cast<float>(node["minArea"]);
    p.maxArea = static_cast<float>(node["maxArea"]);
    p.filterByCircularity = flag("filterByCircularity");
    p.minCircularity = static_cast<float>(node["minCircularity"]);
    p.maxCircularity = static_cast<float>(node["maxCircularity"]);
    p.filterByInertia = flag("filterByInertia");
    p.minInertiaRatio = static_cast<float>(node["minInertiaRatio"]);
    p.maxInertiaRatio = static_cast<float>(node["maxInertiaRatio"]);
    p.filterByConvexity = flag("filterByConvexity");
    p.minConvexity = static_cast<float>(node["minConvexity"]);
    p.maxConvexity = static_cast<float>(node["maxConvexity"]);
}

namespace {

// Nearest integer, halves to even (the default rounding mode).
int64_t roundEven(double v)
{
    return static_cast<int64_t>(std::nearbyint(v));
}

} // namespace

Point BetterBlobDetectorImpl::polygonCentroid(const std::vector<Point>& contour)
{
    if (contour.size() < 3)
        return {0, 0};
    Point prev = contour.back();
    double sum = 0;
    int64_t accX = 0, accY = 0;
    for (const Point& p : contour) {
        const int64_t cross = static_cast<int64_t>(prev.x) * p.y - static_cast<int64_t>(prev.y) * p.x;
        accX += roundEven(static_cast<double>(prev.x + p.x) * static_cast<double>(cross));
        accY += roundEven(static_cast<double>(prev.y + p.y) * static_cast<double>(cross));
        sum += static_cast<double>(cross);
        prev = p;
    }
    if (sum == 0)
        return {0, 0};
    const double f = 1.0 / (3.0 * sum);
    return {static_cast<int>(roundEven(static_cast<double>(accX) * f)),
            static_cast<int>(roundEven(static_cast<double>(accY) * f))};
}

void BetterBlobDetectorImpl::findBlobs(InputArray, InputArray binaryImage, std::vector<Center>& centers) const
{
    centers.clear();
    const Mat binary = binaryImage.getMat();
    CV_Assert(binary.type() == CV_8UC1);
    Workspace& w = workspace();

    // The contour tracer marks the picture it walks and needs a border of 0
    // around it: it walks a framed copy, in a buffer kept from the last pass
    // (a fresh picture per threshold costs more than the tracing on a page),
    // and the contours stay in its storage instead of one vector each.
    w.framed.create(binary.rows + 2, binary.cols + 2, CV_8UC1);
    binary.copyTo(w.framed(Rect(1, 1, binary.cols, binary.rows)));
    CvMat traced = cvMat(w.framed);
    cvClearMemStorage(w.storage);
    CvSeq* first = nullptr;
    cvFindContours(&traced, w.storage, &first, sizeof(CvContour), CV_RETR_LIST, CV_CHAIN_APPROX_NONE, cvPoint(-1, -1));

    const Params& p = m_params;
    std::vector<Point>& contour = w.contour;
    for (const CvSeq* seq = first; seq != nullptr; seq = seq->h_next) {
        // Neighbouring points are 1 or √2 px apart, so a contour of n points
        // encloses at most n²/(2π) px²: with 25 or fewer it is under the
        // floor, and most specks and letters of a page end here unmeasured.
        if (seq->total <= 25)
            continue;
        contour.resize(static_cast<size_t>(seq->total));
        cvCvtSeqToArray(seq, contour.data());
        Center center{Point2d(0, 0), 0, 1};
        const double area = contourArea(contour);
        // The floor holds whatever the parameters say.
        if (area < 100)
            continue;
        if (p.filterByArea && (area < p.minArea || area >= p.maxArea))
            continue;

        // The remaining tests in order of cost: the centroid and colour (one
        // walk, and the outlines of light regions fail the colour of dark
        // blobs), circularity and inertia (one walk each), convexity (a hull).
        const Point centroid = polygonCentroid(contour);
        center.location = Point2d(centroid.x, centroid.y);
        if (p.filterByColor) {
            const int row = static_cast<int>(roundEven(center.location.y));
            const int col = static_cast<int>(roundEven(center.location.x));
            // A centroid outside the picture (a ring's, say) has no pixel to
            // look at: such a contour cannot be a filled blob.
            if (row < 0 || col < 0 || row >= binary.rows || col >= binary.cols || binary.at<uchar>(row, col) != p.blobColor)
                continue;
        }
        Moments moms;
        bool measured = false;
        auto measure = [&]() -> const Moments& {
            if (!measured) {
                moms = moments(contour);
                measured = true;
            }
            return moms;
        };
        if (p.filterByCircularity) {
            const double perimeter = arcLength(contour, true);
            const double ratio = 12.566370614359172 * measure().m00 / (perimeter * perimeter);
            if (ratio < p.minCircularity || ratio >= p.maxCircularity)
                continue;
        }
        if (p.filterByInertia) {
            const Moments& m = measure();
            const double d = std::sqrt((2 * m.mu11) * (2 * m.mu11) + (m.mu20 - m.mu02) * (m.mu20 - m.mu02));
            double ratio = 1;
            if (d > 0.01) {
                const double c = (m.mu20 - m.mu02) / d;
                const double s = 2 * m.mu11 / d;
                const double imin = 0.5 * (m.mu20 + m.mu02) - 0.5 * (m.mu20 - m.mu02) * c - m.mu11 * s;
                const double imax = 0.5 * (m.mu20 + m.mu02) + 0.5 * (m.mu20 - m.mu02) * c + m.mu11 * s;
                ratio = imin / imax;
            }
            if (ratio < p.minInertiaRatio || ratio >= p.maxInertiaRatio)
                continue;
            center.confidence = ratio * ratio;
        }
        if (p.filterByConvexity) {
            convexHull(contour, w.hull);
            const double ratio = area / contourArea(w.hull);
            if (ratio < p.minConvexity || ratio >= p.maxConvexity)
                continue;
        }
        if (measure().m00 == 0)
            continue;
        std::vector<double>& distances = w.distances;
        distances.clear();
        for (const Point& pt : contour)
            distances.push_back(norm(center.location - Point2d(pt.x, pt.y)));
        std::sort(distances.begin(), distances.end());
        const size_t n = distances.size();
        center.radius = (distances[(n - 1) / 2] + distances[n / 2]) / 2.0;
        centers.push_back(center);
    }
}

void BetterBlobDetectorImpl::detect(InputArray image, std::vector<KeyPoint>& keypoints, InputArray)
{
    keypoints.clear();
    Mat grey;
    if (image.channels() == 3)
        cvtColor(image, grey, COLOR_BGR2GRAY);
    else
        grey = image.getMat();
    if (grey.type() != CV_8UC1)
        CV_Error(Error::StsUnsupportedFormat, "Blob detector only supports 8-bit images!");

    const Params& p = m_params;
    std::vector<std::vector<Center>> groups;
    std::vector<Center> current;
    std::vector<std::vector<Center>> fresh;
    Mat& binary = workspace().binary;

    // The picture at a threshold holds the pixels above its whole part (cut to
    // -1 … 255). When no grey level of the picture lies between the last
    // threshold's whole part and this one's, the picture, and so its centres,
    // are the last ones: a picture that is already black and white (the mark
    // detector's) is traced once instead of at every threshold.
    bool present[256] = {};
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* row = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x)
            present[row[x]] = true;
    }
    auto wholePart = [](double t) { return static_cast<int>(std::min(255.0, std::max(-1.0, std::floor(t)))); };
    bool traced = false;
    int lastLevel = -1;
    for (double thresh = p.minThreshold; thresh < p.maxThreshold; thresh += p.thresholdStep) {
        const int level = wholePart(thresh);
        bool unchanged = traced;
        for (int v = lastLevel + 1; unchanged && v <= level; ++v)
            unchanged = !present[v];
        lastLevel = level;
        if (!unchanged) {
            threshold(grey, binary, thresh, 255, THRESH_BINARY);
            findBlobs(grey, binary, current);
            traced = true;
        }
        fresh.clear();
        for (const Center& c : current) {
            bool joined = false;
            for (std::vector<Center>& group : groups) {
                const Center& m = group[group.size() / 2];
                const double dist = norm(m.location - c.location);
                if (dist >= p.minDistBetweenBlobs && dist >= m.radius && dist >= c.radius)
                    continue;
                auto at = std::upper_bound(group.begin(), group.end(), c.radius,
                                           [](double r, const Center& member) { return r < member.radius; });
                group.insert(at, c);
                joined = true;
                break;
            }
            if (!joined)
                fresh.push_back({c});
        }
        for (std::vector<Center>& g : fresh)
            groups.push_back(std::move(g));
        if (!(p.thresholdStep > 0))
            break; // a step that never advances would sweep for ever
    }

    for (const std::vector<Center>& group : groups) {
        if (group.size() < p.minRepeatability)
            continue;
        Point2d sum(0, 0);
        double weight = 0;
        for (const Center& c : group) {
            sum += c.confidence * c.location;
            weight += c.confidence;
        }
        const Point2d location = sum * (1.0 / weight);
        const float size = 2.0f * static_cast<float>(group[group.size() / 2].radius);
        keypoints.emplace_back(Point2f(static_cast<float>(location.x), static_cast<float>(location.y)), size, -1.0f, 0.0f, 0, -1);
    }
}

} // namespace cv
