#pragma once
// The process arguments, read so that a file name keeps its bytes whatever
// the C locale. The toolkit's own decoding follows the C library's
// character set: under the C locale (scripts, cron jobs, services) it read
// the arguments as Latin-1, and a UTF-8 file name then named no file.

#include <wx/string.h>

#include <string>
#include <vector>

namespace trv {

// The arguments as the toolkit should see them: the bytes of each decoded
// as UTF-8, bytes that are no UTF-8 kept in private-use characters, so that
// no byte is lost or changed before the file-name conversion is known. For
// main, before the toolkit starts.
std::vector<std::wstring> argumentsFromBytes(int argc, char** argv);

// One argument of argumentsFromBytes as the toolkit's file-name conversion
// reads its bytes: the text whose file-name bytes are the argument's own.
// Call once the toolkit is initialised (it chooses that conversion).
wxString argumentAsFileName(const wxString& argument);

} // namespace trv
