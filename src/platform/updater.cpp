#include "platform/updater.h"

#include "platform/process.h"

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/tokenzr.h>
#include <wx/xml/xml.h>

#include <mutex>
#include <thread>
#include <vector>

namespace trv {

// What the updater and its worker share. The worker keeps it alive; the
// updater's destructor marks it abandoned so that a late result is dropped.
struct SparkleAutoUpdater::Shared {
    std::mutex mutex;
    bool abandoned = false;
    bool checking = false;
    Report report;
};

namespace {

// The text of a child element, or the attribute of that name of the
// <enclosure>, where appcasts may keep the version instead.
wxString itemValue(const wxXmlNode* item, const wxString& name)
{
    for (const wxXmlNode* c = item->GetChildren(); c; c = c->GetNext()) {
        if (c->GetType() == wxXML_ELEMENT_NODE && c->GetName() == name)
            return c->GetNodeContent().Strip(wxString::both);
    }
    for (const wxXmlNode* c = item->GetChildren(); c; c = c->GetNext()) {
        if (c->GetType() == wxXML_ELEMENT_NODE && c->GetName() == wxS("enclosure"))
            return c->GetAttribute(name).Strip(wxString::both);
    }
    return wxString();
}

const wxXmlNode* childElement(const wxXmlNode* parent, const wxString& name)
{
    for (const wxXmlNode* c = parent ? parent->GetChildren() : nullptr; c; c = c->GetNext())
        if (c->GetType() == wxXML_ELEMENT_NODE && c->GetName() == name)
            return c;
    return nullptr;
}

std::vector<unsigned long> versionParts(const wxString& v)
{
    std::vector<unsigned long> parts;
    wxStringTokenizer tok(v, wxS(".-_ "), wxTOKEN_STRTOK);
    while (tok.HasMoreTokens()) {
        const wxString t = tok.GetNextToken();
        // The leading digits of a part count ("3rc1" is 3).
        unsigned long n = 0;
        std::size_t i = 0;
        while (i < t.length() && t[i] >= '0' && t[i] <= '9' && n < 100000000UL)
            n = n * 10 + static_cast<unsigned long>(t[i++] - '0');
        parts.push_back(n);
    }
    return parts;
}

} // namespace

SparkleAutoUpdater::SparkleAutoUpdater(const wxString& feedAddress, const wxString& currentVersion, Report report,
                                       Fetch fetch)
    : m_feed(feedAddress.Strip(wxString::both)),
      m_current(currentVersion),
      m_fetch(fetch ? std::move(fetch) : Fetch(&SparkleAutoUpdater::fetchWithCurl)),
      m_shared(std::make_shared<Shared>())
{
    m_shared->report = std::move(report);
}

SparkleAutoUpdater::~SparkleAutoUpdater()
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->abandoned = true;
}

bool SparkleAutoUpdater::isChecking() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->checking;
}

bool SparkleAutoUpdater::isAcceptedFeedAddress(const wxString& address)
{
    const wxString a = address.Lower();
    return a.StartsWith(wxS("https://")) && a.length() > 8 && !a.Contains(wxS(" "));
}

void SparkleAutoUpdater::checkForUpdates()
{
    if (m_feed.empty())
        return;
    if (!isAcceptedFeedAddress(m_feed)) {
        UpdateCheckResult r;
        r.error = wxString::Format("The update feed %s is not an https:// address; it is not fetched.", m_feed);
        wxLogWarning("%s", r.error);
        if (m_shared->report)
            m_shared->report(r);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->checking)
            return;
        m_shared->checking = true;
    }
    // The worker owns copies of everything it uses, so it can outlive this
    // object; only the shared cell links the two.
    std::thread([shared = m_shared, fetch = m_fetch, feed = m_feed, current = m_current] {
        UpdateCheckResult result;
        try {
            std::string body;
            wxString error;
            if (fetch(feed, body, error))
                result = evaluateFeed(body, current);
            else
                result.error = error;
        } catch (const std::exception& e) {
            result.outcome = UpdateCheckResult::Outcome::Failed;
            result.error = wxString::FromUTF8(e.what());
        } catch (...) {
            result.outcome = UpdateCheckResult::Outcome::Failed;
            result.error = wxS("The update check failed.");
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->checking = false;
        if (shared->abandoned || !wxTheApp)
            return;
        wxTheApp->CallAfter([shared, result] {
            Report report;
            {
                std::lock_guard<std::mutex> inner(shared->mutex);
                if (shared->abandoned)
                    return;
                report = shared->report;
            }
            if (report)
                report(result);
        });
    }).detach();
}

