// Connections over real transports: a cutter behind a pseudo-terminal, a cutter on
// TCP at 127.0.0.1, plot files, spool files; and the text conversion of write.
#include "device/com.h"

#include "tests/device/com_peers.h"

#include <wx/filename.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using trv::Com;
using trv::test::ComPeers;

class ComTransport : public ComPeers {
protected:
    void openPty(Com& com)
    {
        com.setDeviceType(Com::deviceSerial);
        com.setPortName(pty->devicePath());
        ASSERT_TRUE(com.open()) << com.getErrorText();
    }
};

// Every byte value, zero and those above 127 included.
std::string allBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s.push_back(static_cast<char>(i));
    return s;
}

TEST_F(ComTransport, SerialReceivesExactlyTheBytesWritten)
{
    Com com;
    openPty(com);
    const std::string bytes = allBytes();
    com.writeBytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<long>(bytes.size()));
    com.write(wxString("PU0,0;\n"));
    EXPECT_TRUE(com.close());
    EXPECT_EQ(ptyReceivedSoFar(), bytes + "PU0,0;\n");
}

TEST_F(ComTransport, SerialReadsTheCuttersAnswer)
{
    pty->answer("OH;", "0,0,16000,8000\r");
    Com com;
    openPty(com);
    com.write(wxString("OH;"));
    wxString answer;
    for (int i = 0; i < 10 && !answer.EndsWith("\r"); ++i)
        answer += com.read();
    EXPECT_EQ(answer, "0,0,16000,8000\r");
    EXPECT_TRUE(com.close());
}

// Spooling: the cutter sees nothing while the job is written, and everything,
// unchanged, once the connection closes; the spool file is gone afterwards.
TEST_F(ComTransport, SpooledSerialJobArrivesWholeAtClose)
{
    Com com;
    com.setSpooling(true);
    openPty(com);
    std::string job = "IN;";
    for (int i = 0; i < 400; ++i)
        job += "PD" + std::to_string(i) + "," + std::to_string(2 * i) + ";"; // several 1024-byte pieces
    com.write(wxString(job));
    const unsigned char binary[] = {0x00, 0xff, 0x1b, 0x80};
    com.writeBytes(binary, 4);
    EXPECT_EQ(ptyReceivedSoFar(), "") << "nothing may reach the cutter before close";
    const wxString spool = com.getSpoolerName();
    EXPECT_TRUE(wxFileExists(spool));

    EXPECT_TRUE(com.close());
    EXPECT_EQ(ptyReceivedSoFar(), job + std::string(reinterpret_cast<const char*>(binary), 4));
    EXPECT_FALSE(wxFileExists(spool));
}

// Regression: a plot file used to be sent as text, cut at its first zero byte and
// with every byte above 127 replaced.
TEST_F(ComTransport, WriteFileSendsTheFileUnchanged)
{
    const std::string content = "IN;" + allBytes() + allBytes() + allBytes() + allBytes() + "PU;";
    writeFile(path("job.plt"), content);
    Com com;
    openPty(com);
    EXPECT_TRUE(com.writeFile(wxPath("job.plt")));
    EXPECT_FALSE(com.writeFile(wxPath("missing.plt")));
    EXPECT_TRUE(com.close());
    EXPECT_EQ(ptyReceivedSoFar(), content);
}

TEST_F(ComTransport, TcpCutterReceivesTheJobAndAnswersQueries)
{
    tcp->answer("OH;", "100,200,300,400\r");
    Com com;
    useTcp(com);
    ASSERT_TRUE(com.open()) << com.getErrorText();
    ASSERT_NE(com.getTcpSocket(), nullptr);
    EXPECT_TRUE(com.write(wxString("IN;OH;")));
    EXPECT_EQ(com.read(), "100,200,300,400\r");
    const unsigned char tail[] = {'P', 'U', 0x00, 0xfe};
    com.writeBytes(tail, 4);
    EXPECT_TRUE(com.close());
    EXPECT_EQ(com.getTcpSocket(), nullptr);
    ASSERT_TRUE(tcp->waitForHostClose());
    EXPECT_EQ(tcp->received(), std::string("IN;OH;PU\0\xfe", 10));
}

// A cutter that takes no connection (its backlog is full, nothing answers) must
// not hang the program: open gives up after the overall limit.
TEST_F(ComTransport, TcpOpenGivesUpAtItsLimit)
{
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
    // Fill the backlog with connections that are never accepted.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(c);
    }
    Com com;
    com.setDeviceType(Com::deviceTcp);
    com.setTcpIP("127.0.0.1");
    com.setTcpPort(wxString::Format("%u", ntohs(addr.sin_port)));
    com.setConnectTimeout(300);
    bool opened = com.open();
    if (opened) {
        // Some kernels complete the handshake anyway; then there is nothing to test.
        com.close();
    } else {
        EXPECT_EQ(com.getErrorText(), "Error: Can't open port");
        EXPECT_EQ(com.getTcpSocket(), nullptr);
    }
    for (int c : fillers)
        ::close(c);
    ::close(server);
    if (opened)
        GTEST_SKIP() << "the system accepted the connection despite the full backlog";
}

