#include "tests/support/ghostscript_box.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

namespace trv::test {

bool ghostscriptBox(const std::filesystem::path& file, double box[4], bool allPages, bool withoutText)
{
    // "-c showpage" ends an EPS file that has none; a second, empty page
    // adds a second box, after the first.
    std::string quoted = "'";
    for (const char c : file.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += '\'';
    const std::string command = std::string("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox ")
                                + (withoutText ? "-dFILTERTEXT " : "") + "-f " + quoted + " -c showpage 2>&1";
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        pclose(p);
    }
    static const std::regex re(R"(%%HiResBoundingBox: ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+))");
    bool found = false;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it) {
        double page[4];
        for (int i = 0; i < 4; ++i)
            page[i] = std::stod((*it)[i + 1].str());
        if (!found) {
            std::copy(page, page + 4, box);
            found = true;
            if (!allPages)
                break;
        } else if (page[2] > page[0] || page[3] > page[1]) { // a page with marks
            box[0] = std::min(box[0], page[0]);
            box[1] = std::min(box[1], page[1]);
            box[2] = std::max(box[2], page[2]);
            box[3] = std::max(box[3], page[3]);
        }
    }
    return found;
}

} // namespace trv::test
