#pragma once
// A peer on loopback with an address of its own, for servers that tell their
// peers apart by address (127.0.0.0/8 is all this machine's).

#include <string>

namespace trv::test {

// A TCP connection to 127.0.0.1:port from the loopback address `from`; the
// descriptor, connected or not (the caller closes it).
int connectFrom(const std::string& from, int port);

} // namespace trv::test
