// The three operator tables of cEPSParser and the dispatch of operator codes.
#include "import/eps_parser.h"

#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace trv {

namespace {

// Block begins (code 49) and ends (code 50): skipped content such as
// prologs, patterns, raster data and private application data. The colon
// belongs to the names that have one.
#define TRV_EPS_BLOCK_NAMES                                                                     \
    {"%AI3_BeginPattern:", 49}, {"%AI8_BeginBrushPattern", 49}, {"%AI10_BeginSymbol", 49},      \
    {"%_%AI5_BeginRaster", 49}, {"%%BeginBinary:", 49}, {"%AI5_BeginRaster", 49},               \
    {"%AI9_PrivateDataBegin", 49}, {"%AI11_BeginTextDocument", 49}, {"%%BeginProlog", 49},      \
    {"%%BeginResource:", 49}, {"%%BeginSetup", 49}, {"%%BeginPageSetup", 49},                   \
    {"%BeginPhotoshop:", 49}, {"%%BeginICCProfile:", 49},                                       \
    {"%AI3_EndPattern", 50}, {"%AI8_EndBrushPattern", 50}, {"%AI10_EndSymbol", 50},             \
    {"%_%AI5_EndRaster", 50}, {"%%EndBinary", 50}, {"%AI5_EndRaster", 50},                      \
    {"%AI9_PrivateDataEnd", 50}, {"%AI11_EndTextDocument", 50}, {"%%EndProlog", 50},            \
    {"%%EndResource", 50}, {"%%EndSetup", 50}, {"%%EndPageSetup", 50},                          \
    {"%EndPhotoshop", 50}, {"%%EndICCProfile", 50}

// The language's text operators (code 54): the reader draws no font, so a
// text they show is left out, and the user is told.
#define TRV_EPS_SHOW_NAMES                                                                      \
    {"show", 54}, {"ashow", 54}, {"widthshow", 54}, {"awidthshow", 54}, {"kshow", 54},          \
    {"cshow", 54}, {"xshow", 54}, {"yshow", 54}, {"xyshow", 54}, {"glyphshow", 54},             \
    {"charpath", 54}

// Files named *.eps or *.ps.
const cEPSParser::OperatorEntry kTableA[] = {
    {"%%Trailer", 1}, {"%%EOF", 1}, {"EOF", 1}, {"_E", 1},
    {"BDC", 2}, {"BMC", 2},
    {"EMC", 3},
    {"dup", 4},
    {"div", 5},
    {"T", 6}, {"wDocm", 6},
    {"sc", 7}, {"scale", 7},
    {"co", 8}, {"ct", 8}, {"cm", 8}, {"concat", 8}, {"@tm", 8}, {"e", 8},
    {"gs", 9}, {"gsave", 9}, {"q", 9}, {"wGs", 9},
    {"gr", 10}, {"grestore", 10}, {"Q", 10}, {"wGr", 10},
    {"tr", 11}, {"translate", 11}, {"wTl", 11},
    // The language's rotation (without it a turned drawing was cut upright).
    {"rotate", 53},
    {"u", 12},
    {"U", 13},
    {"*u", 14},
    {"*U", 15},
    {"m", 16}, {"M", 16}, {"mo", 16}, {"mt", 16}, {"moveto", 16}, {"wMto", 16},
    {"l", 17}, {"L", 17}, {"li", 17}, {"lt", 17}, {"ln", 17}, {"lineto", 17}, {"wLto", 17},
    {"bz", 18}, {"c", 18}, {"C", 18}, {"cv", 18}, {"curveto", 18}, {"wCto", 18},
    {"y", 19}, {"Y", 19},
    {"v", 20}, {"V", 20},
    // Rectangles: "re" as cairo and others define it in their prologs, and
    // the language's own rectfill and rectstroke.
    {"re", 21},
    // Illustrator's arcs, and the language's own, which plain PostScript
    // writes (without them circles drawn with arc were lost).
    {"a", 22}, {"arc", 22},
    {"an", 23}, {"arcn", 23},
    {"f", 24}, {"fi", 24}, {"f*", 24}, {"F", 24}, {"ef", 24}, {"er", 24}, {"fill", 24},
    {"eofill", 24}, {"wCp", 24}, {"wPaintp", 24}, {"wFillp", 24},
    {"@c", 25}, {"cp", 25}, {"h", 25}, {"closepath", 25},
    {"b", 26}, {"B", 26}, {"b*", 26},
    {"s", 27}, {"S", 27}, {"stroke", 27}, {"@", 27},
    // The page clips of PDF-like bodies: "W*" is the even-odd one (every
    // LibreOffice page begins "re W* n"); without it the clip's rectangle
    // was cut as a shape the size of the page.
    {"clp", 28}, {"cl", 28}, {"W", 28}, {"W*", 28},
    {"k", 29}, {"setcolor", 29}, {"wCMYK", 29},
    {"K", 30},
    {"set_fill_color", 33}, {"x", 33},
    {"set_outline_color", 34},
    {"Xa", 35},
    {"XA", 36},
    {"Xx", 39},
    {"XX", 40},
    {"g", 41}, {"wSg", 41},
    {"G", 42},
    {"rg", 43}, {"create_rgb_color", 43}, {"rC", 43}, {"rgb", 43}, {"SC", 43},
    {"setrgbcolor", 43}, {"ACADColor", 43}, {"wSrgb", 43},
    {"create_cmyk_color", 44}, {"cmyk", 44},
    {"set_solid_fill", 45},
    {"set_outline", 46},
    {"*", 47},
    {"d", 48},
    {"rectfill", 51},
    {"rectstroke", 52},
    TRV_EPS_SHOW_NAMES,
    TRV_EPS_BLOCK_NAMES,
    {"", -1},
};

// Every other file, decoded PDF content streams included.
const cEPSParser::OperatorEntry kTableB[] = {
    {"%%Trailer", 1}, {"Trailer", 1}, {"%%EOF", 1}, {"EOF", 1}, {"_E", 1},
    {"BDC", 2}, {"BMC", 2},
    {"EMC", 3},
    {"dup", 4},
    {"div", 5},
    {"scale", 7},
    {"concat", 8}, {"cm", 8},
    {"q", 9},
    {"Q", 10},
    {"translate", 11},
    {"u", 12},
    {"U", 13},
    {"*u", 14},
    {"*U", 15},
    {"m", 16}, {"mo", 16}, {"li", 16},
    {"l", 17}, {"L", 17}, {"ln", 17},
    {"c", 18}, {"C", 18}, {"cv", 18},
    {"y", 19}, {"Y", 19},
    {"v", 20}, {"V", 20},
    {"re", 21},
    {"f", 24}, {"f*", 24}, {"F", 24},
    {"h", 25},
    {"b", 26}, {"B", 26}, {"b*", 26},
    {"B*", 27}, {"S", 27}, {"s", 27},
    {"W", 28}, {"W*", 28},
    {"k", 29}, {"sc", 29},
    {"K", 30}, {"SC", 30},
    {"scn", 31},
    {"SCN", 32},
    {"x", 33}, {"X", 33},
    {"Xa", 35}, {"pf", 35},
    // PDF's own stroke colour from three numbers: without it every RGB
    // stroke of a PDF came in black.
    {"XA", 36}, {"RG", 36},
    {"Xk", 37},
    {"XK", 38},
    {"Xx", 39},
    {"XX", 40},
    {"g", 41},
    {"G", 42},
    {"rgb", 43}, {"rg", 43},
    {"cmyk", 44},
    {"*", 47},
    {"d", 48},
    TRV_EPS_SHOW_NAMES,
    // A PDF page's text (only in decoded content: see execute).
    {"Tj", 55}, {"TJ", 55}, {"'", 55}, {"\"", 55},
    TRV_EPS_BLOCK_NAMES,
    {"", -1},
};

// Skip mode: only the names that end a skipped block (or start another).
const cEPSParser::OperatorEntry kTableC[] = {
    {"BDC", 2}, {"BMC", 2},
    {"EMC", 3},
    TRV_EPS_BLOCK_NAMES,
    {"", -1},
};

#undef TRV_EPS_BLOCK_NAMES
#undef TRV_EPS_SHOW_NAMES

using NameMap = std::unordered_map<std::string, long>;

// Built once; the first entry of a name wins, as in a search in table order.
NameMap buildMap(const cEPSParser::OperatorEntry* table)
{
    NameMap map;
    for (; table->code != -1; ++table)
        map.emplace(table->name, table->code);
    return map;
}

} // namespace

