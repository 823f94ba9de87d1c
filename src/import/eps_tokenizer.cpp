// The lexer of the PostScript and PDF reader (one reader of the language's
// lexical rules for every pass), tokens, numbers and the operator search of
// cEPSParser.
#include "import/eps_parser.h"

#include <wx/log.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace trv {

namespace {

// What a byte is to the lexer.
enum ByteClass : unsigned char {
    Dropped,  // never kept (among them the backslash, "!", "#", "=", "~" and bytes above 127)
    Word,     // kept, part of a name or number
    Blank,    // space, tab, form feed, NUL: white space that separates
    LineEnd,  // CR, LF
    Special,  // ( ) < > [ ] { } / %: delimiters the lexer acts on
};

constexpr std::array<unsigned char, 256> makeClasses()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] = Word;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] = Word;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = Word;
    for (unsigned char c : std::string_view(",.+-_*:;@"))
        classes[c] = Word;
    for (unsigned char c : std::string_view(" \t\f"))
        classes[c] = Blank;
    classes[0] = Blank;
    classes['\r'] = classes['\n'] = LineEnd;
    for (unsigned char c : std::string_view("()<>[]{}/%"))
        classes[c] = Special;
    return classes;
}

// ASCII only, so the result does not depend on the locale (bytes above 127
// are dropped everywhere, header and body alike, so colour names still match).
constexpr std::array<unsigned char, 256> kClass = makeClasses();

bool isKeptSpecial(int c)
{
    return c != '{' && c != '}'; // braces are dropped; the others are kept
}

bool isHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A byte of a string's text as the line holds it: white space and brackets
// are replaced (stringForm), the bytes that are never kept dropped.
void appendStringByte(char* buffer, std::size_t& kept, int c)
{
    const unsigned char cls = kClass[static_cast<unsigned char>(c)];
    if (cls == Blank || cls == LineEnd)
        buffer[kept++] = cEPSParser::kStringBlank;
    else if (c == '[')
        buffer[kept++] = cEPSParser::kStringOpenBracket;
    else if (c == ']')
        buffer[kept++] = cEPSParser::kStringCloseBracket;
    else if (cls != Dropped && isKeptSpecial(c))
        buffer[kept++] = static_cast<char>(c);
}

// A line that begins a block of counted data: "%%BeginData: N [type
// [Bytes|Lines]]" or "%%BeginBinary: N", as the lexer keeps it (the comment's
// text may be in its string form). Gives the count and whether it counts
// lines.
bool countedData(std::string_view line, std::uint64_t& count, bool& lines)
{
    constexpr std::string_view kData = "%%BeginData:";
    constexpr std::string_view kBinary = "%%BeginBinary:";
    std::string_view rest;
    if (line.substr(0, kData.size()) == kData)
        rest = line.substr(kData.size());
    else if (line.substr(0, kBinary.size()) == kBinary)
        rest = line.substr(kBinary.size());
    else
        return false;
    std::size_t at = 0;
    while (at < rest.size() && (rest[at] == ' ' || rest[at] == cEPSParser::kStringMark
                                || rest[at] == cEPSParser::kStringBlank))
        ++at;
    if (at == rest.size() || rest[at] < '0' || rest[at] > '9')
        return false;
    count = 0;
    for (; at < rest.size() && rest[at] >= '0' && rest[at] <= '9'; ++at) {
        if (count > (std::uint64_t{1} << 50))
            break; // more than any file holds: the rest of the file is data
        count = count * 10 + static_cast<std::uint64_t>(rest[at] - '0');
    }
    lines = line.substr(0, kData.size()) == kData && rest.find("Lines", at) != std::string_view::npos;
    return true;
}

bool isWhite(int c)
{
    return kClass[static_cast<unsigned char>(c)] == Blank || kClass[static_cast<unsigned char>(c)] == LineEnd;
}

} // namespace

std::string cEPSParser::stringForm(std::string_view text)
{
    std::string form(text);
    for (char& c : form) {
        const unsigned char cls = kClass[static_cast<unsigned char>(c)];
        if (cls == Blank || cls == LineEnd)
            c = kStringBlank;
        else if (c == '[')
            c = kStringOpenBracket;
        else if (c == ']')
            c = kStringCloseBracket;
    }
    return form;
}

