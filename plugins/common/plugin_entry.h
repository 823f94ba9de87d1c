#pragma once
// What a cutter-driver plug-in library adds around its class:
//   - TRV_DRIVER_PLUGIN_ENTRY_POINTS(Class), once, at global scope: the
//     exported CreatePlugin and DeletePlugin. The library is built with hidden
//     visibility, so these two functions are all it exports.
//   - TRV_IMPLEMENT_DRIVER_PLUGIN_CLASS(Class), inside the class's namespace,
//     in place of wxIMPLEMENT_DYNAMIC_CLASS(Class, driverPluginBase); the
//     class declares wxDECLARE_DYNAMIC_CLASS(Class) as usual.

#include "plugins/common/driver_plugin_base.h"

#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <exception>
#include <new>

#define TRV_PLUGIN_EXPORT __attribute__((visibility("default")))

namespace trv::detail {

// Makes a plug-in object with its default constructor. No exception crosses
// the library boundary: the host calls through a C function pointer and may
// not even share the exception's type, so a failed construction is logged
// and answered with null, which the host treats as "no plug-in here".
template <class Plugin>
driverPluginBase* createPlugin() noexcept
{
    try {
        return new Plugin();
    } catch (const std::exception& e) {
        wxLogGeneric(wxLOG_Debug, "Cutter-driver plug-in could not be created: %s", e.what());
    } catch (...) {
        wxLogGeneric(wxLOG_Debug, "Cutter-driver plug-in could not be created");
    }
    return nullptr;
}

// Name under which a copy of a class's information enters the toolkit's
// process-wide class table.
//
// Every library carries its own copies (hidden visibility), and one process
// may load several libraries holding the same class: every plug-in holds the
// interface's class, and a plug-in may be installed twice. The table asserts
// on a second entry of a name, and on unloading removes an entry by name
// alone, which can take out another library's entry and leave this one
// pointing into unmapped memory. So only the first copy takes the plain name;
// a later copy registers under a name made unique by the address of its own
// spare buffer (static storage of its library), which it alone removes.
inline const wxChar* registrableClassName(const wxChar* plain, wxChar* spare,
                                          std::size_t spareSize) noexcept
{
    if (!wxClassInfo::FindClass(plain))
        return plain;
    const auto address = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(spare));
    std::swprintf(spare, spareSize, L"%ls@%llx", plain, address);
    return spare;
}

} // namespace trv::detail

#define TRV_IMPLEMENT_DRIVER_PLUGIN_CLASS(Class) TRV_IMPLEMENT_DRIVER_PLUGIN_CLASS_(Class)
// Second level, so that a class name given through another macro is expanded
// before it is turned into the registered name.
#define TRV_IMPLEMENT_DRIVER_PLUGIN_CLASS_(Class)                                         \
    namespace {                                                                           \
    wxChar trvClassNameSpare_##Class[128];                                                \
    }                                                                                     \
    wxClassInfo Class::ms_classInfo(                                                      \
        ::trv::detail::registrableClassName(wxT(#Class), trvClassNameSpare_##Class, 128), \
        &::trv::driverPluginBase::ms_classInfo, nullptr, static_cast<int>(sizeof(Class)), \
        Class::wxCreateObject);                                                           \
    wxClassInfo* Class::GetClassInfo() const { return &Class::ms_classInfo; }             \
    wxObject* Class::wxCreateObject() { return new Class; }

#define TRV_DRIVER_PLUGIN_ENTRY_POINTS(PluginClass)                                       \
    extern "C" TRV_PLUGIN_EXPORT ::trv::driverPluginBase* CreatePlugin()                  \
    {                                                                                     \
        return ::trv::detail::createPlugin<PluginClass>();                                \
    }                                                                                     \
    extern "C" TRV_PLUGIN_EXPORT void DeletePlugin(::trv::driverPluginBase* plugin)          \
    {                                                                                     \
        delete plugin;                                                                    \
    }
