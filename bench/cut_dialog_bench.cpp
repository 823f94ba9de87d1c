// Opening the cut dialog: from the constructor to the end of the start-up
// transfer (settings read, jobs and driver made, controls built and filled,
// the job measured for the copies across the media) on designs of 1k, 10k
// and 100k paths, the layer cut as one tile or as 64. The measuring pass
// grows with the design; the rest is the window. The cutter is the staged
// generic HP-GL cutter on 610 mm vinyl. Needs a display (xvfb-run);
// without one every case skips.
//
// Run: xvfb-run -a build/bench/cut_dialog_bench
#include "bench/support/design_generator.h"
#include "bench/support/gui_app.h"
#include "bench/support/peak_memory.h"
#include "bench/support/staged_home.h"
#include "dlg/dlg_cut.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/tiles.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <memory>

namespace {

// A fresh HOME with the cutter's settings over the staged tree.
void prepareSettings()
{
    trv::bench::prepareStagedHome(
        "trv-cutdlg-bench",
        "<FirstTime>0</FirstTime><Language>English</Language><UseMountingFrame>0</UseMountingFrame>"
        "<RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
        "<SegmSizeX>25000</SegmSizeX><SegmSizeY>610</SegmSizeY>"
        "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
        "<DeviceType>10</DeviceType><Rotate90>1</Rotate90><NumCopies>1</NumCopies>"
        "<SortPaths>1</SortPaths><SortXY>1</SortXY><EndPosition>1</EndPosition>");
}

// A started document holding the design, its layer as one tile or as an
// 8 x 8 grid over the design.
std::unique_ptr<trv::cTrelvic> makeDocument(std::size_t paths, int tiles)
{
    prepareSettings();
    auto doc = std::make_unique<trv::cTrelvic>();
    doc->setMessageSink([](const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); });
    if (!doc->init(false))
        std::fprintf(stderr, "cut_dialog_bench: the document did not start\n");
    trv::bench::DesignOptions options;
    options.paths = paths;
    options.width = 600;
    options.height = 500;
    doc->getImagePaths() = trv::bench::generateDesign(options);
    doc->finishImport(false);
    if (tiles > 1) {
        trv::cTiles* grid = doc->getCurrentLayer()->getTiles();
        const trv::tvRange r = doc->getImageRange();
        const double w = (r.max.x - r.min.x) / 8;
        const double h = (r.max.y - r.min.y) / 8;
        for (int i = 0; i < 64; ++i) {
            const double x = r.min.x + w * (i % 8);
            const double y = r.min.y + h * (i / 8);
            grid->getTileRanges()[i] = trv::tvRange(trv::tvPoint(x, y), trv::tvPoint(x + w, y + h));
            grid->getTileStates()[i] = 0;
        }
        grid->setTileCount(64);
    }
    return doc;
}

void BM_OpenCutDialog(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto doc = makeDocument(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "bench");
    for (auto _ : state) {
        auto* dialog = new trv::dialogs::dlg_cut(parent, wxID_ANY, "Cut", wxDefaultPosition, wxDefaultSize,
                                                 wxCAPTION | wxCLOSE_BOX, doc.get(), false);
        state.PauseTiming();
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    parent->Destroy();
    wxTheApp->ProcessIdle();
    state.counters["paths"] = static_cast<double>(state.range(0));
    trv::bench::reportPeakMemory(state);
}
BENCHMARK(BM_OpenCutDialog)
    ->ArgNames({"paths", "tiles"})
    ->ArgsProduct({{1000, 10000, 100000}, {1, 64}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
