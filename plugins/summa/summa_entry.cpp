// The two functions the library exports.
#include "plugins/common/plugin_entry.h"
#include "plugins/summa/summa_plugin.h"

TRV_DRIVER_PLUGIN_ENTRY_POINTS(trv::SummaPlugin)
