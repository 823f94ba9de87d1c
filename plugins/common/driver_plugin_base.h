#pragma once
// The contract between a host (main program, spooler) and a cutter-driver
// plug-in: the abstract class trv::driverPluginBase and the two exported C
// functions CreatePlugin and DeletePlugin.
//
// This declaration is compiled by every host and by every plug-in library;
// keep it frozen. Adding, removing, reordering or retyping a virtual operation
// changes the virtual table and breaks every plug-in built against the old
// one. The host is built without the window part of the toolkit, so window
// types appear only as forward declarations.
//
// Units: lengths in millimetres, speeds in millimetres per second.
// Threads: a plug-in object is used by one thread at a time (the main thread
// of the main program; the main thread of the spooler) and starts no threads.

#include <wx/event.h>
#include <wx/string.h>

class WXDLLIMPEXP_FWD_CORE wxPanel;
class WXDLLIMPEXP_FWD_CORE wxWindow;
class WXDLLIMPEXP_FWD_XML wxXmlNode;

namespace trv {

// Window id of the wxEVT_BUTTON command event that a plug-in queues to the
// connected handler whenever the user changes a control of its attributes
// panel. The toolkit owns the event once queued.
inline constexpr int ID_PLUGIN_CHANGED = 14819;

// Name of the element that carries a per-path attribute set in documents and
// presets; the host adds the attribute "driver" (the plug-in's name).
inline constexpr const char* DRIVER_ATTRIBUTES_ELEMENT = "DriverAttributes";

class driverPluginBase : public wxEvtHandler {
    wxDECLARE_ABSTRACT_CLASS(driverPluginBase);

public:
    // hostHandler is kept for the plug-in's own use; neither the interface
    // nor the host reads it (change events go to connectEventHandler's).
    explicit driverPluginBase(wxEvtHandler* hostHandler);

    // Deleting a plug-in object belongs to DeletePlugin of the library that
    // made it; the host falls back to this destructor only for a library
    // without DeletePlugin, while that library is still loaded.
    ~driverPluginBase() override;

    driverPluginBase(const driverPluginBase&) = delete;
    driverPluginBase& operator=(const driverPluginBase&) = delete;

    // --- Virtual operations, in slot order. Do not reorder. ---

