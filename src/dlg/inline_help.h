#pragma once
// The address of the inline help pages inside res.pkg for a dialog's help
// pane: "wxfs:///<resource folder>/res.pkg;protocol=zip/help/<language>/inline/",
// the part inside the package in lower case (as the package holds it). The
// English pages stand in when the package lacks probePage for the language,
// and for a language name that could leave its folder ("/", "\\", ":", "#",
// ";" or "..").

#include <wx/string.h>

namespace trv::dialogs {

wxString inlineHelpBase(const wxString& language, const wxString& probePage);

} // namespace trv::dialogs
