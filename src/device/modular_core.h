#pragma once
// A general loader of plug-in libraries: finds the libraries below a folder,
// loads them, makes one plug-in object per library through its exported
// CreatePlugin and keeps the libraries loaded until the loader goes.
//
// The contract of a plug-in library: an exported function "CreatePlugin"
// without arguments that returns a new plug-in object (or null when it could
// not make one), and optionally "DeletePlugin", which takes that object and
// deletes it. Without DeletePlugin the object is deleted through its virtual
// destructor while its library is still loaded.
//
// Threads: a loader and its lists belong to the thread that created it (the
// main thread in the main program, a device thread in the spooler). Nothing is
// locked; after loading the lists are only read.
// Failures: nothing is reported to the user. A missing folder, a file that is
// not a loadable library, a library without CreatePlugin or whose CreatePlugin
// makes nothing are skipped with a debug log line (stderr), and the rest of the
// system behaves as for a cutter without a plug-in.

#include <wx/arrstr.h>
#include <wx/dynlib.h>
#include <wx/string.h>

#include <memory>
#include <vector>

namespace trv {

// The libraries a loader keeps; freeing an element unloads its library.
using wxDynamicLibraryList = std::vector<std::unique_ptr<wxDynamicLibrary>>;

class wxModularCore {
public:
    // The plug-ins folder is the toolkit's standard one of the installed
    // program (<install prefix>/lib/<application name>).
    wxModularCore();
    // The plug-ins folder is the given one (an empty text: the standard one).
    // For a second program sharing the first one's plug-ins, and for tests.
    explicit wxModularCore(const wxString& pluginsFolder);

    // Frees every library, which unloads it. A derived loader must have
    // released its plug-in objects before (ReleaseAll in its destructor): an
    // object whose library is gone cannot even be deleted.
    virtual ~wxModularCore();

    wxModularCore(const wxModularCore&) = delete;
    wxModularCore& operator=(const wxModularCore&) = delete;

    // The folder above the plug-in subfolders. The flag is not used.
    virtual wxString GetPluginsFolder(bool forceProgramPath = false) const;
    // File-name extension of a plug-in library, without the dot: "so".
    virtual wxString GetPluginExtension() const;

    // Loads all plug-ins of the derived loader's kind; true unless the derived
    // loader says otherwise. The flag is not used.
    virtual bool LoadDriverPlugins(bool forceProgramPath = false) = 0;
    // Releases every plug-in object; true when each release succeeded.
    virtual bool UnloadDriverPlugins() = 0;
    // Releases every plug-in object (UnloadDriverPlugins). The libraries stay
    // loaded until the loader is destroyed.
    virtual void ReleaseAll();

protected:
    // Loads every plug-in library in folder/subfolder and, recursively, its
    // subfolders: files named *.<GetPluginExtension()>, hidden files and
    // folders (name starting with ".") skipped, in the order of their full
    // paths. For each library that makes a plug-in object: the object is
    // appended to list, the library kept, and object -> library recorded in
    // dictionary. Any other library is unloaded again at once.
    // Returns false when the folder does not exist (nothing loaded), else true.
    template <class PluginT, class ListT, class DictT>
    bool LoadPlugins(const wxString& folder, ListT& list, DictT& dictionary,
                     const wxString& subfolder);

    // Appends the plug-in to the list; true.
    template <class PluginT, class ListT>
    bool RegisterPlugin(PluginT* plugin, ListT& list);

    // Removes the plug-in from the list and the dictionary and deletes it:
    // through its library's DeletePlugin when there is one, else through its
    // virtual destructor. False (nothing done) when it is not in the list.
    template <class PluginT, class ListT, class DictT>
    bool UnRegisterPlugin(PluginT* plugin, ListT& list, DictT& dictionary);

