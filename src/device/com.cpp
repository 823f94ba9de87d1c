#include "device/com.h"

#include "model/atomic_file.h"
#include "platform/process.h"
#include "platform/serial.h"
#include "platform/tcpclient.h"
#include "platform/termination_signals.h"
#include "platform/usblib.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace trv {

namespace {

const char* const textOpen = "Error: Can't open port";
const char* const textWrite = "Error: Can't write to port";
const char* const textRead = "Error: Can't read from port";
const char* const textClose = "Error: Can't close port";
const char* const textNoUsb = "Error: No usb devices attached";
const char* const textNotFound = "Error: Device not found";
const char* const textOpenDevice = "Error: Failed to open the device.";

constexpr size_t pieceSize = 1024;             // spooled and file output per write
constexpr auto piecePause = std::chrono::milliseconds(10);
constexpr unsigned usbWriteTimeoutMs = 10000;
constexpr unsigned usbReadTimeoutMs = 1000;
constexpr unsigned usbControlTimeoutMs = 1000;
constexpr int usbMaxTransfers = 5;
constexpr auto usbReadPause = std::chrono::milliseconds(50);
// A cutter that takes no data for 10 minutes is gone: the time limit of a
// job's writes and of the wait for its last bytes alike.
constexpr int socketWriteTimeoutMs = 600000;
constexpr int socketReadTimeoutMs = 1000;
// Once a job has left, how long the cutter may take to end the connection
// itself (many keep it open).
constexpr int socketCloseWaitMs = 1000;

Com::PlotFileChooser* g_defaultChooser = nullptr;
Com::CutterWait* g_defaultCutterWait = nullptr;

// How long a close on the main thread waits for the cutter to take the rest
// before it waits behind the wait window instead: a cutter on the network
// acknowledges within this, so a short command shows no window.
constexpr auto takenSoonLimit = std::chrono::milliseconds(200);

// What the cutter's system has taken of a connection (what the system still
// holds for it does not count).
std::uint64_t takenOf(const platform::TcpClient& socket)
{
    // Sent first: bytes sent in between are still queued and count as not
    // taken, never the other way round.
    const std::uint64_t sent = socket.bytesSent();
    const std::uint64_t queued = socket.bytesQueued();
    return sent > queued ? sent - queued : 0;
}

// A printing-system queue name as CUPS allows it, and never one that the "lp"
// command line could take for an option.
bool isQueueName(const wxString& name)
{
    if (name.empty() || name[0] == '-')
        return false;
    for (wxUniChar c : name) {
        if (c < 0x21 || c == 0x7f || c == '/' || c == '#' || c == '\\' || c == '\'' || c == '"')
            return false;
    }
    return true;
}

bool readWholeFile(const wxString& path, std::vector<unsigned char>& bytes)
{
    wxFile file;
    if (!wxFileExists(path) || !file.Open(path, wxFile::read))
        return false;
    wxFileOffset len = file.Length();
    if (len < 0)
        return false;
    bytes.resize(static_cast<size_t>(len));
    if (len > 0 && file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    return true;
}

} // namespace

void Com::setDefaultPlotFileChooser(PlotFileChooser* chooser)
{
    g_defaultChooser = chooser;
}

void Com::setDefaultCutterWait(CutterWait* wait)
{
    g_defaultCutterWait = wait;
}

Com::Com(UsbLib* usb) : m_serial(std::make_unique<serial::Serial>()), m_usb(usb)
{
    // A cutter that closes its TCP connection must not end the program.
    platform::ignoreBrokenPipe();
}

Com::~Com()
{
    // The owner should have closed; release what is still held, send nothing.
    releaseSerial(false);
    releaseUsb();
    releaseSocket(false);
    m_plotFile.reset(); // an unfinished plot file never replaces its target
    discardSpoolFile();
}

UsbLib* Com::usb()
{
    if (!m_usb) {
        m_ownUsb = UsbLib::createSystem();
        m_usb = m_ownUsb.get();
    }
    return m_usb;
}

bool Com::isUSB()
{
    if (m_deviceType == deviceUsb)
        return true;
    if (m_portName.EndsWith("-USB")) {
        m_deviceType = deviceUsb;
        return true;
    }
    return false;
}

void Com::setError(const wxString& text)
{
    // The first failure says what went wrong; later ones are its consequences.
    if (!m_errorFlag || m_errorText.empty())
        m_errorText = text;
    m_errorFlag = true;
}

bool Com::hasOutputStream() const
{
    return m_spoolFile || m_plotFile;
}

// ---------------------------------------------------------------- open

bool Com::open()
{
    // A second open without close: let go of what the first one left.
    releaseSerial(false);
    releaseUsb();
    releaseSocket(false);
    m_plotFile.reset();
    discardSpoolFile();
    m_errorFlag = false;
    m_errorText.clear();
    m_waitEnded = false;
    m_bytesWritten.store(0);
    m_bytesTaken.store(0);
    m_pendingSince = {};

    if (m_deviceType != deviceTcp) {
        m_hasPrepared = false;
        m_prepared.reset();
    }
    if (m_deviceType == deviceFile) {
        openPlotFile();
        return !m_errorFlag;
    }
    if (m_deviceType == devicePrinter && !openPrinter())
        return false;
    if (m_spoolingFlag || m_deviceType == devicePrinter || m_deviceType == deviceSpooler) {
        if (!openSpoolFile()) {
            setError(textOpen);
            m_hasPrepared = false;
            m_prepared.reset();
            return false;
        }
    }
    if (m_deviceType == deviceSerial || m_deviceType == deviceSerialPlain)
        openSerial();
    if (m_deviceType == deviceUsb)
        openUsb();
    if (m_deviceType == deviceTcp)
        openTcp();
    m_hasPrepared = false;
    m_prepared.reset();
    if (m_errorFlag)
        discardSpoolFile();
    return !m_errorFlag;
}

void Com::prepareConnection(std::unique_ptr<platform::TcpClient> client)
{
    m_hasPrepared = true;
    m_prepared = std::move(client);
}

bool Com::openSpoolFile()
{
    wxLogNull quiet;
    auto file = std::make_unique<wxFile>();
    wxString name = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + wxFILE_SEP_PATH + "tv", file.get());
    if (name.empty() || !file->IsOpened())
        return false;
    m_spoolerName = name;
    m_spoolFile = std::move(file);
    m_spoolHeld.store(m_deviceType != deviceSpooler && m_deviceType != devicePrinter);
    return true;
}