bool cEPSParser::isNumberToken(std::string_view t)
{
    if (t.empty())
        return false;
    const char c = t.front();
    if (c == kStringMark)
        return false; // a string, whatever it holds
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
    m_lex = Lex::Code;
    m_stringDepth = 0;
    m_dataLeft = 0;
    m_dataLines = false;
    m_escape = false;
    m_recent = 0;
    m_image = Image::None;
    m_wordCut = 0;
    m_carried = 0;
    m_statement = 0;
    m_statementCarried = false;
    m_objectAscii85 = false;
    m_statementBrace = false;
    m_imageFilterKey = false;
    m_imageAscii85 = false;
    m_lineHasBrace = false;
    m_braceDepth = 0;
    m_braceMet = false;
    m_braceMarks.clear();
    m_lineBraceDepth = 0;
    m_noAscii85End = false;
    m_atLineStart = true;
    m_chunkStartsLine = false;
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
    m_cleanLineStart = m_inputStart;
    m_progress.store(0, std::memory_order_relaxed);
    m_heartbeatBase = m_heartbeat.load(std::memory_order_relaxed);
}

// A word (a run of name or number bytes, a "/" name with its slash) has
// ended. Only a few words matter to the lexer itself: an inline image's BI
// and ID, and the words of a statement that makes a filter of the file.
bool cEPSParser::endWord(const char* word, std::size_t length)
{
    if (length == 0)
        return false;
    if (m_image != Image::None) {
        const std::string_view w(word, length);
        if (m_image == Image::Entries && w == "ID") {
            // Its data: encoded or raw bytes, never tokens, up to its EI.
            m_image = Image::None;
            m_recent = ' ';
            return true;
        }
        // The first filter named after the filter key (alone or first in
        // an array) is the one the data is written in.
        if (w.size() > 1 && w.front() == '/') {
            if (m_imageFilterKey)
                m_imageAscii85 = w == "/A85" || w == "/ASCII85Decode";
            m_imageFilterKey = w == "/F" || w == "/Filter";
        }
        // An inline image's entries are names, numbers, arrays, dictionaries,
        // strings and the two truth values, and the first is a key; any other
        // word ends what a BI began.
        const bool key = w.size() > 1 && w.front() == '/';
        if (m_image == Image::Begun)
            m_image = key ? Image::Entries : Image::None;
        else if (!key && !isNumberToken(w) && w != "true" && w != "false")
            m_image = Image::None;
        if (m_image != Image::None)
            return false;
    }
    switch (length) {
    case 2:
        if (word[0] == 'B' && word[1] == 'I') {
            m_image = Image::Begun;
            m_imageFilterKey = false;
            m_imageAscii85 = false;
        }
        break;
    case 11:
        if (std::memcmp(word, "currentfile", 11) == 0)
            m_statement = 1;
        break;
    case 3:
        if (std::memcmp(word, "obj", 3) == 0)
            m_objectAscii85 = false;
        break;
    case 4:
        if (std::memcmp(word, "/A85", 4) == 0)
            m_objectAscii85 = true;
        break;
    case 14:
        if (std::memcmp(word, "/ASCII85Decode", 14) == 0) {
            m_objectAscii85 = true;
            if (m_statement == 1)
                m_statement = 2;
        }
        break;
    case 6:
        if (m_statement == 2 && std::memcmp(word, "filter", 6) == 0) {
            m_statement = 3;
        } else if (std::memcmp(word, "stream", 6) == 0) {
            // An object's data under an ASCII85 filter, from the next line.
            if (m_objectAscii85)
                m_statement = 3;
            m_objectAscii85 = false;
        }
        break;
    default:
        break;
    }
    return false;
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
    // Only the body's reader knows the language (the header's comments are
    // read with another stream, byte by byte). In a skipped block, which may
    // hold binary data, only an inline image is looked for; decoded PDF
    // content has no ASCII85 strings and no filters of the file.
    const bool body = stream == m_stream;
    const bool code = body && !m_skipMode;
    const bool ascii85 = code && !m_decoded;
    // A byte read can add up to six to the line (an inline image's EI with
    // its separator, then a string's separator, mark and parenthesis), so
    // the line stops short of the buffer's end.
    // The line may continue a chunk's last token, carried in front of
    // buffer: its last word goes on, and a token that follows it is
    // separated from it, as they would be without the cut.
    const std::size_t carried = body ? m_carried : 0;
    const std::size_t wordCarried = std::min(carried, m_wordCut);
    m_carried = 0;
    m_wordCut = 0;
    char* const line = buffer;
    buffer -= carried;
    const std::size_t room = carried + (static_cast<std::size_t>(n) > 8 ? static_cast<std::size_t>(n) - 8 : 0);
    std::size_t kept = carried;
    std::size_t wordStart = carried - wordCarried; // where the word being read began
    std::uint64_t consumed = 0;
    // The state is kept here while the line is read: the stores into the
    // line could otherwise alias it, and it would be loaded for every byte.
    Lex lex = m_lex;
    bool lineEnded = false;
    bool atEnd = false;
    int lineBreak = 0; // the byte that ended a line of code or a comment
    if (body) {
        m_lineBraceDepth = m_braceDepth;
        m_braceMarks.clear();
        // A line that begins outside strings, comments and data.
        m_chunkStartsLine = m_atLineStart && lex == Lex::Code && carried == 0;
        if (m_chunkStartsLine)
            m_cleanLineStart = m_inputStart + static_cast<long>(m_consumed);
    }
    // Ends the word before a delimiter.
    const auto wordEnds = [&]() {
        if (endWord(buffer + wordStart, kept - wordStart)) {
            // Data under an ASCII85 filter ends at its "~>", when it has one.
            lex = m_imageAscii85 && !m_noAscii85End && ascii85EndAhead(stream) ? Lex::ImageAscii85
                                                                                : Lex::ImageData;
            m_recent = lex == Lex::ImageAscii85 ? 0 : ' ';
            kept = wordStart; // ID itself is no token
        }
    };
    // A separator before a token that must stand alone, where the line does
    // not already have one.
    const auto separate = [&]() {
        if (kept > 0 && buffer[kept - 1] != ' ')
            buffer[kept++] = ' ';
    };
    // After the line break c, its LF too when c is the CR of a CR LF: one
    // line break, no more (counted data may begin with line breaks).
    const auto oneLineBreak = [&](int c) {
        if (c != '\r')
            return;
        const int next = getc_unlocked(stream);
        if (next == '\n')
            ++consumed;
        else if (next != EOF)
            std::ungetc(next, stream);
    };
    // The byte just kept is the second ">" of a dictionary's end.
    const auto closesDictionary = [&](int c) { return c == '>' && kept >= 2 && buffer[kept - 2] == '>'; };
    // The token ends with the bracket just kept.
    const auto endToken = [&](int c) {
        if (c == ']')
            noteEmptyArray(buffer, kept);
        buffer[kept++] = ' ';
        wordStart = kept;
    };
    for (;;) {
        if (--n <= 0 || kept >= room) {
            if (cut)
                *cut = true;
            if (lex == Lex::Code)
                m_wordCut = kept - wordStart;
            break;
        }
        // The stream belongs to this reader's thread alone: no per-byte lock.
        const int c = getc_unlocked(stream);
        if (c == EOF) {
            if (consumed == 0)
                return nullptr;
            atEnd = true;
            break; // a last line without a line break still counts
        }
        ++consumed;
        const unsigned char cls = kClass[static_cast<unsigned char>(c)];
        if (!body) {
            if (cls == Word || cls == Special) {
                if (isKeptSpecial(c))
                    buffer[kept++] = static_cast<char>(c);
            } else if (cls == Blank) {
                buffer[kept++] = ' ';
            } else if (cls == LineEnd) {
                lineEnded = true;
                break;
            }
            continue;
        }
    again:
        switch (lex) {
        case Lex::Code:
            if (cls == Word) {
                buffer[kept++] = static_cast<char>(c);
                continue;
            }
            if (cls == Blank || cls == LineEnd) {
                wordEnds();
                if (lex == Lex::ImageData || lex == Lex::ImageAscii85)
                    continue; // the one white byte after ID
                if (cls == LineEnd) {
                    lineEnded = true;
                    lineBreak = c;
                    break;
                }
                buffer[kept++] = ' ';
                wordStart = kept;
                continue;
            }
            if (cls == Dropped) {
                // A PDF page's text operators ' and " (no word bytes of
                // PostScript): a token of their own.
                if ((c == '\'' || c == '"') && m_decoded && code) {
                    wordEnds();
                    if (lex == Lex::ImageData || lex == Lex::ImageAscii85)
                        continue;
                    separate();
                    buffer[kept++] = static_cast<char>(c);
                    buffer[kept++] = ' ';
                    wordStart = kept;
                }
                continue;
            }
            // A delimiter of the language.
            wordEnds();
            if (lex == Lex::ImageData || lex == Lex::ImageAscii85)
                continue;
            if (!code) {
                // A skipped block: kept as it stands, brackets end words
                // (and "]" and ">>" the token, as in code).
                if (c == '[')
                    separate();
                if (isKeptSpecial(c))
                    buffer[kept++] = static_cast<char>(c);
                if (c == ']' || closesDictionary(c)) {
                    endToken(c);
                    continue;
                }
                if (c != '[' && c != '/')
                    continue;
                if (c == '/')
                    wordStart = kept - 1;
                else
                    wordStart = kept;
                continue;
            }
            switch (c) {
            case '(':
                separate();
                buffer[kept++] = kStringMark;
                buffer[kept++] = '(';
                lex = Lex::String;
                m_stringDepth = 1;
                m_escape = false;
                continue;
            case '%':
                // Comments stay in the line: the document structure's are
                // names the reader knows ("%%EOF", "%%BeginBinary:").
                if (!m_braceTokens) {
                    separate();
                    buffer[kept++] = '%';
                }
                lex = Lex::Comment;
                continue;
            case '/':
                if (kept > 0 && kClass[static_cast<unsigned char>(buffer[kept - 1])] == Word)
                    buffer[kept++] = ' ';
                buffer[kept++] = '/';
                wordStart = kept - 1;
                continue;
            case '{':
            case '}':
                m_lineHasBrace = true;
                if (c == '{') {
                    ++m_braceDepth;
                    m_braceMet = true;
                }
                else
                    m_braceDepth -= m_braceDepth > 0;
                separate();
                if (m_braceTokens) {
                    buffer[kept++] = static_cast<char>(c);
                    buffer[kept++] = ' ';
                }
                wordStart = kept;
                m_braceMarks.push_back({kept, m_braceDepth});
                continue;
            case '<': {
                const int next = getc_unlocked(stream);
                if (next == '<') {
                    ++consumed;
                    buffer[kept++] = '<';
                    buffer[kept++] = '<';
                    wordStart = kept;
                    continue;
                }
                if (next != EOF)
                    std::ungetc(next, stream);
                if (next == '~' && ascii85 && !m_noAscii85End && ascii85EndAhead(stream)) {
                    // Level 2's ASCII85 string: passed over to its "~>".
                    // "<~>" ends at once, as the look ahead found it.
                    getc_unlocked(stream);
                    ++consumed;
                    lex = Lex::Ascii85String;
                    m_recent = '~';
                    continue;
                }
                separate();
                buffer[kept++] = kStringMark;
                buffer[kept++] = '<';
                lex = Lex::HexString;
                continue;
            }
            default: // ")", ">", "[", "]"
                // "[" begins a token and "]" and ">>" end one, so that the
                // operator after a dictionary or an array is a token of its
                // own ("/Figure<</MCID 0>>BDC", "[(a)]TJ") and no word is
                // read into the array's first token ("BDC[1]").
                if (c == '[')
                    separate();
                buffer[kept++] = static_cast<char>(c);
                wordStart = kept;
                if (c == ']' || closesDictionary(c))
                    endToken(c);
                continue;
            }
        case Lex::Comment:
        case Lex::CommentText:
            if (cls == LineEnd) {
                lineEnded = true;
                lineBreak = c;
                break;
            }
            if (m_braceTokens)
                continue;
            if (lex == Lex::Comment && cls == Blank) {
                // The comment's first word is a token (the structure's
                // names: "%%EOF", "%%BeginBinary:"); the rest of it is read
                // as a string is, so that no word in it is a number or an
                // operator, and a colour name in it is still seen.
                buffer[kept++] = ' ';
                buffer[kept++] = kStringMark;
                lex = Lex::CommentText;
                continue;
            }
            if (lex == Lex::CommentText)
                appendStringByte(buffer, kept, c);
            else if (cls != Dropped && isKeptSpecial(c))
                buffer[kept++] = static_cast<char>(c);
            continue;
        case Lex::String:
            // Everything up to the ")" that balances the "(", nested
            // parentheses counted and escaped ones not, is one token: its
            // white space and brackets are no delimiters. A line break
            // inside belongs to it.
            if (m_escape) {
                m_escape = false;
            } else if (c == '\\') {
                m_escape = true;
                continue;
            } else if (c == '(') {
                ++m_stringDepth;
            } else if (c == ')' && --m_stringDepth == 0) {
                buffer[kept++] = ')';
                buffer[kept++] = ' ';
                wordStart = kept;
                lex = Lex::Code;
                continue;
            }
            appendStringByte(buffer, kept, c);
            continue;
        case Lex::HexString:
            if (isHexDigit(c)) {
                buffer[kept++] = static_cast<char>(c);
                continue;
            }
            if (cls == Blank || cls == LineEnd)
                continue;
            if (c == '>')
                buffer[kept++] = '>';
            buffer[kept++] = ' ';
            wordStart = kept;
            lex = Lex::Code;
            if (c == '>')
                continue;
            goto again; // not hex: the string ends before this byte
        case Lex::Ascii85String:
        case Lex::Ascii85Data:
        case Lex::ImageAscii85:
            // ASCII85 data ends at its "~>", whatever it holds; an inline
            // image's EI follows.
            if (m_recent == '~' && c == '>') {
                if (lex == Lex::ImageAscii85) {
                    lex = Lex::ImageData;
                    m_recent = ' ';
                    continue;
                }
                lex = Lex::Code;
                separate(); // the data ends a token like white space
                wordStart = kept;
                continue;
            }
            m_recent = c;
            if (cls == LineEnd) {
                lineEnded = true;
                break;
            }
            continue;
        case Lex::CountedData:
            // Counted data holds any bytes; where it ends a line begins.
            if (m_dataLines && cls == LineEnd) {
                oneLineBreak(c);
                if (--m_dataLeft == 0) {
                    lex = Lex::Code;
                    lineEnded = true;
                    break;
                }
            } else if (!m_dataLines && --m_dataLeft == 0) {
                lex = Lex::Code;
                lineEnded = true;
                break;
            }
            continue;
        case Lex::ImageData:
            // The data ends at an EI between white space.
            if ((m_recent & 0xFFFFFF) == (static_cast<unsigned>(' ') << 16 | 'E' << 8 | 'I')
                && (cls == Blank || cls == LineEnd || cls == Special)) {
                lex = Lex::Code;
                separate();
                buffer[kept++] = 'E';
                buffer[kept++] = 'I';
                wordStart = kept;
                goto again;
            }
            m_recent = (m_recent << 8) | (isWhite(c) ? ' ' : static_cast<unsigned char>(c));
            if (cls == LineEnd) {
                lineEnded = true;
                break;
            }
            continue;
        }
        break; // the line ended
    }
    std::uint64_t dataCount = 0;
    bool dataLines = false;
    if (lineEnded && body && lex != Lex::CountedData && m_chunkStartsLine
        && countedData(std::string_view(line, kept), dataCount, dataLines) && dataCount > 0) {
        // The data begins after this line's own line break.
        oneLineBreak(lineBreak);
        lex = Lex::CountedData;
        m_dataLeft = dataCount;
        m_dataLines = dataLines;
    } else if (lineEnded) {
        // Line breaks come in runs (CR LF, blank lines): all are consumed.
        int next;
        while ((next = getc_unlocked(stream)) == '\n' || next == '\r')
            ++consumed;
        if (next != EOF)
            std::ungetc(next, stream);
    }
    if (atEnd && lex == Lex::Code)
        wordEnds(); // a line break has ended it otherwise
    m_consumed += consumed;
    m_readLength = kept; // the carried bytes too (an ID among them is dropped)
    buffer[kept] = '\0';
    if (lineEnded || atEnd) {
        if (lex == Lex::Comment || lex == Lex::CommentText)
            lex = Lex::Code;
        // A statement that makes a filter of the file for data that follows
        // (an image's): the data, from the next line on, is passed over.
        // Inside a procedure it only defines how data will be read. The
        // statement may begin on the line before.
        m_statementBrace = m_statementBrace || m_lineHasBrace;
        if (ascii85 && lex == Lex::Code && m_statement == 3 && m_braceDepth == 0 && !m_statementBrace
            && !m_noAscii85End && ascii85EndAhead(stream)) {
            lex = Lex::Ascii85Data;
            m_recent = 0;
        }
        if (m_statement == 0 || m_statement == 3 || m_statementCarried) {
            m_statement = 0;
            m_statementCarried = false;
            m_statementBrace = false;
        } else {
            m_statementCarried = true;
        }
        m_lineHasBrace = false;
    }
    if (body)
        m_atLineStart = lineEnded || atEnd;
    m_lex = lex;
    if (!m_documentColors.empty() && !m_braceTokens
        && (std::strstr(line, "/Name") || (std::strchr(line, '(') && std::strchr(line, ')'))))
        matchColorName(line);
    return line;
}

