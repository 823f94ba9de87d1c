#pragma once
// The job server: main programs reach the spooler over TCP, one request per
// connection (device/spooler_protocol.h): "MREQ" asks for the cutters, "POLL"
// for a cutter's answer, anything else is a job archive to queue.
//
// Sockets are served off the main thread, one thread per connection (at most
// kMaxConnections, and kMaxPerPeer from one address; more from one address
// wait unread for their turn, up to the request time-limit; others are
// closed at once),
// so a slow or silent peer never holds up the window or the others. A
// connection must deliver its request's head (the code, a poll's request, an
// upload's first kUploadHead bytes) within the request time-limit, and an
// upload must keep coming at kMinUploadRate on average once that limit has
// passed: peers that trickle bytes are closed, so no one holds a slot for
// ever. Connections still waiting for their head hold at most
// kMaxHeadPending slots. When a new connection finds no room, the oldest of
// them is closed to make it: first one from an address that has lately had
// a connection closed before its head came (a trickler), else one that has
// waited kMakeRoomAfterMs; a new connection from such an address makes no
// room and is closed. So peers that trickle, however many and from however
// many addresses, reconnecting as soon as they are closed, never lock out a
// main program that delivers its request. Only peers of the allowed
// list are served; others are closed before a byte is read. An upload is
// written to a temporary file outside the queue folder and renamed into it
// under a name that is new ("<seconds>.job", then "<seconds>-1.job", …) once
// its stream ended in order; a read error, the time limits or the size limit
// drop it with its file. A poll is answered on its connection's thread (it
// may wait many seconds for a cutter); offering a stored archive runs on the
// main thread through `post`.
//
// Threads: start/stop and setDeviceNames on the main thread. stop() waits for
// every connection's thread.

#include "platform/tcplistener.h"

#include <wx/string.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trv {
class cAtomicFile;
}

namespace spooler {

using trv::cAtomicFile;

class jobServer {
public:
    // Runs a piece of work on the main thread (the window: CallAfter).
    using poster = std::function<void(std::function<void()>)>;
    struct handlers {
        // The connection's thread: a poll's answer for device, plug-in and
        // command. It may take as long as the cutter keeps it waiting.
        std::function<wxString(const wxString& device, const wxString& plugin, const wxString& command)> poll;
        // Main thread: an archive now in the queue folder.
        std::function<void(const wxString& file)> uploaded;
        // Any thread: a line for the log (a refused peer, a dropped upload).
        std::function<void(const wxString& text)> log;
    };

    static constexpr int kMaxConnections = 64;
    // From one peer address: one machine, however slow, leaves the others
    // most of the slots.
    static constexpr int kMaxPerPeer = 16;
    static constexpr int kIdleTimeoutMs = 30000;
    // For a request's head, and for the peer to close after our reply.
    static constexpr int kRequestTimeoutMs = 10000;
    // Bytes per second an upload must average once the request time-limit
    // has passed (a 1 GiB upload then has 18 hours; a peer trickling a byte
    // now and then is closed).
    static constexpr uint64_t kMinUploadRate = 16 * 1024;
    static constexpr uint64_t kMaxUpload = uint64_t(1) << 30;
    // An upload has delivered its head with this many bytes (or its whole
    // stream, when shorter): a second's worth at the least rate.
    static constexpr uint64_t kUploadHead = kMinUploadRate;
    // Slots that connections still waiting for their request's head may hold.
    static constexpr int kMaxHeadPending = kMaxConnections / 2;
    // A waiting connection of an address not known as a trickler is closed
    // for a newcomer only after this long.
    static constexpr int kMakeRoomAfterMs = 1000;
    // How long an address counts as a trickler after a connection of it was
    // closed before its head came.
    static constexpr int kTricklerMs = 60000;
    // Connections beyond kMaxPerPeer wait unread for their turn (at most the
    // request time-limit), so that a burst from one main program is served
    // whole: this many from one address, and in all.
    static constexpr size_t kMaxParkedPerPeer = 64;
    static constexpr size_t kMaxParked = 256;
    static constexpr int32_t kMaxPollLength = 4096;

