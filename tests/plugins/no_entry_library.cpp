// A loadable library without CreatePlugin: the host must unload it again
// and add nothing.

#include "tests/plugins/trace.h"

namespace {
trv::test::LibraryLifetime g_lifetime("NoEntry");
}

extern "C" __attribute__((visibility("default"))) int trvNotAPlugin()
{
    return 42;
}
