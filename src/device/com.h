#pragma once
// trv::Com: one connection to a cutter. The device type chooses the transport: a
// serial port, a USB device (bulk pipes and control transfers), a TCP socket, a
// plot file, the printing system, or a spool file for the spooler program. With
// the spooling flag every write goes into a temporary spool file first, and the
// file goes to the real transport when the connection closes.
//
// Failures never throw: they set the error flag and keep an English text that
// begins with "Error: " (getErrorText). While the flag is set every write and read
// is dropped; open clears it. Callers poll isError.
//
// Threads: one connection is used by one thread at a time (the cut job's worker,
// a spooler device thread); every transport keeps its own time limits there.
// Ownership: the owner closes before destroying; destruction still releases
// whatever is open (port, USB interface and handle, socket) but sends nothing.

#include "device/comminfo.h"

#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class wxFile;

namespace trv {

namespace serial {
class Serial;
}
namespace platform {
class TcpClient;
}
class UsbLib;
class cAtomicFile;

class Com {
public:
    // Stored as int in the connection and as the configuration key DeviceType.
    enum DeviceType {
        deviceNone = 0,        // fresh connection: writes dropped, reads give nothing
        deviceSerial = 1,      // serial port with line settings
        deviceUsb = 2,         // USB device by vendor and product id
        deviceSerialPlain = 3, // serial port opened without line settings; nothing written or read
        devicePrinter = 4,     // printing system queue named by the port name (raw job through "lp")
        deviceSpooler = 5,     // spool file left on disk for the spooler client
        deviceTcp = 6,         // TCP socket to tcpIP:tcpPort
        deviceGraphtecUsb = 8, // listed only: writes dropped
        deviceCreationUsb = 9, // output only into the spool file while spooling
        deviceFile = 10,       // plot file
    };

    // Asks for the plot file a type-10 connection writes. The window code answers
    // with a save dialog (main thread only); headless callers give a path.
    class PlotFileChooser {
    public:
        virtual ~PlotFileChooser() = default;
        // Sets path and returns true, or returns false when the user cancelled.
        virtual bool choosePlotFile(wxString& path) = 0;
    };

    // The chooser every connection uses unless it has its own (not owned; it must
    // outlive the connections). Set once by the window code at start-up.
    static void setDefaultPlotFileChooser(PlotFileChooser* chooser);

    // Waits on a network cutter for the thread that owns the windows: the
    // connect of an open that nobody connected ahead (prepareConnection),
    // and a close's wait for the cutter to take what the system still
    // holds for it, both of which could otherwise hold every window for
    // their whole limit (a cutter that takes no connection, one that
    // accepted but keeps its receive window shut). The window code answers
    // with a wait window whose Cancel, Escape and a quit end the wait.
    class CutterWait {
    public:
        enum class Kind { connecting, delivering };
        enum class End {
            finished, // work ran to its end
            ended,    // the operator or a quit ended the wait first; work
                      // has been told to stop (stop is set) and ends on its own
            notRun,   // work could not be run (no thread): the caller waits itself
        };
        virtual ~CutterWait() = default;
        // Runs work on another thread while the caller waits; com is the
        // connection waited for (its address for the text). work owns what
        // it uses (it may outlive the call) and returns soon once stop is set.
        virtual End wait(Kind kind, const Com& com, std::function<void(const std::atomic<bool>& stop)> work) = 0;
    };
    // The wait every connection uses on the main thread (not owned; it must
    // outlive the connections). Null (the default, and on any other thread):
    // the open and the close wait on their own thread, within their limits.
    // Set by the window code while its main frame lives.
    static void setDefaultCutterWait(CutterWait* wait);
    // This connection is no cutter's (a camera's frame stream, which keeps
    // a short limit of its own): its waits stay on the caller's thread.
    void setWaitInPlace(bool v) { m_waitInPlace = v; }

