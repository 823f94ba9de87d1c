#pragma once
// For benchmarks that start a document as the program does: a fresh HOME
// whose config.xml holds the given elements (inside Config), the program's
// name set, and the staged tree (res.pkg, drivers.pkg) as the install
// prefix: the benchmark lies in <build>/bench, the staged tree in
// <build>/stage. Made once per program and removed at exit; later calls
// return the same folder.

#include <filesystem>
#include <string>

namespace trv::bench {

std::filesystem::path prepareStagedHome(const std::string& name, const std::string& configElements);

} // namespace trv::bench
