#pragma once
// The PostScript interpreter of the EPS/PS/AI import.
//
// This is not a PostScript implementation: it reads page content as a flat
// sequence of tokens, collects the numbers in front of each operator name on
// an operand stack, looks the name up in one of three fixed operator tables
// and lets the operator act on a small graphics state (transformation,
// colours, dash) and the path under construction. Procedures, dictionaries,
// strings and every name that is not in the tables are passed over.
//
// Output: committed paths are appended, in file order, to the path list the
// caller hands to interpret(); coordinates are millimetres (PostScript points
// × 25.4 / 72), y pointing up as in the file. Colours hold red, green and
// blue (0..255) in c, m and y and 0 in k. The caller owns that list and may
// move its paths into the document afterwards; paths of the list that were
// there before the call are never touched.
//
// Whole files: parse() (eps_import.cpp) imports a file into the document:
// PDF-based files decoded first, the header's colours, the body found, the
// interpreter run on a worker thread, the result moved into the document.
//
// Threads: the interpreter is used by one thread (the import's worker). Only
// requestStop(), getProgress() and getHeartbeat() may be called from another
// thread while interpret() runs; parse() is called on the main thread and
// waits for its worker.
//
// Bad input: the reader never trusts the file. Lines are read in bounded
// chunks without splitting tokens, numbers that are not finite read as 0,
// and the work of one import is bounded (see Limits); when a bound is
// reached interpret() stops, keeps what it has produced and returns false
// with an English text in getError().

#include "model/cmyk_color.h"
#include "model/list.h"
#include "model/path.h"
#include "model/point.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trv {

class cTrelvic;
class ProgressSink;

class cEPSParser {
public:
    // A colour declared in the file's header comments (%%CMYKCustomColor and
    // friends), matched by name against the body's lines.
    struct _DocumentColor {
        CMYK_color color;         // r, g, b (0..255) in c, m, y; set flag 1 for CMYK declarations
        double values[4] = {0, 0, 0, 0}; // the numbers as read (c m y k, or r g b)
        std::string name;         // from the first "(" on, parentheses included; at most 255 bytes
    };

    // One saved transformation of the matrix stack (gsave / q).
    struct _Matrix {
        double m[3][3];
    };

    // The three operator tables: A for files named *.eps / *.ps, B for every
    // other file (including decoded PDF streams), C while skip mode is on.
    enum Table { TableA = 0, TableB = 1, TableC = 2 };

    struct OperatorEntry {
        char name[32];
        long code; // -1 ends a table
    };

    // Bounds of one import. The defaults leave room for large sign designs
    // (an 11 MB file with 20,000 curved shapes uses a small part of them).
    struct Limits {
        // Operands nobody takes stay on the stack; beyond this depth the
        // oldest are discarded (no operator reaches deeper than 6).
        std::size_t operandStack = 4096;
        // Saved transformations (unbalanced gsave); more ends the import.
        std::size_t matrixStack = 1024;
        // Operators executed per import; more ends the import.
        std::uint64_t operators = 50'000'000;
        // Nodes created per import (moves, lines, curves); more ends the import.
        std::uint64_t nodes = 4'000'000;
        // Halvings of one arc: at most 2^arcSplitDepth curve pieces per arc.
        int arcSplitDepth = 8;
        // "Missing required arguments" messages logged per import.
        int argumentMessages = 100;
    };

    // Sizes of the line buffer: a read takes at most kReadSize - 1 bytes.
    static constexpr std::size_t kLineBufferSize = 41472;
    static constexpr std::size_t kReadSize = 40960;

    // PostScript points to millimetres.
    static constexpr double kPointToMM = 0.35277777777777775;

    cEPSParser();
    // An importer of whole files into doc (see parse); doc must outlive it.
    explicit cEPSParser(cTrelvic& doc);
    cEPSParser(const cEPSParser&) = delete;
    cEPSParser& operator=(const cEPSParser&) = delete;

