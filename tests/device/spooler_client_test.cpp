// The spooler client against a fake spooler on 127.0.0.1: the cutter list, the
// poll bytes, job uploads, replies that are garbage, and a spooler that is not
// there — with the job kept, and no temporary file left behind.
#include "device/spooler.h"

#include "device/job_archive.h"
#include "device/spooler_protocol.h"
#include "tests/support/fake_spooler.h"
#include "platform/tcplistener.h"
#include "tests/support/test_env.h"
#include "tmpdir_redirect.h"

#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

namespace {

using trv::cJobArchive;
using trv::cJobIdCipher;
using trv::spooler;
using trv::test::FakeSpooler;

std::string le32(uint32_t n)
{
    return std::string{static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                       static_cast<char>((n >> 16) & 0xff), static_cast<char>((n >> 24) & 0xff)};
}

std::vector<std::string> entryNames(const std::filesystem::path& file)
{
    std::vector<std::string> out;
    wxFFileInputStream in(wxString::FromUTF8(file.string()));
    wxZipInputStream zip(in);
    for (std::unique_ptr<wxZipEntry> e(zip.GetNextEntry()); e; e.reset(zip.GetNextEntry()))
        out.push_back(e->GetInternalName().utf8_string());
    return out;
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> out;
    if (std::filesystem::exists(folder))
        for (const auto& e : std::filesystem::directory_iterator(folder))
            out.push_back(e.path());
    return out;
}

// A fake spooler, the user data folder "data" and the system's temporary
// folder "tmp" inside the test's own folder, so that every file the client
// leaves behind is seen.
class SpoolerClient : public trv::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories(path("data"));
        m_tmp.redirect(path("tmp"));
    }
    void TearDown() override
    {
        m_tmp.restore();
        TempDirTest::TearDown();
    }

    // A client aimed at the fake (or at a port given).
    void aim(spooler& client, uint16_t port = 0)
    {
        client.setRemoteIP("127.0.0.1", std::to_string(port ? port : fake.port()));
        client.setUserDataDir(wxPath("data"));
    }

    // A job whose cut data lies in "cut.plt".
    void prepareJob(spooler& client, const std::string& cutData)
    {
        writeFile(path("cut.plt"), cutData);
        client.setFilename(wxPath("cut.plt"));
        client.setDestination("Cutter A");
        client.setJobName("sign.ai");
        client.setStatus("send");
        client.setNumCopies(2);
        client.setDimensions("120.50 x 30.00 mm");
        client.setManufacturer("Roland");
        client.setJobInformation("2024-05-01", "Customer", "Vinyl", "Treatment", "Material", "5 min", "Misc");
    }

    FakeSpooler fake;

private:
    trv::test::TmpDirRedirect m_tmp;
};

// ---------------------------------------------------------------- cutter list

TEST_F(SpoolerClient, ListsTheSpoolersCuttersInOrder)
{
    fake.setDevices({"Cutter A", "", "Schneider \xc3\x9c"});
    spooler client;
    aim(client);
    const std::vector<wxString> names = client.requestMachines();
    EXPECT_FALSE(client.isError()) << client.getErrorText();
    EXPECT_EQ(names, (std::vector<wxString>{"Cutter A", "", wxString::FromUTF8("Schneider \xc3\x9c")}));
    ASSERT_TRUE(fake.waitForRequests(1));
    EXPECT_EQ(fake.requests()[0].bytes, "MREQ") << "the request is the four bytes and nothing else";
}

TEST_F(SpoolerClient, SpoolerWithoutCuttersGivesAnEmptyListWithoutError)
{
    spooler client;
    aim(client);
    EXPECT_TRUE(client.requestMachines().empty());
    EXPECT_FALSE(client.isError()) << client.getErrorText();
}

// ---------------------------------------------------------------- poll

TEST_F(SpoolerClient, PollSendsDeviceAndQueryFramedAsTheProtocolSays)
{
    fake.setPollAnswer("610.000000,25000.000000");
    spooler client;
    aim(client);
    const wxString answer = client.poll("Cutter 1", "Roland#OH;");
    EXPECT_FALSE(client.isError()) << client.getErrorText();
    EXPECT_EQ(answer, "610.000000,25000.000000");
    ASSERT_TRUE(fake.waitForRequests(1));
    EXPECT_EQ(fake.requests()[0].code, "POLL");
    EXPECT_EQ(fake.requests()[0].bytes, "POLL" + le32(19) + "Cutter 1#Roland#OH;");
}

