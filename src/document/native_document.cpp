// The native document ".tvpro2": one XML file whose root "Trelvic" holds, in
// this order, "Image" (with "Scale" and "Paths"), "Colors", "Regmarks",
// "Layers" and "Job-information". The reader finds most elements by their
// position, as the files in use were written; it checks the whole file
// before it clears the open design, so a damaged file changes nothing.

#include "document/trelvic.h"

#include "device/driver_plugin_base_list.h"
#include "document/document_frame.h"
#include "document/selection.h"
#include "model/atomic_file.h"
#include "model/lap_count.h"
#include "model/native_format.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "model/xml.h"
#include "model/xml_stream.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace trv {

namespace {

const wxString kPath = wxS("Path");

// The seven job-information attributes, in the order written.
struct JobField {
    const wchar_t* name;
    wxString cTrelvic::JobInfo::*field;
};
const JobField kJobFields[] = {
    {L"Date", &cTrelvic::JobInfo::date},
    {L"CustomerName", &cTrelvic::JobInfo::customerName},
    {L"VinylInfo", &cTrelvic::JobInfo::vinylInfo},
    {L"Treatment", &cTrelvic::JobInfo::treatment},
    {L"SignMaterial", &cTrelvic::JobInfo::signMaterial},
    {L"EstimatedTime", &cTrelvic::JobInfo::estimatedTime},
    {L"Misc", &cTrelvic::JobInfo::misc},
};

bool isElementNamed(const wxXmlNode* n, const wxString& name)
{
    return n && n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == name;
}

wxString attr(const wxXmlNode* n, const wxString& name, const wxString& fallback = wxString())
{
    return n->GetAttribute(name, fallback);
}

// The plug-in name of the configured cutter, empty when it has none.
wxString pluginName(cTrelvic& doc, const driverPluginBaseList& plugins)
{
    if (plugins.empty())
        return wxString();
    const wxString name = doc.getPluginDriver();
    return name == wxS("-") ? wxString() : name;
}

// Hands the configured cutter's plug-in (driver, not empty) the children of
// the element of path `id`, where it finds its attribute set; every
// plug-in hears the document's driver parameter first.
void giveAttributeSet(const driverPluginBaseList& plugins, const wxString& driver, const wxString& parameter,
                      wxXmlNode* children, std::uint64_t id)
{
    for (auto* node = plugins.GetFirst(); node; node = node->GetNext()) {
        driverPluginBase* plugin = node->GetData();
        if (!plugin)
            continue;
        plugin->setSpecialDriverParameter(parameter);
        if (plugin->getName() == driver && plugin->hasAttributesPanel())
            plugin->importAttributesFromXML(children, static_cast<unsigned long>(id));
    }
}

// --- Read once, checked before anything is changed --------------------------------

struct FreeXmlNodes {
    void operator()(wxXmlNode* n) const { freeXmlNodes(n); }
};
using XmlNodes = std::unique_ptr<wxXmlNode, FreeXmlNodes>;

// A run of paths as importPathsFromXML reads it, kept until the document
// takes it over. read: the run started with a "Path" element (such a run
// numbers its paths from 1).
struct StagedRun {
    tvList<cPath> paths;
    // For the plug-ins: per path, a holder whose children are the path
    // element's children (the node list without its nodes).
    std::vector<XmlNodes> elements;
    bool read = false;
    std::uint64_t nextId = 1;
};

struct StagedLayer {
    UInt256 id = 0;
    UInt256 regmark = 0;
    double rotation = 0.0;
    bool mirror = false;
    bool fitArea = false;
    bool hasChildren = false;
    std::vector<StagedRun> weedRuns;
    long storedTiles = 0; // "Tile" elements of all "Tiles" elements
    bool hasMax = false;
    tvPoint maxPoint;
    std::vector<std::pair<std::int64_t, tvRange>> tiles;
    std::vector<tvRange> freeTiles;
};

// Everything the reader takes from a file.
struct StagedDocument {
    tvRange range, frameRange, importFrameRange;
    bool rangeZero = true;
    int renderMethod = 0;
    tvPoint scale{1.0, 1.0};
    // The document rotation (degrees) the scale is given for; files of
    // earlier versions do not say.
    std::optional<double> scaleRotation;
    StagedRun imagePaths;
    std::vector<_color> colors;
    StagedRun marks;
    bool mirrorAll = false;
    UInt256 regmarkAll = 0;
    std::vector<StagedLayer> layers;
    bool hasJob = false;
    cTrelvic::JobInfo job;
};

// What a node is to the reader, found by its position among its parent's
// children (and for a few, by its name). Comments and text between elements
// take positions too, as they always did.
enum class Role : std::uint8_t {
    Document, Root, Image, Scale, Run, Weedlines, Path, Nodes, Node, Colors, Layers, Layer, Tiles, FreeTiles, Other
};

// Takes the file as the parser streams it, reading every value once, and
// finds what would make it read wrongly: texts where numbers belong,
// numbers that are not finite, masks beyond 256 bits, scales that cannot be
// inverted, missing leading elements, counts beyond the bounds. What can be
// repaired safely (too many tiles in a layer, a layer id given twice) is
// noted instead. Nothing but the values is kept; the node list of each path
// (without its nodes) is kept as toolkit nodes only when a plug-in reads
// its attribute sets from there.
class NativeCheck : public XmlNodeSink {
public:
    NativeCheck(const cTrelvic::NativeLimits& limits, StagedDocument& out, bool keepElements)
        : m_limits(limits), m_out(out), m_keepElements(keepElements)
    {
        m_frames.reserve(XmlStreamReader::kMaxDepth + 2);
        m_frames.emplace_back(Role::Document);
    }

