// The job archive as the main program writes it and the spooler reads it:
// entries and their order, job.xml's elements and attribute order, the job id
// against job.plt, and archives that are damaged or made by someone else.
#include "device/job_archive.h"

#include "tests/support/test_env.h"
#include "tests/support/zip_builder.h"

#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>
#include <wx/zipstrm.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

using trv::cJobArchive;
using trv::cJobIdCipher;
using trv::_jobDescription;

struct Entry {
    std::string name;
    std::string bytes;
    wxZipMethod method;
};

// Every entry of a zip file in stored order, unpacked by the toolkit's reader.
std::vector<Entry> entriesOf(const std::filesystem::path& file)
{
    std::vector<Entry> out;
    wxFFileInputStream in(wxString::FromUTF8(file.string()));
    wxZipInputStream zip(in);
    for (std::unique_ptr<wxZipEntry> e(zip.GetNextEntry()); e; e.reset(zip.GetNextEntry())) {
        std::string bytes;
        char buf[4096];
        while (zip.Read(buf, sizeof buf).LastRead() > 0)
            bytes.append(buf, zip.LastRead());
        out.push_back(Entry{e->GetInternalName().utf8_string(), bytes, static_cast<wxZipMethod>(e->GetMethod())});
    }
    return out;
}

std::vector<std::string> childNames(const wxXmlNode* parent)
{
    std::vector<std::string> out;
    for (const wxXmlNode* n = parent->GetChildren(); n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE)
            out.push_back(n->GetName().utf8_string());
    return out;
}

std::vector<std::string> attributeNames(const wxXmlNode* node)
{
    std::vector<std::string> out;
    for (const wxXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext())
        out.push_back(a->GetName().utf8_string());
    return out;
}

_jobDescription fullJob()
{
    _jobDescription job;
    job.destination = "Cutter A";
    job.name = "sign.ai";
    job.date = "2024-05-01";
    job.customerName = wxString::FromUTF8("M\xc3\xbcller & Sons <GmbH>");
    job.vinylInfo = "Oracal 651";
    job.treatment = "none";
    job.signMaterial = "aluminium";
    job.estimatedTime = "5 min";
    job.misc = "say \"hello\"";
    job.user = "Sign Maker";
    job.host = "workshop";
    job.manufacturer = "Roland";
    job.dimensions = "120.50 x 30.00 mm";
    job.numCopies = "3";
    job.status = "send";
    job.created = 1700000000;
    return job;
}

class JobArchive : public trv::test::TempDirTest {
protected:
    // Writes the cut data and an archive of it; the archive's path.
    std::filesystem::path makeArchive(_jobDescription& job, const std::string& cutData,
                                      const std::vector<unsigned char>& png = {},
                                      const cJobIdCipher& cipher = cJobIdCipher())
    {
        writeFile(path("cut.plt"), cutData);
        wxString error;
        EXPECT_TRUE(cJobArchive::write(wxPath("job.zip"), job, png, wxPath("cut.plt"), cipher, error)) << error;
        return path("job.zip");
    }
};

TEST_F(JobArchive, HoldsDescriptionPreviewAndCutDataInThisOrder)
{
    _jobDescription job = fullJob();
    std::string cutData = "IN;";
    for (int i = 0; i < 200; ++i)
        cutData += "PU" + std::to_string(i) + ",0;PD400," + std::to_string(i) + ";";
    cutData += "\x03";
    const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0x00};
    const auto entries = entriesOf(makeArchive(job, cutData, png));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "job.xml");
    EXPECT_EQ(entries[1].name, "job.png");
    EXPECT_EQ(entries[2].name, "job.plt");
    EXPECT_EQ(entries[0].bytes, cJobArchive::describe(job));
    EXPECT_EQ(entries[1].bytes, std::string(png.begin(), png.end()));
    EXPECT_EQ(entries[2].bytes, cutData) << "the cut data travels unchanged";
    EXPECT_EQ(entries[0].method, wxZIP_METHOD_DEFLATE);
    EXPECT_EQ(entries[2].method, wxZIP_METHOD_DEFLATE);
}

