#include "device/driver_plugin_base_list.h"

#include <wx/listimpl.cpp>

namespace trv {

WX_DEFINE_LIST(driverPluginBaseList);

driverPluginBase* findDriverPlugin(const driverPluginBaseList& plugins, const wxString& name)
{
    if (name.empty())
        return nullptr;
    for (auto* node = plugins.GetFirst(); node; node = node->GetNext()) {
        driverPluginBase* plugin = node->GetData();
        if (plugin && plugin->getName() == name)
            return plugin;
    }
    return nullptr;
}

} // namespace trv
