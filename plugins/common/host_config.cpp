#include "plugins/common/host_config.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <chrono>

namespace trv::plugin {

wxString hostConfigPath()
{
    return xml::getUserDir() + wxFileName::GetPathSeparator() + wxS("config.xml");
}

bool openHostConfig(xml& store, const wxString& path)
{
    wxLogNull quiet;
    return store.open(path) && store.traverse(wxS("Config"));
}

} // namespace trv::plugin

namespace trv::plugin {

bool stampSettled(const platform::FileStamp& stamp)
{
    using namespace std::chrono;
    const auto modified = seconds(stamp.modifiedSeconds) + nanoseconds(stamp.modifiedNanoseconds);
    const auto now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch());
    return now - modified > seconds(1);
}

} // namespace trv::plugin
