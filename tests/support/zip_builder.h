#pragma once
// Builds small zip packages for tests (fixture res.pkg / drivers.pkg and the like)
// and reads the entries of one back.

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace trv::test {

class ZipBuilder {
public:
    // Adds an entry, or replaces the one of that name; names use "/" as
    // separator ("languages/English.xml").
    ZipBuilder& add(const std::string& name, const std::string& bytes);
    // Writes the zip; false when the file cannot be written.
    bool write(const std::filesystem::path& file) const;
private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};

// The entries of a zip archive held in memory (a job archive as a spooler
// received it), by name; empty for bytes that are no zip.
std::map<std::string, std::string> zipEntries(const std::string& archive);

} // namespace trv::test