    void begin(wxXmlNodeType type, std::string_view name, const XmlAttributes& a, int line) override
    {
        Frame& parent = m_frames.back();
        const std::uint32_t index = parent.children++;
        Frame f(Role::Other);
        f.line = line;
        f.forward = parent.role == Role::Path ? m_keepElements : parent.forward && parent.role != Role::Nodes;
        if (parent.role == Role::Document) {
            if (type == wxXML_ELEMENT_NODE) {
                m_rootLine = line;
                m_rootIsNative = name == "Trelvic";
                if (m_rootIsNative)
                    f.role = Role::Root;
            }
        } else if (!m_failed) {
            Node n{type, name, a, line};
            f.role = take(parent, index, n, f);
        }
        if (f.forward)
            m_builder.begin(type, name, a, line);
        m_frames.push_back(f);
    }

    void content(std::string_view text) override
    {
        if (m_frames.back().forward)
            m_builder.content(text);
    }

    void end() override
    {
        Frame& f = m_frames.back();
        if (f.forward)
            m_builder.end();
        switch (f.role) {
        case Role::Root:
            m_rootChildren = f.children;
            break;
        case Role::Image:
            m_imageChildren = f.children;
            break;
        case Role::Path:
            if (m_failed)
                break;
            f.path->calculateRange();
            if (m_keepElements)
                f.run->elements.emplace_back(m_builder.take());
            break;
        case Role::Layer:
            if (!m_failed)
                layerDone();
            break;
        default:
            break;
        }
        m_frames.pop_back();
    }

    // After the whole file was streamed: true when its root is the native one.
    bool isNative() const { return m_rootIsNative; }
    // The checks that need the whole file first, then the first value that
    // did not read.
    bool finish()
    {
        if (m_rootChildren < 4)
            return failAt(m_rootLine, wxS("the file lacks one of the elements Image, Colors, Regmarks and Layers"));
        if (m_imageChildren == 0)
            return failAt(m_imageLine, wxS("the image holds neither scale nor paths"));
        return !m_failed;
    }

    const wxString& problem() const { return m_problem; }
    std::uint64_t imagePaths() const { return m_out.imagePaths.paths.size(); }
    bool tilesDropped = false;
    bool duplicateLayer = false;

private:
    struct Frame {
        explicit Frame(Role r) : role(r) {}
        Role role;
        std::uint32_t children = 0;
        int line = 0;
        bool forward = false;       // handed to the builder (a path's node list and what follows it)
        StagedRun* run = nullptr;   // Run, Weedlines, Path
        cPath* path = nullptr;      // Path, Nodes
        bool maxRead = false;       // Tiles: "max" read
        tvPoint max;                // Tiles
        bool maxUnreadable = false; // Tiles: "max" does not read
    };
    struct Node {
        wxXmlNodeType type;
        std::string_view name;
        const XmlAttributes& attributes;
        int line;
    };

    // The role of the parent's child number `index`, its values read.
    Role take(Frame& parent, std::uint32_t index, const Node& n, Frame& f)
    {
        switch (parent.role) {
        case Role::Root:
            switch (index) {
            case 0:
                m_imageLine = n.line;
                image(n);
                return Role::Image;
            case 1:
                return Role::Colors;
            case 2:
                f.run = &m_out.marks;
                return Role::Run;
            case 3:
                layers(n);
                return Role::Layers;
            case 4:
                if (n.type == wxXML_ELEMENT_NODE && n.name == "Job-information")
                    job(n);
                return Role::Other;
            default:
                return Role::Other;
            }
        case Role::Image:
            if (index == 0) {
                scale(n);
                return Role::Scale;
            }
            if (index == 1) {
                f.run = &m_out.imagePaths;
                return Role::Run;
            }
            return Role::Other;
        case Role::Weedlines:
            if (index == 0) {
                m_layer.weedRuns.emplace_back();
                parent.run = &m_layer.weedRuns.back();
            }
            [[fallthrough]];
        case Role::Run:
            // Nothing unless the first node is a "Path" element, then every
            // sibling.
            if (index == 0)
                parent.run->read = n.type == wxXML_ELEMENT_NODE && n.name == "Path";
            if (!parent.run->read)
                return Role::Other;
            f.run = parent.run;
            f.path = path(n, *parent.run);
            return f.path ? Role::Path : Role::Other;
        case Role::Path:
            if (index != 0)
                return Role::Other;
            f.path = parent.path;
            return Role::Nodes;
        case Role::Nodes:
            if (countNodes(n.line))
                node(n, *parent.path);
            return Role::Other;
        case Role::Colors:
            color(n);
            return Role::Other;
        case Role::Layers:
            m_layer = StagedLayer();
            layer(n);
            return Role::Layer;
        case Role::Layer:
            m_layer.hasChildren = true;
            if (n.type != wxXML_ELEMENT_NODE)
                return Role::Other;
            if (n.name == "Weedinglines")
                return Role::Weedlines;
            if (n.name == "FreeTiles")
                return Role::FreeTiles;
            if (n.name == "Tiles") {
                // Read only when the element has children (see tile()).
                std::string_view text;
                f.maxUnreadable = n.attributes.find("max", text) && !parse(text, native::parsePoint, f.max);
                return Role::Tiles;
            }
            return Role::Other;
        case Role::Tiles:
            if (index == 0) {
                if (parent.maxUnreadable) {
                    failAt(parent.line, describe("Tiles", "max", "a point of two finite numbers"));
                    return Role::Other;
                }
                m_layer.hasMax = true;
                m_layer.maxPoint = parent.max;
            }
            tile(n);
            return Role::Other;
        case Role::FreeTiles:
            freeTile(n);
            return Role::Other;
        default:
            return Role::Other;
        }
    }

