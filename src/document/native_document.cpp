// The native document ".tvpro2": one XML file whose root "Trelvic" holds, in
// this order, "Image" (with "Scale" and "Paths"), "Colors", "Regmarks",
// "Layers" and "Job-information". The reader finds most elements by their
// position, as the files in use were written; it checks the whole file
// before it clears the open design, so a damaged file changes nothing.

#include "document/trelvic.h"

#include "device/driver_plugin_base_list.h"
#include "document/selection.h"
#include "model/native_format.h"
#include "model/tiles.h"
#include "model/weedlines.h"
#include "model/xml.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <memory>
#include <set>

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

// --- Checks before anything is changed -------------------------------------------

// Walks the file as the reader will and finds what would make it read
// wrongly: texts where numbers belong, numbers that are not finite, masks
// beyond 256 bits, scales that cannot be inverted, missing leading elements,
// counts beyond the bounds. What can be repaired safely (too many tiles in
// a layer, a layer id given twice) is noted instead.
class NativeCheck {
public:
    explicit NativeCheck(const cTrelvic::NativeLimits& limits) : m_limits(limits) {}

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
        if (!range(image, wxS("range")) || !range(image, wxS("frange")) || !range(image, wxS("ofrange"))
            || !integer(image, wxS("rendermethod")))
            return false;

        wxXmlNode* scale = image->GetChildren();
        for (const wxString name : {wxS("x"), wxS("y")}) {
            double v = 1.0;
            if (!number(scale, name, &v))
                return false;
            if (!(v > 0.0))
                return fail(scale, wxString::Format("the scale %s must be above 0", name));
        }
        wxXmlNode* paths = scale->GetNext();
        if (hasChildren(paths) && !pathRun(paths->GetChildren()))
            return false;
        imagePaths = m_paths;

        if (hasChildren(colors)) {
            for (wxXmlNode* c = colors->GetChildren(); c; c = c->GetNext()) {
                if (!mask(c, wxS("id")) || !integer(c, wxS("active")) || !integer(c, wxS("contour"))
                    || !color(c, wxS("cmyk")))
                    return false;
            }
        }
        if (hasChildren(marks) && !pathRun(marks->GetChildren()))
            return false;

