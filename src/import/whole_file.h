#pragma once
// Reading an import's file whole into memory, up to the importer's limit.

#include <cstddef>
#include <cstdio>
#include <string>

namespace trv {

enum class WholeFile {
    Read,     // bytes hold the whole file
    Failed,   // a read failed; bytes hold what came before
    TooLarge, // the file holds more than the limit; bytes hold its start
              // (its first 64 KiB, or what was read up to the limit),
              // enough to tell what kind of file it is
};

// Reads the open file f from its start (a pipe from where it stands) into
// bytes (emptied first). The
// buffer is sized once from the file's length where it can be asked, and a
// large one is advised onto huge pages (it is written once, front to back).
// A file whose length already says it is too large is not read past its
// first piece.
WholeFile readWholeFile(std::FILE* f, std::size_t limit, std::string& bytes);

} // namespace trv
