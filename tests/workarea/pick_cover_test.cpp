// The cheap test that lets picking pass over a path without measuring it:
// wherever it says the pick misses a path's box, the document's own image
// box around it (the one picking relied on before) misses the pick too, on
// every kind of transform and far from the origin; and it does say so for
// picks clearly away from the box, or it would save nothing.
#include "document/trelvic.h"
#include "workarea/work_area.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace trv::test {
namespace {

using Matrix = std::array<double, 9>;

struct CoverCase {
    const char* name;
    double degrees;
    double scaleX;
    double scaleY;
    double offset; // of the matrix and of the boxes
};

// Row vector (x, y, 1) times the matrix, as the document's transform.
Matrix turned(const CoverCase& c)
{
    const double a = c.degrees * M_PI / 180.0;
    return {std::cos(a) * c.scaleX, std::sin(a) * c.scaleY, 0.0, -std::sin(a) * c.scaleX, std::cos(a) * c.scaleY,
            0.0, c.offset * 0.5, -c.offset, 1.0};
}

class ClearMiss : public ::testing::TestWithParam<CoverCase> {};

TEST_P(ClearMiss, OnlyWhereTheDocumentsCoverMissesToo)
{
    const CoverCase& c = GetParam();
    const Matrix m = turned(c);
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> place(-200.0, 200.0);
    std::uniform_real_distribution<double> side(0.0, 30.0);
    std::uniform_real_distribution<double> near(-1.0, 1.0);
    int clear = 0;
    int far = 0;
    for (int i = 0; i < 20000; ++i) {
        const tvPoint corner(c.offset + place(random), c.offset + place(random));
        // Some boxes without width or height, as a straight line's range.
        const double w = i % 7 == 0 ? 0.0 : side(random);
        const double h = i % 11 == 0 ? 0.0 : side(random);
        const tvRange box(corner, tvPoint(corner.x + w, corner.y + h));
        const tvRange cover = cTrelvic::transformedCover(m, box);
        // Picks just beside the cover's edges and anywhere around it.
        const double px = i % 2 ? (i % 4 == 1 ? cover.max.x : cover.min.x) + near(random) * 0.1
                                : (cover.min.x + cover.max.x) / 2 + place(random);
        const double py = i % 3 ? (i % 3 == 1 ? cover.max.y : cover.min.y) + near(random) * 0.1
                                : (cover.min.y + cover.max.y) / 2 + place(random);
        const double half = 0.5 + std::fabs(near(random));
        const tvRange pick(tvPoint(px - half, py - half), tvPoint(px + half, py + half));
        const bool misses = tvWorkArea::clearlyMisses(m, box, pick);
        if (misses) {
            ++clear;
            ASSERT_FALSE(cTrelvic::rangesOverlap(cover, pick))
                << "box " << i << " (" << box.min.x << ", " << box.min.y << ")-(" << box.max.x << ", " << box.max.y
                << "), pick at (" << px << ", " << py << ")";
        }
        const double gap = std::max({pick.min.x - cover.max.x, cover.min.x - pick.max.x, pick.min.y - cover.max.y,
                                     cover.min.y - pick.max.y});
        if (gap > 0.1 + 1e-6 * std::fabs(c.offset)) {
            ++far;
            EXPECT_TRUE(misses) << "box " << i << " lies " << gap << " away from the pick";
        }
    }
    EXPECT_GT(far, 1000);
    EXPECT_GE(clear, far);
}

INSTANTIATE_TEST_SUITE_P(Transforms, ClearMiss,
                         ::testing::Values(CoverCase{"Upright", 0.0, 1.0, 1.0, 0.0},
                                           CoverCase{"Quarter", 90.0, 1.0, 1.0, 0.0},
                                           CoverCase{"Thirty", 30.0, 1.0, 1.0, 0.0},
                                           CoverCase{"Mirrored", 0.0, -1.0, 1.0, 0.0},
                                           CoverCase{"TurnedAndScaled", 117.0, 2.5, 0.4, 0.0},
                                           CoverCase{"FarFromTheOrigin", 30.0, 1.0, 1.0, 1.0e6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClearMiss, NeverForAnUnmeasuredOrBrokenBoxOrTransform)
{
    const Matrix upright{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const tvRange far(tvPoint(1000, 1000), tvPoint(1001, 1001));
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(tvWorkArea::clearlyMisses(upright, tvRange(tvPoint(0, 0), tvPoint(1, 1)), far));
    EXPECT_FALSE(tvWorkArea::clearlyMisses(upright, cPath::emptyRange(), far));
    EXPECT_FALSE(tvWorkArea::clearlyMisses(upright, tvRange(tvPoint(nan, 0), tvPoint(1, 1)), far));
    EXPECT_FALSE(tvWorkArea::clearlyMisses(upright, tvRange(tvPoint(-inf, 0), tvPoint(1, 1)), far));
    EXPECT_FALSE(tvWorkArea::clearlyMisses(upright, tvRange(tvPoint(-1e308, 0), tvPoint(1e308, 1)), far));
    const Matrix broken{inf, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_FALSE(tvWorkArea::clearlyMisses(broken, tvRange(tvPoint(0, 0), tvPoint(1, 1)), far));
}

} // namespace
} // namespace trv::test