    bool failAt(int line, const wxString& what)
    {
        if (!m_failed) {
            m_failed = true;
            m_problem = wxString::Format("line %d: %s", line, what);
        }
        return false;
    }

    bool unreadable(const Node& n, const char* name, const char* kind)
    {
        return failAt(n.line, describe(n.name, name, kind));
    }
    static wxString describe(std::string_view element, const char* name, const char* kind)
    {
        return wxString::Format("the attribute \"%s\" of <%s> is not %s", name,
                                wxString::FromUTF8(element.data(), element.size()), kind);
    }

    // Each returns false (and notes why) when the attribute is present and
    // does not read; a missing attribute leaves out as it is (the reader's
    // default).
    template <typename T>
    static bool parse(std::string_view text, std::optional<T> (*read)(std::string_view), T& out)
    {
        if (!native::plainAscii(text))
            return false;
        const std::optional<T> v = read(text);
        if (!v)
            return false;
        out = *v;
        return true;
    }
    template <typename T>
    bool value(const Node& n, const char* name, std::string_view text, T& out,
               std::optional<T> (*read)(std::string_view), const char* kind)
    {
        T v{};
        if (!parse(text, read, v))
            return unreadable(n, name, kind);
        out = v;
        return true;
    }
    template <typename T>
    bool attribute(const Node& n, const char* name, T& out, std::optional<T> (*read)(std::string_view),
                   const char* kind)
    {
        std::string_view text;
        return !n.attributes.find(name, text) || value(n, name, text, out, read, kind);
    }
    bool number(const Node& n, const char* name, double& out)
    {
        return attribute(n, name, out, native::parseDouble, "a finite number");
    }
    bool integer(const Node& n, const char* name, std::int64_t& out)
    {
        return attribute(n, name, out, native::parseInteger, "a whole number");
    }
    bool level(const Node& n, const char* name, std::int64_t& out)
    {
        return attribute(n, name, out, native::parseLevel, "a whole number of 64 bits");
    }
    bool range(const Node& n, const char* name, tvRange& out)
    {
        return attribute(n, name, out, native::parseRange, "a range of four finite numbers");
    }
    bool color(const Node& n, const char* name, CMYK_color& out)
    {
        return attribute(n, name, out, native::parseColor, "a colour of five whole numbers");
    }
    bool mask(const Node& n, const char* name, UInt256& out)
    {
        return attribute(n, name, out, native::parseMask, "a 256-bit number");
    }
    static wxString text(const Node& n, const char* name, const wxString& fallback = wxString())
    {
        std::string_view v;
        return n.attributes.find(name, v) ? wxString::FromUTF8(v.data(), v.size()) : fallback;
    }

    bool countNodes(int line)
    {
        if (++m_nodes > m_limits.nodes)
            return failAt(line, wxString::Format("the file holds more than %llu nodes and tiles",
                                                 static_cast<unsigned long long>(m_limits.nodes)));
        return true;
    }

    void image(const Node& n)
    {
        if (!range(n, "range", m_out.range) || !range(n, "frange", m_out.frameRange)
            || !range(n, "ofrange", m_out.importFrameRange))
            return;
        const tvRange& r = m_out.range;
        m_out.rangeZero = r.min.x == 0.0 && r.max.x == 0.0 && r.min.y == 0.0 && r.max.y == 0.0;
        std::int64_t render = 0;
        if (integer(n, "rendermethod", render))
            m_out.renderMethod = static_cast<int>(static_cast<unsigned long>(render));
    }

    void scale(const Node& n)
    {
        double* out[2] = {&m_out.scale.x, &m_out.scale.y};
        int axis = 0;
        for (const char* name : {"x", "y"}) {
            double v = 1.0;
            if (!number(n, name, v))
                return;
            if (!(v > 0.0)) {
                failAt(n.line, wxString::Format("the scale %s must be above 0", name));
                return;
            }
            *out[axis++] = v;
        }
        std::string_view text;
        double rotation = 0.0;
        if (n.attributes.find("rotation", text) && value(n, "rotation", text, rotation, native::parseDouble,
                                                           "a finite number"))
            m_out.scaleRotation = rotation;
    }

