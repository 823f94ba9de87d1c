#pragma once
// What tells one version of a file from the next without reading it: its
// device, inode, size and modification time (nanoseconds). A file replaced by
// rename gets another inode, one rewritten in place another time or size.

#include <cstdint>
#include <string>

namespace trv::platform {

struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at that path (UTF-8); exists is false when the path
// cannot be looked at. Never throws.
FileStamp fileStamp(const std::string& path) noexcept;

} // namespace trv::platform
