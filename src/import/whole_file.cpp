#include "import/whole_file.h"

#include "platform/huge_pages.h"

#include <vector>

namespace trv {

WholeFile readWholeFile(std::FILE* f, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    // A stream that cannot seek (a pipe) has no length to ask and is read
    // from where it stands.
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        length = std::ftell(f);
        if (std::fseek(f, 0, SEEK_SET) != 0)
            return WholeFile::Failed;
    }
    const bool knownTooLarge = length > 0 && static_cast<unsigned long long>(length) > limit;
    if (length > 0 && !knownTooLarge) {
        bytes.reserve(static_cast<std::size_t>(length));
        platform::adviseHugePages(bytes.data(), bytes.capacity());
    }
    std::vector<char> chunk(std::size_t{1} << 16);
    while (true) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), f);
        if (got == 0)
            break;
        if (knownTooLarge) {
            bytes.append(chunk.data(), got);
            return WholeFile::TooLarge;
        }
        if (bytes.size() + got > limit)
            return WholeFile::TooLarge;
        bytes.append(chunk.data(), got);
    }
    if (knownTooLarge)
        return WholeFile::TooLarge;
    return std::ferror(f) ? WholeFile::Failed : WholeFile::Read;
}

} // namespace trv
