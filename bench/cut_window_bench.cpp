// The cut dialog's window and its colour table.
//
// - Moving a colour (up or down in the colour table): the colour order and
//   every path of the design regrouped in it, 20 colours over 10k and 100k
//   paths; target under 100 ms at 100k. Baseline beside it: the plain way
//   (each colour in turn takes the first unplaced path of its colour from
//   the front of the list to the end), quadratic, on 1k and 10k paths.
// - Filling the colour table: 256 colours over 100k paths, one row each
//   with its swatch, value and the attributes of the colour's first path;
//   the paths interleaved (path i in colour i mod 256) or grouped by colour
//   as a move leaves them, where a colour's first path lies deep in the list.
// - Building the whole window: the constructor to the end of the start-up
//   transfer on a small design (1k paths) in 20 or 256 colours, with the
//   Roland plug-in's page (the staged GR-640). The measuring pass the
//   transfer runs is timed again on its own (job_ms); the rest is the
//   window. Target under 200 ms.
//
// A move's paths and colours are restored before every run. Needs a display
// (xvfb-run); without one every case skips.
//
// Run: xvfb-run -a build/bench/cut_window_bench
#include "bench/support/design_generator.h"
#include "bench/support/gui_app.h"
#include "bench/support/staged_home.h"
#include "dlg/dlg_cut.h"
#include "document/trelvic.h"
#include "model/color.h"
#include "model/path.h"
#include "model/path_attribute.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The staged Roland GR-640 (its plug-in gives the cut dialog a page),
// writing a plot file.
void prepareSettings()
{
    trv::bench::prepareStagedHome(
        "trv-cutwindow-bench",
        "<FirstTime>0</FirstTime><Language>English</Language><UseMountingFrame>0</UseMountingFrame>"
        "<RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
        "<SegmSizeX>25000</SegmSizeX><SegmSizeY>610</SegmSizeY>"
        "<Manufacturer>Roland</Manufacturer><PlotterName>GR-640</PlotterName>"
        "<DeviceType>10</DeviceType><Rotate90>1</Rotate90><NumCopies>1</NumCopies>"
        "<SortPaths>1</SortPaths><SortXY>1</SortXY><EndPosition>1</EndPosition>");
}

// Colour k of n: a distinct value, every fourth one a contour colour.
trv::CMYK_color valueOf(int k)
{
    return trv::CMYK_color((k * 37) % 256, (k * 91 + 17) % 256, k, 0);
}
bool isContour(int k)
{
    return k % 4 == 3;
}

// The design of `paths` paths in `colours` colours: path i in colour i mod n
// (interleaved) or in colour i * n / paths (grouped); a contour colour's
// paths are stroked, the others filled; every second path has attributes.
// The document's colour list holds the n colours, all active.
struct Design {
    trv::tvList<trv::cPath> paths;
    trv::tvList<trv::_color> colors;
};

Design makeDesign(std::size_t paths, int colours, bool grouped)
{
    Design d;
    trv::bench::DesignOptions options;
    options.paths = paths;
    options.width = 600;
    options.height = 500;
    d.paths = trv::bench::generateDesign(options);
    std::size_t i = 0;
    for (trv::cPath& p : d.paths) {
        const int k = grouped ? static_cast<int>(i * colours / paths) : static_cast<int>(i % colours);
        p.setFill(isContour(k) ? trv::CMYK_color() : valueOf(k));
        p.setStroke(isContour(k) ? valueOf(k) : trv::CMYK_color());
        if (i % 2 == 0) {
            p.getAttributes().setForce(80 + k);
            p.getAttributes().setSpeed(20);
        }
        ++i;
    }
    for (int k = 0; k < colours; ++k) {
        trv::_color c;
        c.setID(trv::UInt256(1) << k);
        c.setCMYK(valueOf(k));
        c.setActive(true);
        c.setContour(isContour(k));
        d.colors.push_back(c);
    }
    return d;
}

std::unique_ptr<trv::cTrelvic> makeDocument()
{
    prepareSettings();
    auto doc = std::make_unique<trv::cTrelvic>();
    doc->setMessageSink([](const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); });
    if (!doc->init(false))
        std::fprintf(stderr, "cut_window_bench: the document did not start\n");
    return doc;
}

trv::dialogs::dlg_cut* openDialog(wxWindow* parent, trv::cTrelvic* doc)
{
    return new trv::dialogs::dlg_cut(parent, wxID_ANY, "Cut", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX,
                                     doc, false);
}

// A dialog opened on an empty design; the body then puts its design in.
template <typename Body>
void withDialog(benchmark::State& state, Body body)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto doc = makeDocument();
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* dialog = openDialog(parent, doc.get());
    body(*doc, *dialog);
    dialog->Destroy();
    parent->Destroy();
    wxTheApp->ProcessIdle();
}

