#include "app/program_arguments.h"

#include <wx/strconv.h>

#include <algorithm>

namespace trv {

namespace {

// Lossless both ways: what is no UTF-8 goes to private-use characters and
// comes back as the same bytes.
wxMBConvUTF8& argumentConversion()
{
    static wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conversion;
}

} // namespace

std::vector<std::wstring> argumentsFromBytes(int argc, char** argv)
{
    std::vector<std::wstring> out;
    out.reserve(static_cast<std::size_t>(std::max(argc, 0)));
    for (int i = 0; i < argc && argv[i]; ++i) {
        const wxWCharBuffer wide = argumentConversion().cMB2WC(argv[i]);
        out.emplace_back(wide.data() ? wide.data() : L"");
    }
    return out;
}

wxString argumentAsFileName(const wxString& argument)
{
    const wxCharBuffer bytes = argument.mb_str(argumentConversion());
    if (!bytes.data())
        return argument;
    const wxString name(bytes.data(), *wxConvFileName);
    // Bytes the file-name conversion cannot read stay as they came.
    return name.empty() && bytes.length() > 0 ? argument : name;
}

} // namespace trv
