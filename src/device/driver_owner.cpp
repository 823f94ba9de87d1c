#include "device/driver_owner.h"

#include "model/xml.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace trv {

namespace {
wxString withoutTrailingSeparator(wxString dir)
{
    while (dir.length() > 1 && wxFileName::IsPathSeparator(dir.Last()))
        dir.RemoveLast();
    return dir;
}
} // namespace

wxString cDriverOwner::getUserDataDir() const
{
    return withoutTrailingSeparator(xml::getUserDir());
}

wxString cDriverOwner::getResourceDir() const
{
    return withoutTrailingSeparator(xml::getResDir());
}

wxString cDriverOwner::getDesktopDir() const
{
    return withoutTrailingSeparator(wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop));
}

} // namespace trv