    // --- set-up by the importer (before interpret) -------------------------
    // The file being read: its lower-cased name chooses Table A (".eps",
    // ".ps") or Table B.
    void setParsePath(const wxString& path) { m_parsePath = path; }
    const wxString& getParsePath() const { return m_parsePath; }
    static Table tableForPath(const wxString& path);
    // The input is the decoded content of a PDF-based file: "[" and "]" are
    // then no token delimiters.
    void setDecoded(bool decoded) { m_decoded = decoded; }
    // Whether only marked content is read (the default): the body of decoded
    // content then starts at its first BDC, and what lies between an EMC
    // and the next BDC or BMC is passed over. That suits text in which the
    // drawing lies in marked layers among streams that are no drawing (every
    // stream of a PDF whose pages could not be found). Off, BDC, BMC and EMC
    // only mark what they enclose and the drawing outside them is read too:
    // a PDF's pages, where marked content is a span round some text or a
    // figure of a tagged document.
    void setMarkedContentOnly(bool only) { m_markedContentOnly = only; }
    bool isMarkedContentOnly() const { return m_markedContentOnly; }
    // The file contains "/ct/concat": "ct" (Table A) concatenates a matrix
    // instead of drawing a curve.
    void setConcatSeen(bool seen) { m_concatSeen = seen; }
    // Short names that text (a prolog) defines as one operator ("/D {lineto}
    // def", "/cl /closepath load def"), as plot programs write them: the
    // body's "D" then draws a line, and "C" sets a colour instead of drawing
    // a curve. A name counts when it comes to an operator the interpreter
    // knows; the others (a line width, say) keep the table's meaning. Also
    // the scale and translation that procedures called in the page setup
    // give (hp2xx's "@SetPlot" draws in millimetres); interpret() starts
    // with them. Replaces what earlier calls read.
    void readProcedureNames(std::string_view text);
    // The code a defined name comes to, 0 when it is not defined.
    long procedureCode(std::string_view name) const;
    // Leaves out the defined names that save or restore the transformation
    // (gsave / grestore) where the body's own use of them does not balance:
    // every restore must meet a save of such a name, and every save its
    // restore. A name stands for its procedure's one operator only, so
    // Ghostscript's "/ET {grestore} def", whose partner "BT" does a gsave
    // among other things, would otherwise undo one of the body's own saves
    // (and the page's scale with it) at every text. Reads the body's tokens
    // from the stream's position to the end, as interpret() would, only when
    // such a name is defined, and leaves the stream where it was. Returns
    // false when the stream could not be set back or a stop was requested.
    bool leaveOutUnbalancedSaves(std::FILE* body);
    void setDocumentColors(const std::list<_DocumentColor>& colors);
    const std::list<_DocumentColor>& getDocumentColors() const { return m_documentColors; }
    void setLimits(const Limits& limits) { m_limits = limits; }
    const Limits& getLimits() const { return m_limits; }

    // --- running -----------------------------------------------------------
    // Interprets stream from its current position to the end, an
    // end-of-document name, a stop request or an exceeded bound, appending
    // the committed paths to paths. Returns false only when a bound was
    // exceeded (getError() says which); the paths read up to there stay in
    // the list. The stream is not closed. Any earlier state of this parser
    // is reset first.
    bool interpret(std::FILE* stream, tvList<cPath>& paths);
    // Asks a running interpret() to end before its next token. Any thread.
    // The request stays until the parser is destroyed.
    void requestStop() { m_stopRequested.store(true, std::memory_order_relaxed); }
    bool isStopRequested() const { return m_stopRequested.load(std::memory_order_relaxed); }
    // Percentage (0..100) of the input consumed (100 once interpret() has
    // returned), and the number of bytes consumed by every pass of this
    // parser over its input, which grows while the reader makes progress
    // and never goes back when a new pass starts (for a stall watch). Updated once per line read,
    // not per token. Any thread.
    long getProgress() const { return m_progress.load(std::memory_order_relaxed); }
    std::uint64_t getHeartbeat() const { return m_heartbeat.load(std::memory_order_relaxed); }

