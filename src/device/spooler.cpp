#include "device/spooler.h"

#include "device/job_archive.h"
#include "device/spooler_protocol.h"
#include "model/atomic_file.h"
#include "model/xml.h"
#include "platform/tcpclient.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace trv {

namespace {

constexpr size_t uploadChunk = 64 * 1024;

std::string utf8(const wxString& text)
{
    return cSpoolerProtocol::encodeText(text);
}

} // namespace

spooler::spooler() = default;
spooler::~spooler() = default;

void spooler::setJobInformation(const wxString& date, const wxString& customerName, const wxString& vinylInfo,
                                const wxString& treatment, const wxString& signMaterial,
                                const wxString& estimatedTime, const wxString& misc)
{
    m_date = date;
    m_customerName = customerName;
    m_vinylInfo = vinylInfo;
    m_treatment = treatment;
    m_signMaterial = signMaterial;
    m_estimatedTime = estimatedTime;
    m_misc = misc;
}

void spooler::fail(const wxString& text)
{
    // The first failure says what went wrong; later ones are its consequences.
    if (!m_errorFlag)
        m_errorText = text;
    m_errorFlag = true;
}

void spooler::failUpload(const wxString& text)
{
    fail(text);
    m_userTextId = kSendFailedText;
}

wxString spooler::userDataDir() const
{
    return m_userDataDir.empty() ? xml::getUserDir() : m_userDataDir;
}

bool spooler::connect(platform::TcpClient& socket, int timeoutMs)
{
    // The limit covers the whole attempt, so a wrong address never hangs the
    // caller longer than the request's own time limit.
    if (socket.connect(utf8(m_remoteHost), utf8(m_remotePort), timeoutMs))
        return true;
    fail(wxString::Format("Error: Can't connect to the spooler at %s:%s (%s)", m_remoteHost, m_remotePort,
                          wxString::FromUTF8(socket.error())));
    return false;
}

bool spooler::readReply(platform::TcpClient& socket, int timeoutMs, std::string& bytes)
{
    unsigned char head[4] = {};
    if (socket.receive(head, sizeof head, timeoutMs) < sizeof head) {
        fail("Error: The spooler did not answer");
        return false;
    }
    const int32_t length = cSpoolerProtocol::decodeLength(head);
    if (!cSpoolerProtocol::isAcceptableLength(length)) {
        // Nothing of the protocol is that long: the peer is not a spooler, or
        // the stream is out of step. Nothing of it is read.
        fail(wxString::Format("Error: The spooler's answer is not valid (length %d)", static_cast<int>(length)));
        return false;
    }
    bytes.assign(static_cast<size_t>(length), '\0');
    const size_t got = length > 0 ? socket.receive(bytes.data(), bytes.size(), timeoutMs) : 0;
    bytes.resize(got); // a reply that comes short gives what arrived
    return true;
}

// ---------------------------------------------------------------- queries

std::vector<wxString> spooler::requestMachines()
{
    const int limit = timeout(kQueryTimeoutMs);
    platform::TcpClient socket;
    if (!connect(socket, limit))
        return {};
    const std::string request = cSpoolerProtocol::listRequest();
    std::string reply;
    if (!socket.send(request.data(), request.size(), limit)) {
        fail("Error: Can't send the request to the spooler (" + wxString::FromUTF8(socket.error()) + ")");
        return {};
    }
    if (!readReply(socket, limit, reply))
        return {};
    socket.close();
    return cSpoolerProtocol::parseDeviceList(cSpoolerProtocol::decodeText(reply));
}

wxString spooler::poll(const wxString& device, const wxString& query)
{
    const int limit = timeout(kQueryTimeoutMs);
    platform::TcpClient socket;
    if (!connect(socket, limit))
        return {};
    const std::string request = cSpoolerProtocol::pollRequest(device, query);
    std::string reply;
    if (!socket.send(request.data(), request.size(), limit)) {
        fail("Error: Can't send the request to the spooler (" + wxString::FromUTF8(socket.error()) + ")");
        return {};
    }
    if (!readReply(socket, limit, reply))
        return {};
    socket.close();
    return cSpoolerProtocol::decodeText(reply);
}