    // usb: the USB calls to use (not owned; tests give a fake). Null: libusb.
    explicit Com(UsbLib* usb = nullptr);
    ~Com();
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    // --- settings, taken at the next open ---
    void setDeviceType(int type) { m_deviceType = type; }
    int getDeviceType() const { return m_deviceType; }
    void setPortName(const wxString& name) { m_portName = name; }
    const wxString& getPortName() const { return m_portName; }
    void setBaud(int baud) { m_baud = baud; }
    void setParity(int parity) { m_parity = parity; }       // 0 none, 1 odd, 2 even
    void setDatabit(int databit) { m_databit = databit; }   // 7 or 8
    void setStopbit(int stopbit) { m_stopbit = stopbit; }   // 1 or 2
    void setHandshake(int handshake) { m_handshake = handshake; } // 0 RTS/CTS, 1 XON/XOFF, 2 none
    void setDTR(int v) { m_dtr = v; } // any non-zero value (also -1) switches the line on
    void setDSR(int v) { m_dsr = v; }
    void setRTS(int v) { m_rts = v; }
    void setCTS(int v) { m_cts = v; }
    // Leave a serial port's line settings, modem lines and time-outs as they are.
    void setWindowsSetting(bool v) { m_windowsSetting = v; }
    void setVendorID(int id) { m_vendorID = id; }
    void setProductID(int id) { m_productID = id; }
    // USB endpoint addresses; a USB open replaces them with what the device offers.
    void setPipes(int in, int out)
    {
        m_inPipe = in;
        m_outPipe = out;
    }
    int getInPipe() const { return m_inPipe; }
    int getOutPipe() const { return m_outPipe; }
    int getUsbInterface() const { return m_usbInterface; }
    void setTcpIP(const wxString& host) { m_tcpIP = host; }
    void setTcpPort(const wxString& port) { m_tcpPort = port; }
    const wxString& getTcpIP() const { return m_tcpIP; }
    const wxString& getTcpPort() const { return m_tcpPort; }
    // Overall limit of a TCP open in milliseconds (15 s by default). The
    // cancel flag (or the program's end) stops the open's wait at once.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    int getConnectTimeout() const { return m_connectTimeoutMs; }
    // A network cutter's connection made ahead of the next open, on another
    // thread, so that the wait for it can stand behind a window with Cancel:
    // the next open of a TCP port takes it instead of connecting. A client
    // that is not connected (or null) makes that open fail at once as its
    // own connect would have. Only the next open takes it; an open of
    // another kind drops it.
    void prepareConnection(std::unique_ptr<platform::TcpClient> client);
    // Whether a connection made by prepareConnection waits for the next open.
    bool hasPreparedConnection() const { return m_hasPrepared; }
    void setSpooling(bool v) { m_spoolingFlag = v; }
    // A flag that, once set, stops the output: a write that waits for the
    // cutter to take data ends (within a tenth of a second) as a failed write,
    // no later write reaches the device or the file, and close drops what the
    // port still holds for the cutter instead of delivering it. A stopped
    // job counts as a failed one (error flag, "Error: Can't write to port").
    // Not owned; null for none: then the program's end stops the output.
    // The job sets it for its run.
    void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    // Nothing reaches the port from now on; never cleared.
    void enablePreview() { m_previewFlag = true; }
    // The plot file of a type-10 open: a fixed path (asked no question) or a
    // chooser of this connection's own (not owned).
    void setPlotFilePath(const wxString& path) { m_plotFilePath = path; }
    void setPlotFileChooser(PlotFileChooser* chooser) { m_plotFileChooser = chooser; }

    // Receives each port found by the port list; the record is reused, so a
    // callback that keeps an entry copies it.
    void (*portCallback)(COMINFO*) = nullptr;

    // --- queries ---
    bool isError() const { return m_errorFlag; }
    // The last open or close ended because the operator (Cancel, Escape) or
    // a quit ended its wait for the cutter (setDefaultCutterWait): the
    // cutter was not reached, or has not taken what was sent. The error
    // flag is set too. Cleared by the next open.
    bool wasWaitEnded() const { return m_waitEnded; }
    // The cancel flag (or, without one, the program's end) is set: nothing
    // more is written, and reads give nothing, so that whoever waits for an
    // answer stops waiting. Any thread.
    bool isStopped() const { return stopFlag()->load(); }
    const wxString& getErrorText() const { return m_errorText; }
    bool isSpooling() const { return m_spoolingFlag; }
    // The spool file of the last open; a type-5 close leaves it for the spooler client.
    const wxString& getSpoolerName() const { return m_spoolerName; }
    // The socket of an open TCP connection, null otherwise; the caller may read
    // through it with a time limit of its own (the camera's frame stream).
    platform::TcpClient* getTcpSocket() const { return m_tcpSocket.get(); }
    // Bytes handed to the transport since open (the spool or plot file, the
    // serial line, the USB device, the socket), whether taken yet or not.
    std::uint64_t getBytesWritten() const { return m_bytesWritten.load(std::memory_order_relaxed); }
    // Of those, the bytes the cutter has taken: the serial line has sent them,
    // the USB device has accepted them, the TCP peer has acknowledged them (what
    // the system still holds for it does not count), the file holds them. The
    // progress of a job. Any thread, while one thread writes. After close,
    // what the cutter had taken when the connection ended (until the next
    // open).
    std::uint64_t getBytesTaken() const;
    bool isFile() const { return m_deviceType == deviceFile; }
    bool isCOM() const { return m_deviceType == deviceSerial; }
    bool isTCP() const { return m_deviceType == deviceTcp; }
    bool isPrinter() const { return m_deviceType == devicePrinter; }
    bool isTrelvicSpooler() const { return m_deviceType == deviceSpooler; }
    bool isLPT() const { return false; }
    // Type 2, or a port name ending in "-USB" (which makes the type 2).
    bool isUSB();