void Com::openPlotFile()
{
    wxString path = m_plotFilePath;
    if (path.empty()) {
        PlotFileChooser* chooser = m_plotFileChooser ? m_plotFileChooser : g_defaultChooser;
        if (!chooser) {
            setError(textOpen);
            return;
        }
        if (!chooser->choosePlotFile(path)) {
            m_errorFlag = true; // cancelled: nothing to say, nothing to write
            return;
        }
    }
    if (path.empty()) {
        setError(textOpen);
        return;
    }
    auto file = std::make_unique<cAtomicFile>(path);
    if (!file->isOk()) {
        wxLogDebug("The plot file is not written: %s", file->getError());
        setError(textOpen);
        return;
    }
    m_plotFile = std::move(file);
}

bool Com::openPrinter()
{
    if (!isQueueName(m_portName) || !platform::findProgram("lp")) {
        setError(textOpen);
        return false;
    }
    return true;
}

void Com::openSerial()
{
    const bool configure = m_deviceType == deviceSerial && !m_windowsSetting;
    try {
        m_serial->setPort(std::string(m_portName.mb_str()));
        m_serial->open(!configure);
    } catch (const std::exception&) {
        setError(textOpen);
        return;
    }
    if (!m_serial->isOpen()) {
        setError(textOpen);
        return;
    }
    if (!configure)
        return;
    try {
        m_serial->setBaudrate(static_cast<uint32_t>(m_baud));
        if (m_databit == 7)
            m_serial->setBytesize(serial::bytesize_t::sevenbits);
        else if (m_databit == 8)
            m_serial->setBytesize(serial::bytesize_t::eightbits);
        if (m_parity == 0)
            m_serial->setParity(serial::parity_t::none);
        else if (m_parity == 1)
            m_serial->setParity(serial::parity_t::odd);
        else if (m_parity == 2)
            m_serial->setParity(serial::parity_t::even);
        if (m_stopbit == 1)
            m_serial->setStopbits(serial::stopbits_t::one);
        else if (m_stopbit == 2)
            m_serial->setStopbits(serial::stopbits_t::two);
        if (m_handshake == 0)
            m_serial->setFlowcontrol(serial::flowcontrol_t::hardware);
        else if (m_handshake == 1)
            m_serial->setFlowcontrol(serial::flowcontrol_t::software);
        else if (m_handshake == 2)
            m_serial->setFlowcontrol(serial::flowcontrol_t::none);
        m_serial->setRTSCTSDTRDSR(m_rts != 0, m_cts != 0, m_dtr != 0, m_dsr != 0);
    } catch (const std::exception&) {
        setError(textOpen);
        return;
    }
    setStandardTimeout();
}