// ---------------------------------------------------------------- jobs

void spooler::sendJob()
{
    const wxString dataDir = userDataDir();

    // The job-id key and counter block: settings of config.xml, shared with the
    // spooler program, with the same defaults there.
    cJobIdCipher cipher;
    wxString settingProblem;
    {
        wxLogNull quiet;
        const wxString config = wxFileName(dataDir, "config.xml").GetFullPath();
        xml store;
        if (wxFileExists(config) && store.open(config) && store.getCurrentNode()) {
            store.getRoot();
            if (store.traverse("Config"))
                cipher = cJobIdCipher::fromSettings(store, &settingProblem);
        }
    }
    if (!settingProblem.empty())
        wxLogWarning("%s", settingProblem);

    _jobDescription job;
    job.destination = m_destination;
    job.name = m_jobName;
    job.date = m_date;
    job.customerName = m_customerName;
    job.vinylInfo = m_vinylInfo;
    job.treatment = m_treatment;
    job.signMaterial = m_signMaterial;
    job.estimatedTime = m_estimatedTime;
    job.misc = m_misc;
    job.user = wxGetUserName();
    job.host = wxGetHostName();
    job.manufacturer = m_manufacturer;
    job.dimensions = m_dimensions;
    job.numCopies = std::to_string(m_numCopies);
    job.status = m_status;
    job.folder = "current";
    const std::time_t now = std::time(nullptr);
    job.created = now > 0 ? static_cast<uint64_t>(now) : 0;
    job.progress = 0;

    wxString archive;
    {
        wxLogNull quiet;
        archive = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + wxFILE_SEP_PATH + "tv");
    }
    if (archive.empty()) {
        failUpload("Error: Can't create a temporary file for the job archive");
        if (wxFileExists(m_filename))
            m_keptFile = m_filename; // the job is still all there
        return;
    }
    wxString error;
    if (!cJobArchive::write(archive, job, m_preview, m_filename, cipher, error)) {
        // No archive: the cut data, if any, is left as it was so that the job
        // is not lost.
        {
            wxLogNull quiet;
            wxRemoveFile(archive);
        }
        failUpload(error);
        if (wxFileExists(m_filename))
            m_keptFile = m_filename;
        return;
    }
    {
        // Packed: the archive holds the job from now on.
        wxLogNull quiet;
        wxRemoveFile(m_filename);
    }
    if (!upload(archive)) {
        explainRefusal();
        m_keptFile = keep(archive);
        return;
    }
    wxLogNull quiet;
    wxRemoveFile(archive);
}

bool spooler::sendArchive(const wxString& archivePath)
{
    if (!upload(archivePath)) {
        if (wxFileExists(archivePath))
            m_keptFile = archivePath;
        return false;
    }
    wxLogNull quiet;
    wxRemoveFile(archivePath);
    return true;
}