    // --- results -----------------------------------------------------------
    // Paths committed by the last interpret() (also those later dropped by "*").
    long getCommittedCount() const { return m_committedCount; }
    // Whether the last interpret() ran a text operator where it read it: one
    // of the language's show family (show, ashow, widthshow, awidthshow,
    // kshow, cshow, xshow, yshow, xyshow, glyphshow, charpath) or a name the
    // prolog defines to run one, outside procedure braces; in decoded PDF
    // content Tj, TJ, ' or ". A text operator inside a procedure, a
    // condition or a loop that the file defines but the reader never runs
    // (a level-1 guard, a producer's prolog) does not count. The reader
    // draws no font: such text is left out.
    bool drewText() const { return m_drewText; }
    // Why the last interpret() ended early; empty when it did not.
    const wxString& getError() const { return m_error; }

    // --- tokenizer ---------------------------------------------------------
    // Positions the tokenizer at stream's current position with empty state;
    // interpret() calls it itself. For tests of the tokenizer alone.
    void startInput(std::FILE* stream);
    // Reads one filtered line of fewer than n bytes into buffer (zero
    // terminated): kept are letters, digits, space and % , . + - _ ( ) [ ] < >
    // * : ; @ /; tab, form feed and NUL become spaces; everything else is
    // dropped. A line ends at CR or LF (runs of them are consumed). Returns
    // nullptr only when the input ended before any byte was read, so a last
    // line without a line break is returned. When cut is given it tells
    // whether the read stopped at the size limit inside a line. Runs the
    // colour-name match on lines that contain "/Name" or "(" and ")".
    //
    // The body's stream (the one startInput was given) is read by the
    // language's lexical rules, the one reader of them for every pass:
    // - a comment runs from "%" to the line's end and stays in the line:
    //   its first word is a token (so "%%EOF" is seen), the rest one token
    //   as a string's text is (so no word in it is a number or an operator);
    //   nothing in it counts as syntax;
    // - a string "( ... )", nested parentheses counted, escaped ones ("\(",
    //   "\)", "\", octal) not, and a hex string "< ... >" become ONE token
    //   that starts with kStringMark; their white space (line breaks too)
    //   becomes kStringBlank and their brackets kStringOpenBracket and
    //   kStringCloseBracket, so that nothing inside them is ever a token;
    // - procedure braces are dropped (they separate) and counted;
    // - an ASCII85 string "<~ ... ~>", the data that a statement
    //   "currentfile /ASCII85Decode filter" outside procedures goes on to
    //   read (from the next line up to its "~>"), and the data of an inline
    //   image (after BI, its entries and ID) are passed over; ID itself is
    //   dropped, so the token after an inline image's entries is its EI. The
    //   statement may run over two lines ("/DataSource currentfile" and
    //   "/ASCII85Decode filter"). An inline image's data ends where its data
    //   ends: with an ASCII85 filter first (/F /A85, /Filter
    //   [/ASCII85Decode ...]) at its "~>", whatever the data holds, otherwise
    //   at an EI between white space (or before a delimiter). A "<~", such a
    //   statement or such an image with no "~>" ahead passes over nothing
    //   (the image: its data ends at an EI as without the filter);
    // - a line that begins with "%%BeginData: N" or "%%BeginBinary: N" (in
    //   skipped blocks too) is followed by N bytes of data (N lines when the
    //   data comment says "Lines"), passed over whatever they hold.
    // In skip mode (a skipped block may hold binary data) only inline images
    // are looked for. Every real inline image has entries (its /W and /H), so
    // a BI and an ID without a /Name key between them are plain words (a
    // text in a skipped block, where strings are not read). In decoded PDF
    // content there are no ASCII85 strings and no filters of the file. The
    // header's stream is only filtered.
    char* readLine(char* buffer, int n, std::FILE* stream, bool* cut = nullptr);
    // Walks stream from its position to its end (or until onToken returns
    // false) with the lexer, as the body's reader would read it outside any
    // skipped block (only a %%BeginBinary: block is read as binary data),
    // and hands over each token with where the line it stands in begins:
    // lineStart is the file offset of the latest line that began outside
    // strings, comments and data (the token's own line when that did), and
    // startsLine says whether the token is the first of such a line. A
    // structure comment ("%%EndSetup") is a token that starts a line; what
    // follows a comment's first word on its line is one string-form token.
    // The parser's reading state is reset; the stream is left at an
    // unspecified position. False when a stop was requested.
    using StructureVisitor = std::function<bool(std::string_view token, long lineStart, bool startsLine)>;
    bool scanStructure(std::FILE* stream, const StructureVisitor& onToken);
    // The offsets in text of the lines that begin with comment (a
    // document-structure comment, "%%..." as a prefix of the comment's first
    // word), outside strings, comments and data, as scanStructure finds them.
    std::vector<std::size_t> findStructureComments(std::string_view text, std::string_view comment);
    // text as it reads outside a string token: the inverse of stringForm,
    // with the string mark dropped.
    static std::string plainForm(std::string_view text);
    // Whether "~>" lies ahead in stream; the stream stays where it was. A
    // "<~" or a filter of the file with no end ahead is no ASCII85 data.
    bool ascii85EndAhead(std::FILE* stream);
    // The next token (zero-terminated, inside the line buffer; valid until the
    // next call), or nullptr at the end of the input: the lexer's line
    // (readLine) split at its spaces (and, in PostScript, its brackets).
    const char* nextToken();
    const char* getToken() const { return m_token; }
    // How many procedure braces are open where the last token stands (0:
    // code that runs where it is read, not a procedure's body).
    std::size_t tokenBraceDepth() const;
    // The first byte of a string token; what a string's white space and
    // brackets become inside it (bytes the line never holds otherwise).
    static constexpr char kStringMark = '\x02';
    static constexpr char kStringBlank = '\x01';
    static constexpr char kStringOpenBracket = '\x03';
    static constexpr char kStringCloseBracket = '\x04';
    // text as it reads inside a string token (white space and brackets
    // replaced as above).
    static std::string stringForm(std::string_view text);
    // The tokens of a piece of code by the same rules, with procedure
    // braces as tokens of their own; comments and strings are left out.
    std::vector<std::string> codeTokens(std::string_view text);
    // Pushes the numbers in front of the next operator name, skips strings,
    // and returns the name's code in table (Table C in skip mode); 0 for an
    // unknown name, 1 at the end of the input.
    long nextOperator(Table table);
    // True when the numbers directly in front of the operator are at least n;
    // otherwise logs and returns false.
    bool isValidArguments(int n);
    // Reads a whole token as a number, "," or "." as the decimal point,
    // independent of the locale. Anything that is not wholly a finite number
    // gives 0.
    static double toNumber(std::string_view text);
    // Whether the reader takes a token as a number (to push) rather than a
    // name: it starts with a digit, "-" or ".", or holds "null"; never a
    // string.
    static bool isNumberToken(std::string_view token);
    // Sets the pending colour to the first document colour (name longer than
    // two bytes) that occurs in line. Returns whether one did.
    bool matchColorName(const char* line);
    // The code of name in table (whole-name match, first entry wins), 0 when
    // it is not there. "ct" is not resolved here (see setConcatSeen).
    static long lookupOperator(Table table, std::string_view name);
    static const OperatorEntry* getTable(Table table);

