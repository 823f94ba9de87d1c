#pragma once
// The main program's command line and its compact command strings.
//
// Command line (switches and options share their short and long names):
//   -FILE path  -WIDTH w  -HEIGHT h  -CUT  -WEEDINGFRAME  -WEEDDISTANCE d
//   -STOPAFTERCUT  -I  -Q  -GF  -TSK  -h/--help
// Lengths on the command line are in the display unit of the configuration,
// except the weed distance's default, which is 2.0 mm whatever the unit.
//
// Command string: "file|quit|import|cut|width|height|weed distance (mm)|
// weeding frame|stop after cut", the numbers decimal with a point.
//
// Neither form ever reaches a shell: a file name is only ever a file name.
// Main thread only (parsing switches the C numeric locale for a moment).

#include <wx/string.h>

#include <vector>

namespace trv {

class cCommandLine {
public:
    // Weed distance when the switch is not given, in millimetres.
    static constexpr double DEFAULT_WEED_DISTANCE_MM = 2.0;

    enum class Outcome {
        NotParsed, // no argument holds a "/": plain arguments were joined into file
        Parsed,    // the switches were read
        Rejected,  // help or a parse error: every switch kept its default
    };

    // Sets every switch to its default and reads args (args[0] is the
    // program). The arguments (or commandString, when it is not empty) are
    // parsed only when one of them contains "/"; otherwise the arguments
    // become the file name joined by blanks, unless the first starts with
    // "-". The file field is
    // only ever written, never cleared. The parser's own error text goes to
    // the toolkit's message output; nothing else is shown.
    Outcome parse(const std::vector<wxString>& args, const wxString& commandString = wxString());

    // The weed distance in millimetres: the given value converted from the
    // display unit by fromUnit, or the default 2.0 mm.
    template <typename FromUnit>
    double weedDistanceMM(FromUnit fromUnit) const
    {
        return weedDistanceGiven ? fromUnit(weedDistance) : DEFAULT_WEED_DISTANCE_MM;
    }

    bool cut = false;
    bool weedingFrame = false;
    bool stopAfterCut = false;
    bool quit = false;
    bool import = false;
    bool sketchExport = false;
    double width = 0.0;  // display unit
    double height = 0.0; // display unit
    double weedDistance = DEFAULT_WEED_DISTANCE_MM; // display unit when weedDistanceGiven
    bool weedDistanceGiven = false;
    wxString file;

private:
    void reset();
};

// One command string, split. A field that is missing, empty or not a number
// keeps the value shown here.
struct cCommandString {
    bool hasFields = false; // the string held a "|"; otherwise file is the whole string
    wxString file;
    long quit = 0;
    long import = 0;
    long cut = 0;
    double width = 0.0;  // display unit
    double height = 0.0; // display unit
    double weedDistance = cCommandLine::DEFAULT_WEED_DISTANCE_MM; // millimetres
    long weedingFrame = 0;
    long stopAfterCut = 0;

    static cCommandString parse(const wxString& command);
};

} // namespace trv
