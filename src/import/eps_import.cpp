// The whole import of PostScript, EPS, Illustrator and PDF-based files: the
// worker (decoding, header colours, body start, interpreter) and the main
// thread's side (progress, stall watch, filling the document).
#include "import/eps_import.h"

#include "document/progress_sink.h"
#include "document/trelvic.h"
#include "import/pdf_decode.h"
#include "model/node_memory.h"
#include "platform/process.h"
#include "platform/termination_signals.h"
#include "widgets/progress.h"

#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace trv {

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

long streamLength(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(f);
    std::rewind(f);
    return length;
}

// Where each text last begins in the stream (-1: nowhere), by a plain byte
// search in pieces that overlap by the longest text. The lexer's passes over
// the file's structure read only as far as a text they have not yet judged
// can still be found: most files are read to the end of their setup, not
// twice through their whole body. Leaves the stream at an unspecified place.
std::vector<long> lastOccurrences(std::FILE* f, const std::vector<std::string_view>& texts)
{
    std::vector<long> last(texts.size(), -1);
    std::size_t longest = 1;
    for (const std::string_view t : texts)
        longest = std::max(longest, t.size());
    if (std::fseek(f, 0, SEEK_SET) != 0)
        return last;
    constexpr std::size_t kPiece = 1u << 20;
    std::vector<char> buffer(kPiece + longest);
    std::size_t kept = 0;
    long base = 0; // file offset of buffer[0]
    for (;;) {
        const std::size_t got = std::fread(buffer.data() + kept, 1, kPiece, f);
        if (got == 0)
            break;
        const std::string_view piece(buffer.data(), kept + got);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].empty())
                continue;
            for (std::size_t at = piece.find(texts[i]); at != std::string_view::npos;
                 at = piece.find(texts[i], at + 1))
                last[i] = std::max(last[i], base + static_cast<long>(at));
        }
        kept = std::min(longest - 1, piece.size());
        std::memmove(buffer.data(), piece.data() + piece.size() - kept, kept);
        base += static_cast<long>(piece.size() - kept);
    }
    std::clearerr(f);
    return last;
}

// Header comments that declare colours, in the order in which a later one on
// the same line wins.
struct ColorHeader {
    const char* text;
    bool cmyk;
};
constexpr std::array<ColorHeader, 4> kColorHeaders{{
    {"%%CMYKCustomColor: ", true},
    {"%%CMYKProcessColor: ", true},
    {"%%RGBCustomColor: ", false},
    {"%%RGBProcessColor: ", false},
}};

// One colour entry of a header or continuation line: the first value is the
// first run of bytes that holds none of the bytes of delimiters (the header
// text, or "%%+ "), the further ones are separated by spaces, and the name
// runs from the "(" after them to the end of the line.
cEPSParser::_DocumentColor readColorEntry(std::string_view line, std::string_view delimiters, int count, bool cmyk)
{
    cEPSParser::_DocumentColor entry;
    std::size_t end = 0;
    std::size_t start = line.find_first_not_of(delimiters);
    if (start != std::string_view::npos) {
        end = std::min(line.find_first_of(delimiters, start), line.size());
        entry.values[0] = cEPSParser::toNumber(line.substr(start, end - start));
        for (int i = 1; i < count && end < line.size(); ++i) {
            start = line.find_first_not_of(' ', end + 1);
            if (start == std::string_view::npos) {
                end = line.size();
                break;
            }
            end = std::min(line.find(' ', start), line.size());
            entry.values[i] = cEPSParser::toNumber(line.substr(start, end - start));
        }
    } else {
        end = line.size();
    }
    const std::size_t open = line.find('(', end);
    if (open != std::string_view::npos)
        entry.name = std::string(line.substr(open, 255));
    const double* v = entry.values;
    if (cmyk) {
        entry.color = cEPSParser::cmykToColor(v[0], v[1], v[2], v[3]);
    } else {
        entry.color = cEPSParser::rgbToColor(v[0], v[1], v[2]);
        entry.color.set = false; // declared as RGB
    }
    return entry;
}

