#pragma once
// What every fuzz target does once before its first input: set the toolkit
// up, make its asserts findings (abort) and keep its log quiet.
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>

namespace trv::fuzz {

inline void abortOnAssert(const wxString&, int, const wxString&, const wxString&, const wxString&)
{
    std::abort(); // a toolkit assert is a finding
}

inline void initToolkit()
{
    static wxInitializer init;
    wxSetAssertHandler(abortOnAssert);
    wxLog::EnableLogging(false);
}

} // namespace trv::fuzz