    const std::deque<double>& getOperands() const { return m_operands; }
    long getNumberCount() const { return m_numberCount; }
    bool isSkipMode() const { return m_skipMode; }
    bool isEmptyArraySeen() const { return m_emptyArraySeen; }

    // --- graphics state ----------------------------------------------------
    // Maps a point in user space through the current transformation (when
    // one is in use) and converts it to millimetres.
    tvPoint transformPoint(const tvPoint& p) const;
    // Takes y, then x from the operand stack and transforms them.
    tvPoint popPoint();
    // Runs one operator code on the state (1..50, 51/52 rectfill and
    // rectstroke, 53 rotate, 54 and 55 text shown: see drewText); other
    // codes do nothing.
    void execute(long code);
    // Commits the current path to the output when it has been touched.
    void commitPath();
    // Gives the paths committed since the last painting operator the
    // current stroke and fill colours.
    void paintPendingPaths();
    // Adds an arc of radius r around (cx, cy) from a1 to a2 (degrees, user
    // space) as cubic pieces to the current path. mode 1 starts an arc,
    // mode 0 is one half of a split arc, mode 2 only resets the counters.
    // Returns the arc's end point (transformed) in end.
    void arc(int mode, bool clockwise, double cx, double cy, double r, double a1, double a2,
             tvPoint* end = nullptr);