        if (!integer(layers, wxS("mirrorall")) || !mask(layers, wxS("regmarkall")))
            return false;
        if (hasChildren(layers)) {
            std::set<UInt256> ids;
            for (wxXmlNode* l = layers->GetChildren(); l; l = l->GetNext())
                if (!layer(l, ids))
                    return false;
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
    // does not read; a missing attribute takes its default.
    bool number(const wxXmlNode* n, const wxString& name, double* out = nullptr)
    {
        wxString text;
        if (!n->GetAttribute(name, &text))
            return true;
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
        std::int64_t v = 0;
        if (!native::readInteger(text, v))
            return unreadable(n, name, "a whole number");
        if (out)
            *out = v;
        return true;
    }
    // Attributes of a compound value: read whole or not at all.
    template <typename T>
    bool compound(const wxXmlNode* n, const wxString& name, bool (*read)(const wxString&, T&), const char* kind)
    {
        wxString text;
        T value{};
        if (n->GetAttribute(name, &text) && !read(text, value))
            return unreadable(n, name, kind);
        return true;
    }
    bool range(const wxXmlNode* n, const wxString& name)
    {
        return compound<tvRange>(n, name, native::readRange, "a range of four finite numbers");
    }
    bool point(const wxXmlNode* n, const wxString& name)
    {
        return compound<tvPoint>(n, name, native::readPoint, "a point of two finite numbers");
    }
    bool color(const wxXmlNode* n, const wxString& name)
    {
        return compound<CMYK_color>(n, name, native::readColor, "a colour of five whole numbers");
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

    bool countNodes(const wxXmlNode* where, std::uint64_t n)
    {
        m_nodes += n;
        if (m_nodes > m_limits.nodes)
            return fail(where, wxString::Format("the file holds more than %llu nodes and tiles",
                                                static_cast<unsigned long long>(m_limits.nodes)));
        return true;
    }

    // A run of paths as importPathsFromXML reads it: nothing unless the
    // first node is a "Path" element, then every sibling.
    bool pathRun(wxXmlNode* first)
    {
        m_paths = 0;
        if (!isElementNamed(first, kPath))
            return true;
        for (wxXmlNode* p = first; p; p = p->GetNext()) {
            if (++m_paths, ++m_allPaths > m_limits.paths)
                return fail(p, wxString::Format("the file holds more than %llu paths",
                                                static_cast<unsigned long long>(m_limits.paths)));
            std::int64_t laps = 0;
            if (!integer(p, wxS("status")) || !color(p, wxS("fill")) || !color(p, wxS("stroke"))
                || !range(p, wxS("range")) || !number(p, wxS("glevel")) || !number(p, wxS("clevel"))
                || !integer(p, wxS("attrib_numlaps"), &laps))
                return false;
            if (static_cast<int>(laps) != 0) {
                for (const wxString name : {wxS("attrib_force"), wxS("attrib_speed"), wxS("attrib_pen"),
                                            wxS("attrib_pause")})
                    if (!integer(p, name))
                        return false;
                if (!number(p, wxS("attrib_pounceup")) || !number(p, wxS("attrib_pouncedown")))
                    return false;
            }
            wxXmlNode* nodes = p->GetChildren();
            if (!hasChildren(nodes))
                continue;
            for (wxXmlNode* n = nodes->GetChildren(); n; n = n->GetNext()) {
                if (!countNodes(n, 1) || !integer(n, wxS("status")) || !point(n, wxS("point"))
                    || !point(n, wxS("bez1")) || !point(n, wxS("bez2")))
                    return false;
            }
        }
        return true;
    }

    bool layer(wxXmlNode* l, std::set<UInt256>& ids)
    {
        UInt256 id = 0;
        if (!mask(l, wxS("id"), &id) || !mask(l, wxS("regmark")) || !number(l, wxS("rotation"))
            || !integer(l, wxS("mirror")) || !integer(l, wxS("fitarea")))
            return false;
        if (!ids.insert(id).second)
            duplicateLayer = true;
        std::uint64_t tiles = 0;
        for (wxXmlNode* c = l->GetChildren(); c; c = c->GetNext()) {
            if (!hasChildren(c))
                continue;
            if (isElementNamed(c, kWeedlines)) {
                if (!pathRun(c->GetChildren()))
                    return false;
            } else if (isElementNamed(c, kTiles)) {
                if (!point(c, wxS("max")))
                    return false;
                for (wxXmlNode* t = c->GetChildren(); t; t = t->GetNext()) {
                    ++tiles;
                    if (!countNodes(t, 1) || !integer(t, wxS("status")) || !range(t, wxS("range")))
                        return false;
                }
            } else if (isElementNamed(c, kFreeTiles)) {
                for (wxXmlNode* t = c->GetChildren(); t; t = t->GetNext())
                    if (!countNodes(t, 1) || !range(t, wxS("range")))
                        return false;
            }
        }
        if (tiles > static_cast<std::uint64_t>(cTiles::kCapacity - 1))
            tilesDropped = true;
        return true;
    }

    cTrelvic::NativeLimits m_limits;
    wxString m_problem;
    std::uint64_t m_paths = 0;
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
    // (formatting a large design into memory first costs far more).
    wxXmlDocument& doc = *store.getXMLDocument();
    doc.SetFileEncoding(wxS("UTF-8"));
    bool written = false;
    {
        wxLogNull quiet; // the reason is logged once, below
        wxTempFileOutputStream out(path);
        written = out.IsOk() && doc.Save(out, 2) && out.IsOk() && out.Commit();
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

    xml store;
    if (!store.open(&in))
        return damaged(store.getLastError());
    wxXmlNode* root = store.getXMLDocument()->GetRoot();
    if (!root || root->GetName() != kRoot) {
        showMessage(_TR(TEXT_NOT_NATIVE_FILE) + wxS("\n") + name);
        return false;
    }
    NativeCheck check(nativeLimits);
    if (!check.check(root))
        return damaged(check.problem());
    if (check.imagePaths == 0) {
        showMessage(_TR(TEXT_NO_IMAGE_DATA) + wxS("\n") + name);
        return false;
    }

    // From here on the file is known to read; the open design goes.
    wxXmlNode* image = root->GetChildren();
    wxXmlNode* colors = image->GetNext();
    wxXmlNode* marks = colors->GetNext();
    wxXmlNode* layersElement = marks->GetNext();
    wxXmlNode* job = layersElement->GetNext();

    clearDocument();
    imageRange = xmlGetRange(attr(image, wxS("range"), wxS("0;0;0;0")));
    frameRange = xmlGetRange(attr(image, wxS("frange"), wxS("0;0;0;0")));
    importFrameRange = xmlGetRange(attr(image, wxS("ofrange"), wxS("0;0;0;0")));
    const bool rangeZero =
        imageRange.min.x == 0.0 && imageRange.max.x == 0.0 && imageRange.min.y == 0.0 && imageRange.max.y == 0.0;
    renderMethod = static_cast<int>(xmlGetLong(attr(image, wxS("rendermethod"))));

    wxXmlNode* scale = image->GetChildren();
    imageScale = tvPoint(xmlGetDouble(attr(scale, wxS("x"), wxS("1"))), xmlGetDouble(attr(scale, wxS("y"), wxS("1"))));
    if (wxXmlNode* paths = scale->GetNext(); hasChildren(paths))
        importPathsFromXML(paths->GetChildren(), imagePaths, &plugins);

    for (wxXmlNode* c = colors->GetChildren(); c; c = c->GetNext()) {
        _color colour;
        colour.clear();
        UInt256 id = 0;
        native::readMask(attr(c, wxS("id")), id);
        colour.setID(id);
        colour.setActive(xmlGetLong(attr(c, wxS("active"))) != 0);
        colour.setContour(xmlGetLong(attr(c, wxS("contour"))) != 0);
        colour.setCMYK(xmlGetColor(attr(c, wxS("cmyk"))));
        colorList.push_back(colour);
    }

    // Sketch mode has no mark list: the marks of the file are passed over.
    if (selection && hasChildren(marks))
        importPathsFromXML(marks->GetChildren(), selection->getRegmarks(), &plugins);

    mirrorAllLayers = xmlGetLong(attr(layersElement, wxS("mirrorall"))) != 0;
    native::readMask(attr(layersElement, wxS("regmarkall")), regmarkAllLayers);
    for (wxXmlNode* l = layersElement->GetChildren(); l; l = l->GetNext()) {
        UInt256 id = 0;
        native::readMask(attr(l, wxS("id")), id);
        // One layer per id: the first element of an id counts.
        if (std::any_of(layers.begin(), layers.end(), [&](const _layer& x) { return x.getID() == id; }))
            continue;
        layers.emplace_back();
        _layer& layer = layers.back();
        layer.init(id, &layerHost);
        UInt256 regmark = 0;
        native::readMask(attr(l, wxS("regmark")), regmark);
        layer.setRegmark(regmark);
        layer.setRotation(xmlGetDouble(attr(l, wxS("rotation"))));
        layer.setMirror(xmlGetLong(attr(l, wxS("mirror"))) != 0);
        layer.setFitArea(xmlGetLong(attr(l, wxS("fitarea"))) != 0);

        for (wxXmlNode* c = l->GetChildren(); c; c = c->GetNext())
            if (isElementNamed(c, kWeedlines) && hasChildren(c))
                importPathsFromXML(c->GetChildren(), layer.getWeedlines()->getPaths(), &plugins);

        // The tile count is what the "Tiles" elements hold (0 when there
        // are none); a layer without any child keeps its fresh tile set. A
        // grid beyond the tile set's capacity is not kept in part (that
        // would leave part of the design uncut): the layer keeps its fresh
        // tile set, which is laid out anew when the layer is used.
        if (!hasChildren(l))
            continue;
        long stored = 0;
        for (wxXmlNode* c = l->GetChildren(); c; c = c->GetNext())
            if (isElementNamed(c, kTiles))
                for (wxXmlNode* t = c->GetChildren(); t; t = t->GetNext())
                    ++stored;
        cTiles* tiles = layer.getTiles();
        tvRange* ranges = tiles->getTileRanges();
        std::int64_t* states = tiles->getTileStates();
        const bool keepTiles = stored < cTiles::kCapacity && ranges && states;
        long n = 0;
        for (wxXmlNode* c = l->GetChildren(); c; c = c->GetNext()) {
            if (!hasChildren(c))
                continue;
            if (isElementNamed(c, kTiles) && keepTiles) {
                tiles->setMaxPoint(xmlGetPoint(attr(c, wxS("max"), wxS("0;0"))));
                for (wxXmlNode* t = c->GetChildren(); t; t = t->GetNext(), ++n) {
                    states[n] = static_cast<std::int64_t>(xmlGetLong(attr(t, wxS("status"))));
                    ranges[n] = xmlGetRange(attr(t, wxS("range"), wxS("0;0;0;0")));
                }
            } else if (isElementNamed(c, kFreeTiles)) {
                for (wxXmlNode* t = c->GetChildren(); t; t = t->GetNext())
                    tiles->getFreeTiles().push_back(xmlGetRange(attr(t, wxS("range"), wxS("0;0;0;0"))));
            }
        }
        if (keepTiles)
            tiles->setTileCount(n);
    }

    if (isElementNamed(job, kJobInfo))
        for (const JobField& f : kJobFields)
            jobInfo.*(f.field) = attr(job, wxString(f.name));

    finishImport(!rangeZero);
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