const cEPSParser::OperatorEntry* cEPSParser::getTable(Table table)
{
    switch (table) {
    case TableA: return kTableA;
    case TableB: return kTableB;
    default: return kTableC;
    }
}

long cEPSParser::lookupOperator(Table table, std::string_view name)
{
    static const NameMap maps[3] = {buildMap(kTableA), buildMap(kTableB), buildMap(kTableC)};
    // Longer names are never operators; this also keeps huge tokens cheap.
    if (name.empty() || name.size() >= sizeof(OperatorEntry::name))
        return 0;
    const NameMap& map = maps[table == TableA ? 0 : table == TableB ? 1 : 2];
    const auto it = map.find(std::string(name));
    return it == map.end() ? 0 : it->second;
}

namespace {

// The language's own names of the operators a prolog's short names stand
// for; Table B (PDF operators) knows few of them.
long languageOperator(std::string_view name)
{
    static const std::unordered_map<std::string_view, long> names{
        {"moveto", 16},   {"lineto", 17},      {"curveto", 18},    {"fill", 24},     {"eofill", 24},
        {"closepath", 25}, {"arc", 22},        {"arcn", 23},       {"stroke", 27},     {"clip", 28},       {"eoclip", 28},   {"gsave", 9},
        {"grestore", 10}, {"translate", 11},   {"scale", 7},       {"concat", 8},    {"setrgbcolor", 43},
        {"setcmykcolor", 44}, {"setdash", 48}, {"rotate", 53}, {"rectfill", 51}, {"rectstroke", 52},
    };
    const auto it = names.find(name);
    return it == names.end() ? 0 : it->second;
}

} // namespace

