#include "spooler/spooler_config.h"

#include "model/xml.h"
#include "spooler/xml_nodes.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/xml/xml.h>

#include <functional>
#include <memory>

namespace spooler {

namespace {

using namespace xmlnodes;

const wxString kRoot = "config";
const wxString kDevice = "device";
const wxString kName = "name";

wxString nameOf(const wxXmlNode* element)
{
    return trv::xml::decodeHTML(element->GetAttribute(kName, wxString()));
}

// The first device element of that name (as shown) among the root's children.
wxXmlNode* findDevice(trv::xml& store, const wxString& name)
{
    wxXmlDocument* doc = store.getXMLDocument();
    wxXmlNode* root = doc ? doc->GetRoot() : nullptr;
    for (wxXmlNode* n = root ? root->GetChildren() : nullptr; n; n = n->GetNext())
        if (isElement(n, kDevice) && sameDeviceName(nameOf(n), name))
            return n;
    return nullptr;
}

// Opens the file and puts the cursor on the first child of "config"; false
// when the file cannot be read or has another root.
bool openConfig(trv::xml& store, const wxString& path)
{
    if (!store.open(path))
        return false;
    wxXmlNode* root = store.getCurrentNode();
    return root && root->GetName() == kRoot && store.traverse(kRoot);
}

enum class whenUnreadable { skip, startAfresh };

// Reads the file, lets change() edit it with the cursor on the first child of
// "config", and saves it. change() is not called for a file of another root,
// which is saved back as it was read.
saveResult rewrite(const wxString& path, whenUnreadable unreadable, const std::function<bool(trv::xml&)>& change)
{
    auto store = std::make_unique<trv::xml>();
    bool keptAside = false;
    bool edit = true;
    if (!store->open(path)) {
        if (unreadable == whenUnreadable::skip)
            return saveResult::notWritten;
        if (wxFileName::FileExists(path)) {
            // Never replace a file we could not read with what one save holds:
            // the user's devices would all be gone.
            wxLogNull quiet;
            if (!wxRenameFile(path, path + ".bak", true))
                return saveResult::notWritten;
            keptAside = true;
        }
        store = std::make_unique<trv::xml>(kRoot);
        store->traverse(kRoot);
    } else {
        wxXmlNode* root = store->getCurrentNode();
        edit = root && root->GetName() == kRoot && store->traverse(kRoot);
    }
    if (edit && !change(*store))
        return saveResult::notWritten;
    store->save(path);
    if (!store->lastSaveSucceeded())
        return saveResult::notWritten;
    return keptAside ? saveResult::keptAside : saveResult::saved;
}

} // namespace

wxString shownDeviceName(const wxString& name)
{
    return wxString(name).Strip(wxString::trailing);
}

bool sameDeviceName(const wxString& a, const wxString& b)
{
    return shownDeviceName(a) == shownDeviceName(b);
}

wxString getDataFolder()
{
    // The home folder, as the toolkit's per-user folders are derived from it
    // on this system (and without needing an application object).
    wxString home = wxGetHomeDir();
    if (!home.EndsWith(wxFILE_SEP_PATH))
        home += wxFILE_SEP_PATH;
    return home + ".Trelvic_Spooler" + wxFILE_SEP_PATH;
}

wxString getConfigPath()
{
    return getDataFolder() + "config.xml";
}

deviceSettings deviceSettings::forThread()
{
    return deviceSettings{};
}

deviceSettings deviceSettings::forRoland()
{
    deviceSettings s;
    s.dtr = 1;
    s.dsr = 0;
    s.rts = 1;
    s.cts = 1;
    return s;
}

deviceSettings deviceSettings::forDialog()
{
    // The dialog's modem lines are the Roland reader's; it adds RTS/CTS
    // handshake, its pipes and a network cutter on this machine.
    deviceSettings s = forRoland();
    s.handshake = 0;
    s.inPipe = 129;
    s.tcpIp = "127.0.0.1";
    return s;
}

bool cSpoolerConfig::readSpooler(spoolerSettings& out) const
{
    trv::xml store;
    if (!openConfig(store, m_path))
        return false;
    store.get("listenport", out.listenPort);
    store.get("buffersize", &out.bufferSize);
    store.get("daysuntildelete", &out.daysUntilDelete);
    store.get("barcodefolder", out.barcodeFolder);
    store.get("xpos", &out.xpos);
    store.get("ypos", &out.ypos);
    store.get("xsize", &out.xsize);
    store.get("ysize", &out.ysize);
    store.get("listenaddress", out.listenAddress);
    store.get("allowedclients", out.allowedClients);
    store.get("homepageurl", out.homePageUrl);
    return true;
}

bool cSpoolerConfig::readDevice(const wxString& name, deviceSettings& out) const
{
    trv::xml store;
    if (!openConfig(store, m_path))
        return false;
    // The element under the name it has in the file (the first of that
    // exact name is the first of its shown name too).
    const wxXmlNode* element = findDevice(store, name);
    if (!element || !store.traverse(kDevice, kName, nameOf(element)))
        return false;
    store.get("PortName", out.portName);
    store.get("TcpIp", out.tcpIp);
    store.get("TcpPort", out.tcpPort);
    store.get("DeviceType", &out.deviceType);
    store.get("VendorID", &out.vendorId);
    store.get("ProductID", &out.productId);
    store.get("outPipe", &out.outPipe);
    store.get("inPipe", &out.inPipe);
    store.get("Baud", &out.baud);
    store.get("Parity", &out.parity);
    store.get("Databit", &out.databits);
    store.get("Stopbit", &out.stopbits);
    store.get("Hardware", &out.handshake);
    store.get("UseWindowsSetting", &out.useWindowsSetting);
    store.get("UseSpooling", &out.useSpooling);
    store.get("Rotate90", &out.rotate90);
    store.get("DTR", &out.dtr);
    store.get("DSR", &out.dsr);
    store.get("RTS", &out.rts);
    store.get("CTS", &out.cts);
    return true;
}

std::vector<wxString> cSpoolerConfig::getDeviceNames() const
{
    std::vector<wxString> names;
    trv::xml store;
    if (!openConfig(store, m_path))
        return names;
    for (wxXmlNode* n = store.getCurrentNode(); n; n = n->GetNext())
        if (isElement(n, kDevice))
            names.push_back(trv::xml::decodeHTML(n->GetAttribute(kName, wxString())));
    return names;
}

bool cSpoolerConfig::hasDevice(const wxString& name) const
{
    trv::xml store;
    return openConfig(store, m_path) && findDevice(store, name);
}

saveResult cSpoolerConfig::saveDevice(const wxString& name, const deviceSettings& s, const wxString& previous) const
{
    bool taken = false;
    const saveResult result = rewrite(m_path, whenUnreadable::startAfresh, [&](trv::xml& store) {
        // Asked of the document being changed, so that no other save can
        // come in between.
        const wxXmlNode* same = findDevice(store, name);
        if (same && !sameDeviceName(name, previous)) {
            taken = true;
            return false;
        }
        // The device's own element keeps its name as the file has it: a name
        // typed with other trailing blanks is the same name.
        if (!store.traverse(kDevice, kName, same ? nameOf(same) : name))
            return false;
        store.set("PortName", s.portName);
        store.set("DeviceType", s.deviceType);
        store.set("Baud", s.baud);
        store.set("Parity", s.parity);
        store.set("Databit", s.databits);
        store.set("Stopbit", s.stopbits);
        store.set("Hardware", s.handshake);
        store.set("UseWindowsSetting", s.useWindowsSetting);
        store.set("PlotterName", wxString());
        store.set("DTR", s.dtr != 0);
        store.set("DSR", s.dsr != 0);
        store.set("RTS", s.rts != 0);
        store.set("CTS", s.cts != 0);
        store.set("VendorID", s.vendorId);
        store.set("ProductID", s.productId);
        store.set("inPipe", s.inPipe);
        store.set("outPipe", s.outPipe);
        store.set("TcpIp", s.tcpIp);
        store.set("TcpPort", s.tcpPort);
        return true;
    });
    return taken ? saveResult::nameTaken : result;
}

saveResult cSpoolerConfig::saveSpooler(const spoolerSettings& s) const
{
    return rewrite(m_path, whenUnreadable::startAfresh, [&](trv::xml& store) {
        long port = 0;
        // The dialog hands a number; anything else is stored as it was typed.
        if (s.listenPort.Strip(wxString::both).ToLong(&port))
            store.set("listenport", port);
        else
            store.set("listenport", s.listenPort);
        store.set("buffersize", s.bufferSize);
        store.set("daysuntildelete", s.daysUntilDelete);
        store.set("barcodefolder", s.barcodeFolder);
        return true;
    });
}

saveResult cSpoolerConfig::saveGeometry(long xpos, long ypos, long xsize, long ysize) const
{
    return rewrite(m_path, whenUnreadable::skip, [&](trv::xml& store) {
        store.set("xpos", xpos);
        store.set("ypos", ypos);
        store.set("xsize", xsize);
        store.set("ysize", ysize);
        return true;
    });
}

saveResult cSpoolerConfig::removeDevice(const wxString& name) const
{
    return rewrite(m_path, whenUnreadable::skip, [&](trv::xml& store) {
        // Every element of the name: the spooler runs the first of a name
        // only, and one left behind would come up as that device with its
        // own port the next time the devices load.
        wxXmlNode* element = findDevice(store, name);
        if (!element)
            return false;
        store.getRoot(); // the cursor may sit inside an element that goes
        for (; element; element = findDevice(store, name)) {
            element->GetParent()->RemoveChild(element);
            delete element;
        }
        return true;
    });
}

} // namespace spooler