// --- moving a colour ----------------------------------------------------------------

// The last colour moved before the first (the widest regrouping).
void BM_MoveColor(benchmark::State& state)
{
    withDialog(state, [&](trv::cTrelvic& doc, trv::dialogs::dlg_cut& dialog) {
        const Design design = makeDesign(static_cast<std::size_t>(state.range(0)), 20, false);
        for (auto _ : state) {
            state.PauseTiming();
            doc.getImagePaths() = design.paths;
            doc.getColorList() = design.colors;
            state.ResumeTiming();
            dialog.moveColor(trv::UInt256(1) << 19, trv::UInt256(1) << 0);
        }
        state.counters["paths"] = static_cast<double>(state.range(0));
    });
}
BENCHMARK(BM_MoveColor)->ArgNames({"paths"})->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The plain way, for comparison: colours in their new order, each taking
// the first unplaced path of its colour from the front to the end until
// none is left.
void plainMove(trv::tvList<trv::_color>& colors, trv::tvList<trv::cPath>& paths)
{
    colors.splice(colors.begin(), colors, std::prev(colors.end()));
    auto same = [](const trv::CMYK_color& a, const trv::CMYK_color& b) {
        return a.c == b.c && a.m == b.m && a.y == b.y;
    };
    for (trv::cPath& p : paths)
        p.setStatus(p.getStatus() & ~std::uint64_t(0x2));
    for (const trv::_color& c : colors) {
        for (;;) {
            auto it = std::find_if(paths.begin(), paths.end(), [&](const trv::cPath& p) {
                return !(p.getStatus() & 0x2) && ((p.getStroke().set && same(p.getStroke(), c.getCMYK())) ||
                                                  (p.getFill().set && same(p.getFill(), c.getCMYK())));
            });
            if (it == paths.end())
                break;
            it->setStatus(it->getStatus() | 0x2);
            paths.splice(paths.end(), paths, it);
        }
    }
    for (trv::cPath& p : paths)
        p.setStatus(p.getStatus() & ~std::uint64_t(0x2));
}

void BM_MoveColorPlain(benchmark::State& state)
{
    const Design design = makeDesign(static_cast<std::size_t>(state.range(0)), 20, false);
    for (auto _ : state) {
        state.PauseTiming();
        trv::tvList<trv::cPath> paths = design.paths;
        trv::tvList<trv::_color> colors = design.colors;
        state.ResumeTiming();
        plainMove(colors, paths);
    }
    state.counters["paths"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MoveColorPlain)->ArgNames({"paths"})->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// --- filling the colour table ---------------------------------------------------------

void BM_FillColorTable(benchmark::State& state)
{
    withDialog(state, [&](trv::cTrelvic& doc, trv::dialogs::dlg_cut& dialog) {
        const int colours = static_cast<int>(state.range(0));
        const Design design = makeDesign(static_cast<std::size_t>(state.range(1)), colours, state.range(2) != 0);
        doc.getImagePaths() = design.paths;
        doc.getColorList() = design.colors;
        for (auto _ : state)
            dialog.fillColorTable();
        state.counters["colours"] = colours;
    });
}
BENCHMARK(BM_FillColorTable)
    ->ArgNames({"colours", "paths", "grouped"})
    ->ArgsProduct({{256}, {100000}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// --- the whole window -------------------------------------------------------------------

void BM_BuildCutWindow(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    auto doc = makeDocument();
    const Design design = makeDesign(1000, static_cast<int>(state.range(0)), false);
    // The document makes its colours from the paths, as after an import;
    // opening the dialog changes neither.
    doc->getImagePaths() = design.paths;
    doc->finishImport(false);
    wxFrame* parent = new wxFrame(nullptr, wxID_ANY, "bench");
    double job = 0;
    double pages = 0;
    for (auto _ : state) {
        auto* dialog = openDialog(parent, doc.get());
        state.PauseTiming();
        const auto start = Clock::now();
        dialog->calculateJobLength(1);
        job += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (auto* notebook = dynamic_cast<wxNotebook*>(dialog->FindWindow(trv::dialogs::dlg_cut::ID_NOTEBOOK)))
            pages = static_cast<double>(notebook->GetPageCount());
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    parent->Destroy();
    wxTheApp->ProcessIdle();
    state.counters["job_ms"] = job / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["pages"] = pages;
    state.counters["colours"] = static_cast<double>(doc->getColorList().size());
}
BENCHMARK(BM_BuildCutWindow)->ArgNames({"colours"})->Arg(20)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
