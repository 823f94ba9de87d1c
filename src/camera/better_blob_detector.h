#pragma once
// cv::BetterBlobDetector: finds filled, roughly round blobs in an 8-bit picture
// and returns them as key points (centre and diameter, pixels). It sweeps a range
// of thresholds, keeps the contours that pass the area, circularity, inertia and
// convexity filters, and groups the centres found at the different thresholds.
//
// Its own rules, which differ from OpenCV's SimpleBlobDetector: contours under
// 100 px² are never blobs whatever the parameters say, the area filter uses the
// contour area, each contour's centre is its polygon centroid rounded to a whole
// pixel, and the radius is the median distance to the contour's points.
//
// It lives in OpenCV's namespace because it is written against the library's
// feature-detector interface; it is ours, not part of the library.
//
// Threads: detect keeps no result between calls (only reused buffers); one
// instance may serve many pictures on one thread at a time.

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace cv {

class BetterBlobDetector : public Feature2D {
public:
    struct Params {
        Params();
        float thresholdStep;
        float minThreshold;
        float maxThreshold; // the sweep stops before this value
        size_t minRepeatability;
        float minDistBetweenBlobs;
        bool filterByColor;
        unsigned char blobColor; // 0 dark blobs, 255 light blobs
        bool filterByArea;
        float minArea, maxArea; // px²; minimum inclusive, maximum exclusive (all bounds below alike)
        bool filterByCircularity;
        float minCircularity, maxCircularity;
        bool filterByInertia;
        float minInertiaRatio, maxInertiaRatio;
        bool filterByConvexity;
        float minConvexity, maxConvexity;
    };

    // A shared detector owning a copy of the parameters.
    static Ptr<BetterBlobDetector> create(const Params& parameters = Params());
};

class BetterBlobDetectorImpl : public BetterBlobDetector {
public:
    // One blob seen at one threshold.
    struct Center {
        Point2d location;  // px
        double radius;     // px
        double confidence; // 1 unless the inertia filter sets it
    };

    explicit BetterBlobDetectorImpl(const Params& parameters);
    ~BetterBlobDetectorImpl() override;

    using Feature2D::read;
    using Feature2D::write;
    // The library's format entry, then the 19 parameters under their field names.
    void write(FileStorage& fs) const override;
    void read(const FileNode& node) override;

    using Feature2D::detect;
    // Replaces keypoints with the blobs of image (8-bit grey, or 3-channel BGR).
    // Throws cv::Exception (code -210) for any other picture. mask is not used.
    void detect(InputArray image, std::vector<KeyPoint>& keypoints, InputArray mask = noArray()) override;

    const Params& params() const { return m_params; }

    // The polygon centroid of a contour in whole pixels, halves to even; (0, 0)
    // for fewer than 3 points or no area. Sums in 64 bits.
    static Point polygonCentroid(const std::vector<Point>& contour);

protected:
    // Replaces centers with the blobs of one black-and-white picture; image (the
    // grey picture) is accepted and not used.
    virtual void findBlobs(InputArray image, InputArray binaryImage, std::vector<Center>& centers) const;

private:
    struct Workspace;
    Workspace& workspace() const;

    Params m_params;
    // Buffers of the contour pass, reused from threshold to threshold and from
    // picture to picture; every pass overwrites what it reads, so no result
    // depends on an earlier picture.
    mutable std::unique_ptr<Workspace> m_workspace;
};

} // namespace cv
