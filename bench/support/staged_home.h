#pragma once
// For benchmarks that start a document as the program does: a fresh HOME
// whose config.xml holds the given elements (inside Config), the program's
// name set, and the staged tree (res.pkg, drivers.pkg) as the install
// prefix: the benchmark lies in <build>/bench, the staged tree in
// <build>/stage. The folder is made once per program (the first call's name)
// and removed at exit. A later call with other elements than the last one
// writes config.xml anew with them, so that a case starts from the settings
// it names; a call with the same elements leaves the file, and what a
// document saved into it, alone.

#include <filesystem>
#include <string>

namespace trv::bench {

std::filesystem::path prepareStagedHome(const std::string& name, const std::string& configElements);

} // namespace trv::bench