void cEPSParser::noteEmptyArray(const char* buffer, std::size_t kept)
{
    // "[]" or "[ ]" just ended (the dash operator wants to know).
    if ((kept >= 2 && buffer[kept - 2] == '[') || (kept >= 3 && buffer[kept - 2] == ' ' && buffer[kept - 3] == '['))
        m_emptyArraySeen = true;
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
    ++m_chunkCount;
    bool cut = false;
    m_carried = keep;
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
    m_lineLength = m_readLength;
    m_lineCut = cut;
    updateProgress();
    return true;
}

namespace {

// What splits the lexer's line into tokens: its spaces, and in PostScript
// its brackets (in decoded PDF content they belong to their tokens).
constexpr std::array<bool, 256> makeDelimiters(bool brackets)
{
    std::array<bool, 256> d{};
    d[' '] = d['\r'] = d['\n'] = d[0xFF] = true;
    d['['] = d[']'] = brackets;
    return d;
}
constexpr std::array<bool, 256> kPostScriptDelimiters = makeDelimiters(true);
constexpr std::array<bool, 256> kDecodedDelimiters = makeDelimiters(false);

} // namespace

std::size_t cEPSParser::tokenBraceDepth() const
{
    if (!m_token)
        return 0;
    const std::size_t at = static_cast<std::size_t>(m_token - m_line.data());
    std::size_t depth = m_lineBraceDepth;
    for (const BraceMark& mark : m_braceMarks) {
        if (mark.at > at)
            break;
        depth = mark.depth;
    }
    return depth;
}

