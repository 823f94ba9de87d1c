#include "spooler/barcode_server.h"

#include "device/com.h"
#include "spooler/device.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <chrono>
#include <thread>

namespace spooler {

bool barcodeFromReply(const wxString& reply, wxString& barcode)
{
    if (!reply.Contains("<BC>"))
        return false;
    // Up to the first "/": the barcode never names a sub-folder, so the
    // lookup stays inside the barcode folder.
    barcode = reply.BeforeFirst('/');
    barcode.Replace("<BC>", "");
    barcode.Replace("<", "");
    size_t end = barcode.length();
    while (end > 0) {
        const wxUniChar c = barcode[end - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
        --end;
    }
    barcode.Truncate(end);
    return true;
}

bool findCutFile(const wxString& base, wxString& file)
{
    static const char* const extensions[] = {".plt", ".dmpl", ".dmp", ".hpgl", ".hpg", ".prn"};
    bool found = false;
    for (const char* ext : extensions) {
        const wxString candidate = base + ext;
        if (wxFileName::FileExists(candidate)) {
            file = candidate;
            found = true;
        }
    }
    return found;
}

wxString barcodeserver::modeBlock()
{
    return wxString(wxUniChar(27)) + ";@:" + "SET SPECIAL_LOAD=OPOS_BARCODE." + "LOAD_MARKERS." + "END.";
}

barcodeserver::barcodeserver(device* owner, trv::Com* port, const wxString& barcodeFolder)
    : wxThread(wxTHREAD_JOINABLE), m_device(owner), m_port(port), m_barcodeFolder(barcodeFolder)
{
    Create();
    Run();
}

wxThread::ExitCode barcodeserver::Entry()
{
    wxLogNull quiet;
    const deviceTiming& timing = m_device->getTiming();
    {
        // The mode block waits for a job being sent, as every cut file does.
        std::unique_lock cutter = m_device->waitForCutter([this] { return TestDestroy(); });
        if (!cutter.owns_lock())
            return nullptr;
        m_port->write(modeBlock());
    }
    while (!TestDestroy()) {
        pollBarcode();
        const auto next = std::chrono::steady_clock::now() + timing.barcodePoll;
        while (!TestDestroy() && std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_for(std::min(timing.idle, timing.barcodePoll));
    }
    return nullptr;
}

void barcodeserver::pollBarcode()
{
    const wxString reply = m_port->read();
    wxString barcode;
    // Without a barcode folder there is nothing to look up: the name alone
    // would be taken from the root folder.
    if (m_port->isError() || !barcodeFromReply(reply, barcode) || m_barcodeFolder.empty())
        return;
    wxString file;
    if (!findCutFile(m_barcodeFolder + wxFILE_SEP_PATH + barcode, file))
        return;
    // Set before the wait: the worker starts no further job meanwhile, and
    // the running one is finished first.
    m_transferring = true;
    {
        std::unique_lock cutter = m_device->waitForCutter([this] { return TestDestroy(); });
        if (cutter.owns_lock())
            m_port->writeFile(file);
    }
    m_transferring = false;
}

} // namespace spooler
