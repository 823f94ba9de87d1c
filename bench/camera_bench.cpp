// The camera's hot paths: the blob detector on camera-sized pictures, the frame
// stream's scan and decode, a long stream run for memory, the age of the
// pictures a ten-frames-a-second camera hands out, the mark detector's
// frame processing and code reading, the camera panel's paint of a
// 640 x 480 result, the camera contour cut's mark model (setup) of designs of
// 1k to 100k paths; and, run once, an accuracy table of the mark search on
// drawn sheets (detection rate, wrong marks, centre error).
//
// The panel and the contour cut dialog are windows: those cases need a
// display (xvfb-run) and skip without one. Targets: the paint under 30 ms,
// setup of 100,000 paths under 1 s, asking for a picture under 100 ms and a
// picture handed out under 0.5 s old.
//
// Fixed seeds; every timed run gets a fresh picture. Run one case per process
// (--benchmark_filter) to read its own peak memory.
#include "bench/support/design_generator.h"
#include "bench/support/gui_app.h"
#include "bench/support/peak_memory.h"
#include "bench/support/staged_home.h"
#include "camera/better_blob_detector.h"
#include "camera/camera_capture.h"
#include "camera/symbol_detector.h"
#include "dlg/camera_panel.h"
#include "dlg/dlg_zolp_vulcan.h"
#include "document/trelvic.h"
#include "tests/support/camera_fake_stream.h"
#include "tests/support/camera_sheet.h"
#include "tests/support/fake_cutter.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using trv::bench::reportPeakMemory;
using trv::test::CameraLook;
using trv::test::CameraSheet;
using trv::test::FakeNetworkCamera;

enum Scene { clean = 0, noisy = 1, page = 2 };

// A grey camera picture with one mark near the centre (seeded by run); mark
// receives the mark's centre in the picture (px).
cv::Mat scene(cv::Size size, Scene kind, unsigned run, cv::Point2d* mark = nullptr)
{
    cv::RNG rng(1000 + run);
    CameraSheet sheet;
    const cv::Point2d markMm(rng.uniform(-3.0, 3.0), rng.uniform(-3.0, 3.0));
    sheet.addMark(markMm, 5);
    if (kind == page) {
        // Six lines of text above the mark and six below, and two lines.
        for (int i = 0; i < 12; ++i)
            sheet.addText({-60.0, (i < 6 ? -44.0 : -20.0) + i * 6}, "Opening hours Mon-Fri 9-18, Sat 10-14", 3);
        sheet.addLine({-60, 30}, {60, 28}, 0.5);
        sheet.addLine({-30, -40}, {-28, 40}, 0.5);
    }
    CameraLook look;
    look.noiseSigma = kind == noisy ? 10 : 0;
    look.seed = run + 1;
    look.supersample = 2;
    cv::Mat bgr = sheet.view({0, 0}, size, 6, look), grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    if (mark)
        *mark = CameraSheet::toPicture(markMm, {0, 0}, size, 6);
    return grey;
}

// found_share: the runs whose key points include the mark (within 2 px).
void BM_Detect(benchmark::State& state)
{
    const cv::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto kind = static_cast<Scene>(state.range(2));
    cv::BetterBlobDetector::Params p;
    p.maxArea = 1e5f;
    auto detector = cv::BetterBlobDetector::create(p);
    std::vector<cv::KeyPoint> points;
    unsigned run = 0;
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cv::Point2d mark;
        const cv::Mat picture = scene(size, kind, run++, &mark);
        state.ResumeTiming();
        detector->detect(picture, points);
        benchmark::DoNotOptimize(points.data());
        found += std::any_of(points.begin(), points.end(),
                             [&](const cv::KeyPoint& k) { return cv::norm(cv::Point2d(k.pt) - mark) < 2; });
    }
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    reportPeakMemory(state);
}
BENCHMARK(BM_Detect)
    ->ArgsProduct({{640}, {480}, {clean, noisy, page}})
    ->ArgsProduct({{1280}, {720}, {clean, noisy, page}})
    ->Unit(benchmark::kMillisecond);

