#pragma once
// The host's configuration file as the plug-ins read it: "config.xml" in the
// per-user data folder of the process that loaded the plug-in, element
// "Config".
//
// Command texts read a few keys of it at every call (a cut asks twice per
// path), so what was read is kept until the file changes: every call looks
// at the file's stamp (device, inode, size, modification time) and reads the
// file again only when it differs, so each answer equals the one computed
// from the file's current contents. A file changed within the last second
// is read at every call: a rewrite in place within the file system's clock
// tick could keep size and time (as git treats "racily clean" files).
//
// Main thread only (one object per plug-in object; no lock).

#include "model/xml.h"
#include "platform/file_stamp.h"

#include <wx/string.h>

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
    const Values& get(const wxString& prefix)
    {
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

private:
    Values m_values{};
    platform::FileStamp m_stamp;
    wxString m_path;
    wxString m_prefix;
    bool m_settled = false; // what was read may be answered again
};

} // namespace trv::plugin