    void color(const Node& n)
    {
        _color colour;
        colour.clear();
        UInt256 id = 0;
        std::int64_t active = 0, contour = 0;
        CMYK_color value;
        if (!mask(n, "id", id) || !integer(n, "active", active) || !integer(n, "contour", contour)
            || !color(n, "cmyk", value))
            return;
        colour.setID(id);
        colour.setActive(static_cast<unsigned long>(active) != 0);
        colour.setContour(static_cast<unsigned long>(contour) != 0);
        colour.setCMYK(value);
        m_out.colors.push_back(colour);
    }

    void layers(const Node& n)
    {
        std::int64_t mirrorAll = 0;
        if (!integer(n, "mirrorall", mirrorAll) || !mask(n, "regmarkall", m_out.regmarkAll))
            return;
        m_out.mirrorAll = static_cast<unsigned long>(mirrorAll) != 0;
    }

    void job(const Node& n)
    {
        m_out.hasJob = true;
        for (const JobField& f : kJobFields)
            m_out.job.*(f.field) = text(n, wxString(f.name).utf8_str());
    }

    // One path of a run; null when it does not read.
    cPath* path(const Node& n, StagedRun& run)
    {
        if (++m_allPaths > m_limits.paths) {
            failAt(n.line, wxString::Format("the file holds more than %llu paths",
                                            static_cast<unsigned long long>(m_limits.paths)));
            return nullptr;
        }
        run.paths.emplace_back();
        cPath& p = run.paths.back();
        p.getID() = run.nextId++;

        std::int64_t status = 0, laps = 0;
        CMYK_color fill, stroke;
        tvRange r;
        std::int64_t glevel = 0, clevel = 0;
        if (!integer(n, "status", status) || !color(n, "fill", fill) || !color(n, "stroke", stroke)
            || !range(n, "range", r) || !level(n, "glevel", glevel) || !level(n, "clevel", clevel)
            || !integer(n, "attrib_numlaps", laps))
            return nullptr;
        p.setStatus(static_cast<unsigned long>(status));
        p.setFill(fill);
        p.setStroke(stroke);
        p.setRange(r);
        p.setGroupLevel(glevel);
        p.setCombineLevel(clevel);
        // Files of earlier versions hold the dashed bit without lengths.
        if (!number(n, "dashdown", p.getDashedDownLength()) || !number(n, "dashup", p.getDashedUpLength()))
            return nullptr;

        // The writer gives a path's attributes all together, and only when
        // the path has them: "attrib_numlaps" marks a set, whatever its
        // count (a cut-off line's set keeps 0 laps and its pen, force and
        // speed).
        std::string_view lapsText;
        if (n.attributes.find("attrib_numlaps", lapsText)) {
            // A path is cut once per lap: a count beyond what the dialogs
            // give would cut it without end.
            if (laps < 0 || laps > kMaxLaps) {
                failAt(n.line, wxString::Format("the attribute \"attrib_numlaps\" of <Path> is %lld, not a number "
                                                "of laps from 0 to %d",
                                                static_cast<long long>(laps), kMaxLaps));
                return nullptr;
            }
            // Kept to 32 bits, as the fields are. Up speed and engraving
            // are missing from files of earlier versions: the defaults.
            const char* const names[] = {"attrib_force",    "attrib_speed",     "attrib_pen",
                                         "attrib_pause",    "attrib_upspeed",   "attrib_engraving",
                                         "attrib_engravingafterdown",           "attrib_engravingbeforeup"};
            std::int64_t v[std::size(names)] = {};
            int fields[std::size(names)];
            for (std::size_t i = 0; i < std::size(names); ++i) {
                if (!integer(n, names[i], v[i]))
                    return nullptr;
                fields[i] = static_cast<int>(static_cast<std::uint32_t>(v[i]));
            }
            double up = 0.0, down = 0.0;
            if (!number(n, "attrib_pounceup", up) || !number(n, "attrib_pouncedown", down))
                return nullptr;
            pathAttribute& a = p.getAttributes();
            a.setForce(fields[0]);
            a.setSpeed(fields[1]);
            a.setNumLaps(static_cast<int>(laps));
            a.setPen(fields[2]);
            a.setPause(fields[3]);
            a.setUpSpeed(fields[4]);
            a.setUseEngraving(fields[5]);
            a.setEngravingAfterDownTime(fields[6]);
            a.setEngravingBeforeUpTime(fields[7]);
            a.setToolPreset(text(n, "attrib_toolpreset", wxS("0")));
            a.setPounceUp(up);
            a.setPounceDown(down);
        }
        return &p;
    }

