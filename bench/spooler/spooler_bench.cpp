// The spooler's core: saving the job lists of 5,000 jobs, a start-up with
// 5,000 archives in the queue folder (half of them listed "Done") and three
// devices, a raw cutter poll of a cutter that answers at once, and sending a
// job at several piece sizes to a cutter that takes every byte.
#include "spooler/spooler_core.h"

#include "bench/spooler/spooler_bench_support.h"
#include "device/job_archive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using trv::bench::DataFolder;
using trv::bench::SinkCutter;

void BM_SaveJobList5000(benchmark::State& state)
{
    DataFolder data(3, 9);
    spooler::cSpoolerCore core(nullptr, data.context(), {});
    core.start();
    core.loadDevices();
    core.reloadQueue();
    for (int i = 0; i < 5000; ++i) {
        spooler::job j;
        j.file = wxString::Format("%s/queue/%d.job", data.folder.string(), i);
        j.folder = i % 2 ? "completed" : "current";
        j.status = i % 2 ? "Done" : "send";
        j.created = 1700000000 + i;
        core.getDevices()[static_cast<size_t>(i % 3)]->appendJob(j);
    }
    for (auto _ : state)
        core.saveJobList();
}
BENCHMARK(BM_SaveJobList5000)->Unit(benchmark::kMillisecond);

void BM_StartUpWith5000Archives(benchmark::State& state)
{
    DataFolder data(3, 9);
    for (int i = 0; i < 5000; ++i)
        data.archive(i, "IN;PU0,0;PD100,100;");
    {
        // Half of them listed "Done".
        spooler::cSpoolerCore core(nullptr, data.context(), {});
        core.start();
        core.loadDevices();
        core.reloadQueue();
        int i = 0;
        for (spooler::device* dev : core.getDevices())
            for (const spooler::job& j : dev->getJobs())
                if (i++ % 2)
                    dev->updateJob(j.file, [](spooler::job& r) {
                        r.folder = "completed";
                        r.status = "Done";
                    });
        core.saveJobList();
    }
    for (auto _ : state) {
        spooler::cSpoolerCore core(nullptr, data.context(), {});
        core.start();
        core.loadDevices();
        core.reloadQueue();
        benchmark::DoNotOptimize(core.getDevices()[0]->getJobs().size());
    }
}
BENCHMARK(BM_StartUpWith5000Archives)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawPoll(benchmark::State& state)
{
    SinkCutter cutter;
    DataFolder data(1, cutter.port());
    auto* dev = new spooler::device(nullptr, "D0", data.context());
    for (auto _ : state)
        if (dev->pollDevice("OI;", "") != "ABC")
            state.SkipWithError("no answer");
    dev->stop();
}
BENCHMARK(BM_RawPoll)->Unit(benchmark::kMillisecond)->Iterations(10);

// Bytes per second of a 20 MB job at piece sizes 512, 2048 and 16384, the
// pause after each piece shortened to none.
void BM_SendJob(benchmark::State& state)
{
    SinkCutter cutter;
    DataFolder data(1, cutter.port());
    {
        std::ofstream(data.folder / "config.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><buffersize>" << state.range(0)
            << "</buffersize>\n<device name=\"D0\"><PortName>TCP/IP</PortName><DeviceType>6</DeviceType>"
               "<TcpIp>127.0.0.1</TcpIp><TcpPort>"
            << cutter.port() << "</TcpPort></device>\n</config>\n";
    }
    const std::string cut(20u << 20, 'x');
    spooler::deviceContext context = data.context(false);
    context.timing.passInterval = std::chrono::milliseconds(0);
    context.timing.afterStart = context.timing.afterRead = context.timing.beforeFinish = std::chrono::milliseconds(0);
    context.timing.perPiece = std::chrono::milliseconds(0);
    context.timing.idle = std::chrono::milliseconds(1);
    auto* dev = new spooler::device(nullptr, "D0", context);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const wxString file = data.archive(3 * n++, cut);
        state.ResumeTiming();
        dev->loadJobArchive(file);
        spooler::job j;
        while (!(dev->findJob(file, j) && j.status == "Done"))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cut.size()));
    dev->stop();
}
BENCHMARK(BM_SendJob)->Arg(512)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

namespace {

// The process's peak resident memory in KiB (VmHWM), and a reset of it.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// An archive of the main program's writer whose job.plt has `size` bytes,
// written through a file in pieces (never held whole).
wxString bigArchive(const DataFolder& data, uint64_t size)
{
    const fs::path plt = data.folder / "big.plt";
    {
        std::ofstream out(plt, std::ios::binary);
        const std::string piece(1u << 20, 'x');
        for (uint64_t done = 0; done < size; done += piece.size())
            out.write(piece.data(), static_cast<std::streamsize>(std::min<uint64_t>(piece.size(), size - done)));
    }
    trv::_jobDescription job;
    job.destination = "D0";
    job.name = "big";
    const wxString path = wxString::FromUTF8((data.folder / "queue" / "big.job").string().c_str());
    wxString error;
    trv::cJobArchive::write(path, job, {}, wxString::FromUTF8(plt.string().c_str()), trv::cJobIdCipher(), error);
    fs::remove(plt);
    return path;
}

// The spooler's check of an archive with 100 MB of cut data: read (job.xml
// and the recorded size of job.plt) and the id check; the cut data is never
// read.
void BM_CheckArchive100MB(benchmark::State& state)
{
    DataFolder data(1, 9);
    const wxString path = bigArchive(data, 100u << 20);
    const trv::cJobIdCipher cipher;
    for (auto _ : state) {
        trv::cJobArchive::Content content;
        wxString error;
        if (!trv::cJobArchive::read(path, content, error) ||
            trv::cJobArchive::check(content, "D0", cipher) != trv::cJobArchive::Check::accepted)
            state.SkipWithError("the archive was not accepted");
    }
}
BENCHMARK(BM_CheckArchive100MB)->Unit(benchmark::kMillisecond);

// A 200 MB job sent to a cutter that takes every byte (buffersize 16384, no
// pauses): the peak memory while it is sent, over the peak before it.
void BM_Send200MBPeakMemory(benchmark::State& state)
{
    SinkCutter cutter;
    DataFolder data(1, cutter.port(), 16384);
    const wxString path = bigArchive(data, 200u << 20);
    spooler::deviceContext context = data.context(false);
    context.timing.passInterval = context.timing.afterStart = context.timing.afterRead =
        context.timing.beforeFinish = context.timing.perPiece = std::chrono::milliseconds(0);
    context.timing.idle = std::chrono::milliseconds(1);
    auto* dev = new spooler::device(nullptr, "D0", context);
    double grown = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = peakKiB();
        dev->loadJobArchive(path);
        spooler::job j;
        while (!(dev->findJob(path, j) && j.status == "Done"))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        grown = std::max(grown, static_cast<double>(peakKiB() - before) / 1024.0);
        dev->removeJob(path);
    }
    dev->stop();
    if (cutter.received() < (200u << 20))
        state.SkipWithError("the cutter did not get the job");
    state.counters["peak_growth_MiB"] = grown;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (200 << 20));
}
BENCHMARK(BM_Send200MBPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
