#pragma once
// trv::cVecTransfer: the binary transfer file (".vec") exchanged with the
// sibling drawing program, read and written.
//
// The file (its byte layout is shared with the other program and fixed):
// every field is a 64-bit signed little-endian integer, no padding, no
// checksum. Lengths are thousandths of a millimetre, y pointing up.
//
//   magic 0x02E70454, version 1, colour count n,
//   n colour records (c, m, y: red, green, blue 0..255),
//   path count, then per path: flags (VecPathFlags), colour index (0..n-1,
//   -1 none), start x, start y, node count N, then N nodes: kind (bit 0: a
//   cubic with first and second control point x, y before the end point x,
//   y; otherwise a line to the end point).
//
// Neither direction touches the document: reading fills a Content (image
// paths, second path list, registration marks, the file's colours), and
// writing takes the document's colours, paths and marks. The document's
// open dispatch moves a read Content into the document and then finishes
// it (finishPaths after the document's own finishing steps).
//
// Bad input: every read is checked, counts are bounded by what the rest of
// the file can hold and by Limits, colour indices are checked; a damaged
// file is refused whole (Unreadable), so a half-read design never replaces
// the open one.

#include "model/cmyk_color.h"
#include "model/list.h"
#include "model/path.h"
#include "model/point.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

enum VecPathFlags : std::int64_t {
    VecClosed = 0x1,       // read: colour as fill (unless VecStroke); written: the path is not open
    VecCombined = 0x2,     // combined with the path before it
    VecDashed = 0x4,       // read: dashed 1 mm cut, 1 mm gap; written: the path is dashed
    VecSignModule = 0x8,   // read only: the path goes to the second path list
    VecRegmark = 0x10,     // read only: the path is a registration mark
    VecForcedFill = 0x20,  // read only: filled with its colour, made open after finishing
    VecCutOff = 0x40,      // read only: the path is a cut-off line
    VecFill = 0x80,        // read only: colour as fill even when not closed
    VecPrintedMark = 0x100, // read only: no colour, a printed registration mark
    VecStroke = 0x400,     // the colour index names the stroke colour
};

class cVecTransfer {
public:
    enum ReadResult {
        ReadCannotOpen = 0, // the file cannot be opened
        ReadOk = 1,
        ReadNotTransfer = 2, // magic or version differ
        ReadUnreadable = 3,  // damaged or truncated: nothing was taken from it
    };

    static constexpr std::int64_t kMagic = 0x02E70454;
    static constexpr std::int64_t kVersion = 1;

    struct Limits {
        std::uint64_t fileBytes = 256u << 20;
        std::uint64_t nodes = 8'000'000; // nodes of all paths together
    };

    // What a file holds, or what is written.
    struct Content {
        std::vector<CMYK_color> colors; // read: the file's colour table, in order
        tvList<cPath> imagePaths;
        tvList<cPath> signModules; // the document's second path list
        tvList<cPath> regmarks;
    };

    // Maps a document point to the point the document shows (its mirror,
    // scale and rotation); writing uses it on every point. Identity when
    // not set.
    using PointMap = std::function<tvPoint(const tvPoint&)>;

    cVecTransfer() = default;

    void setLimits(const Limits& limits) { m_limits = limits; }

    // --- reading ----------------------------------------------------------------
    // Reads the file into getContent(); see ReadResult. Only ReadOk leaves
    // anything in the content.
    int read(const wxString& path);
    int readBytes(std::string_view bytes);
    Content& getContent() { return m_content; }
    const Content& getContent() const { return m_content; }
    // English: why the last read or write failed; empty otherwise.
    const wxString& getError() const { return m_error; }
    // After the document's finishing steps: paths that were read with
    // VecForcedFill (status bit 0x2) become open.
    static void finishPaths(tvList<cPath>& imagePaths);

    // --- writing ------------------------------------------------------------------
    // Writes colours, paths and marks to path (a temporary file beside it,
    // renamed into place, so a failed write leaves the old file). With
    // activeOnly only paths with status bit 0x20 (active colour) are
    // written, marks included. Returns true when the file was NOT written
    // (cannot be created, a write failed), false on success: the callers
    // start the drawing program with the file only after a false.
    bool write(const wxString& path, const std::vector<CMYK_color>& colors, const tvList<cPath>& imagePaths,
               const tvList<cPath>& regmarks, bool activeOnly, const PointMap& map = PointMap());
    // The same into bytes (never fails).
    static std::string encode(const std::vector<CMYK_color>& colors, const tvList<cPath>& imagePaths,
                              const tvList<cPath>& regmarks, bool activeOnly, const PointMap& map = PointMap());

    // 0-based position of the first colour whose c, m, y and k equal the
    // given ones (set and contour flags not compared); colors.size() when
    // none does.
    static std::int64_t findColorIndex(const std::vector<CMYK_color>& colors, const CMYK_color& color);
    // A length in millimetres as the file's integer (thousandths, rounded
    // to the nearest, halves away from zero); values that are not finite
    // write 0, values beyond the integer's range are clamped.
    static std::int64_t toFileUnit(double mm);

private:
    Limits m_limits;
    Content m_content;
    wxString m_error;
};

} // namespace trv
