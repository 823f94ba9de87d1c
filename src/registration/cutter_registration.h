#pragma once
// Print and cut on cutters that read the printed registration marks with
// their own sensor: SkyCut, VicSign, MyCut and Vulcan. The back-end finds the
// marks of the bottom row in the design, divides the design into tiles from
// one mark to the next along x, and per tile sends the brand's mark command
// with the size of the mark frame, then cuts the tile's contours in the
// cutter-side registration mode (the job neither opens nor closes the port).
//
// trv::cCutterRegistration is the family; the members differ only by the
// data of their Member record (how marks are found, what is sent before the
// tiles and per tile, the prompt, the logs). SkyCut, VicSign, MyCut and
// Vulcan are the four members by name.
//
// Life: construction folds the layer rotation into the coordinates, runs the
// set-up and (when it fails: text 68) stays cancelled; doContourcut runs the
// job once; destruction folds the rotation back and undoes the marking (the
// PathAuxiliary bits set here, the free-tile tool bit, the free tiles). The
// printed-mark paths removed by the set-up and the fit area switched off stay.
//
// Lengths in millimetres; the mark commands carry device units. Main thread
// only; the job runs in the caller, which waits.

#include "document/node_box.h"
#include "model/list.h"
#include "model/range.h"

#include <wx/string.h>

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

class WXDLLIMPEXP_FWD_CORE wxBitmap;
class WXDLLIMPEXP_FWD_CORE wxImage;

namespace trv {

class cCut;
class cDriver;
class cPath;
class cTrelvic;

class cCutterRegistration {
public:
    // What sets the members apart.
    struct Member {
        enum class Search { skyCut, vicSign, vulcan } search;
        bool knifePrompt;      // the literal knife prompt instead of text 493
        bool spooling;         // output collected in a spool file until close
        bool afterOpen;        // initialise after the port opens
        bool markTypeCommands; // "BD:102,1;" and "BD:103,n;" after initialise
        const char* tileCommand; // "TB26,%ld,%ld;CT1;" or "TB25,…"
        bool frameSize;        // the command and the move take the frame's size (else the tile's)
        bool setOrigin;        // origin = tile.min.x - frame.min.x
        bool zigZag;           // zig-zag sorting forced on
        const char* logSource; // set-up logs under this source; null: none
        bool runLogs;          // doContourcut logs offset and sizes
    };
    static const Member skyCut;
    static const Member vicSign;
    static const Member myCut;
    static const Member vulcan;

    cCutterRegistration(cTrelvic* doc, const Member& member);
    ~cCutterRegistration();
    cCutterRegistration(const cCutterRegistration&) = delete;
    cCutterRegistration& operator=(const cCutterRegistration&) = delete;

    bool isCancelled() const { return cancelled; }
    // Sends the mark commands and cuts every tile. toPlotFile: Shift was
    // held; the run goes to a plot file without the confirmation.
    void doContourcut(bool toPlotFile);

    // a <= b: the order of the position lists.
    static bool compare_xlength(double a, double b) { return !(a > b); }
    // The range turned by 90 degrees.
    static tvRange rotateRange(const tvRange& r);
    // Asks the cutter for its sensor picture ("BD:107;"): 13 header bytes,
    // then 441 x 441 grey bytes, top row first. Pixels that never arrived
    // are black.
    static wxBitmap readImage(cDriver* driver);
    static wxImage pictureOf(const unsigned char* bytes, std::size_t count);
    // Pixel (x, y): black when bit n of bits is set (mask 0x80 >> n % 8 of
    // byte n / 8), else white.
    static void setBitPixel(const unsigned char* bits, wxImage& image, int n, int x, int y);

    // What set-up found, for the tests.
    const std::vector<double>& getMarkPositions() const { return markPositions; }
    const std::list<tvRange>& getTiles() const { return tiles; }
    const std::list<tvRange>& getFrames() const { return frames; }
    int getMarkType() const { return markType; }
    double getMarkSize() const { return markSize; }

private:
    bool setup();
    bool setupVicSign();
    // An area as the touch test compares it (tvRange::unionRange), rounded
    // to 2 decimals and put in order once instead of at every test.
    struct Area {
        explicit Area(const tvRange& r);
        bool meets(const tvRange& other) const;
        tvRange own;
    };
    // Switches PathAuxiliary on for the paths and marks that meet either row.
    void setAuxiliaryInRows(const Area& bottom, const Area& top);
    // A path's output range, and the same rounded to 2 decimals as the
    // touch test compares it, measured when a test first needs it. Until
    // then the cover stands for it: an output box that holds the rounded
    // range, so that an area the cover misses misses the path too.
    struct Measured {
        const cPath* path = nullptr; // null: no nodes
        tvRange cover;
        bool exact = false;
        tvRange range;
        tvRange rounded;
    };
    // The covers of the paths of the list, in list order; boxes: the node
    // boxes of the list's paths as they stand, in order, where known (some
    // paths may have gone since).
    std::vector<Measured> outputCovers(const tvList<cPath>& paths,
                                       const std::vector<NodeBoxHint::Entry>* boxes = nullptr) const;
    // The path's output range (measured on first use).
    const Measured& exactly(Measured& m) const;
    // Whether the path's rounded output range meets the area.
    bool meets(const Area& area, Measured& m) const;
    void record(double x, const char* text, bool frameToo = true);
    void buildRanges(const std::vector<double>& positions, std::list<tvRange>& out, bool freeTiles);
    void log(const char* function, const wxString& text) const;
    void handOver();

    cTrelvic* document;
    const Member& member;
    std::unique_ptr<cCut> job;
    cDriver* driver = nullptr;
    double markSize = 0.0;
    bool cancelled = false;
    std::vector<double> markPositions;
    std::vector<double> framePositions;
    std::list<tvRange> tiles;
    std::list<tvRange> frames;
    int markType = 0;
    // The output ranges of the document's paths and the selection's marks
    // while set-up runs.
    std::vector<Measured> pathRanges;
    std::vector<Measured> markRanges;
    // Ids of the paths and marks whose PathAuxiliary the set-up switched on.
    std::unordered_set<std::uint64_t> marked;
};

class SkyCut : public cCutterRegistration {
public:
    explicit SkyCut(cTrelvic* doc) : cCutterRegistration(doc, skyCut) {}
};
class VicSign : public cCutterRegistration {
public:
    explicit VicSign(cTrelvic* doc) : cCutterRegistration(doc, vicSign) {}
};
class MyCut : public cCutterRegistration {
public:
    explicit MyCut(cTrelvic* doc) : cCutterRegistration(doc, myCut) {}
};
class Vulcan : public cCutterRegistration {
public:
    explicit Vulcan(cTrelvic* doc) : cCutterRegistration(doc, vulcan) {}
};

} // namespace trv
