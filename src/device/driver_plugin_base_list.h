#pragma once
// The host's list of loaded cutter-driver plug-ins, and how users pick one.

#include "plugins/common/driver_plugin_base.h"

#include <wx/list.h>

namespace trv {

// A toolkit list of plug-in pointers (nodes wxdriverPluginBaseListNode with
// GetFirst, GetNext, GetData). The list does not own its elements: the host
// that filled it does.
WX_DECLARE_LIST(driverPluginBase, driverPluginBaseList);

// The plug-in for a cutter: the first one in list order whose getName equals
// the driver definition's plug-in name. Null when none does (the cutter has
// no plug-in), and for an empty name. Empty entries are skipped.
driverPluginBase* findDriverPlugin(const driverPluginBaseList& plugins, const wxString& name);

} // namespace trv
