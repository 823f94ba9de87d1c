/*
 * Reads the directory of a zip package once, when a cPackage is built, and answers name lookups,
 * wildcard searches and reads of entries from it. cPackage::get shares packages between callers
 * and builds a new one when the size or time of the file has changed. Reading an entry goes from
 * its name through the index to its directory record, then opens the file again and follows the
 * local header to the data, which must agree with the recorded size and checksum. A package that
 * can't be read is an empty one, not an error. After construction the const methods change only
 * the cache of searches, under its own lock.
 */
#include "model/package.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zstream.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace trv {

namespace {

// The record signatures as le32 reads them: the bytes 50 4b 05 06 in the file give 0x06054b50.
constexpr std::uint32_t kEndMagic = 0x06054b50;
constexpr std::uint32_t kCentralMagic = 0x02014b50;
constexpr std::uint32_t kLocalMagic = 0x04034b50;
constexpr std::uint32_t kZip64EndMagic = 0x06064b50;
constexpr std::uint32_t kZip64LocatorMagic = 0x07064b50;
// Sizes of the fixed parts only; names, extra fields and comments follow them with lengths of
// their own.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kMaxComment = 0xffff;
// A directory larger than this is no package of ours.
constexpr std::uint64_t kMaxDirectory = 64u << 20;

// Counted before the file is opened, so a package that turns out missing or broken counts too.
std::atomic<std::size_t> g_directoryReads{0};

// Put together byte by byte, so neither the alignment of p nor the byte order of the machine
// matters: 34 12 gives 0x1234.
std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p)
{
    // Widened before the shift: as an int, a top byte of 0x80 or more would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t le64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// The checksum zip entries carry, one table step per byte. Empty data gives 0, since the start
// value and the final inversion cancel out.
std::uint32_t crc32(const char* data, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Reads exactly size bytes at offset; false when the file is shorter.
bool readAt(wxFile& file, std::uint64_t offset, void* into, std::size_t size)
{
    if (file.Seek(static_cast<wxFileOffset>(offset)) == wxInvalidOffset)
        return false;
    return file.Read(into, size) == static_cast<ssize_t>(size);
}

// A name as the lookups use it: without a leading "/" or "./".
wxString plainName(wxString name)
{
    // Loops because prefixes can be stacked: "/./a" becomes "./a", then "a". A name starting with
    // "../" is left as it is.
    for (;;) {
        if (name.StartsWith(wxS("/")))
            name.erase(0, 1);
        else if (name.StartsWith(wxS("./")))
            name.erase(0, 2);
        else
            return name;
    }
}

// The index is filled and searched through this one function; both sides must keep using it, or
// names stop matching.
std::string key(const wxString& name)
{
    return plainName(name).utf8_string();
}

// The stream of one entry: the bytes it serves are its own.
struct OwnedBytes {
    std::vector<char> bytes;
};

// The bytes sit in a base class listed first because bases are built in that order and before any
// member: the memory stream only points at the buffer, which must exist by then and outlive it.
class EntryStream : private OwnedBytes, public wxMemoryInputStream {
public:
    explicit EntryStream(std::vector<char> data)
        : OwnedBytes{std::move(data)}, wxMemoryInputStream(bytes.data(), bytes.size())
    {
    }
};

struct Stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool operator==(const Stamp& o) const { return size == o.size && time == o.time; }
};

// False for a missing file, a folder or a failed query; the error_code overloads report failures
// without throwing. After false the stamp may be half filled.
bool stampOf(const wxString& path, Stamp& stamp)
{
    const std::filesystem::path p(std::string(path.fn_str()));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec))
        return false;
    stamp.size = std::filesystem::file_size(p, ec);
    if (ec)
        return false;
    stamp.time = std::filesystem::last_write_time(p, ec);
    return !ec;
}

} // namespace