TEST_F(SpoolerClient, PollWithEmptyAnswerIsNoError)
{
    spooler client;
    aim(client);
    EXPECT_EQ(client.poll("Nobody", "#OH;"), "");
    EXPECT_FALSE(client.isError()) << client.getErrorText();
}

// ---------------------------------------------------------------- bad replies

struct ReplyCase {
    const char* name;
    FakeSpooler::Reply how;
    std::string raw;
    bool error;
    const char* text; // what poll returns
};
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class SpoolerReply : public SpoolerClient, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SpoolerReply, GarbageGivesAClearErrorAndNeverHangs)
{
    const ReplyCase& c = GetParam();
    if (c.how == FakeSpooler::Reply::raw)
        fake.setRawReply(c.raw);
    else
        fake.setReply(c.how);
    // Only the silent spooler runs into this limit; the others end sooner.
    constexpr int limitMs = 300;

    spooler polling;
    aim(polling);
    polling.setTimeout(limitMs);
    EXPECT_EQ(polling.poll("Cutter A", "#OH;"), wxString::FromUTF8(c.text));
    EXPECT_EQ(polling.isError(), c.error) << polling.getErrorText();
    if (c.error) {
        EXPECT_TRUE(polling.getErrorText().StartsWith("Error: ")) << polling.getErrorText();
    }

    spooler listing;
    aim(listing);
    listing.setTimeout(limitMs);
    listing.requestMachines();
    EXPECT_EQ(listing.isError(), c.error) << listing.getErrorText();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpoolerReply,
    ::testing::Values(
        ReplyCase{"negative_length", FakeSpooler::Reply::raw, le32(0xffffffffu) + "abc", true, ""},
        ReplyCase{"length_above_one_mebibyte", FakeSpooler::Reply::raw, le32((1u << 20) + 1) + "abc", true, ""},
        ReplyCase{"largest_length", FakeSpooler::Reply::raw, le32(0x7fffffffu), true, ""},
        ReplyCase{"length_cut_short", FakeSpooler::Reply::raw, std::string("\x05\x00", 2), true, ""},
        ReplyCase{"closed_without_reply", FakeSpooler::Reply::closeAtOnce, "", true, ""},
        ReplyCase{"never_answers", FakeSpooler::Reply::never, "", true, ""},
        // A reply that comes short gives what arrived.
        ReplyCase{"text_cut_short", FakeSpooler::Reply::raw, le32(10) + "abc", false, "abc"},
        ReplyCase{"text_not_utf8", FakeSpooler::Reply::raw, le32(2) + "\xff\xfe", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpoolerClient, UnreachableSpoolerSetsTheErrorFlagForQueries)
{
    spooler listing;
    aim(listing, FakeSpooler::unusedPort());
    EXPECT_TRUE(listing.requestMachines().empty());
    EXPECT_TRUE(listing.isError());
    EXPECT_TRUE(listing.getErrorText().StartsWith("Error: Can't connect to the spooler")) << listing.getErrorText();

    spooler polling;
    aim(polling, FakeSpooler::unusedPort());
    EXPECT_EQ(polling.poll("Cutter A", "#OH;"), "");
    EXPECT_TRUE(polling.isError());
    EXPECT_EQ(polling.getUserTextId(), 0) << "text 492 is the upload's";
}

// ---------------------------------------------------------------- job upload

TEST_F(SpoolerClient, JobArrivesAsArchiveWhoseIdStandsForTheCutData)
{
    const std::string cutData = "IN;PU0,0;PD4000,0,4000,4000,0,4000,0,0;PU;\x03";
    spooler client;
    aim(client);
    prepareJob(client, cutData);
    client.setPreview({0x89, 'P', 'N', 'G'});
    const std::time_t before = std::time(nullptr);
    client.sendJob();
    const std::time_t after = std::time(nullptr);
    EXPECT_FALSE(client.isError()) << client.getErrorText();
    EXPECT_EQ(client.getUserTextId(), 0);

    ASSERT_TRUE(fake.waitForRequests(1));
    const FakeSpooler::Request upload = fake.requests()[0];
    EXPECT_EQ(upload.code, "upload");
    EXPECT_EQ(upload.bytes.substr(0, 2), "PK");
    writeFile(path("received.job"), upload.bytes);
    EXPECT_EQ(entryNames(path("received.job")), (std::vector<std::string>{"job.xml", "job.png", "job.plt"}));

    cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(cJobArchive::read(wxPath("received.job"), content, error)) << error;
    EXPECT_EQ(content.cutDataSize, cutData.size());
    EXPECT_EQ(cJobArchive::check(content, "Cutter A", cJobIdCipher()), cJobArchive::Check::accepted);
    EXPECT_EQ(content.job.name, "sign.ai");
    EXPECT_EQ(content.job.numCopies, "2");
    EXPECT_EQ(content.job.customerName, "Customer");
    EXPECT_EQ(content.job.user, wxGetUserName());
    EXPECT_EQ(content.job.host, wxGetHostName());
    EXPECT_GE(content.job.created, static_cast<uint64_t>(before));
    EXPECT_LE(content.job.created, static_cast<uint64_t>(after));

    EXPECT_FALSE(std::filesystem::exists(path("cut.plt"))) << "the cut data belongs to the job";
    EXPECT_TRUE(filesIn(path("tmp")).empty()) << "no temporary archive is left";
    EXPECT_TRUE(filesIn(path("data/Spool")).empty());
    EXPECT_EQ(client.getKeptFile(), "");
}

TEST_F(SpoolerClient, JobIdKeyAndCounterComeFromTheSettings)
{
    writeFile(path("data/config.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n"
                                       "  <JobIdKey>00000000000000000000000000000000</JobIdKey>\n"
                                       "  <JobIdCounter>00000000000000000000000000000000</JobIdCounter>\n"
                                       "</Config>\n");
    spooler client;
    aim(client);
    prepareJob(client, "IN;");
    client.sendJob();
    ASSERT_FALSE(client.isError()) << client.getErrorText();
    ASSERT_TRUE(fake.waitForRequests(1));
    writeFile(path("received.job"), fake.requests()[0].bytes);
    cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(cJobArchive::read(wxPath("received.job"), content, error)) << error;
    const cJobIdCipher configured(cJobIdCipher::Block{}, cJobIdCipher::Block{});
    EXPECT_EQ(cJobArchive::check(content, "Cutter A", configured), cJobArchive::Check::accepted);
    EXPECT_NE(cJobArchive::check(content, "Cutter A", cJobIdCipher()), cJobArchive::Check::accepted);
}

// The job used to be lost here: the cut data was deleted and the archive too.
TEST_F(SpoolerClient, UnreachableSpoolerKeepsTheJobAndReportsText492)
{
    const std::string cutData = "IN;PU0,0;PD100,100;";
    spooler client;
    aim(client, FakeSpooler::unusedPort());
    prepareJob(client, cutData);
    client.sendJob();

    EXPECT_TRUE(client.isError());
    EXPECT_EQ(client.getUserTextId(), 492);
    EXPECT_TRUE(client.getErrorText().StartsWith("Error: Can't connect to the spooler")) << client.getErrorText();
    const std::vector<std::filesystem::path> kept = filesIn(path("data/Spool"));
    ASSERT_EQ(kept.size(), 1u) << "the archive waits in the Spool folder";
    EXPECT_EQ(client.getKeptFile(), wxString::FromUTF8(kept[0].string())) << "and the user is told where";
    EXPECT_EQ(kept[0].extension(), ".job");

    cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(cJobArchive::read(client.getKeptFile(), content, error)) << error;
    EXPECT_EQ(cJobArchive::check(content, "Cutter A", cJobIdCipher()), cJobArchive::Check::accepted);
    EXPECT_EQ(content.cutDataSize, cutData.size());
    EXPECT_FALSE(std::filesystem::exists(path("cut.plt"))) << "the archive holds the job now";
    EXPECT_TRUE(filesIn(path("tmp")).empty()) << "no temporary file is left";
    EXPECT_EQ(fake.connections(), 0);

    // Once the spooler is there, the kept archive goes as it is and is removed.
    const std::string archiveBytes = readFile(kept[0]);
    spooler again;
    aim(again);
    EXPECT_TRUE(again.sendArchive(wxString::FromUTF8(kept[0].string()))) << again.getErrorText();
    ASSERT_TRUE(fake.waitForRequests(1));
    EXPECT_EQ(fake.requests()[0].bytes, archiveBytes);
    EXPECT_FALSE(std::filesystem::exists(kept[0]));
}

// A spooler that reads a whole upload and then ends the connection its own
// way: only an end in order delivers the job. A reset says it did not take
// the job (it died, refused or dropped it); one that does not end it within
// the client's wait has not confirmed it (its bytes may lie unread, to be
// refused later): the job used to count as delivered then, and was lost.
TEST_F(SpoolerClient, UploadCountsOnlyWhenTheSpoolerEndsTheConnectionInOrder)
{
    struct Case {
        const char* label;
        bool reset;
        int holdMs; // after the last byte, before the spooler ends the connection
        bool delivered;
    };
    for (const Case c : {Case{"in order", false, 0, true}, Case{"reset", true, 0, false},
                         Case{"silent", false, 2500, false}}) {
        SCOPED_TRACE(c.label);
        trv::platform::TcpListener peer;
        ASSERT_TRUE(peer.listen("127.0.0.1", "0"));
        std::thread server([&] {
            std::string who;
            const int fd = peer.accept(10000, who);
            if (fd < 0)
                return;
            char buffer[4096];
            while (trv::platform::receiveSome(fd, buffer, sizeof buffer, 10000) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
            trv::platform::closeConnection(fd, c.reset);
        });
        std::filesystem::remove_all(path("data/Spool"));
        spooler client;
        aim(client, static_cast<uint16_t>(peer.port()));
        client.setTimeout(1000); // the silent spooler holds it longer
        prepareJob(client, "IN;PU0,0;PD100,100;");
        client.sendJob();
        server.join();
        EXPECT_EQ(client.isError(), !c.delivered) << client.getErrorText();
        EXPECT_EQ(filesIn(path("data/Spool")).size(), c.delivered ? 0u : 1u);
        if (!c.delivered) {
            EXPECT_EQ(client.getUserTextId(), 492);
            EXPECT_EQ(client.getKeptFile(), wxString::FromUTF8(filesIn(path("data/Spool"))[0].string()));
        }
        EXPECT_TRUE(filesIn(path("tmp")).empty());
    }
}

TEST_F(SpoolerClient, KeptArchiveStaysWhenTheSecondTryFailsToo)
{
    writeFile(path("data/Spool/job-1.job"), "PK-archive");
    spooler client;
    aim(client, FakeSpooler::unusedPort());
    EXPECT_FALSE(client.sendArchive(wxPath("data/Spool/job-1.job")));
    EXPECT_TRUE(client.isError());
    EXPECT_EQ(client.getUserTextId(), 492);
    EXPECT_EQ(client.getKeptFile(), wxPath("data/Spool/job-1.job"));
    EXPECT_EQ(readFile(path("data/Spool/job-1.job")), "PK-archive");
}

TEST_F(SpoolerClient, MissingCutDataSendsNothingAndSaysSo)
{
    spooler client;
    aim(client);
    prepareJob(client, "IN;");
    std::filesystem::remove(path("cut.plt"));
    client.sendJob();
    EXPECT_TRUE(client.isError());
    EXPECT_EQ(client.getUserTextId(), 492);
    EXPECT_TRUE(client.getErrorText().StartsWith("Error: Can't read the cut data")) << client.getErrorText();
    EXPECT_EQ(client.getKeptFile(), "");
    EXPECT_EQ(fake.connections(), 0) << "no empty job reaches the spooler";
    EXPECT_TRUE(filesIn(path("tmp")).empty());
}

TEST_F(SpoolerClient, JobFieldsLeftEmptyStillMakeAValidArchive)
{
    spooler client;
    aim(client);
    writeFile(path("cut.plt"), "x");
    client.setFilename(wxPath("cut.plt"));
    client.sendJob();
    ASSERT_FALSE(client.isError()) << client.getErrorText();
    ASSERT_TRUE(fake.waitForRequests(1));
    writeFile(path("received.job"), fake.requests()[0].bytes);
    cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(cJobArchive::read(wxPath("received.job"), content, error)) << error;
    EXPECT_EQ(content.job.name, "trelvic.ai") << "the default job name";
    EXPECT_EQ(content.job.status, "send");
    EXPECT_EQ(content.job.numCopies, "0");
    EXPECT_EQ(cJobArchive::check(content, "", cJobIdCipher()), cJobArchive::Check::accepted);
}

} // namespace
