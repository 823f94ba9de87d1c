#pragma once
// trv::cPathMarks: the record of paths taken out of a cut. Status bit 0x40
// (PathAuxiliary) keeps a path from being cut, and it is also the user's own
// "do not cut" mark; so whoever takes paths out for a while sets the bit only
// where it was clear, remembers those paths, and later clears exactly those,
// leaving the user's marks alone.
//
// The paths are not owned; they must outlive the record or be restored
// before they go (the document's path lists keep their elements in place).
// One thread at a time.

#include "model/path.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace trv {

class cPathMarks {
public:
    // Sets the bit on path unless it carries it already; true when it was set
    // here (and is now remembered).
    bool mark(cPath& path)
    {
        if (path.getStatus() & PathAuxiliary)
            return false;
        path.getStatus() |= PathAuxiliary;
        paths.push_back(&path);
        return true;
    }
    // Clears the bit on path when this record set it, and forgets it.
    void unmark(cPath& path)
    {
        auto it = std::find(paths.begin(), paths.end(), &path);
        if (it == paths.end())
            return;
        path.getStatus() &= ~std::uint64_t(PathAuxiliary);
        paths.erase(it);
    }
    // Clears the bit on every remembered path and forgets them all.
    void restore()
    {
        for (cPath* path : paths)
            path->getStatus() &= ~std::uint64_t(PathAuxiliary);
        paths.clear();
    }
    bool contains(const cPath& path) const { return std::find(paths.begin(), paths.end(), &path) != paths.end(); }
    bool empty() const { return paths.empty(); }
    size_t size() const { return paths.size(); }

private:
    std::vector<cPath*> paths;
};

} // namespace trv
