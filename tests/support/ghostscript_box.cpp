#include "tests/support/ghostscript_box.h"

#include <cstdio>
#include <regex>
#include <string>

namespace trv::test {

bool ghostscriptBox(const std::filesystem::path& file, double box[4])
{
    // "-c showpage" ends an EPS file that has none; a second, empty page
    // adds a second box, after the first.
    std::string quoted = "'";
    for (const char c : file.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += '\'';
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox -f " + quoted + " -c showpage 2>&1";
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        pclose(p);
    }
    std::smatch m;
    static const std::regex re(R"(%%HiResBoundingBox: ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+))");
    if (!std::regex_search(out, m, re))
        return false;
    for (int i = 0; i < 4; ++i)
        box[i] = std::stod(m[i + 1].str());
    return true;
}

} // namespace trv::test