void cEPSParser::readProcedureNames(std::string_view text)
{
    m_procedureCodes.clear();
    m_setupSteps.clear();
    const Table table = tableForPath(m_parsePath);
    const std::vector<std::string> tokens = codeTokens(text);
    const std::vector<std::string_view> t(tokens.begin(), tokens.end());
    // Procedures that only place the drawing (numbers, scale, translate and
    // line settings), as a plot converter's page setup calls them.
    std::unordered_map<std::string_view, std::vector<std::string_view>> placing;
    // A prolog defines a few dozen names; a file with thousands is no prolog.
    constexpr std::size_t kMostNames = 512;
    for (std::size_t i = 0; i + 3 < t.size() && m_procedureCodes.size() + placing.size() < kMostNames; ++i) {
        if (t[i].size() < 2 || t[i].front() != '/')
            continue;
        const std::string_view name = t[i].substr(1);
        std::vector<std::string_view> body;
        std::size_t next = 0;
        if (t[i + 1] == "{") {
            // /D {lineto} [bind] def; a body with braces of its own is passed over
            next = i + 2;
            while (next < t.size() && t[next] != "}" && t[next] != "{")
                body.push_back(t[next++]);
            if (next >= t.size() || t[next] != "}")
                continue;
            ++next;
        } else if (t[i + 1].size() >= 2 && t[i + 1].front() == '/' && t[i + 2] == "load") {
            body.push_back(t[i + 1].substr(1)); // /cl /closepath load def
            next = i + 3;
        } else {
            continue;
        }
        if (next < t.size() && t[next] == "bind")
            ++next;
        if (next >= t.size() || t[next] != "def" || name.size() >= sizeof(OperatorEntry::name) || body.empty())
            continue;
        if (body.size() == 1 && body.front().front() != '/') {
            const std::string_view op = body.front();
            long code = procedureCode(op);
            if (code == 0)
                code = languageOperator(op);
            if (code == 0)
                code = lookupOperator(table, op);
            if (code != 0 && code != 54 && code != 55) // text: below
                m_procedureCodes[std::string(name)] = code;
            continue;
        }
        const bool places = std::all_of(body.begin(), body.end(), [](std::string_view b) {
            return isNumberToken(b) || b == "scale" || b == "translate" || b == "setlinewidth"
                   || b == "setlinejoin" || b == "setlinecap" || b == "setmiterlimit";
        });
        if (places && std::any_of(body.begin(), body.end(), [](std::string_view b) { return b == "scale" || b == "translate"; }))
            placing[name] = std::move(body);
    }

    // Names whose procedures show text (a show-family operator, or a name
    // defined so before, anywhere in the braces: cairo's "/Tj { show ...
    // } bind def", eps2write's "/Tj{//ShowTextBeg exec//ShowText exec...}",
    // Illustrator's text procedures), and other names for them: where the
    // body runs one, its text is left out (code 54). A name that has a
    // meaning of its own keeps it.
    std::unordered_set<std::string_view> showing;
    const auto showsText = [&showing](std::string_view b) {
        // "//Name": the procedure as it was when this one was bound.
        if (b.substr(0, 2) == "//")
            b.remove_prefix(2);
        return lookupOperator(TableA, b) == 54 || showing.count(b) > 0;
    };
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i].size() < 2 || t[i].front() != '/')
            continue;
        // Another name for one that shows ("/TJ //ShowTextWithGlyphPositioning
        // def", "/sh /show load def").
        if ((t[i + 1].substr(0, 2) == "//" && t[i + 2] == "def")
            || (t[i + 1].size() > 1 && t[i + 1].front() == '/' && i + 3 < t.size() && t[i + 2] == "load"
                && t[i + 3] == "def")) {
            const std::string_view other = t[i + 1].substr(0, 2) == "//" ? t[i + 1] : t[i + 1].substr(1);
            if (showsText(other))
                showing.insert(t[i].substr(1));
            continue;
        }
        if (t[i + 1] != "{")
            continue;
        std::size_t depth = 0;
        bool shows = false;
        std::size_t next = i + 1;
        for (; next < t.size(); ++next) {
            const std::string_view b = t[next];
            if (b == "{") {
                ++depth;
            } else if (b == "}") {
                if (--depth == 0)
                    break;
            } else if (!shows) {
                shows = showsText(b);
            }
        }
        if (next >= t.size())
            break; // unclosed: nothing after it is defined
        std::size_t after = next + 1;
        if (after < t.size() && t[after] == "bind")
            ++after;
        if (shows && after < t.size() && t[after] == "def")
            showing.insert(t[i].substr(1));
        i = next; // what the procedure defines inside is its own business
    }
    for (const std::string_view name : showing) {
        if (name.size() < sizeof(OperatorEntry::name) && procedureCode(name) == 0
            && lookupOperator(table, name) == 0)
            m_procedureCodes[std::string(name)] = 54;
    }

    // The page setup is passed over when the body is read, but where it
    // calls such a procedure the drawing is placed by it.
    if (placing.empty())
        return;
    const std::vector<std::size_t> setups = findStructureComments(text, "%%BeginPageSetup");
    if (setups.empty())
        return;
    const std::size_t setup = setups.back(); // the last page's
    constexpr std::size_t kMostSteps = 64;
    for (const std::string& call : codeTokens(text.substr(setup))) {
        const auto it = placing.find(call);
        if (it == placing.end())
            continue;
        std::vector<double> numbers;
        for (std::string_view b : it->second) {
            if (isNumberToken(b)) {
                numbers.push_back(toNumber(b));
                continue;
            }
            if ((b == "scale" || b == "translate") && numbers.size() >= 2 && m_setupSteps.size() < kMostSteps) {
                const double y = numbers.back();
                numbers.pop_back();
                const double x = numbers.back();
                numbers.pop_back();
                m_setupSteps.push_back({b == "scale", x, y});
            } else {
                numbers.clear();
            }
        }
    }
}

