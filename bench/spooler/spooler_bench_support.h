#pragma once
// What the spooler's benchmarks share: a cutter on loopback and a data
// folder with devices and archives.

#include "device/job_archive.h"
#include "platform/tcplistener.h"
#include "spooler/device.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace trv::bench {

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
    explicit DataFolder(int devices, int port, long buffersize = 65536)
    {
        folder = fs::temp_directory_path() / ("trv-spooler-bench-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(counter()++));
        fs::create_directories(folder / "queue");
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><buffersize>" + std::to_string(buffersize) + "</buffersize>\n";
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

} // namespace trv::bench