    // --- operations ---
    // Opens the transport of the device type; false (with the error flag) on failure.
    bool open();
    // Sends a spool file, closes the transport and releases everything, also after
    // an error. False when anything failed since open; the error flag and text then
    // stay for the caller to see (the next open clears them). After a failure or a
    // stop nothing more is sent: what the port still holds for the cutter is
    // dropped; otherwise all of it is delivered. A network cutter's close
    // waits until every byte has left for the cutter, for as long as the
    // cutter keeps taking data (a write's limit each time); one that resets
    // or takes nothing for that long meanwhile makes it a failed write. On
    // the main thread that wait stands behind the default cutter wait once
    // the cutter has not taken the rest within a moment; the operator's end
    // of it is a failed write too (wasWaitEnded).
    bool close();
    // A network cutter has reset its connection (or the connection broke)
    // while bytes for it had not left this system yet: those are thrown away,
    // and nothing written from now on reaches it. Any thread, while one
    // thread writes.
    bool isCutterGone() const;
    // Whether the system still holds output for a network cutter that has not
    // taken it yet; the owner waits on this once its writes have ended, so that
    // a stop still reaches what the cutter has not taken. A cutter that takes
    // nothing of it for as long as a write waits counts as gone: the error flag
    // is set and false returned. The writing thread only.
    bool hasPendingOutput();

    // Text output: each character outside ASCII becomes "_"; the text ends at its
    // first zero character. False when the error flag is set afterwards.
    bool write(const wxString& text);
    // The zero-terminated text at data (the C library's multibyte encoding) through
    // write(wxString); length is not used. Always true.
    bool write(const char* data, long length);
    // Exactly n raw bytes. endpoint: the USB endpoint, -1 for the out pipe.
    void writeBytes(const unsigned char* data, long n, int endpoint = -1);

    // Raw input into buffer (at most n bytes); the number of bytes that came.
    // Nothing once stopped (isStopped).
    int read(char* buffer, int n);
    // Up to 4095 bytes as text, up to the first zero byte.
    wxString read();
    // Up to n-1 bytes as text.
    wxString read(int n);
    // Raw input; on USB one transfer from endpoint (-1: the in pipe). Nothing
    // once stopped.
    int readBytes(unsigned char* buffer, long n, int endpoint = -1);

    // One control transfer on the open USB device (1000 ms); the bytes moved or a
    // negative value; -1 without a device.
    int sendUSBControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                               unsigned char* data, uint16_t length, bool flag = false);

    // Serial time-outs of an open type-1 port (unless windowsSetting): standard
    // reads and writes wait up to 500 ms; while cutting, reads return what is there
    // and writes wait until the cutter takes the bytes.
    void setStandardTimeout();
    void setCuttingTimeout();

    // With the spooling flag on a real transport (not the spooler's file, not
    // the printing system): the job's output waits in the spool file for
    // dumpSpoolerToPort. The writing thread only.
    bool hasSpoolToSend() const;
    // Before dumpSpoolerToPort runs on another thread, on the thread that
    // wrote the job: the byte counts start again from 0, so that from here
    // on they follow what the cutter takes of the spool file. The file's
    // size in bytes.
    std::uint64_t startSpoolSend();
    // Sends the spool file to the real transport and deletes it; close does
    // this when nobody did before. The cancel flag stops it as it stops any
    // write (a stopped send is a failed one). Starts the counts again as
    // startSpoolSend does, unless that ran. False without a spool file or
    // when sending failed or was stopped.
    bool dumpSpoolerToPort();
    // After dumpSpoolerToPort sent the part of a job written so far, on a
    // connection that is still open: the writes that follow wait in a new
    // spool file (the next part), for the next dumpSpoolerToPort or close;
    // the byte counts start again from 0. Nothing to do without the spooling
    // flag or with a spool file still open. False (error flag) when no spool
    // file can be made. The writing thread only.
    bool spoolNextPart();
    // Sends the file's bytes unchanged; false when it cannot be read or sent.
    bool writeFile(const wxString& path);

private:
    void setError(const wxString& text);
    // The flag that stops the output: the job's cancel flag, or without one
    // the program's end (a SIGTERM or SIGINT), which no wait of the main
    // thread may hold off.
    const std::atomic<bool>* stopFlag() const;
    // Routes raw bytes by device type (the common road of every write).
    void sendRaw(const unsigned char* data, size_t n, int endpoint);
    // Sends bytes in 1024-byte pieces, 10 ms apart; stops at the first failure.
    bool sendPaced(const std::vector<unsigned char>& bytes);
    void writeOutputStream(const unsigned char* data, size_t n);
    void usbWrite(const unsigned char* data, size_t n, int endpoint);
    void serialWrite(const unsigned char* data, size_t n);
    int socketRead(unsigned char* buffer, size_t n);