    // Colour conversions of the import: CMYK (0..1) to r, g, b 0..255
    // (truncated, set flag 1); RGB and gray (0..1) likewise. Components
    // outside 0..1 are clamped to it.
    static CMYK_color cmykToColor(double c, double m, double y, double k);
    static CMYK_color rgbToColor(double r, double g, double b);

    const CMYK_color& getFillColor() const { return m_fill; }
    const CMYK_color& getStrokeColor() const { return m_stroke; }
    const CMYK_color& getPendingColor() const { return m_pending; }
    bool isTransformationInUse() const { return m_ctmInUse; }
    const double (&getCurrentMatrix() const)[3][3] { return m_ctm; }
    std::size_t getMatrixStackDepth() const { return m_matrixStack.size(); }
    const cPath& getCurrentPath() const { return m_path; }
    bool isPathOpen() const { return m_pathOpen; }
    long getSegmentCount() const { return m_segments; }
    long getSubpathNumber() const { return m_subpathNumber; }
    bool isDashPending() const { return m_dashPending; }

    // --- importing a whole file into the document (eps_import.cpp) ------------
    // What the import's waiting main thread needs of the program around it.
    // Tests replace them; an empty member takes the program's own.
    struct ImportHooks {
        // Shows the percentage while the worker runs (only with useGauge and
        // not in Sketch mode). Null: the program's progress dialog.
        ProgressSink* progress = nullptr;
        // Called between two looks at the worker. Default: the toolkit's
        // pending events are handled, user input excepted.
        std::function<void()> yield;
        // A steady clock in milliseconds, for the stall watch.
        std::function<std::int64_t()> clockMs;
        // Tells the user a text. Default: the document's message sink.
        std::function<void(const wxString&)> tell;
        // Switches the work area's repainting (back on after a failed import).
        std::function<void(bool)> enableRefresh;
        // The longest wait between two looks at the worker.
        int pollMs = 20;
    };
    // Translated texts of the import.
    static constexpr long TEXT_PROGRESS_TITLE = 82;
    static constexpr long TEXT_NOTHING_READ = 371;
    static constexpr long TEXT_IMPORT_CUT_SHORT = 621;
    static constexpr long TEXT_NEEDS_GHOSTSCRIPT = 1219;
    static constexpr long TEXT_TEXT_LEFT_OUT = 1223;
    // The most of a prolog searched for the names it defines.
    static constexpr long kMostPrologBytes = 4L << 20;
    // A worker whose input has not moved for this long is stopped.
    static constexpr std::int64_t kStallMs = 8000;
    // Ghostscript drawing a file for the reader is ended after this long.
    static constexpr std::int64_t kGhostscriptMs = 60000;
    // Paths whose range has a shorter diagonal are too small to cut.
    static constexpr double kSmallestDiagonal = 0.1;