// A DOS EPS file: a binary header that names where the PostScript lies
// among the previews (a TIFF or a metafile, which may come first and hold
// any bytes). Copies that PostScript section to target; false when path is
// no such file or the section cannot be copied.
bool copyPostScriptSection(const wxString& path, const wxString& target)
{
    FilePtr in(std::fopen(path.fn_str(), "rb"), &std::fclose);
    if (!in)
        return false;
    unsigned char header[30];
    if (std::fread(header, 1, sizeof header, in.get()) != sizeof header || header[0] != 0xC5 || header[1] != 0xD0
        || header[2] != 0xD3 || header[3] != 0xC6)
        return false;
    const auto word = [&header](int at) {
        return static_cast<std::uint32_t>(header[at]) | static_cast<std::uint32_t>(header[at + 1]) << 8
               | static_cast<std::uint32_t>(header[at + 2]) << 16 | static_cast<std::uint32_t>(header[at + 3]) << 24;
    };
    const long length = streamLength(in.get());
    const std::uint32_t start = word(4);
    std::uint64_t left = word(8);
    if (start < sizeof header || length <= 0 || start >= static_cast<std::uint64_t>(length)
        || std::fseek(in.get(), static_cast<long>(start), SEEK_SET) != 0)
        return false;
    FilePtr out(std::fopen(target.fn_str(), "wb"), &std::fclose);
    if (!out)
        return false;
    std::vector<char> buffer(1u << 20);
    while (left > 0) {
        const std::size_t got = std::fread(buffer.data(), 1, std::min<std::uint64_t>(left, buffer.size()), in.get());
        if (got == 0)
            break;
        if (std::fwrite(buffer.data(), 1, got, out.get()) != got)
            return false;
        left -= got;
    }
    return std::fflush(out.get()) == 0;
}

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The waiting main thread keeps the program painted and its timers running;
// the user's clicks and keys wait until the import is done.
void yieldWithoutInput()
{
    if (!wxIsMainThread())
        return;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
}

// Puts the process-wide path counter back to a value it had, so that paths
// made later never take an id that a path of the document holds.
void advanceCounter(std::uint64_t to)
{
    while (cPath::getCounter() < to)
        cPath::increaseCounter();
}

double diagonal(const tvRange& r)
{
    return std::hypot(r.max.x - r.min.x, r.max.y - r.min.y);
}

// Whether any path is painted (filled or stroked): only those are cut.
bool anyPainted(const tvList<cPath>& paths)
{
    return std::any_of(paths.begin(), paths.end(),
                       [](const cPath& p) { return p.getFill().set || p.getStroke().set; });
}

} // namespace

// --- stall watch -------------------------------------------------------------

bool cStallWatch::isStalled(std::uint64_t heartbeat, std::int64_t nowMs)
{
    if (!m_seen || heartbeat != m_lastHeartbeat) {
        m_seen = true;
        m_lastHeartbeat = heartbeat;
        m_since = nowMs;
        return false;
    }
    return nowMs - m_since >= m_limitMs;
}

// --- set-up --------------------------------------------------------------------

cEPSParser::cEPSParser(cTrelvic& doc) : cEPSParser()
{
    m_doc = &doc;
    wxString folder = doc.getUserDataPath();
    if (folder.empty())
        folder = wxFileName::GetTempDir();
    m_temporaryPath = folder + wxFileName::GetPathSeparator() + wxS("sdecode.ai");
}

// --- the worker's parts ----------------------------------------------------------

