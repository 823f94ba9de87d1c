// The whole cut of a large design to a plot file: 20,000 curved shapes
// (about a million head moves once flattened) cut by a job with the
// settings of a generic HP-GL cutter, as the program's direct cut to a plot
// file runs it: the counting pass, then the cut routine with the port, the
// driver and the file. Target: under 0.5 s.
//
// The same for a dashed design: 40 rectangles of 49 m by 10 mm, each dashed
// 2 mm down and 1.2 mm up (about 2.5 million head moves), on a 25 m roll, so
// that every rectangle is cut in two tiles. Dashes cost what they draw:
// target under 1.5 s.
//
// Figures beside the time: the head moves sent, the stream's size, the cut
// length of the design (its outlines measured finely, independent of the
// job), the stream's bytes per millimetre of cut, and the log messages one
// cut writes (the program keeps them in its log buffer).
//
// With TRV_BENCH_EPS_OUT set, the same design is also exported there as EPS
// (for bench/cut_vs_pstoedit.sh) before the benchmark runs. With
// TRV_BENCH_PLT_OUT set, the last cut's stream is copied there (to compare
// the bytes of two builds).
#include "bench/support/peak_memory.h"
#include "bench/support/staged_home.h"
#include "cut/cut.h"
#include "device/com.h"
#include "device/driver.h"
#include "document/trelvic.h"
#include "model/path.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kShapes = 20000;
constexpr int kAcross = 24;      // shapes across the roll
constexpr double kCell = 24.0;   // mm per shape, both ways
constexpr int kCorners = 6;      // cubic segments per shape

// The program keeps its log in a buffer; here the messages are formatted
// as there and counted instead of kept.
class CountingLog : public wxLog {
public:
    std::int64_t messages = 0;

protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override { ++messages; }
};

CountingLog& countingLog()
{
    static CountingLog* log = [] {
        auto* l = new CountingLog;
        delete wxLog::SetActiveTarget(l);
        return l;
    }();
    return *log;
}

using trv::bench::reportPeakMemory;

// A fresh HOME with the cutter's settings over the staged tree.
fs::path prepareSettings()
{
    return trv::bench::prepareStagedHome(
        "trv-cut-bench",
        "<FirstTime>0</FirstTime><Language>English</Language><UseMountingFrame>0</UseMountingFrame>"
        "<RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
        "<SegmSizeX>25000</SegmSizeX><SegmSizeY>610</SegmSizeY>"
        "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
        "<DeviceType>10</DeviceType><Rotate90>1</Rotate90>"
        "<KnifeCompValue>0</KnifeCompValue><PathOverlap>0</PathOverlap>"
        "<SortPaths>1</SortPaths><SortXY>1</SortXY><EndPosition>1</EndPosition>");
}

// A rounded closed outline around (cx, cy): kCorners cubic segments between
// points at radius 0.8 r to r, each bulging outward a little; fixed seed.
trv::tvList<trv::cPath> curvedShapes()
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    trv::tvList<trv::cPath> design;
    for (int i = 0; i < kShapes; ++i) {
        const double cx = kCell * (i / kAcross) + kCell / 2;
        const double cy = kCell * (i % kAcross) + kCell / 2;
        const double r = 9.0 + 2.0 * unit(rng);
        trv::tvPoint v[kCorners];
        for (int k = 0; k < kCorners; ++k) {
            const double a = (k + 0.3 * unit(rng)) * 2.0 * M_PI / kCorners;
            const double radius = r * (0.8 + 0.2 * unit(rng));
            v[k] = trv::tvPoint(cx + radius * std::cos(a), cy + radius * std::sin(a));
        }
        trv::cPath p;
        p.moveToPoint(v[0]);
        for (int k = 1; k <= kCorners; ++k) {
            const trv::tvPoint a = v[k - 1];
            const trv::tvPoint b = v[k % kCorners];
            // Controls pushed outward from the chord by a tenth of its length.
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            p.curveToPoints(trv::tvPoint(a.x + dx / 3 + dy / 10, a.y + dy / 3 - dx / 10),
                            trv::tvPoint(a.x + 2 * dx / 3 + dy / 10, a.y + 2 * dy / 3 - dx / 10), b);
        }
        p.setFill(trv::CMYK_color(200, 16, 46, 0));
        p.calculateRange();
        p.getStatus() |= trv::PathActive;
        design.push_back(p);
    }
    return design;
}

constexpr int kRectangles = 40;
constexpr double kRectangleLength = 49000.0;  // mm, along the roll
constexpr double kRectangleWidth = 10.0;
constexpr double kRectangleGap = 12.0;  // mm from one rectangle to the next across the roll

trv::tvList<trv::cPath> dashedRectangles()
{
    trv::tvList<trv::cPath> design;
    for (int i = 0; i < kRectangles; ++i) {
        const double y = 5 + kRectangleGap * i;
        trv::cPath p;
        p.moveToPoint(trv::tvPoint(5, y));
        p.lineToPoint(trv::tvPoint(5 + kRectangleLength, y));
        p.lineToPoint(trv::tvPoint(5 + kRectangleLength, y + kRectangleWidth));
        p.lineToPoint(trv::tvPoint(5, y + kRectangleWidth));
        p.lineToPoint(trv::tvPoint(5, y));
        p.setDashed(1.2, 2.0);
        p.setFill(trv::CMYK_color(0, 0, 0, 0));
        p.calculateRange();
        p.getStatus() |= trv::PathActive;
        design.push_back(p);
    }
    return design;
}

