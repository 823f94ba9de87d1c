#pragma once
// spooler::barcodeserver: cuts by barcode. For Summa cutters in barcode mode
// (OPOS) a device can keep a second port open to its cutter; the cutter reports
// each barcode it reads as "<BC>barcode", and the server sends the cut file
// stored under that barcode in the barcode folder.
//
// Threads: made and stopped on the main thread by the device
// (startBarcodeServer, stopBarcodeServer); the loop runs on its own thread and
// owns the reading of the barcode port. The mode block and every cut file go
// to the cutter only while the device's cutter lock is held, so they never mix
// with a job being sent; the device's worker in turn starts no job while a file
// is transferred.
// Lifetime: joinable; Delete() returns once the loop has seen the stop
// request (after a running transfer), and the owner then deletes it.

#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>

namespace trv {
class Com;
}

namespace spooler {

class device;

// The barcode of a cutter's reply, or false when the reply holds no "<BC>":
// the reply up to its first "/", without any "<BC>" and "<", without trailing
// blanks and line ends (leading ones stay).
bool barcodeFromReply(const wxString& reply, wxString& barcode);

// The cut file of a barcode: base + ".plt", ".dmpl", ".dmp", ".hpgl", ".hpg",
// ".prn", the last one that exists. False when none does.
bool findCutFile(const wxString& base, wxString& file);

class barcodeserver : public wxThread {
public:
    // The barcode-mode block the cutter is sent when the server starts.
    static wxString modeBlock();

    // Starts the thread, which first sends the mode block. port is the
    // device's barcode port (open or in error), owned by the device.
    barcodeserver(device* owner, trv::Com* port, const wxString& barcodeFolder);

    // A cut file is being written to the cutter.
    bool isTransferring() const { return m_transferring; }

    // One poll of the cutter: reads its reply and sends the cut file of the
    // barcode it reports, if there is one.
    void pollBarcode();

protected:
    ExitCode Entry() override;

private:
    device* const m_device;
    trv::Com* const m_port;
    const wxString m_barcodeFolder;
    std::atomic<bool> m_transferring{false};
};

} // namespace spooler