TEST_F(JobArchive, WithoutPreviewTheEntryIsPresentAndEmpty)
{
    _jobDescription job = fullJob();
    const auto entries = entriesOf(makeArchive(job, "IN;"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "job.png");
    EXPECT_EQ(entries[1].bytes, "");
}

TEST_F(JobArchive, IdStandsForTheSizeOfTheCutData)
{
    for (const std::string& cutData : {std::string("x"), std::string(70000, 'P')}) {
        _jobDescription job = fullJob();
        makeArchive(job, cutData);
        EXPECT_EQ(job.id.length(), 16u);
        EXPECT_EQ(cJobIdCipher().readId(job.id), cutData.size());
    }
}

TEST_F(JobArchive, DescriptionHasEveryElementInOrder)
{
    _jobDescription job = fullJob();
    job.id = "0123456789ABCDEF";
    const std::string text = cJobArchive::describe(job);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<job ", 0), 0u) << text;
    EXPECT_NE(text.find("\n  <job_information "), std::string::npos) << "indented by 2 blanks";
    EXPECT_NE(text.find("\n  <numcopies>3</numcopies>"), std::string::npos) << text;

    wxMemoryInputStream in(text.data(), text.size());
    wxXmlDocument doc(in, "UTF-8");
    ASSERT_TRUE(doc.IsOk());
    const wxXmlNode* root = doc.GetRoot();
    EXPECT_EQ(root->GetName(), "job");
    EXPECT_EQ(attributeNames(root), (std::vector<std::string>{"destination", "name"}));
    EXPECT_EQ(root->GetAttribute("destination"), "Cutter A");
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"job_information", "id", "user", "host", "manufacturer",
                                                          "dimensions", "numcopies", "status", "folder", "created",
                                                          "progress"}));
    const wxXmlNode* info = root->GetChildren();
    while (info->GetType() != wxXML_ELEMENT_NODE)
        info = info->GetNext();
    EXPECT_EQ(attributeNames(info), (std::vector<std::string>{"date", "customername", "vinylinfo", "treatment",
                                                              "signmaterial", "estimatedtime", "misc"}));
    EXPECT_EQ(info->GetAttribute("customername"), job.customerName) << "escaped and read back";
    EXPECT_EQ(info->GetChildren(), nullptr) << "job_information is an empty element";
}

TEST_F(JobArchive, EmptyFieldsStillWriteEveryElement)
{
    _jobDescription job;
    job.numCopies.clear();
    job.status.clear();
    const std::string text = cJobArchive::describe(job);
    wxMemoryInputStream in(text.data(), text.size());
    wxXmlDocument doc(in, "UTF-8");
    ASSERT_TRUE(doc.IsOk());
    EXPECT_EQ(childNames(doc.GetRoot()).size(), 11u);
    EXPECT_EQ(attributeNames(doc.GetRoot()), (std::vector<std::string>{"destination", "name"}));
    EXPECT_NE(text.find("<folder>current</folder>"), std::string::npos);
    EXPECT_NE(text.find("<progress>0</progress>"), std::string::npos);
}

// A control character in a text would make job.xml unreadable for every XML
// parser, and the spooler would drop the job without a word.
TEST_F(JobArchive, ControlCharactersCannotSpoilTheDescription)
{
    _jobDescription job = fullJob();
    job.name = wxString::FromUTF8("bad\x01name\x1b.ai");
    job.misc = wxString::FromUTF8("line one\nline two\ttab");
    makeArchive(job, "IN;");
    cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(cJobArchive::read(wxPath("job.zip"), content, error)) << error;
    EXPECT_EQ(content.job.name, "bad_name_.ai");
    EXPECT_EQ(content.job.misc, job.misc);
}

TEST_F(JobArchive, ReadsBackWhatWasWritten)
{
    _jobDescription job = fullJob();
    makeArchive(job, "IN;PU;");
    cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(cJobArchive::read(wxPath("job.zip"), content, error)) << error;
    const _jobDescription& back = content.job;
    EXPECT_EQ(back.destination, job.destination);
    EXPECT_EQ(back.name, job.name);
    EXPECT_EQ(back.customerName, job.customerName);
    EXPECT_EQ(back.misc, job.misc);
    EXPECT_EQ(back.id, job.id);
    EXPECT_EQ(back.user, job.user);
    EXPECT_EQ(back.host, job.host);
    EXPECT_EQ(back.manufacturer, job.manufacturer);
    EXPECT_EQ(back.dimensions, job.dimensions);
    EXPECT_EQ(back.numCopies, "3");
    EXPECT_EQ(back.status, "send");
    EXPECT_EQ(back.folder, "current");
    EXPECT_EQ(back.created, 1700000000u);
    EXPECT_EQ(back.progress, 0);
    EXPECT_TRUE(content.hasCutData);
    EXPECT_EQ(content.cutDataSize, 6u);
    EXPECT_EQ(cJobArchive::check(content, "Cutter A", cJobIdCipher()), cJobArchive::Check::accepted);
}

TEST_F(JobArchive, CutDataThatCannotBeReadMakesNoArchive)
{
    _jobDescription job = fullJob();
    wxString error;
    EXPECT_FALSE(cJobArchive::write(wxPath("job.zip"), job, {}, wxPath("missing.plt"), cJobIdCipher(), error));
    EXPECT_TRUE(error.StartsWith("Error: ")) << error;
    EXPECT_FALSE(std::filesystem::exists(path("job.zip")));
    EXPECT_FALSE(cJobArchive::write(wxPath("job.zip"), job, {}, wxString(), cJobIdCipher(), error));
}