    // Unregisters every plug-in of the list; the AND of the results (true for
    // an empty list). Empty entries are dropped.
    template <class ListT, class DictT>
    bool UnloadPlugins(ListT& list, DictT& dictionary);

private:
    // The plug-in files below folder as described at LoadPlugins; false when
    // the folder does not exist.
    bool FindPluginFiles(const wxString& folder, wxArrayString& files) const;
    // The loaded library (every symbol bound at load time), or null with a
    // log line naming the file and the loader's reason.
    std::unique_ptr<wxDynamicLibrary> OpenLibrary(const wxString& path) const;
    // Address of an exported symbol, or null; logs nothing.
    static void* FindSymbol(const wxDynamicLibrary& library, const char* name);
    static void LogSkipped(const wxString& path, const wxString& why);
    // Keeps the library until the loader goes; returns it.
    wxDynamicLibrary* KeepLibrary(std::unique_ptr<wxDynamicLibrary> library);

    wxString m_pluginsFolder;
    wxDynamicLibraryList m_libraries;
};

// ---------------------------------------------------------------------------

template <class PluginT, class ListT, class DictT>
bool wxModularCore::LoadPlugins(const wxString& folder, ListT& list, DictT& dictionary,
                                const wxString& subfolder)
{
    wxString path = folder;
    if (!subfolder.empty()) {
        if (!path.empty() && !path.EndsWith("/"))
            path += "/";
        path += subfolder;
    }
    wxArrayString files;
    if (!FindPluginFiles(path, files))
        return false;

    using CreateFunction = PluginT* (*)();
    for (const wxString& file : files) {
        std::unique_ptr<wxDynamicLibrary> library = OpenLibrary(file);
        if (!library)
            continue;
        auto create = reinterpret_cast<CreateFunction>(FindSymbol(*library, "CreatePlugin"));
        if (!create) {
            LogSkipped(file, "it exports no CreatePlugin");
            continue; // library freed, and so unloaded, here
        }
        PluginT* plugin = nullptr;
        // Our plug-ins never throw out of CreatePlugin; a foreign one might,
        // and the start-up of the whole program must not depend on it.
        try {
            plugin = create();
        } catch (...) {
            plugin = nullptr;
        }
        if (!plugin) {
            LogSkipped(file, "its CreatePlugin made no plug-in");
            continue;
        }
        wxDynamicLibrary* kept = KeepLibrary(std::move(library));
        RegisterPlugin(plugin, list);
        dictionary[plugin] = kept;
    }
    return true;
}

template <class PluginT, class ListT>
bool wxModularCore::RegisterPlugin(PluginT* plugin, ListT& list)
{
    list.Append(plugin);
    return true;
}

template <class PluginT, class ListT, class DictT>
bool wxModularCore::UnRegisterPlugin(PluginT* plugin, ListT& list, DictT& dictionary)
{
    auto node = list.Find(plugin);
    if (!plugin || !node)
        return false;

    using DeleteFunction = void (*)(PluginT*);
    DeleteFunction destroy = nullptr;
    auto entry = dictionary.find(plugin);
    if (entry != dictionary.end()) {
        if (entry->second)
            destroy = reinterpret_cast<DeleteFunction>(FindSymbol(*entry->second, "DeletePlugin"));
        // Dropped in every case: a stale entry would map the next object
        // allocated at this address to the wrong library.
        dictionary.erase(entry);
    }
    list.DeleteNode(node);

    // The object was made by its library's allocator and code; its library's
    // DeletePlugin frees it the same way.
    if (destroy)
        destroy(plugin);
    else
        delete plugin;
    return true;
}

template <class ListT, class DictT>
bool wxModularCore::UnloadPlugins(ListT& list, DictT& dictionary)
{
    bool ok = true;
    while (auto node = list.GetFirst()) {
        auto* plugin = node->GetData();
        if (!plugin) {
            list.DeleteNode(node);
            continue;
        }
        if (!UnRegisterPlugin(plugin, list, dictionary)) {
            // Cannot happen for an entry of the list; stop rather than loop.
            ok = false;
            break;
        }
    }
    return ok;
}

} // namespace trv
