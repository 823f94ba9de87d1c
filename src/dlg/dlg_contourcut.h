#pragma once
// trv::dialogs::dlg_contourcut: the simple contour cut. Without a mark sensor
// or a camera, the operator steers the cutter's laser pointer in the jog
// dialog onto three printed registration marks, lower left, upper left and
// upper right; their head positions give the print's origin, rotation and
// scale, and the design is cut along its printed contours in one job that
// covers the whole design as one tile.
//
// The kind of mark is read from the document: marks at the design's left
// and lower edges larger than 2 mm both ways are centre marks (the operator
// aims at the centre, and the geometry corrects by half the mark size);
// anything else counts as L-shaped corner marks (the operator aims at the
// corner). The kind chooses the pictures, the help page and the wording of
// the jog steps.
//
// Life: the constructor writes the layer rotation into the coordinates,
// finds the marks and takes them and the mark zones out of the cut (keeping
// a record of what it took), makes the job and tries the port. It refuses,
// with a message box, when no mark is found (text 68) or the cutter cannot
// be reached (text 33); isCancelled then says so and run does nothing.
// run jogs and cuts at most once; Cancel, Escape or the jog dialog's close
// box send the head home with the laser off and cut nothing. The destructor
// turns the rotation back and gives back exactly what was taken out: the
// exclusion bits this object set (the user's own "do not cut" paths keep
// theirs), the free-tile tool bit and the free tiles.
//
// A plain class without a window of its own. Main thread only; the jog
// steps are modal and the cut runs on the calling thread. The document is
// not owned and must outlive the object. Lengths are millimetres in head
// coordinates.

#include "model/path_marks.h"
#include "model/point.h"
#include "model/range.h"

#include <memory>

namespace trv {

class cCut;
class cDriver;
class cTrelvic;

namespace dialogs {

class dlg_jog;

class dlg_contourcut {
public:
    explicit dlg_contourcut(cTrelvic* document);
    ~dlg_contourcut();
    dlg_contourcut(const dlg_contourcut&) = delete;
    dlg_contourcut& operator=(const dlg_contourcut&) = delete;

    // The constructor refused: nothing to run.
    bool isCancelled() const { return cancelled; }
    // The three jog steps and the cut. Cancel and a finished cut look alike
    // to the caller; the operator has seen what happened.
    void run();
    // Measures and classifies the marks, takes the marks and the mark zones
    // out of the cut and empties the free tiles. False when no mark lies at
    // any corner of the design. Called by the constructor.
    bool prepareMarks();

    // 1 centre marks, 0 corner marks.
    int getMarkType() const { return markType; }
    // The side of a centre mark, 0.6 for corner marks (0 once a corner-mark
    // cut has begun: the geometry takes the corners as they are).
    double getMarkSize() const { return markSize; }
    // What this object took out of the cut.
    const cPathMarks& getTakenOut() const { return takenOut; }

private:
    // Shows the jog dialog for the three marks; false when the operator
    // cancelled (marks then holds what was jogged so far).
    bool jogMarks(double width, double height, tvPoint marks[3]);
    // Registers the print from the three positions and cuts it; a frame
    // without a usable size cuts nothing and is reported.
    void cutRegistered(const tvPoint marks[3], const tvRange& image, double width);
    // Head home, laser off, page feed, port closed.
    void endCancelled();
    // The design range as the current layer's only free tile.
    void useDesignAsTile(const tvRange& image);
    void clearFreeTiles();

    cTrelvic* document;
    std::unique_ptr<cCut> cutJob;
    cDriver* driver = nullptr; // owned by cutJob
    bool cancelled = false;
    int markType = 0;
    double markSize = 0.0;
    cPathMarks takenOut;
};

} // namespace dialogs
} // namespace trv
