/*
 * Gives tests their paths, toolkit assert handling, a private folder and home, a comma-decimal
 * locale and a few process checks. Both assert handlers add to one atomic counter, and a second
 * counter of live ExpectToolkitAssert objects decides which handler is installed. The folder
 * fixture and the locale class change process-wide state when they start and put settings back
 * when they end, so tests that use them should not overlap in one process.
 */
#include "tests/support/test_env.h"

#include <wx/log.h>

#include <dlfcn.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>

namespace trv::test {

namespace {
std::atomic<int> g_asserts{0};

void onToolkitAssert(const wxString& file, int line, const wxString& func,
                     const wxString& cond, const wxString& msg)
{
    ++g_asserts;
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assert in " << func.utf8_str().data() << ": " << cond.utf8_str().data()
        << (msg.empty() ? "" : " — ") << msg.utf8_str().data();
}

std::filesystem::path envPath(const char* name, const std::filesystem::path& fallback)
{
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset and gives the fallback.
    return v && *v ? std::filesystem::path(v) : fallback;
}
} // namespace

std::filesystem::path sourceDir()
{
    return envPath("TRV_SOURCE_DIR", std::filesystem::current_path());
}

std::filesystem::path stageDir()
{
    return envPath("TRV_STAGE_DIR", sourceDir() / "build" / "stage");
}

std::filesystem::path fixture(const std::string& relative)
{
    return sourceDir() / "tests" / "fixtures" / relative;
}

std::size_t firstInvalidUtf8(const std::string& bytes)
{
    // Unsigned bytes keep the mask tests and shifts below free of sign extension.
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        std::size_t len = 0;
        unsigned long cp = 0;
        // The smallest code point that needs this length; a smaller result is an overlong form. E2
        // 82 AC starts with cp 2, becomes 0x82, then 0x20AC, which passes the minimum of 0x800. C0
        // 80 gives 0, below 0x80, and is rejected.
        unsigned long min = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; min = 0x10000; }
        else return i;
        // Checked before the continuation bytes are read, so a sequence cut off at the end is
        // reported at its lead byte and the loop stays inside the string.
        if (i + len > n)
            return i;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return std::string::npos;
}

int toolkitAssertCount() { return g_asserts.load(); }

void installToolkitAssertHandler() { wxSetAssertHandler(onToolkitAssert); }

// While an ExpectToolkitAssert lives, asserts are counted but are no failures.
namespace {
std::atomic<int> g_expecting{0};
void onExpectedAssert(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    ++g_asserts;
}
} // namespace

ExpectToolkitAssert::ExpectToolkitAssert() : m_start(g_asserts.load())
{
    // Only the first of nested objects swaps the handler, and only the last one to go swaps it
    // back. An outer object's count includes the asserts seen during an inner one.
    if (g_expecting++ == 0)
        wxSetAssertHandler(onExpectedAssert);
}

ExpectToolkitAssert::~ExpectToolkitAssert()
{
    if (--g_expecting == 0)
        wxSetAssertHandler(onToolkitAssert);
}

int ExpectToolkitAssert::count() const { return g_asserts.load() - m_start; }

void TempDirTest::SetUp()
{
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto candidate = base / ("trv-test-" + std::to_string(rd()));
        std::error_code ec;
        // False for a name that already exists, so a folder left by another run is never adopted;
        // the loop then draws a new number, up to 100 times.
        if (std::filesystem::create_directory(candidate, ec)) {
            m_dir = candidate;
            break;
        }
    }
    // A failure returns from here, before HOME is changed.
    ASSERT_FALSE(m_dir.empty()) << "cannot create a temporary folder";
    if (const char* h = std::getenv("HOME")) {
        m_hadHome = true;
        m_oldHome = h;
    }
    std::filesystem::create_directories(m_dir / "home");
    setenv("HOME", (m_dir / "home").c_str(), 1);
}

void TempDirTest::TearDown()
{
    if (m_hadHome)
        setenv("HOME", m_oldHome.c_str(), 1);
    else
        unsetenv("HOME");
    if (!m_dir.empty()) {
        // With an error code, a folder that cannot be removed raises no exception during teardown.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
}

wxString TempDirTest::wxPath(const std::string& name) const
{
    return wxString::FromUTF8(path(name).string());
}

void TempDirTest::writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << p;
}

// A file that cannot be opened reads as an empty string.
std::string TempDirTest::readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

CommaLocale::CommaLocale()
{
    const char* cur = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string it returned.
    m_old = cur ? cur : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            const std::lconv* lc = std::localeconv();
            // A locale that loads may still use another decimal separator, so the result is
            // checked and the next name tried.
            if (lc && lc->decimal_point && std::string(lc->decimal_point) == ",") {
                m_ok = true;
                m_name = name;
                try {
                    std::locale::global(std::locale(name));
                } catch (...) {
                }
                return;
            }
        }
    }
    // A rejected candidate may still be in force here.
    std::setlocale(LC_ALL, m_old.c_str());
}

CommaLocale::~CommaLocale()
{
    if (m_ok) {
        std::setlocale(LC_ALL, m_old.c_str());
        std::locale::global(std::locale::classic());
    }
}

void keepWindowToolkitLoaded()
{
    // Static, so the library is opened once however often this is called; RTLD_NODELETE keeps it
    // mapped.
    static void* const toolkit = dlopen("libwx_gtk3u_core-3.2.so.0", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    ASSERT_NE(toolkit, nullptr) << dlerror();
}

bool childHandlesSignal(int pid, int sig)
{
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    const std::filesystem::path image = std::filesystem::read_symlink(proc / "exe", error);
    // The same image as this program means the child has not reached its exec yet; an unreadable
    // link, as for a child that is gone, also gives false.
    if (error || image == std::filesystem::read_symlink("/proc/self/exe", error))
        return false;
    std::ifstream status(proc / "status");
    // SigCgt is a hexadecimal mask with signal n at bit n - 1: for SIGTERM, 15, a mask of 4000
    // shifted right by 14 leaves 1.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

} // namespace trv::test
