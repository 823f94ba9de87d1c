#pragma once
// Shared by the test plug-in libraries: appends one line to the file named by
// the environment variable TRV_PLUGIN_TRACE, so that the tests can see the
// order of library loads, object creation and deletion, and library unloads.

#include <cstdio>
#include <cstdlib>

namespace trv::test {

inline void trace(const char* event, const char* who)
{
    const char* file = std::getenv("TRV_PLUGIN_TRACE");
    if (!file || !*file)
        return;
    if (std::FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s %s\n", event, who);
        std::fclose(f);
    }
}

// Records "load <who>" when its library is loaded and "unload <who>" when it
// is unloaded (static construction and destruction of the library).
struct LibraryLifetime {
    explicit LibraryLifetime(const char* who) : m_who(who) { trace("load", m_who); }
    ~LibraryLifetime() { trace("unload", m_who); }
    const char* m_who;
};

} // namespace trv::test
