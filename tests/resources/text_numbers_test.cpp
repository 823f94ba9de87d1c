// Every text number the code asks for exists in the translation files: the
// sources of the main program, the spooler and the plug-ins are scanned for
// text lookups with a literal number (or a named constant of trv::texts) and
// each number must lie below the number of texts a program loads.
#include "tests/resources/language_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One text lookup found in a source file.
struct TextRequest {
    std::string call;  // the matched call, as written
    std::string name;  // the constant's name for texts::NAME, else empty
    long number = -1;  // the literal number, or -1 for a named constant
    int line = 0;
};

// Comments and the contents of string and character literals become blanks
// (line breaks stay), so that a number mentioned in prose is not a request.
std::string codeOnly(const std::string& src)
{
    std::string out = src;
    enum { Code, Line, Block, Str, Chr } state = Code;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = src[i];
        const char next = i + 1 < src.size() ? src[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && next == '/') { state = Line; out[i] = ' '; }
            else if (c == '/' && next == '*') { state = Block; out[i] = ' '; out[++i] = ' '; }
            else if (c == '"') state = Str;
            else if (c == '\'') state = Chr;
            break;
        case Line:
            if (c == '\n') state = Code; else out[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/') { out[i] = ' '; out[++i] = ' '; state = Code; }
            else if (c != '\n') out[i] = ' ';
            break;
        case Str:
        case Chr:
            if (c == '\\' && next != '\0') { out[i] = ' '; if (next != '\n') out[++i] = ' '; }
            else if ((state == Str && c == '"') || (state == Chr && c == '\'')) state = Code;
            else if (c != '\n') out[i] = ' ';
            break;
        }
    }
    return out;
}

int lineAt(const std::string& text, std::size_t offset)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// The lookups with a literal number: the document's and the dialog helper's
// _TR, a getText of the same kind, the helper's MessageBox(text number) and
// the main frame's showMessage(text number); and every use of texts::NAME.
std::vector<TextRequest> findTextRequests(const std::string& source)
{
    static const std::regex literal(R"(\b(_TR|getText|MessageBox|showMessage)\s*\(\s*(\d+)\s*\))");
    static const std::regex named(R"(\btexts\s*::\s*([A-Za-z_]\w*))");
    const std::string code = codeOnly(source);
    std::vector<TextRequest> out;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it) {
        TextRequest r;
        r.call = it->str(0);
        r.number = std::stol(it->str(2));
        r.line = lineAt(code, static_cast<std::size_t>(it->position(0)));
        out.push_back(r);
    }
    for (auto it = std::sregex_iterator(code.begin(), code.end(), named); it != std::sregex_iterator(); ++it) {
        TextRequest r;
        r.call = it->str(0);
        r.name = it->str(1);
        r.line = lineAt(code, static_cast<std::size_t>(it->position(0)));
        out.push_back(r);
    }
    return out;
}

// Named text numbers: "NAME = 123" (or "NAME{123}") inside a namespace texts.
std::map<std::string, long> findTextConstants(const std::string& source)
{
    const std::string code = codeOnly(source);
    static const std::regex opening(R"(\bnamespace\s+(?:[\w:]*::)?texts\s*\{)");
    static const std::regex constant(R"(\b([A-Za-z_]\w*)\s*(?:=|\{)\s*(\d+)\s*[,;}])");
    std::map<std::string, long> out;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), opening); it != std::sregex_iterator(); ++it) {
        std::size_t i = static_cast<std::size_t>(it->position(0) + it->length(0));
        const std::size_t begin = i;
        for (int depth = 1; i < code.size() && depth > 0; ++i)
            depth += code[i] == '{' ? 1 : code[i] == '}' ? -1 : 0;
        const std::string body = code.substr(begin, i - begin);
        for (auto c = std::sregex_iterator(body.begin(), body.end(), constant); c != std::sregex_iterator(); ++c)
            out[c->str(1)] = std::stol(c->str(2));
    }
    return out;
}