    // Whether parse shows the progress dialog (default true).
    void useGauge(bool show) { m_showGauge = show; }
    void setImportHooks(ImportHooks hooks) { m_hooks = std::move(hooks); }
    // Imports the file into the document, on the calling (main) thread: a
    // PDF-based file is first decoded into a temporary file of its streams;
    // a worker reads the file while this thread shows the progress and
    // waits. When at least one path was committed, the document is cleared
    // and then holds the imported paths (paths smaller than 0.1 mm removed)
    // and true is returned. When nothing was read (also when the worker had
    // to be stopped), the user is told (text 371), the open design stays as
    // it was and false is returned. Text is never drawn: when the reading
    // ran a text operator (see drewText) the user is told once that the
    // text was left out (text 1223, in place of text 371 when nothing else
    // was read); a cut goes on with the shapes. A PostScript file whose own
    // reading leaves nothing painted and that defines procedures is drawn
    // by Ghostscript into a PDF on a page as large as the drawing, which is
    // read instead (every page, as the pages of a PostScript file are);
    // without Ghostscript nothing is read and the user is told that the
    // file needs it (text 1219). When a bound of Limits cut the import
    // short, or a bound of the PDF decoding did, what was read is taken and
    // the user is told (text 621). False without telling anyone when the
    // worker cannot be started, and when the program is ending (a
    // termination signal): the worker is then stopped at once and nothing
    // is taken.
    bool parse(const wxString& path);

    // The worker's parts, also used alone by tests (any one thread):
    // Reads the file into getImportedPaths(): header colours, body start,
    // interpreter. False only when it cannot be opened or is empty.
    bool readFile(const wxString& path);
    // Fills the document colours from the header comments of the file.
    void readDocumentColors(const wxString& path);
    // Where the page content of the file starts (bytes); also notes
    // "/ct/concat" and the creators that ask for render method 1. Leaves the
    // stream at an unspecified position.
    long findBodyStart(std::FILE* stream);
    bool isRenderMethodOne() const { return m_renderMethodOne; }
    // Whether a token of the file lies inside procedure braces (code that
    // the reader passes over or reads only where it stands, while a printer
    // runs it where it is called). Leaves the stream at an unspecified
    // position.
    bool definesProcedures(std::FILE* stream);
    tvList<cPath>& getImportedPaths() { return m_imported; }
    // "sdecode.ai" in the per-user data folder (the system's temporary
    // folder when the document has none).
    const wxString& getTemporaryPath() const { return m_temporaryPath; }
    void setTemporaryPath(const wxString& path) { m_temporaryPath = path; }

private:
    enum class Phase { Starting, Decoding, Reading, Interpreting, Done };
    void runWorker(const wxString& path);
    // The fallback for PostScript that draws through procedures: Ghostscript
    // writes the drawing as a PDF, whose pages are read into m_imported
    // when they paint something. Ghostscript runs in a folder of its own,
    // removed afterwards, and is ended after kGhostscriptMs or at a stop.
    void readThroughGhostscript(const wxString& path);
    // Whether an operator code starts or ends a skipped block.
    bool startsSkip(long code) const { return code == 49 || (code == 3 && m_markedContentOnly); }
    bool endsSkip(long code) const { return code == 50 || (code == 2 && m_markedContentOnly); }
    void resetState();
    void fail(const wxString& text);
    bool countNodes(std::uint64_t n);
    void updateProgress();
    bool readChunk(std::size_t keep);
    void pushOperand(double value);
    double popOperand();
    bool hasOperands(std::size_t n) const { return m_operands.size() >= n; }
    bool endWord(const char* word, std::size_t length); // true: an inline image's data starts
    void noteEmptyArray(const char* buffer, std::size_t kept);

