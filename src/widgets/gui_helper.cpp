#include "widgets/gui_helper.h"

#include "document/metrics_type.h"
#include "model/xml.h"
#include "widgets/number_text.h"
#include "widgets/window_values.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/xml/xml.h>

#if defined(TRV_GUIHELPER_FOR_PLUGIN)
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#endif

#include <unordered_map>

namespace trv {

namespace {

#if defined(TRV_GUIHELPER_FOR_SPOOLER)
constexpr ControlOwner kOwner = ControlOwner::SpoolerHelper;
#elif defined(TRV_GUIHELPER_FOR_PLUGIN)
constexpr ControlOwner kOwner = ControlOwner::PluginHelper;
#else
constexpr ControlOwner kOwner = ControlOwner::Helper;
#endif

const wxString kEnglish = wxS("English");

// The resource folder's and the data folder's files; the spooler's folders
// end with a separator, the others' do not.
wxString fileIn(const wxString& folder, const wxString& name)
{
    return wxFileName(folder, name).GetFullPath();
}

// The children of "Translation" from the first one (the store's cursor) on:
// entries 0..N with the first of equal numbers counting; N + 1 is the first
// number from 1 on that is missing; entry 0 is empty when none carries 0.
// One pass, so that a helper in every panel costs little.
void readEntries(wxXmlNode* first, std::vector<wxString>& out)
{
    std::unordered_map<long, const wxXmlNode*> byId;
    for (const wxXmlNode* n = first; n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        wxString idText;
        if (!n->GetAttribute(wxS("id"), &idText))
            continue;
        // The id is read as the store reads it: the leading whole number.
        const auto id = readLeadingInteger(idText);
        if (id && *id >= 0)
            byId.emplace(*id, n); // keeps the first of equal numbers
    }
    auto text = [](const wxXmlNode* n) {
        wxString t = n->GetNodeContent();
        t.Replace(wxS("\\n"), wxS("\n"));
        t.Replace(wxS("\\t"), wxS(" "));
        return t;
    };
    out.assign(1, wxString());
    if (auto zero = byId.find(0); zero != byId.end())
        out[0] = text(zero->second);
    for (long id = 1;; ++id) {
        const auto it = byId.find(id);
        if (it == byId.end())
            break;
        out.push_back(text(it->second));
    }
}

} // namespace

cGuiHelper::cGuiHelper()
{
#if defined(TRV_GUIHELPER_FOR_SPOOLER)
    // The spooler has no unit or language settings of its own.
    language = kEnglish;
#else
    const wxString configPath = fileIn(xml::getUserDir(), wxS("config.xml"));
    // A missing or broken file leaves millimetres and English; the program's
    // own start-up deals with a broken file. A missing one is no error here.
    if (wxFileName::FileExists(configPath)) {
        xml config;
        config.open(configPath);
        if (config.traverse(wxS("Config"))) {
            config.get(wxS("MetricsType"), &metricsType);
            config.get(wxS("Language"), language);
        }
        config.close();
    }
#endif
    loadTranslations();
    decimals = metricsDecimals(metricsType);
}

void cGuiHelper::loadTranslations()
{
    xml package;
    package.openArchive(fileIn(xml::getResDir(), wxS("res.pkg")), wxS("*.xml"));
    wxInputStream* in = nullptr;
    // The language comes from config.xml and becomes part of an entry name
    // in res.pkg: a name that could lead elsewhere is no language.
    if (xml::isLanguageName(language))
        in = package.openArchiveFile(wxS("languages/") + language + wxS(".xml"));
    if (!in) {
        language = kEnglish;
        in = package.openArchiveFile(wxS("languages/English.xml"));
    }

    translations.assign(1, wxString());
    xml file;
    if (in && file.open(in) && file.traverse(wxS("Language")) && file.traverse(wxS("Translation")))
        readEntries(file.getCurrentNode(), translations);
    file.close();
    package.closeArchiveFile();
    package.closeArchive();
}

double cGuiHelper::convertToUnit(double mm) const
{
    return mm / metricsFactor(metricsType);
}

double cGuiHelper::convertFromUnit(double value) const
{
    return value * metricsFactor(metricsType);
}

wxString cGuiHelper::getUnitString() const
{
    switch (normalizeMetricsType(metricsType)) {
    case METRICS_CENTIMETRE: return wxS("cm");
    case METRICS_INCH: return wxS("inch");
    default: return wxS("mm");
    }
}

wxAny cGuiHelper::get(long id, int type, bool convert) const
{
    ControlRules rules;
    rules.owner = kOwner;
    rules.metricsType = metricsType;
    rules.decimals = decimals;
    rules.unitSuffix = getUnitString();
    return getControlValue(id, type, convert, rules);
}

void cGuiHelper::set(long id, const wxAny& value, int type, bool convert) const
{
    ControlRules rules;
    rules.owner = kOwner;
    rules.metricsType = metricsType;
    rules.decimals = decimals;
    rules.unitSuffix = getUnitString();
    rules.translate = [this](long number) { return _TR(number); };
    setControlValue(id, value, type, convert, rules);
}

wxString cGuiHelper::_TR(long id) const
{
    // Compared unsigned: every negative number is past the end too.
    if (static_cast<unsigned long>(id) >= translations.size())
        return wxS("-");
    return translations[static_cast<size_t>(id)];
}

void cGuiHelper::enable(long id, bool on) const
{
    enableControl(id, on);
}

void cGuiHelper::show(long id, bool on) const
{
    showControl(id, on);
}

#if !defined(TRV_GUIHELPER_FOR_SPOOLER)
bool cGuiHelper::isEnabled(long id) const
{
    return isControlEnabled(id);
}
#endif

void cGuiHelper::MessageBox(int id) const
{
    wxMessageBox(_TR(id), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

#if defined(TRV_GUIHELPER_FOR_PLUGIN)
wxBitmap cGuiHelper::getBitmapResource(const wxString& folder, const wxString& name) const
{
    wxString entry = wxS("gfx/");
    if (!folder.empty())
        entry += folder + wxS("/");
    entry += name;
    xml package;
    package.openArchive(fileIn(xml::getResDir(), wxS("res.pkg")), wxS("*.png"));
    wxBitmap bitmap;
    if (wxInputStream* in = package.openArchiveFile(entry)) {
        wxLogNull quiet; // not a PNG: the null bitmap says so
        // The host registers the image handlers; a plug-in never adds its
        // own (they would outlive the plug-in's code).
        wxImage image(*in, wxBITMAP_TYPE_PNG);
        if (image.IsOk())
            bitmap = wxBitmap(image);
    }
    package.closeArchiveFile();
    package.closeArchive();
    return bitmap.IsOk() ? bitmap : wxNullBitmap;
}
#endif

} // namespace trv
