// The object manager on designs of 1k and 10k paths in 32 colours:
// rebuilding the tree from the document; selecting 1,000 path items at once
// (as one range selection: the tree's selection goes into the document's
// selection bits once); and a colour dropped on another (the colours and
// paths regrouped, the tree rebuilt), which should be about ten times the
// time at 1k paths, not a hundred. The drop goes through the tree's drag
// events as the user makes it. Needs a display (xvfb-run); without one
// every case skips.
//
// Run: xvfb-run -a build/bench/object_manager_bench
#include "app/object_manager.h"
#include "bench/support/design_generator.h"
#include "bench/support/gui_app.h"
#include "bench/support/staged_home.h"
#include "document/trelvic.h"
#include "model/color.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/event.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A started document with the design, its paths filled in 32 colours in
// turn, and its object manager (no main frame) with the tree built.
struct Manager {
    std::unique_ptr<trv::cTrelvic> doc;
    trv::objectmgr* window = nullptr;

    explicit Manager(std::size_t paths)
    {
        trv::bench::prepareStagedHome("trv-objectmgr-bench", "<FirstTime>0</FirstTime><Language>English</Language>");
        doc = std::make_unique<trv::cTrelvic>();
        doc->setMessageSink([](const wxString&) {});
        if (!doc->init(false))
            std::fprintf(stderr, "object_manager_bench: the document did not start\n");
        doc->getImagePaths() = trv::bench::generateDesign(paths);
        std::size_t i = 0;
        for (trv::cPath& p : doc->getImagePaths()) {
            const auto n = static_cast<std::int64_t>(i++ % 32);
            p.setFill(trv::CMYK_color(n * 8, 255 - n * 8, n % 4 * 60, 0, true, false));
        }
        doc->createColorList();
        doc->updateActivePaths();
        doc->getCurrentLayer();
        doc->updateImageRange(true);
        window = new trv::objectmgr(nullptr, wxID_ANY, "Objects", wxDefaultPosition, wxSize(256, 128),
                                    wxCAPTION | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW, doc.get());
        window->rebuildTree();
    }
    ~Manager()
    {
        window->Destroy();
        wxTheApp->ProcessIdle();
    }
    // The path items under the colour items, in tree order.
    std::vector<wxTreeItemId> pathItems() const
    {
        wxTreeCtrl& tree = *window->getTree();
        std::vector<wxTreeItemId> items;
        wxTreeItemIdValue colours;
        for (wxTreeItemId c = tree.GetFirstChild(tree.GetRootItem(), colours); c.IsOk();
             c = tree.GetNextChild(tree.GetRootItem(), colours)) {
            wxTreeItemIdValue paths;
            for (wxTreeItemId p = tree.GetFirstChild(c, paths); p.IsOk(); p = tree.GetNextChild(c, paths))
                items.push_back(p);
        }
        return items;
    }
};

void BM_RebuildTree(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Manager m(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        m.window->rebuildTree();
    state.counters["colours"] = static_cast<double>(m.doc->getColorList().size());
}
BENCHMARK(BM_RebuildTree)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SelectThousandItems(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Manager m(static_cast<std::size_t>(state.range(0)));
    wxTreeCtrl& tree = *m.window->getTree();
    const std::vector<wxTreeItemId> items = m.pathItems();
    for (auto _ : state) {
        {
            wxEventBlocker quiet(&tree);
            for (std::size_t i = 0; i < 1000 && i < items.size(); ++i)
                tree.SelectItem(items[i], true);
        }
        m.window->syncSelection();
        state.PauseTiming();
        {
            wxEventBlocker quiet(&tree);
            tree.UnselectAll();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectThousandItems)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DropColour(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("needs a display");
        return;
    }
    Manager m(static_cast<std::size_t>(state.range(0)));
    wxTreeCtrl& tree = *m.window->getTree();
    for (auto _ : state) {
        // The first colour item picked and dragged (not measured), then
        // dropped on the last as the tree reports the drop: the colours
        // and paths regrouped, the tree built again.
        state.PauseTiming();
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = tree.GetFirstChild(tree.GetRootItem(), cookie);
        const wxTreeItemId last = tree.GetLastChild(tree.GetRootItem());
        {
            wxEventBlocker quiet(&tree);
            tree.UnselectAll();
            tree.SelectItem(first, true);
        }
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, &tree, first);
        tree.GetEventHandler()->ProcessEvent(begin);
        state.ResumeTiming();
        wxTreeEvent end(wxEVT_TREE_END_DRAG, &tree, last);
        tree.GetEventHandler()->ProcessEvent(end);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DropColour)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
