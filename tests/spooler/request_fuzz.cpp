// Requests of any content sent to the job server over loopback, each on a
// connection of its own that the client ends after the bytes. Nothing may
// crash or hang; every reply is framed as the protocol says (the cutter list,
// or a poll's answer or the empty answer); an upload lands whole in the queue
// folder and nothing stays among the uploads being received.
#include "spooler/job_server.h"

#include "device/spooler_protocol.h"
#include "platform/tcpclient.h"
#include "tests/support/fuzz_init.h"

#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using trv::cSpoolerProtocol;

struct Setup {
    std::filesystem::path folder;
    std::unique_ptr<spooler::jobServer> server;
    Setup()
    {
        trv::fuzz::initToolkit();
        folder = std::filesystem::temp_directory_path() / ("trv-request-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "queue");
        const auto withSep = [](const std::filesystem::path& p) { return wxString::FromUTF8((p.string() + "/").c_str()); };
        spooler::jobServer::handlers on;
        // Device "A" answers every poll with its command; others are unknown.
        on.poll = [](const wxString& device, const wxString&, const wxString& command) {
            return device == "A" ? command : wxString();
        };
        server = std::make_unique<spooler::jobServer>(withSep(folder / "incoming"), withSep(folder / "queue"),
                                                      spooler::jobServer::poster(), on);
        server->setDeviceNames({"A", "B"});
        server->setIdleTimeout(2000);
        if (!server->start("127.0.0.1", "0", "127.0.0.1"))
            std::abort();
        // One cutter list before the first input. The toolkit's bookkeeping
        // of its threads is made by the first of them (the server's) and
        // freed with the statics made after it: made while Setup is made, it
        // is still there when Setup ends the server's threads at exit.
        trv::platform::TcpClient client;
        if (!client.connect("127.0.0.1", std::to_string(server->getPort()), 5000) || !client.send("MREQ", 4, 5000))
            std::abort();
        ::shutdown(client.fd(), SHUT_WR);
        char buffer[64];
        while (client.receive(buffer, sizeof buffer, 5000) > 0) {
        }
    }
    ~Setup()
    {
        server.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

size_t filesIn(const std::filesystem::path& folder)
{
    std::error_code ignored;
    if (!std::filesystem::exists(folder, ignored))
        return 0;
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder, ignored),
                                             std::filesystem::directory_iterator()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const std::string input(reinterpret_cast<const char*>(data), size);
    trv::platform::TcpClient client;
    if (!client.connect("127.0.0.1", std::to_string(setup.server->getPort()), 5000))
        std::abort();
    if (!input.empty() && !client.send(input.data(), input.size(), 5000))
        return 0; // the server may end a connection early (a bad poll length)
    ::shutdown(client.fd(), SHUT_WR);
    std::string reply;
    char buffer[4096];
    for (;;) {
        const size_t got = client.receive(buffer, sizeof buffer, 5000);
        if (got == 0)
            break;
        reply.append(buffer, got);
    }
    client.close();

    const cSpoolerProtocol::Request request = cSpoolerProtocol::classify(input.data(), std::min<size_t>(4, size));
    const std::filesystem::path stored = setup.folder / "queue";
    if (size == 0) {
        if (!reply.empty() || filesIn(stored) != 0)
            std::abort(); // a connection that sent nothing stores nothing
    } else if (request == cSpoolerProtocol::Request::list) {
        if (reply != cSpoolerProtocol::framedText("A;B;"))
            std::abort();
    } else if (request == cSpoolerProtocol::Request::poll) {
        // A refused poll may lose its empty answer to the reset of the bytes
        // left unread; an answer that came is framed.
        if (!reply.empty()) {
            if (reply.size() < 4)
                std::abort();
            const int32_t n = cSpoolerProtocol::decodeLength(reinterpret_cast<const unsigned char*>(reply.data()));
            if (n < 0 || static_cast<size_t>(n) != reply.size() - 4)
                std::abort();
        }
    } else {
        // An upload is never answered, and is stored byte for byte once its
        // connection ended in order.
        if (!reply.empty() || filesIn(stored) != 1)
            std::abort();
        const auto file = std::filesystem::directory_iterator(stored)->path();
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes != input)
            std::abort();
    }
    if (filesIn(setup.folder / "incoming") != 0)
        std::abort();
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(setup.folder / "queue", ignored))
        std::filesystem::remove(e.path(), ignored);
    return 0;
}
