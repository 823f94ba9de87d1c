// The centre cut against the headless cut tool: a 10,000-path design cut
// with the settings of a generic HP-GL cutter to the fake cutter on
// loopback TCP, once by the centre cut (its jog dialog confirmed at once,
// the jogged point the centre of the design, so that the job's origin is
// (0, 0) as the tool's is) and once by tests/tools' trv_cut_tool on the
// same design file and settings folder.
//
// Centre cut: from the moment the jog dialog is confirmed until the run
// returns (the job's port closed); it includes the run's fixed 500 ms
// pause between the jog's port and the job's. Target: no longer than the
// tool's figure plus that pause, within 10 %.
// Tool: from starting the program until it has ended (its port closed); it
// also opens the design file, which the centre cut finds open already.
//
// Needs a display (xvfb-run) for the jog dialog and the tool built beside
// the tests (build/tests/trv_cut_tool); without either the case skips.
#include "bench/support/design_generator.h"
#include "bench/support/gui_app.h"
#include "bench/support/peak_memory.h"
#include "bench/support/staged_home.h"
#include "dlg/centercut.h"
#include "dlg/dlg_jog.h"
#include "document/trelvic.h"
#include "tests/support/fake_cutter.h"

#include <benchmark/benchmark.h>

#include <wx/modalhook.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPaths = 10000;

using trv::bench::haveDisplay;

// The build folder: the benchmark lies in <build>/bench.
fs::path buildDir()
{
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// The per-user settings for the cutter at port (inside Config): the
// program's data folder holds them (the centre cut), and the tool's
// settings folder a copy.
std::string cutterConfig(std::uint16_t port)
{
    return "<FirstTime>0</FirstTime><Language>English</Language><UseMountingFrame>0</UseMountingFrame>"
           "<RollSizeX>25000</RollSizeX><RollSizeY>610</RollSizeY>"
           "<SegmSizeX>25000</SegmSizeX><SegmSizeY>610</SegmSizeY>"
           "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
           "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>"
           + std::to_string(port)
           + "</TcpPort><Rotate90>1</Rotate90><ShowFeedDialog>0</ShowFeedDialog>"
             "<WaitUntilFinished>0</WaitUntilFinished><SortPaths>1</SortPaths><SortXY>1</SortXY>";
}

struct Fixture {
    fs::path home;
    fs::path settings; // the tool's settings folder
    fs::path design;   // the design as a native document
    std::unique_ptr<trv::cTrelvic> doc;
};

// A fresh HOME with the staged tree, the design saved as a native document
// and opened again, as a user's design is.
Fixture& fixture()
{
    static Fixture f = [] {
        Fixture x;
        x.home = trv::bench::prepareStagedHome("trv-centercut-bench", cutterConfig(9));
        x.settings = x.home / "settings";
        fs::create_directories(x.settings);

        auto start = [] {
            auto doc = std::make_unique<trv::cTrelvic>();
            doc->setMessageSink([](const wxString& text) { std::fprintf(stderr, "%s\n", text.utf8_str().data()); });
            if (!doc->init(false))
                std::fprintf(stderr, "centercut_bench: the document did not start\n");
            return doc;
        };
        x.design = x.home / "design.tvpro2";
        {
            auto maker = start();
            maker->getImagePaths() = trv::bench::generateDesign(kPaths);
            maker->finishImport(false);
            if (!maker->writeDocument(wxString(x.design.string())))
                std::fprintf(stderr, "centercut_bench: cannot write the design\n");
        }
        x.doc = start();
        if (!x.doc->openFile(wxString(x.design.string()), false))
            std::fprintf(stderr, "centercut_bench: cannot open the design\n");
        return x;
    }();
    return f;
}

// Writes the settings for a cutter at port into both places.
void useCutterAt(const Fixture& f, std::uint16_t port)
{
    const std::string config =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>" + cutterConfig(port) + "</Config>\n";
    std::ofstream(f.home / ".Trelvic2" / "config.xml", std::ios::trunc) << config;
    std::ofstream(f.settings / "config.xml", std::ios::trunc) << config;
}

// Confirms the jog dialog at once, jogged to the given point, and notes
// when.
class ConfirmJog : public wxModalDialogHook {
public:
    ConfirmJog(double x, double y) : x(x), y(y) { Register(); }
    ~ConfirmJog() override { Unregister(); }
    Clock::time_point confirmed;
    int jogs = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* jog = dynamic_cast<trv::dialogs::dlg_jog*>(dialog);
        if (!jog)
            return wxID_CANCEL;
        ++jogs;
        jog->setPosition(x, y);
        confirmed = Clock::now();
        return 1;
    }
    void Exit(wxDialog*) override {}

private:
    double x, y;
};

void BM_CentreCut(benchmark::State& state)
{
    if (!haveDisplay()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    Fixture& f = fixture();
    const trv::tvPoint size = f.doc->getImageSize();
    std::size_t bytes = 0;
    for (auto _ : state) {
        trv::test::FakeTcpCutter cutter;
        useCutterAt(f, cutter.port());
        // Half the design from the origin: the job's origin is (0, 0), as
        // the tool's.
        ConfirmJog hook(size.x / 2.0, size.y / 2.0);
        {
            trv::centercut centre(f.doc.get());
            centre.run();
        }
        const auto done = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(done - hook.confirmed).count());
        if (hook.jogs != 1 || !cutter.waitForHostClose() || cutter.connections() != 2) {
            state.SkipWithError("the centre cut did not reach the cutter");
            break;
        }
        bytes = cutter.received().size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["pause_ms"] = trv::centercut::kPortPause;
    trv::bench::reportPeakMemory(state);
}

void BM_CutTool(benchmark::State& state)
{
    const fs::path tool = buildDir() / "tests" / "trv_cut_tool";
    if (!fs::exists(tool)) {
        state.SkipWithError("build/tests/trv_cut_tool is missing (built with the tests)");
        return;
    }
    Fixture& f = fixture();
    std::size_t bytes = 0;
    for (auto _ : state) {
        trv::test::FakeTcpCutter cutter;
        useCutterAt(f, cutter.port());
        const std::string target = "127.0.0.1:" + std::to_string(cutter.port());
        const auto started = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(tool.c_str(), tool.c_str(), "--tcp", target.c_str(), f.settings.c_str(), f.design.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        const bool ended = pid > 0 && ::waitpid(pid, &status, 0) == pid;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !cutter.waitForHostClose()) {
            state.SkipWithError("the cut tool failed");
            break;
        }
        bytes = cutter.received().size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_CutTool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CentreCut)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