    // One "Node" element (or whatever stands in its place) into the path.
    // Its four attributes are found in one walk of its attribute list.
    void node(const Node& n, cPath& p)
    {
        std::int64_t status = 0;
        tvPoint pt, bez1, bez2;
        bool ok = true;
        n.attributes.forEach([&](std::string_view name, std::string_view v) {
            if (!ok)
                return;
            if (name == "status")
                ok = value(n, "status", v, status, native::parseInteger, "a whole number");
            else if (name == "point")
                ok = value(n, "point", v, pt, native::parsePoint, "a point of two finite numbers");
            else if (name == "bez1")
                ok = value(n, "bez1", v, bez1, native::parsePoint, "a point of two finite numbers");
            else if (name == "bez2")
                ok = value(n, "bez2", v, bez2, native::parsePoint, "a point of two finite numbers");
        });
        if (ok)
            p.addNode(status, pt, bez1, bez2);
    }

    void layer(const Node& n)
    {
        std::int64_t mirror = 0, fitArea = 0;
        if (!mask(n, "id", m_layer.id) || !mask(n, "regmark", m_layer.regmark)
            || !number(n, "rotation", m_layer.rotation) || !integer(n, "mirror", mirror)
            || !integer(n, "fitarea", fitArea))
            return;
        m_layer.mirror = static_cast<unsigned long>(mirror) != 0;
        m_layer.fitArea = static_cast<unsigned long>(fitArea) != 0;
    }

    void tile(const Node& n)
    {
        ++m_layer.storedTiles;
        std::int64_t status = 0;
        tvRange r;
        if (!countNodes(n.line) || !integer(n, "status", status) || !range(n, "range", r))
            return;
        m_layer.tiles.emplace_back(static_cast<std::int64_t>(static_cast<unsigned long>(status)), r);
    }

    void freeTile(const Node& n)
    {
        tvRange r;
        if (countNodes(n.line) && range(n, "range", r))
            m_layer.freeTiles.push_back(r);
    }

    // One layer per id: the first element of an id counts, the others are
    // checked and passed over.
    void layerDone()
    {
        if (m_layer.storedTiles > cTiles::kCapacity - 1)
            tilesDropped = true;
        if (m_layerIds.insert(m_layer.id).second)
            m_out.layers.push_back(std::move(m_layer));
        else
            duplicateLayer = true;
        m_layer = StagedLayer();
    }

    cTrelvic::NativeLimits m_limits;
    StagedDocument& m_out;
    bool m_keepElements;
    XmlNodeBuilder m_builder;
    std::vector<Frame> m_frames;
    StagedLayer m_layer; // the layer being read
    std::set<UInt256> m_layerIds;
    bool m_rootIsNative = false;
    int m_rootLine = 0;
    int m_imageLine = 0;
    std::uint32_t m_rootChildren = 0;
    std::uint32_t m_imageChildren = 0;
    bool m_failed = false;
    wxString m_problem;
    std::uint64_t m_allPaths = 0;
    std::uint64_t m_nodes = 0;
};

// Whether the image scale stood exchanged, against rotation 0, when it was
// written for a document turned by `degrees`: applyLayerRotation exchanges
// x and y between rotations a quarter or three quarters apart.
bool isQuarterTurn(double degrees)
{
    const double d = std::fabs(degrees);
    return d == 90.0 || d == 270.0;
}

// The quarter turn (0, 90, 180 or 270 degrees) that carries both corners of
// the unturned frame range onto the turned one, as the document keeps the
// two; 0 when none or more than one does (a range of zeros) or the
// rotation was no quarter turn. Files of earlier versions wrote the image
// scale as it stood at that rotation without saying so.
double frameRotation(const tvRange& turned, const tvRange& unturned)
{
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-5 + 1e-9 * std::fabs(b); };
    const auto carries = [&](const tvPoint& from, const tvPoint& to, int quarter) {
        const double x[4] = {from.x, -from.y, -from.x, from.y};
        const double y[4] = {from.y, from.x, -from.y, -from.x};
        return near(x[quarter], to.x) && near(y[quarter], to.y);
    };
    int found = -1;
    for (int q = 0; q < 4; ++q) {
        if (!carries(unturned.min, turned.min, q) || !carries(unturned.max, turned.max, q))
            continue;
        if (found >= 0)
            return 0.0;
        found = q;
    }
    return found > 0 ? 90.0 * found : 0.0;
}

} // namespace

// --- Text parsers -----------------------------------------------------------------

double cTrelvic::xmlGetDouble(const wxString& text)
{
    double v = 0.0;
    return native::readDouble(text, v) ? v : 0.0;
}

int cTrelvic::xmlGetInt(const wxString& text)
{
    std::int64_t v = 0;
    // Kept to 32 bits, as the attribute fields are.
    return native::readInteger(text, v) ? static_cast<int>(static_cast<std::uint32_t>(v)) : 0;
}

unsigned long cTrelvic::xmlGetLong(const wxString& text)
{
    std::int64_t v = 0;
    return native::readInteger(text, v) ? static_cast<unsigned long>(v) : 0;
}

CMYK_color cTrelvic::xmlGetColor(const wxString& text)
{
    CMYK_color c;
    return native::readColor(text, c) ? c : CMYK_color();
}

tvRange cTrelvic::xmlGetRange(const wxString& text)
{
    tvRange r;
    return native::readRange(text, r) ? r : tvRange();
}

