/*
 * Converts between path lists and the transfer file's bytes. Writing builds the complete byte
 * string in encode before replaceFile touches the disk; reading loads the whole file, then
 * readBytes walks it with a Cursor and fills a local Content that replaces m_content only when the
 * last path is in. Path flags decide the colour role, the combining and the target list of a path
 * being read. Two steps reach across paths: combined runs, which also mark their neighbours, and
 * finishPaths, which the caller runs once the document has finished its own steps.
 */
#include "import/vec_transfer.h"

#include "import/whole_file.h"
#include "model/atomic_file.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

namespace trv {

namespace {

// Bytes of one field, a colour record, a path record's head and the
// smallest node record (a line).
constexpr std::uint64_t kField = 8;
constexpr std::uint64_t kColorRecord = 3 * kField;
constexpr std::uint64_t kPathHead = 5 * kField;
// The counts in a file are checked by dividing the remaining bytes by these sizes. A curve takes
// seven fields, 56 bytes, so dividing by the 24 of a line never refuses a valid node count.
constexpr std::uint64_t kLineNode = 3 * kField;

// Shifting the unsigned value gives little-endian bytes on any machine; -1 becomes eight 0xff
// bytes.
void put(std::string& out, std::int64_t value)
{
    const auto u = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((u >> (8 * i)) & 0xff);
}

// Reads fields one after another, all or nothing: with fewer than eight bytes left, get changes
// neither the value nor the position. Callers rely on this when they preset a value to 0 and
// ignore the result.
class Cursor {
public:
    explicit Cursor(std::string_view data) : m_data(data) {}

    bool get(std::int64_t& value)
    {
        if (remaining() < kField)
            return false;
        std::uint64_t u = 0;
        // Each byte goes through unsigned char first: where char is signed, 0x80 and above would
        // otherwise be extended with ones and spoil the higher bytes.
        for (int i = 0; i < 8; ++i)
            u |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i);
        m_pos += kField;
        value = static_cast<std::int64_t>(u);
        return true;
    }
    std::uint64_t remaining() const { return m_data.size() - m_pos; }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
};

double fromFileUnit(std::int64_t v)
{
    return static_cast<double>(v) / 1000.0;
}

} // namespace

std::int64_t cVecTransfer::toFileUnit(double mm)
{
    // The factor is the double just above 1000 (bits 0x408F400000000001):
    // the sibling program rounds the same way, so values that lie on a half
    // micrometre come out alike on both sides.
    constexpr double kFactor = 1000.0000000000001;
    // Rounded to the nearest micrometre, halves away from zero. A negative
    // length is rounded as its magnitude: adding the half before truncating
    // toward zero would pull it a micrometre toward zero (-1 mm written as
    // -999), and a design sent back and forth would creep at every trip.
    const double magnitude = std::fabs(mm) * kFactor + 0.5;
    // Must come before the casts, since converting NaN or infinity to an integer is undefined. The
    // clamp below serves the same end for huge finite values and keeps the negation in range.
    if (!std::isfinite(magnitude))
        return 0;
    constexpr double kMax = 9.2e18; // inside the int64 range
    const std::int64_t units =
        magnitude >= kMax ? static_cast<std::int64_t>(kMax) : static_cast<std::int64_t>(magnitude);
    return mm < 0 ? -units : units;
}

// The first match wins when the table has duplicates. The result for an unknown colour is one past
// the last index, which readBytes takes as no colour.
std::int64_t cVecTransfer::findColorIndex(const std::vector<CMYK_color>& colors, const CMYK_color& color)
{
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const CMYK_color& c = colors[i];
        if (c.c == color.c && c.m == color.m && c.y == color.y && c.k == color.k)
            return static_cast<std::int64_t>(i);
    }
    return static_cast<std::int64_t>(colors.size());
}