void Com::openUsb()
{
    static const int summaProducts[] = {256, 258, 259, 260};
    for (int unit = 1; unit <= 4; ++unit) {
        if (m_portName.Contains(wxString::Format("Summa-USB %d", unit))) {
            m_vendorID = 2463;
            m_productID = summaProducts[unit - 1];
        }
    }
    m_usbHandle = nullptr;
    m_usbInterface = 0;
    m_usbClaimed = false;
    int in = 0;
    int out = 0;

    UsbLib::Handle handle = nullptr;
    switch (usb()->open(static_cast<uint16_t>(m_vendorID), static_cast<uint16_t>(m_productID), handle)) {
    case UsbLib::OpenResult::opened: break;
    case UsbLib::OpenResult::noDeviceList: setError(textNoUsb); return;
    case UsbLib::OpenResult::notFound: setError(textNotFound); return;
    case UsbLib::OpenResult::openFailed: setError(textOpenDevice); return;
    }
    m_usbHandle = handle;

    UsbLib::Config config;
    if (!usb()->getConfig(handle, config)) {
        setError(textOpenDevice);
        releaseUsb();
        return;
    }
    // Every bulk or interrupt endpoint; the last one of each direction wins, and
    // the interface is the one of the last such endpoint.
    uint8_t interfaceNumber = 0;
    auto walk = [&](const UsbLib::AltSetting& alt) {
        for (const UsbLib::Endpoint& ep : alt.endpoints) {
            if (!(ep.attributes & 0x02))
                continue;
            interfaceNumber = alt.interfaceNumber;
            if (ep.address & 0x80)
                in = ep.address;
            else
                out = ep.address;
        }
    };
    for (const UsbLib::Interface& itf : config.interfaces)
        for (const UsbLib::AltSetting& alt : itf.altSettings)
            walk(alt);
    // Vendor 2933 cutters talk through the second alternate setting of their last
    // interface.
    if (m_vendorID == 2933 && !config.interfaces.empty() && config.interfaces.back().altSettings.size() > 1)
        walk(config.interfaces.back().altSettings[1]);

    m_usbInterface = interfaceNumber;
    if (!usb()->claimInterface(handle, m_usbInterface)) {
        // Held by another program or a driver that would not let go: every
        // transfer would fail, so say so now.
        setError(textOpenDevice);
        releaseUsb();
        return;
    }
    m_usbClaimed = true;
    m_inPipe = in;
    m_outPipe = out;
}

void Com::openTcp()
{
    if (m_hasPrepared) {
        m_hasPrepared = false;
        std::unique_ptr<platform::TcpClient> prepared = std::move(m_prepared);
        if (!prepared || !prepared->isConnected()) {
            setError(textOpen);
            return;
        }
        m_tcpSocket = std::move(prepared);
        return;
    }
    auto socket = std::make_unique<platform::TcpClient>();
    if (g_defaultCutterWait && !m_waitInPlace && wxIsMainThread() && !stopFlag()->load()) {
        // The windows' thread connects behind the wait window; the worker
        // owns the attempt, which a wait ended leaves to end on its own.
        struct Attempt {
            std::string host, port;
            int limitMs = 0;
            std::unique_ptr<platform::TcpClient> client;
            bool connected = false;
        };
        auto attempt = std::make_shared<Attempt>();
        attempt->host = std::string(m_tcpIP.utf8_str());
        attempt->port = std::string(m_tcpPort.utf8_str());
        attempt->limitMs = std::max(0, m_connectTimeoutMs);
        attempt->client = std::move(socket);
        const CutterWait::End end = g_defaultCutterWait->wait(
            CutterWait::Kind::connecting, *this, [attempt](const std::atomic<bool>& stop) {
                attempt->connected = attempt->client->connect(attempt->host, attempt->port, attempt->limitMs, &stop);
            });
        if (end == CutterWait::End::ended) {
            m_waitEnded = true;
            setError(textOpen);
            return;
        }
        if (end == CutterWait::End::finished) {
            if (!attempt->connected) {
                setError(textOpen);
                return;
            }
            m_tcpSocket = std::move(attempt->client);
            return;
        }
        socket = std::move(attempt->client); // not run: connected here
    }
    // The limit covers the whole attempt: a wrong address never hangs the
    // program, and a stop ends the wait at once.
    if (!socket->connect(std::string(m_tcpIP.utf8_str()), std::string(m_tcpPort.utf8_str()),
                         std::max(0, m_connectTimeoutMs), stopFlag())) {
        setError(textOpen);
        return;
    }
    m_tcpSocket = std::move(socket);
}

