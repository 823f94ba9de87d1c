#pragma once
// A fixture with every peer a trv::Com can talk to: a cutter behind a
// pseudo-terminal, a cutter on TCP, a fake USB device, a fake "lp" in PATH that
// records its job, and a temporary folder for plot files.

#include "device/com.h"

#include <wx/filefn.h>

#include "tests/device/com_fake_usb.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/test_env.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace trv::test {

class ComPeers : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        pty = std::make_unique<FakePtyCutter>();
        tcp = std::make_unique<FakeTcpCutter>();
        std::filesystem::create_directories(path("bin"));
        // The fake printing system: records its arguments and the job's bytes.
        writeFile(path("bin/lp"),
                  "#!/bin/sh\n"
                  "dir=\"$(dirname \"$0\")\"\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/lp.args\"\n"
                  "for last in \"$@\"; do :; done\n"
                  "cat \"$last\" > \"$dir/lp.data\"\n"
                  "if [ -f \"$dir/lp.fail\" ]; then echo 'lp: no such queue' >&2; exit 1; fi\n");
        std::filesystem::permissions(path("bin/lp"), std::filesystem::perms::owner_all);
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (path("bin").string() + ":" + m_oldPath).c_str(), 1);
    }

    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        pty.reset();
        tcp.reset();
        TempDirTest::TearDown();
    }

public:
    // Public, so that tables of cases can reach the peers.

    // Everything the pty cutter received from the program so far, known to be
    // complete: a sentinel written into the line behind the program's bytes has
    // arrived after them. Earlier sentinels are taken out again.
    std::string ptyReceivedSoFar()
    {
        static const std::string mark = "<<sentinel-7f3a>>";
        int fd = ::open(pty->devicePath().c_str(), O_RDWR | O_NOCTTY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
        ::close(fd);
        for (int i = 0; i < 200; ++i) {
            std::string all = pty->received();
            if (all.size() >= mark.size() && all.compare(all.size() - mark.size(), mark.size(), mark) == 0) {
                for (size_t at; (at = all.find(mark)) != std::string::npos;)
                    all.erase(at, mark.size());
                return all;
            }
            pty->waitForBytes(all.size() + 1, std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the sentinel never arrived";
        return pty->received();
    }

    // A TCP port on 127.0.0.1 where nobody listens.
    static uint16_t closedPort()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd); // bound but never listening: the port is free and refuses
        return ntohs(addr.sin_port);
    }

    void useTcp(Com& com)
    {
        com.setDeviceType(Com::deviceTcp);
        com.setTcpIP("127.0.0.1");
        com.setTcpPort(wxString::Format("%u", tcp->port()));
    }

    wxString file(const std::string& name) const { return wxPath(name); }
    using TempDirTest::path;
    using TempDirTest::readFile;
    using TempDirTest::writeFile;

    std::unique_ptr<FakePtyCutter> pty;
    std::unique_ptr<FakeTcpCutter> tcp;
    FakeUsb usb;

private:
    std::string m_oldPath;
};

} // namespace trv::test