std::string cVecTransfer::encode(const std::vector<CMYK_color>& colors, const tvList<cPath>& imagePaths,
                                 const tvList<cPath>& regmarks, bool activeOnly, const PointMap& map)
{
    // Calling an empty std::function throws, so an unset map is handled here as identity.
    const auto shown = [&map](const tvPoint& p) { return map ? map(p) : p; };

    // One path with a combine level above 0 switches all records, those of the marks included,
    // from the PathCombined status bit to the levels.
    bool combined = false;
    for (const cPath& p : imagePaths)
        if (p.getCombineLevel() > 0)
            combined = true;

    std::string records;
    std::int64_t count = 0;
    const auto writePaths = [&](const tvList<cPath>& list) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            const cPath& path = *it;
            if (activeOnly && !(path.getStatus() & PathActive))
                continue;
            const auto& nodes = path.getNodes();
            if (nodes.empty())
                continue;
            // The last path of a list is its own neighbour. With combine levels 0, 1, 0 the first
            // path gets VecCombined because its neighbour is above 0; the second and third do not.
            const cPath& neighbour = std::next(it) == list.end() ? path : *std::next(it);

            std::int64_t flags = 0;
            if (!(path.getStatus() & PathOpen))
                flags |= VecClosed;
            if (path.getStatus() & PathDashed)
                flags |= VecDashed;
            if (combined) {
                if (neighbour.getCombineLevel() > 0 || path.getCombineLevel() > 1)
                    flags |= VecCombined;
            } else if (path.getStatus() & PathCombined) {
                flags |= VecCombined;
            }
            // A set fill takes precedence over the stroke, so a path that has both is written with
            // its fill colour only.
            std::int64_t colorIndex = 0;
            if (path.getFill().set) {
                colorIndex = findColorIndex(colors, path.getFill());
            } else {
                colorIndex = findColorIndex(colors, path.getStroke());
                flags |= VecStroke;
            }

            const tvPoint firstPoint = nodes.front().getPoint();
            const tvPoint lastPoint = nodes.back().getPoint();
            // A closed path whose last node repeats the first point starts
            // there and leaves the first node out.
            const bool skipFirst = firstPoint.x == lastPoint.x && firstPoint.y == lastPoint.y;
            const tvPoint start = shown(firstPoint);

            put(records, flags);
            put(records, colorIndex);
            put(records, toFileUnit(start.x));
            put(records, toFileUnit(start.y));
            // Must equal the number of nodes the loop below writes, or a reader would lose its
            // place in all later records.
            put(records, static_cast<std::int64_t>(nodes.size()) - (skipFirst ? 1 : 0));
            bool first = true;
            for (const cNode& n : nodes) {
                if (first && skipFirst) {
                    first = false;
                    continue;
                }
                first = false;
                // Moves and curves are written as curves: a move's control
                // points are its own point.
                if (n.getStatus() & NodeLine) {
                    put(records, 0);
                } else {
                    put(records, 1);
                    const tvPoint b1 = shown(n.getBez1());
                    const tvPoint b2 = shown(n.getBez2());
                    put(records, toFileUnit(b1.x));
                    put(records, toFileUnit(b1.y));
                    put(records, toFileUnit(b2.x));
                    put(records, toFileUnit(b2.y));
                }
                const tvPoint p = shown(n.getPoint());
                put(records, toFileUnit(p.x));
                put(records, toFileUnit(p.y));
            }
            ++count;
        }
    };
    // Marks follow the image paths in the same form, without VecRegmark, so readBytes would return
    // them as image paths.
    writePaths(imagePaths);
    writePaths(regmarks);

    std::string out;
    // 32 bytes are the four single fields: magic, version and the two counts.
    out.reserve(32 + colors.size() * kColorRecord + records.size());
    put(out, kMagic);
    put(out, kVersion);
    put(out, static_cast<std::int64_t>(colors.size()));
    for (const CMYK_color& c : colors) {
        put(out, c.c);
        put(out, c.m);
        put(out, c.y);
    }
    // The count of the records that follow: paths without nodes and paths
    // left out by activeOnly have none.
    put(out, count);
    out += records;
    return out;
}