long cEPSParser::procedureCode(std::string_view name) const
{
    // No longer name is ever defined (readProcedureNames), and the lookup
    // then makes no copy of a long token.
    if (m_procedureCodes.empty() || name.size() >= sizeof(OperatorEntry::name))
        return 0;
    const auto it = m_procedureCodes.find(std::string(name));
    return it == m_procedureCodes.end() ? 0 : it->second;
}

bool cEPSParser::leaveOutUnbalancedSaves(std::FILE* body)
{
    const auto changesDepth = [](long code) { return code == 9 || code == 10; };
    // The names that save or restore, numbered.
    std::vector<const std::string*> names;
    std::unordered_map<std::string_view, std::uint32_t> numbers;
    for (const auto& entry : m_procedureCodes) {
        if (changesDepth(entry.second)) {
            numbers.emplace(entry.first, static_cast<std::uint32_t>(names.size()));
            names.push_back(&entry.first);
        }
    }
    if (names.empty())
        return true;
    const long start = std::ftell(body);
    if (start < 0)
        return false;
    const Table table = tableForPath(m_parsePath);
    // The body is read once, its tokens as interpret() meets them (numbers,
    // strings and the blocks it skips are passed over the same way), and its
    // saves and restores by these names are paired as they come, with a
    // stack of the saves still open: a use without a partner (a restore
    // with nothing open, a save deeper than interpret() lets it go, a save
    // still open at the end) makes its name unbalanced, and each pair ties
    // the two names together. Leaving a name out takes the partner from
    // every use it was paired with, so a name tied to an unbalanced one,
    // directly or through others, is left out with it; the uses of the
    // names kept then pair up exactly as they did. One pass: the cost grows
    // with the body, not with its names times their uses.
    std::vector<std::uint32_t> group(names.size()); // union-find over the names
    for (std::uint32_t i = 0; i < group.size(); ++i)
        group[i] = i;
    const auto root = [&group](std::uint32_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    std::vector<bool> unbalanced(names.size(), false);
    std::vector<std::uint32_t> open; // the saves not yet restored, innermost last
    bool skip = false;
    startInput(body);
    for (const char* t = nextToken(); t; t = nextToken()) {
        if (isStopRequested()) {
            m_skipMode = false;
            startInput(nullptr);
            return false;
        }
        if (skip) {
            skip = !endsSkip(lookupOperator(TableC, t));
        } else if (!isNumberToken(t) && t[0] != kStringMark) {
            const std::string_view name(t);
            const auto number = numbers.find(name);
            if (number != numbers.end()) {
                const std::uint32_t n = number->second;
                if (m_procedureCodes.at(*names[n]) == 9) {
                    // Deeper than interpret() lets it go is no balance either.
                    if (open.size() < m_limits.matrixStack)
                        open.push_back(n);
                    else
                        unbalanced[n] = true;
                } else if (open.empty()) {
                    unbalanced[n] = true;
                } else {
                    group[root(n)] = root(open.back());
                    open.pop_back();
                }
                continue;
            }
            const long defined = procedureCode(name);
            const long code = defined ? defined : lookupOperator(table, name);
            if (code == 1)
                break;
            skip = startsSkip(code);
        }
        // The line reader reads skipped blocks as interpret() has it do.
        m_skipMode = skip;
    }
    m_skipMode = false;
    startInput(nullptr);
    if (std::fseek(body, start, SEEK_SET) != 0)
        return false;
    for (const std::uint32_t n : open)
        unbalanced[n] = true;

    std::vector<bool> badGroup(names.size(), false);
    for (std::uint32_t i = 0; i < names.size(); ++i)
        if (unbalanced[i])
            badGroup[root(i)] = true;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        if (!badGroup[root(i)])
            continue;
        wxLogMessage("The prolog's \"%s\" saves or restores where the page does not balance it; it is left out.",
                     wxString::FromUTF8(names[i]->c_str()));
        const std::string key = *names[i]; // erase must not take the key from the element it removes
        m_procedureCodes.erase(key);
    }
    return true;
}

