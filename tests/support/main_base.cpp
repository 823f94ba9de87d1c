// GoogleTest main for tests that need the toolkit's non-GUI part.
#include "tests/support/test_env.h"

#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk()) {
        fprintf(stderr, "cannot initialise the toolkit\n");
        return 1;
    }
    trv::test::installToolkitAssertHandler();
    wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Warning);
    return RUN_ALL_TESTS();
}