const char* cEPSParser::nextToken()
{
    char* line = m_line.data();
    const std::array<bool, 256>& delimiter = m_decoded ? kDecodedDelimiters : kPostScriptDelimiters;
    const auto isDelimiter = [&delimiter](char c) { return delimiter[static_cast<unsigned char>(c)]; };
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
                    // A token longer than a whole chunk (a long string, say)
                    // is no number and no name; drop it whole rather than
                    // read its pieces.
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
            m_tokenLength = m_linePos - start;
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

std::vector<std::string> cEPSParser::codeTokens(std::string_view text)
{
    std::vector<std::string> tokens;
    if (text.empty())
        return tokens;
    // The same lexer over the text, with procedure braces as tokens of their
    // own; comments and strings are left out.
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!f)
        return tokens;
    const bool skipMode = m_skipMode;
    m_skipMode = false;
    m_braceTokens = true;
    startInput(f);
    while (const char* t = nextToken()) {
        if (t[0] != kStringMark)
            tokens.emplace_back(t);
    }
    startInput(nullptr);
    m_braceTokens = false;
    m_skipMode = skipMode;
    std::fclose(f);
    return tokens;
}

bool cEPSParser::scanStructure(std::FILE* stream, const StructureVisitor& onToken)
{
    const bool skipMode = m_skipMode;
    m_skipMode = false;
    startInput(stream);
    bool stopped = false;
    while (const char* t = nextToken()) {
        if (isStopRequested()) {
            stopped = true;
            break;
        }
        const std::string_view token(t, m_tokenLength);
        const bool startsLine = m_chunkStartsLine && t == m_line.data();
        if (!onToken(token, m_cleanLineStart, startsLine))
            break;
        // A binary block holds bytes, not code: read as the skipped blocks
        // are, up to its end.
        if (startsLine && token.substr(0, 2) == "%%") {
            if (token == "%%BeginBinary:")
                m_skipMode = true;
            else if (token == "%%EndBinary")
                m_skipMode = false;
        }
    }
    startInput(nullptr);
    m_skipMode = skipMode;
    return !stopped;
}