void cEPSParser::execute(long code)
{
    switch (code) {
    case 1: // end of document: handled by the main loop
    case 4:
    case 5:
    case 12:
    case 13:
        break;
    case 2:
    case 3:
    case 49:
    case 50:
        if (startsSkip(code))
            m_skipMode = true;
        else if (endsSkip(code))
            m_skipMode = false;
        break;
    case 6:
        std::copy(&m_base[0][0], &m_base[0][0] + 9, &m_ctm[0][0]);
        m_ctmInUse = false;
        break;
    case 7:
        if (isValidArguments(3)) {
            setFill(readRGB());
        } else if (isValidArguments(2)) {
            const double sy = popOperand();
            const double sx = popOperand();
            doConcat(sx, 0, 0, sy, 0, 0);
        }
        break;
    case 8:
        if (isValidArguments(6)) {
            const double f = popOperand();
            const double e = popOperand();
            const double d = popOperand();
            const double c = popOperand();
            const double b = popOperand();
            const double a = popOperand();
            doConcat(a, b, c, d, e, f);
        }
        break;
    case 9:
        if (m_matrixStack.size() >= m_limits.matrixStack) {
            fail(wxString::Format("The graphics states are nested more than %lu deep; the import was stopped.",
                                  static_cast<unsigned long>(m_limits.matrixStack)));
            break;
        }
        m_matrixStack.emplace_back();
        std::copy(&m_ctm[0][0], &m_ctm[0][0] + 9, &m_matrixStack.back().m[0][0]);
        break;
    case 10:
        if (!m_matrixStack.empty()) {
            std::copy(&m_matrixStack.back().m[0][0], &m_matrixStack.back().m[0][0] + 9, &m_ctm[0][0]);
            m_matrixStack.pop_back();
        }
        break;
    case 11:
        if (isValidArguments(2)) {
            const double ty = popOperand();
            const double tx = popOperand();
            doConcat(1, 0, 0, 1, tx, ty);
        }
        break;
    case 14:
        ++m_compoundDepth;
        m_inCompound = true;
        break;
    case 15:
        if (--m_compoundDepth <= 0) {
            m_inCompound = false;
            m_subpathNumber = 0;
        }
        break;
    case 16: doMove(); break;
    case 17: doLine(); break;
    case 18:
    case 19:
    case 20: doCurve(code); break;
    case 21: doRectangle(); break;
    case 22: doArc(false); break;
    case 23: doArc(true); break;
    case 24:
    case 26: doPaint(true); break;
    case 25: doClose(); break;
    case 27: doPaint(false); break;
    case 28:
        // A clipping path is no drawing: the shape after it starts afresh
        // rather than as an inner path of the clip.
        m_clipIsRectangle = rectangleOf(m_path, &m_clipRectangle);
        m_pathOpen = false;
        m_path.clear();
        if (!m_inCompound)
            m_subpathNumber = 0;
        break;
    case 29: setFill(readCMYK()); break;
    case 30: setStroke(readCMYK()); break;
    case 31:
        setFill(isValidArguments(4) ? readCMYK() : readRGB());
        break;
    case 32:
        setStroke(isValidArguments(4) ? readCMYK() : readRGB());
        break;
    case 33:
    case 34:
        if (hasOperands(1)) {
            popOperand(); // tint
            (code == 33 ? m_fill : m_stroke) = readCMYK();
        }
        break;
    case 35: setFill(readRGB()); break;
    case 36: setStroke(readRGB()); break;
    case 37:
    case 38:
        if (hasOperands(2)) {
            popOperand();
            popOperand();
            (code == 37 ? m_fill : m_stroke) = readCMYK();
        }
        break;
    case 39:
    case 40:
        if (hasOperands(2)) {
            const double type = popOperand();
            popOperand(); // tint
            (code == 39 ? m_fill : m_stroke) = type == 0 ? readCMYK() : readRGB();
        }
        break;
    case 41:
        if (hasOperands(1))
            setFill(readGray());
        break;
    case 42:
        if (hasOperands(1))
            setStroke(readGray());
        break;
    case 43: m_pending = readRGB(); break;
    case 44: m_pending = readCMYK(); break;
    case 45:
        m_fill = m_pending;
        m_pending = CMYK_color(0, 0, 0, 0, false);
        break;
    case 46:
        m_stroke = m_pending;
        m_pending = CMYK_color(0, 0, 0, 0, false);
        break;
    case 47: doDropPath(); break;
    case 48: doDash(); break;
    case 51:
    case 52: doRectanglePaint(code == 51); break;
    case 53:
        if (isValidArguments(1)) {
            const double angle = popOperand() * M_PI / 180.0;
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            doConcat(c, s, -s, c, 0, 0);
        }
        break;
    case 54:
    case 55:
        // Text shown where it is read; in a procedure's braces it is only
        // defined (and may never run). PDF's operators count only on a page.
        if (tokenBraceDepth() == 0 && (code == 54 || m_decoded))
            m_drewText = true;
        break;
    default:
        break;
    }
}

} // namespace trv
