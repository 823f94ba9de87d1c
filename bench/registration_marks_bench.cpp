// The path walks of the registration set-ups over large designs: the simple
// contour cut's mark preparation (measuring the marks at the design's edges,
// the corner search and the four mark zones taken out of the cut) at 1k, 10k
// and 100k paths, and the Summa OPOS analysis of the marks along the
// design's edges, which runs as its dialog opens; the target is 100k paths
// in under 1 s for each. The contour cut's run makes the operation on a
// started document whose cutter does not answer, so the run is the
// preparation, the refused port and the giving back of the bits. The
// baseline is one range measure of every path, the least any such walk pays.
#include "bench/support/design_generator.h"
#include "bench/support/peak_memory.h"
#include "bench/support/staged_home.h"
#include "dlg/dlg_contourcut.h"
#include "document/trelvic.h"
#include "model/path.h"
#include "registration/opos_marks.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The cutter is a TCP port nobody listens on: the construction's port test
// fails at once on loopback.
void prepareHome()
{
    trv::bench::prepareStagedHome("trv-marks-bench",
                                  "<FirstTime>0</FirstTime><DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp>"
                                  "<TcpPort>1</TcpPort><SegmSizeX>2000</SegmSizeX><SegmSizeY>2000</SegmSizeY>");
}

void addSquare(trv::tvList<trv::cPath>& paths, double x, double y, double side)
{
    paths.emplace_back();
    trv::cPath& p = paths.back();
    p.moveTo(x, y);
    p.lineTo(x + side, y);
    p.lineTo(x + side, y + side);
    p.lineTo(x, y + side);
    p.lineTo(x, y);
    p.setFill(trv::CMYK_color(0, 0, 0, 255, true, false));
}

// The generator's design inside 5 mm marks at the corners of its sheet.
std::unique_ptr<trv::cTrelvic> printWithMarks(std::size_t paths)
{
    auto doc = std::make_unique<trv::cTrelvic>();
    doc->setMessageSink([](const wxString&) {});
    if (!doc->init(false))
        return nullptr;
    trv::bench::DesignOptions options;
    options.paths = paths;
    auto& list = doc->getImagePaths();
    list = trv::bench::generateDesign(options);
    const double w = options.width, h = options.height, s = 5.0;
    addSquare(list, -10, -10, s);
    addSquare(list, -10, h + 10 - s, s);
    addSquare(list, w + 10 - s, h + 10 - s, s);
    addSquare(list, w + 10 - s, -10, s);
    doc->createColorList();
    doc->updateActivePaths();
    doc->getCurrentLayer();
    doc->updateImageRange(true);
    return doc;
}

// The started print of state.range(0) paths; null (the case skipped) when
// the document did not start.
std::unique_ptr<trv::cTrelvic> startedPrint(benchmark::State& state)
{
    prepareHome();
    auto doc = printWithMarks(static_cast<std::size_t>(state.range(0)));
    if (!doc)
        state.SkipWithError("the document did not start");
    return doc;
}

void BM_SimpleContourCutMarks(benchmark::State& state)
{
    auto doc = startedPrint(state);
    if (!doc)
        return;
    for (auto _ : state) {
        trv::dialogs::dlg_contourcut contour(doc.get());
        if (!contour.isCancelled() || contour.getMarkType() != 1)
            state.SkipWithError("the marks were not found, or the port answered");
        benchmark::DoNotOptimize(contour.getTakenOut().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    trv::bench::reportPeakMemory(state);
    doc->shutdown();
}
BENCHMARK(BM_SimpleContourCutMarks)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OposAnalyseMarks(benchmark::State& state)
{
    auto doc = startedPrint(state);
    if (!doc)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(trv::opos::analyseMarks(*doc, nullptr).markerXCount);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    doc->shutdown();
}
BENCHMARK(BM_OposAnalyseMarks)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Baseline: one range of every path.
void BM_PathRangesOnce(benchmark::State& state)
{
    auto doc = startedPrint(state);
    if (!doc)
        return;
    for (auto _ : state)
        for (const trv::cPath& p : doc->getImagePaths())
            benchmark::DoNotOptimize(doc->getPathRange(p));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    doc->shutdown();
}
BENCHMARK(BM_PathRangesOnce)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
