// Line reader, tokens, numbers and the operator search of cEPSParser.
#include "import/eps_parser.h"

#include <wx/log.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace trv {

namespace {

// Bytes the line reader keeps. ASCII only, so the result does not depend on
// the locale (bytes above 127 are dropped everywhere, header and body alike,
// so colour names still match).
bool isKept(int c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case ' ': case '%': case ',': case '.': case '+': case '-': case '_': case '(': case ')':
    case '[': case ']': case '<': case '>': case '*': case ':': case ';': case '@': case '/':
        return true;
    default:
        return false;
    }
}

// PostScript white space other than the line ends: it separates tokens, so it
// must not vanish ("100\t200" is two numbers, not 100200).
bool isBlank(int c)
{
    return c == '\t' || c == '\f' || c == '\0';
}

// '(' minus ')' from the first '(' of text on.
long long parenBalance(const char* text, bool fromFirstOpen)
{
    if (fromFirstOpen)
        text = std::strchr(text, '(');
    long long balance = 0;
    for (; text && *text; ++text) {
        if (*text == '(')
            ++balance;
        else if (*text == ')')
            --balance;
    }
    return balance;
}

} // namespace

bool cEPSParser::isNumberToken(std::string_view t)
{
    if (t.empty())
        return false;
    const char c = t.front();
    return (c >= '0' && c <= '9') || c == '-' || c == '.' || t.find("null") != std::string_view::npos;
}

void cEPSParser::startInput(std::FILE* stream)
{
    m_stream = stream;
    m_lineLength = 0;
    m_linePos = 0;
    m_lineCut = false;
    m_inputEnded = false;
    m_droppingToken = false;
    m_inlineImageEntries = false;
    m_ascii85 = Ascii85::None;
    m_rawPrevious = 0;
    m_inComment = false;
    m_lineHasBrace = false;
    m_braceDepth = 0;
    m_noAscii85End = false;
    m_token = nullptr;
    m_line[0] = '\0';
    m_consumed = 0;
    m_inputStart = 0;
    m_inputLength = -1;
    if (stream) {
        // The length serves the percentage only; a stream that cannot seek
        // (a pipe) simply has none.
        const long here = std::ftell(stream);
        if (here >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
            const long end = std::ftell(stream);
            if (std::fseek(stream, here, SEEK_SET) == 0 && end >= here) {
                m_inputStart = here;
                m_inputLength = end - here;
            }
        }
    }
    m_progress.store(0, std::memory_order_relaxed);
    m_heartbeat.store(0, std::memory_order_relaxed);
}

char* cEPSParser::readLine(char* buffer, int n, std::FILE* stream, bool* cut)
{
    if (cut)
        *cut = false;
    if (!buffer || n <= 0)
        return nullptr;
    buffer[0] = '\0';
    if (!stream)
        return nullptr;
    std::size_t kept = 0;
    bool readAny = false;
    bool lineEnded = false;
    // Only the body's reader passes over ASCII85 data (the header's comments
    // are read with another stream); not in skipped blocks, which may hold
    // binary data, nor in decoded PDF content, which has no such strings.
    const bool body = stream == m_stream && !m_decoded && !m_skipMode;
    std::size_t commentAt = m_inComment ? 0 : std::string_view::npos;
    for (;;) {
        if (--n <= 0) {
            if (cut)
                *cut = true;
            break;
        }
        // The stream belongs to this reader's thread alone: no per-byte lock.
        const int c = getc_unlocked(stream);
        if (c == EOF) {
            if (!readAny)
                return nullptr;
            lineEnded = true;
            break; // a last line without a line break still counts
        }
        readAny = true;
        ++m_consumed;
        if (c == '\n' || c == '\r') {
            int next;
            while ((next = getc_unlocked(stream)) == '\n' || next == '\r')
                ++m_consumed;
            if (next != EOF)
                std::ungetc(next, stream);
            lineEnded = true;
            break;
        }
        if (body) {
            if (m_ascii85 != Ascii85::None) {
                const bool end = m_rawPrevious == '~' && c == '>';
                m_rawPrevious = end ? 0 : c;
                if (!end)
                    continue;
                m_ascii85 = Ascii85::None;
                buffer[kept++] = ' '; // the data ends a token like white space
                continue;
            }
            if (!m_inComment) {
                if (c == '%') {
                    m_inComment = true;
                    commentAt = kept;
                } else if (c == '~' && m_rawPrevious == '<' && !m_noAscii85End && ascii85EndAhead(stream)) {
                    if (kept > 0 && buffer[kept - 1] == '<')
                        --kept;
                    m_ascii85 = Ascii85::String;
                    // "<~>" ends at once: ASCII85 data whose last digit is
                    // a "<" (an inline image's) starts no string.
                    m_rawPrevious = '~';
                    continue;
                } else if (c == '{') {
                    ++m_braceDepth;
                    m_lineHasBrace = true;
                } else if (c == '}') {
                    m_braceDepth -= m_braceDepth > 0;
                    m_lineHasBrace = true;
                }
            }
            m_rawPrevious = c;
        }
        if (isKept(c))
            buffer[kept++] = static_cast<char>(c);
        else if (isBlank(c))
            buffer[kept++] = ' ';
    }
    buffer[kept] = '\0';
    if (lineEnded) {
        // A statement that makes a filter of the file for data that follows
        // (an image's): the data, from the next line on, is passed over.
        // Inside a procedure it only defines how data will be read.
        const std::string_view code(buffer, std::min(kept, commentAt));
        const std::size_t file = code.find("currentfile");
        const std::size_t decode = code.find("/ASCII85Decode", file == code.npos ? code.size() : file);
        if (body && m_ascii85 == Ascii85::None && m_braceDepth == 0 && !m_lineHasBrace && !m_noAscii85End
            && file != code.npos && decode != code.npos && code.find("filter", decode) != code.npos
            && ascii85EndAhead(stream))
            m_ascii85 = Ascii85::Data;
        m_inComment = false;
        m_lineHasBrace = false;
        m_rawPrevious = 0;
    }
    if (!m_documentColors.empty()
        && (std::strstr(buffer, "/Name") || (std::strchr(buffer, '(') && std::strchr(buffer, ')'))))
        matchColorName(buffer);
    return buffer;
}