// Length of the design's outlines in mm: every cubic measured as a polyline
// of 256 chords (far finer than the cut's 0.05 mm tolerance).
double cutLength(const trv::tvList<trv::cPath>& design)
{
    double length = 0;
    for (const trv::cPath& path : design) {
        trv::tvPoint previous;
        bool first = true;
        for (const trv::cNode& n : path.getNodes()) {
            const trv::tvPoint p = n.getPoint();
            if (!first && n.isCurve()) {
                const trv::tvPoint c1 = n.getBez1();
                const trv::tvPoint c2 = n.getBez2();
                trv::tvPoint q = previous;
                for (int s = 1; s <= 256; ++s) {
                    const double t = s / 256.0;
                    const double u = 1 - t;
                    const trv::tvPoint b(u * u * u * previous.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p.x,
                                         u * u * u * previous.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p.y);
                    length += std::hypot(b.x - q.x, b.y - q.y);
                    q = b;
                }
            } else if (!first && n.isLine()) {
                length += std::hypot(p.x - previous.x, p.y - previous.y);
            }
            previous = p;
            first = false;
        }
    }
    return length;
}

struct Fixture {
    std::unique_ptr<trv::cTrelvic> doc;
    double length = 0;
};

// The document as the program holds the design once opened: the shapes
// are saved as a native document and opened again, as a user's design is.
// The native document keeps no dashes: a dashed design goes into the
// document as an import leaves it.
Fixture makeFixture(trv::tvList<trv::cPath> design, const char* name, bool exportEps)
{
    const fs::path home = prepareSettings();
    auto start = [] {
        auto doc = std::make_unique<trv::cTrelvic>();
        doc->setMessageSink([](const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); });
        if (!doc->init(false))
            std::fprintf(stderr, "cut_bench: the document did not start\n");
        return doc;
    };
    Fixture x;
    x.doc = start();
    if (name) {
        const wxString saved = wxString((home / name).string());
        {
            auto maker = start();
            maker->getImagePaths() = std::move(design);
            maker->finishImport(false);
            if (!maker->writeDocument(saved))
                std::fprintf(stderr, "cut_bench: cannot write the design\n");
        }
        if (!x.doc->openFile(saved, false))
            std::fprintf(stderr, "cut_bench: cannot open the design\n");
    } else {
        x.doc->getImagePaths() = std::move(design);
        x.doc->finishImport(false);
    }
    x.length = cutLength(x.doc->getImagePaths());
    if (const char* eps = std::getenv("TRV_BENCH_EPS_OUT"); exportEps && eps && *eps)
        if (!x.doc->exportEPS(wxString::FromUTF8(eps)))
            std::fprintf(stderr, "cut_bench: cannot write %s\n", eps);
    // As every cut command of the program: the layer's rotation goes
    // into the coordinates for as long as the design is cut.
    x.doc->rotatePathsForOutput();
    return x;
}

Fixture& fixture()
{
    static Fixture f = makeFixture(curvedShapes(), "design.tvpro2", true);
    return f;
}

Fixture& dashedFixture()
{
    static Fixture f = makeFixture(dashedRectangles(), nullptr, false);
    return f;
}

void cutToPlotFile(benchmark::State& state, Fixture& f)
{
    const fs::path out = prepareSettings() / "cut.plt";
    std::int64_t counted = 0;
    std::int64_t moves = 0;
    const std::int64_t logged = countingLog().messages;
    double countingSeconds = 0;
    double cuttingSeconds = 0;
    for (auto _ : state) {
        trv::cCut job(f.doc.get());
        job.getDriver()->getCom()->setDeviceType(trv::Com::deviceFile);
        job.getDriver()->getCom()->setPlotFilePath(wxString(out.string()));
        job.setImageScale(f.doc->getImageScale());
        job.setOrigin(0, 0);
        const auto t0 = std::chrono::steady_clock::now();
        counted = job.countSteps();
        const auto t1 = std::chrono::steady_clock::now();
        job.doCut();
        const auto t2 = std::chrono::steady_clock::now();
        countingSeconds += std::chrono::duration<double>(t1 - t0).count();
        cuttingSeconds += std::chrono::duration<double>(t2 - t1).count();
        moves = job.getStepsDone();
        if (job.getDriver()->getCom()->isError())
            state.SkipWithError("the port failed");
    }
    const double bytes = fs::exists(out) ? static_cast<double>(fs::file_size(out)) : 0.0;
    if (const char* keep = std::getenv("TRV_BENCH_PLT_OUT"); keep && *keep) {
        std::error_code ec;
        fs::copy_file(out, keep, fs::copy_options::overwrite_existing, ec);
        if (ec)
            std::fprintf(stderr, "cut_bench: cannot copy the stream to %s\n", keep);
    }
    // The split of a cut: the counting pass and the run to the file.
    const double runs = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["counting_ms"] = 1000.0 * countingSeconds / runs;
    state.counters["cutting_ms"] = 1000.0 * cuttingSeconds / runs;
    state.counters["moves"] = static_cast<double>(moves);
    state.counters["moves_counted"] = static_cast<double>(counted);
    state.counters["log_messages_per_cut"] =
        static_cast<double>(countingLog().messages - logged) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["bytes"] = bytes;
    state.counters["cut_length_m"] = f.length / 1000.0;
    state.counters["bytes_per_mm"] = f.length > 0 ? bytes / f.length : 0.0;
    state.SetItemsProcessed(state.iterations() * moves);
    reportPeakMemory(state);
}

void BM_CutToPlotFile(benchmark::State& state)
{
    cutToPlotFile(state, fixture());
}

void BM_CutDashedToPlotFile(benchmark::State& state)
{
    cutToPlotFile(state, dashedFixture());
}

BENCHMARK(BM_CutToPlotFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CutDashedToPlotFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
