#include "device/drivers_modular_core.h"

namespace trv {

driversModularCore::driversModularCore() : m_dictionary(100) {}

driversModularCore::driversModularCore(const wxString& pluginsFolder)
    : wxModularCore(pluginsFolder), m_dictionary(100)
{
}

driversModularCore::~driversModularCore()
{
    // The objects go here, while their libraries are still loaded; the base
    // part unloads the libraries afterwards.
    ReleaseAll();
}

bool driversModularCore::LoadDriverPlugins(bool forceProgramPath)
{
    // A missing folder only means that no cutter has a plug-in.
    LoadPlugins<driverPluginBase>(GetPluginsFolder(forceProgramPath), m_plugins, m_dictionary,
                                  DRIVERS_SUBFOLDER);
    return true;
}

bool driversModularCore::UnloadDriverPlugins()
{
    return UnloadPlugins(m_plugins, m_dictionary);
}

} // namespace trv