// A stream frame of about 40 KB: a 640 × 480 noisy picture at the quality that gives it.
std::string frameOf40k(unsigned run)
{
    cv::Mat picture(480, 640, CV_8UC3);
    cv::RNG(run).fill(picture, cv::RNG::NORMAL, 160, 12);
    std::string best;
    for (int q = 95; q >= 10; q -= 5) {
        best = FakeNetworkCamera::frame(picture, q);
        if (best.size() <= 41000)
            break;
    }
    return best;
}

void BM_ScanAndDecode(benchmark::State& state)
{
    psd::CameraCapture source;
    unsigned run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string bytes = frameOf40k(run++ % 8);
        state.ResumeTiming();
        benchmark::DoNotOptimize(source.scanStreamBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }
    state.counters["frame_bytes"] = static_cast<double>(frameOf40k(0).size());
    reportPeakMemory(state);
}
BENCHMARK(BM_ScanAndDecode)->Unit(benchmark::kMillisecond);

// 10,000 stream frames sent as fast as the camera can: memory stays flat.
void BM_StreamTenThousandFrames(benchmark::State& state)
{
    const cv::Mat picture = cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(180));
    for (auto _ : state) {
        FakeNetworkCamera camera([&](int) { return picture; }, 80);
        psd::CameraCapture source;
        source.open(0, camera.address());
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        int fresh = 0;
        while (camera.framesSent() < 10000) {
            source.getFrame();
            fresh += source.isNewFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        state.counters["new_frames"] = fresh;
        state.counters["peak_growth_KiB"] = static_cast<double>(after.ru_maxrss - before.ru_maxrss);
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_StreamTenThousandFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// A camera of ten frames a second, each a noisy picture of the given size
// (about 30 KB at 640 x 480, a few hundred KB at 1920 x 1080), asked for a
// picture every 30 ms for ten seconds as the window does: how long the
// longest ask took (target: under 100 ms) and how old the pictures handed
// out were when they were handed out (target: under 0.5 s).
void BM_StreamFrameAge(benchmark::State& state)
{
    const cv::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<cv::Mat> pictures;
    for (unsigned i = 0; i < 4; ++i) {
        cv::Mat m(size, CV_8UC3);
        cv::RNG(i).fill(m, cv::RNG::NORMAL, 160, 12);
        pictures.push_back(m);
    }
    for (auto _ : state) {
        FakeNetworkCamera camera([&](int i) { return pictures[static_cast<size_t>(i) % pictures.size()]; }, 80);
        camera.setFramesPerSecond(10);
        psd::CameraCapture source;
        source.open(0, camera.address());
        double longestAskMs = 0, oldestMs = 0, ageSumMs = 0;
        int handedOut = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            const auto asked = std::chrono::steady_clock::now();
            source.getFrame();
            const auto answered = std::chrono::steady_clock::now();
            longestAskMs = std::max(longestAskMs, std::chrono::duration<double, std::milli>(answered - asked).count());
            if (source.isNewFrame()) {
                const double age = std::chrono::duration<double, std::milli>(answered - source.frameTime()).count();
                oldestMs = std::max(oldestMs, age);
                ageSumMs += age;
                ++handedOut;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        state.counters["longest_ask_ms"] = longestAskMs;
        state.counters["oldest_picture_ms"] = oldestMs;
        state.counters["mean_age_ms"] = handedOut ? ageSumMs / handedOut : 0;
        state.counters["pictures"] = handedOut;
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_StreamFrameAge)->Args({640, 480})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);

// The mark detector on a live stream of one picture (the stream read of an
// already waiting frame is included).
void BM_ProcessFrame(benchmark::State& state)
{
    const cv::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const bool withMark = state.range(2) != 0;
    CameraSheet sheet;
    if (withMark)
        sheet.addMark({1, -1}, 5);
    sheet.addText({-40, -20}, "Shop front", 3);
    CameraLook look;
    look.supersample = 2;
    look.noiseSigma = 3;
    const cv::Mat picture = sheet.view({0, 0}, size, 6, look);
    FakeNetworkCamera camera([&](int) { return picture; }, 85);
    psd::SymbolDetector detector;
    detector.openCamera(0, camera.address());
    detector.setContrast(0.64);
    detector.setBrightness(1);
    detector.setMinRadius(20);
    detector.setMaxRadius(200);
    detector.enableDetection(true);
    int found = 0;
    for (auto _ : state) {
        detector.processFrame();
        found += detector.isSymbolDetected();
    }
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    reportPeakMemory(state);
}
BENCHMARK(BM_ProcessFrame)
    ->Args({640, 480, 1})
    ->Args({640, 480, 0})
    ->Args({1280, 720, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ScanBarcode(benchmark::State& state)
{
    CameraSheet sheet;
    sheet.addQrCode({0, 0}, 25, "sign42");
    const cv::Mat picture = sheet.view({0, 0}, {640, 480}, 8);
    FakeNetworkCamera camera([&](int) { return picture; }, 90);
    psd::SymbolDetector detector;
    detector.openCamera(0, camera.address());
    detector.processFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.scanBarcode());
    reportPeakMemory(state);
}
BENCHMARK(BM_ScanBarcode)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- windows

// The peers the windows talk to, made once: a cutter on loopback TCP and a
// network camera showing a mark and some text; the staged HOME names both.
struct Peers {
    trv::test::FakeTcpCutter cutter;
    FakeNetworkCamera camera;
    cv::Mat picture;
    Peers()
    {
        CameraSheet sheet;
        sheet.addMark({1, -1}, 5);
        sheet.addText({-40, -20}, "Shop front", 3);
        CameraLook look;
        look.supersample = 2;
        look.noiseSigma = 3;
        picture = sheet.view({0, 0}, {640, 480}, 6, look);
        camera.setPictureMaker([this](int) { return picture; });
        trv::bench::prepareStagedHome(
            "trv-camera-bench",
            "<FirstTime>0</FirstTime><Language>English</Language>"
            "<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
            "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>"
                + std::to_string(cutter.port()) + "</TcpPort><ZOLP_StreamCamera>" + camera.address()
                + "</ZOLP_StreamCamera><ZOLP_Contrast>64</ZOLP_Contrast><ZOLP_Brightness>100</ZOLP_Brightness>"
                  "<ZOLP_UseSheet>1</ZOLP_UseSheet>");
    }
};

Peers& peers()
{
    static Peers p;
    return p;
}

// Every message box and question is answered with OK at once.
class AnswerOk : public wxModalDialogHook {
public:
    AnswerOk() { Register(); }
    ~AnswerOk() override { Unregister(); }

protected:
    int Enter(wxDialog*) override { return wxID_OK; }
    void Exit(wxDialog*) override {}
};

// The panel's paint of a 640 x 480 result: the frame processed (a frame
// waiting in the stream is read, as the live view reads it) and the picture
// with its pictograms drawn, the keyboard and seconds pictograms on.
void BM_PanelRender(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    Peers& p = peers();
    wxImage::AddHandler(new wxPNGHandler);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "camera", wxPoint(0, 0), wxSize(800, 600));
    auto* panel = new trv::CameraPanel(frame);
    panel->openCamera(0, wxString::FromUTF8(p.camera.address()));
    psd::SymbolDetector* detector = panel->getDetector();
    detector->setContrast(0.64);
    detector->setBrightness(1);
    detector->setMinRadius(20);
    detector->setMaxRadius(200);
    detector->setSymbolRadius(2.5);
    detector->enableDetection(true);
    panel->setKeyboardJogging(true);
    panel->showMagnifierIcon(true);
    wxBitmap target(640, 480);
    wxMemoryDC dc(target);
    // The stream's first picture (the connection's set-up) is not timed.
    wxSize shown;
    for (int i = 0; i < 500 && shown != wxSize(640, 480); ++i) {
        shown = panel->render(dc);
        wxMilliSleep(10);
    }
    if (shown != wxSize(640, 480))
        state.SkipWithError("the picture was not drawn at 640 x 480");
    for (auto _ : state)
        shown = panel->render(dc);
    dc.SelectObject(wxNullBitmap);
    state.counters["found"] = detector->isSymbolDetected();
    frame->Destroy();
    wxTheApp->ProcessIdle(); // the panel and its stream go
    reportPeakMemory(state);
}
BENCHMARK(BM_PanelRender)->Unit(benchmark::kMillisecond);

// A round printed mark of diameter d (a polygon of 36 corners) with its
// lower left at (x, y), as the camera contour cut's marks are.
void addRoundMark(trv::tvList<trv::cPath>& paths, double x, double y, double d)
{
    paths.emplace_back();
    trv::cPath& m = paths.back();
    const double r = d / 2;
    for (int i = 0; i <= 36; ++i) {
        const double a = (i % 36) * CV_PI / 18;
        const double px = x + r + r * std::cos(a), py = y + r + r * std::sin(a);
        if (i == 0)
            m.moveTo(px, py);
        else
            m.lineTo(px, py);
    }
    m.setFill(trv::CMYK_color(0, 0, 0, 255, true, false));
}

// The camera contour cut's mark model of a design of state.range(0) paths
// inside round 5 mm marks at the corners of its sheet: counting the marks in the
// strips, the columns, and the strips taken out of the cut (the dialog
// open on the fake cutter and camera). Each Start runs it once.
void BM_CameraSetup(benchmark::State& state)
{
    if (!trv::bench::haveDisplay()) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    peers(); // the fake cutter and camera the staged home names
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
    const double w = options.width, h = options.height, s = 5.0;
    for (double y : {-10.0, h + 10 - s})
        for (double x : {-10.0, w + 10 - s})
            addRoundMark(list, x, y, s);
    doc->createColorList();
    doc->updateActivePaths();
    doc->getCurrentLayer();
    doc->updateImageRange(true);

    AnswerOk answers;
    trv::dialogs::dlg_zolp_vulcan::setCameraProbe([](int) { return false; });
    {
        trv::dialogs::dlg_zolp_vulcan dialog(nullptr, wxID_ANY, "Z", wxDefaultPosition, wxDefaultSize,
                                             wxCAPTION | wxCLOSE_BOX, doc.get());
        if (dialog.isCancelled()) {
            state.SkipWithError("the cutter did not answer");
        } else {
            wxLogNull quiet; // the range line of every Start
            bool ok = true;
            for (auto _ : state)
                ok = dialog.setup() && ok;
            if (!ok || dialog.getCutColumns().size() != 1 || dialog.getMarkedPaths().size() != 4)
                state.SkipWithError("the marks were not found");
        }
        dialog.setLiveView(false);
    }
    trv::dialogs::dlg_zolp_vulcan::setCameraProbe({});
    wxTheApp->ProcessIdle();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    reportPeakMemory(state);
    doc->shutdown();
}
BENCHMARK(BM_CameraSetup)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- accuracy

struct Condition {
    const char* name;
    int paperLow, paperHigh;
    double noise, blur;
    int quality;
    bool light;
    double ellipse;
};

// Runs the mark search on 200 drawn frames per condition with the dialog's
// default sliders and prints one line per condition.
void BM_AccuracyTable(benchmark::State& state)
{
    const Condition conditions[] = {
        {"clean paper 200-250", 200, 250, 0, 0, 0, false, 1},
        {"paper 150-199", 150, 199, 0, 0, 0, false, 1},
        {"noise sigma 10", 200, 250, 10, 0, 0, false, 1},
        {"noise sigma 20", 200, 250, 20, 0, 0, false, 1},
        {"blur sigma 1.5", 200, 250, 2, 1.5, 0, false, 1},
        {"jpeg 50", 200, 250, 2, 0, 50, false, 1},
        {"jpeg 95", 200, 250, 2, 0, 95, false, 1},
        {"light mark on dark", 200, 250, 2, 0, 0, true, 1},
        {"ellipse 0.9 (tilted)", 200, 250, 2, 0, 0, false, 0.9},
    };
    const double pxPerMm = 8;
    for (auto _ : state) {
        std::printf("\n%-24s %8s %8s %8s %8s %8s %10s\n", "condition", "found", "wrong", "mean px", "p95 px", "max px",
                    "max mm");
        for (const Condition& c : conditions) {
            cv::RNG rng(4242);
            int found = 0, wrong = 0, total = 200;
            std::vector<double> errors;
            std::vector<cv::Mat> frames;
            std::vector<cv::Point2d> truth;
            std::vector<double> radiiMm;
            for (int i = 0; i < total; ++i) {
                const double radiusMm = rng.uniform(20.0, 120.0) / pxPerMm;
                const double angle = rng.uniform(0.0, 2 * CV_PI);
                const cv::Point2d dir(std::cos(angle), std::sin(angle));
                const cv::Point2d mark = dir * rng.uniform(0.0, radiusMm / 2);
                CameraSheet sheet;
                if (c.light)
                    sheet.addDarkSquare({0, 0}, 120);
                sheet.addMark(mark, radiusMm, c.light);
                sheet.addMark(mark + dir * 3 * radiusMm, radiusMm, c.light);
                if (!c.light)
                    sheet.addText({-38, -26}, "Shop front 42", 2.5);
                CameraLook look;
                look.paper = rng.uniform(c.paperLow, c.paperHigh + 1);
                look.noiseSigma = c.noise;
                look.blurSigma = c.blur;
                look.jpegQuality = c.quality;
                look.ellipse = c.ellipse;
                look.supersample = 2;
                look.seed = static_cast<unsigned>(i + 1);
                frames.push_back(sheet.view({0, 0}, {640, 480}, pxPerMm, look));
                truth.push_back(CameraSheet::toPicture(mark, {0, 0}, {640, 480}, pxPerMm));
                radiiMm.push_back(radiusMm);
            }
            FakeNetworkCamera camera;
            std::atomic<int> served{0};
            camera.setPictureMaker([&](int) { return frames[static_cast<size_t>(served.load())]; });
            for (int i = 0; i < total; ++i) {
                // One picture at a time: a fresh source per frame keeps the
                // stream from serving a picture twice.
                served = i;
                psd::SymbolDetector d;
                d.openCamera(0, camera.address());
                d.setContrast(0.64);
                d.setBrightness(1);
                d.setThreshold(127);
                d.setMinRadius(15);
                d.setMaxRadius(200);
                d.enableDetection(true);
                d.setSymbolRadius(radiiMm[static_cast<size_t>(i)]);
                d.processFrame();
                if (!d.isSymbolDetected())
                    continue;
                const double e = std::hypot(d.getMarkX() - truth[static_cast<size_t>(i)].x, d.getMarkY() - truth[static_cast<size_t>(i)].y);
                if (e > d.getMarkRadius()) {
                    ++wrong;
                    continue;
                }
                ++found;
                errors.push_back(e);
            }
            std::sort(errors.begin(), errors.end());
            double mean = 0;
            for (double e : errors)
                mean += e;
            mean = errors.empty() ? 0 : mean / static_cast<double>(errors.size());
            const double p95 = errors.empty() ? 0 : errors[errors.size() * 95 / 100 == errors.size() ? errors.size() - 1 : errors.size() * 95 / 100];
            const double maxE = errors.empty() ? 0 : errors.back();
            std::printf("%-24s %7.1f%% %7.1f%% %8.2f %8.2f %8.2f %10.3f\n", c.name, 100.0 * found / total,
                        100.0 * wrong / total, mean, p95, maxE, maxE / pxPerMm);
        }
    }
}
BENCHMARK(BM_AccuracyTable)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