// The lock is held while a directory is read, so threads asking for the same new package read it
// once and the others wait. A caller that still holds a replaced package keeps it alive, with the
// directory it had.
std::shared_ptr<const cPackage> cPackage::get(const wxString& path)
{
    static std::mutex lock;
    struct Slot {
        Stamp stamp;
        std::shared_ptr<const cPackage> package;
    };
    static std::unordered_map<std::string, Slot> cache;
    static const auto nothing = std::make_shared<const cPackage>(wxString());

    Stamp stamp;
    if (!stampOf(path, stamp))
        return nothing; // not kept: the package may come later
    const std::string where = key(path);
    std::lock_guard<std::mutex> hold(lock);
    Slot& slot = cache[where];
    // The stamp was taken before the directory is read: a file rewritten in between differs from
    // it at the next call and is read again. A new slot has no package yet, which forces the first
    // read.
    if (!slot.package || !(slot.stamp == stamp)) {
        slot.package = std::make_shared<const cPackage>(path);
        slot.stamp = stamp;
    }
    return slot.package;
}

std::size_t cPackage::directoryReads()
{
    return g_directoryReads.load();
}

cPackage::cPackage(const wxString& packagePath) : path(packagePath)
{
    if (!path.empty())
        readDirectory();
}

// Works on local lists and fills the members only at the very end, so each early return leaves the
// package empty, not half read.
void cPackage::readDirectory()
{
    ++g_directoryReads;
    wxLogNull quiet; // a missing or broken package is an empty one
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return;
    const wxFileOffset length = file.Length();
    if (length < static_cast<wxFileOffset>(kEndSize))
        return;
    const auto fileSize = static_cast<std::uint64_t>(length);

    // The end record: the last one in the file's tail, which may hold a comment.
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment));
    // At most 22 + 65535 = 65557 bytes: a file of 100000 bytes is read from 34443 on, a shorter
    // one than the limit from its start.
    std::vector<unsigned char> tail(tailSize);
    if (!readAt(file, fileSize - tailSize, tail.data(), tailSize))
        return;
    // Starts one past the last place where a whole end record fits, as the loop steps back before
    // it looks. The signature is tested again afterwards because the loop also ends at 0 without a
    // find.
    std::size_t end = tailSize - kEndSize + 1;
    do {
        --end;
        if (le32(&tail[end]) == kEndMagic)
            break;
    } while (end > 0);
    if (le32(&tail[end]) != kEndMagic)
        return;
    const unsigned char* e = &tail[end];
    if (le16(e + 4) != 0 || le16(e + 6) != 0)
        return; // spread over several disks
    std::uint64_t count = le16(e + 10);
    std::uint64_t dirSize = le32(e + 12);
    std::uint64_t dirOffset = le32(e + 16);
    // Back from a position in the tail to one in the file: 34443 + 65535 = 99978, which is 22
    // bytes before the end of 100000.
    const std::uint64_t endOffset = fileSize - tailSize + end;
    if (count == 0xffff || dirSize == 0xffffffffu || dirOffset == 0xffffffffu) {
        // Zip64: the locator right before the end record names the real one.
        unsigned char locator[kZip64LocatorSize];
        unsigned char end64[kZip64EndSize];
        if (endOffset < kZip64LocatorSize
            || !readAt(file, endOffset - kZip64LocatorSize, locator, sizeof locator)
            || le32(locator) != kZip64LocatorMagic || !readAt(file, le64(locator + 8), end64, sizeof end64)
            || le32(end64) != kZip64EndMagic)
            return;
        count = le64(end64 + 32);
        dirSize = le64(end64 + 40);
        dirOffset = le64(end64 + 48);
    }
    // These numbers come from the file, so they are bounded before memory is sized by them.
    // dirOffset is compared first, which keeps the subtraction from wrapping below zero.
    if (count > kMaxEntries || dirSize > kMaxDirectory || dirOffset > fileSize || dirSize > fileSize - dirOffset)
        return;

    std::vector<unsigned char> dir(static_cast<std::size_t>(dirSize));
    if (!readAt(file, dirOffset, dir.data(), dir.size()))
        return;
    std::vector<Entry> found;
    std::vector<wxString> names;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // at never passes dir.size(), because a record is stepped over only after its full length
        // was found to fit; the subtraction can't wrap, and at the very end the size test stops
        // before dir is indexed.
        if (dir.size() - at < kCentralSize || le32(&dir[at]) != kCentralMagic)
            return; // a broken directory: nothing of it is trusted
        const unsigned char* c = &dir[at];
        const std::uint16_t flags = le16(c + 8);
        Entry entry;
        entry.method = le16(c + 10);
        entry.crc = le32(c + 16);
        entry.storedSize = le32(c + 20);
        entry.size = le32(c + 24);
        const std::size_t nameLength = le16(c + 28);
        const std::size_t extraLength = le16(c + 30);
        const std::size_t commentLength = le16(c + 32);
        entry.headerOffset = le32(c + 42);
        const std::size_t recordSize = kCentralSize + nameLength + extraLength + commentLength;
        if (dir.size() - at < recordSize)
            return;
        const char* rawName = reinterpret_cast<const char*>(c + kCentralSize);
        // FromUTF8 gives an empty string for bytes that aren't valid UTF-8; such a name is then
        // taken byte for byte as Latin-1, so that the entry can still be found.
        wxString name = wxString::FromUTF8(rawName, nameLength);
        if (name.empty() && nameLength > 0)
            name = wxString(rawName, wxConvISO8859_1, nameLength);
        // Zip64 sizes and offset, in this order, for the fields that say so.
        const unsigned char* extra = c + kCentralSize + nameLength;
        // Each extra field is an id and a length of two bytes each, then its data: a length of 8
        // moves x on by 12. A field running past the end stops the walk but keeps the entry.
        for (std::size_t x = 0; x + 4 <= extraLength;) {
            const std::uint16_t id = le16(extra + x);
            const std::size_t size = le16(extra + x + 2);
            if (x + 4 + size > extraLength)
                break;
            if (id == 0x0001) {
                const unsigned char* v = extra + x + 4;
                std::size_t left = size;
                // Only fields filled with ones have a value here, so the values shift: with size
                // and headerOffset marked but not storedSize, the first 8 bytes are the size and
                // the next 8 the offset.
                for (std::uint64_t* field : {&entry.size, &entry.storedSize, &entry.headerOffset}) {
                    if (*field != 0xffffffffu)
                        continue;
                    if (left < 8)
                        break;
                    *field = le64(v);
                    v += 8;
                    left -= 8;
                }
            }
            x += 4 + size;
        }
        // Moved on before the encrypted entries are skipped, or the next round would read the same
        // record again.
        at += recordSize;
        entry.folder = name.EndsWith(wxS("/"));
        if (flags & 0x1)
            continue; // encrypted: not readable here
        names.push_back(name);
        found.push_back(entry);
    }
    // Both lists have the same length and order; lookup and walk use one index for the two.
    entries = std::move(found);
    entryNames = std::move(names);
    for (std::size_t i = 0; i < entryNames.size(); ++i)
        byName.emplace(key(entryNames[i]), i); // the first of two equal names wins
}