tvPoint cTrelvic::xmlGetPoint(const wxString& text)
{
    tvPoint p;
    return native::readPoint(text, p) ? p : tvPoint();
}

// --- Writing ----------------------------------------------------------------------

bool cTrelvic::writeDocument(const wxString& path, wxString* why)
{
    return writeDocument(path, getDriverPlugins(), why);
}

bool cTrelvic::writeDocument(const wxString& path, const driverPluginBaseList& plugins, wxString* why)
{
    // Written as a stream to a temporary file beside the target and renamed
    // into place: nothing of the file is held in memory but a buffer.
    const wxString driver = pluginName(*this, plugins);
    cAtomicFileStream out(path);
    bool written = false;
    if (out.IsOk()) {
        XmlStreamWriter xml(out);
        writeNative(xml, driver, plugins);
        written = xml.finish() && out.IsOk() && out.commit();
    }
    if (!written) {
        const wxString reason = out.getError().empty() ? wxString(wxS("the file could not be written")) : out.getError();
        out.discard();
        wxLogError("The design was not saved to %s: %s.", path, reason);
        if (why)
            *why = reason;
        return false;
    }
    return true;
}

void cTrelvic::writeNative(XmlStreamWriter& out, const wxString& driver, const driverPluginBaseList& plugins)
{
    out.declaration();
    out.start("Trelvic");
    out.attribute("Version", "1.0");

    out.start("Image");
    out.attribute("range", native::formatRange(imageRange));
    out.attribute("frange", native::formatRange(frameRange));
    out.attribute("ofrange", native::formatRange(importFrameRange));
    out.attribute("rendermethod", native::formatInteger(renderMethod));
    // The scale as it stands unturned, where every open starts before it
    // turns the design to its layer's rotation; "rotation" says so (a
    // reader that does not know it takes the scale as unturned too).
    tvPoint scale = imageScale;
    if (isQuarterTurn(rotation))
        std::swap(scale.x, scale.y);
    out.start("Scale");
    out.attribute("x", native::formatDouble(scale.x));
    out.attribute("y", native::formatDouble(scale.y));
    out.attribute("rotation", native::formatDouble(0.0));
    out.end();
    // The configured cutter's plug-in keeps its attribute set of each image
    // path inside the path's element, after its nodes.
    out.start("Paths");
    std::vector<const wxXmlNode*> sets;
    for (const cPath& p : imagePaths) {
        std::vector<std::unique_ptr<wxXmlNode, FreeXmlNodes>> owned;
        if (!driver.empty()) {
            for (auto* node = plugins.GetFirst(); node; node = node->GetNext()) {
                driverPluginBase* plugin = node->GetData();
                if (!plugin || plugin->getName() != driver || !plugin->hasAttributesPanel())
                    continue;
                if (wxXmlNode* set = plugin->exportAttributesAsXML(static_cast<unsigned long>(p.getID()))) {
                    set->AddAttribute(wxS("driver"), driver);
                    owned.emplace_back(set);
                }
            }
        }
        sets.clear();
        for (const auto& set : owned)
            sets.push_back(set.get());
        p.writeXML(out, sets);
    }
    out.end(); // Paths
    out.end(); // Image

    out.start("Colors");
    for (const _color& c : colorList) {
        out.start("Color");
        out.attribute("id", native::formatMask(c.getID()));
        out.attribute("active", native::formatInteger(c.isActive() ? 1 : 0));
        out.attribute("contour", native::formatInteger(c.isContour() ? 1 : 0));
        out.attribute("cmyk", native::formatColor(c.getCMYK()));
        out.end();
    }
    out.end();

    auto writeRun = [&out](const char* name, const tvList<cPath>* list) {
        out.start(name);
        if (list)
            for (const cPath& p : *list)
                p.writeXML(out);
        out.end();
    };
    writeRun("Regmarks", selection ? &selection->getRegmarks() : nullptr);

    // The states that later layers take (mirror, marks on every layer) are
    // attributes: the reader finds the elements by position.
    out.start("Layers");
    out.attribute("mirrorall", native::formatInteger(mirrorAllLayers ? 1 : 0));
    out.attribute("regmarkall", native::formatMask(regmarkAllLayers));
    for (const _layer& l : layers) {
        out.start("Layer");
        out.attribute("id", native::formatMask(l.getID()));
        out.attribute("regmark", native::formatMask(l.getRegmark()));
        out.attribute("rotation", native::formatDouble(l.getRotation()));
        out.attribute("mirror", native::formatInteger(l.getMirror() ? 1 : 0));
        out.attribute("fitarea", native::formatInteger(l.getFitArea() ? 1 : 0));
        const cWeedlines* weed = l.getWeedlines();
        writeRun("Weedinglines", weed ? &weed->getPaths() : nullptr);

        cTiles* set = l.getTiles();
        out.start("Tiles");
        if (set) {
            out.attribute("max", native::formatPoint(set->getMaxPoint(0)));
            const tvRange* ranges = set->getTileRanges();
            const std::int64_t* states = set->getTileStates();
            const long count =
                (ranges && states) ? std::clamp(set->getTileCount(), 0L, long{cTiles::kCapacity - 1}) : 0;
            for (long i = 0; i < count; ++i) {
                out.start("Tile");
                out.attribute("id", native::formatInteger(i));
                out.attribute("status", native::formatInteger(states[i]));
                out.attribute("range", native::formatRange(ranges[i]));
                out.end();
            }
        }
        out.end();
        out.start("FreeTiles");
        if (set) {
            for (const tvRange& r : set->getFreeTiles()) {
                out.start("Tile");
                out.attribute("range", native::formatRange(r));
                out.end();
            }
        }
        out.end();
        out.end(); // Layer
    }
    out.end(); // Layers

    out.start("Job-information");
    for (const JobField& f : kJobFields)
        out.textAttribute(wxString(f.name).utf8_string(), jobInfo.*(f.field));
    out.end();
    out.end(); // Trelvic
}

