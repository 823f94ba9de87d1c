// The package index (model/package.h): what it hands out is what the
// toolkit's zip reader finds in the same package, for packages written by
// the toolkit and for the staged res.pkg; its searches give what the
// toolkit's archive file system gave; the directory is read once for every
// reader and thread, and again when the file is replaced.

#include "model/package.h"
#include "tests/support/test_env.h"
#include "tests/support/zip_builder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using trv::cPackage;

wxString pathOf(const fs::path& p)
{
    return wxString::FromUTF8(p.string());
}

std::string bytesOf(const std::vector<char>& v)
{
    return std::string(v.begin(), v.end());
}

// Every file of the package as the toolkit's own zip reader gives it.
std::map<std::string, std::string> readWithToolkit(const fs::path& package)
{
    std::map<std::string, std::string> files;
    wxFFileInputStream file(pathOf(package));
    wxZipInputStream zip(file);
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        if (entry->IsDir())
            continue;
        wxMemoryOutputStream out;
        zip.Read(out);
        std::string bytes(out.GetSize(), '\0');
        out.CopyTo(bytes.data(), bytes.size());
        files[entry->GetName(wxPATH_UNIX).utf8_string()] = bytes;
    }
    return files;
}

// A package written by the toolkit with a stored entry and a folder entry
// beside the deflated ones.
void writeMixedPackage(const fs::path& file, const std::string& big)
{
    wxFFileOutputStream out(pathOf(file));
    wxZipOutputStream zip(out);
    auto put = [&zip](const char* name, const std::string& bytes, bool stored) {
        auto* entry = new wxZipEntry(name);
        if (stored)
            entry->SetMethod(wxZIP_METHOD_STORE);
        zip.PutNextEntry(entry);
        zip.Write(bytes.data(), bytes.size());
    };
    put("top.txt", "at the top", false);
    zip.PutNextDirEntry("gfx/");
    put("gfx/a.png", "\x89PNG stored", true);
    put("gfx/icons/b.png", big, false);
    put("help/english/inline/index.htm", "<html>help</html>", false);
    put("empty.txt", "", false);
    zip.Close();
}

std::string bigText()
{
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += std::to_string(i * 7919 % 1000) + ' ';
    return big;
}

class Package : public trv::test::TempDirTest {
protected:
    fs::path mixed()
    {
        const fs::path file = dir() / "mixed.pkg";
        writeMixedPackage(file, bigText());
        return file;
    }
};

TEST_F(Package, HandsOutWhatTheToolkitReads)
{
    std::vector<fs::path> packages{mixed()};
    const fs::path staged = trv::test::stageDir() / "share" / "Trelvic2" / "res.pkg";
    if (fs::exists(staged))
        packages.push_back(staged); // as the build packs it
    for (const fs::path& file : packages) {
        SCOPED_TRACE(file.string());
        const auto package = cPackage::get(pathOf(file));
        const auto expected = readWithToolkit(file);
        ASSERT_FALSE(expected.empty());
        std::size_t files = 0;
        for (const wxString& name : package->names())
            files += name.EndsWith("/") ? 0 : 1;
        EXPECT_EQ(files, expected.size());
        for (const auto& [name, bytes] : expected) {
            std::vector<char> got;
            ASSERT_TRUE(package->read(wxString::FromUTF8(name), got)) << name;
            EXPECT_EQ(bytesOf(got), bytes) << name;
            EXPECT_TRUE(package->contains(wxString::FromUTF8(name))) << name;
        }
    }
}