    // 1. Forgets all stored attribute sets; called whenever the host starts a
    //    new, empty document.
    virtual void init() = 0;
    // 2. The plug-in's name (through the toolkit's translation lookup). Hosts
    //    pick the first plug-in whose name equals the driver definition's
    //    plug-in name; it is also the prefix of the plug-in's config.xml keys
    //    ("<name>_<key>") and the "driver" attribute in documents.
    virtual wxString getName() const = 0;
    // 3.-4. Captions of the notebook pages holding the panels.
    virtual wxString getAttributesTabName() const = 0;
    virtual wxString getSetupTabName() const = 0;
    // 5. Tool index: the cut dialog's tool selection minus 1.
    virtual void setTool(int) = 0;
    // 6. Crop-mark command line for the job header (plug-ins may ignore it).
    virtual void setCropmarks(wxString) = 0;
    // 7. Model name.
    virtual void setMachine(wxString) = 0;
    // 8. The driver definition's special-parameter text; it steers which
    //    attributes the plug-in offers. Hosts pass it before hasAttributesPanel.
    virtual void setSpecialDriverParameter(wxString) = 0;
    // 9. Whether per-path attribute sets are offered now. When false the host
    //    skips every attribute operation.
    virtual bool hasAttributesPanel() = 0;
    // 10. Whether a machine-setup page is offered.
    virtual bool hasSetupPanel() = 0;
    // 11. True when a stored set with that id exists and has perforation on.
    virtual bool hasPerforatedCut(unsigned long) = 0;
    // 12. Command template for a key of the driver definition's vocabulary
    //     ("Initialise", "Tool_Up", ..., "Emulation"); empty for keys the
    //     plug-in does not define. A non-empty answer replaces the template.
    virtual wxString getCommand(wxString) const = 0;
    // 13. Length of one device unit in millimetres.
    virtual double getResolution() = 0;
    // 14. Creates the setup panel as a window child of parent (the parent
    //     owns it); the plug-in keeps a non-owning pointer.
    virtual wxPanel* createSetupPanel(wxWindow*) = 0;
    // 15. Destroys the setup panel; forgets it and the connected handler.
    virtual void destroySetupPanel() = 0;
    // 16. Job header text, written to the cutter ahead of the job's data.
    virtual wxString getSetupParameters() = 0;
    // 17.-18. The argument is the host's open trv::xml object (not owned),
    //     positioned at its configuration element. Load reads the plug-in's
    //     setup keys from it; save writes them and the host saves the file.
    virtual void loadSetupConfig(void*) = 0;
    virtual void saveSetupConfig(void*) = 0;
    // 19. Creates the attributes panel as a window child of parent.
    virtual wxPanel* createAttributesPanel(wxWindow*) = 0;
    // 20. Destroys the attributes panel; forgets it and the connected handler.
    virtual void destroyAttributesPanel() = 0;
    // 21. New "DriverAttributes" element with the panel's values (no id);
    //     the caller owns it.
    virtual wxXmlNode* exportAttributesAsXML() = 0;
    // 22. New "DriverAttributes" element for the stored set with that id, or
    //     the default set when none is stored; the caller owns it.
    virtual wxXmlNode* exportAttributesAsXML(unsigned long) = 0;
    // 23. Shows the first "DriverAttributes" element among the node and its
    //     following siblings in the panel. The node stays the caller's.
    virtual void importAttributesFromXML(wxXmlNode*) = 0;
    // 24. Stores that element as the set with the id, when its "driver"
    //     attribute equals getName(). The node stays the caller's.
    virtual void importAttributesFromXML(wxXmlNode*, unsigned long) = 0;
    // 25.-26. Panel defaults from / to the host's config.xml.
    virtual void loadAttributesConfig() = 0;
    virtual void saveAttributesConfig() = 0;
    // 27. true: panel for the path-attributes dialog; false: for the cut dialog.
    virtual void useAttributesDialog(bool) = 0;
    // 28. Command text for the stored set with that id (0: the job's default);
    //     empty when none is stored.
    virtual wxString getAttributesParameters(unsigned long) = 0;
    // 29. Where change events go (not owned). No event is queued while none
    //     is connected.
    virtual void connectEventHandler(wxEvtHandler*) = 0;
    // 30. Shows the stored set with that id in the panel; nothing if none.
    virtual void loadAttributesSetting(unsigned long) = 0;
    // 31. Reads the panel into a new set with that id, drops the oldest stored
    //     set with that id and appends the new one.
    virtual void saveAttributesSetting(unsigned long) = 0;
    // 32. Spooler device name for the next spooler poll.
    virtual void setSpoolerDevice(wxString) = 0;
    // 33. Loaded media width and length in millimetres, read from the cutter
    //     over the plug-in's own connection; false (values unused) when it
    //     cannot. The flag is true when the spooler asks.
    virtual bool pollVinylSize(double&, double&, bool) = 0;

protected:
    wxEvtHandler* hostHandler;
};

// The exported entry points, looked up by these exact names.
//   CreatePlugin: a new plug-in object, owned by the caller from then on, or
//                 null when the object could not be made.
//   DeletePlugin: deletes an object made by the same library's CreatePlugin;
//                 null is ignored.
// Neither lets an exception out.
inline constexpr const char* CREATE_PLUGIN_SYMBOL = "CreatePlugin";
inline constexpr const char* DELETE_PLUGIN_SYMBOL = "DeletePlugin";
using CreatePluginFunction = driverPluginBase* (*)();
using DeletePluginFunction = void (*)(driverPluginBase*);

} // namespace trv