std::vector<std::size_t> cEPSParser::findStructureComments(std::string_view text, std::string_view comment)
{
    std::vector<std::size_t> found;
    if (text.empty())
        return found;
    std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!f)
        return found;
    scanStructure(f, [&](std::string_view token, long lineStart, bool startsLine) {
        if (startsLine && token.substr(0, comment.size()) == comment)
            found.push_back(static_cast<std::size_t>(lineStart));
        return true;
    });
    std::fclose(f);
    return found;
}

std::string cEPSParser::plainForm(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (const char c : text) {
        if (c == kStringMark)
            continue;
        plain += c == kStringBlank          ? ' '
                 : c == kStringOpenBracket  ? '['
                 : c == kStringCloseBracket ? ']'
                                            : c;
    }
    return plain;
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

long cEPSParser::nextOperator(Table table)
{
    m_numberCount = 0;
    if (!m_token)
        return 1;
    const auto token = [this] { return std::string_view(m_token, m_tokenLength); };
    if (!m_skipMode) {
        for (;;) {
            while (isNumberToken(token())) {
                pushOperand(toNumber(token()));
                ++m_numberCount;
                if (!nextToken())
                    return 1;
            }
            // A string is one token, passed over with the numbers kept.
            if (m_token[0] != kStringMark)
                break;
            if (!nextToken())
                return 1;
        }
    }
    m_currentName = m_token;
    if (!m_skipMode) {
        if (const long defined = procedureCode(token()))
            return defined;
    }
    const long code = lookupOperator(m_skipMode ? TableC : table, token());
    // "ct" is Illustrator's concatenation only where the file defines it so;
    // elsewhere it is a curve.
    if (code == 8 && !m_skipMode && table == TableA && !m_concatSeen && token() == "ct")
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
    // Most numbers are written with a point: read as they stand. Only a
    // text that holds a comma is read again with points for its commas.
    double value = 0.0;
    {
        const char* const last = text.data() + text.size();
        const auto [end, ec] = std::from_chars(text.data(), last, value, std::chars_format::general);
        if (ec == std::errc() && end == last)
            return std::isfinite(value) ? value : 0.0;
        if (text.find(',') == std::string_view::npos)
            return 0.0;
    }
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
    const auto [end, ec] = std::from_chars(buffer, buffer + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != buffer + text.size() || !std::isfinite(value))
        return 0.0;
    return value;
}

void cEPSParser::setDocumentColors(const std::list<_DocumentColor>& colors)
{
    m_documentColors = colors;
    m_colorStringForms.clear();
    for (const _DocumentColor& dc : m_documentColors)
        m_colorStringForms.push_back(stringForm(dc.name));
}

bool cEPSParser::matchColorName(const char* line)
{
    if (!line)
        return false;
    // A name is looked for as a comment holds it and as a string does.
    auto form = m_colorStringForms.begin();
    for (const _DocumentColor& dc : m_documentColors) {
        const std::string* asString = form != m_colorStringForms.end() ? &*form++ : nullptr;
        if (dc.name.size() > 2
            && (std::strstr(line, dc.name.c_str()) || (asString && std::strstr(line, asString->c_str())))) {
            m_pending = CMYK_color(dc.color.c, dc.color.m, dc.color.y, 0, true, false);
            return true;
        }
    }
    return false;
}

} // namespace trv
