// What the Roland media-size poll costs: a network cutter that answers at
// once (the poll's own fixed waits are 150 ms), and one that accepts the
// connection and never answers (every read waits out the port layer's
// second). Both fakes listen on a random 127.x.y.z, so that port 9500 is
// free for the benchmark alone. Wall time is what counts here.
//
// Run: build/bench/roland_poll_bench

#include "plugins/roland/roland_plugin.h"

#include "tests/support/fake_cutter.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// A HOME of its own whose config.xml names a network cutter at address.
class Home {
public:
    explicit Home(const std::string& address, int port)
    {
        m_dir = fs::temp_directory_path() / ("trv_roland_poll_bench_" + std::to_string(::getpid()));
        fs::create_directories(m_dir / ".Trelvic2");
        setenv("HOME", m_dir.c_str(), 1);
        wxAppConsole::GetInstance()->SetAppName("Trelvic2");
        std::ofstream(m_dir / ".Trelvic2" / "config.xml")
            << "<?xml version=\"1.0\"?>\n<Config><DeviceType>6</DeviceType><TcpIp>" << address
            << "</TcpIp><TcpPort>" << port << "</TcpPort></Config>\n";
    }
    ~Home() { fs::remove_all(m_dir); }

private:
    fs::path m_dir;
};

std::string randomLoopback()
{
    std::random_device seed;
    std::mt19937 random(seed());
    return "127." + std::to_string(1 + random() % 250) + "." + std::to_string(random() % 250) + "." +
           std::to_string(2 + random() % 250);
}

void poll(benchmark::State& state, bool answers)
{
    const std::string address = randomLoopback();
    trv::test::FakeTcpCutter configured(address, 0);
    trv::test::FakeTcpCutter cutter(address, 9500);
    if (answers) {
        std::string reply(16, '\0');
        reply[7] = '\x40', reply[8] = '\x9c'; // 1000 mm
        reply[11] = '\x80', reply[12] = '\x38', reply[13] = '\x01'; // 2000 mm
        cutter.answer(std::string("\x03\x00\x04\x00\x4f\xf8\x00\xb1", 8), std::string(16, '\0'));
        cutter.answer(std::string("\x03\x00\x06\x00\x00\x03\x01\x00\x08\xea", 10), reply + reply);
    }
    Home home(address, configured.port());
    trv::RolandPlugin plugin;
    for (auto _ : state) {
        double width = 0, length = 0;
        const bool sized = plugin.pollVinylSize(width, length, false);
        if (sized != answers)
            state.SkipWithError("unexpected poll result");
        benchmark::DoNotOptimize(width);
    }
}

void BM_RolandPollAnsweringTcpCutter(benchmark::State& state)
{
    poll(state, true);
}
BENCHMARK(BM_RolandPollAnsweringTcpCutter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_RolandPollSilentTcpCutter(benchmark::State& state)
{
    poll(state, false);
}
BENCHMARK(BM_RolandPollSilentTcpCutter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
