#pragma once
// trv::cPLTParser: the plot-file import. Reads cutter and plotter files in
// HP-GL or DMPL into paths: pen-up moves set where a path starts, pen-down
// moves draw straight lines, and the pen number chooses the colour.
// Everything else in the file (initialisation, scaling, speed, text,
// encoded polylines, a PJL job header and other escape sequences) is passed
// over. Which dialect a file is written in is decided from its first 64
// bytes after the escape sequences that open it, not from its name.
//
// Units: coordinates are plotter units divided by the resolution (40 units
// per millimetre unless set), y pointing up as in the file.
//
// Output: a plain list of paths (getPaths), each an open path with the pen's
// colour as stroke or a closed one with it as fill. The caller (the
// document's import) moves them into the document and runs its finishing
// steps; this class touches no document.
//
// Bad input: garbage between commands is skipped, numbers that cannot be
// read count as 0, a byte 0xFF ends the file. The file size and the number
// of nodes are bounded (Limits); past a bound parse() stops, keeps what it
// has read and returns false with an English text in getError().
//
// Threads: one object per import, used by one thread.

#include "model/cmyk_color.h"
#include "model/list.h"
#include "model/path.h"
#include "model/point.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace trv {

class cPLTParser {
public:
    enum Dialect { dialectHPGL = 6, dialectDMPL = 7 };
    enum PenState { penUp = 3, penDown = 4 };
    enum CoordinateMode { modeAbsolute = 1, modeRelative = 2 };
    // How the last parse ended.
    enum class Outcome {
        Read,        // the whole file was read (the paths may still be empty)
        CannotOpen,  // the file cannot be opened or read
        TooLarge,    // the file exceeds Limits::fileBytes
        NotPlotFile, // neither HP-GL nor DMPL
        CutShort,    // a bound was reached: the paths read up to there stay
    };

    struct Limits {
        std::uint64_t fileBytes = 256u << 20;
        // Nodes of all paths together; a million-point plot file is large.
        std::uint64_t nodes = 8'000'000;
    };

    // Called now and then while parsing with the bytes read and the total;
    // the import's progress dialog implements it.
    using ProgressSink = std::function<void(std::uint64_t done, std::uint64_t total)>;

    static constexpr int kPenCount = 8;

    cPLTParser();

    // Plotter units per millimetre; values that are not finite and above 0
    // are ignored (the default 40 stays).
    void setResolution(double unitsPerMM);
    double getResolution() const { return m_resolution; }
    void setLimits(const Limits& limits) { m_limits = limits; }
    void setProgressSink(ProgressSink sink) { m_progress = std::move(sink); }

    // Whether the file is a plot file; chooses the dialect (DMPL when the
    // head holds ";:", "@" or DMPL's "EC" step such as "ECN", otherwise
    // HP-GL when it holds an HP-GL instruction followed by a number, ";",
    // a separator or a line end: "IN;", "SP1", "IP 0 0", "EC;"). Only what
    // lies outside HP-GL's text counts: labels, strings, encoded data and
    // escape sequences are passed over as the HP-GL reading passes them
    // over. False when it cannot be opened.
    bool detectFormat(const wxString& path);
    // The same on bytes in memory.
    bool detectFormatBytes(std::string_view bytes);

    // Imports the file. False when it is not recognised or cannot be read
    // (getPaths() is then empty), or when a bound was reached (the paths
    // read up to there stay). Any earlier result is dropped first.
    bool parse(const wxString& path);
    bool parseBytes(std::string_view bytes);

    // --- results ------------------------------------------------------------
    tvList<cPath>& getPaths() { return m_paths; }
    const tvList<cPath>& getPaths() const { return m_paths; }
    const wxString& getError() const { return m_error; }
    Outcome getOutcome() const { return m_outcome; }
    int getDialect() const { return m_dialect; }

    // Pen colours: red, green and blue in c, m, y, set flag on. Indices
    // outside 0..7 are clamped.
    static CMYK_color getPenColor(int index);

private:
    void setCommandNames(Dialect dialect);
    bool readFile(const wxString& path, std::string& bytes);
    void run(std::string_view bytes);

    // byte stream
    int peek() const { return m_pos < m_data.size() ? static_cast<unsigned char>(m_data[m_pos]) : -1; }
    int get() { return m_pos < m_data.size() ? static_cast<unsigned char>(m_data[m_pos++]) : -1; }
    void unget()
    {
        if (m_pos > 0)
            --m_pos;
    }
    bool isCommandStart(int c) const { return c >= 0 && m_commandStart[c]; }
    bool isSign(int c) const { return c == '+' || c == '-'; }
    bool isDigit(int c) const { return c >= '0' && c <= '9'; }
    bool isLetter(int c) const { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    void skipToCommand();
    // HP-GL's text and data, which are passed over whole (their letters are
    // no commands): labels up to the label terminator (LB, WD, BL), the
    // terminator's change (DT), encoded polylines (PE), the symbol of SM,
    // strings in double quotes (comments, picture names) and escape
    // sequences. The format detection passes over them the same way.
    bool isTextAt(std::size_t pos) const;
    void passOverText();
    // A PJL job header with its "@PJL" lines, a PCL command (with the data
    // some carry) or a plotter's device-control instruction.
    void passOverEscape();
    void readCoordinates();
    bool isNumberAhead();
    void skipBlanks();
    // Whether a letter follows the line break just read: a number broken
    // over two lines goes on, but a file that ends its commands with line
    // breaks instead of ";" starts the next command there ("PA0 -1200",
    // line break, "LT"), whose letters are no digits of the number.
    bool commandAfterLineEnd() const;
    tvPoint readPoint();
    void endPath();
    void newPath();
    bool countNode();
    void report();

    // command names: absolute, relative, pen up, pen down, select pen
    std::string m_commands[5];
    bool m_commandStart[256] = {}; // first characters of the command names
    char m_separator = ',';
    char m_terminator = ';';
    char m_labelTerminator = '\x03'; // ETX until DT sets another

    static const CMYK_color kPens[kPenCount];

    cPath m_path;
    bool m_hasSegments = false;
    bool m_startPending = false;
    int m_mode = modeAbsolute;
    int m_pen = penUp;
    int m_penIndex = 0;
    int m_dialect = dialectHPGL;
    tvPoint m_penUpPoint;
    tvPoint m_position;
    double m_resolution = 40.0;

    std::string_view m_data;
    std::size_t m_pos = 0;
    std::uint64_t m_nodes = 0;
    bool m_stopped = false;
    std::size_t m_nextReport = 0;

    Limits m_limits;
    ProgressSink m_progress;
    tvList<cPath> m_paths;
    wxString m_error;
    Outcome m_outcome = Outcome::Read;
};

} // namespace trv