std::vector<fs::path> sourceFiles()
{
    static const std::set<std::string> extensions{".cpp", ".cc", ".cxx", ".h", ".hpp", ".inl"};
    std::vector<fs::path> out;
    for (const char* area : {"src", "spooler", "plugins"}) {
        const fs::path root = trv::test::sourceDir() / area;
        std::error_code ec;
        if (!fs::is_directory(root, ec))
            continue;
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            if (it->is_regular_file(ec) && extensions.count(it->path().extension().string()))
                out.push_back(it->path());
        }
    }
    return out;
}

TEST(TextRequests, FindsLiteralLookupsInEveryForm)
{
    const std::string src =
        "label->SetLabel(doc->_TR(450));\n"
        "wxString a = trv::cTrelvic::_TR( 12 ) + helper._TR(\n 7);\n"
        "x = getText(3); guiHelper->MessageBox(478); frame->showMessage(343);\n"
        "y = texts::kUnitMillimetre;\n";
    const auto found = findTextRequests(src);
    std::vector<long> numbers;
    for (const TextRequest& r : found)
        if (r.name.empty())
            numbers.push_back(r.number);
    EXPECT_EQ(numbers, (std::vector<long>{450, 12, 7, 3, 478, 343}));
    ASSERT_EQ(found.size(), 7u);
    EXPECT_EQ(found[2].line, 2); // the line of the call, not of its number
    EXPECT_EQ(found.back().name, "kUnitMillimetre");
    EXPECT_EQ(found.back().line, 5);
}

TEST(TextRequests, IgnoresVariablesCommentsStringsAndOtherNames)
{
    const std::string src =
        "_TR(id); _TR(n + 1); my_TR(5); wxMessageBox(\"x\");\n"
        "// _TR(9999) in a comment\n"
        "/* getText(8888)\n   spans lines */\n"
        "const char* s = \"_TR(7777) \\\" _TR(6666)\";\n"
        "char q = '\"'; int after = 0;\n";
    EXPECT_TRUE(findTextRequests(src).empty());
}

TEST(TextRequests, ReadsNamedConstantsOfTheTextsNamespace)
{
    const std::string src =
        "namespace trv::texts {\n"
        "inline constexpr long kPortError = 33;\n"
        "constexpr int kInch{452};\n"
        "enum : long { kFirst = 1, kSecond = 2 };\n"
        "} // namespace trv::texts\n"
        "namespace other { constexpr int kNotAText = 99999; }\n";
    const auto constants = findTextConstants(src);
    EXPECT_EQ(constants, (std::map<std::string, long>{{"kPortError", 33}, {"kInch", 452}, {"kFirst", 1}, {"kSecond", 2}}));
}

TEST(TextRequests, EveryNumberTheCodeAsksForExists)
{
    const auto english = trv::test::loadCatalogueFile("English");
    ASSERT_TRUE(english.parsed);
    const long count = static_cast<long>(trv::test::loadedTextCount(english));
    ASSERT_GT(count, 1);

    const std::vector<fs::path> files = sourceFiles();
    std::map<std::string, long> constants;
    for (const fs::path& f : files)
        for (const auto& [name, value] : findTextConstants(trv::test::readBytes(f)))
            constants[name] = value;
    for (const auto& [name, value] : constants)
        EXPECT_LT(value, count) << "texts::" << name << " = " << value << ", but the translation files hold texts 0 to "
                                << count - 1;

    int checked = 0;
    for (const fs::path& f : files) {
        const std::string where = fs::relative(f, trv::test::sourceDir()).string();
        for (const TextRequest& r : findTextRequests(trv::test::readBytes(f))) {
            long number = r.number;
            if (!r.name.empty()) {
                const auto it = constants.find(r.name);
                if (it == constants.end()) {
                    ADD_FAILURE() << where << ":" << r.line << ": " << r.call << " names no constant of trv::texts";
                    continue;
                }
                number = it->second;
            }
            ++checked;
            EXPECT_LT(number, count) << where << ":" << r.line << ": " << r.call << " asks for text " << number
                                     << ", but the translation files hold texts 0 to " << count - 1;
        }
    }
    RecordProperty("text_requests_checked", checked);
}

} // namespace