TEST_F(Package, NamesAndSearchesAsTheToolkitFileSystem)
{
    const fs::path file = mixed();
    const auto package = cPackage::get(pathOf(file));
    // Leading "/" and "./" are no part of a name; folders are no files.
    std::vector<char> bytes;
    EXPECT_TRUE(package->read("/top.txt", bytes));
    EXPECT_TRUE(package->read("./gfx/a.png", bytes));
    EXPECT_EQ(bytesOf(bytes), "\x89PNG stored");
    EXPECT_TRUE(package->read("empty.txt", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(package->contains("gfx"));
    EXPECT_FALSE(package->contains("gfx/"));
    EXPECT_FALSE(package->read("gfx/", bytes));
    EXPECT_FALSE(package->contains("GFX/A.PNG")) << "names are exact";
    EXPECT_EQ(package->open("missing.png"), nullptr);

    if (!wxFileSystem::HasHandlerForPath("p.zip#zip:e"))
        wxFileSystem::AddHandler(new wxZipFSHandler);
    for (const char* wildcard : {"*", "*.txt", "gfx/*.png", "gfx/*", "help/*", "help/english/inline/*.htm",
                                 "nothing/*", "*.png"}) {
        SCOPED_TRACE(wildcard);
        wxFileSystem system;
        system.ChangePathTo(wxFileSystem::FileNameToURL(wxFileName(pathOf(file))) + "#zip:", true);
        std::vector<wxString> toolkit;
        for (wxString f = system.FindFirst(wildcard); !f.empty(); f = system.FindNext()) {
            // The toolkit writes a folder at the top as "/gfx".
            wxString name = f.AfterFirst('#').AfterFirst(':');
            if (name.StartsWith("/"))
                name.erase(0, 1);
            toolkit.push_back(name);
        }
        std::vector<wxString> index = package->find(wildcard);
        EXPECT_EQ(index, toolkit);
    }
}

TEST_F(Package, DirectoryReadOnceForAllReadersAndThreads)
{
    const fs::path file = mixed();
    const std::size_t before = cPackage::directoryReads();
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                std::vector<char> bytes;
                if (cPackage::get(pathOf(file))->read("gfx/icons/b.png", bytes) && bytesOf(bytes) == bigText())
                    ++good;
            }
        });
    for (std::thread& w : workers)
        w.join();
    EXPECT_EQ(good.load(), 400);
    EXPECT_EQ(cPackage::directoryReads() - before, 1u);

    // A new package at the same place is read anew, and only it is served.
    ASSERT_TRUE(trv::test::ZipBuilder().add("top.txt", "replaced").write(file));
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    std::vector<char> bytes;
    EXPECT_TRUE(cPackage::get(pathOf(file))->read("top.txt", bytes));
    EXPECT_EQ(bytesOf(bytes), "replaced");
    EXPECT_FALSE(cPackage::get(pathOf(file))->contains("gfx/a.png"));
    EXPECT_EQ(cPackage::directoryReads() - before, 2u);
}

// Damage that the directory does not show: the bytes of an entry.
TEST_F(Package, DamagedEntryReadsAsMissing)
{
    const fs::path file = mixed();
    std::string bytes = readFile(file);
    // The stored entry's bytes are in the file as they are: change one.
    const std::size_t at = bytes.find("\x89PNG stored");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 5] = 'X';
    const fs::path damaged = dir() / "damaged.pkg";
    writeFile(damaged, bytes);
    const auto package = cPackage::get(pathOf(damaged));
    std::vector<char> got;
    EXPECT_FALSE(package->read("gfx/a.png", got)) << "the CRC tells";
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(package->read("top.txt", got)) << "the others stay readable";

    // Garbage, an empty file, a missing one: an empty package, no crash.
    writeFile(dir() / "garbage.pkg", std::string(5000, 'P'));
    writeFile(dir() / "empty.pkg", "");
    for (const char* name : {"garbage.pkg", "empty.pkg", "none.pkg"}) {
        const auto nothing = cPackage::get(pathOf(dir() / name));
        EXPECT_TRUE(nothing->empty()) << name;
        EXPECT_FALSE(nothing->read("top.txt", got)) << name;
        EXPECT_TRUE(nothing->find("*").empty()) << name;
    }
}

} // namespace
