#pragma once
// Print and cut on Summa cutters whose optical sensor (OPOS) reads the
// printed registration marks itself: what needs no window. The settings of
// the OPOS dialog and their config.xml keys, the analysis of the marks
// printed along the design's edges, the marker set-up block that tells the
// cutter their geometry, and the cut job that leaves the marks uncut.
//
// Lengths are millimetres; the block carries 1/40 mm whatever the driver's
// resolution. Main thread only (the job runs in the caller).

#include <wx/string.h>

#include <string>

namespace trv {

class cCut;
class cPathMarks;
class cTrelvic;
class xml;

namespace opos {

// The dialog's choices, in the order of its controls.
struct Settings {
    enum Type { typeOpos = 0, typeOposXY = 1, typeBarcode = 2 };
    enum Automation { automationOff = 0, automationRoll = 1, automationSheets = 2 };

    int type = typeOpos;
    int origin = 0;     // 0 mark, 1 XY line, 2 current position, 3 centre of media
    int cutOff = 0;     // 0 off, 1 on
    int panelling = 0;  // 0 off, 1 on, 2 on with 4 marks
    int automation = automationOff;
    int recutOffset = 40; // sent unchanged
    wxString barcodeFolder;

    Settings() { setDefault(); }
    void setDefault();
    // The seven "summa_opos*" keys; the store's cursor is inside "Config".
    // A missing or empty key keeps the value it has.
    void read(xml& store);
    void write(xml& store) const;
};

// Config keys of the barcode folder (written alone by the barcode loop).
extern const char* const kBarcodeFolderKey;

// What the analysis found.
struct MarkLayout {
    int markerXCount = 0;        // marks along the high-y edge
    double markSize = 2.0;       // mm, width of one mark
    double markerXDistance = 0.0; // mm, between neighbouring marks along x
    int detectedType = -1;       // -1 none, 0 OPOS, 1 OPOS XY
};

// Measures the marks of the document's image paths. With flagged, every
// path that reaches into a border strip as wide as the mark size is taken
// out of the cut through that record (the user's own marks stay theirs).
MarkLayout analyseMarks(cTrelvic& doc, cPathMarks* flagged);

// The marker set-up block: ESC ";@:" and the set-up items, no separators.
// forPlotFile: the barcode plot file, where type 2 loads as OPOS XY.
std::string markerBlock(const Settings& settings, const MarkLayout& marks, double imageHeight, bool forPlotFile);

// Sets the job up as the OPOS cut: weed frame off, one copy, one lap,
// origin 0, the document's image scale, PageFeed empty, AfterCutCmd
// afterCut (followed by the cut-off and its terminator when cutOff, so
// that it reaches the cutter before the job closes the port), end position
// on.
void setUpCutJob(cTrelvic& doc, cCut& job, const wxString& afterCut, bool cutOff);

} // namespace opos
} // namespace trv
