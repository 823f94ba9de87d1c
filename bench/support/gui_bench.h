#pragma once
// For benchmarks that open windows: the toolkit's window part is started by
// the benchmark main (through this initializer) only when a display is
// there; without one, haveDisplay is false and the cases skip.

#include <wx/app.h>

#include <cstdlib>

namespace trv::bench {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

inline wxAppConsole* createBenchApp()
{
    return new BenchApp;
}

// Set before main runs, so that the benchmark main's initializer makes the
// window application.
inline const bool guiApp = [] {
    if (!std::getenv("DISPLAY"))
        return false;
    wxApp::SetInitializerFunction(&createBenchApp);
    return true;
}();

inline bool haveDisplay()
{
    return guiApp && wxTheApp && dynamic_cast<wxApp*>(wxTheApp);
}

} // namespace trv::bench
