#pragma once
// Replacing a file whole: what the XML store's save does with a document,
// for bytes formatted elsewhere.

#include <wx/string.h>

#include <cstddef>

namespace trv {

// Writes bytes into a temporary file beside target, flushes it to the disk
// and renames it over target. On failure target is untouched, the temporary
// file is removed and error says why. Compiled with the XML store (xml.cpp),
// in each of its builds.
bool replaceFile(const wxString& target, const void* bytes, size_t size, wxString& error);

} // namespace trv
