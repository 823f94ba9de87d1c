#pragma once
// Window code of the cut dialog, its preview panel and canvas runs on the
// main thread only. A call from another thread is a programming error:
// debug builds assert, and every build returns before a window is touched
// (wxCHECK_RET and wxCHECK_MSG check in every build).

#include <wx/debug.h>
#include <wx/thread.h>

#define TRV_MAIN_THREAD_ONLY() wxCHECK_RET(wxIsMainThread(), "window code called off the main thread")
#define TRV_MAIN_THREAD_ONLY_OR(result) \
    wxCHECK_MSG(wxIsMainThread(), result, "window code called off the main thread")
