#pragma once
// A spooler data folder in a temporary folder, devices with short waits, and a
// window stand-in that records the devices' thread events with the progress of
// the job they concern at the moment they were queued.

#include "spooler/device.h"

#include "device/job_archive.h"
#include "tests/support/test_env.h"

#include <wx/event.h>
#include <wx/log.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace trv::test {

// Records ID_JOB_PROGRESS / ID_JOB_FINISHED as they are queued (on the
// device's thread), with the progress of one watched job at that moment.
class EventRecorder : public wxEvtHandler {
public:
    struct Event {
        int id;
        int progress;
    };
    void watch(spooler::device* dev, const wxString& file)
    {
        std::lock_guard lock(m_mutex);
        m_device = dev;
        m_file = file;
    }
    // Runs on the device's thread when a finished event is queued.
    std::function<void()> onFinished;

    void QueueEvent(wxEvent* event) override
    {
        std::unique_ptr<wxEvent> owned(event);
        if (event->GetId() == spooler::ID_JOB_FINISHED && onFinished)
            onFinished();
        std::lock_guard lock(m_mutex);
        int progress = -1;
        spooler::job j;
        if (m_device && m_device->findJob(m_file, j))
            progress = j.progress;
        m_events.push_back({event->GetId(), progress});
        m_changed.notify_all();
    }
    std::vector<Event> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int count(int id) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const Event& e : m_events)
            n += e.id == id;
        return n;
    }
    // Waits until `n` finished events were queued in all.
    bool waitForFinished(int n, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] {
            int seen = 0;
            for (const Event& e : m_events)
                seen += e.id == spooler::ID_JOB_FINISHED;
            return seen >= n;
        });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    spooler::device* m_device = nullptr;
    wxString m_file;
};

class SpoolerTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The spooler's data folder (with separator) and its queue folder.
    wxString dataFolder() const { return m_context.dataFolder; }
    std::filesystem::path queueDir() const { return path("data") / "queue"; }
    std::filesystem::path configPath() const { return path("data") / "config.xml"; }
    void writeConfig(const std::string& xml) { writeFile(configPath(), xml); }
    // A config.xml with the given spooler keys and device elements (raw XML).
    void writeConfig(const std::string& keys, const std::string& devices);
    // A device element for a network cutter on 127.0.0.1.
    static std::string tcpDevice(const std::string& name, int port, const std::string& extra = "");

    struct ArchiveSpec {
        std::string destination = "A";
        std::string name = "job";
        std::string data = "IN;PU0,0;PD100,100;";
        std::string status = "send";
        std::string folder = "current";
        std::string manufacturer = "HP";
        uint64_t created = 0;
        std::vector<unsigned char> preview; // job.png; none when empty
    };
    // An archive as the main program writes it, in the queue folder.
    wxString makeArchive(const std::string& file, const ArchiveSpec& spec,
                         const trv::cJobIdCipher& cipher = trv::cJobIdCipher());

    // A device whose worker starts passes at once (waits shortened to none).
    spooler::device* startDevice(const wxString& name);
    // Stops every device started (waits for running passes).
    void stopDevices();

    spooler::deviceContext m_context;
    EventRecorder m_recorder;
    std::vector<spooler::device*> m_devices;
};

// The toolkit's log lines while it lives (the server logs from its
// connections' threads: the lines reach it once the main thread flushes).
class LogLines : public wxLog {
public:
    LogLines() : m_old(wxLog::SetActiveTarget(this)), m_level(wxLog::GetLogLevel())
    {
        wxLog::SetLogLevel(wxLOG_Message);
    }
    ~LogLines() override
    {
        wxLog::SetLogLevel(m_level);
        wxLog::SetActiveTarget(m_old);
    }
    std::string text()
    {
        wxLog::FlushActive();
        return m_text;
    }

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& line) override { m_text += line.utf8_string() + "\n"; }

private:
    wxLog* m_old;
    wxLogLevel m_level;
    std::string m_text;
};

// A TCP port on 127.0.0.1 where nothing listens.
int refusedPort();

// A client socket on loopback, optionally bound to a local address first.
class Client {
public:
    Client(int port, const char* from = nullptr, const char* to = "127.0.0.1");
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool connected() const { return m_connected; }
    void send(const std::string& bytes);
    // Everything, or false once the connection broke.
    bool sendAll(const std::string& bytes);
    void endSending();
    // Ends the connection with a reset (what is not yet read is lost).
    void resetNow();
    // Everything until the server ends the connection (waiting at most
    // waitMs for each piece).
    std::string receiveAll(int waitMs = 10000);
    // receiveAll met a reset: the server refused or dropped what was sent.
    bool wasReset() const { return m_reset; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_reset = false;
};

// A length of the spooler protocol: 4 bytes, little-endian.
std::string le(int32_t n);

} // namespace trv::test