const std::atomic<bool>* Com::stopFlag() const
{
    return m_cancel ? m_cancel : &platform::terminationFlag();
}

// ---------------------------------------------------------------- close

bool Com::close()
{
    // A stopped job is no finished one: like a failed one, it never replaces
    // a plot file, becomes a spooler job or has its rest delivered.
    if (isStopped())
        setError(textWrite);
    if (m_deviceType == deviceFile && m_plotFile) {
        if (m_errorFlag || m_previewFlag) {
            m_plotFile->discard(); // a failed job never replaces the file
        } else if (!m_plotFile->commit()) {
            wxLogDebug("The plot file is not written: %s", m_plotFile->getError());
            setError(textWrite);
        }
        m_plotFile.reset();
    }
    if (m_deviceType != deviceSpooler && (m_spoolingFlag || m_deviceType == devicePrinter))
        dumpSpoolerToPort();
    releaseSerial(!m_errorFlag);
    releaseUsb();
    if (m_deviceType == deviceSpooler && m_spoolFile) {
        // The spool file stays on disk: it is the job the spooler client sends.
        if (!m_spoolFile->Close())
            setError(textWrite);
        m_spoolFile.reset();
        // ---- spooler hand-over ----------------------------------------------
        // The spooler client (trv::spooler::setFilename, sendJob) takes the file
        // left here, packs it into a job archive and uploads it; the job id it
        // writes stands for the file's size, so the spooler would accept a
        // short file as a whole job. Only a complete job is left: a spool file
        // whose writing failed, or the empty one of a preview, is removed, so
        // that it can never become a job and no temporary file stays behind.
        if (m_errorFlag || m_previewFlag) {
            wxLogNull quiet;
            wxRemoveFile(m_spoolerName);
        }
        // ---- end of the spooler hand-over -------------------------------------
    }
    releaseSocket(!m_errorFlag);
    m_plotFile.reset();
    discardSpoolFile();
    return !m_errorFlag;
}

