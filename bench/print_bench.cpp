// The printed pages of a large design: page 1 (the job sheet with the whole
// design drawn under its table) and page 2 (a tile page: three tiles' cut
// lines, their captions and the map) of a 10k-path design on an 8 x 8 grid
// of 64 tiles, each page drawn into the toolkit's PostScript printer DC
// (A4, written to /dev/null) as the print loop draws it, for printers of
// 300, 600 and 1200 dpi. The PostScript DC lays its pages out at its own
// fixed resolution; the printer's resolution reaches the printout as the
// printing framework hands it over (the printer's pixels per inch and the
// page in printer pixels), which is what decides the printout's scale and
// picture sizes. The peak memory counter is the process's: run one case
// per process (--benchmark_filter) to see a case's own, and compare it with
// the peak before the first page.
//
// The document starts with its main frame (the sheet draws the design
// through the work area), the staged generic HP-GL cutter. Needs a display
// (xvfb-run); without one every case skips.
//
// Run: xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/print_bench
#include "app/gui.h"
#include "bench/support/design_generator.h"
#include "bench/support/frame_document.h"
#include "bench/support/gui_app.h"
#include "bench/support/peak_memory.h"
#include "document/trelvic.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "workarea/printout.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/dcps.h>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

// The design is 1200 x 600 mm; tiles of 150 x 75 mm make the 8 x 8 grid.
constexpr std::size_t kPaths = 10000;

struct Printing : trv::bench::FrameDocument {
    Printing()
        : FrameDocument("trv-print-bench",
                        "<FirstTime>0</FirstTime><Language>English</Language><UseMountingFrame>0</UseMountingFrame>"
                        "<MetricsType>0</MetricsType><RollSizeX>25000</RollSizeX><RollSizeY>1300</RollSizeY>"
                        "<SegmSizeX>150</SegmSizeX><SegmSizeY>75</SegmSizeY><TileOverlapX>0</TileOverlapX>"
                        "<TileOverlapY>0</TileOverlapY><MaxWeedFrameDistance>0</MaxWeedFrameDistance>"
                        "<WeedFrame>0</WeedFrame><Manufacturer>Generic HP-GL</Manufacturer>"
                        "<PlotterName>HP-GL cutter 610 mm</PlotterName><DeviceType>10</DeviceType>"
                        "<Rotate90>0</Rotate90>",
                        [] { return trv::bench::generateDesign(kPaths); })
    {
        if (ok())
            doc->getJobInfo().customerName = "Corner Bakery";
    }
    long tiles() const { return doc->getCurrentLayer()->getTiles()->getTileCount(); }
};

// Page `page` drawn again and again into an A4 PostScript document, for a
// printer of state.range(0) dpi.
void printPage(benchmark::State& state, int page)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Printing printing;
    if (!printing.ok()) {
        state.SkipWithError("no frame");
        return;
    }
    const int dpi = static_cast<int>(state.range(0));
    wxPrintData data;
    data.SetPaperId(wxPAPER_A4);
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename("/dev/null");
    wxPostScriptDC dc(data);
    if (!dc.IsOk() || !dc.StartDoc("print_bench")) {
        state.SkipWithError("no PostScript DC");
        return;
    }
    trv::tvPrintout printout("Job", printing.doc.get());
    printout.setTrelvicClass(printing.doc.get());
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(dpi, dpi);
    // A4 in the printer's pixels.
    const int width = static_cast<int>(210.0 / 25.4 * dpi + 0.5);
    const int height = static_cast<int>(297.0 / 25.4 * dpi + 0.5);
    printout.SetPageSizePixels(width, height);
    printout.SetPaperRectPixels(wxRect(0, 0, width, height));
    printout.SetPageSizeMM(210, 297);
    printout.SetDC(&dc);
    printout.OnPreparePrinting();
    printout.OnBeginPrinting();
    if (printout.getPageCount() < page) {
        state.SkipWithError("the design has too few tiles");
        return;
    }
    // The peak before the first page: the design, the frame and the job.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        dc.StartPage();
        if (!printout.OnPrintPage(page))
            state.SkipWithError("the page was not drawn");
        dc.EndPage();
    }
    dc.EndDoc();
    state.counters["tiles"] = static_cast<double>(printing.tiles());
    state.counters["pages"] = printout.getPageCount();
    state.counters["peak_before_pages_MiB"] = static_cast<double>(before.ru_maxrss) / 1024.0;
    trv::bench::reportPeakMemory(state);
}

void BM_JobSheet(benchmark::State& state)
{
    printPage(state, 1);
}
BENCHMARK(BM_JobSheet)->ArgName("dpi")->Arg(300)->Arg(600)->Arg(1200)->MeasureProcessCPUTime()->UseRealTime()->Unit(
    benchmark::kMillisecond);

void BM_TilePage(benchmark::State& state)
{
    printPage(state, 2);
}
BENCHMARK(BM_TilePage)->ArgName("dpi")->Arg(300)->Arg(600)->Arg(1200)->MeasureProcessCPUTime()->UseRealTime()->Unit(
    benchmark::kMillisecond);

} // namespace