UpdateCheckResult SparkleAutoUpdater::evaluateFeed(const std::string& body, const wxString& current)
{
    UpdateCheckResult r;
    if (body.size() > MAX_FEED_BYTES) {
        r.error = wxS("The update feed is too large.");
        return r;
    }
    wxLogNull quiet; // a broken feed is reported in the result
    wxMemoryInputStream in(body.data(), body.size());
    wxXmlDocument doc;
    if (!doc.Load(in, wxS("UTF-8")) || !doc.GetRoot() || doc.GetRoot()->GetName() != wxS("rss")) {
        r.error = wxS("The update feed is not an RSS feed.");
        return r;
    }
    const wxXmlNode* channel = childElement(doc.GetRoot(), wxS("channel"));
    bool found = false;
    for (const wxXmlNode* c = channel ? channel->GetChildren() : nullptr; c; c = c->GetNext()) {
        if (c->GetType() != wxXML_ELEMENT_NODE || c->GetName() != wxS("item"))
            continue;
        wxString v = itemValue(c, wxS("sparkle:shortVersionString"));
        if (v.empty())
            v = itemValue(c, wxS("sparkle:version"));
        if (v.empty() || v[0] < '0' || v[0] > '9')
            continue; // not a version number
        if (found && compareVersions(v, r.version) <= 0)
            continue;
        found = true;
        r.version = v;
        r.link = itemValue(c, wxS("sparkle:releaseNotesLink"));
        if (r.link.empty())
            r.link = itemValue(c, wxS("link"));
    }
    if (!found) {
        r.error = wxS("The update feed names no version.");
        return r;
    }
    r.outcome = compareVersions(r.version, current) > 0 ? UpdateCheckResult::Outcome::NewerVersion
                                                        : UpdateCheckResult::Outcome::UpToDate;
    return r;
}

int SparkleAutoUpdater::compareVersions(const wxString& a, const wxString& b)
{
    const auto pa = versionParts(a);
    const auto pb = versionParts(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const unsigned long x = i < pa.size() ? pa[i] : 0;
        const unsigned long y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool SparkleAutoUpdater::fetchWithCurl(const wxString& url, std::string& body, wxString& error)
{
    if (!isAcceptedFeedAddress(url)) {
        error = wxS("Only https:// feeds are fetched.");
        return false;
    }
    const wxString temp = wxFileName::CreateTempFileName(wxS("trv-feed"));
    if (temp.empty()) {
        error = wxS("No temporary file for the update feed.");
        return false;
    }
    const platform::ProgramResult run = platform::runProgram(
        {"curl", "--silent", "--show-error", "--fail", "--location", "--proto", "=https", "--proto-redir", "=https",
         "--max-time", "30", "--max-filesize", std::to_string(MAX_FEED_BYTES), "--output", temp.utf8_string(), "--",
         url.utf8_string()});
    bool ok = false;
    if (!run.started) {
        error = wxS("The curl program is not installed; the update feed cannot be fetched.");
    } else if (run.exitCode != 0) {
        error = wxString::Format("The update feed cannot be fetched: %s",
                                 wxString::FromUTF8(run.output).Strip(wxString::both));
    } else {
        wxFFile f(temp, "rb");
        const wxFileOffset size = f.IsOpened() ? f.Length() : -1;
        if (size < 0 || static_cast<std::size_t>(size) > MAX_FEED_BYTES) {
            error = wxS("The update feed cannot be read.");
        } else {
            body.resize(static_cast<std::size_t>(size));
            ok = body.empty() || f.Read(body.data(), body.size()) == body.size();
            if (!ok)
                error = wxS("The update feed cannot be read.");
        }
    }
    wxRemoveFile(temp);
    return ok;
}

} // namespace trv
