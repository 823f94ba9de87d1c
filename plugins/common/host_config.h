#pragma once
// The host's configuration file as the plug-ins read it: "config.xml" in the
// per-user data folder of the process that loaded the plug-in, element
// "Config".
//
// Command texts read a few keys of it at every call (a cut asks twice per
// path), so what was read is kept until the file changes. get() looks at the
// file's stamp (device, inode, size, modification time) and reads the file
// again only when it differs, so its answer equals the one computed from the
// file's current contents. A file changed within the last second is read at
// every look: a rewrite in place within the file system's clock tick could
// keep size and time (as git treats "racily clean" files).
//
// Looking at the stamp is a system call, which costs more than building a
// command text; recent() answers the texts of a running job without one when
// the file was looked at less than a short interval ago. A job begins with
// get() (its header), and expire() after the plug-in's own writes makes the
// next answer look again, so a changed file counts from the next job, and
// within a job at most the interval later.
//
// Main thread only (one object per plug-in object; no lock).

#include "model/xml.h"
#include "platform/file_stamp.h"

#include <wx/string.h>

#include <chrono>

namespace trv::plugin {

// The host's config.xml: xml::getUserDir(), a separator, "config.xml".
wxString hostConfigPath();

// Opens the file into the store and enters its "Config" element; false
// (nothing usable in the store) when the file is missing, broken or holds no
// "Config" root. Quiet: no log message.
bool openHostConfig(xml& store, const wxString& path);

// True when the file's modification time lies more than a second back, so a
// later change must show in its stamp.
bool stampSettled(const platform::FileStamp& stamp);

// Values, default-constructed as the defaults, filled by Read from a store
// positioned inside "Config": read(store, prefix, values), where prefix is the
// plug-in's name that begins its keys. A file that cannot be used gives the
// defaults.
template <class Values, void (*Read)(xml&, const wxString&, Values&)>
class cHostConfigCache {
public:
    using Clock = std::chrono::steady_clock;

    explicit cHostConfigCache(Clock::duration recheckAfter = std::chrono::milliseconds(100))
        : m_recheckAfter(recheckAfter)
    {
    }

    // The values of the file as it is now.
    const Values& get(const wxString& prefix)
    {
        m_looked = true;
        m_lookedAt = Clock::now();
        const wxString path = hostConfigPath();
        const platform::FileStamp stamp = platform::fileStamp(path.utf8_string());
        if (m_settled && stamp == m_stamp && path == m_path && prefix == m_prefix)
            return m_values;
        m_values = Values{};
        xml store;
        if (stamp.exists && openHostConfig(store, path))
            Read(store, prefix, m_values);
        m_stamp = stamp;
        m_path = path;
        m_prefix = prefix;
        m_settled = !stamp.exists || stampSettled(stamp);
        return m_values;
    }

    // The values get() gave, when the file was looked at less than the
    // interval ago; otherwise get(prefix()). The prefix is asked for only
    // then (a plug-in's name is a translated text).
    template <class Prefix>
    const Values& recent(const Prefix& prefix)
    {
        if (m_looked && Clock::now() - m_lookedAt < m_recheckAfter)
            return m_values;
        return get(prefix());
    }

    // The next answer looks at the file again.
    void expire() { m_looked = false; }

private:
    Values m_values{};
    platform::FileStamp m_stamp;
    wxString m_path;
    wxString m_prefix;
    bool m_settled = false; // what was read may be answered again
    Clock::duration m_recheckAfter;
    bool m_looked = false; // the file was looked at, at m_lookedAt
    Clock::time_point m_lookedAt{};
};

} // namespace trv::plugin