// --- Reading ----------------------------------------------------------------------

bool cTrelvic::readDocument(const wxString& path)
{
    return readDocument(path, getDriverPlugins());
}

bool cTrelvic::readDocument(const wxString& path, const driverPluginBaseList& plugins)
{
    wxULongLong size;
    {
        wxLogNull quiet; // the failure reaches the user once, with a text
        size = wxFileName::GetSize(path);
    }
    if (size == wxInvalidSize) {
        tellOpenFailed(path);
        return false;
    }
    if (size.GetValue() > nativeLimits.fileBytes) {
        showMessage(_TR(TEXT_NATIVE_DAMAGED) + wxS("\n") + path + wxS("\n\n")
                    + wxString::Format("The file is larger than %llu bytes.",
                                       static_cast<unsigned long long>(nativeLimits.fileBytes)));
        return false;
    }
    std::unique_ptr<wxFFileInputStream> stream;
    {
        wxLogNull quiet;
        stream = std::make_unique<wxFFileInputStream>(path);
    }
    wxFFileInputStream& in = *stream;
    if (!in.IsOk()) {
        tellOpenFailed(path);
        return false;
    }
    return readDocument(in, path, plugins);
}

bool cTrelvic::readDocument(wxInputStream& in, const wxString& name, const driverPluginBaseList& plugins)
{
    auto damaged = [&](const wxString& why) {
        wxLogWarning("%s was not opened: %s", name, why);
        showMessage(_TR(TEXT_NATIVE_DAMAGED) + wxS("\n") + name + wxS("\n\n") + why);
        return false;
    };

    // The whole file is streamed once, into values of its own, while it is
    // checked. The plug-ins read their attribute sets from the path
    // elements only after the document was cleared (which empties their
    // sets); they look for "DriverAttributes" alone, so the nodes are not
    // kept for them.
    StagedDocument staged;
    NativeCheck check(nativeLimits, staged, !pluginName(*this, plugins).empty());
    XmlStreamReader parser;
    if (!parser.read(in, check))
        return damaged(parser.error());
    if (!check.isNative()) {
        showMessage(_TR(TEXT_NOT_NATIVE_FILE) + wxS("\n") + name);
        return false;
    }
    if (!check.finish())
        return damaged(check.problem());
    if (check.imagePaths() == 0) {
        showMessage(_TR(TEXT_NO_IMAGE_DATA) + wxS("\n") + name);
        return false;
    }

    // From here on the file is known to read; the open design goes.
    clearDocument();
    imageRange = staged.range;
    frameRange = staged.frameRange;
    importFrameRange = staged.importFrameRange;
    renderMethod = staged.renderMethod;
    // The design opens unturned (finishImport), so the scale is taken as it
    // stands at rotation 0.
    imageScale = staged.scale;
    const double scaleRotation = staged.scaleRotation
                                     ? *staged.scaleRotation
                                     : frameRotation(staged.frameRange, staged.importFrameRange);
    if (isQuarterTurn(scaleRotation))
        std::swap(imageScale.x, imageScale.y);

    // Each run that starts with a "Path" element numbers its paths from 1;
    // the counter stands one past the last such run. Clearing the document
    // forgot the cutter's driver names; they are looked up again.
    const wxString driver = pluginName(*this, plugins);
    const wxString parameter = getSpecial();
    auto takeRun = [&](StagedRun& run, tvList<cPath>& into) {
        if (!run.read)
            return;
        if (!driver.empty()) {
            auto element = run.elements.begin();
            for (const cPath& p : run.paths)
                giveAttributeSet(plugins, driver, parameter, (*element++)->GetChildren(), p.getID());
        }
        cPath::resetCounter();
        for (std::size_t i = 0; i < run.paths.size(); ++i)
            cPath::increaseCounter();
        into.splice(into.end(), run.paths);
    };
    takeRun(staged.imagePaths, imagePaths);

    colorList.assign(staged.colors.begin(), staged.colors.end());

    // Sketch mode has no mark list: the marks of the file are passed over.
    if (selection)
        takeRun(staged.marks, selection->getRegmarks());

    mirrorAllLayers = staged.mirrorAll;
    regmarkAllLayers = staged.regmarkAll;
    for (StagedLayer& l : staged.layers) {
        layers.emplace_back();
        _layer& layer = layers.back();
        layer.init(l.id, &layerHost);
        layer.setRegmark(l.regmark);
        layer.setRotation(l.rotation);
        layer.setMirror(l.mirror);
        layer.setFitArea(l.fitArea);
        for (StagedRun& run : l.weedRuns)
            takeRun(run, layer.getWeedlines()->getPaths());

        // The tile count is what the "Tiles" elements hold (0 when there
        // are none); a layer without any child keeps its fresh tile set. A
        // grid beyond the tile set's capacity is not kept in part (that
        // would leave part of the design uncut): the layer keeps its fresh
        // tile set, which is laid out anew when the layer is used.
        if (!l.hasChildren)
            continue;
        cTiles* tiles = layer.getTiles();
        tvRange* ranges = tiles->getTileRanges();
        std::int64_t* states = tiles->getTileStates();
        const bool keepTiles = l.storedTiles < cTiles::kCapacity && ranges && states;
        if (keepTiles) {
            if (l.hasMax)
                tiles->setMaxPoint(l.maxPoint);
            long n = 0;
            for (const auto& [state, range] : l.tiles) {
                states[n] = state;
                ranges[n] = range;
                ++n;
            }
            tiles->setTileCount(n);
        }
        for (const tvRange& r : l.freeTiles)
            tiles->getFreeTiles().push_back(r);
    }

    if (staged.hasJob)
        jobInfo = staged.job;

    finishImport(!staged.rangeZero, true);
    if (frameAlive())
        frameLink->refreshSizeFields();
    if (check.tilesDropped)
        showMessage(_TR(TEXT_TILES_DROPPED) + wxS("\n") + name);
    if (check.duplicateLayer)
        showMessage(_TR(TEXT_DUPLICATE_LAYER) + wxS("\n") + name);
    return true;
}

