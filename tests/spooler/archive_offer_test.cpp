// Offering archives of the queue folder to a device: what is queued with which
// fields, which refusals clean the queue, and archives made to mislead.
#include "tests/spooler/spooler_fixture.h"

#include "tests/support/fake_cutter.h"
#include "tests/support/zip_builder.h"

#include <filesystem>
#include <random>

namespace {

using spooler::device;
using spooler::job;
using trv::cJobIdCipher;
using trv::test::FakeTcpCutter;
using trv::test::ZipBuilder;

// The id and children go in as they are, without escaping, so a test can place blanks, line breaks
// or broken text in the id, and whole elements before the closing tag.
std::string jobXml(const std::string& destination, const std::string& id, const std::string& children = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<job destination=\"" + destination +
           "\" name=\"Hand made\">\n<id>" + id + "</id>\n" + children + "</job>\n";
}

// Sets the unpacked size that the zip's headers record for one entry.
void recordSize(std::string& zip, const std::string& entry, uint32_t size)
{
    // Overwrites four bytes in place, lowest byte first as zip stores numbers: 5000 (0x1388)
    // becomes 88 13 00 00. The length of the zip stays the same, so all offsets in it remain
    // valid.
    auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    // Local file headers: the unpacked size lies 22 bytes after the signature and the name 30
    // bytes after it. Only entry.size() bytes of the name are compared, so a longer name with the
    // same beginning matches too.
    for (size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4))
        if (zip.compare(at + 30, entry.size(), entry) == 0)
            put(at + 22);
    // The central directory records the size a second time, here at 24 with the name at 46. Both
    // places must change, or the two would contradict each other and the result would depend on
    // which one a reader uses.
    for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
        if (zip.compare(at + 46, entry.size(), entry) == 0)
            put(at + 24);
}

class ArchiveOfferTest : public trv::test::SpoolerTest {
protected:
    void SetUp() override
    {
        SpoolerTest::SetUp();
        // Only offers are looked at here: the worker sends nothing.
        m_context.timing.passInterval = std::chrono::hours(1);
    }
    // Returns the full path, which is also the key that findJob() and hasJob() take for the queued
    // job. A failed write is reported, but the test goes on.
    wxString zipFile(const std::string& file, const ZipBuilder& zip)
    {
        EXPECT_TRUE(zip.write(queueDir() / file));
        return wxString::FromUTF8((queueDir() / file).string().c_str());
    }
    // Keeps the order of getJobs(), so a test can compare both the content and the order of the
    // queue.
    std::vector<wxString> files(device* dev)
    {
        std::vector<wxString> out;
        for (const job& j : dev->getJobs())
            out.push_back(j.file);
        return out;
    }
};

TEST_F(ArchiveOfferTest, QueuesTheFieldsOfJobXml)
{
    // The id must be made for the unpacked size of job.plt, here the 4 bytes of "IN;;". With
    // another size the offer would end in refusedCheck.
    const std::string id = cJobIdCipher().makeId(4);
    const wxString file = zipFile(
        "1.job", ZipBuilder()
                     .add("job.xml", jobXml("A", id,
                                            "<folder>current</folder><status default=\"resend\"/>"
                                            "<manufacturer>Roland</manufacturer><user>Ann</user><host>shop</host>"
                                            "<dimensions>10 x 20 mm</dimensions><numcopies>3</numcopies>"
                                            "<job_information date=\"d1\" customername=\"c\" vinylinfo=\"v\" "
                                            "treatment=\"t\" signmaterial=\"s\" estimatedtime=\"e\" misc=\"m\"/>"
                                            "<job_information misc=\"second\"/>"))
                     .add("job.plt", "IN;;"));
    device* dev = startDevice("A");
    ASSERT_EQ(dev->loadJobArchive(file), device::offer::queued);
    job j;
    ASSERT_TRUE(dev->findJob(file, j));
    EXPECT_EQ(j.name, "Hand made");
    EXPECT_EQ(j.folder, "current");
    EXPECT_EQ(j.status, "resend"); // an element without text gives its "default"
    EXPECT_EQ(j.manufacturer, "Roland");
    EXPECT_EQ(j.user, "Ann");
    EXPECT_EQ(j.host, "shop");
    EXPECT_EQ(j.dimensions, "10 x 20 mm");
    EXPECT_EQ(j.numcopies, "3");
    EXPECT_EQ(j.progress, 0); // missing progress and created read as 0
    EXPECT_EQ(j.created, 0);
    // The archive holds two job_information elements. Expecting "m" and not "second" for misc
    // shows that the first one counts.
    EXPECT_EQ((std::vector<wxString>{j.date, j.customername, j.vinylinfo, j.treatment, j.signmaterial,
                                     j.estimatedtime, j.misc}),
              (std::vector<wxString>{"d1", "c", "v", "t", "s", "e", "m"}));
    EXPECT_EQ(j.dataSize, 4u);
}

