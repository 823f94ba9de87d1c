/*
 * Settles the help language by looking one page up in the package, then builds the address.
 */
#include "dlg/inline_help.h"

#include "model/xml.h"

namespace trv::dialogs {

wxString inlineHelpBase(const wxString& language, const wxString& probePage)
{
    wxString folder = language;
    if (!xml::isLanguageName(folder) || folder.Contains(";"))
        folder = "English";
    // Shared by the lookup and the returned address, so both name one folder: "German" gives
    // "help/german/inline/".
    auto inside = [](const wxString& lang) { return ("help/" + lang + "/inline/").Lower(); };
    const wxString package = xml::getResDir() + wxFILE_SEP_PATH + "res.pkg";
    xml archive;
    archive.openArchive(package, "*.htm");
    const bool present = archive.openArchiveFile(inside(folder) + probePage.Lower()) != nullptr;
    archive.closeArchiveFile();
    archive.closeArchive();
    // English gets no second lookup: its address is returned even if the page is missing there
    // too.
    if (!present)
        folder = "English";
    return "wxfs:///" + package + ";protocol=zip/" + inside(folder);
}

} // namespace trv::dialogs
