// The main program's entry. The toolkit's application factory checks that
// the toolkit build matches the one the program was compiled against, then
// creates the one trv::TrelvicApp.
//
// The arguments reach the toolkit already decoded (program_arguments.h), so
// that a file name keeps its bytes under any locale.
#include "app/app.h"
#include "app/program_arguments.h"

#include <wx/init.h>

#include <string>
#include <vector>

wxIMPLEMENT_WX_THEME_SUPPORT
wxIMPLEMENT_APP_NO_MAIN(trv::TrelvicApp);

int main(int argc, char** argv)
{
    wxDISABLE_DEBUG_SUPPORT();
    std::vector<std::wstring> arguments = trv::argumentsFromBytes(argc, argv);
    std::vector<wxChar*> wide;
    for (std::wstring& a : arguments)
        wide.push_back(a.data());
    wide.push_back(nullptr);
    int count = static_cast<int>(arguments.size());
    // The toolkit may take its own options out of the vector.
    return wxEntry(count, wide.data());
}
