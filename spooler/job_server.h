#pragma once
// The job server: main programs reach the spooler over TCP, one request per
// connection (device/spooler_protocol.h): "MREQ" asks for the cutters, "POLL"
// for a cutter's answer, anything else is a job archive to queue.
//
// Sockets are served off the main thread, one thread per connection (at most
// kMaxConnections, and kMaxPerPeer from one address), so a slow or silent
// peer never holds up the window or the others.
//
// A peer can stall the server wherever it is to act: before its request's
// head is in (the code, a poll's request, an upload's first kUploadHead
// bytes), while its upload's body comes, when its answer is written and
// while the server waits for it to close after the answer. At each of them
// a connection is bounded in time: the head within the request time-limit,
// an upload at kMinUploadRate on average once that limit has passed, the
// answer written and the peer's close within the request time-limit after
// it. A connection counts against the slots until its exchange has ended,
// whatever its stage; a poll being forwarded to its cutter is the cutter's
// time, not the peer's, and is never closed, nor is an upload waiting for
// its verdict (the spooler's time). Connections still waiting for
// their head hold at most kMaxHeadPending slots.
//
// When a new connection finds no room, the oldest stalling connection is
// closed to make it: first one of an address that has lately stalled (a
// staller), else one that waited kMakeRoomAfterMs for its head or for its
// close after its answer, or an upload below the least rate. When none
// stalls long enough yet (peers that all came back at once), the newcomer
// waits unread until one does. A connection closed for stalling marks its
// address a staller for kTricklerMs; a new connection from a staller makes
// no room, waits for none and is refused. So peers that trickle or stall,
// however many and from however many addresses, reconnecting as soon as
// they are closed, never lock out a main program that delivers its request.
//
// Connections beyond their machine's kMaxPerPeer wait unread too, in order,
// for one of its slots (a burst of uploads from one main program is stored
// whole). One that has waited kMaxParkedMs is taken beyond its machine's
// share while a share of the slots stays free for the others, else refused
// with a reset. That is within the main program's wait for the end of its
// upload, so it sees the refusal and keeps its job: an upload is either
// stored whole or refused where its sender sees it, never closed unread
// in silence. Every connection the server closes or refuses, other than
// at the end of its exchange, is logged with its address and why (repeats
// of one address and cause within kLogRepeatMs as one line).
//
// Only peers of the allowed list are served; others are closed before a
// byte is read. An upload is written to a temporary file outside the queue
// folder and renamed into it under a name that is new ("<seconds>.job",
// then "<seconds>-1.job", …) once its stream ended in order; a read error,
// the time limits or the size limit drop it with its file, with a reset.
// Ending the connection in order is the upload's acknowledgement: it comes
// only once a device takes the archive (the verdict waits while the
// devices load) and the archive is in the queue, and never after the
// sender reset, at whatever moment. A
// poll is answered on its connection's thread (it may wait many seconds
// for a cutter); offering a stored archive runs on the main thread through
// `post`.
//
// Threads: start/stop and setDeviceNames on the main thread. stop() waits for
// every connection's thread. The accept thread and the connection threads
// are the toolkit's (wxThread): a poll runs the devices', ports' and
// plug-ins' code on them, which switches the toolkit's log off around its
// calls, and the toolkit frees what it keeps per thread for that only when
// one of its own threads ends.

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
#include <optional>
#include <string>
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
        // The connection's thread: why no device would ever take the job
        // archive received whole at path (it names no device of the spooler,
        // or it is no job archive), naming its destination; empty when a
        // device takes it. Unset while that cannot be known (the devices are
        // being loaded) and until passed or giveUp() said so first. A
        // refused upload, and one whose verdict is unknown, is reset, never
        // stored.
        std::function<std::optional<wxString>(const wxString& path, std::chrono::steady_clock::time_point until,
                                              const std::function<bool()>& giveUp)>
            refusal;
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
    // A stalling connection of an address not known as a staller is closed
    // for a newcomer only after this long in its stage.
    static constexpr int kMakeRoomAfterMs = 1000;
    // How long an address counts as a staller after a connection of it was
    // closed for stalling.
    static constexpr int kTricklerMs = 60000;
    // Connections beyond kMaxPerPeer wait unread for their turn, so that a
    // burst from one main program is served whole: this many from one
    // address, and in all; each at most kMaxParkedMs (or the request
    // time-limit when shorter). Well within the main program's wait for
    // the end of its upload (trv::spooler::kUploadTimeoutMs), so that it
    // sees a refusal.
    static constexpr size_t kMaxParkedPerPeer = 64;
    static constexpr size_t kMaxParked = 256;
    static constexpr int kMaxParkedMs = 5000;
    // Log lines of one address and cause within this long are one line.
    static constexpr int kLogRepeatMs = 10000;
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
    // Where a connection's exchange stands.
    enum class stage {
        head,    // waiting for its request's head
        body,    // an upload's body coming
        forward, // a poll with its cutter, or an upload waiting for its verdict
        answer,  // its answer being written, then waiting for its close
    };

    void acceptLoop();
    // Under m_mutex: counts a new connection in, making room when allowed;
    // null when there is none.
    std::shared_ptr<connection> admit(int fd, const std::string& peer, clock::time_point now, bool mayMakeRoom);
    // Accept thread: lets waiting connections in as their machine's slots
    // free, in order; refuses those that waited too long and find no room.
    void admitParked();
    // Main thread, no accept thread running: refuses every waiting connection.
    void refuseParked(const wxString& why);
    void startWorker(const std::shared_ptr<connection>& conn);
    // Under m_mutex: room for a connection from peer, by closing a stalling
    // one. False when there is none to close.
    bool makeRoom(const std::string& peer, clock::time_point now);
    // Under m_mutex: why c stalls (empty: it does not).
    wxString stalling(const connection& c, clock::time_point now, bool staller) const;
    // Under m_mutex: c no longer counts.
    void uncount(const connection& c);
    // Under m_mutex.
    bool isTrickler(const std::string& peer, clock::time_point now);
    void markTrickler(const std::string& peer, clock::time_point now);
    // The connection's exchange moves on to `to`. False when it was closed to
    // make room meanwhile.
    bool setStage(connection& c, stage to);
    // An upload's bytes so far.
    void setBytes(connection& c, uint64_t bytes);
    // The server closes c for stalling: its address is remembered, the
    // reason logged.
    void stalled(connection& c, const wxString& why);
    // Logs why c ends without its exchange, unless it was closed to make
    // room, which logs its own reason.
    void ended(const connection& c, const char* kind, const wxString& why);
    // Ends the accept thread and closes the listening socket.
    void closeListener();
    // Joins the connection threads that have ended (all: every one, waiting).
    void joinWorkers(bool all);
    void serve(connection& c);
    void serveUpload(connection& c, const std::string& first);
    // Writes the answer and waits for the peer's close; ends the connection.
    void answer(connection& c, const std::string& reply);
    // Renames a whole upload into the queue under a free name; empty when
    // that failed (the upload is dropped then).
    wxString storeUpload(cAtomicFile& upload);
    void log(const wxString& text);
    // A line about a connection of peer: logged at once, or counted when the
    // same peer and kind were logged within kLogRepeatMs.
    void note(const std::string& peer, const char* kind, const wxString& text);
    // Logs the counts of repeated lines whose time has come (all: every one).
    void flushNotes(bool all);

    const wxString m_incoming;
    const wxString m_queue;
    poster m_post;
    handlers m_on;
    trv::platform::TcpListener m_listener;
    trv::platform::AddressList m_allowed;
    wxString m_error;
    // The server's threads are the toolkit's own: see serverThread.
    class serverThread;
    std::unique_ptr<serverThread> m_acceptThread;
    std::atomic<bool> m_stop{false};       // the server ends: connections too
    std::atomic<bool> m_acceptStop{false}; // the listener ends
    std::atomic<int> m_idleMs{kIdleTimeoutMs};
    std::atomic<int> m_requestMs{kRequestTimeoutMs};
    // One per connection; the accept thread and stop() only.
    struct worker {
        std::unique_ptr<serverThread> thread;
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

    // Repeated log lines: by peer and kind, the first line's time and text
    // and how many more came since.
    struct noted {
        clock::time_point since;
        wxString text;
        unsigned more = 0;
    };
    std::mutex m_noteMutex;
    std::map<std::string, noted> m_notes;
    clock::time_point m_notesFlushed;

    std::mutex m_mutex; // guards what follows
    int m_connections = 0;
    int m_headPending = 0;                // connections counted in stage::head
    std::map<std::string, int> m_perPeer; // connections served, by peer address
    // Every connection counted, oldest first.
    std::list<std::shared_ptr<connection>> m_open;
    // Addresses whose connection was lately closed for stalling, and when.
    std::map<std::string, clock::time_point> m_tricklers;
    std::string m_deviceList; // the MREQ reply's text
};

} // namespace spooler
