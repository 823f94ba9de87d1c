#include "import/plt_parser.h"

#include "import/eps_parser.h"
#include "import/whole_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

namespace trv {

namespace {

// Bytes between two progress reports: often enough for a dialog, rarely
// enough not to slow a large file down.
constexpr std::size_t kReportEvery = 1 << 16;
// Characters of one coordinate text that are used.
constexpr std::size_t kMaxNumberText = 63;
// Bytes of the head that the format detection looks at.
constexpr std::size_t kHeadBytes = 64;
constexpr char kEscape = '\x1B';
constexpr char kEndOfText = '\x03'; // the label terminator until DT sets another

// The instructions of HP-GL and HP-GL/2, which the format detection knows a
// plot file by. The ones that open text (LB, WD, BL, DT, PE, SM) are passed
// over with their text before a command is looked for.
constexpr std::string_view kHPGLCommands[] = {
    "AA", "AC", "AD", "AF", "AH", "AP", "AR", "AS", "AT", "BP", "BR", "BZ", "CA", "CC", "CF", "CI", "CM",
    "CO", "CP", "CR", "CS", "CT", "CV", "DC", "DF", "DI", "DL", "DP", "DR", "DS", "DV", "EA", "EC", "EP",
    "ER", "ES", "EW", "FI", "FN", "FP", "FR", "FS", "FT", "GC", "GM", "IM", "IN", "IP", "IR", "IV", "IW",
    "KY", "LA", "LM", "LO", "LT", "MC", "MG", "MT", "NP", "NR", "OA", "OC", "OD", "OE", "OF", "OG", "OH",
    "OI", "OK", "OL", "OO", "OP", "OS", "OT", "OW", "PA", "PB", "PC", "PD", "PG", "PM", "PP", "PR", "PS",
    "PT", "PU", "PW", "QL", "RA", "RF", "RO", "RP", "RR", "RT", "SA", "SB", "SC", "SD", "SI", "SL", "SP",
    "SR", "SS", "ST", "SV", "TD", "TL", "TR", "UC", "UF", "UL", "VS", "WG", "WU", "XT", "YT",
};

bool isUpper(int c)
{
    return c >= 'A' && c <= 'Z';
}

// What may follow an HP-GL instruction: its first parameter (a number),
// the terminator, a separator or a line end, or the end of the file.
bool startsParameters(int c)
{
    return c < 0 || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ';' || c == ','
           || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

const CMYK_color cPLTParser::kPens[kPenCount] = {
    CMYK_color(0, 0, 0, 0, true),       CMYK_color(0, 0, 255, 0, true),
    CMYK_color(255, 0, 0, 0, true),     CMYK_color(0, 255, 0, 0, true),
    CMYK_color(255, 0, 255, 0, true),   CMYK_color(255, 255, 0, 0, true),
    CMYK_color(0, 255, 255, 0, true),   CMYK_color(175, 151, 120, 0, true),
};

cPLTParser::cPLTParser()
{
    setCommandNames(dialectHPGL);
}

CMYK_color cPLTParser::getPenColor(int index)
{
    return kPens[std::clamp(index, 0, kPenCount - 1)];
}

void cPLTParser::setResolution(double unitsPerMM)
{
    if (std::isfinite(unitsPerMM) && unitsPerMM > 0)
        m_resolution = unitsPerMM;
}

void cPLTParser::setCommandNames(Dialect dialect)
{
    m_dialect = dialect;
    if (dialect == dialectDMPL) {
        m_commands[0] = "A";
        m_commands[1] = "R";
        m_commands[2] = "U";
        m_commands[3] = "D";
        m_commands[4] = "S";
        m_separator = ',';
        m_terminator = ' ';
    } else {
        m_commands[0] = "PA";
        m_commands[1] = "PR";
        m_commands[2] = "PU";
        m_commands[3] = "PD";
        m_commands[4] = "SP";
        m_separator = ',';
        m_terminator = ';';
    }
    std::fill(std::begin(m_commandStart), std::end(m_commandStart), false);
    for (const std::string& name : m_commands)
        m_commandStart[static_cast<unsigned char>(name[0])] = true;
}

bool cPLTParser::detectFormatBytes(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // The head is read as HP-GL is: the letters of its labels, strings and
    // encoded data and of escape sequences (a PJL job header, PCL) are text,
    // which says nothing of the dialect. The head's 64 bytes begin after the
    // escape sequences that open the file; an instruction that starts in
    // them is read to its end.
    setCommandNames(dialectHPGL);
    m_data = bytes;
    m_pos = 0;
    m_labelTerminator = kEndOfText;
    while (m_pos < m_data.size() && m_data[m_pos] == kEscape)
        passOverText();
    const std::size_t end = std::min(m_data.size(), m_pos + kHeadBytes);
    bool hpgl = false;
    bool dmpl = false;
    // "EC" with a number is HP-GL/2's cutter ("EC1;") and DMPL's step
    // ("EC1", "EC5") alike; the moves that follow tell them apart: DMPL's are
    // single letters ("U400,400", "D1200,400"), HP-GL's never are.
    bool ecWithNumber = false;
    bool dmplMove = false;
    while (m_pos < end) {
        if (isTextAt(m_pos)) {
            passOverText();
            continue;
        }
        const int c = get();
        const int second = peek();
        if (c == '@' || (c == ';' && second == ':')) {
            dmpl = true;
        } else if (isUpper(c) && isUpper(second)) {
            // An HP-GL instruction is followed by its parameters or ends.
            // "EC" is HP-GL/2's cutter ("EC;", "EC1;") in that form and
            // DMPL's step otherwise ("ECN", "ECM"); DMPL's "EC1" and "EC5"
            // come after the ";:" that starts DMPL.
            const char name[] = {static_cast<char>(c), static_cast<char>(second)};
            const std::string_view command(name, 2);
            const int after = m_pos + 1 < m_data.size() ? static_cast<unsigned char>(m_data[m_pos + 1]) : -1;
            if (command == "EC" && !startsParameters(after))
                dmpl = true;
            else if (startsParameters(after)
                     && std::find(std::begin(kHPGLCommands), std::end(kHPGLCommands), command)
                            != std::end(kHPGLCommands))
                hpgl = true;
            if (command == "EC" && after >= '0' && after <= '9')
                ecWithNumber = true;
        } else if ((c == 'U' || c == 'D') && (m_pos < 2 || !isUpper(static_cast<unsigned char>(m_data[m_pos - 2])))
                   && (second == ' ' || second == ',' || second == '+' || second == '-'
                       || (second >= '0' && second <= '9'))) {
            dmplMove = true;
        }
    }
    m_data = std::string_view();
    m_pos = 0;

    if (ecWithNumber && dmplMove)
        dmpl = true;
    if (dmpl)
        setCommandNames(dialectDMPL);
    return hpgl || dmpl;
}

bool cPLTParser::readFile(const wxString& path, std::string& bytes)
{
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f) {
        m_error = "The file cannot be opened: " + path;
        m_outcome = Outcome::CannotOpen;
        return false;
    }
    const WholeFile state = readWholeFile(f, m_limits.fileBytes, bytes);
    std::fclose(f);
    if (state == WholeFile::TooLarge) {
        m_error = wxString::Format("The file is larger than %llu MB.",
                                   static_cast<unsigned long long>(m_limits.fileBytes >> 20));
        m_outcome = Outcome::TooLarge;
        return false;
    }
    if (state == WholeFile::Failed) {
        m_error = "The file cannot be read: " + path;
        m_outcome = Outcome::CannotOpen;
        return false;
    }
    return true;
}

bool cPLTParser::detectFormat(const wxString& path)
{
    std::string bytes;
    m_error.clear();
    // Only the head is needed, but a file that cannot be read whole cannot
    // be imported either.
    if (!readFile(path, bytes))
        return false;
    return detectFormatBytes(bytes);
}

bool cPLTParser::parse(const wxString& path)
{
    m_paths.clear();
    m_error.clear();
    m_outcome = Outcome::Read;
    std::string bytes;
    if (!readFile(path, bytes))
        return false;
    return parseBytes(bytes);
}

bool cPLTParser::parseBytes(std::string_view bytes)
{
    m_paths.clear();
    m_error.clear();
    m_outcome = Outcome::Read;
    if (bytes.size() > m_limits.fileBytes) {
        m_error = wxString::Format("The file is larger than %llu MB.",
                                   static_cast<unsigned long long>(m_limits.fileBytes >> 20));
        m_outcome = Outcome::TooLarge;
        return false;
    }
    if (!detectFormatBytes(bytes)) {
        m_error = "The file is neither HP-GL nor DMPL.";
        m_outcome = Outcome::NotPlotFile;
        return false;
    }
    run(bytes);
    if (m_stopped)
        m_outcome = Outcome::CutShort;
    return !m_stopped;
}

void cPLTParser::newPath()
{
    // A fresh path that keeps the room of its nodes.
    m_path.clear();
}

bool cPLTParser::countNode()
{
    if (++m_nodes <= m_limits.nodes)
        return true;
    if (!m_stopped) {
        m_stopped = true;
        m_error = wxString::Format("The plot file has more than %llu points; the rest was left out.",
                                   static_cast<unsigned long long>(m_limits.nodes));
    }
    return false;
}

void cPLTParser::report()
{
    if (m_progress && m_pos >= m_nextReport) {
        m_progress(m_pos, m_data.size());
        m_nextReport = m_pos + kReportEvery;
    }
}

void cPLTParser::run(std::string_view bytes)
{
    m_data = bytes;
    m_pos = 0;
    m_nextReport = 0;
    m_nodes = 0;
    m_stopped = false;
    m_pen = penUp;
    m_mode = modeAbsolute;
    m_penIndex = 0;
    m_hasSegments = false;
    m_startPending = false;
    m_labelTerminator = kEndOfText;
    m_position = tvPoint(0, 0);
    m_penUpPoint = tvPoint(0, 0);
    newPath();

    if (m_dialect == dialectDMPL) {
        // Some DMPL writers put a header before "END"; the drawing follows
        // the byte after it.
        const std::size_t end = bytes.find("END");
        if (end != std::string_view::npos)
            m_pos = std::min(bytes.size(), end + 4);
    }

    while (!m_stopped) {
        if (isTextAt(m_pos)) {
            passOverText();
            report();
            skipToCommand();
            continue;
        }
        const int c = get();
        report();
        if (c < 0 || c == 0xFF)
            break;
        if (isCommandStart(c)) {
            std::string command(1, static_cast<char>(c));
            if (m_dialect == dialectHPGL) {
                const int second = get();
                if (second >= 0)
                    command += static_cast<char>(second);
            }
            if (command == m_commands[2]) {
                m_pen = penUp;
                readCoordinates();
            } else if (command == m_commands[3]) {
                m_pen = penDown;
                readCoordinates();
            } else if (command == m_commands[0]) {
                m_mode = modeAbsolute;
                readCoordinates();
            } else if (command == m_commands[1]) {
                m_mode = modeRelative;
                readCoordinates();
            } else if (command == m_commands[4]) {
                // A new pen ends the path; the next one starts afresh, so
                // that no segment is handed over twice.
                endPath();
                newPath();
                const int digit = get();
                const int value = isDigit(digit) ? digit - '0' : 0;
                m_penIndex = std::clamp(value - 1, 0, kPenCount - 1);
                readCoordinates();
            }
        }
        skipToCommand();
    }
    endPath();
    if (m_progress)
        m_progress(m_data.size(), m_data.size());
    m_data = std::string_view();
}

void cPLTParser::skipToCommand()
{
    while (true) {
        const int c = peek();
        if (c < 0 || isCommandStart(c) || isTextAt(m_pos))
            return;
        get();
    }
}

bool cPLTParser::isTextAt(std::size_t pos) const
{
    if (m_dialect != dialectHPGL || pos >= m_data.size())
        return false;
    if (m_data[pos] == '"' || m_data[pos] == kEscape)
        return true;
    if (pos + 1 >= m_data.size())
        return false;
    static constexpr std::string_view kTextCommands[] = {"LB", "WD", "BL", "DT", "PE", "SM"};
    const std::string_view name = m_data.substr(pos, 2);
    return std::find(std::begin(kTextCommands), std::end(kTextCommands), name) != std::end(kTextCommands);
}

void cPLTParser::passOverText()
{
    const auto skipPast = [this](char end) {
        for (int b = get(); b >= 0 && b != static_cast<unsigned char>(end); b = get()) {
        }
    };
    if (peek() == '"') {
        get();
        skipPast('"');
        return;
    }
    if (peek() == kEscape) {
        passOverEscape();
        return;
    }
    const std::string_view name = m_data.substr(m_pos, 2);
    m_pos += 2;
    if (name == "PE") {
        skipPast(';');
    } else if (name == "SM") {
        // One symbol character, which may be any letter; "SM;" turns it off.
        if (peek() >= 0 && peek() != ';')
            get();
    } else if (name == "DT") {
        // "DT;" (or DT at the end) gives back ETX; a character other than
        // the ones the language keeps for itself becomes the terminator.
        const int t = peek();
        if (t < 0 || t == ';' || t == 0 || t == '\n' || t == kEscape) {
            m_labelTerminator = kEndOfText;
        } else {
            m_labelTerminator = static_cast<char>(get());
            if (peek() == ',') { // the mode
                get();
                while (isDigit(peek()))
                    get();
            }
            if (peek() == ';')
                get();
        }
    } else {
        skipPast(m_labelTerminator);
    }
}

void cPLTParser::passOverEscape()
{
    get(); // ESC
    const int first = peek();
    if (first < 0)
        return;
    if (first == '.') {
        // A device-control instruction of the plotter: ESC "." and one
        // character; those that take numbers have them separated by ";" up
        // to ":" (ESC ".@;0:"). The others end there: ESC ".(" may be
        // followed by anything, ";:" of DMPL too.
        get();
        constexpr std::string_view kWithNumbers = "@HIMNT";
        const int instruction = get();
        if (instruction < 0 || kWithNumbers.find(static_cast<char>(instruction)) == std::string_view::npos)
            return;
        while (isDigit(peek()) || peek() == ';' || peek() == ' ')
            get();
        if (peek() == ':')
            get();
        return;
    }
    if (first < 0x21 || first > 0x2F) {
        // A two-character command, such as ESC "E" (reset).
        if (first >= 0x30 && first <= 0x7E)
            get();
        return;
    }
    // A parameterised PCL command: its character, a group character, then
    // values each closed by a parameter character: a lower-case one goes on
    // to the next value, an upper-case one ends the command.
    const int parameterised = get();
    int group = 0;
    if (peek() >= 0x60 && peek() <= 0x7E)
        group = get();
    std::string value;
    int parameter = 0;
    while (true) {
        value.clear();
        if (isSign(peek()))
            value += static_cast<char>(get());
        while ((isDigit(peek()) || peek() == '.') && value.size() < kMaxNumberText)
            value += static_cast<char>(get());
        parameter = peek();
        const bool goesOn = parameter >= 0x60 && parameter <= 0x7E;
        if (!goesOn && !(parameter >= 0x40 && parameter <= 0x5E))
            return; // no PCL command: what follows is read as it comes
        get();
        // Commands that carry data: that many bytes follow the parameter
        // (fonts, raster rows, transparent print data).
        const int lower = parameter | 0x20;
        if (lower == 'w' || (parameterised == '*' && group == 'b' && lower == 'v')
            || (parameterised == '&' && group == 'p' && lower == 'x')) {
            const double bytes = cEPSParser::toNumber(value);
            if (bytes > 0)
                m_pos += static_cast<std::size_t>(std::min(bytes, static_cast<double>(m_data.size() - m_pos)));
        }
        if (!goesOn)
            break;
    }
    // The universal exit ESC "%-12345X" opens and closes a PJL job: its
    // "@PJL" lines follow, up to the language's own data.
    if (parameterised == '%' && group == 0 && parameter == 'X' && value == "-12345") {
        while (true) {
            while (peek() == '\r' || peek() == '\n' || peek() == ' ' || peek() == '\t')
                get();
            if (m_data.substr(m_pos, 4) != "@PJL")
                break;
            for (int b = get(); b >= 0 && b != '\n'; b = get()) {
            }
        }
    }
}

bool cPLTParser::isNumberAhead()
{
    const int c = peek();
    if (isSign(c) || isDigit(c))
        return true;
    // A letter starts the next command, also one that is not read here
    // ("PA2000,6000,LO14;"): the numbers after it are its own.
    if (c < 0 || isCommandStart(c) || isLetter(c) || c == m_terminator)
        return false;
    while (true) {
        const int b = get();
        if (b < 0)
            return false;
        if (isSign(b) || isDigit(b)) {
            unget();
            return true;
        }
        if (isCommandStart(b) || isLetter(b) || isTextAt(m_pos - 1)) {
            unget();
            return false;
        }
    }
}

bool cPLTParser::commandAfterLineEnd() const
{
    std::size_t pos = m_pos;
    while (pos < m_data.size() && (m_data[pos] == '\r' || m_data[pos] == '\n'))
        ++pos;
    return pos < m_data.size() && isLetter(static_cast<unsigned char>(m_data[pos]));
}

void cPLTParser::skipBlanks()
{
    while (peek() == ' ')
        get();
}

tvPoint cPLTParser::readPoint()
{
    std::string x, y;
    while (true) {
        const int b = get();
        if (b < 0 || b == m_separator)
            break;
        if (b == ' ') {
            // HP-GL allows blanks, a comma or both between two numbers:
            // "10 ,20" and "10, 20" are the same point as "10,20".
            skipBlanks();
            if (peek() == m_separator && m_separator != m_terminator)
                get();
            break;
        }
        if (b == '\r' || b == '\n') {
            if (commandAfterLineEnd()) {
                unget();
                break;
            }
            continue;
        }
        if (x.size() < kMaxNumberText)
            x += static_cast<char>(b);
    }
    if (m_dialect == dialectHPGL)
        skipBlanks();
    while (true) {
        const int b = get();
        if (b < 0)
            break;
        if (b == m_separator || b == m_terminator || b == ' ' || isCommandStart(b)) {
            unget();
            break;
        }
        if (b == '\r' || b == '\n') {
            if (commandAfterLineEnd()) {
                unget();
                break;
            }
            continue;
        }
        if (y.size() < kMaxNumberText)
            y += static_cast<char>(b);
    }
    double vx = cEPSParser::toNumber(x);
    double vy = cEPSParser::toNumber(y);
    if (vx != 0)
        vx /= m_resolution;
    if (vy != 0)
        vy /= m_resolution;
    return tvPoint(vx, vy);
}

void cPLTParser::readCoordinates()
{
    int c = peek();
    if (isCommandStart(c))
        return;
    if (c == ' ') {
        get();
        c = peek();
        if (!isSign(c) && !isDigit(c)) {
            unget();
            return;
        }
    }
    while (!m_stopped) {
        if (!isNumberAhead())
            return;
        if (isCommandStart(peek()))
            return;
        const tvPoint point = readPoint();
        const tvPoint previous = m_position;
        if (m_mode == modeAbsolute) {
            m_position = point;
        } else {
            m_position.x += point.x;
            m_position.y += point.y;
        }
        if (m_pen == penUp) {
            m_startPending = true;
            m_penUpPoint = m_position;
        } else {
            if (m_startPending) {
                m_startPending = false;
                endPath();
                newPath();
                if (!countNode())
                    return;
                m_path.moveToPoint(m_penUpPoint);
            } else if (m_path.getNodes().empty()) {
                // Pen down without a pen-up coordinate before (at the start
                // of the file, or after a pen change): the line starts where
                // the pen is.
                if (!countNode())
                    return;
                m_path.moveToPoint(previous);
            }
            if (!countNode())
                return;
            m_path.lineToPoint(m_position);
            m_hasSegments = true;
        }
        if (peek() == '\r')
            get();
        if (peek() == '\n')
            get();
        const int next = peek();
        if (next == ' ' || next == m_separator)
            get();
        else
            return;
    }
}

void cPLTParser::endPath()
{
    if (!m_hasSegments)
        return;
    m_hasSegments = false;
    m_path.calculateRange();
    if (m_path.getStatus() & PathOpen)
        m_path.setStroke(getPenColor(m_penIndex));
    else
        m_path.setFill(getPenColor(m_penIndex));
    // Copied at its size; the path being read keeps its room for the next
    // one (every caller starts a new path next).
    m_paths.push_back(m_path);
}

} // namespace trv