// The pointer leads into entries, which stay unchanged after construction, so it holds as long as
// the package does.
const cPackage::Entry* cPackage::lookup(const wxString& name) const
{
    const auto it = byName.find(key(name));
    return it == byName.end() ? nullptr : &entries[it->second];
}

bool cPackage::contains(const wxString& name) const
{
    const Entry* entry = lookup(name);
    return entry && !entry->folder;
}

// On false, bytes is empty. Each call opens the file for itself, so concurrent reads share no file
// position.
bool cPackage::read(const wxString& name, std::vector<char>& bytes) const
{
    bytes.clear();
    const Entry* entry = lookup(name);
    if (!entry || entry->folder || entry->size > kMaxEntrySize || entry->storedSize > kMaxEntrySize
        || (entry->method != 0 && entry->method != 8))
        return false;
    wxLogNull quiet; // a damaged entry reads as missing
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    unsigned char local[kLocalSize];
    if (!readAt(file, entry->headerOffset, local, sizeof local) || le32(local) != kLocalMagic)
        return false;
    // The local header has its own name and extra lengths, which may differ from the directory's:
    // a header at 1000 with lengths 8 and 20 puts the data at 1058. The sizes still come from the
    // directory, as a local header may leave them zero.
    const std::uint64_t dataOffset = entry->headerOffset + kLocalSize + le16(local + 26) + le16(local + 28);
    std::vector<char> stored(static_cast<std::size_t>(entry->storedSize));
    if (!readAt(file, dataOffset, stored.data(), stored.size()))
        return false;
    if (entry->method == 0) {
        if (entry->storedSize != entry->size)
            return false;
        bytes = std::move(stored);
    } else {
        wxMemoryInputStream packed(stored.data(), stored.size());
        // Zip entries hold bare deflate data, without the zlib header the stream would otherwise
        // expect.
        wxZlibInputStream inflate(packed, wxZLIB_NO_HEADER);
        bytes.resize(static_cast<std::size_t>(entry->size));
        if (!bytes.empty() && inflate.Read(bytes.data(), bytes.size()).LastRead() != bytes.size()) {
            bytes.clear();
            return false;
        }
        // Nothing beyond the size the directory gives.
        char more = 0;
        if (inflate.Read(&more, 1).LastRead() != 0) {
            bytes.clear();
            return false;
        }
    }
    // Finds damage that leaves the sizes right, for stored and deflated entries alike.
    if (crc32(bytes.data(), bytes.size()) != entry->crc) {
        bytes.clear();
        return false;
    }
    return true;
}