TEST_F(JobArchive, ArchiveThatCannotBeWrittenIsReported)
{
    _jobDescription job = fullJob();
    writeFile(path("cut.plt"), "IN;");
    wxString error;
    EXPECT_FALSE(cJobArchive::write(wxPath("no/such/folder/job.zip"), job, {}, wxPath("cut.plt"), cJobIdCipher(),
                                    error));
    EXPECT_TRUE(error.StartsWith("Error: ")) << error;
    EXPECT_EQ(readFile(path("cut.plt")), "IN;") << "the cut data is only read";
}

// ---------------------------------------------------------------- the spooler's check

struct CheckCase {
    const char* name;
    std::function<void(std::string& xmlText, std::string& plt, bool& withPlt)> change;
    cJobArchive::Check expected;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class JobArchiveCheck : public trv::test::TempDirTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(JobArchiveCheck, AcceptsOnlyWholeJobsForThisDevice)
{
    _jobDescription job = fullJob();
    std::string plt(1234, 'P');
    job.id = cJobIdCipher().makeId(plt.size());
    std::string text = cJobArchive::describe(job);
    bool withPlt = true;
    GetParam().change(text, plt, withPlt);
    trv::test::ZipBuilder zip;
    zip.add("job.xml", text).add("job.png", "");
    if (withPlt)
        zip.add("job.plt", plt);
    ASSERT_TRUE(zip.write(path("job.zip")));

    cJobArchive::Content content;
    wxString error;
    ASSERT_TRUE(cJobArchive::read(wxPath("job.zip"), content, error)) << error;
    EXPECT_EQ(cJobArchive::check(content, "Cutter A", cJobIdCipher()), GetParam().expected);
}

void replace(std::string& s, const std::string& from, const std::string& to)
{
    size_t at = s.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JobArchiveCheck,
    ::testing::Values(
        CheckCase{"as_written", [](std::string&, std::string&, bool&) {}, cJobArchive::Check::accepted},
        CheckCase{"id_in_lower_case",
                  [](std::string& x, std::string&, bool&) {
                      const std::string id = cJobIdCipher().makeId(1234);
                      replace(x, id, wxString(id).Lower().utf8_string());
                  },
                  cJobArchive::Check::accepted},
        CheckCase{"cut_data_one_byte_longer", [](std::string&, std::string& p, bool&) { p += "P"; },
                  cJobArchive::Check::sizeMismatch},
        CheckCase{"destination_differs_in_case",
                  [](std::string& x, std::string&, bool&) { replace(x, "\"Cutter A\"", "\"cutter a\""); },
                  cJobArchive::Check::otherDestination},
        CheckCase{"empty_id",
                  [](std::string& x, std::string&, bool&) {
                      replace(x, "<id>" + cJobIdCipher().makeId(1234) + "</id>", "<id/>");
                  },
                  cJobArchive::Check::noId},
        CheckCase{"no_cut_data", [](std::string&, std::string&, bool& with) { with = false; },
                  cJobArchive::Check::noCutData}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- hostile archives

void spit(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct HostileCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileArchive : public trv::test::TempDirTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileArchive, IsRefusedWithAClearError)
{
    GetParam().make(path("job.zip"));
    cJobArchive::Content content;
    wxString error;
    EXPECT_FALSE(cJobArchive::read(wxPath("job.zip"), content, error));
    EXPECT_TRUE(error.StartsWith("Error: ")) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileArchive,
    ::testing::Values(
        HostileCase{"missing_file", [](const std::filesystem::path&) {}},
        HostileCase{"empty_file", [](const std::filesystem::path& p) { spit(p, ""); }},
        HostileCase{"not_a_zip",
                    [](const std::filesystem::path& p) { spit(p, "IN;PU0,0;"); }},
        HostileCase{"truncated_zip",
                    [](const std::filesystem::path& p) {
                        trv::test::ZipBuilder().add("job.xml", "<job/>").add("job.plt", "IN;").write(p);
                        std::string bytes = slurp(p);
                        spit(p, bytes.substr(0, 20));
                    }},
        HostileCase{"no_description",
                    [](const std::filesystem::path& p) { trv::test::ZipBuilder().add("job.plt", "IN;").write(p); }},
        HostileCase{"description_not_xml",
                    [](const std::filesystem::path& p) {
                        trv::test::ZipBuilder().add("job.xml", "<job><id>").add("job.plt", "IN;").write(p);
                    }},
        // Packs to a few kilobytes, unpacks beyond the limit.
        HostileCase{"description_too_large",
                    [](const std::filesystem::path& p) {
                        trv::test::ZipBuilder()
                            .add("job.xml", "<job>" + std::string(cJobArchive::kMaxDescriptionBytes, ' ') + "</job>")
                            .write(p);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