void cEPSParser::readDocumentColors(const wxString& path)
{
    // Cleared first, so that the line reader's colour match stays quiet here.
    setDocumentColors({});
    std::list<_DocumentColor> colors;
    FilePtr f(std::fopen(path.fn_str(), "rb"), &std::fclose);
    if (!f)
        return;
    bool cmykMode = false;
    bool rgbMode = false;
    // One comment line (the header is made of them): its text as the file
    // has it, after its first word and a space.
    const auto readComment = [&](const std::string& line) {
        if (line.find("%%EndComments") != std::string::npos)
            return false;
        if (line.find("%%A") != std::string::npos)
            cmykMode = rgbMode = false;
        const char* header = nullptr;
        for (const ColorHeader& h : kColorHeaders) {
            if (line.find(h.text) == std::string::npos)
                continue;
            header = h.text;
            if (h.cmyk) {
                cmykMode = true;
            } else {
                cmykMode = false;
                rgbMode = true;
            }
        }
        const bool continuation = line.find("%%+ ") != std::string::npos;
        if (!header && !continuation)
            return true;
        const std::string_view delimiters = header ? std::string_view(header) : std::string_view("%%+ ");
        // With both modes on (an RGB header, then a CMYK header, no "%%A"
        // between them) the line is read both ways, CMYK first.
        if (cmykMode)
            colors.push_back(readColorEntry(line, delimiters, 4, true));
        if (rgbMode)
            colors.push_back(readColorEntry(line, delimiters, 3, false));
        return true;
    };
    // The comments that can declare a colour: none at all, and nothing is
    // read; after the last of them the reading ends.
    const std::vector<long> last = lastOccurrences(f.get(), {"%%CMYK", "%%RGB", "%%+"});
    if (last[0] < 0 && last[1] < 0)
        return;
    const long lastDeclaration = *std::max_element(last.begin(), last.end());
    std::rewind(f.get());
    // Only comments that begin a line count: the same text in a string or
    // in data declares nothing.
    std::string comment;
    std::uint64_t commentChunk = 0;
    bool inComment = false;
    bool ended = false;
    scanStructure(f.get(), [&](std::string_view token, long lineStart, bool startsLine) {
        if (inComment && !startsLine && m_chunkCount == commentChunk && !token.empty()
            && token.front() == kStringMark) {
            comment += ' ';
            comment += plainForm(token);
            return true;
        }
        if (inComment) {
            inComment = false;
            if (!readComment(comment)) {
                ended = true;
                return false;
            }
        }
        if (lineStart > lastDeclaration)
            return false; // no declaration begins here or later
        if (startsLine && token.front() == '%') {
            comment.assign(token);
            commentChunk = m_chunkCount;
            inComment = true;
        }
        return true;
    });
    if (inComment && !ended)
        readComment(comment);
    setDocumentColors(colors);
}

long cEPSParser::findBodyStart(std::FILE* stream)
{
    enum { EndPageSetup, EndSetup, EndProlog, Bdc, Count };
    static constexpr std::array<std::string_view, Count> kMarkers{"%%EndPageSetup", "%%EndSetup", "%%EndProlog",
                                                                  "BDC"};
    static constexpr std::array<std::string_view, 3> kCreators{"Conclipse", "Vectography", "SignEffects"};
    std::array<long, Count> first;
    first.fill(-1);
    m_concatSeen = false;
    m_renderMethodOne = false;
    // Only content whose drawing lies in marked layers starts at its first BDC.
    const bool bdcCounts = m_decoded && m_markedContentOnly;

    const long length = streamLength(stream);
    if (length > 0) {
        // Where the texts last occur (a byte search), so that the lexer
        // stops as soon as nothing ahead can change the result.
        enum { Concat = Count, Creator, Texts };
        const std::vector<long> last = lastOccurrences(
            stream, {kMarkers[EndPageSetup], kMarkers[EndSetup], kMarkers[EndProlog], bdcCounts ? "BDC" : "",
                     "/concat", "%%Creator"});
        const auto lastNeeded = [&]() {
            long need = -1;
            // A marker matters until one of its rank or higher is found.
            for (int i = 0; i < Count && first[i] < 0; ++i)
                need = std::max(need, last[i]);
            if (!m_concatSeen)
                need = std::max(need, last[Concat]);
            if (!m_renderMethodOne)
                need = std::max(need, last[Creator]);
            return need;
        };
        std::rewind(stream);
        // The lexer reads the file as the interpreter would: a marker in a
        // string, a comment or data is none. Structure comments count where
        // they begin a line; the body then starts at that line. BDC counts
        // as the operator; the body then starts at the line it stands in (a
        // line that begins outside strings, so that the interpreter starts
        // in code).
        bool creatorLine = false;
        bool ctName = false;
        if (lastNeeded() >= 0)
            scanStructure(stream, [&](std::string_view token, long lineStart, bool startsLine) {
                const bool afterCreator = creatorLine;
                const bool afterCt = ctName;
                creatorLine = startsLine && token == "%%Creator:";
                ctName = token == "/ct";
                if (afterCt && token == "/concat")
                    m_concatSeen = true;
                if (afterCreator && !startsLine && token.size() > 1 && token.front() == kStringMark) {
                    for (const std::string_view creator : kCreators)
                        if (token.substr(1, creator.size()) == creator)
                            m_renderMethodOne = true;
                }
                for (int i = 0; i < Count; ++i) {
                    if (first[i] >= 0 || (i == Bdc && !bdcCounts))
                        continue;
                    // The lexer splits "<<>>BDC" and "]BDC" as the
                    // interpreter reads them: the operator is a token.
                    const bool found = i == Bdc ? token == kMarkers[i]
                                                : startsLine && token.substr(0, kMarkers[i].size()) == kMarkers[i];
                    // A marker that ends exactly at the end of the file is not
                    // counted (the marker search always stopped one byte short).
                    if (found && lineStart + static_cast<long>(kMarkers[i].size()) < length)
                        first[i] = lineStart;
                }
                // Past the last place where a text still needed begins, no
                // later token can hold it.
                return lineStart <= lastNeeded();
            });
    }

    long offset = 0;
    if (first[EndPageSetup] >= 0)
        offset = first[EndPageSetup];
    else if (first[EndSetup] >= 0)
        offset = first[EndSetup];
    else if (first[EndProlog] >= 0)
        offset = first[EndProlog];
    // Decoded PDF content has no setup comments; its layers are marked.
    if (bdcCounts && offset == 0 && first[Bdc] >= 0)
        offset = first[Bdc];
    return offset;
}