    // operator groups
    void doConcat(double a, double b, double c, double d, double e, double f);
    void doMove();
    void doLine();
    void doCurve(long code);
    void doRectangle();
    void doRectanglePaint(bool fill);
    void doArc(bool clockwise);
    void doClose();
    void doPaint(bool fill);
    // Whether path is one axis-aligned rectangle of straight sides (a
    // closing side back to the first corner or not); its range in range.
    static bool rectangleOf(const cPath& path, tvRange* range);
    void doDropPath();
    void doDash();
    CMYK_color readCMYK();
    CMYK_color readRGB();
    CMYK_color readGray();
    void setFill(const CMYK_color& c) { m_fill = c; }
    void setStroke(const CMYK_color& c) { m_stroke = c; }
    void startPathAt(const tvPoint& p);
    void appendLine(const tvPoint& p);
    void appendCurve(const tvPoint& c1, const tvPoint& c2, const tvPoint& end);
    void arcPiece(int depth, bool clockwise, double cx, double cy, double r, double a1, double a2,
                  tvPoint* end);

    // set-up
    wxString m_parsePath;
    bool m_decoded = false;
    bool m_markedContentOnly = true;
    bool m_concatSeen = false;
    std::unordered_map<std::string, long> m_procedureCodes;
    // What the page setup's placing procedures do, in order; the body is
    // read with them in effect.
    struct SetupStep {
        bool scale; // else translate
        double x, y;
    };
    std::vector<SetupStep> m_setupSteps;
    std::list<_DocumentColor> m_documentColors;
    std::list<std::string> m_colorStringForms; // the names as strings hold them
    Limits m_limits;

    // input
    std::FILE* m_stream = nullptr;
    std::vector<char> m_line;    // kLineBufferSize bytes
    std::size_t m_lineLength = 0; // bytes of the current chunk
    std::size_t m_linePos = 0;    // where the next token search starts
    bool m_lineCut = false;       // the chunk stopped inside a line
    bool m_inputEnded = false;
    bool m_droppingToken = false; // inside a token longer than a chunk
    // The lexer's state (readLine): where in the language the next byte is.
    // CommentText: a comment after its first word. CountedData: the bytes
    // (or lines) that a "%%BeginData:" or "%%BeginBinary:" line counts.
    enum class Lex : unsigned char {
        Code, Comment, CommentText, String, HexString, Ascii85String, Ascii85Data, ImageAscii85, ImageData,
        CountedData
    };
    Lex m_lex = Lex::Code;
    std::uint64_t m_dataLeft = 0;  // bytes (or lines) of counted data still to come
    bool m_dataLines = false;      // the count is of lines
    std::size_t m_stringDepth = 0; // parentheses open in a string
    bool m_escape = false;         // a backslash before in a string
    unsigned m_recent = 0;         // the last bytes of data passed over
    // After BI: none of its entries yet, then only entries so far.
    enum class Image : unsigned char { None, Begun, Entries };
    Image m_image = Image::None;
    // An inline image's entries: the last key was its filter; its first
    // filter is ASCII85.
    bool m_imageFilterKey = false;
    bool m_imageAscii85 = false;
    // How much of "currentfile /ASCII85Decode filter" this line (and the
    // one before, when the statement began there) has said.
    unsigned char m_statement = 0;
    bool m_statementCarried = false; // the statement began on the line before
    // A PDF object written into PostScript (ps2write's and pdf2ps's
    // resources, read from the file by their prolog) names an ASCII85
    // filter: its "stream" is followed by ASCII85 data, as after the
    // statement above.
    bool m_objectAscii85 = false;
    bool m_statementBrace = false;   // a brace stood in the statement's lines
    bool m_lineHasBrace = false;
    std::size_t m_braceDepth = 0;  // procedure braces still open
    // Where the braces of the body's current line stand (bytes of the line
    // buffer), with the depth after each, and the depth the line began at:
    // how deep in procedures a token of the line lies (tokenBraceDepth).
    struct BraceMark {
        std::size_t at;
        std::size_t depth;
    };
    std::vector<BraceMark> m_braceMarks;
    std::size_t m_lineBraceDepth = 0;
    bool m_braceMet = false;       // a procedure brace opened since the input started
    bool m_noAscii85End = false;   // no "~>" lies ahead: no data is looked for
    bool m_braceTokens = false;    // codeTokens: braces are tokens, comments dropped
    std::size_t m_readLength = 0;  // bytes of the last readLine's line, carried ones included
    // Where lines begin outside strings, comments and data (scanStructure):
    // the last readLine ended a line; the offset of the latest such line
    // start; whether the current chunk begins at it.
    bool m_atLineStart = true;
    long m_cleanLineStart = 0;
    bool m_chunkStartsLine = false;
    std::uint64_t m_chunkCount = 0; // chunks read: tokens of one chunk share a line
    // A chunk that stopped inside a line: the bytes of its last word
    // (readLine), and the bytes of its last token that the next chunk's
    // line continues (readChunk), so that the lexer reads on as if there
    // were no cut.
    std::size_t m_wordCut = 0;
    std::size_t m_carried = 0;
    const char* m_token = nullptr;
    std::size_t m_tokenLength = 0;
    long m_inputStart = 0;        // stream position at startInput
    long m_inputLength = -1;      // bytes from there to the end; -1 unknown
    std::uint64_t m_consumed = 0;