bool cEPSParser::ascii85EndAhead(std::FILE* stream)
{
    const long here = std::ftell(stream);
    if (here < 0)
        return false;
    // None ahead of here is none ahead of any later place: not looked for
    // again.
    bool found = false;
    for (int previous = 0, c; (c = getc_unlocked(stream)) != EOF; previous = c) {
        if (previous == '~' && c == '>') {
            found = true;
            break;
        }
    }
    m_noAscii85End = !found;
    std::clearerr(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0) {
        m_inputEnded = true; // lost its place: the reading ends rather than read elsewhere
        return false;
    }
    return found;
}

// Reads the next chunk of input behind the first keep bytes of the line
// buffer (a token carried over from the previous chunk). False at the end of
// the input when nothing is carried.
bool cEPSParser::readChunk(std::size_t keep)
{
    m_linePos = 0;
    bool cut = false;
    char* got = m_inputEnded ? nullptr
                             : readLine(m_line.data() + keep, static_cast<int>(kReadSize - keep), m_stream, &cut);
    if (!got) {
        m_inputEnded = true;
        m_line[keep] = '\0';
        m_lineLength = keep;
        m_lineCut = false;
        updateProgress();
        return keep > 0;
    }
    m_lineLength = keep + std::strlen(got);
    m_lineCut = cut;
    if (std::strstr(got, "[]") || std::strstr(got, "[ ]"))
        m_emptyArraySeen = true;
    updateProgress();
    return true;
}

bool cEPSParser::isDelimiter(unsigned char c) const
{
    if (c == ' ' || c == '\r' || c == '\n' || c == 0xFF)
        return true;
    return !m_decoded && (c == '[' || c == ']');
}

const char* cEPSParser::nextToken()
{
    const char* t = readToken();
    if (!t)
        return nullptr;
    if (m_inlineImageEntries && std::strcmp(t, "ID") == 0) {
        // Its data: encoded or raw bytes, never tokens (a "(" in them would
        // start a string that swallows the rest of the page).
        m_inlineImageEntries = false;
        while ((t = readToken()) && std::strcmp(t, "EI") != 0) {
        }
        return t;
    }
    // An inline image's entries are names, numbers, arrays and the two
    // truth values; anything else ends what a BI began.
    const std::string_view token(t);
    m_inlineImageEntries =
        token == "BI"
        || (m_inlineImageEntries
            && (token.front() == '/' || token.front() == '[' || token.front() == ']' || isNumberToken(token)
                || token == "true" || token == "false"));
    return t;
}

