// The spooler's core: saving the job lists of 5,000 jobs, a start-up with
// 5,000 archives in the queue folder (half of them listed "Done") and three
// devices, a raw cutter poll of a cutter that answers at once, and sending a
// job at several piece sizes to a cutter that takes every byte.
#include "spooler/spooler_core.h"

#include "bench/spooler/spooler_bench_support.h"
#include "device/job_archive.h"
#include "device/spooler_protocol.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using trv::bench::DataFolder;
using trv::bench::SinkCutter;
using Clock = std::chrono::steady_clock;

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

namespace {

// A loopback client connection to the job server; -1 when it cannot connect.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends bytes, ends the stream and waits for the server's end; true when it
// ended in order. Reply: what the server sent.
bool talk(int port, const std::string& bytes, std::string* reply = nullptr)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return false;
    bool ok = trv::platform::sendAll(fd, bytes.data(), bytes.size(), 10000);
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    long n;
    while ((n = trv::platform::receiveSome(fd, buffer, sizeof buffer, 10000)) > 0)
        if (reply)
            reply->append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return ok && n == 0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// The job server under load, its main thread run here as the window's loop
// runs it: three devices on loopback cutters, ten clients uploading archives
// of 1 KB to 1 MB without a pause, an MREQ every 100 ms and a 100 ms timer.
// Counters: MREQ answer time (99th percentile), the timer's worst lateness,
// and the time from a client's end of an upload to its job in joblist.xml
// (99th percentile and worst).
void BM_JobServerUnderLoad(benchmark::State& state)
{
    std::vector<std::unique_ptr<SinkCutter>> cutters;
    for (int i = 0; i < 3; ++i)
        cutters.push_back(std::make_unique<SinkCutter>());
    DataFolder data(0, 9);
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><buffersize>65536</buffersize>"
                          "<listenport>0</listenport><listenaddress>127.0.0.1</listenaddress>\n";
        for (int i = 0; i < 3; ++i)
            xml += "<device name=\"D" + std::to_string(i) + "\"><PortName>TCP/IP</PortName><DeviceType>6</DeviceType>"
                   "<TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(cutters[i]->port()) + "</TcpPort></device>\n";
        std::ofstream(data.folder / "config.xml") << xml << "</config>\n";
    }
    constexpr int uploads = 120;
    std::vector<std::string> archives;
    std::mt19937 random(48);
    for (int i = 0; i < uploads; ++i) {
        std::string cut(1024 + random() % (1u << 20), 'c');
        const wxString path = data.archive(i, cut);
        std::ifstream in(path.utf8_string(), std::ios::binary);
        archives.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fs::remove(path.utf8_string());
    }
    spooler::deviceContext context = data.context(false);
    context.timing.passInterval = context.timing.afterStart = context.timing.afterRead =
        context.timing.beforeFinish = context.timing.perPiece = std::chrono::milliseconds(0);
    context.timing.idle = std::chrono::milliseconds(1);

    std::vector<double> mreq, listed;
    double timerLate = 0, workMax = 0;
    std::atomic<int> failed{0};
    for (auto _ : state) {
        std::mutex mutex;
        std::deque<std::function<void()>> work;
        spooler::cSpoolerCore core(nullptr, context, {});
        core.enableServer([&](std::function<void()> w) {
            std::lock_guard lock(mutex);
            work.push_back(std::move(w));
        });
        core.start();
        core.loadDevices();
        core.reloadQueue();
        const int port = core.getServer()->getPort();
        std::atomic<int> next{0}, done{0};
        std::vector<Clock::time_point> ended(uploads);
        std::vector<std::thread> clients;
        for (int t = 0; t < 10; ++t)
            clients.emplace_back([&] {
                for (int i; (i = next++) < uploads; ++done) {
                    if (talk(port, archives[static_cast<size_t>(i)]))
                        ended[static_cast<size_t>(i)] = Clock::now();
                    else
                        ++failed;
                }
            });
        std::atomic<bool> running{true};
        std::thread lists([&] {
            while (running) {
                const auto start = Clock::now();
                std::string reply;
                talk(port, trv::cSpoolerProtocol::listRequest(), &reply);
                mreq.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                // Not under the work queue's lock: the main thread and the
                // server's threads would wait for the pause.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        // The main thread: posted work, then the job list's names of new jobs
        // (looked at on every pass, not only after a piece of work: the list
        // may reach the disk between two).
        std::set<wxString> seen;
        std::tuple<fs::file_time_type, uintmax_t> listWritten;
        auto due = Clock::now() + std::chrono::milliseconds(100);
        // The timer runs between two pieces of work, as the window's loop
        // runs its timers between events.
        const auto tick = [&] {
            if (Clock::now() >= due) {
                timerLate = std::max(timerLate, std::chrono::duration<double, std::milli>(Clock::now() - due).count());
                due = Clock::now() + std::chrono::milliseconds(100);
            }
        };
        auto reread = Clock::now();
        const auto limit = Clock::now() + std::chrono::minutes(2);
        while ((done < uploads || seen.size() < static_cast<size_t>(uploads)) && Clock::now() < limit) {
            std::deque<std::function<void()>> now;
            {
                std::lock_guard lock(mutex);
                now.swap(work);
            }
            for (auto& w : now) {
                const auto start = Clock::now();
                w();
                workMax = std::max(workMax, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                tick();
            }
            tick();
            // Jobs named in joblist.xml since it was last looked at (read
            // again now and then too: two saves within one tick of the file
            // clock may leave time and size alike).
            const auto at = Clock::now();
            std::error_code ec, sizeError;
            const auto written = std::make_tuple(fs::last_write_time(data.folder / "joblist.xml", ec),
                                                 fs::file_size(data.folder / "joblist.xml", sizeError));
            if (!ec && !sizeError && (written != listWritten || at - reread > std::chrono::milliseconds(50))) {
                listWritten = written;
                reread = at;
                std::ifstream in(data.folder / "joblist.xml", std::ios::binary);
                const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                for (spooler::device* dev : core.getDevices())
                    dev->visitJobs([&](const spooler::job& j) {
                        if (list.find(j.file.utf8_string()) != std::string::npos && seen.insert(j.name).second) {
                            const long i = std::strtol(j.name.utf8_string().c_str() + 4, nullptr, 10);
                            if (ended[static_cast<size_t>(i)] != Clock::time_point())
                                listed.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(
                                                                   at - ended[static_cast<size_t>(i)]).count()));
                        }
                    });
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        running = false;
        lists.join();
        for (std::thread& c : clients)
            c.join();
        core.stopDevices();
        fs::remove_all(data.folder / "queue");
        fs::create_directories(data.folder / "queue");
    }
    if (failed)
        state.SkipWithError("an upload failed");
    state.counters["mreq_p99_ms"] = percentile(mreq, 0.99);
    state.counters["main_work_max_ms"] = workMax;
    state.counters["timer_late_max_ms"] = timerLate;
    state.counters["close_to_listed_p99_ms"] = percentile(listed, 0.99);
    state.counters["close_to_listed_max_ms"] = listed.empty() ? 0 : *std::max_element(listed.begin(), listed.end());
}
BENCHMARK(BM_JobServerUnderLoad)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