bool cVecTransfer::write(const wxString& path, const std::vector<CMYK_color>& colors,
                         const tvList<cPath>& imagePaths, const tvList<cPath>& regmarks, bool activeOnly,
                         const PointMap& map)
{
    m_error.clear();
    const std::string bytes = encode(colors, imagePaths, regmarks, activeOnly, map);
    wxString why;
    if (!replaceFile(path, bytes.data(), bytes.size(), why)) {
        m_error = "The transfer file cannot be written: " + path + " (" + why + ")";
        return true;
    }
    return false;
}

int cVecTransfer::read(const wxString& path)
{
    m_content = Content();
    m_error.clear();
    std::FILE* f = std::fopen(path.fn_str(), "rb");
    if (!f) {
        m_error = "The transfer file cannot be opened: " + path;
        return ReadCannotOpen;
    }
    std::string bytes;
    const WholeFile state = readWholeFile(f, m_limits.fileBytes, bytes);
    // Closed before the state is examined, so that every return below leaves no open file.
    std::fclose(f);
    if (state == WholeFile::Failed) {
        m_error = "The transfer file cannot be read: " + path;
        return ReadCannotOpen;
    }
    if (state == WholeFile::TooLarge) {
        // Still tell a foreign file from a transfer file by its head.
        Cursor head(bytes);
        std::int64_t magic = 0, version = 0;
        head.get(magic);
        head.get(version);
        if (magic != kMagic || version != kVersion)
            return ReadNotTransfer;
        m_error = "The transfer file is too large.";
        return ReadUnreadable;
    }
    return readBytes(bytes);
}