const char* cEPSParser::readToken()
{
    char* line = m_line.data();
    for (;;) {
        if (m_droppingToken) {
            while (m_linePos < m_lineLength && !isDelimiter(line[m_linePos]))
                ++m_linePos;
            if (m_linePos < m_lineLength || !m_lineCut) {
                m_droppingToken = false;
            } else if (!readChunk(0)) {
                m_token = nullptr;
                return nullptr;
            } else {
                continue;
            }
        }
        while (m_linePos < m_lineLength && isDelimiter(line[m_linePos]))
            ++m_linePos;
        if (m_linePos < m_lineLength) {
            const std::size_t start = m_linePos;
            while (m_linePos < m_lineLength && !isDelimiter(line[m_linePos]))
                ++m_linePos;
            if (m_linePos == m_lineLength && m_lineCut) {
                // The chunk ended inside a line and possibly inside this
                // token: carry it to the front and read on, so that no
                // token is ever cut in two.
                if (start == 0) {
                    // A token longer than a whole chunk is no number and no
                    // name; drop it whole rather than read its pieces.
                    wxLogMessage("Skipped a token longer than %lu bytes.",
                                 static_cast<unsigned long>(kReadSize - 1));
                    m_droppingToken = true;
                    if (!readChunk(0)) {
                        m_token = nullptr;
                        return nullptr;
                    }
                    continue;
                }
                const std::size_t partial = m_lineLength - start;
                std::memmove(line, line + start, partial);
                if (!readChunk(partial)) {
                    m_token = nullptr;
                    return nullptr;
                }
                continue;
            }
            if (m_linePos < m_lineLength)
                line[m_linePos++] = '\0';
            m_token = line + start;
            return m_token;
        }
        if (!readChunk(0)) {
            m_token = nullptr;
            return nullptr;
        }
    }
}

void cEPSParser::pushOperand(double value)
{
    m_operands.push_back(value);
    // Only the newest few operands are ever taken; dropping the oldest keeps
    // a file full of unused numbers from growing the stack without end.
    while (m_operands.size() > m_limits.operandStack && !m_operands.empty())
        m_operands.pop_front();
}

double cEPSParser::popOperand()
{
    if (m_operands.empty())
        return 0.0;
    const double v = m_operands.back();
    m_operands.pop_back();
    return v;
}

// A string runs from the first "(" of a token to the ")" that balances it,
// nested parentheses counted, over as many tokens as it takes. The token that
// holds the balancing ")" is the string's last token (bytes glued to it after
// the ")" go with it); the token after it is read next. A string that never
// closes runs to the end of the input.
void cEPSParser::skipString()
{
    long long depth = parenBalance(m_token, true);
    while (depth > 0) {
        if (!nextToken())
            return;
        depth += parenBalance(m_token, false);
    }
    nextToken();
}

long cEPSParser::nextOperator(Table table)
{
    m_numberCount = 0;
    if (!m_token)
        return 1;
    if (!m_skipMode) {
        for (;;) {
            while (isNumberToken(m_token)) {
                pushOperand(toNumber(m_token));
                ++m_numberCount;
                if (!nextToken())
                    return 1;
            }
            if (!std::strchr(m_token, '('))
                break;
            skipString();
            if (!m_token)
                return 1;
        }
    }
    m_currentName = m_token;
    if (!m_skipMode) {
        if (const long defined = procedureCode(m_token))
            return defined;
    }
    const long code = lookupOperator(m_skipMode ? TableC : table, m_token);
    // "ct" is Illustrator's concatenation only where the file defines it so;
    // elsewhere it is a curve.
    if (code == 8 && !m_skipMode && table == TableA && !m_concatSeen && std::strcmp(m_token, "ct") == 0)
        return 18;
    return code;
}

bool cEPSParser::isValidArguments(int n)
{
    if (m_numberCount >= n)
        return true;
    // Bounded: a broken file can hold millions of such operators.
    if (m_argumentMessages < m_limits.argumentMessages) {
        wxLogMessage("isValidArguments: Missing required arguments, only %ld of %d required.",
                     m_numberCount, n);
        if (++m_argumentMessages == m_limits.argumentMessages)
            wxLogMessage("isValidArguments: further messages of this import are not logged.");
    }
    return false;
}

double cEPSParser::toNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return 0.0;
    char small[64];
    std::string large;
    char* buffer = small;
    if (text.size() >= sizeof small) {
        large.assign(text);
        buffer = large.data();
    } else {
        std::memcpy(small, text.data(), text.size());
    }
    for (std::size_t i = 0; i < text.size(); ++i)
        if (buffer[i] == ',')
            buffer[i] = '.';
    double value = 0.0;
    const auto [end, ec] = std::from_chars(buffer, buffer + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != buffer + text.size() || !std::isfinite(value))
        return 0.0;
    return value;
}

bool cEPSParser::matchColorName(const char* line)
{
    if (!line)
        return false;
    for (const _DocumentColor& dc : m_documentColors) {
        if (dc.name.size() > 2 && std::strstr(line, dc.name.c_str())) {
            m_pending = CMYK_color(dc.color.c, dc.color.m, dc.color.y, 0, true, false);
            return true;
        }
    }
    return false;
}

} // namespace trv