TEST_F(ComTransport, PlotFileIsWrittenWhereTheChooserSays)
{
    struct Chooser : Com::PlotFileChooser {
        wxString answer;
        int asked = 0;
        bool choosePlotFile(wxString& p) override
        {
            ++asked;
            p = answer;
            return true;
        }
    } chooser;
    chooser.answer = wxPath("chosen.plt");
    Com com;
    com.setDeviceType(Com::deviceFile);
    com.setPlotFileChooser(&chooser);
    ASSERT_TRUE(com.open());
    EXPECT_EQ(chooser.asked, 1);
    const unsigned char bytes[] = {'I', 'N', ';', 0x00, 0xe9};
    com.writeBytes(bytes, 5);
    EXPECT_TRUE(com.close());
    EXPECT_EQ(readFile(path("chosen.plt")), std::string("IN;\0\xe9", 5));
}

// A job that fails half-way never replaces the plot file the user chose.
TEST_F(ComTransport, FailedJobLeavesAnExistingPlotFileAlone)
{
    writeFile(path("old.plt"), "previous job");
    Com com;
    com.setDeviceType(Com::deviceFile);
    com.setPlotFilePath(wxPath("old.plt"));
    ASSERT_TRUE(com.open());
    com.write(wxString("IN;PD"));
    EXPECT_EQ(readFile(path("old.plt")), "previous job") << "nothing replaces the file before close";
    com.enablePreview(); // stands for a job that ended without a complete stream
    com.close();
    EXPECT_EQ(readFile(path("old.plt")), "previous job");
    std::size_t files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir()))
        ++files;
    EXPECT_EQ(files, 3u) << "no temporary file is left beside it (home, bin, old.plt)";
}

TEST_F(ComTransport, SpoolerJobStaysInATemporaryFile)
{
    Com com;
    com.setDeviceType(Com::deviceSpooler);
    com.setPortName("SPOOLER");
    ASSERT_TRUE(com.open());
    com.write(wxString("IN;PU;"));
    EXPECT_TRUE(com.close());
    wxFileName name(com.getSpoolerName());
    EXPECT_TRUE(name.GetFullName().StartsWith("tv"));
    EXPECT_EQ(name.GetPath(), wxFileName::DirName(wxFileName::GetTempDir()).GetPath());
    EXPECT_EQ(readFile(com.getSpoolerName().utf8_string()), "IN;PU;");
    wxRemoveFile(com.getSpoolerName());
}

TEST_F(ComTransport, PreviewSendsNothing)
{
    Com com;
    com.enablePreview();
    openPty(com);
    EXPECT_TRUE(com.write(wxString("IN;")));
    EXPECT_TRUE(com.close());
    EXPECT_EQ(ptyReceivedSoFar(), "");
}

// Text output is ASCII: other characters become "_", the text ends at a zero.
struct TextCase {
    const char* name;
    wxString text;
    std::string bytes;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ComText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ComText, IsSentAsAscii)
{
    Com com;
    com.setDeviceType(Com::deviceSpooler);
    ASSERT_TRUE(com.open());
    com.write(GetParam().text);
    com.close();
    EXPECT_EQ(ComPeers::readFile(com.getSpoolerName().utf8_string()), GetParam().bytes);
    wxRemoveFile(com.getSpoolerName());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComText,
    ::testing::Values(TextCase{"plain", "IN;PA10,20;", "IN;PA10,20;"},
                      TextCase{"latin_and_symbols", wxString::FromUTF8("LB\xc3\x84rger \xe2\x82\xac 5\x03"), "LB_rger _ 5\x03"},
                      TextCase{"beyond_the_basic_plane", wxString::FromUTF8("A\xf0\x9f\x98\x80Z"), "A_Z"},
                      TextCase{"ends_at_zero", wxString("AB\0CD", 5), "AB"},
                      TextCase{"empty", wxString(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComTextBytes, CharacterPointerWriteStopsAtZeroWhateverTheLength)
{
    Com com;
    com.setDeviceType(Com::deviceSpooler);
    ASSERT_TRUE(com.open());
    EXPECT_TRUE(com.write("PU;\0PD;", 7));
    EXPECT_TRUE(com.write("SP1;", 2));
    com.close();
    EXPECT_EQ(ComPeers::readFile(com.getSpoolerName().utf8_string()), "PU;SP1;");
    wxRemoveFile(com.getSpoolerName());
}

} // namespace