    // incoming: folder for uploads being received (outside queue); queue: the
    // queue folder. Both with trailing separators.
    jobServer(const wxString& incoming, const wxString& queue, poster post, handlers on);
    ~jobServer();
    jobServer(const jobServer&) = delete;
    jobServer& operator=(const jobServer&) = delete;

    // Listens on address (empty: every IPv4 interface) and port, serving the
    // peers of allowed (empty: loopback, private and link-local networks).
    // false with error() when the port cannot be bound; the old listener is
    // closed in every case, connections being served go on.
    bool start(const wxString& address, const wxString& port, const wxString& allowed);
    // Closes the listener and every connection; waits for their threads.
    void stop();
    bool isListening() const { return m_listener.isListening(); }
    int getPort() const { return m_listener.port(); }
    const wxString& error() const { return m_error; }
    // The names MREQ answers, in device order.
    void setDeviceNames(const std::vector<wxString>& names);
    // Removes leftovers of uploads cut short by a crash.
    void cleanIncoming();
    // Milliseconds a connection may stay silent (tests shorten it).
    void setIdleTimeout(int ms) { m_idleMs = ms; }
    // Milliseconds a request's head may take (tests shorten it).
    void setRequestTimeout(int ms) { m_requestMs = ms; }

private:
    struct connection;
    using clock = std::chrono::steady_clock;

    void acceptLoop();
    // Under m_mutex: counts a new connection in, making room when allowed;
    // null when there is none.
    std::shared_ptr<connection> admit(int fd, const std::string& peer, clock::time_point now, bool mayMakeRoom);
    // Accept thread: lets waiting connections in as their machine's slots
    // free, in order; closes those that waited too long or are a trickler's.
    void admitParked();
    void startWorker(const std::shared_ptr<connection>& conn);
    // Under m_mutex: room for a connection from peer, by closing a waiting
    // one. False when there is none to close.
    bool makeRoom(const std::string& peer, clock::time_point now);
    // Under m_mutex.
    bool isTrickler(const std::string& peer, clock::time_point now);
    void markTrickler(const std::string& peer, clock::time_point now);
    // The connection's request head came: it no longer waits. False when it
    // was closed to make room meanwhile.
    bool headDelivered(connection& c);
    // The server closes the connection before its head came.
    void headLate(connection& c);
    // Ends the accept thread and closes the listening socket.
    void closeListener();
    // Joins the connection threads that have ended (all: every one, waiting).
    void joinWorkers(bool all);
    void serve(connection& c);
    void serveUpload(connection& c, const std::string& first);
    // Renames a whole upload into the queue under a free name; empty when
    // that failed (the upload is dropped then).
    wxString storeUpload(cAtomicFile& upload);
    void log(const wxString& text);

    const wxString m_incoming;
    const wxString m_queue;
    poster m_post;
    handlers m_on;
    trv::platform::TcpListener m_listener;
    trv::platform::AddressList m_allowed;
    wxString m_error;
    std::thread m_acceptThread;
    std::atomic<bool> m_stop{false};       // the server ends: connections too
    std::atomic<bool> m_acceptStop{false}; // the listener ends
    std::atomic<int> m_idleMs{kIdleTimeoutMs};
    std::atomic<int> m_requestMs{kRequestTimeoutMs};
    // One per connection; the accept thread and stop() only.
    struct worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<worker> m_workers;
    // Connections beyond their machine's share, waiting unread (accept
    // thread only; m_mutex for the accept thread's look at them).
    struct parkedConnection {
        int fd;
        std::string peer;
        clock::time_point since;
    };
    std::vector<parkedConnection> m_parked;

    std::mutex m_mutex; // guards what follows
    int m_connections = 0;
    std::map<std::string, int> m_perPeer; // connections served, by peer address
    // Connections waiting for their request head, oldest first.
    std::list<std::shared_ptr<connection>> m_waiting;
    // Addresses whose connection was lately closed before its head came, and when.
    std::map<std::string, clock::time_point> m_tricklers;
    std::string m_deviceList; // the MREQ reply's text
};

} // namespace spooler