bool Com::hasPendingOutput()
{
    if (!m_errorFlag && isCutterGone()) {
        // Its system threw away what it held of the job: a failed write.
        setError(textWrite);
        return false;
    }
    // A reset once all had left: nothing more will be taken or lost.
    if (m_errorFlag || isStopped() || m_deviceType != deviceTcp || !m_tcpSocket || m_tcpSocket->isReset() ||
        m_tcpSocket->bytesQueued() == 0) {
        m_pendingSince = {};
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t taken = getBytesTaken();
    if (m_pendingSince == std::chrono::steady_clock::time_point{} || taken != m_pendingTaken) {
        m_pendingSince = now;
        m_pendingTaken = taken;
    } else if (now - m_pendingSince >= std::chrono::milliseconds(socketWriteTimeoutMs)) {
        setError(textWrite);
        return false;
    }
    return true;
}

bool Com::isCutterGone() const
{
    // A reset once every byte had left for it is the end of a cutter that
    // read the whole job; bytes thrown away that never left are not.
    return m_deviceType == deviceTcp && m_tcpSocket && m_tcpSocket->isReset() && m_tcpSocket->bytesUnsent() > 0;
}

std::uint64_t Com::getBytesTaken() const
{
    if (m_deviceType == deviceTcp && !m_spoolHeld.load()) {
        const platform::TcpClient* socket = m_tcpSocket.get();
        if (!socket)
            return m_bytesTaken.load(std::memory_order_relaxed); // as the close left it
        return takenOf(*socket);
    }
    return m_bytesTaken.load(std::memory_order_relaxed);
}

void Com::releaseSerial(bool deliver)
{
    if (!m_serial->isOpen())
        return;
    try {
        // Let what was written leave the port first, unless the port has failed
        // or the job was stopped (a dead line could keep the drain waiting, and
        // a stopped job's rest must not reach the cutter).
        // A stop while it drains drops the rest as well.
        if (deliver && !m_serial->flush(m_cancel)) {
            setError(textWrite);
            deliver = false;
        }
        if (!deliver)
            m_serial->discardOutput();
    } catch (const std::exception&) {
        setError(textClose);
    }
    try {
        m_serial->close();
    } catch (const std::exception&) {
        setError(textClose);
    }
}

void Com::releaseUsb()
{
    if (!m_usbHandle)
        return;
    if (m_usbClaimed)
        usb()->releaseInterface(m_usbHandle, m_usbInterface);
    usb()->close(m_usbHandle);
    m_usbHandle = nullptr;
    m_usbClaimed = false;
}

void Com::releaseSocket(bool deliver)
{
    if (!m_tcpSocket)
        return;
    // Only a job that went well has its queue delivered: after a failure or a
    // stop the cutter gets nothing beyond what had reached it. A job is done
    // only once every byte has left this system; the wait for that has the
    // time limit of the job's writes, so a cutter that pauses for seconds and
    // then resets has not taken the job. A reset while bytes for it are
    // still queued, that limit, or a stop while it waits (the job's flag or
    // the program's end) fail the job, and the rest is dropped. A cutter
    // that resets once every byte has left for it has the job whole,
    // however it ends.
    if (deliver && deliverBehindWait())
        return;
    bool inOrder = false;
    if (deliver) {
        const auto stop = [this] { return (m_cancel && m_cancel->load()) || platform::terminationFlag().load(); };
        inOrder = m_tcpSocket->deliver(socketWriteTimeoutMs, socketCloseWaitMs, stop) ==
                  platform::TcpClient::Ending::readAll;
        if (!inOrder)
            setError(textWrite);
    }
    // What the cutter's system took, kept for the owner once the socket
    // has gone; the count stays readable after a reset.
    if (!m_spoolHeld.load())
        m_bytesTaken.store(takenOf(*m_tcpSocket));
    if (inOrder)
        m_tcpSocket->close();
    else
        m_tcpSocket->abort();
    m_tcpSocket.reset();
}

bool Com::deliverBehindWait()
{
    if (!g_defaultCutterWait || m_waitInPlace || !wxIsMainThread())
        return false;
    // A cutter that takes the rest at once needs no window.
    const auto limit = std::chrono::steady_clock::now() + takenSoonLimit;
    while (m_tcpSocket->bytesQueued() > 0 && !m_tcpSocket->isReset() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (m_tcpSocket->bytesQueued() == 0 || m_tcpSocket->isReset())
        return false;

    // The worker owns the connection from here on and ends it as the close
    // would: in order once the cutter has everything, else with a reset, so
    // that nothing reaches a cutter given up on.
    struct Delivery {
        std::unique_ptr<platform::TcpClient> socket;
        std::atomic<bool> inOrder{false};
        std::atomic<std::uint64_t> taken{0};
    };
    auto delivery = std::make_shared<Delivery>();
    delivery->taken.store(takenOf(*m_tcpSocket));
    delivery->socket = std::move(m_tcpSocket);
    const CutterWait::End end = g_defaultCutterWait->wait(
        CutterWait::Kind::delivering, *this, [delivery](const std::atomic<bool>& stop) {
            platform::TcpClient& socket = *delivery->socket;
            const bool inOrder =
                socket.deliver(socketWriteTimeoutMs, socketCloseWaitMs,
                               [&stop] { return stop.load() || platform::terminationFlag().load(); })
                == platform::TcpClient::Ending::readAll;
            delivery->taken.store(takenOf(socket));
            if (inOrder)
                socket.close();
            else
                socket.abort();
            delivery->inOrder.store(inOrder);
        });
    if (end == CutterWait::End::notRun) {
        m_tcpSocket = std::move(delivery->socket);
        return false;
    }
    if (!m_spoolHeld.load())
        m_bytesTaken.store(delivery->taken.load());
    if (end == CutterWait::End::ended) {
        m_waitEnded = true;
        setError(textWrite);
    } else if (!delivery->inOrder.load()) {
        setError(textWrite);
    }
    return true;
}

std::uint64_t Com::startSpoolSend()
{
    const std::uint64_t size = m_bytesWritten.load();
    // From here on the counts are those of the transport.
    m_bytesWritten.store(0);
    m_bytesTaken.store(0);
    m_spoolHeld.store(false);
    return size;
}

bool Com::spoolNextPart()
{
    if (!m_spoolingFlag || m_spoolFile || m_errorFlag || m_deviceType == deviceSpooler
        || m_deviceType == devicePrinter)
        return !m_errorFlag;
    m_bytesWritten.store(0);
    m_bytesTaken.store(0);
    if (!openSpoolFile()) {
        setError(textWrite);
        return false;
    }
    return true;
}

bool Com::hasSpoolToSend() const
{
    return m_spoolFile && m_spoolHeld.load();
}

void Com::discardSpoolFile()
{
    m_spoolHeld.store(false);
    if (!m_spoolFile)
        return;
    wxLogNull quiet;
    m_spoolFile->Close();
    m_spoolFile.reset();
    wxRemoveFile(m_spoolerName);
}

// ---------------------------------------------------------------- spool and files

bool Com::dumpSpoolerToPort()
{
    if (!m_spoolFile)
        return false;
    if (m_deviceType == devicePrinter)
        return printSpoolFile();

    wxLogNull quiet;
    const wxString name = m_spoolerName;
    bool closed = m_spoolFile->Close();
    m_spoolFile.reset();
    std::vector<unsigned char> bytes;
    bool readOk = closed && readWholeFile(name, bytes);
    wxRemoveFile(name);
    if (!readOk) {
        setError(textWrite);
        return false;
    }
    // A spool file that could not be written completely is not a whole job: send
    // nothing rather than half a job.
    if (m_errorFlag)
        return false;

    if (m_spoolHeld.load())
        startSpoolSend();
    const bool spooling = m_spoolingFlag;
    m_spoolingFlag = false; // from here on writes go to the real transport
    bool sent = sendPaced(bytes);
    m_spoolingFlag = spooling;
    return sent;
}

bool Com::printSpoolFile()
{
    const wxString name = m_spoolerName;
    {
        wxLogNull quiet;
        bool closed = m_spoolFile->Close();
        m_spoolFile.reset();
        if (!closed)
            setError(textWrite);
        if (m_errorFlag || m_previewFlag) {
            // An incomplete job is never printed; a preview prints nothing.
            wxRemoveFile(name);
            return !m_errorFlag;
        }
    }
    platform::ProgramResult r = platform::runProgram(
        {"lp", "-d", std::string(m_portName.utf8_str()), "-o", "raw", std::string(name.fn_str())});
    if (!r.ok()) {
        // The job stays in the spool file (getSpoolerName) so that nothing is lost.
        setError(textWrite);
        wxLogWarning("lp -d %s failed (exit %d): %s", m_portName, r.exitCode, wxString::FromUTF8(r.output));
        return false;
    }
    wxLogNull quiet;
    wxRemoveFile(name);
    return true;
}

bool Com::sendPaced(const std::vector<unsigned char>& bytes)
{
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
        size_t n = std::min(pieceSize, bytes.size() - at);
        sendRaw(bytes.data() + at, n, -1);
        if (m_errorFlag)
            return false;
        std::this_thread::sleep_for(piecePause);
    }
    return !m_errorFlag;
}

bool Com::writeFile(const wxString& path)
{
    // Streamed from disk a piece at a time: a plot file may be far larger
    // than what should be held in memory.
    wxLogNull quiet;
    wxFile file;
    if (!wxFileExists(path) || !file.Open(path, wxFile::read) || !file.IsOpened())
        return false;
    std::vector<unsigned char> piece(pieceSize);
    for (;;) {
        const ssize_t n = file.Read(piece.data(), piece.size());
        if (n == wxInvalidOffset)
            return false;
        if (n <= 0)
            break;
        sendRaw(piece.data(), static_cast<size_t>(n), -1);
        if (m_errorFlag)
            return false;
        std::this_thread::sleep_for(piecePause);
    }
    return !m_errorFlag;
}

// ---------------------------------------------------------------- write

bool Com::write(const wxString& text)
{
    if (m_previewFlag || m_errorFlag)
        return !m_errorFlag;
    std::vector<unsigned char> bytes;
    bytes.reserve(text.length());
    for (wxUniChar c : text) {
        if (c == 0)
            break;
        bytes.push_back(c.IsAscii() ? static_cast<unsigned char>(c.GetValue()) : '_');
    }
    sendRaw(bytes.data(), bytes.size(), -1);
    return !m_errorFlag;
}

bool Com::write(const char* data, long /*length*/)
{
    if (data)
        write(wxString(data, wxConvLibc));
    return true;
}

void Com::writeBytes(const unsigned char* data, long n, int endpoint)
{
    if (!data || n <= 0)
        return;
    sendRaw(data, static_cast<size_t>(n), endpoint);
}

void Com::sendRaw(const unsigned char* data, size_t n, int endpoint)
{
    if (m_previewFlag || m_errorFlag || n == 0)
        return;
    if (isStopped()) {
        // Stopped between two writes: nothing more for the cutter.
        setError(textWrite);
        return;
    }
    if (m_deviceType == deviceSpooler || m_spoolingFlag || m_deviceType == deviceFile ||
        m_deviceType == devicePrinter || m_deviceType == deviceCreationUsb) {
        m_bytesWritten.fetch_add(n, std::memory_order_relaxed);
        writeOutputStream(data, n);
        if (!m_errorFlag)
            m_bytesTaken.fetch_add(n, std::memory_order_relaxed);
        return;
    }
    switch (m_deviceType) {
    case deviceTcp:
        m_bytesWritten.fetch_add(n, std::memory_order_relaxed);
        if (m_tcpSocket && !m_tcpSocket->send(data, n, socketWriteTimeoutMs, stopFlag()))
            setError(textWrite);
        break;
    case deviceUsb:
        m_bytesWritten.fetch_add(n, std::memory_order_relaxed);
        usbWrite(data, n, endpoint);
        break;
    case deviceSerial:
        m_bytesWritten.fetch_add(n, std::memory_order_relaxed);
        serialWrite(data, n);
        break;
    default:
        break; // types 0, 3 and 8 have no output
    }
}

void Com::writeOutputStream(const unsigned char* data, size_t n)
{
    if (m_spoolFile) {
        if (m_spoolFile->Write(data, n) != n)
            setError(textWrite);
    } else if (m_plotFile) {
        if (!m_plotFile->write(data, n))
            setError(textWrite);
    }
}

void Com::serialWrite(const unsigned char* data, size_t n)
{
    try {
        // A stop ends the waits for a cutter that holds the line off, as it
        // ends a network write; what is left unsent is dropped at the close.
        const std::atomic<bool>* stop = stopFlag();
        bool whole = m_serial->flush(stop) && m_serial->write(data, n, stop) == n && m_serial->flush(stop);
        if (!whole)
            setError(textWrite); // the time-out or a stop cut the command: the cutter lost bytes
        else
            m_bytesTaken.fetch_add(n, std::memory_order_relaxed);
    } catch (const std::exception&) {
        setError(textWrite);
    }
}

void Com::usbWrite(const unsigned char* data, size_t n, int endpoint)
{
    if (!m_usbHandle) {
        setError(textWrite);
        return;
    }
    const uint8_t ep = static_cast<uint8_t>(endpoint == -1 ? m_outPipe : endpoint);
    std::vector<unsigned char> buffer(data, data + n); // libusb takes a writable buffer
    size_t sent = 0;
    for (int transfer = 0; transfer < usbMaxTransfers && sent < n; ++transfer) {
        // A transfer under way cannot be called back; after a stop no further
        // one starts.
        if (transfer > 0 && isStopped())
            break;
        int done = 0;
        UsbLib::Status st = usb()->bulkTransfer(m_usbHandle, ep, buffer.data() + sent,
                                                static_cast<int>(n - sent), done, usbWriteTimeoutMs);
        const size_t moved = static_cast<size_t>(std::clamp(done, 0, static_cast<int>(n - sent)));
        sent += moved;
        m_bytesTaken.fetch_add(moved, std::memory_order_relaxed);
        if (st == UsbLib::Status::stall) {
            // Clear the stall on the endpoint that stalled and send the rest again.
            usb()->clearHalt(m_usbHandle, ep);
            continue;
        }
        if (st != UsbLib::Status::ok)
            break;
    }
    if (sent < n)
        setError(textWrite);
}

// ---------------------------------------------------------------- read

int Com::socketRead(unsigned char* buffer, size_t n)
{
    if (!m_tcpSocket)
        return 0;
    // Into a zeroed buffer first: the caller's n bytes are all written, with zeros
    // after what came.
    std::vector<unsigned char> tmp(n, 0);
    size_t count = m_tcpSocket->receive(tmp.data(), n, socketReadTimeoutMs);
    std::memcpy(buffer, tmp.data(), n);
    // A cutter that closed its connection sends nothing more: a read at the
    // end of the stream is a failed read, not "nothing arrived" for ever.
    if (count == 0 && m_tcpSocket->isPeerClosed())
        setError(textRead);
    return static_cast<int>(count);
}

int Com::read(char* buffer, int n)
{
    if (!buffer || n <= 0 || m_errorFlag || m_deviceType == deviceNone || m_deviceType == deviceFile ||
        isStopped())
        return 0;
    auto* out = reinterpret_cast<unsigned char*>(buffer);
    switch (m_deviceType) {
    case deviceTcp:
        return socketRead(out, static_cast<size_t>(n));
    case deviceSerial:
        try {
            return static_cast<int>(m_serial->read(out, static_cast<size_t>(n)));
        } catch (const std::exception&) {
            setError(textRead);
            return 0;
        }
    case deviceUsb: {
        if (!m_usbHandle)
            return 0;
        const uint8_t ep = static_cast<uint8_t>(m_inPipe | 0x80);
        for (int attempt = 0; attempt < usbMaxTransfers && !isStopped(); ++attempt) {
            int done = 0;
            usb()->bulkTransfer(m_usbHandle, ep, out, n, done, usbReadTimeoutMs);
            if (done > 0)
                return std::min(done, n);
            std::this_thread::sleep_for(usbReadPause);
        }
        return 0;
    }
    default:
        return 0;
    }
}

wxString Com::read()
{
    char buffer[4096] = {};
    read(buffer, 4095);
    return wxString(buffer, wxConvLibc);
}

wxString Com::read(int n)
{
    if (n <= 1)
        return wxString();
    std::vector<char> buffer(static_cast<size_t>(n), 0);
    read(buffer.data(), n - 1);
    return wxString(buffer.data(), wxConvLibc);
}

int Com::readBytes(unsigned char* buffer, long n, int endpoint)
{
    if (!buffer || n <= 0 || m_errorFlag || m_deviceType == deviceNone || m_deviceType == deviceFile ||
        isStopped())
        return 0;
    switch (m_deviceType) {
    case deviceTcp:
        return socketRead(buffer, static_cast<size_t>(n));
    case deviceSerial:
        try {
            return static_cast<int>(m_serial->read(buffer, static_cast<size_t>(n)));
        } catch (const std::exception&) {
            setError(textRead);
            return 0;
        }
    case deviceUsb: {
        if (!m_usbHandle)
            return 0;
        const uint8_t ep = static_cast<uint8_t>(endpoint == -1 ? (m_inPipe | 0x80) : endpoint);
        int done = 0;
        usb()->bulkTransfer(m_usbHandle, ep, buffer, static_cast<int>(std::min<long>(n, 1 << 30)), done,
                            usbReadTimeoutMs);
        std::this_thread::sleep_for(usbReadPause);
        return std::max(0, done);
    }
    default:
        return 0;
    }
}

int Com::sendUSBControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                unsigned char* data, uint16_t length, bool /*flag*/)
{
    if (!m_usbHandle)
        return -1;
    return usb()->controlTransfer(m_usbHandle, requestType, request, value, index, data, length,
                                  usbControlTimeoutMs);
}

// ---------------------------------------------------------------- time-outs

void Com::setStandardTimeout()
{
    if (m_deviceType != deviceSerial || m_windowsSetting || !m_serial->isOpen())
        return;
    serial::Timeout t;
    t.interByte = serial::Timeout::max();
    t.readConstant = 500;
    t.writeConstant = 500;
    m_serial->setTimeout(t);
}

void Com::setCuttingTimeout()
{
    if (m_deviceType != deviceSerial || m_windowsSetting || !m_serial->isOpen())
        return;
    serial::Timeout t;
    t.interByte = serial::Timeout::max();
    m_serial->setTimeout(t);
}

} // namespace trv
