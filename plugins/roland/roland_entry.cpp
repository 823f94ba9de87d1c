// The two functions the library exports.
#include "plugins/common/plugin_entry.h"
#include "plugins/roland/roland_plugin.h"

TRV_DRIVER_PLUGIN_ENTRY_POINTS(trv::RolandPlugin)
