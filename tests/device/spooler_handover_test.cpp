// The hand-over from a spooler port (device type 5) to the spooler client: the
// spool file the port leaves is the job's cut data, and only a complete one is
// left.
#include "device/com.h"
#include "device/job_archive.h"
#include "device/spooler.h"

#include "tests/support/fake_spooler.h"
#include "tests/support/test_env.h"
#include "tmpdir_redirect.h"

#include <wx/filefn.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

namespace {

using trv::Com;
using trv::spooler;
using trv::test::FakeSpooler;

class SpoolerHandOver : public trv::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_tmp.redirect(path("tmp"));
    }
    void TearDown() override
    {
        m_tmp.restore();
        TempDirTest::TearDown();
    }

    void sendSpoolFile(spooler& client, const wxString& spoolFile)
    {
        client.setRemoteIP("127.0.0.1", fake.portText());
        client.setUserDataDir(wxPath("data"));
        client.setDestination("Cutter A");
        client.setFilename(spoolFile);
        client.sendJob();
    }

    FakeSpooler fake;

private:
    trv::test::TmpDirRedirect m_tmp;
};

TEST_F(SpoolerHandOver, SpoolFileOfTheClosedPortBecomesTheJob)
{
    Com com;
    com.setDeviceType(Com::deviceSpooler);
    com.setPortName("SPOOLER");
    ASSERT_TRUE(com.open());
    com.write(wxString("IN;PU0,0;PD400,400;"));
    ASSERT_TRUE(com.close());

    spooler client;
    sendSpoolFile(client, com.getSpoolerName());
    EXPECT_FALSE(client.isError()) << client.getErrorText();
    ASSERT_TRUE(fake.waitForRequests(1));
    writeFile(path("received.job"), fake.requests()[0].bytes);
    trv::cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(trv::cJobArchive::read(wxPath("received.job"), content, error)) << error;
    EXPECT_EQ(content.cutDataSize, 19u);
    EXPECT_EQ(trv::cJobArchive::check(content, "Cutter A", trv::cJobIdCipher()), trv::cJobArchive::Check::accepted);
    EXPECT_FALSE(wxFileExists(com.getSpoolerName()));
}

TEST_F(SpoolerHandOver, PreviewLeavesNoSpoolFile)
{
    Com com;
    com.setDeviceType(Com::deviceSpooler);
    com.enablePreview();
    ASSERT_TRUE(com.open());
    com.write(wxString("IN;"));
    com.close();
    EXPECT_FALSE(wxFileExists(com.getSpoolerName()));
}

// A spool file that could not be written whole used to be left for the
// client, which sent it with an id made for its short size: the spooler
// accepted half a job. Now it is removed and the upload fails with text 492.
TEST_F(SpoolerHandOver, SpoolFileThatFailedIsNeverSent)
{
    Com com;
    com.setDeviceType(Com::deviceSpooler);
    ASSERT_TRUE(com.open());
    {
        // The file system refuses everything beyond 16 bytes of this file.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit tight = old;
        tight.rlim_cur = 16;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        com.write(wxString(std::string(1024, 'P')));
        ::setrlimit(RLIMIT_FSIZE, &old);
    }
    ASSERT_TRUE(com.isError());
    EXPECT_FALSE(com.close());
    EXPECT_FALSE(wxFileExists(com.getSpoolerName()));

    spooler client;
    sendSpoolFile(client, com.getSpoolerName());
    EXPECT_TRUE(client.isError());
    EXPECT_EQ(client.getUserTextId(), spooler::kSendFailedText);
    EXPECT_EQ(fake.connections(), 0);
}

} // namespace