    // progress and stop, shared with the main thread
    std::atomic<bool> m_stopRequested{false};
    std::atomic<long> m_progress{0};
    std::atomic<std::uint64_t> m_heartbeat{0};
    std::uint64_t m_heartbeatBase = 0; // what the passes before this one consumed

    // tokenizer and operators
    std::deque<double> m_operands;
    long m_numberCount = 0;
    bool m_skipMode = false;
    bool m_emptyArraySeen = false;
    const char* m_currentName = nullptr; // the operator token being executed
    std::uint64_t m_operatorCount = 0;
    int m_argumentMessages = 0;

    // graphics state
    double m_work[3][3];
    double m_base[3][3];
    double m_ctm[3][3];
    bool m_ctmInUse = false;
    std::deque<_Matrix> m_matrixStack;
    cPath m_path;
    bool m_pathOpen = false;
    long m_segments = 0;
    tvPoint m_subpathStart;
    tvPoint m_currentPoint;
    tvPoint m_lastPoint;
    CMYK_color m_fill;
    CMYK_color m_stroke;
    CMYK_color m_pending;
    double m_dashDown = 0.0;
    double m_dashUp = 0.0;
    bool m_dashPending = false;
    long m_compoundDepth = 0;
    bool m_inCompound = false;
    long m_subpathNumber = 0;
    std::vector<std::uint64_t> m_pendingIds; // committed since the last painting operator
    int m_piecesSinceArc = 0;
    int m_piecesSinceMove = 0;
    // The last clip was a rectangle, and nothing was painted since.
    bool m_clipIsRectangle = false;
    tvRange m_clipRectangle;

    // the whole import
    cTrelvic* m_doc = nullptr;
    bool m_showGauge = true;
    ImportHooks m_hooks;
    wxString m_temporaryPath;
    // The file draws through procedures and Ghostscript could not be run.
    bool m_needsGhostscript = false;
    // Decoding the PDF left drawing out at a bound (placed forms past their
    // count, streams past their size).
    bool m_decodeCutShort = false;
    tvList<cPath> m_imported;
    bool m_renderMethodOne = false;
    std::atomic<Phase> m_phase{Phase::Starting};
    std::exception_ptr m_workerFailure;

    // output
    tvList<cPath>* m_out = nullptr;
    long m_committedCount = 0;
    bool m_drewText = false;
    std::uint64_t m_nodeCount = 0;
    bool m_failed = false;
    wxString m_error;
};

} // namespace trv
