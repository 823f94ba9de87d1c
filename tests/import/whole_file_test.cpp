// Reading an import's file whole, up to its limit: from a file whose length
// can be asked and from a pipe whose length cannot.

#include "import/whole_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace trv {
namespace {

struct WholeCase {
    const char* name;
    bool pipe;              // through a pipe (no length to ask)
    std::size_t size;       // bytes the source holds
    std::size_t limit;
    WholeFile expected;
    std::size_t keptAtLeast; // bytes of the start that bytes must hold
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class ReadWholeFile : public ::testing::TestWithParam<WholeCase> {};

TEST_P(ReadWholeFile, ReadsAllOrKeepsTheStart)
{
    const WholeCase& c = GetParam();
    std::string content(c.size, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 23);
    const std::filesystem::path file = std::filesystem::temp_directory_path()
                                       / ("trv_whole_" + std::to_string(getpid()) + "_" + c.name);
    std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));

    std::FILE* f = c.pipe ? popen(("cat '" + file.string() + "'").c_str(), "r") : std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string bytes = "left over";
    const WholeFile got = readWholeFile(f, c.limit, bytes);
    if (c.pipe)
        pclose(f);
    else
        std::fclose(f);
    std::filesystem::remove(file);

    EXPECT_EQ(got, c.expected);
    if (c.expected == WholeFile::Read) {
        EXPECT_EQ(bytes, content);
    }
    ASSERT_GE(bytes.size(), c.keptAtLeast);
    EXPECT_EQ(bytes.substr(0, c.keptAtLeast), content.substr(0, c.keptAtLeast));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ReadWholeFile,
    ::testing::Values(WholeCase{"empty", false, 0, 100, WholeFile::Read, 0},
                      WholeCase{"under_the_limit", false, 300000, 400000, WholeFile::Read, 300000},
                      WholeCase{"exactly_the_limit", false, 300000, 300000, WholeFile::Read, 300000},
                      // The length says so before anything is read; the head is kept
                      // to tell what kind of file it is.
                      WholeCase{"over_the_limit_keeps_its_start", false, 300000, 1000, WholeFile::TooLarge, 16},
                      WholeCase{"pipe_under_the_limit", true, 300000, 400000, WholeFile::Read, 300000},
                      WholeCase{"pipe_over_the_limit", true, 300000, 200000, WholeFile::TooLarge, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv
