#pragma once
// Ghostscript as an oracle for the importers' sizes.

#include <filesystem>

namespace trv::test {

// Ghostscript's bounding box of the marks on the first page of file (any
// kind Ghostscript reads: PostScript, EPS, PDF), or with allPages the box
// round the marks of every page (each in its own page's coordinates), in
// points: left, bottom, right, top; withoutText leaves the marks of text out
// (-dFILTERTEXT). False when Ghostscript is missing or gives none.
bool ghostscriptBox(const std::filesystem::path& file, double box[4], bool allPages = false,
                    bool withoutText = false);

} // namespace trv::test
