/*
 * Hands the first dropped file to the document's open call and accepts every drop.
 */
#include "app/dnd_file.h"

#include "app/gui.h"
#include "document/trelvic.h"

namespace trv {

bool DnDFile::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames)
{
    if (!filenames.empty())
        frame->getDocument()->openFile(filenames[0], true);
    return true;
}

} // namespace trv
