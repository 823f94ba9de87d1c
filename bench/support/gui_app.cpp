#include "bench/support/gui_app.h"

#include <wx/app.h>
#include <wx/image.h>

#include <cstdlib>

namespace trv::bench {
namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override
    {
        wxImage::AddHandler(new wxPNGHandler);
        return true;
    }
};

wxAppConsole* createBenchApp()
{
    return new BenchApp;
}

// Runs before main, in every program that asks haveDisplay().
const bool guiApp = [] {
    if (!std::getenv("DISPLAY"))
        return false;
    wxApp::SetInitializerFunction(&createBenchApp);
    return true;
}();

} // namespace

bool haveDisplay()
{
    return guiApp && wxTheApp && dynamic_cast<wxApp*>(wxTheApp);
}

} // namespace trv::bench
