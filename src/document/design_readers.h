#pragma once
// trv::DesignReaders: the importers as the document's open dispatch sees
// them. The readers themselves live above the document (src/import) and
// know nothing of it; the implementation of this interface there
// (trv::makeDesignReaders) runs a reader, clears the document and moves what
// was read into it, and tells the user when a file cannot be read. The
// application start-up installs it (cTrelvic::setDesignReaders); tests may
// install their own.
//
// Every call runs on the main thread with the work area's repainting already
// switched off; the result is the reader's own result as documented below,
// which the dispatch reports honestly to its caller.

#include <wx/string.h>

#include <memory>

namespace trv {

class cTrelvic;

class DesignReaders {
public:
    virtual ~DesignReaders() = default;

    // PostScript, EPS, Illustrator, PDF-based files and the old ".tv"
    // format: clears the document and imports the file (on a worker thread,
    // with progress when showProgress and not in Sketch mode). True when at
    // least one path was committed.
    virtual bool readPostScript(cTrelvic& doc, const wxString& path, bool showProgress) = 0;
    // HP-GL and DMPL plot files at unitsPerMM plotter units per millimetre:
    // clears the document and reads the file. False when the file is not a
    // plot file or cannot be opened.
    virtual bool readPlotFile(cTrelvic& doc, const wxString& path, double unitsPerMM) = 0;
    // SVG and SVGZ: clears the document and reads the file. 1 read, 0 not.
    virtual int readSvg(cTrelvic& doc, const wxString& path) = 0;
    // The drawing program's transfer file: 1 read, 2 wrong magic or
    // version, 0 not opened, 3 damaged. On 1 the document holds the design
    // and has run finishImport(false) and applyLayerRotation(false); on any
    // other result the open document is untouched.
    virtual int readTransfer(cTrelvic& doc, const wxString& path) = 0;
};

} // namespace trv
