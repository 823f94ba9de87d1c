#include "plugins/common/driver_plugin_base.h"

#include "plugins/common/plugin_entry.h"

namespace trv {

namespace {
wxChar classNameSpare[64];
} // namespace

// What wxIMPLEMENT_ABSTRACT_CLASS(driverPluginBase, wxObject) makes, with the
// registered name chosen so that several plug-ins can hold this class in one
// process (see registrableClassName). Abstract: no creator function.
wxClassInfo driverPluginBase::ms_classInfo(
    detail::registrableClassName(wxT("driverPluginBase"), classNameSpare, 64),
    &wxObject::ms_classInfo, nullptr, static_cast<int>(sizeof(driverPluginBase)), nullptr);

wxClassInfo* driverPluginBase::GetClassInfo() const
{
    return &driverPluginBase::ms_classInfo;
}

driverPluginBase::driverPluginBase(wxEvtHandler* hostHandler) : hostHandler(hostHandler) {}

driverPluginBase::~driverPluginBase() = default;

} // namespace trv