bool cEPSParser::definesProcedures(std::FILE* stream)
{
    // The lexer notes a brace as it reads the line: the line's tokens come
    // after it (the reading state is reset once the scan ends).
    bool found = false;
    std::rewind(stream);
    scanStructure(stream, [this, &found](std::string_view, long, bool) {
        found = m_braceMet;
        return !found;
    });
    return found;
}

namespace {

// The extent of what Ghostscript draws on all pages of a file (points, from
// its page's origin): the largest upper-right corner of the boxes of its
// bounding-box pass. False when it drew nothing or could not be run.
bool drawingExtent(const std::string& output, double* width, double* height)
{
    bool found = false;
    *width = *height = 0;
    static const std::string kBox = "%%HiResBoundingBox:";
    for (std::size_t at = output.find(kBox); at != std::string::npos; at = output.find(kBox, at + 1)) {
        double box[4];
        if (std::sscanf(output.c_str() + at + kBox.size(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3])
                != 4
            || box[2] <= box[0] || box[3] <= box[1])
            continue;
        *width = std::max(*width, box[2]);
        *height = std::max(*height, box[3]);
        found = true;
    }
    return found;
}

// Whether the file says that it is an EPS file (its first line).
bool isEpsFile(const wxString& path)
{
    FilePtr f(std::fopen(path.fn_str(), "rb"), &std::fclose);
    char line[128] = {};
    if (!f || !std::fgets(line, sizeof line, f.get()))
        return false;
    return std::strncmp(line, "%!PS-Adobe-", 11) == 0 && std::strstr(line, "EPSF") != nullptr;
}

} // namespace