// Null where read fails. The stream owns its bytes and may outlive the package.
std::unique_ptr<wxInputStream> cPackage::open(const wxString& name) const
{
    std::vector<char> bytes;
    if (!read(name, bytes))
        return nullptr;
    return std::make_unique<EntryStream>(std::move(bytes));
}

std::shared_ptr<const std::vector<wxString>> cPackage::matches(const wxString& wildcard) const
{
    // Wildcards are few and fixed in the code; a bound keeps a caller with
    // ever new ones from growing the package without end.
    constexpr std::size_t kMaxSearches = 64;
    const std::string search = wildcard.utf8_string();
    {
        std::lock_guard<std::mutex> hold(searchesLock);
        if (const auto it = searches.find(search); it != searches.end())
            return it->second;
    }
    // Walked without the lock, so a long search doesn't hold up others. Two threads may walk for
    // the same wildcard; the first result is kept and both are equal.
    auto found = std::make_shared<const std::vector<wxString>>(walk(wildcard));
    std::lock_guard<std::mutex> hold(searchesLock);
    // Once full, the kept searches stay and further ones are walked at each call.
    if (searches.size() < kMaxSearches)
        searches.emplace(search, found);
    return found;
}

std::vector<wxString> cPackage::walk(const wxString& wildcard) const
{
    const wxString folder = wildcard.Contains(wxS("/")) ? plainName(wildcard.BeforeLast('/')) : wxString();
    const wxString pattern = wildcard.AfterLast('/');
    std::vector<wxString> matches;
    std::set<wxString> foldersSeen;
    const auto parentOf = [](const wxString& name) {
        return name.Contains(wxS("/")) ? name.BeforeLast('/') : wxString();
    };
    for (std::size_t i = 0; i < entryNames.size(); ++i) {
        wxString name = plainName(entryNames[i]);
        if (entries[i].folder)
            name.RemoveLast();
        // The folders on the way, from the top.
        std::vector<wxString> way;
        for (wxString f = entries[i].folder ? name : parentOf(name); !f.empty(); f = parentOf(f))
            way.push_back(f);
        for (auto f = way.rbegin(); f != way.rend(); ++f) {
            // Many entries share the same folders; each folder is looked at once, at the first
            // entry that names or implies it.
            if (!foldersSeen.insert(*f).second)
                continue;
            if (parentOf(*f) == folder && wxMatchWild(pattern, f->AfterLast('/'), false))
                matches.push_back(*f);
        }
        if (!entries[i].folder && parentOf(name) == folder && wxMatchWild(pattern, name.AfterLast('/'), false))
            matches.push_back(name);
    }
    return matches;
}

} // namespace trv