void cTrelvic::importPathsFromXML(wxXmlNode* first, tvList<cPath>& paths)
{
    if (!isElementNamed(first, kPath))
        return;
    cPath::resetCounter();
    const driverPluginBaseList& plugins = getDriverPlugins();
    const wxString driver = pluginName(*this, plugins);
    const wxString parameter = getSpecial();
    for (wxXmlNode* e = first; e; e = e->GetNext()) {
        paths.emplace_back();
        cPath& p = paths.back(); // a cleared path: its id is the counter's value
        p.setStatus(xmlGetLong(attr(e, wxS("status"))));
        p.setFill(xmlGetColor(attr(e, wxS("fill"))));
        p.setStroke(xmlGetColor(attr(e, wxS("stroke"))));
        p.setRange(xmlGetRange(attr(e, wxS("range"))));
        std::int64_t glevel = 0, clevel = 0; // a level that does not read is 0
        native::readLevel(attr(e, wxS("glevel")), glevel);
        native::readLevel(attr(e, wxS("clevel")), clevel);
        p.setGroupLevel(glevel);
        p.setCombineLevel(clevel);
        p.getDashedDownLength() = xmlGetDouble(attr(e, wxS("dashdown")));
        p.getDashedUpLength() = xmlGetDouble(attr(e, wxS("dashup")));

        if (e->HasAttribute(wxS("attrib_numlaps"))) {
            pathAttribute& a = p.getAttributes();
            a.setForce(xmlGetInt(attr(e, wxS("attrib_force"))));
            a.setSpeed(xmlGetInt(attr(e, wxS("attrib_speed"))));
            a.setNumLaps(xmlGetInt(attr(e, wxS("attrib_numlaps"))));
            a.setPen(xmlGetInt(attr(e, wxS("attrib_pen"))));
            a.setPause(xmlGetInt(attr(e, wxS("attrib_pause"))));
            a.setUpSpeed(xmlGetInt(attr(e, wxS("attrib_upspeed"))));
            a.setUseEngraving(xmlGetInt(attr(e, wxS("attrib_engraving"))));
            a.setEngravingAfterDownTime(xmlGetInt(attr(e, wxS("attrib_engravingafterdown"))));
            a.setEngravingBeforeUpTime(xmlGetInt(attr(e, wxS("attrib_engravingbeforeup"))));
            a.setToolPreset(attr(e, wxS("attrib_toolpreset"), wxS("0")));
            a.setPounceUp(xmlGetDouble(attr(e, wxS("attrib_pounceup"))));
            a.setPounceDown(xmlGetDouble(attr(e, wxS("attrib_pouncedown"))));
        }

        if (!driver.empty())
            giveAttributeSet(plugins, driver, parameter, e->GetChildren(), p.getID());

        if (wxXmlNode* nodes = e->GetChildren()) {
            for (wxXmlNode* n = nodes->GetChildren(); n; n = n->GetNext())
                p.addNode(static_cast<std::int64_t>(xmlGetLong(attr(n, wxS("status")))),
                          xmlGetPoint(attr(n, wxS("point"))), xmlGetPoint(attr(n, wxS("bez1"))),
                          xmlGetPoint(attr(n, wxS("bez2"))));
        }
        p.calculateRange();
        cPath::increaseCounter();
    }
}

} // namespace trv
