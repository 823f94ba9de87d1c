/*
 * Collects named entries in memory, writes them out as a zip in the order they were first added,
 * and reads an archive's entries back into a map. Nothing touches the disk until write is called,
 * and the builder can be changed and written again afterwards.
 */
#include "tests/support/zip_builder.h"

#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <memory>

namespace trv::test {

ZipBuilder& ZipBuilder::add(const std::string& name, const std::string& bytes)
{
    for (auto& entry : m_entries)
        if (entry.first == name) {
            // The entry keeps its place in the order.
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
    // Closing the zip writes its central directory, so success is known only after both streams
    // have closed.
    return zip.Close() && out.Close();
}

std::map<std::string, std::string> zipEntries(const std::string& archive)
{
    std::map<std::string, std::string> out;
    wxMemoryInputStream in(archive.data(), archive.size());
    wxZipInputStream zip(in);
    // The caller owns each entry returned; null ends the loop.
    for (std::unique_ptr<wxZipEntry> e(zip.GetNextEntry()); e; e.reset(zip.GetNextEntry())) {
        std::string bytes;
        char buffer[4096];
        // A 5000-byte entry arrives as 4096, then 904, then 0 bytes.
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            bytes.append(buffer, zip.LastRead());
        out[e->GetInternalName().utf8_string()] = bytes;
    }
    return out;
}

} // namespace trv::test
