// The spooler's core: saving the job lists of 5,000 jobs, a start-up with
// 5,000 archives in the queue folder (half of them listed "Done") and three
// devices, a raw cutter poll of a cutter that answers at once, and sending a
// job at several piece sizes to a cutter that takes every byte.
#include "spooler/spooler_core.h"

#include "device/job_archive.h"
#include "platform/tcplistener.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A cutter on loopback: answers "OI;" with "ABC" at once and takes every byte.
class SinkCutter {
public:
    SinkCutter()
    {
        m_listener.listen("127.0.0.1", "0");
        m_thread = std::thread([this] { run(); });
    }
    ~SinkCutter()
    {
        m_stop = true;
        m_listener.close();
        m_thread.join();
    }
    int port() const { return m_listener.port(); }
    uint64_t received() const { return m_received; }

private:
    void run()
    {
        while (!m_stop) {
            std::string peer;
            const int fd = m_listener.accept(100, peer);
            if (fd < 0)
                continue;
            char buffer[65536];
            for (;;) {
                const long n = trv::platform::receiveSome(fd, buffer, sizeof buffer, 100);
                if (n == 0 || n == -2 || m_stop)
                    break;
                if (n < 0)
                    continue;
                m_received += static_cast<uint64_t>(n);
                if (std::string(buffer, static_cast<size_t>(n)).find("OI;") != std::string::npos)
                    trv::platform::sendAll(fd, "ABC", 3, 1000);
            }
            trv::platform::closeConnection(fd, false);
        }
    }
    trv::platform::TcpListener m_listener;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_received{0};
    std::thread m_thread;
};

// A data folder with config.xml naming the devices (all on one port).
struct DataFolder {
    fs::path folder;
    explicit DataFolder(int devices, int port)
    {
        folder = fs::temp_directory_path() / ("trv-spooler-bench-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(counter()++));
        fs::create_directories(folder / "queue");
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><buffersize>65536</buffersize>\n";
        for (int i = 0; i < devices; ++i)
            xml += "<device name=\"D" + std::to_string(i) + "\"><PortName>TCP/IP</PortName><DeviceType>6</DeviceType>"
                   "<TcpIp>127.0.0.1</TcpIp><TcpPort>" + std::to_string(port) + "</TcpPort></device>\n";
        std::ofstream(folder / "config.xml") << xml << "</config>\n";
    }
    ~DataFolder()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    spooler::deviceContext context(bool idle = true) const
    {
        spooler::deviceContext c;
        c.dataFolder = wxString::FromUTF8((folder.string() + "/").c_str());
        c.pluginsFolder = wxString::FromUTF8((folder / "no-plugins").string().c_str());
        c.hosts = std::make_shared<spooler::pluginHosts>();
        if (idle)
            c.timing.passInterval = std::chrono::hours(24);
        return c;
    }
    wxString archive(int i, const std::string& data) const
    {
        const fs::path plt = folder / "cut.plt";
        std::ofstream(plt, std::ios::binary) << data;
        trv::_jobDescription job;
        job.destination = wxString::Format("D%d", i % 3);
        job.name = wxString::Format("job %d", i);
        job.status = "send";
        job.folder = "current";
        job.created = 1000 + static_cast<uint64_t>(i);
        const wxString path = wxString::FromUTF8((folder / "queue" / (std::to_string(i) + ".job")).string().c_str());
        wxString error;
        trv::cJobArchive::write(path, job, {}, wxString::FromUTF8(plt.string().c_str()), trv::cJobIdCipher(), error);
        return path;
    }
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};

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
