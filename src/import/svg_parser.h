#pragma once
// trv::cSVGParser: the SVG and SVGZ import. Reads a file, lets the SVG
// reader (svg_reader.h) turn its text into shapes in millimetres, and
// converts every drawn shape into cut paths: geometry, colour and dashes.
//
// Output: a plain list of paths (getPaths), in millimetres with y pointing
// up; the drawing is mirrored top to bottom inside its own bounding range,
// which stays where it was. Every segment is a curve node (straight ones
// too, with their control points at one third and two thirds). A path's
// colour is its SVG fill, or its stroke when it has one (the fill is then
// dropped), with red, green and blue in c, m and y and 0 in k. A filled
// path is closed as its fill is drawn: an open one gets a straight segment
// back to its start; an open one that encloses no area (a <line>) paints
// nothing and gives no path. A shape with neither fill nor stroke draws
// nothing and gives no path. The caller
// (the document's import) moves the paths into the document and runs its
// finishing steps; this class touches no document.
//
// Compressed files: gzip data is recognised by its first bytes whatever the
// file is called; zlib data when the name ends in ".svgz" (any case). The
// inflated text is capped (Limits::inflatedBytes): a file that would grow
// beyond it is refused before it takes the memory.
//
// Failures are results, never exceptions; see Outcome. Only the main
// thread's import uses it, but an object holds no process-wide state.

#include "import/svg_reader.h"
#include "model/list.h"
#include "model/path.h"
#include "model/range.h"

#include <wx/string.h>

#include <cstddef>
#include <string>

namespace trv {

class cSVGParser {
public:
    enum class Outcome {
        Read,           // paths converted (the list can still be empty: all shapes degenerate)
        CannotOpen,     // the file cannot be opened or read; the user is not told
        NoShapes,       // nothing drawable: text TEXT_NO_SHAPES
        TooLarge,       // the file, or its inflated text, exceeds the limit
        BadCompression, // compressed data that does not inflate: text TEXT_NO_SHAPES
    };

    struct Limits {
        std::size_t fileBytes = 256u << 20;     // bytes read from the file
        std::size_t inflatedBytes = 256u << 20; // text inflated from a compressed file
        svgReader::Limits reader;
    };

    // Translated text shown when a file has no drawn shape.
    static constexpr long TEXT_NO_SHAPES = 291;
    // The reader's pixels per inch, which px lengths and unit-less files use.
    static constexpr float kDpi = 90.0f;
    // Points closer than this to one line (millimetres) enclose no area.
    static constexpr double kOnOneLineMM = 0.001;

    cSVGParser() = default;

    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& getLimits() const { return m_limits; }

    // Imports the file: 1 when it was read and converted (Outcome::Read),
    // 0 otherwise. Any earlier result of this object is dropped first.
    int import(const wxString& path);
    // The same for bytes already in memory; name is only looked at for its
    // ".svgz" ending.
    int importBytes(std::string bytes, const wxString& name = wxString());

    // --- results --------------------------------------------------------------
    tvList<cPath>& getPaths() { return m_paths; }
    const tvList<cPath>& getPaths() const { return m_paths; }
    Outcome getOutcome() const { return m_outcome; }
    // The number of the translated text to show the user for the outcome,
    // 0 when there is none (Read, CannotOpen, TooLarge: see getMessage).
    long getMessageId() const;
    // English: why the import failed, or (after Read) why it is incomplete;
    // empty when there is nothing to say.
    const wxString& getMessage() const { return m_message; }
    // A limit of the reader was reached: the paths are incomplete.
    bool isTruncated() const { return m_truncated; }
    // The file ends before its drawing is complete (text cut short inside
    // the root element, or a compressed stream that ends early): the paths
    // are what was read up to there.
    bool hasEndedEarly() const { return m_endedEarly; }
    // The union of the paths' ranges (the empty range without paths).
    tvRange getRange() const;

    // Inflates gzip or zlib data into out, at most cap bytes. False when the
    // data is damaged or ends early (error says so; out keeps what inflated
    // before) or would exceed cap (tooLarge set, out empty).
    static bool inflate(const std::string& in, std::string& out, std::size_t cap, bool& tooLarge,
                        wxString& error);
    // gzip magic bytes, or (with allowZlib) a zlib header.
    static bool isCompressed(const std::string& bytes, bool allowZlib);

private:
    int fail(Outcome outcome, const wxString& message);
    // Takes the shapes' points as it goes: each shape's are released once
    // its paths are made, so that the image and the paths are not held
    // whole at the same time.
    void convert(svgImage& image);
    void removeDegenerate();
    void turnUpright();

    Limits m_limits;
    tvList<cPath> m_paths;
    Outcome m_outcome = Outcome::Read;
    wxString m_message;
    bool m_truncated = false;
    bool m_endedEarly = false;
};

} // namespace trv