    bool openSpoolFile();
    void openPlotFile();
    void openSerial();
    void openUsb();
    void openTcp();
    bool openPrinter();
    bool printSpoolFile();
    // Release the transports. deliver: what the serial port and the socket still
    // hold reaches the cutter first; otherwise it is dropped. The USB device
    // holds nothing.
    void releaseSerial(bool deliver);
    void releaseUsb();
    void releaseSocket(bool deliver);
    // releaseSocket's delivery behind the default wait, on the main thread
    // while the cutter has not taken all yet. False when it did not run
    // (no wait, another thread, all taken, no worker): the caller delivers.
    bool deliverBehindWait();
    void discardSpoolFile();
    bool hasOutputStream() const;

    UsbLib* usb();

    // output stream: the spool file or the plot file (written beside its target
    // and renamed into place by a successful close)
    std::unique_ptr<wxFile> m_spoolFile;
    std::unique_ptr<cAtomicFile> m_plotFile;
    bool m_previewFlag = false;
    bool m_errorFlag = false;
    bool m_spoolingFlag = false;
    bool m_windowsSetting = false;
    int m_dtr = -1, m_dsr = -1, m_rts = -1, m_cts = -1;
    int m_baud = 9600;
    int m_parity = 0;
    int m_databit = 8;
    int m_stopbit = 1;
    int m_handshake = 1;
    int m_deviceType = deviceNone;
    int m_vendorID = 0;
    int m_productID = 0;
    int m_inPipe = 0;
    int m_outPipe = 0;
    std::unique_ptr<platform::TcpClient> m_tcpSocket;
    wxString m_tcpIP;
    wxString m_tcpPort = "9100";
    int m_connectTimeoutMs = 15000;
    // The connection of prepareConnection, for the next open only.
    bool m_hasPrepared = false;
    std::unique_ptr<platform::TcpClient> m_prepared;
    const std::atomic<bool>* m_cancel = nullptr;
    bool m_waitEnded = false;
    bool m_waitInPlace = false;
    std::atomic<std::uint64_t> m_bytesWritten{0};
    std::atomic<std::uint64_t> m_bytesTaken{0}; // all transports but TCP, which asks its socket
    // Writes go into a spool file that waits for the real transport (the
    // counts are the file's); read by getBytesTaken on any thread.
    std::atomic<bool> m_spoolHeld{false};
    // Since when the peer has taken nothing of a pending output, and how much it had then.
    std::chrono::steady_clock::time_point m_pendingSince;
    std::uint64_t m_pendingTaken = 0;
    wxString m_portName;
    wxString m_spoolerName;
    wxString m_errorText;
    void* m_usbHandle = nullptr;
    uint8_t m_usbInterface = 0;
    bool m_usbClaimed = false;
    wxString m_plotFilePath;
    PlotFileChooser* m_plotFileChooser = nullptr;

    std::unique_ptr<serial::Serial> m_serial;
    std::unique_ptr<UsbLib> m_ownUsb;
    UsbLib* m_usb = nullptr;

    // ---- port list (implemented in port_list.cpp; see port_list.h) ----
public:
    // Reports every port a cutter may hang on to portCallback, in this order:
    // serial ports, USB devices, "TCP/IP", attached Summa cutters ("Summa-USB 1"
    // to "Summa-USB 4"). Without a callback nothing is reported. Blocks while it
    // reads the device folders and probes the USB bus.
    void enumeratePorts();
    // The USB part of the list: one "usb#vid_xxxx&pid_xxxx#name" entry per
    // attached device, without hubs, network and serial adapters.
    void enumerateMacUSB();
    // A Summa cutter of that unit (1 to 4; 0 counts as 1) is attached and free.
    bool isSummaAvailable(int unit);
    // A device with these ids is attached and can be opened (it is closed again).
    bool isUSBVendorFound(int vendor, int product);
    bool isGraphtecAvailable() const { return false; }
    bool isCreationAvailable() const { return false; }
    // Where the list looks (not owned; must outlive the calls). Null: the system.
    void setPortListSources(const struct PortListSources* sources) { m_portListSources = sources; }

private:
    const PortListSources* m_portListSources = nullptr;
    // ---- end of port list ----
};

} // namespace trv
