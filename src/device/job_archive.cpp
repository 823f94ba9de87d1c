#include "device/job_archive.h"

#include "model/atomic_file.h"
#include "model/xml.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>
#include <wx/zipstrm.h>

#include <memory>

namespace trv {

namespace {

constexpr size_t copyChunk = 64 * 1024;

// The job_information attributes in the order they are written.
struct InfoAttribute {
    const char* name;
    wxString _jobDescription::*field;
};
const InfoAttribute infoAttributes[] = {
    {"date", &_jobDescription::date},
    {"customername", &_jobDescription::customerName},
    {"vinylinfo", &_jobDescription::vinylInfo},
    {"treatment", &_jobDescription::treatment},
    {"signmaterial", &_jobDescription::signMaterial},
    {"estimatedtime", &_jobDescription::estimatedTime},
    {"misc", &_jobDescription::misc},
};

// Control characters other than tab, line feed and carriage return, lone
// surrogates and the two non-characters make a document no parser accepts.
wxString xmlSafe(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        const wxUniChar::value_type v = c.GetValue();
        const bool ok = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                        (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
        out << (ok ? c : wxUniChar('_'));
    }
    return out;
}

void addTextElement(wxXmlNode* parent, wxXmlNode*& last, const wxString& name, const wxString& value)
{
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    if (!value.empty())
        element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), xmlSafe(value)));
    // Inserting after the last child keeps the written order without walking
    // the list each time.
    if (last)
        parent->InsertChildAfter(element, last);
    else
        parent->AddChild(element);
    last = element;
}

// Entries are deflated and stamped with the local time they are written. (The
// toolkit stores a tiny entry that deflating would make larger, an empty
// preview for one; every zip reader takes both.)
bool beginEntry(wxZipOutputStream& zip, const char* name)
{
    auto* entry = new wxZipEntry(name, wxDateTime::Now());
    entry->SetMethod(wxZIP_METHOD_DEFLATE);
    return zip.PutNextEntry(entry); // the stream owns the entry from here
}

} // namespace

std::string cJobArchive::describe(const _jobDescription& job)
{
    wxXmlDocument doc;
    doc.SetVersion("1.0");
    doc.SetFileEncoding("UTF-8");
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "job");
    root->AddAttribute("destination", xmlSafe(job.destination));
    root->AddAttribute("name", xmlSafe(job.name));
    doc.SetRoot(root);

    wxXmlNode* last = nullptr;
    auto* info = new wxXmlNode(wxXML_ELEMENT_NODE, "job_information");
    for (const InfoAttribute& a : infoAttributes)
        info->AddAttribute(a.name, xmlSafe(job.*a.field));
    root->AddChild(info);
    last = info;

    addTextElement(root, last, "id", job.id);
    addTextElement(root, last, "user", job.user);
    addTextElement(root, last, "host", job.host);
    addTextElement(root, last, "manufacturer", job.manufacturer);
    addTextElement(root, last, "dimensions", job.dimensions);
    addTextElement(root, last, "numcopies", job.numCopies);
    addTextElement(root, last, "status", job.status);
    addTextElement(root, last, "folder", job.folder);
    addTextElement(root, last, "created", wxString::Format("%llu", static_cast<unsigned long long>(job.created)));
    addTextElement(root, last, "progress", wxString::Format("%d", job.progress));

    wxMemoryOutputStream out;
    doc.Save(out, 2);
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

bool cJobArchive::write(const wxString& archivePath, _jobDescription& job, const std::vector<unsigned char>& png,
                        const wxString& cutDataPath, const cJobIdCipher& cipher, wxString& error)
{
    wxLogNull quiet; // failures are reported through the result, not the log
    error.clear();

    wxFile cutData;
    if (cutDataPath.empty() || !wxFileExists(cutDataPath) || !cutData.Open(cutDataPath, wxFile::read)) {
        error = "Error: Can't read the cut data " + cutDataPath;
        return false;
    }
    const wxFileOffset size = cutData.Length();
    if (size < 0) {
        error = "Error: Can't read the cut data " + cutDataPath;
        return false;
    }
    job.id = wxString::FromAscii(cipher.makeId(static_cast<uint64_t>(size)).c_str());

    // Written beside its name and renamed into place: a job archive is either
    // whole or not there.
    cAtomicFileStream file(archivePath);
    if (!file.IsOk()) {
        error = "Error: Can't write the job archive " + archivePath + " (" + file.getError() + ")";
        return false;
    }
    bool ok = true;
    {
        wxZipOutputStream zip(file, -1); // -1: the default deflate level
        const std::string description = describe(job);
        ok = beginEntry(zip, kDescriptionEntry) && zip.Write(description.data(), description.size()).IsOk();
        ok = ok && beginEntry(zip, kPreviewEntry);
        if (ok && !png.empty())
            ok = zip.Write(png.data(), png.size()).IsOk();
        ok = ok && beginEntry(zip, kCutDataEntry);

        // The copy must be exactly the size the id stands for: a file that
        // shrinks or fails while it is read would make a job the spooler
        // refuses, or worse, a short job it accepts.
        std::vector<char> chunk(copyChunk);
        wxFileOffset copied = 0;
        while (ok && copied < size) {
            const ssize_t got = cutData.Read(chunk.data(), chunk.size());
            if (got <= 0)
                break;
            copied += got;
            ok = zip.Write(chunk.data(), static_cast<size_t>(got)).IsOk();
        }
        if (ok && copied != size) {
            error = "Error: Can't read the cut data " + cutDataPath;
            ok = false;
        }
        const bool zipClosed = zip.Close();
        ok = ok && zipClosed && file.IsOk() && file.commit();
    }
    if (!ok) {
        if (error.empty()) {
            error = "Error: Can't write the job archive " + archivePath;
            if (!file.getError().empty())
                error += " (" + file.getError() + ")";
        }
        file.discard();
        return false;
    }
    return true;
}

