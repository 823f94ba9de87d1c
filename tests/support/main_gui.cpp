// GoogleTest main for tests that open windows (run under xvfb-run). The
// toolkit's window part is started only when tests run, so that listing the
// tests (test discovery at build time) needs no display.
#include "tests/support/test_env.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

namespace {
// On a loaded machine the virtual display can refuse a new client for a
// moment; the toolkit gives up at once and says nothing useful. Wait for the
// display (up to half a minute), saying each time it does not answer.
bool waitForDisplay()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        std::fprintf(stderr, "DISPLAY is not set\n");
        return false;
    }
    for (int attempt = 1; attempt <= 30; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return true;
        }
        std::fprintf(stderr, "display %s does not answer (attempt %d)\n", name, attempt);
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!waitForDisplay())
        return 1;
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot initialise the toolkit (is there a display?)\n");
        return 1;
    }
    trv::test::installToolkitAssertHandler();
    wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Warning);
    int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