// Can be called without read, so it resets content and error itself. Bytes after the last path are
// ignored.
int cVecTransfer::readBytes(std::string_view bytes)
{
    m_content = Content();
    m_error.clear();
    Cursor in(bytes);
    const auto damaged = [this](const char* why) {
        m_content = Content();
        m_error = wxString("The transfer file is damaged: ") + why;
        return ReadUnreadable;
    };

    std::int64_t magic = 0, version = 0, colorCount = 0;
    // The results can be ignored: a text too short leaves 0, which does not match the magic or the
    // version.
    in.get(magic);
    in.get(version);
    if (magic != kMagic || version != kVersion)
        return ReadNotTransfer;
    if (!in.get(colorCount))
        return damaged("it ends in its header.");
    // Dividing instead of multiplying avoids overflow: 50 bytes left allow 50 / 24 = 2 colours.
    // The check also bounds the reserve below and ensures that the reads in the loop succeed.
    if (colorCount < 0 || static_cast<std::uint64_t>(colorCount) > in.remaining() / kColorRecord)
        return damaged("its colour count is larger than the file.");

    Content content;
    content.colors.reserve(static_cast<std::size_t>(colorCount));
    for (std::int64_t i = 0; i < colorCount; ++i) {
        std::int64_t c = 0, m = 0, y = 0;
        in.get(c);
        in.get(m);
        in.get(y);
        // Only the low byte of each field counts, so 300 becomes 44.
        content.colors.emplace_back(c & 0xff, m & 0xff, y & 0xff, 0, true, false);
    }

    // A file that ends after its colours holds no paths.
    std::int64_t pathCount = 0;
    if (!in.get(pathCount))
        pathCount = 0;
    if (pathCount < 0 || static_cast<std::uint64_t>(pathCount) > in.remaining() / kPathHead)
        return damaged("its path count is larger than the file.");

    std::uint64_t totalNodes = 0;
    bool runOpen = false;
    for (std::int64_t i = 0; i < pathCount; ++i) {
        std::int64_t flags = 0, colorIndex = 0, sx = 0, sy = 0, nodeCount = 0;
        if (!in.get(flags) || !in.get(colorIndex) || !in.get(sx) || !in.get(sy) || !in.get(nodeCount))
            return damaged("a path record is cut short.");
        if (nodeCount < 0 || static_cast<std::uint64_t>(nodeCount) > in.remaining() / kLineNode)
            return damaged("a node count is larger than the file.");
        // The extra one is the start point, so paths without nodes use up the limit too. The sum
        // cannot wrap, as each count is already bounded by the file's size.
        totalNodes += static_cast<std::uint64_t>(nodeCount) + 1;
        if (totalNodes > m_limits.nodes)
            return damaged("it holds more nodes than can be imported.");

        cPath path;
        path.setStatus(0);
        // An index outside the table (the writer gives the colour count for
        // a colour it does not know) means no colour.
        CMYK_color color(0, 0, 0, 0, false, false);
        if (colorIndex != -1 && !(flags & VecPrintedMark) && colorIndex >= 0 && colorIndex < colorCount)
            color = content.colors[static_cast<std::size_t>(colorIndex)];
        if (flags & VecStroke)
            path.setStroke(color);
        else if (flags & (VecClosed | VecFill))
            path.setFill(color);
        else
            path.setStroke(color);

        path.moveTo(fromFileUnit(sx), fromFileUnit(sy));
        for (std::int64_t k = 0; k < nodeCount; ++k) {
            std::int64_t kind = 0;
            if (!in.get(kind))
                return damaged("a node is cut short.");
            // Only bit 0 is tested: kind 2 reads as a line. Curves are longer than the size used
            // to check the count, so each field can still be missing.
            if (kind & 1) {
                std::int64_t v[6];
                for (std::int64_t& value : v)
                    if (!in.get(value))
                        return damaged("a node is cut short.");
                path.curveTo(fromFileUnit(v[0]), fromFileUnit(v[1]), fromFileUnit(v[2]), fromFileUnit(v[3]),
                             fromFileUnit(v[4]), fromFileUnit(v[5]));
            } else {
                std::int64_t x = 0, y = 0;
                if (!in.get(x) || !in.get(y))
                    return damaged("a node is cut short.");
                path.lineTo(fromFileUnit(x), fromFileUnit(y));
            }
        }

        // Flags combined, none, none: the first path opens the run, the second gets the status and
        // ends it, the third stays plain. The path marked backwards is the last one in imagePaths,
        // which need not be the preceding record.
        if (flags & VecCombined) {
            if (!content.imagePaths.empty())
                content.imagePaths.back().getStatus() |= PathCombined;
            path.getStatus() |= PathCombined;
            runOpen = true;
        } else if (runOpen) {
            // The first path after a run of combined ones still belongs to it.
            path.getStatus() |= PathCombined;
            runOpen = false;
        }

        path.calculateRange();
        if (flags & VecDashed)
            path.setDashed(1.0, 1.0);

        // A path goes to exactly one list, and the first flag that matches in this order decides.
        // A forced fill is set even when the index named no colour; its components are then 0.
        if (flags & VecForcedFill) {
            color.set = true;
            path.setFill(color);
            // Carries the flag to finishPaths, which sees only the status.
            path.getStatus() |= PathReordered;
            content.imagePaths.push_back(std::move(path));
        } else if (flags & VecPrintedMark) {
            path.getStatus() |= PathPrintedRegmark;
            content.imagePaths.push_back(std::move(path));
        } else if (flags & VecSignModule) {
            content.signModules.push_back(std::move(path));
        } else if (flags & VecRegmark) {
            content.regmarks.push_back(std::move(path));
        } else if (flags & VecCutOff) {
            path.getStatus() |= PathCutOff;
            content.imagePaths.push_back(std::move(path));
        } else {
            content.imagePaths.push_back(std::move(path));
        }
    }
    m_content = std::move(content);
    return ReadOk;
}

// Opens every path in the list with the PathReordered bit, wherever it came from; running it twice
// changes nothing more.
void cVecTransfer::finishPaths(tvList<cPath>& imagePaths)
{
    for (cPath& p : imagePaths)
        if (p.getStatus() & PathReordered)
            p.getStatus() |= PathOpen;
}

} // namespace trv
