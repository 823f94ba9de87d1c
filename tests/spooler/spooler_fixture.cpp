/*
 * Builds the surroundings of a spooler test and gives it plain sockets to act as a network client.
 * SetUp prepares the folders and the context that the config, archive and device helpers rely on,
 * so it has to run before them. Started devices report to the shared recorder and are kept in a
 * list, which TearDown uses to stop them before it clears the plugin hosts.
 */
#include "tests/spooler/spooler_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace trv::test {

void SpoolerTest::SetUp()
{
    TempDirTest::SetUp();
    // Creates the data folder on the way, which config.xml needs as well.
    std::filesystem::create_directories(queueDir());
    std::filesystem::create_directories(path("plugins"));
    m_context.dataFolder = wxString::FromUTF8((path("data").string() + "/").c_str());
    m_context.pluginsFolder = wxPath("plugins");
    m_context.timing = spooler::deviceTiming{};
    using std::chrono::milliseconds;
    m_context.timing.passInterval = milliseconds(0);
    m_context.timing.afterStart = milliseconds(0);
    m_context.timing.afterRead = milliseconds(0);
    m_context.timing.beforeFinish = milliseconds(0);
    m_context.timing.perPiece = milliseconds(0);
    m_context.timing.idle = milliseconds(5);
    m_context.hosts = std::make_shared<spooler::pluginHosts>();
}

void SpoolerTest::TearDown()
{
    // The devices were given the context that holds the plugin hosts, so they are stopped before
    // the hosts are cleared.
    stopDevices();
    m_context.hosts->clear();
    TempDirTest::TearDown();
}

void SpoolerTest::writeConfig(const std::string& keys, const std::string& devices)
{
    // Both strings go in as raw XML without escaping, so the caller must pass well-formed
    // elements.
    writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <empty/>\n" + keys + devices + "</config>\n");
}

std::string SpoolerTest::tcpDevice(const std::string& name, int port, const std::string& extra)
{
    return "  <device name=\"" + name + "\">\n    <PortName>TCP/IP</PortName>\n    <DeviceType>6</DeviceType>\n" +
           "    <TcpIp>127.0.0.1</TcpIp>\n    <TcpPort>" + std::to_string(port) + "</TcpPort>\n" + extra +
           "  </device>\n";
}

wxString SpoolerTest::makeArchive(const std::string& file, const ArchiveSpec& spec, const trv::cJobIdCipher& cipher)
{
    // The plot data passes through a temporary file beside the queue, removed once the archive is
    // written.
    const auto plt = path(file + ".plt");
    writeFile(plt, spec.data);
    trv::_jobDescription job;
    job.destination = wxString::FromUTF8(spec.destination.c_str());
    job.name = wxString::FromUTF8(spec.name.c_str());
    job.status = spec.status;
    job.folder = spec.folder;
    job.manufacturer = spec.manufacturer;
    job.created = spec.created;
    const wxString archive = wxString::FromUTF8((queueDir() / file).string().c_str());
    wxString error;
    EXPECT_TRUE(trv::cJobArchive::write(archive, job, spec.preview, wxString::FromUTF8(plt.string().c_str()), cipher, error))
        << error;
    std::filesystem::remove(plt);
    return archive;
}

spooler::device* SpoolerTest::startDevice(const wxString& name)
{
    auto* dev = new spooler::device(&m_recorder, name, m_context);
    m_devices.push_back(dev);
    return dev;
}

void SpoolerTest::stopDevices()
{
    for (spooler::device* dev : m_devices)
        dev->stop();
    m_devices.clear();
}

// Binding to port 0 lets the system choose, and getsockname tells which port it was. The number is
// not reserved after the close, so use it soon.
int refusedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd); // nothing listens there now
    return ntohs(a.sin_port);
}

Client::Client(int port, const char* from, const char* to)
{
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (from) {
        inet_pton(AF_INET, from, &a.sin_addr);
        // The port is still 0 here, so only the source address is fixed. The same struct is then
        // refilled with the destination.
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    inet_pton(AF_INET, to, &a.sin_addr);
    a.sin_port = htons(static_cast<uint16_t>(port));
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

Client::~Client()
{
    close(m_fd);
}

void Client::send(const std::string& bytes)
{
    ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

bool Client::sendAll(const std::string& bytes)
{
    // A send may take only part: if 6000 of 10000 bytes went out, the next round starts at byte
    // 6000.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void Client::endSending()
{
    // Closes only the sending side; replies can still be read with receiveAll.
    shutdown(m_fd, SHUT_WR);
}

void Client::resetNow()
{
    // Lingering switched on with a time of zero makes close send a reset instead of an orderly
    // end.
    const linger reset{1, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(m_fd);
    m_fd = -1;
}

std::string Client::receiveAll(int waitMs)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        // The wait starts anew for each piece; on a timeout, what has arrived so far is returned.
        if (poll(&p, 1, waitMs) <= 0)
            break;
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == ECONNRESET)
            m_reset = true;
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

std::string le(int32_t n)
{
    std::string s(4, '\0');
    // Lowest byte first: 258 gives 02 01 00 00. The unsigned cast makes -1 four FF bytes.
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>((static_cast<uint32_t>(n) >> (8 * i)) & 0xFF);
    return s;
}

} // namespace trv::test
