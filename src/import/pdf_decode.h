#pragma once
// trv::decodeaistream: turns a PDF-based file (a PDF, or an Illustrator file
// saved with PDF content) into plain text the PostScript interpreter can
// read: the decoded content of every page's content streams in page order,
// each form a page places ("/Name Do") written in its place between
// "q <the form's matrix> cm" and "Q" (forms within forms likewise, 16 deep
// at most, never a form within itself), then the form objects no page
// places in the file's object order, each followed by a line break so that
// the last line of one stream never runs into the first of the next. Fonts, character maps, metadata and the other resource
// streams are no drawing and are left out; only a file whose page tree
// cannot be read falls back to every stream but the images.
//
// The file is outside input and the PDF library is treated as untrusted
// with it: every library error is caught (a stream that fails contributes
// what was decoded before the error), and the decoded bytes are capped per
// stream and in total (Limits), so that a small compressed stream cannot
// fill the disk; a stream stops at its cap without an error passing through
// a decoder, and Flate data (nearly every stream) is inflated here with zlib,
// so neither a bomb nor a broken stream leaves a decoder's state behind.
// Images are raw pixels, not drawing, and are left out.
//
// Forms are written anew at every placement, so forms that place each
// other (a few KB that place a form ten times, sixteen deep) would ask for
// more copies than any disk holds: the repeated placements of the pages
// together are counted and capped (Limits), past a cap no form is placed
// again, and the caller learns that the drawing was cut short.
//
// Any thread; one call at a time per object. No state between calls.

#include <wx/string.h>

#include <cstdint>
#include <functional>

namespace trv {

class decodeaistream {
public:
    struct Limits {
        // Bytes read from the source: a larger file is not decoded.
        std::uint64_t sourceBytes = 512ull << 20;
        // Decoded bytes written for one stream; the rest of it is dropped.
        std::uint64_t streamBytes = 64ull << 20;
        // Decoded bytes written in all; further streams are dropped.
        std::uint64_t totalBytes = 256ull << 20;
        // Placements ("/Name Do") of a form placed before, the pages
        // together, at every depth; a form's first placement costs what the
        // form costs on its own, and is not counted.
        std::uint64_t repeatedPlacements = 10000;
        // Bytes of the forms those placements write.
        std::uint64_t repeatedBytes = 16ull << 20;
    };

    // True when source starts with "%PDF" and target now holds its decoded
    // streams. False when the source is empty, not PDF-based, too large, or
    // cannot be loaded, or when target cannot be created (target may then be
    // left empty; the caller reads the source as PostScript instead).
    // When given, pagesRead tells whether the target holds only the pages'
    // drawing (the page tree could be read) rather than every stream but
    // the images, and cutShort whether a bound of Limits left drawing out.
    // stopped is asked between streams and between placed forms; when it
    // says true, the decoding ends and false is returned.
    bool decode(const wxString& source, const wxString& target, bool* pagesRead = nullptr);
    bool decode(const wxString& source, const wxString& target, const Limits& limits, bool* pagesRead = nullptr,
                bool* cutShort = nullptr, const std::function<bool()>& stopped = {});

    // Whether the file's first four bytes are "%PDF".
    static bool isPdf(const wxString& path);
};

} // namespace trv
