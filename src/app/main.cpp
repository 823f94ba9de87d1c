// The main program's entry. The toolkit's application factory checks that
// the toolkit build matches the one the program was compiled against, then
// creates the one trv::TrelvicApp.
#include "app/app.h"

wxIMPLEMENT_APP(trv::TrelvicApp);
