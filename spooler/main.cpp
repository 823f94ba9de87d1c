// The spooler program's entry.
#include "spooler/spooler_app.h"

wxIMPLEMENT_APP(spooler::SpoolerApp);
