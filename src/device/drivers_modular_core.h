#pragma once
// The host of the cutter-driver plug-ins: loads every plug-in library of the
// "drivers" subfolder of the plug-ins folder, keeps one plug-in object per
// library, and hands out the list that users search by plug-in name
// (findDriverPlugin).
//
// Ownership: the host owns every plug-in object of its list and every library;
// destroying the host deletes the objects (through their libraries'
// DeletePlugin) and only then unloads the libraries. No pointer taken from
// the list may outlive the host.
// Threads: see wxModularCore. The main program keeps one host for the life of
// the process; the spooler gives each device thread a host of its own.

#include "device/driver_plugin_base_list.h"
#include "device/modular_core.h"

#include <wx/hashmap.h>

namespace trv {

// Which library made which plug-in object.
WX_DECLARE_HASH_MAP(driverPluginBase*, wxDynamicLibrary*, wxPointerHash, wxPointerEqual,
                    driverPluginToDllDictionary);

class driversModularCore : public wxModularCore {
public:
    // Plug-ins from the standard plug-ins folder of the installed program.
    driversModularCore();
    // Plug-ins from pluginsFolder/drivers (an empty text: the standard folder).
    explicit driversModularCore(const wxString& pluginsFolder);
    // Deletes every plug-in object, then unloads the libraries.
    ~driversModularCore() override;

    // Loads every plug-in of the "drivers" subfolder (see
    // wxModularCore::LoadPlugins). Returns true, also when the folder is
    // missing (then the list stays empty). Call once.
    bool LoadDriverPlugins(bool forceProgramPath = false) override;
    // Deletes every plug-in object; true when each deletion succeeded. The
    // libraries stay loaded until the host goes.
    bool UnloadDriverPlugins() override;

    // The loaded plug-ins in load order (full-path order of their files).
    const driverPluginBaseList& getPluginList() const { return m_plugins; }

    // Subfolder of the plug-ins folder that holds the cutter drivers.
    static constexpr const char* DRIVERS_SUBFOLDER = "drivers";

private:
    driverPluginToDllDictionary m_dictionary;
    driverPluginBaseList m_plugins;
};

} // namespace trv
