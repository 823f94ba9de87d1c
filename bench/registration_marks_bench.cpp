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
#include "registration/cutter_registration.h"
#include "registration/opos_marks.h"

#include <benchmark/benchmark.h>
#include <wx/log.h>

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

// A log target that takes every line and keeps none, while it lives.
class DroppedLog : public wxLog {
public:
    DroppedLog() : old(wxLog::SetActiveTarget(this)) {}
    ~DroppedLog() override { wxLog::SetActiveTarget(old); }
    DroppedLog(const DroppedLog&) = delete;
    DroppedLog& operator=(const DroppedLog&) = delete;

protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}

private:
    wxLog* old;
};

// The cutter-side registration's set-up (SkyCut): the generator's design of
// state.range(0) paths between two rows of 41 bars 1 mm wide and 5 mm tall
// along its bottom and top edges; construction (turn for output, the two
// passes over the candidates, the mark rows flagged, tiles and frames) and
// destruction (everything given back). The target is 20,000 paths in under
// 100 ms.
void BM_CutterRegistrationSetup(benchmark::State& state)
{
    prepareHome();
    // The set-up's log lines are made as in the program (which keeps them
    // in memory) and dropped, instead of going to the terminal.
    DroppedLog dropped;
    auto doc = std::make_unique<trv::cTrelvic>();
    doc->setMessageSink([](const wxString&) {});
    if (!doc->init(false)) {
        state.SkipWithError("the document did not start");
        return;
    }
    trv::bench::DesignOptions options;
    options.paths = static_cast<std::size_t>(state.range(0));
    auto& list = doc->getImagePaths();
    list = trv::bench::generateDesign(options);
    const double w = options.width, h = options.height;
    for (int i = 0; i < 41; ++i) {
        const double x = w * i / 40.0;
        for (double y : {-10.0, h + 5.0}) {
            list.emplace_back();
            trv::cPath& p = list.back();
            p.moveTo(x, y);
            p.lineTo(x + 1, y);
            p.lineTo(x + 1, y + 5);
            p.lineTo(x, y + 5);
            p.lineTo(x, y);
            p.setFill(trv::CMYK_color(0, 0, 0, 255, true, false));
        }
    }
    doc->createColorList();
    doc->updateActivePaths();
    doc->getCurrentLayer();
    doc->updateImageRange(true);
    for (auto _ : state) {
        trv::SkyCut skycut(doc.get());
        if (skycut.isCancelled() || skycut.getTiles().size() != 40)
            state.SkipWithError("the marks were not found");
        benchmark::DoNotOptimize(skycut.getFrames().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    trv::bench::reportPeakMemory(state);
    doc->shutdown();
}
BENCHMARK(BM_CutterRegistrationSetup)->Arg(20000)->Unit(benchmark::kMillisecond);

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
