#pragma once
// The per-user settings file config.xml: where it lies, the start-up check
// that keeps an unusable file aside, and the atomic write every owner of
// config.xml keys uses.
//
// The check is the one place that renames a broken config.xml to
// config.xml.bak and tells the user; the program's start-up calls it before
// it reads the file, and the document's start-up calls it again (a second
// call finds nothing left to do, so the user is told once).

#include <wx/string.h>

#include <functional>

namespace trv {

class xml;

// Shows one text to the user (an OK message box in the program; tests
// record it). Main thread only.
using MessageSink = std::function<void(const wxString&)>;

class cConfigFile {
public:
    enum class State {
        Missing,   // no file: a first start of the configuration
        Usable,    // well-formed, root "Config", writable
        KeptAside, // was unusable; now renamed to config.xml.bak, user told
        Unusable,  // unusable and could not be renamed; user told, start-up must end
    };

    // <per-user data folder>/config.xml.
    static wxString getPath();

    // Checks the file at path: it must be well-formed XML with the root
    // element "Config" and writable. An unusable file is renamed to
    // path + ".bak" (replacing an older one). tell receives one message for
    // KeptAside and Unusable, none otherwise; it may be empty.
    static State check(const wxString& path, const MessageSink& tell);

    // Writes the store's document to path atomically (a temporary file
    // beside it, renamed over it): on failure the old file is unchanged, the
    // reason goes to the log, and the result is false.
    static bool save(xml& store, const wxString& path);
};

} // namespace trv