bool spooler::upload(const wxString& archivePath)
{
    const int limit = timeout(kUploadTimeoutMs);
    wxFile file;
    {
        wxLogNull quiet;
        if (!wxFileExists(archivePath) || !file.Open(archivePath, wxFile::read)) {
            failUpload("Error: Can't read the job archive " + archivePath);
            return false;
        }
    }
    platform::TcpClient socket;
    if (!connect(socket, limit)) {
        m_userTextId = kSendFailedText;
        return false;
    }
    std::vector<char> chunk(uploadChunk);
    for (;;) {
        const ssize_t got = file.Read(chunk.data(), chunk.size());
        if (got < 0) {
            failUpload("Error: Can't read the job archive " + archivePath);
            return false; // the socket's destructor resets: the spooler sees a broken upload
        }
        if (got == 0)
            break;
        if (!socket.send(chunk.data(), static_cast<size_t>(got), limit)) {
            // A spooler that refuses an upload early resets it while it is sent.
            m_uploadReset = socket.error() == std::strerror(ECONNRESET) || socket.error() == std::strerror(EPIPE);
            failUpload("Error: The spooler did not take the whole job (" + wxString::FromUTF8(socket.error()) +
                       ")");
            return false;
        }
    }
    // The end of the connection marks the end of the archive: end it in order,
    // so that nothing the system still holds for the spooler is thrown away.
    // The spooler ends it in order once it has stored the job; a reset means
    // it never read all of it (it died, refused the upload or dropped it).
    // Only its end in order delivers the job: the bytes may lie unread on the
    // spooler's machine (a spooler busy with that machine's other connections
    // lets an upload wait a few seconds, then refuses it), so one that does
    // not end the connection within the time limit has not taken the job.
    // Given up, the connection is reset: closed in order, the system would
    // go on delivering the rest and the end of the archive, and a spooler
    // that reads again would store and cut a job the user was told is kept.
    const platform::TcpClient::Ending ending = socket.endSending(limit);
    if (ending == platform::TcpClient::Ending::closed)
        socket.close();
    else
        socket.abort();
    // A reset is the spooler's refusal, also one that came after it had
    // read every byte (it refuses what no cutter of it takes).
    if (ending == platform::TcpClient::Ending::failed || ending == platform::TcpClient::Ending::readAll) {
        m_uploadReset = true;
        const std::string why = ending == platform::TcpClient::Ending::readAll ? std::strerror(ECONNRESET)
                                                                                : socket.error();
        failUpload("Error: The spooler did not take the whole job (" + wxString::FromUTF8(why) + ")");
        return false;
    }
    if (ending == platform::TcpClient::Ending::timedOut) {
        failUpload(wxString::Format("Error: The spooler did not confirm the job within %d s", limit / 1000));
        return false;
    }
    return true;
}

void spooler::explainRefusal()
{
    if (!m_uploadReset || m_destination.empty())
        return;
    spooler probe;
    probe.setRemoteIP(m_remoteHost, m_remotePort);
    probe.setTimeout(m_timeoutMs);
    const std::vector<wxString> cutters = probe.requestMachines();
    if (probe.isError() || std::find(cutters.begin(), cutters.end(), m_destination) != cutters.end())
        return;
    m_errorText = "Error: The spooler has no cutter named \"" + m_destination + "\"";
    m_userTextId = kNoSuchCutterText;
}

namespace {

// Moves a file to a free name: renamed on one file system, else copied
// (written whole beside the target, see cAtomicFile) and then removed.
bool moveWhole(const wxString& from, const wxString& to)
{
    std::error_code ec;
    std::filesystem::rename(std::string(from.fn_str()), std::string(to.fn_str()), ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    wxFile in;
    if (!in.Open(from, wxFile::read))
        return false;
    cAtomicFile out(to);
    std::vector<char> chunk(uploadChunk);
    for (;;) {
        const ssize_t got = in.Read(chunk.data(), chunk.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!out.write(chunk.data(), static_cast<size_t>(got)))
            return false;
    }
    if (!out.commit())
        return false;
    wxRemoveFile(from);
    return true;
}

} // namespace

wxString spooler::keep(const wxString& archivePath)
{
    wxLogNull quiet;
    const wxString folder = wxFileName(userDataDir(), wxString()).GetPath() + wxFILE_SEP_PATH + "Spool";
    if (!wxDirExists(folder) && !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return archivePath; // kept where it is, and named to the user all the same
    // The name comes from the clock only: nothing the job carries (its name
    // comes from the document's file name) steers where the file goes.
    const wxString stem = folder + wxFILE_SEP_PATH + "job-" + wxDateTime::Now().Format("%Y%m%d-%H%M%S");
    for (int n = 0; n < 1000; ++n) {
        const wxString target = stem + (n ? wxString::Format("-%d", n) : wxString()) + ".job";
        if (wxFileExists(target))
            continue;
        if (moveWhole(archivePath, target))
            return target;
        break;
    }
    return archivePath;
}

} // namespace trv
