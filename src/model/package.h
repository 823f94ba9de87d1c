#pragma once
// trv::cPackage: the index of a zip package (res.pkg, drivers.pkg), read once
// per process and shared by every reader of the package.
//
// Opening an entry through the toolkit's archive file system reads the
// package's central directory anew for every file system object; the frame
// alone asks for about a hundred pictures while it starts. Here the
// directory is read on the first request for a package and kept: an entry
// is then one seek and one read of its bytes, inflated into memory and
// checked against the directory's size and CRC (a damaged entry reads as
// missing, never as something else). The index is read again only when the
// file on disk has changed (another size or modification time), as when a
// test writes a new package at the same place.
//
// Limits: stored and deflated entries only; no encryption, no multi-disk
// archives; at most kMaxEntries entries and kMaxEntrySize bytes per entry.
// What goes beyond reads as missing.
//
// Threads: get() may be called from any thread; a package is immutable and
// its reads open the file on their own, so workers share one index.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class wxInputStream;

namespace trv {

class cPackage {
public:
    static constexpr std::size_t kMaxEntries = 65535;
    static constexpr std::uint64_t kMaxEntrySize = 256u << 20;

    // The index of the package at path (a file name, not a URL). A missing
    // or unreadable file gives an empty package (no entries).
    static std::shared_ptr<const cPackage> get(const wxString& path);
    // How many times this process has read a central directory (of any
    // package): what shows that the index is shared.
    static std::size_t directoryReads();

    // Entry names as the package stores them ("gfx/logo.png"), folders with
    // a trailing "/", in the directory's order.
    const std::vector<wxString>& names() const { return entryNames; }
    bool empty() const { return entryNames.empty(); }
    // Whether the package holds a file of that name. Names are relative to
    // the package, with "/" between folders; a leading "/" or "./" is
    // ignored.
    bool contains(const wxString& name) const;
    // The whole entry; false (and bytes empty) when it is missing, a folder,
    // or cannot be read or checked.
    bool read(const wxString& name, std::vector<char>& bytes) const;
    // The entry as a stream over its bytes in memory; null as read() fails.
    std::unique_ptr<wxInputStream> open(const wxString& name) const;
    // Files and folders in folder `dir` ("" for the top) whose last name
    // matches the wildcard `pattern`, in the directory's order; a folder
    // named only by the paths below it counts too, where its first file is.
    // "languages/*.xml" is folder "languages", pattern "*.xml".
    std::vector<wxString> find(const wxString& wildcard) const { return *matches(wildcard); }
    // The same, kept with the package for the next asker (a store that
    // walks the matches one call at a time asks once per match).
    std::shared_ptr<const std::vector<wxString>> matches(const wxString& wildcard) const;

    // Made by get(); a package read elsewhere is the same index anew.
    explicit cPackage(const wxString& path);

private:
    struct Entry {
        std::uint64_t headerOffset = 0; // of the entry's local header
        std::uint64_t storedSize = 0;   // bytes in the package
        std::uint64_t size = 0;         // bytes once inflated
        std::uint32_t crc = 0;
        std::uint16_t method = 0;       // 0 stored, 8 deflated
        bool folder = false;
    };

    const Entry* lookup(const wxString& name) const;
    void readDirectory();
    std::vector<wxString> walk(const wxString& wildcard) const;

    wxString path;
    std::vector<Entry> entries;           // in the directory's order
    std::vector<wxString> entryNames;     // beside entries
    std::unordered_map<std::string, std::size_t> byName; // UTF-8 name to index
    // Searches made so far, by wildcard (UTF-8); behind their own lock.
    mutable std::mutex searchesLock;
    mutable std::unordered_map<std::string, std::shared_ptr<const std::vector<wxString>>> searches;
};

} // namespace trv
