// Duplicate paths: objects laid twice over each other in the same colour
// (a common leftover of copying in drawing programs) would be cut twice.
// They are found, counted and deleted once the user agrees. See the block
// "Duplicate paths" in trelvic.h for the contract.

#include "document/trelvic.h"

#include "document/document_frame.h"

#include <wx/msgdlg.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace trv {

namespace {

// Equal points (x and y, flags ignored) give equal keys: -0 counts as 0.
std::size_t hashCoordinate(double v, std::size_t seed)
{
    if (v == 0.0)
        v = 0.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return seed ^ (std::hash<std::uint64_t>()(bits) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// A key that equal geometries share (isSameGeometry), so that only paths with
// the same key need the full comparison.
std::size_t geometryKey(const cPath& path)
{
    std::size_t key = path.getNodes().size();
    for (const cNode& n : path.getNodes())
        for (const tvPoint& p : {n.getPoint(), n.getBez1(), n.getBez2()})
            key = hashCoordinate(p.y, hashCoordinate(p.x, key));
    return key;
}

// The later path repeats the earlier one's colour: one of its set colours is
// the earlier path's fill or stroke. A colour that is not set matches
// nothing, so that a path without a stroke is not taken for the same colour
// as another path without a fill.
bool isColourDuplicate(const cPath& earlier, const cPath& later)
{
    const CMYK_color fill = later.getFill();
    const CMYK_color stroke = later.getStroke();
    return (earlier.isFill() && fill.set && earlier.hasColor(fill))
           || (earlier.isStroke() && stroke.set && earlier.hasColor(stroke));
}

} // namespace

bool cTrelvic::isSameGeometry(const cPath& a, const cPath& b)
{
    if (a.getNodes().size() != b.getNodes().size())
        return false;
    auto j = b.getNodes().begin();
    for (const cNode& n : a.getNodes()) {
        if (!(n.getPoint() == j->getPoint()) || !(n.getBez1() == j->getBez1()) || !(n.getBez2() == j->getBez2()))
            return false;
        ++j;
    }
    return true;
}

bool cTrelvic::isSameGeometry(std::size_t a, std::size_t b) const
{
    if (a >= imagePaths.size() || b >= imagePaths.size())
        return false;
    return isSameGeometry(*std::next(imagePaths.begin(), static_cast<long>(a)),
                          *std::next(imagePaths.begin(), static_cast<long>(b)));
}

bool cTrelvic::askQuestion(const wxString& text, const wxString& caption) const
{
    if (questionSink)
        return questionSink(text, caption);
    wxWindow* parent = frameAlive() ? frameLink->getWindow() : nullptr;
    return wxMessageBox(text, caption, wxYES_NO | wxICON_QUESTION, parent) == wxYES;
}

int cTrelvic::removeDuplicates()
{
    if (imagePaths.size() < 2)
        return 0;

    // Every pair with the same geometry is compared in list order, as the
    // full pairwise search would; the keys only spare the pairs that cannot
    // match, so large designs do not take the square of their size.
    std::vector<tvList<cPath>::iterator> paths;
    paths.reserve(imagePaths.size());
    std::unordered_map<std::size_t, std::vector<std::size_t>> byKey;
    for (auto it = imagePaths.begin(); it != imagePaths.end(); ++it) {
        byKey[geometryKey(*it)].push_back(paths.size());
        paths.push_back(it);
    }
    std::vector<bool> duplicate(paths.size(), false);
    for (const auto& entry : byKey) {
        const std::vector<std::size_t>& group = entry.second;
        for (std::size_t i = 0; i < group.size(); ++i)
            for (std::size_t j = i + 1; j < group.size(); ++j) {
                const cPath& a = *paths[group[i]];
                const cPath& b = *paths[group[j]];
                if (!duplicate[group[j]] && isSameGeometry(a, b) && isColourDuplicate(a, b))
                    duplicate[group[j]] = true;
            }
    }
    int found = 0;
    for (bool d : duplicate)
        found += d ? 1 : 0;
    if (found == 0)
        return 0;

    const wxString text = wxString::Format(
        wxS("Found %d duplicate overlayed objects.\n\nDo you want to delete the duplicates?"), found);
    if (!askQuestion(text, wxS("Remove duplicates")))
        return 0;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (duplicate[i])
            imagePaths.erase(paths[i]);
    return found;
}

} // namespace trv