// Ids as senders may write them, for job.plt of 1234 bytes.
struct IdCase {
    const char* name;
    // Receives the valid id for 1234 bytes and returns the text to write into job.xml. It may
    // ignore the argument.
    std::function<std::string(const std::string& id)> make;
    // False stands for refusedCheck in particular, not for just any refusal.
    bool queued;
};

class IdTest : public ArchiveOfferTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(IdTest, ChecksTheIdAgainstTheCutData)
{
    const std::string id = GetParam().make(cJobIdCipher().makeId(1234));
    const wxString file = zipFile("1.job", ZipBuilder().add("job.xml", jobXml("A", id)).add("job.plt", std::string(1234, 'p')));
    device* dev = startDevice("A");
    EXPECT_EQ(dev->loadJobArchive(file), GetParam().queued ? device::offer::queued : device::offer::refusedCheck);
    EXPECT_EQ(dev->hasJob(file), GetParam().queued);
}

// ForAnotherSize is a well-formed id made for 1235 bytes, one more than job.plt holds, so only the
// size can refuse it. The 5000 digits begin with the valid id and are still refused, while its
// first 12 digits alone are enough. The case names become part of the test names, where gtest
// accepts no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Ids, IdTest,
    ::testing::Values(
        IdCase{"AsWritten", [](const std::string& id) { return id; }, true},
        IdCase{"LowerCase", [](const std::string& id) { return wxString(id).Lower().ToStdString(); }, true},
        IdCase{"BlanksAndLineBreaks",
               [](const std::string& id) { return id.substr(0, 4) + " \n " + id.substr(4, 6) + "\r\n\t" + id.substr(10); },
               true},
        IdCase{"CutTo12Digits", [](const std::string& id) { return id.substr(0, 12); }, true},
        IdCase{"ForAnotherSize", [](const std::string&) { return cJobIdCipher().makeId(1235); }, false},
        IdCase{"Empty", [](const std::string&) { return std::string(); }, false},
        IdCase{"NotHex", [](const std::string&) { return std::string("no digits here"); }, false},
        IdCase{"FiveThousandDigits", [](const std::string& id) { return id + std::string(5000 - id.size(), 'A'); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each round queues an archive, deletes its file and then offers the archive of the case. Whether
// the job without a file is still listed afterwards tells if that offer cleaned the queue.
TEST_F(ArchiveOfferTest, RefusalsCleanTheQueueExceptForTheId)
{
    struct Case {
        const char* name;
        ZipBuilder zip;
        device::offer result;
        // Whether the offer drops the job whose file has vanished.
        bool cleaned;
    };
    // Fits the 3 bytes of "IN;". The "id" case uses an id for 4 bytes instead, and "destination"
    // differs from the device name only in case.
    const std::string good = cJobIdCipher().makeId(3);
    const std::vector<Case> cases = {
        {"queued", ZipBuilder().add("job.xml", jobXml("A", good)).add("job.plt", "IN;"), device::offer::queued, true},
        {"destination", ZipBuilder().add("job.xml", jobXml("a", good)).add("job.plt", "IN;"), device::offer::refused, true},
        {"job.xml", ZipBuilder().add("job.xml", "<job").add("job.plt", "IN;"), device::offer::refused, true},
        {"id", ZipBuilder().add("job.xml", jobXml("A", cJobIdCipher().makeId(4))).add("job.plt", "IN;"),
         device::offer::refusedCheck, false},
    };
    for (const Case& c : cases) {
        device* dev = startDevice("A");
        const wxString gone = zipFile(std::string("gone-") + c.name, ZipBuilder().add("job.xml", jobXml("A", good)).add("job.plt", "IN;"));
        ASSERT_EQ(dev->loadJobArchive(gone), device::offer::queued);
        // Must come after the offer above, which still has to read the file.
        std::filesystem::remove(queueDir() / (std::string("gone-") + c.name));
        const wxString offered = zipFile(std::string("offer-") + c.name, c.zip);
        EXPECT_EQ(dev->loadJobArchive(offered), c.result) << c.name;
        EXPECT_EQ(dev->hasJob(gone), !c.cleaned) << c.name;
    }
}

TEST_F(ArchiveOfferTest, ReofferedArchiveIsOneRecordAtTheEndWithItsFieldsAgain)
{
    ArchiveSpec spec;
    const wxString first = makeArchive("1.job", spec);
    const wxString second = makeArchive("2.job", spec);
    device* dev = startDevice("A");
    ASSERT_EQ(dev->loadJobArchive(first), device::offer::queued);
    ASSERT_EQ(dev->loadJobArchive(second), device::offer::queued);
    // Values that differ from those in the archive, so the "send" and "current" expected below
    // show that the second offer read the fields again.
    dev->updateJob(first, [](job& j) { j.status = "Done"; j.folder = "completed"; });
    ASSERT_EQ(dev->loadJobArchive(first), device::offer::queued);
    EXPECT_EQ(files(dev), (std::vector<wxString>{second, first}));
    job j;
    ASSERT_TRUE(dev->findJob(first, j));
    EXPECT_EQ(j.status, "send");
    EXPECT_EQ(j.folder, "current");
}

// Both archives come from the same spec and differ only in the cipher that made their id, so the
// refusal of the second one is due to the key and counter in the settings.
TEST_F(ArchiveOfferTest, BothProgramsSetToAnotherKeyAgree)
{
    const char* key = "00112233445566778899AABBCCDDEEFF";
    const char* counter = "0F0E0D0C0B0A09080706050403020100";
    writeConfig(std::string("<JobIdKey>") + key + "</JobIdKey><JobIdCounter>" + counter + "</JobIdCounter>\n", "");
    cJobIdCipher::Block k, c;
    ASSERT_TRUE(cJobIdCipher::parseBlock(key, k));
    ASSERT_TRUE(cJobIdCipher::parseBlock(counter, c));
    ArchiveSpec spec;
    const wxString ours = makeArchive("ours.job", spec, cJobIdCipher(k, c));
    const wxString theirs = makeArchive("default.job", spec);
    device* dev = startDevice("A");
    EXPECT_EQ(dev->loadJobArchive(ours), device::offer::queued);
    EXPECT_EQ(dev->loadJobArchive(theirs), device::offer::refusedCheck);
}

TEST_F(ArchiveOfferTest, HostileArchivesAreRefusedOrFailTheirJob)
{
    FakeTcpCutter cutter;
    // A cutter that listens, so that the failure at the end comes from the archive and not from
    // the port.
    writeConfig("", tcpDevice("A", cutter.port()));
    // Replaces the hour from SetUp(), because the last archive must really reach the worker. The
    // device is paused until then.
    m_context.timing.passInterval = std::chrono::milliseconds(0);
    device* dev = startDevice("A");
    dev->setPaused(true);

    // The fixed seed gives the same noise in every run.
    std::mt19937 random(45);
    std::string noise(4096, '\0');
    for (char& ch : noise)
        ch = static_cast<char>(random());
    writeFile(queueDir() / "noise.job", noise);
    EXPECT_EQ(dev->loadJobArchive(wxPath("data/queue/noise.job")), device::offer::refused);

    const std::string plt(100000, 'q');
    std::string whole = [&] {
        ZipBuilder().add("job.xml", jobXml("A", cJobIdCipher().makeId(plt.size()))).add("job.plt", plt).write(path("whole.zip"));
        return readFile(path("whole.zip"));
    }();
    // A zip has its central directory at the end, so the first half lacks it. Either kind of
    // refusal will do.
    writeFile(queueDir() / "truncated.job", whole.substr(0, whole.size() / 2));
    EXPECT_NE(dev->loadJobArchive(wxPath("data/queue/truncated.job")), device::offer::queued);

    // Headers that claim more than the limit, with an id that matches them.
    const uint32_t huge = 0xF0000000u;
    // The id is made for the claimed 4026531840 bytes, so it agrees with the header, and the
    // refusal has to come from the size itself.
    ZipBuilder().add("job.xml", jobXml("A", cJobIdCipher().makeId(huge))).add("job.plt", plt).write(path("huge.zip"));
    std::string hugeZip = readFile(path("huge.zip"));
    recordSize(hugeZip, "job.plt", huge);
    writeFile(queueDir() / "huge.job", hugeZip);
    EXPECT_EQ(dev->loadJobArchive(wxPath("data/queue/huge.job")), device::offer::refusedCheck);

    // Headers that claim less than the entry holds: queued on their word, then
    // failed when the data does not match what was checked.
    const uint32_t claimed = 5000;
    // The id and the patched headers both say 5000 while the entry unpacks to 100000 bytes, so the
    // offer finds nothing wrong.
    ZipBuilder().add("job.xml", jobXml("A", cJobIdCipher().makeId(claimed), "<folder>current</folder><status>send</status>")).add("job.plt", plt).write(path("short.zip"));
    std::string shortZip = readFile(path("short.zip"));
    recordSize(shortZip, "job.plt", claimed);
    writeFile(queueDir() / "short.job", shortZip);
    const wxString shortFile = wxPath("data/queue/short.job");
    ASSERT_EQ(dev->loadJobArchive(shortFile), device::offer::queued);
    dev->setPaused(false);
    // One finished job is enough to wait for, since none of the earlier archives was queued.
    ASSERT_TRUE(m_recorder.waitForFinished(1));
    job j;
    ASSERT_TRUE(dev->findJob(shortFile, j));
    EXPECT_EQ(j.folder, "failed");
    EXPECT_EQ(j.status, "Error: Can't read job data");
}

} // namespace
