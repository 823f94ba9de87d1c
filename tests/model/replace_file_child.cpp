// Replaces a file whole, as every save of the programs does, so that a test
// can run the replacement in a process of its own: under the fault shim
// (tests/support/fault_shim.c), which fails a step or kills the process
// there.
//
//   trv_replace_file_child TARGET SOURCE [DATA_FOLDER]
//
// writes SOURCE's bytes as TARGET, recording the save in DATA_FOLDER when
// given (as the main program does in its own). Exit 0 when replaced; 1 with
// the reason on standard error when not.

#include "model/atomic_file.h"

#include <wx/init.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    if (argc < 3 || argc > 4 || !toolkit.IsOk()) {
        std::fputs("usage: trv_replace_file_child TARGET SOURCE [DATA_FOLDER]\n", stderr);
        return 2;
    }
    if (argc == 4)
        trv::setSaveRecordFolder(wxString::FromUTF8(argv[3]));
    std::ifstream in(argv[2], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    wxString error;
    if (trv::replaceFile(wxString::FromUTF8(argv[1]), bytes.data(), bytes.size(), error))
        return 0;
    std::fprintf(stderr, "%s\n", static_cast<const char*>(error.utf8_str()));
    return 1;
}
