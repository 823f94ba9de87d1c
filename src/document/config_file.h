#pragma once
// The per-user settings file config.xml: where it lies, the start-up check
// that keeps an unusable file aside, and the atomic write every owner of
// config.xml keys uses.
//
// The check is the one place that keeps a broken config.xml aside
// (keepAside) and tells the user; the program's start-up calls it before it
// reads the file, and the document's start-up calls it again (a second call
// finds nothing left to do, so the user is told once).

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
        KeptAside, // was unusable; now kept aside (keepAside), user told
        Unusable,  // unusable and could not be renamed; user told, start-up must end
    };

    // <per-user data folder>/config.xml.
    static wxString getPath();

    // Checks the file at path: it must be well-formed XML with the root
    // element "Config" and writable. An unusable file is kept aside
    // (keepAside). tell receives one message for KeptAside and Unusable,
    // none otherwise; it may be empty.
    static State check(const wxString& path, const MessageSink& tell);

    // Keeps the file at path aside (keepAside) because of problem, an
    // English sentence, and tells the user where it went: KeptAside.
    // Unusable, with nothing told, when it cannot be moved.
    static State putAside(const wxString& path, const wxString& problem, const MessageSink& tell);

    // Moves the settings file at path out of the way under the first free
    // name of path + ".bak", path + ".2.bak", path + ".3.bak" and so on, so
    // that no earlier copy is ever replaced. Returns the new name; empty
    // when the file could not be moved (it then stays where it was, and the
    // reason is in the log).
    static wxString keepAside(const wxString& path);

    // Writes the store's document to path atomically (a temporary file
    // beside it, renamed over it): on failure the old file is unchanged, the
    // reason goes to the log, and the result is false.
    static bool save(xml& store, const wxString& path);
};

} // namespace trv
