#pragma once
// trv::spooler: the main program's client of the spooler program. One object
// describes one request: it is created, filled through the setters, used for
// one of its requests and deleted by its creator.
//   sendJob          packs a finished cut into a job archive and uploads it;
//   requestMachines  asks for the names of the spooler's cutters ("MREQ");
//   poll             forwards a query to one of the spooler's cutters or to a
//                    plug-in the spooler has loaded ("POLL").
// The bytes on the wire and in the archive are those of cSpoolerProtocol and
// cJobArchive.
//
// A job is never lost: the cut-data file belongs to the job from setFilename
// on and is deleted once it is packed into the archive; when the upload fails,
// the archive is kept in the "Spool" folder of the user data folder
// (getKeptFile) until sendArchive delivers it. Every other temporary file is
// removed on every road.
//
// Failures set the error flag (never cleared) and an English text beginning
// with "Error: "; nothing throws. After a failed sendJob or sendArchive the
// caller shows the translated text getUserTextId() (492) and names
// getKeptFile() when it is not empty.
//
// Threads: every request runs on the caller's thread and blocks it for the
// duration of the connection, bounded by the time limits below; nothing is
// shared between objects, and no window is touched.

#include <wx/string.h>

#include <cstdint>
#include <vector>

namespace trv {

namespace platform {
class TcpClient;
}

class spooler {
public:
    // The translated text a caller shows after a failed job upload.
    static constexpr long kSendFailedText = 492;
    // The same when the spooler refused the job because it has no cutter of
    // the destination's name; "%s" in it stands for that name.
    static constexpr long kNoSuchCutterText = 646;
    // Time limits of a job upload and of the two queries, in milliseconds:
    // for connecting, for each wait for the peer, and for each write; an
    // upload also waits this long after its last byte for the spooler to end
    // the connection in order, which alone delivers the job.
    static constexpr int kUploadTimeoutMs = 10000;
    static constexpr int kQueryTimeoutMs = 4000;

    spooler();
    ~spooler();

    // --- the job ---
    // Device name of the cutter in the spooler (the configured SpoolerTarget).
    void setDestination(const wxString& destination) { m_destination = destination; }
    // Name the spooler shows for the job.
    void setJobName(const wxString& name) { m_jobName = name; }
    // The preview picture as the bytes of a PNG file (callers render it
    // 320 x 256 pixels); empty for none, which leaves job.png empty.
    void setPreview(const std::vector<unsigned char>& png) { m_preview = png; }
    // Initial job status; the spooler sends the job on its own when the
    // lower-cased status contains "send".
    void setStatus(const wxString& status) { m_status = status; }
    // The file that holds the cutter command stream (the spool file of a
    // type-5 port). It belongs to the job from here on.
    void setFilename(const wxString& path) { m_filename = path; }
    void setDimensions(const wxString& dimensions) { m_dimensions = dimensions; }
    void setManufacturer(const wxString& manufacturer) { m_manufacturer = manufacturer; }
    void setNumCopies(int64_t copies) { m_numCopies = copies; }
    void setJobInformation(const wxString& date, const wxString& customerName, const wxString& vinylInfo,
                           const wxString& treatment, const wxString& signMaterial, const wxString& estimatedTime,
                           const wxString& misc);

    // --- where the spooler is ---
    // Host name or address, and port (a number or a service name) of the
    // spooler program (the configured SpoolerIP and SpoolerPort).
    void setRemoteIP(const wxString& host, const wxString& port)
    {
        m_remoteHost = host;
        m_remotePort = port;
    }
    // The per-user data folder: its config.xml gives the job-id settings and
    // its "Spool" folder keeps archives that could not be sent. Default: the
    // toolkit's per-user data folder.
    void setUserDataDir(const wxString& dir) { m_userDataDir = dir; }
    // One time limit in milliseconds for every wait of the following requests,
    // in place of kUploadTimeoutMs and kQueryTimeoutMs; 0 restores those.
    void setTimeout(int ms) { m_timeoutMs = ms < 0 ? 0 : ms; }

    // --- outcome ---
    bool isError() const { return m_errorFlag; }
    // English text of the first failure; empty without one.
    const wxString& getErrorText() const { return m_errorText; }
    // The translated text to show after a failed upload: kNoSuchCutterText
    // when the spooler refused the job and lists no cutter of its
    // destination, else kSendFailedText; 0 without a failed upload.
    long getUserTextId() const { return m_userTextId; }
    // Where the job waits after a failed sendJob or sendArchive: the kept job
    // archive (or, when no archive could be made, the cut-data file); empty
    // when nothing was kept.
    const wxString& getKeptFile() const { return m_keptFile; }

    // --- requests ---
    // Packs the job (job.xml, job.png, a copy of the cut-data file) into an
    // archive in the system's temporary folder, deletes the cut-data file, and
    // uploads the archive. Sets the error flag when the archive cannot be made
    // or the spooler cannot be reached, refuses the archive or does not
    // confirm it whole; the job is then kept (getKeptFile).
    void sendJob();
    // Uploads a job archive kept by an earlier sendJob (or any archive file)
    // and deletes it once the spooler has taken it whole. On failure the file
    // stays and is named by getKeptFile. False on failure.
    bool sendArchive(const wxString& archivePath);
    // The spooler's device names in its order; empty on failure (error flag
    // set) and when the spooler serves no device.
    std::vector<wxString> requestMachines();
    // Sends device "#" query (the query being plug-in name "#" command) and
    // returns the reply text; empty on failure (error flag set). A reply that
    // comes short gives the bytes that arrived.
    wxString poll(const wxString& device, const wxString& query);

private:
    int timeout(int standard) const { return m_timeoutMs > 0 ? m_timeoutMs : standard; }
    void fail(const wxString& text);
    void failUpload(const wxString& text);
    wxString userDataDir() const;
    bool connect(platform::TcpClient& socket, int timeoutMs);
    // Reads a framed reply (length, text); false with the error set when no
    // acceptable length arrives.
    bool readReply(platform::TcpClient& socket, int timeoutMs, std::string& bytes);
    bool upload(const wxString& archivePath);
    // After an upload the spooler refused with a reset: asks it for its
    // cutters and, when the destination is none of them, says so (text and
    // kNoSuchCutterText).
    void explainRefusal();
    // Moves an archive that could not be sent into the Spool folder; the path
    // it has afterwards (unchanged when it cannot be moved).
    wxString keep(const wxString& archivePath);

    wxString m_destination;
    wxString m_jobName = "trelvic.ai";
    std::vector<unsigned char> m_preview;
    wxString m_status = "send";
    wxString m_filename;
    wxString m_remoteHost = "localhost";
    wxString m_remotePort = "3500";
    wxString m_dimensions;
    wxString m_manufacturer;
    int64_t m_numCopies = 0;
    wxString m_date, m_customerName, m_vinylInfo, m_treatment, m_signMaterial, m_estimatedTime, m_misc;
    bool m_errorFlag = false;

    wxString m_errorText;
    long m_userTextId = 0;
    bool m_uploadReset = false; // the spooler reset the last upload
    wxString m_keptFile;
    wxString m_userDataDir;
    int m_timeoutMs = 0;
};

} // namespace trv