bool cJobArchive::read(const wxString& archivePath, Content& out, wxString& error)
{
    wxLogNull quiet;
    out = Content{};
    error.clear();

    wxFFileInputStream file(archivePath, "rb");
    if (!file.IsOk()) {
        error = "Error: Can't open the job archive " + archivePath;
        return false;
    }
    wxZipInputStream zip(file);
    std::string description;
    bool hasDescription = false;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        const wxString name = entry->GetInternalName();
        if (name == kDescriptionEntry && !hasDescription) {
            // Read at most one byte more than allowed: enough to know it is too
            // large, whatever the entry claims to unpack to.
            std::vector<char> buffer(kMaxDescriptionBytes + 1);
            zip.Read(buffer.data(), buffer.size());
            const size_t got = zip.LastRead();
            if (got > kMaxDescriptionBytes) {
                error = "Error: The job description of " + archivePath + " is too large";
                return false;
            }
            description.assign(buffer.data(), got);
            hasDescription = true;
        } else if (name == kCutDataEntry && !out.hasCutData) {
            wxFileOffset size = entry->GetSize();
            if (size < 0) {
                // Size not recorded in the headers: count the unpacked bytes.
                std::vector<char> buffer(copyChunk);
                size = 0;
                while (zip.Read(buffer.data(), buffer.size()).LastRead() > 0)
                    size += static_cast<wxFileOffset>(zip.LastRead());
            }
            out.hasCutData = true;
            out.cutDataSize = static_cast<uint64_t>(size);
        }
    }
    if (!hasDescription) {
        error = "Error: " + archivePath + " is not a job archive";
        return false;
    }

    wxMemoryInputStream stream(description.data(), description.size());
    xml store;
    if (!store.open(&stream)) {
        error = "Error: The job description of " + archivePath + " is not readable";
        return false;
    }
    _jobDescription& job = out.job;
    job = _jobDescription{};
    job.numCopies.clear();
    job.status.clear();
    job.folder.clear();
    job.destination = store.getAttribute("destination");
    job.name = store.getAttribute("name");
    wxXmlNode* root = store.getCurrentNode();
    for (wxXmlNode* n = root ? root->GetChildren() : nullptr; n; n = n->GetNext()) {
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == "job_information") {
            for (const InfoAttribute& a : infoAttributes)
                job.*a.field = xml::decodeHTML(n->GetAttribute(a.name));
            break;
        }
    }
    if (store.traverse("job")) {
        store.get("id", job.id);
        store.get("folder", job.folder);
        store.get("status", job.status);
        store.get("manufacturer", job.manufacturer);
        store.get("user", job.user);
        store.get("host", job.host);
        store.get("dimensions", job.dimensions);
        store.get("numcopies", job.numCopies);
        store.get("progress", &job.progress);
        unsigned long created = 0;
        store.get("created", &created);
        job.created = created;
    }
    return true;
}

cJobArchive::Check cJobArchive::check(const Content& content, const wxString& device, const cJobIdCipher& cipher)
{
    if (content.job.destination != device)
        return Check::otherDestination;
    if (content.job.id.empty())
        return Check::noId;
    const std::optional<uint64_t> size = cipher.readId(content.job.id);
    if (!size)
        return Check::badId;
    if (!content.hasCutData)
        return Check::noCutData;
    if (*size != content.cutDataSize)
        return Check::sizeMismatch;
    return Check::accepted;
}

} // namespace trv