void cEPSParser::readThroughGhostscript(const wxString& path)
{
    // A folder of this import's own for Ghostscript's drawing and its
    // temporary files (TMPDIR), removed whole however Ghostscript ends.
    std::string folder = std::string(wxFileName::GetTempDir().fn_str()) + "/trelvic-gs-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        wxLogMessage("No folder for Ghostscript's drawing could be made.");
        return;
    }
    const std::string target = folder + "/sflat.pdf";
    const std::vector<std::string> environment{"TMPDIR=" + folder};
    // A relative name that begins with "-" must not be taken for an option.
    wxString source = path;
    if (!wxIsAbsolutePath(source))
        source = wxS("./") + source;
    const std::string sourceName(source.fn_str());
    // Both runs together are ended after a minute, or at the import's stop.
    const std::int64_t started = steadyMs();
    const auto stop = [this, started]() { return isStopRequested() || steadyMs() - started >= kGhostscriptMs; };
    // The page is as large as the drawing, so that no shape is lost at its
    // edge: an EPS file's own box (-dEPSCrop), otherwise the extent that a
    // bounding-box pass finds. Texts stay texts: the reader leaves them out
    // as it does in any PDF.
    std::vector<std::string> args{"gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q"};
    platform::ProgramResult gs;
    if (isEpsFile(path)) {
        args.push_back("-dEPSCrop");
    } else {
        std::vector<std::string> box = args;
        box.insert(box.end(), {"-sDEVICE=bbox", "-o", "/dev/null", sourceName});
        gs = platform::runProgram(box, stop, environment);
        double width = 0;
        double height = 0;
        if (gs.ok() && drawingExtent(gs.output, &width, &height)) {
            args.push_back("-dDEVICEWIDTHPOINTS=" + std::to_string(static_cast<long>(std::ceil(width)) + 1));
            args.push_back("-dDEVICEHEIGHTPOINTS=" + std::to_string(static_cast<long>(std::ceil(height)) + 1));
            args.push_back("-dFIXEDMEDIA");
        }
    }
    args.insert(args.end(), {"-sDEVICE=pdfwrite", "-o", target, sourceName});
    if (!gs.started || gs.ok()) // the bounding-box pass, where it ran, went well
        gs = platform::runProgram(args, stop, environment);
    if (!gs.started) {
        m_needsGhostscript = true;
        wxLogMessage("The file draws through PostScript procedures and Ghostscript (gs) could not be run.");
    } else if (!gs.ok()) {
        wxLogMessage("Ghostscript could not draw the file (exit status %d).", gs.exitCode);
    } else {
        bool pagesRead = false;
        if (decodeaistream().decode(wxString(target), m_temporaryPath, &pagesRead)) {
            const bool decoded = m_decoded;
            const bool markedContentOnly = m_markedContentOnly;
            const bool drewText = m_drewText;
            m_decoded = true;
            m_markedContentOnly = !pagesRead;
            tvList<cPath> flat;
            flat.splice(flat.end(), m_imported);
            const long flatCount = m_committedCount;
            readFile(m_temporaryPath);
            // Ghostscript's drawing is taken when it has something to cut.
            if (!anyPainted(m_imported)) {
                m_imported.clear();
                m_imported.splice(m_imported.end(), flat);
                m_committedCount = flatCount;
                m_decoded = decoded;
                m_markedContentOnly = markedContentOnly;
                m_drewText = drewText;
            }
        }
        if (wxFileExists(m_temporaryPath))
            wxRemoveFile(m_temporaryPath);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

bool cEPSParser::readFile(const wxString& path)
{
    m_imported.clear();
    m_committedCount = 0;
    FilePtr f(std::fopen(path.fn_str(), "rb"), &std::fclose);
    if (!f)
        return false;
    if (streamLength(f.get()) <= 0)
        return false;
    readDocumentColors(path);
    const long body = findBodyStart(f.get());
    setParsePath(path);
    // The names the prolog defines, read before the body as a printer would.
    std::string prolog;
    if (!m_decoded && body > 0 && std::fseek(f.get(), 0, SEEK_SET) == 0) {
        prolog.resize(static_cast<std::size_t>(std::min<long>(body, kMostPrologBytes)));
        prolog.resize(std::fread(prolog.data(), 1, prolog.size(), f.get()));
    }
    readProcedureNames(prolog);
    if (std::fseek(f.get(), body, SEEK_SET) != 0)
        return false;
    m_phase.store(Phase::Interpreting);
    if (!leaveOutUnbalancedSaves(f.get()))
        return true; // stopped: nothing read, as when interpret() is stopped at once
    interpret(f.get(), m_imported);
    return true;
}

void cEPSParser::runWorker(const wxString& path)
{
    m_phase.store(Phase::Decoding);
    m_decoded = false;
    m_markedContentOnly = true;
    wxString parsePath = path;
    // The PostScript section of a DOS EPS file, under a name that keeps the
    // file's operator table.
    wxFileName section(m_temporaryPath);
    section.SetName(wxS("sdosps"));
    section.SetExt(tableForPath(path) == TableA ? wxS("eps") : wxS("ai"));
    bool pagesRead = false;
    bool sectionRead = false;
    m_decodeCutShort = false;
    if (decodeaistream().decode(path, m_temporaryPath, decodeaistream::Limits(), &pagesRead, &m_decodeCutShort,
                                [this] { return isStopRequested(); })) {
        m_decoded = true;
        // A PDF's pages are drawing inside and outside marked content; only
        // every stream of a file whose pages could not be found is read by
        // its marked layers.
        m_markedContentOnly = !pagesRead;
        parsePath = m_temporaryPath;
    } else {
        if (wxFileExists(m_temporaryPath))
            wxRemoveFile(m_temporaryPath); // a decoding that failed half-way
        if (isStopRequested())
            return;
        if (copyPostScriptSection(path, section.GetFullPath())) {
            sectionRead = true;
            parsePath = section.GetFullPath();
        }
    }
    m_phase.store(Phase::Reading);
    m_needsGhostscript = false;
    m_drewText = false;
    readFile(parsePath);
    if (m_decoded) {
        wxRemoveFile(m_temporaryPath);
    } else if (!isStopRequested() && !anyPainted(m_imported)) {
        // PostScript whose drawing comes from procedures, called later, and
        // from names and arithmetic: the reader passes procedures over,
        // Ghostscript runs them. Every other file is read by the reader alone.
        FilePtr f(std::fopen(parsePath.fn_str(), "rb"), &std::fclose);
        if (f && definesProcedures(f.get())) {
            m_phase.store(Phase::Decoding);
            readThroughGhostscript(parsePath);
        }
    }
    if (sectionRead || section.FileExists())
        wxRemoveFile(section.GetFullPath());
}

// --- the main thread's side ------------------------------------------------------------

bool cEPSParser::parse(const wxString& path)
{
    if (!m_doc)
        return false;
    cTrelvic& doc = *m_doc;
    const bool sketch = doc.isTrelvicSketch();
    const bool show = m_showGauge && !sketch;

    const auto clock = m_hooks.clockMs ? m_hooks.clockMs : std::function<std::int64_t()>(steadyMs);
    const auto yield = m_hooks.yield ? m_hooks.yield : std::function<void()>(yieldWithoutInput);
    const auto tell = m_hooks.tell ? m_hooks.tell
                                   : std::function<void(const wxString&)>(
                                       [&doc](const wxString& text) { doc.notifyUser(text); });
    const auto enableRefresh = [this, sketch](bool on) {
        if (!sketch && m_hooks.enableRefresh)
            m_hooks.enableRefresh(on);
    };

    m_phase.store(Phase::Starting);
    m_workerFailure = nullptr;
    m_stopRequested.store(false);
    m_imported.clear();
    m_committedCount = 0;

    // The worker is made first and waits for the go: when it cannot be
    // made, the document is still untouched.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::promise<bool> go;
    std::thread worker;
    try {
        worker = std::thread([this, path, start = go.get_future(), &mutex, &finished, &done]() mutable {
            if (start.get()) {
                try {
                    // The paths' nodes come from one arena (node_memory.h).
                    const NodeArena nodes;
                    runWorker(path);
                } catch (...) {
                    m_workerFailure = std::current_exception();
                }
            }
            m_phase.store(Phase::Done);
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
            finished.notify_all();
        });
    } catch (const std::exception& e) {
        wxLogMessage("The import could not start its worker (%s).", e.what());
        return false;
    }

    // The imported paths are numbered from 1, as in a cleared document; the
    // open design is only replaced once something was read, so a file that
    // cannot be read costs the user nothing. The document is cleared on this
    // thread, not the worker: the plug-ins it resets belong here.
    const std::uint64_t openCounter = cPath::getCounter();
    cPath::resetCounter();
    go.set_value(true);

    std::unique_ptr<cProgress> ownProgress;
    ProgressSink* progress = nullptr;
    if (show) {
        progress = m_hooks.progress;
        if (!progress) {
            ownProgress = std::make_unique<cProgress>(nullptr);
            progress = ownProgress.get();
        }
        progress->start(doc._TR(TEXT_PROGRESS_TITLE), wxString(), 100);
    }

    cStallWatch watch;
    long shown = -1;
    bool stalled = false;
    bool ending = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (finished.wait_for(lock, std::chrono::milliseconds(std::max(m_hooks.pollMs, 0)),
                                  [&done] { return done; }))
                break;
        }
        // The program is ending (a termination signal, which also comes
        // while the command line's file is read before the event loop
        // runs): the import gives way to the quit at once.
        if (platform::terminationFlag().load()) {
            wxLogMessage("The import was stopped: the program is ending.");
            ending = true;
            requestStop();
            break;
        }
        const Phase phase = m_phase.load();
        if (progress) {
            // Only a changed percentage reaches the dialog.
            const long percent = phase == Phase::Interpreting ? getProgress() : 0;
            if (percent != shown) {
                progress->update(static_cast<int>(percent));
                shown = percent;
            }
        }
        // Only the interpreter can hang on a file; decoding and the header
        // search always end.
        if (phase == Phase::Interpreting) {
            if (watch.isStalled(getHeartbeat(), clock())) {
                wxLogMessage("The import made no progress for %lld seconds and was stopped.",
                             static_cast<long long>(kStallMs / 1000));
                stalled = true;
                requestStop();
                break;
            }
        } else {
            watch.reset();
        }
        yield();
    }
    worker.join();
    if (progress)
        progress->end();

    if (m_workerFailure) {
        try {
            std::rethrow_exception(m_workerFailure);
        } catch (const std::exception& e) {
            wxLogMessage("The import failed: %s", e.what());
        } catch (...) {
            wxLogMessage("The import failed.");
        }
        m_imported.clear();
        m_committedCount = 0;
    }
    if (stalled || ending) {
        m_imported.clear();
        m_committedCount = 0;
    }

    // Too small to cut: the ranges still hold calculateRange's margin, so a
    // lone point always goes.
    m_imported.remove_if([](cPath& p) {
        if (diagonal(p.getRange()) >= kSmallestDiagonal)
            return false;
        p.getNodes().clear();
        return true;
    });
    // What the reader took from a file that needs Ghostscript is the text of
    // its procedures, not its drawing.
    if (m_needsGhostscript) {
        m_imported.clear();
        m_committedCount = 0;
    }
    // Text is left out; the user hears it once, also when it was all the
    // file drew.
    const bool textLeftOut = m_drewText && !stalled && !m_workerFailure;
    if (m_committedCount == 0) {
        advanceCounter(openCounter);
        if (!ending)
            tell(doc._TR(m_needsGhostscript ? TEXT_NEEDS_GHOSTSCRIPT
                         : textLeftOut      ? TEXT_TEXT_LEFT_OUT
                                            : TEXT_NOTHING_READ));
        enableRefresh(true);
        return false;
    }
    const std::uint64_t importCounter = cPath::getCounter();
    doc.clearDocument();
    advanceCounter(importCounter);
    tvList<cPath>& paths = doc.getImagePaths();
    paths.splice(paths.end(), m_imported);
    if (m_renderMethodOne)
        doc.setRenderMethod(1);
    if (!getError().empty() || m_decodeCutShort) {
        // Read only in part: shown, never cut unattended.
        doc.setDesignIncomplete(true);
        tell(doc._TR(TEXT_IMPORT_CUT_SHORT));
    }
    if (textLeftOut)
        tell(doc._TR(TEXT_TEXT_LEFT_OUT));
    return true;
}

bool importPostScript(cTrelvic& doc, const wxString& path, bool showProgress)
{
    cEPSParser parser(doc);
    parser.useGauge(showProgress);
    return parser.parse(path);
}

} // namespace trv
