#include "tests/support/zip_builder.h"

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace trv::test {

ZipBuilder& ZipBuilder::add(const std::string& name, const std::string& bytes)
{
    for (auto& entry : m_entries)
        if (entry.first == name) {
            entry.second = bytes;
            return *this;
        }
    m_entries.emplace_back(name, bytes);
    return *this;
}

bool ZipBuilder::write(const std::filesystem::path& file) const
{
    wxFFileOutputStream out(wxString::FromUTF8(file.string()));
    if (!out.IsOk())
        return false;
    wxZipOutputStream zip(out);
    for (const auto& [name, bytes] : m_entries) {
        if (!zip.PutNextEntry(wxString::FromUTF8(name)))
            return false;
        zip.Write(bytes.data(), bytes.size());
    }
    return zip.Close() && out.Close();
}

} // namespace trv::test
