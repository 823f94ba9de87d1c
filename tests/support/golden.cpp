#include "tests/support/golden.h"

#include "tests/support/test_env.h"

#include <cstdlib>
#include <filesystem>

namespace trv::test {

namespace {
// Failures the running test has recorded so far.
int failures()
{
    const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < result.total_part_count(); ++i)
        n += result.GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}

// Loads the golden into expected, or writes img as the golden. compare is
// true only when there is something to compare (not written, no failure).
void loadOrWrite(const wxImage& img, const std::filesystem::path& golden, wxImage& expected, bool& compare)
{
    compare = false;
    if (std::getenv("TRV_UPDATE_GOLDENS")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(img.SaveFile(wxString::FromUTF8(golden.string()), wxBITMAP_TYPE_PNG));
        return;
    }
    ASSERT_TRUE(expected.LoadFile(wxString::FromUTF8(golden.string()), wxBITMAP_TYPE_PNG))
        << "missing golden " << golden << " (TRV_UPDATE_GOLDENS=1 writes it)";
    ASSERT_TRUE(expected.GetSize() == img.GetSize())
        << golden << " is " << expected.GetWidth() << " x " << expected.GetHeight() << ", the picture "
        << img.GetWidth() << " x " << img.GetHeight();
    compare = true;
}
} // namespace

void expectGolden(const wxImage& img, const std::string& name,
                  const std::function<void(const wxImage& golden)>& compare)
{
    const std::filesystem::path golden = fixture(name + ".png");
    const int failedBefore = failures();
    wxImage expected;
    bool ready = false;
    loadOrWrite(img, golden, expected, ready);
    if (ready)
        compare(expected);
    if (failures() > failedBefore && !std::getenv("TRV_UPDATE_GOLDENS")) {
        const std::filesystem::path actual = std::filesystem::read_symlink("/proc/self/exe").parent_path()
                                             / (golden.stem().string() + ".actual.png");
        img.SaveFile(wxString::FromUTF8(actual.string()), wxBITMAP_TYPE_PNG);
        ADD_FAILURE() << "actual picture written to " << actual;
    }
}

} // namespace trv::test
