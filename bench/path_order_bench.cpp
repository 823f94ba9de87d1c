// Path ordering of a cutting job at 1k, 10k and 100k paths: the sort by
// position alone (the baseline: one merge sort and the reversal) and with
// zig-zag bands, on the synthetic sign design and on a staircase of small
// shapes where every path makes a band of its own (the case in which
// widening each band by walking every path would be quadratic).
//
// Each zig-zag run also reports the pen-up travel of the order it produces
// ("travel_m", from the first path's start to each next path's start, in
// the job frame) beside that of a greedy nearest-neighbour order from the
// same first path ("greedy_travel_m"): a figure for the user, not a target.
#include "bench/support/design_generator.h"
#include "bench/support/peak_memory.h"
#include "cut/cut.h"
#include "document/trelvic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using trv::bench::reportPeakMemory;

// A fresh HOME, so that the job reads no settings of the user's own.
void useFreshHome()
{
    static const bool done = [] {
        const fs::path d = fs::temp_directory_path() / ("trv-order-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        ::setenv("HOME", d.c_str(), 1);
        return true;
    }();
    (void)done;
}

// Small squares on a staircase: each one higher and further right than the
// one before, apart in y, so that every band holds one path.
trv::tvList<trv::cPath> staircase(std::size_t n)
{
    trv::tvList<trv::cPath> design;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % 1000) * 1.2;
        const double y = static_cast<double>(i) * 1.5;
        trv::cPath p;
        p.moveTo(x, y);
        p.lineTo(x + 1, y);
        p.lineTo(x + 1, y + 1);
        p.lineTo(x, y + 1);
        p.lineTo(x, y);
        p.setFill(trv::CMYK_color(200, 16, 46, 0));
        p.calculateRange();
        p.getStatus() |= trv::PathActive;
        design.push_back(p);
    }
    return design;
}

struct Fixture {
    std::unique_ptr<trv::cTrelvic> doc;
    std::unique_ptr<trv::cCut> job;
    trv::tvList<trv::cPath> design;
};

Fixture makeFixture(trv::tvList<trv::cPath> design, bool zigZag)
{
    useFreshHome();
    Fixture f;
    f.doc = std::make_unique<trv::cTrelvic>();
    f.doc->getImagePaths() = design;
    f.doc->createColorList();
    f.doc->getCurrentLayer();
    f.doc->updateImageRange(false);
    f.design = f.doc->getImagePaths();
    f.job = std::make_unique<trv::cCut>(f.doc.get());
    f.job->setSortPaths(true);
    f.job->setSortZigZag(zigZag);
    return f;
}

// Start point of every path in the job frame, in list order.
std::vector<trv::tvPoint> startPoints(trv::cCut& job)
{
    std::vector<trv::tvPoint> points;
    for (const trv::cPath& p : job.getPaths())
        points.push_back(job.getJobPoint(p.getNodes().begin()));
    return points;
}

double travel(const std::vector<trv::tvPoint>& points)
{
    double sum = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        sum += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return sum;
}

// Greedy nearest neighbour from points[0] over a uniform grid (exact: rings
// are searched until no nearer point can lie further out).
double greedyTravel(const std::vector<trv::tvPoint>& points)
{
    if (points.size() < 2)
        return 0;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const auto& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const double cell = std::max(1e-6, std::sqrt((x1 - x0) * (y1 - y0) / static_cast<double>(points.size())) * 1.5);
    const long nx = static_cast<long>((x1 - x0) / cell) + 1;
    const long ny = static_cast<long>((y1 - y0) / cell) + 1;
    std::vector<std::vector<std::size_t>> grid(static_cast<std::size_t>(nx * ny));
    auto cx = [&](double x) { return std::min(nx - 1, static_cast<long>((x - x0) / cell)); };
    auto cy = [&](double y) { return std::min(ny - 1, static_cast<long>((y - y0) / cell)); };
    for (std::size_t i = 1; i < points.size(); ++i)
        grid[static_cast<std::size_t>(cy(points[i].y) * nx + cx(points[i].x))].push_back(i);

    double sum = 0;
    trv::tvPoint at = points[0];
    for (std::size_t left = points.size() - 1; left > 0; --left) {
        const long gx = cx(at.x), gy = cy(at.y);
        double best = std::numeric_limits<double>::infinity();
        std::size_t bestCell = 0, bestSlot = 0;
        for (long ring = 0;; ++ring) {
            // Every point beyond this ring is more than ring * cell away.
            if (best <= static_cast<double>(ring - 1) * cell || ring > nx + ny)
                break;
            for (long y = gy - ring; y <= gy + ring; ++y) {
                for (long x = gx - ring; x <= gx + ring; ++x) {
                    if (std::max(std::labs(x - gx), std::labs(y - gy)) != ring || x < 0 || y < 0 || x >= nx || y >= ny)
                        continue;
                    const auto c = static_cast<std::size_t>(y * nx + x);
                    for (std::size_t s = 0; s < grid[c].size(); ++s) {
                        const trv::tvPoint& p = points[grid[c][s]];
                        const double d = std::hypot(p.x - at.x, p.y - at.y);
                        if (d < best)
                            best = d, bestCell = c, bestSlot = s;
                    }
                }
            }
        }
        at = points[grid[bestCell][bestSlot]];
        grid[bestCell][bestSlot] = grid[bestCell].back();
        grid[bestCell].pop_back();
        sum += best;
    }
    return sum;
}

void runSort(benchmark::State& state, Fixture f)
{
    for (auto _ : state) {
        state.PauseTiming();
        f.job->setPaths(f.design);
        state.ResumeTiming();
        f.job->sortPaths();
        benchmark::DoNotOptimize(f.job->getPaths().front());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.design.size()));
    const std::vector<trv::tvPoint> ordered = startPoints(*f.job);
    state.counters["travel_m"] = travel(ordered) / 1000.0;
    if (state.range(0) > 0)
        state.counters["greedy_travel_m"] = greedyTravel(ordered) / 1000.0;
    reportPeakMemory(state);
}

// range(0): 1 to report the greedy figure.
void BM_SortByPosition(benchmark::State& state)
{
    runSort(state, makeFixture(trv::bench::generateDesign(static_cast<std::size_t>(state.range(1))), false));
}

void BM_SortZigZag(benchmark::State& state)
{
    runSort(state, makeFixture(trv::bench::generateDesign(static_cast<std::size_t>(state.range(1))), true));
}

void BM_SortZigZagStaircase(benchmark::State& state)
{
    runSort(state, makeFixture(staircase(static_cast<std::size_t>(state.range(1))), true));
}

} // namespace

BENCHMARK(BM_SortByPosition)->Args({0, 1000})->Args({0, 10000})->Args({0, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortZigZag)->Args({1, 1000})->Args({1, 10000})->Args({1, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortZigZagStaircase)->Args({0, 1000})->Args({0, 10000})->Args({0, 100000})->Unit(benchmark::kMillisecond);
