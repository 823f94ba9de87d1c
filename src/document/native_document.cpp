// The native document ".tvpro2": one XML file whose root "Trelvic" holds, in
// this order, "Image" (with "Scale" and "Paths"), "Colors", "Regmarks",
// "Layers" and "Job-information". The reader finds most elements by their
// position, as the files in use were written; it checks the whole file
// before it clears the open design, so a damaged file changes nothing.

#include "document/trelvic.h"

#include "device/driver_plugin_base_list.h"
#include "document/document_frame.h"
#include "document/selection.h"
#include "model/native_format.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "model/xml.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace trv {

namespace {

const wxString kRoot = wxS("Trelvic");
const wxString kPath = wxS("Path");
const wxString kWeedlines = wxS("Weedinglines");
const wxString kTiles = wxS("Tiles");
const wxString kFreeTiles = wxS("FreeTiles");
const wxString kJobInfo = wxS("Job-information");
const wxString kDriverAttributes = wxS("DriverAttributes");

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

bool hasChildren(const wxXmlNode* n)
{
    return n && n->GetChildren();
}

wxXmlNode* nextOf(const wxXmlNode* n)
{
    return n ? n->GetNext() : nullptr;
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

// --- Read once, checked before anything is changed --------------------------------

// A run of paths as importPathsFromXML reads it, kept until the document
// takes it over. read: the run started with a "Path" element (such a run
// renumbers the paths from 1).
struct StagedRun {
    tvList<cPath> paths;
    std::vector<wxXmlNode*> elements; // the path elements, for the plug-ins
    bool read = false;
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
    StagedRun imagePaths;
    std::vector<_color> colors;
    StagedRun marks;
    bool mirrorAll = false;
    UInt256 regmarkAll = 0;
    std::vector<StagedLayer> layers;
    bool hasJob = false;
    cTrelvic::JobInfo job;
};

// Walks the file as the reader takes it, reading every value once, and
// finds what would make it read wrongly: texts where numbers belong,
// numbers that are not finite, masks beyond 256 bits, scales that cannot be
// inverted, missing leading elements, counts beyond the bounds. What can be
// repaired safely (too many tiles in a layer, a layer id given twice) is
// noted instead. With dropNodes the "Node" elements are freed as soon as
// they are read: the file's tree is the largest thing the reader holds.
class NativeCheck {
public:
    NativeCheck(const cTrelvic::NativeLimits& limits, StagedDocument& out, bool dropNodes)
        : m_limits(limits), m_out(out), m_dropNodes(dropNodes)
    {
    }

    bool check(wxXmlNode* root)
    {
        wxXmlNode* image = root->GetChildren();
        wxXmlNode* colors = nextOf(image);
        wxXmlNode* marks = nextOf(colors);
        wxXmlNode* layers = nextOf(marks);
        if (!layers)
            return fail(root, wxS("the file lacks one of the elements Image, Colors, Regmarks and Layers"));
        if (!hasChildren(image))
            return fail(image, wxS("the image holds neither scale nor paths"));
        if (!range(image, wxS("range"), m_out.range) || !range(image, wxS("frange"), m_out.frameRange)
            || !range(image, wxS("ofrange"), m_out.importFrameRange))
            return false;
        const tvRange& r = m_out.range;
        m_out.rangeZero = r.min.x == 0.0 && r.max.x == 0.0 && r.min.y == 0.0 && r.max.y == 0.0;
        std::int64_t render = 0;
        if (!integer(image, wxS("rendermethod"), &render))
            return false;
        m_out.renderMethod = static_cast<int>(static_cast<unsigned long>(render));

        wxXmlNode* scale = image->GetChildren();
        double* scaleOut[2] = {&m_out.scale.x, &m_out.scale.y};
        int axis = 0;
        for (const wxString name : {wxS("x"), wxS("y")}) {
            double v = 1.0;
            if (!number(scale, name, &v))
                return false;
            if (!(v > 0.0))
                return fail(scale, wxString::Format("the scale %s must be above 0", name));
            *scaleOut[axis++] = v;
        }
        wxXmlNode* paths = scale->GetNext();
        if (hasChildren(paths) && !pathRun(paths->GetChildren(), m_out.imagePaths))
            return false;
        imagePaths = m_out.imagePaths.paths.size();

        if (hasChildren(colors)) {
            for (wxXmlNode* c = colors->GetChildren(); c; c = c->GetNext()) {
                _color colour;
                colour.clear();
                UInt256 id = 0;
                std::int64_t active = 0, contour = 0;
                CMYK_color value;
                if (!mask(c, wxS("id"), &id) || !integer(c, wxS("active"), &active)
                    || !integer(c, wxS("contour"), &contour) || !color(c, wxS("cmyk"), value))
                    return false;
                colour.setID(id);
                colour.setActive(static_cast<unsigned long>(active) != 0);
                colour.setContour(static_cast<unsigned long>(contour) != 0);
                colour.setCMYK(value);
                m_out.colors.push_back(colour);
            }
        }
        if (hasChildren(marks) && !pathRun(marks->GetChildren(), m_out.marks))
            return false;

        std::int64_t mirrorAll = 0;
        if (!integer(layers, wxS("mirrorall"), &mirrorAll) || !mask(layers, wxS("regmarkall"), &m_out.regmarkAll))
            return false;
        m_out.mirrorAll = static_cast<unsigned long>(mirrorAll) != 0;
        if (hasChildren(layers)) {
            std::set<UInt256> ids;
            for (wxXmlNode* l = layers->GetChildren(); l; l = l->GetNext()) {
                // One layer per id: the first element of an id counts, the
                // others are checked and passed over.
                StagedLayer staged;
                if (!layer(l, staged))
                    return false;
                if (ids.insert(staged.id).second)
                    m_out.layers.push_back(std::move(staged));
                else
                    duplicateLayer = true;
            }
        }

        wxXmlNode* job = layers->GetNext();
        if (isElementNamed(job, kJobInfo)) {
            m_out.hasJob = true;
            for (const JobField& f : kJobFields)
                m_out.job.*(f.field) = attr(job, wxString(f.name));
        }
        return true;
    }

    const wxString& problem() const { return m_problem; }
    std::uint64_t imagePaths = 0;
    bool tilesDropped = false;
    bool duplicateLayer = false;

private:
    bool fail(const wxXmlNode* where, const wxString& what)
    {
        m_problem = where ? wxString::Format("line %d: %s", where->GetLineNumber(), what) : what;
        return false;
    }

    bool unreadable(const wxXmlNode* n, const wxString& name, const char* kind)
    {
        return fail(n, wxString::Format("the %s \"%s\" of <%s> is not %s", wxS("attribute"), name, n->GetName(),
                                        kind));
    }

    // Each returns false (and notes why) when the attribute is present and
    // does not read; a missing attribute leaves out as it is (the reader's
    // default).
    bool number(const wxXmlNode* n, const wxString& name, double* out = nullptr)
    {
        wxString text;
        if (!n->GetAttribute(name, &text))
            return true;
        return numberText(n, name, text, out);
    }
    bool numberText(const wxXmlNode* n, const wxString& name, const wxString& text, double* out)
    {
        double v = 0.0;
        if (!native::readDouble(text, v))
            return unreadable(n, name, "a finite number");
        if (out)
            *out = v;
        return true;
    }
    bool integer(const wxXmlNode* n, const wxString& name, std::int64_t* out = nullptr)
    {
        wxString text;
        if (!n->GetAttribute(name, &text))
            return true;
        return integerText(n, name, text, out);
    }
    bool integerText(const wxXmlNode* n, const wxString& name, const wxString& text, std::int64_t* out)
    {
        std::int64_t v = 0;
        if (!native::readInteger(text, v))
            return unreadable(n, name, "a whole number");
        if (out)
            *out = v;
        return true;
    }
    // Attributes of a compound value: read whole or not at all.
    template <typename T>
    bool compoundText(const wxXmlNode* n, const wxString& name, const wxString& text, T& out,
                      bool (*read)(const wxString&, T&), const char* kind)
    {
        T value{};
        if (!read(text, value))
            return unreadable(n, name, kind);
        out = value;
        return true;
    }
    bool range(const wxXmlNode* n, const wxString& name, tvRange& out)
    {
        wxString text;
        return !n->GetAttribute(name, &text) || rangeText(n, name, text, out);
    }
    bool rangeText(const wxXmlNode* n, const wxString& name, const wxString& text, tvRange& out)
    {
        return compoundText<tvRange>(n, name, text, out, native::readRange, "a range of four finite numbers");
    }
    bool point(const wxXmlNode* n, const wxString& name, tvPoint& out)
    {
        wxString text;
        return !n->GetAttribute(name, &text) || pointText(n, name, text, out);
    }
    bool pointText(const wxXmlNode* n, const wxString& name, const wxString& text, tvPoint& out)
    {
        return compoundText<tvPoint>(n, name, text, out, native::readPoint, "a point of two finite numbers");
    }
    bool color(const wxXmlNode* n, const wxString& name, CMYK_color& out)
    {
        wxString text;
        return !n->GetAttribute(name, &text)
               || compoundText<CMYK_color>(n, name, text, out, native::readColor, "a colour of five whole numbers");
    }
    bool mask(const wxXmlNode* n, const wxString& name, UInt256* out = nullptr)
    {
        wxString text;
        if (!n->GetAttribute(name, &text))
            return true;
        UInt256 v = 0;
        if (!native::readMask(text, v))
            return unreadable(n, name, "a 256-bit number");
        if (out)
            *out = v;
        return true;
    }
    // What the reader takes for a cutting attribute that is not checked
    // (see pathRun): a value that does not read is 0.
    static int lenientInt(const wxXmlNode* n, const wxString& name)
    {
        return cTrelvic::xmlGetInt(n->GetAttribute(name));
    }
    static double lenientDouble(const wxXmlNode* n, const wxString& name)
    {
        return cTrelvic::xmlGetDouble(n->GetAttribute(name));
    }

    bool countNodes(const wxXmlNode* where, std::uint64_t n)
    {
        m_nodes += n;
        if (m_nodes > m_limits.nodes)
            return fail(where, wxString::Format("the file holds more than %llu nodes and tiles",
                                                static_cast<unsigned long long>(m_limits.nodes)));
        return true;
    }

    // One "Node" element (or whatever stands in its place) into the path.
    // Its four attributes are found in one walk of its attribute list.
    bool node(const wxXmlNode* n, cPath& p)
    {
        std::int64_t status = 0;
        tvPoint pt, bez1, bez2;
        for (const wxXmlAttribute* a = n->GetAttributes(); a; a = a->GetNext()) {
            const wxString& name = a->GetName();
            bool ok = true;
            if (name == wxS("status"))
                ok = integerText(n, name, a->GetValue(), &status);
            else if (name == wxS("point"))
                ok = pointText(n, name, a->GetValue(), pt);
            else if (name == wxS("bez1"))
                ok = pointText(n, name, a->GetValue(), bez1);
            else if (name == wxS("bez2"))
                ok = pointText(n, name, a->GetValue(), bez2);
            if (!ok)
                return false;
        }
        p.addNode(status, pt, bez1, bez2);
        return true;
    }

    // A run of paths as importPathsFromXML reads it: nothing unless the
    // first node is a "Path" element, then every sibling.
    bool pathRun(wxXmlNode* first, StagedRun& run)
    {
        if (!isElementNamed(first, kPath))
            return true;
        run.read = true;
        std::uint64_t id = 1;
        for (wxXmlNode* e = first; e; e = e->GetNext()) {
            if (++m_allPaths > m_limits.paths)
                return fail(e, wxString::Format("the file holds more than %llu paths",
                                                static_cast<unsigned long long>(m_limits.paths)));
            run.paths.emplace_back();
            cPath& p = run.paths.back();
            p.getID() = id++;
            run.elements.push_back(e);

            std::int64_t status = 0, laps = 0;
            CMYK_color fill, stroke;
            tvRange r;
            double glevel = 0.0, clevel = 0.0;
            if (!integer(e, wxS("status"), &status) || !color(e, wxS("fill"), fill)
                || !color(e, wxS("stroke"), stroke) || !range(e, wxS("range"), r) || !number(e, wxS("glevel"), &glevel)
                || !number(e, wxS("clevel"), &clevel) || !integer(e, wxS("attrib_numlaps"), &laps))
                return false;
            p.setStatus(static_cast<unsigned long>(status));
            p.setFill(fill);
            p.setStroke(stroke);
            p.setRange(r);
            p.setGroupLevel(static_cast<std::int64_t>(glevel));
            p.setCombineLevel(static_cast<std::int64_t>(clevel));

            if (static_cast<unsigned long>(laps) != 0) {
                // Checked when the lap count reads as a non-zero 32-bit
                // value, as the attribute fields are; otherwise taken as
                // the reader takes them.
                int force = 0, speed = 0, pen = 0, pause = 0;
                double up = 0.0, down = 0.0;
                if (static_cast<int>(laps) != 0) {
                    std::int64_t v[4] = {0, 0, 0, 0};
                    int i = 0;
                    for (const wxString name : {wxS("attrib_force"), wxS("attrib_speed"), wxS("attrib_pen"),
                                                wxS("attrib_pause")})
                        if (!integer(e, name, &v[i++]))
                            return false;
                    force = static_cast<int>(static_cast<std::uint32_t>(v[0]));
                    speed = static_cast<int>(static_cast<std::uint32_t>(v[1]));
                    pen = static_cast<int>(static_cast<std::uint32_t>(v[2]));
                    pause = static_cast<int>(static_cast<std::uint32_t>(v[3]));
                    if (!number(e, wxS("attrib_pounceup"), &up) || !number(e, wxS("attrib_pouncedown"), &down))
                        return false;
                } else {
                    force = lenientInt(e, wxS("attrib_force"));
                    speed = lenientInt(e, wxS("attrib_speed"));
                    pen = lenientInt(e, wxS("attrib_pen"));
                    pause = lenientInt(e, wxS("attrib_pause"));
                    up = lenientDouble(e, wxS("attrib_pounceup"));
                    down = lenientDouble(e, wxS("attrib_pouncedown"));
                }
                pathAttribute& a = p.getAttributes();
                a.setForce(force);
                a.setSpeed(speed);
                a.setNumLaps(static_cast<int>(static_cast<std::uint32_t>(laps)));
                a.setPen(pen);
                a.setPause(pause);
                a.setToolPreset(attr(e, wxS("attrib_toolpreset"), wxS("0")));
                a.setPounceUp(up);
                a.setPounceDown(down);
            }

            wxXmlNode* nodes = e->GetChildren();
            if (hasChildren(nodes)) {
                for (wxXmlNode* n = nodes->GetChildren(); n; n = n->GetNext())
                    if (!countNodes(n, 1) || !node(n, p))
                        return false;
                if (m_dropNodes) {
                    for (wxXmlNode* n = nodes->GetChildren(); n;) {
                        wxXmlNode* next = n->GetNext();
                        delete n; // frees its own children, not its siblings
                        n = next;
                    }
                    nodes->SetChildren(nullptr);
                }
            }
            p.calculateRange();
        }
        return true;
    }

    bool layer(wxXmlNode* l, StagedLayer& out)
    {
        std::int64_t mirror = 0, fitArea = 0;
        if (!mask(l, wxS("id"), &out.id) || !mask(l, wxS("regmark"), &out.regmark)
            || !number(l, wxS("rotation"), &out.rotation) || !integer(l, wxS("mirror"), &mirror)
            || !integer(l, wxS("fitarea"), &fitArea))
            return false;
        out.mirror = static_cast<unsigned long>(mirror) != 0;
        out.fitArea = static_cast<unsigned long>(fitArea) != 0;
        out.hasChildren = hasChildren(l);
        for (wxXmlNode* c = l->GetChildren(); c; c = c->GetNext()) {
            if (!hasChildren(c))
                continue;
            if (isElementNamed(c, kWeedlines)) {
                out.weedRuns.emplace_back();
                if (!pathRun(c->GetChildren(), out.weedRuns.back()))
                    return false;
            } else if (isElementNamed(c, kTiles)) {
                tvPoint max;
                if (!point(c, wxS("max"), max))
                    return false;
                out.hasMax = true;
                out.maxPoint = max;
                for (wxXmlNode* t = c->GetChildren(); t; t = t->GetNext()) {
                    ++out.storedTiles;
                    std::int64_t status = 0;
                    tvRange r;
                    if (!countNodes(t, 1) || !integer(t, wxS("status"), &status) || !range(t, wxS("range"), r))
                        return false;
                    out.tiles.emplace_back(static_cast<std::int64_t>(static_cast<unsigned long>(status)), r);
                }
            } else if (isElementNamed(c, kFreeTiles)) {
                for (wxXmlNode* t = c->GetChildren(); t; t = t->GetNext()) {
                    tvRange r;
                    if (!countNodes(t, 1) || !range(t, wxS("range"), r))
                        return false;
                    out.freeTiles.push_back(r);
                }
            }
        }
        if (out.storedTiles > cTiles::kCapacity - 1)
            tilesDropped = true;
        return true;
    }

    cTrelvic::NativeLimits m_limits;
    StagedDocument& m_out;
    bool m_dropNodes;
    wxString m_problem;
    std::uint64_t m_allPaths = 0;
    std::uint64_t m_nodes = 0;
};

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

bool cTrelvic::writeDocument(const wxString& path)
{
    return writeDocument(path, getDriverPlugins());
}

bool cTrelvic::writeDocument(const wxString& path, const driverPluginBaseList& plugins)
{
    xml store(kRoot);
    wxXmlNode* root = store.getXMLDocument()->GetRoot();
    root->AddAttribute(wxS("Version"), wxS("1.0"));
    native::ChildAppender rootChildren(root);

    auto* image = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Image"));
    rootChildren.append(image);
    image->AddAttribute(wxS("range"), native::formatRange(imageRange));
    image->AddAttribute(wxS("frange"), native::formatRange(frameRange));
    image->AddAttribute(wxS("ofrange"), native::formatRange(importFrameRange));
    image->AddAttribute(wxS("rendermethod"), native::formatInteger(renderMethod));
    auto* scale = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Scale"));
    scale->AddAttribute(wxS("x"), native::formatDouble(imageScale.x));
    scale->AddAttribute(wxS("y"), native::formatDouble(imageScale.y));
    auto* paths = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Paths"));
    native::ChildAppender imageChildren(image);
    imageChildren.append(scale);
    imageChildren.append(paths);

    // The configured cutter's plug-in keeps its attribute set of each image
    // path inside the path's element.
    const wxString driver = pluginName(*this, plugins);
    native::ChildAppender pathOut(paths);
    for (const cPath& p : imagePaths) {
        wxXmlNode* e = p.exportToXML();
        if (!driver.empty()) {
            for (auto* node = plugins.GetFirst(); node; node = node->GetNext()) {
                driverPluginBase* plugin = node->GetData();
                if (!plugin || plugin->getName() != driver || !plugin->hasAttributesPanel())
                    continue;
                if (wxXmlNode* set = plugin->exportAttributesAsXML(static_cast<unsigned long>(p.getID()))) {
                    set->AddAttribute(wxS("driver"), driver);
                    e->AddChild(set); // after "Nodes"
                }
            }
        }
        pathOut.append(e);
    }

    auto* colors = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Colors"));
    rootChildren.append(colors);
    native::ChildAppender colorOut(colors);
    for (const _color& c : colorList) {
        auto* e = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Color"));
        e->AddAttribute(wxS("id"), native::formatMask(c.getID()));
        e->AddAttribute(wxS("active"), native::formatInteger(c.isActive() ? 1 : 0));
        e->AddAttribute(wxS("contour"), native::formatInteger(c.isContour() ? 1 : 0));
        e->AddAttribute(wxS("cmyk"), native::formatColor(c.getCMYK()));
        colorOut.append(e);
    }

    auto exportRun = [](wxXmlNode* container, const tvList<cPath>& list) {
        native::ChildAppender out(container);
        for (const cPath& p : list)
            out.append(p.exportToXML());
    };
    auto* marks = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Regmarks"));
    rootChildren.append(marks);
    if (selection)
        exportRun(marks, selection->getRegmarks());

    // The states that later layers take (mirror, marks on every layer) are
    // attributes: the reader finds the elements by position.
    auto* layersElement = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Layers"));
    rootChildren.append(layersElement);
    layersElement->AddAttribute(wxS("mirrorall"), native::formatInteger(mirrorAllLayers ? 1 : 0));
    layersElement->AddAttribute(wxS("regmarkall"), native::formatMask(regmarkAllLayers));
    native::ChildAppender layerOut(layersElement);
    for (const _layer& l : layers) {
        auto* e = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Layer"));
        e->AddAttribute(wxS("id"), native::formatMask(l.getID()));
        e->AddAttribute(wxS("regmark"), native::formatMask(l.getRegmark()));
        e->AddAttribute(wxS("rotation"), native::formatDouble(l.getRotation()));
        e->AddAttribute(wxS("mirror"), native::formatInteger(l.getMirror() ? 1 : 0));
        e->AddAttribute(wxS("fitarea"), native::formatInteger(l.getFitArea() ? 1 : 0));
        layerOut.append(e);
        native::ChildAppender parts(e);

        auto* weed = new wxXmlNode(wxXML_ELEMENT_NODE, kWeedlines);
        parts.append(weed);
        if (const cWeedlines* w = l.getWeedlines())
            exportRun(weed, w->getPaths());

        auto* tiles = new wxXmlNode(wxXML_ELEMENT_NODE, kTiles);
        parts.append(tiles);
        auto* freeTiles = new wxXmlNode(wxXML_ELEMENT_NODE, kFreeTiles);
        parts.append(freeTiles);
        cTiles* set = l.getTiles();
        if (!set)
            continue;
        tiles->AddAttribute(wxS("max"), native::formatPoint(set->getMaxPoint(0)));
        const tvRange* ranges = set->getTileRanges();
        const std::int64_t* states = set->getTileStates();
        const long count = (ranges && states) ? std::clamp(set->getTileCount(), 0L, long{cTiles::kCapacity - 1}) : 0;
        native::ChildAppender tileOut(tiles);
        for (long i = 0; i < count; ++i) {
            auto* t = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Tile"));
            t->AddAttribute(wxS("id"), native::formatInteger(i));
            t->AddAttribute(wxS("status"), native::formatInteger(states[i]));
            t->AddAttribute(wxS("range"), native::formatRange(ranges[i]));
            tileOut.append(t);
        }
        native::ChildAppender freeOut(freeTiles);
        for (const tvRange& r : set->getFreeTiles()) {
            auto* t = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Tile"));
            t->AddAttribute(wxS("range"), native::formatRange(r));
            freeOut.append(t);
        }
    }

    auto* job = new wxXmlNode(wxXML_ELEMENT_NODE, kJobInfo);
    rootChildren.append(job);
    for (const JobField& f : kJobFields)
        job->AddAttribute(wxString(f.name), jobInfo.*(f.field));

    // Streamed to a temporary file beside the target and renamed into place
    // (formatting a large design into memory first costs far more). The
    // writer hands over a few bytes at a time: a buffer keeps that from
    // becoming a system call each.
    wxXmlDocument& doc = *store.getXMLDocument();
    doc.SetFileEncoding(wxS("UTF-8"));
    bool written = false;
    {
        wxLogNull quiet; // the reason is logged once, below
        wxTempFileOutputStream out(path);
        if (out.IsOk()) {
            wxBufferedOutputStream buffered(out, 64 * 1024);
            written = doc.Save(buffered, 2) && buffered.Close() && buffered.GetLastError() == wxSTREAM_NO_ERROR;
        }
        written = written && out.IsOk() && out.Commit();
        if (!written)
            out.Discard();
    }
    if (!written) {
        wxLogError("The design was not saved to %s: the file could not be written.", path);
        return false;
    }
    return true;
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

    auto store = std::make_unique<xml>();
    if (!store->open(&in))
        return damaged(store->getLastError());
    wxXmlNode* root = store->getXMLDocument()->GetRoot();
    if (!root || root->GetName() != kRoot) {
        showMessage(_TR(TEXT_NOT_NATIVE_FILE) + wxS("\n") + name);
        return false;
    }
    // The whole file is read once, into values of its own, while it is
    // checked. The plug-ins read their attribute sets from the path
    // elements only after the document was cleared (which empties their
    // sets); they look for "DriverAttributes" alone, so the nodes may go.
    StagedDocument staged;
    NativeCheck check(nativeLimits, staged, true);
    if (!check.check(root))
        return damaged(check.problem());
    if (check.imagePaths == 0) {
        showMessage(_TR(TEXT_NO_IMAGE_DATA) + wxS("\n") + name);
        return false;
    }
    if (plugins.empty())
        store.reset(); // nothing reads the tree any more

    // From here on the file is known to read; the open design goes.
    clearDocument();
    imageRange = staged.range;
    frameRange = staged.frameRange;
    importFrameRange = staged.importFrameRange;
    renderMethod = staged.renderMethod;
    imageScale = staged.scale;

    // Each run that starts with a "Path" element numbers its paths from 1;
    // the counter stands one past the last such run.
    const wxString driver = pluginName(*this, plugins);
    const wxString parameter = getSpecial();
    auto takeRun = [&](StagedRun& run, tvList<cPath>& into) {
        if (!run.read)
            return;
        if (!driver.empty()) {
            auto element = run.elements.begin();
            for (const cPath& p : run.paths) {
                for (auto* node = plugins.GetFirst(); node; node = node->GetNext()) {
                    driverPluginBase* plugin = node->GetData();
                    if (!plugin)
                        continue;
                    plugin->setSpecialDriverParameter(parameter);
                    if (plugin->getName() == driver && plugin->hasAttributesPanel())
                        plugin->importAttributesFromXML((*element)->GetChildren(), static_cast<unsigned long>(p.getID()));
                }
                ++element;
            }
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
    store.reset();

    finishImport(!staged.rangeZero);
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
    importPathsFromXML(first, paths, &getDriverPlugins());
}

void cTrelvic::importPathsFromXML(wxXmlNode* first, tvList<cPath>& paths, const driverPluginBaseList* plugins)
{
    if (!isElementNamed(first, kPath))
        return;
    cPath::resetCounter();
    const wxString driver = plugins ? pluginName(*this, *plugins) : wxString();
    const wxString parameter = getSpecial();
    for (wxXmlNode* e = first; e; e = e->GetNext()) {
        paths.emplace_back();
        cPath& p = paths.back(); // a cleared path: its id is the counter's value
        p.setStatus(xmlGetLong(attr(e, wxS("status"))));
        p.setFill(xmlGetColor(attr(e, wxS("fill"))));
        p.setStroke(xmlGetColor(attr(e, wxS("stroke"))));
        p.setRange(xmlGetRange(attr(e, wxS("range"))));
        p.setGroupLevel(static_cast<std::int64_t>(xmlGetDouble(attr(e, wxS("glevel")))));
        p.setCombineLevel(static_cast<std::int64_t>(xmlGetDouble(attr(e, wxS("clevel")))));

        if (xmlGetLong(attr(e, wxS("attrib_numlaps"))) != 0) {
            pathAttribute& a = p.getAttributes();
            a.setForce(xmlGetInt(attr(e, wxS("attrib_force"))));
            a.setSpeed(xmlGetInt(attr(e, wxS("attrib_speed"))));
            a.setNumLaps(xmlGetInt(attr(e, wxS("attrib_numlaps"))));
            a.setPen(xmlGetInt(attr(e, wxS("attrib_pen"))));
            a.setPause(xmlGetInt(attr(e, wxS("attrib_pause"))));
            a.setToolPreset(attr(e, wxS("attrib_toolpreset"), wxS("0")));
            a.setPounceUp(xmlGetDouble(attr(e, wxS("attrib_pounceup"))));
            a.setPounceDown(xmlGetDouble(attr(e, wxS("attrib_pouncedown"))));
        }

        if (!driver.empty()) {
            for (auto* node = plugins->GetFirst(); node; node = node->GetNext()) {
                driverPluginBase* plugin = node->GetData();
                if (!plugin)
                    continue;
                plugin->setSpecialDriverParameter(parameter);
                if (plugin->getName() == driver && plugin->hasAttributesPanel())
                    plugin->importAttributesFromXML(e->GetChildren(), static_cast<unsigned long>(p.getID()));
            }
        }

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
