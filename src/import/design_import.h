#pragma once
// The SVG, plot-file and transfer-file imports as the document sees them:
// each runs its reader (which fills its own content and touches no
// document), and only a read that produced something to cut clears the
// document and moves the paths, colours and marks in. A file that cannot be
// read leaves the open design as it was, and the user is told why with a
// translated text followed by the file's path; the English reason goes to
// the log. The open dispatch runs its finishing steps afterwards (except for
// the transfer file, whose import finishes the document itself).
//
// Main thread only: they touch the document and may show a progress dialog.

#include <wx/string.h>

#include <cstdint>

namespace trv {

class cTrelvic;
class ProgressSink;

// Text numbers of the messages of these imports.
namespace importText {
constexpr long kNoShapes = 291;       // nothing that can be cut
constexpr long kOpenFailed = 565;     // the file cannot be opened or read
constexpr long kCutShort = 621;       // a bound was reached; the part read is shown
constexpr long kTooLarge = 641;       // the file, or what it inflates to, is too large
constexpr long kNotTransfer = 642;    // a ".vec" file that is no transfer file
constexpr long kTransferDamaged = 643; // a damaged transfer file; the open design kept
constexpr long kNotPlotFile = 644;    // neither HP-GL nor DMPL
constexpr long kEndsEarly = 1050;     // the file ends before its drawing is complete
} // namespace importText

// SVG and SVGZ: 1 when the drawing replaced the document, 0 when the file
// was not taken (the user has been told).
int readSvgDesign(cTrelvic& doc, const wxString& path);

// HP-GL and DMPL at unitsPerMM plotter units per millimetre. progress
// reports the parse; when null, a progress dialog of the program's own is
// shown while the document has a main window. True when the drawing
// replaced the document.
bool readPlotDesign(cTrelvic& doc, const wxString& path, double unitsPerMM, ProgressSink* progress = nullptr);

// The drawing program's transfer file: the results of cVecTransfer::read
// (1 read, 0 not opened, 2 not a transfer file, 3 damaged or nothing to
// cut). On 1 the document holds the design, finished (finishImport, marks
// used on every layer, image range with tiles, layer rotation); on any
// other result it is untouched. The import command's own transfer file is
// not reported here: that command tells the user when it puts it aside.
int readTransferDesign(cTrelvic& doc, const wxString& path);

// Writes the document's colours, image paths (with activeOnly only those of
// active colours) and registration marks into a transfer file, points as
// the document shows them. True when the file was written whole; false when
// it was not (the old file stays, the reason is logged).
bool writeTransferDesign(cTrelvic& doc, const wxString& path, bool activeOnly);

// The path numbering of an import: the paths read are numbered from 1, as
// in a cleared document, while the open design keeps its numbers when the
// read fails. Construct before reading; call replace() to clear the
// document for what was read.
class ImportNumbering {
public:
    ImportNumbering();
    ~ImportNumbering();
    ImportNumbering(const ImportNumbering&) = delete;
    ImportNumbering& operator=(const ImportNumbering&) = delete;

    // Clears the document; the counter then goes on after the paths read.
    void replace(cTrelvic& doc);

private:
    std::uint64_t m_openCounter;
    bool m_replaced = false;
};

// Tells the user that path was not taken: text textId, a line break and the
// path; why goes to the log.
void tellNotImported(cTrelvic& doc, const wxString& path, long textId, const wxString& why);

} // namespace trv
