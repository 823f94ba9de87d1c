#pragma once
// Translation files: the numbered texts of one language.
//
// Format: root element "Language" with the children "LanguageName",
// "LangCode" and "Translation"; each child of "Translation" carries the text
// number in its attribute "id" and the text as its content, where the two
// characters "\n" stand for a line break and "\t" for a blank. Numbers run
// from 0; loading stops at the first missing number from 1 on, and of two
// elements with the same number the first counts.

#include <wx/string.h>

#include <vector>

class WXDLLIMPEXP_FWD_BASE wxInputStream;

namespace trv {

// Reads a translation file into out (replacing its content): entries 0..N,
// where N + 1 is the first number from 1 on that the file lacks; entry 0 is
// the empty text when the file has none. Time is linear in the file size.
// Returns false when the stream is not a translation file; out then holds the
// single empty entry 0. Never throws.
bool readTranslations(wxInputStream& in, std::vector<wxString>& out);

// Turns the two-character sequences "\n" into a line break and "\t" into a
// blank (not a tab), as translation files and the XML store's getID do.
wxString decodeTranslationText(const wxString& raw);

// The English text of a message that can be shown before any translation is
// loaded (start-up problems with config.xml); empty for every other number.
wxString englishFallbackText(long id);

} // namespace trv
