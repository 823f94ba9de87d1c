#include "spooler/job_server.h"

#include "device/spooler_protocol.h"
#include "model/atomic_file.h"
#include "model/number_text.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace spooler {

namespace {

using trv::cSpoolerProtocol;
namespace platform = trv::platform;

// How long one wait for bytes lasts before the stop flag is looked at again.
constexpr int kSliceMs = 200;
// Addresses remembered as stallers at most (the oldest are forgotten first),
// and repeated log lines counted at most.
constexpr size_t kMaxTricklers = 4096;

} // namespace

// One of the server's threads. The toolkit keeps state for every thread that
// touches its log (the switch wxLogNull turns, log lines waiting for the main
// thread) and frees it when one of its own threads ends, never for others:
// each connection served on a std::thread that polled a cutter or logged left
// about 1.6 KB behind for good.
class jobServer::serverThread : public wxThread {
public:
    explicit serverThread(std::function<void()> work) : wxThread(wxTHREAD_JOINABLE), m_work(std::move(work)) {}
    // Null when the system gives no thread.
    static std::unique_ptr<serverThread> start(std::function<void()> work)
    {
        auto thread = std::make_unique<serverThread>(std::move(work));
        if (thread->Create() != wxTHREAD_NO_ERROR)
            return nullptr;
        thread->Run();
        return thread;
    }

protected:
    ExitCode Entry() override
    {
        m_work();
        return nullptr;
    }

private:
    std::function<void()> m_work;
};

struct jobServer::connection {
    connection(int socket, std::string from) : fd(socket), peer(std::move(from)), accepted(clock::now()) {}
    const int fd;
    const std::string peer;
    // When it was let in (a connection that waited unread for its turn
    // counts its time-limits from here: the wait was the server's).
    const clock::time_point accepted;
    // Closed to make room: its thread ends it and stores nothing.
    std::atomic<bool> closedForRoom{false};
    // Guarded by m_mutex:
    stage step = stage::head;
    clock::time_point stepSince = accepted;
    uint64_t bytes = 0; // an upload's bytes so far
    wxString whyClosed; // with closedForRoom
};

namespace {

wxString address(const std::string& peer)
{
    return wxString::FromUTF8(peer.c_str());
}

long long milliseconds(std::chrono::steady_clock::duration d)
{
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Written with the standard library: wxString::FromCDouble reads the
// toolkit's current locale object, which its first use creates without a
// lock, and connection threads that logged their stalls at once corrupted it.
wxString seconds(long long ms)
{
    return trv::numberText(static_cast<double>(ms) / 1000.0, std::chars_format::fixed, 1) + " s";
}

} // namespace

jobServer::jobServer(const wxString& incoming, const wxString& queue, poster post, handlers on)
    : m_incoming(incoming), m_queue(queue), m_post(std::move(post)), m_on(std::move(on))
{
    setDeviceNames({});
}

jobServer::~jobServer()
{
    stop();
}

void jobServer::log(const wxString& text)
{
    if (m_on.log)
        m_on.log(text);
}

namespace {

// One line for `more` lines like text that came within the given time.
wxString repeated(unsigned more, const wxString& text, std::chrono::steady_clock::duration within)
{
    return wxString::Format("%u more like this within %s: %s", more, seconds(milliseconds(within)), text);
}

} // namespace

void jobServer::note(const std::string& peer, const char* kind, const wxString& text)
{
    const auto now = clock::now();
    std::vector<wxString> lines;
    {
        std::lock_guard lock(m_noteMutex);
        const std::string key = peer + ' ' + kind;
        const auto it = m_notes.find(key);
        if (it != m_notes.end()) {
            if (now - it->second.since < std::chrono::milliseconds(kLogRepeatMs)) {
                ++it->second.more;
                return;
            }
            if (it->second.more > 0)
                lines.push_back(repeated(it->second.more, it->second.text, now - it->second.since));
            m_notes.erase(it);
        } else if (m_notes.size() >= kMaxTricklers) {
            // A flood from many addresses: what is counted is logged now.
            for (const auto& [k, n] : m_notes)
                if (n.more > 0)
                    lines.push_back(repeated(n.more, n.text, now - n.since));
            m_notes.clear();
        }
        m_notes[key] = {now, text, 0};
    }
    lines.push_back(text);
    for (const wxString& line : lines)
        log(line);
}

void jobServer::flushNotes(bool all)
{
    const auto now = clock::now();
    std::vector<wxString> lines;
    {
        std::lock_guard lock(m_noteMutex);
        if (!all && now - m_notesFlushed < std::chrono::milliseconds(kSliceMs * 5))
            return;
        m_notesFlushed = now;
        for (auto it = m_notes.begin(); it != m_notes.end();) {
            if (!all && now - it->second.since < std::chrono::milliseconds(kLogRepeatMs)) {
                ++it;
                continue;
            }
            if (it->second.more > 0)
                lines.push_back(repeated(it->second.more, it->second.text, now - it->second.since));
            it = m_notes.erase(it);
        }
    }
    for (const wxString& line : lines)
        log(line);
}

void jobServer::setDeviceNames(const std::vector<wxString>& names)
{
    const std::string text = cSpoolerProtocol::encodeText(cSpoolerProtocol::deviceListText(names));
    std::lock_guard lock(m_mutex);
    m_deviceList = text;
}

void jobServer::cleanIncoming()
{
    if (wxDir::Exists(m_incoming))
        trv::removeStaleTemporaries(m_incoming);
}

bool jobServer::start(const wxString& address, const wxString& port, const wxString& allowed)
{
    // Connections being served go on: a poll may wait for its cutter for
    // many seconds, and the window must not wait with it. Those waiting
    // for their turn wait on under the new listener.
    closeListener();
    m_error.clear();
    std::vector<std::string> bad;
    m_allowed = platform::AddressList::parse(allowed.utf8_string(), &bad);
    for (const std::string& entry : bad)
        log("allowedclients: \"" + wxString::FromUTF8(entry.c_str()) + "\" is not an address or subnet; left out");
    // An empty list, or one of nothing but bad entries, is the default; it
    // never becomes "everyone".
    if (m_allowed.empty())
        m_allowed = platform::AddressList::localNetworks();
    {
        wxLogNull quiet;
        if (!wxDir::Exists(m_incoming))
            wxFileName::Mkdir(m_incoming, 0700, wxPATH_MKDIR_FULL);
    }
    if (!m_listener.listen(address.utf8_string(), port.Strip(wxString::both).utf8_string())) {
        m_error = wxString::FromUTF8(m_listener.error().c_str());
        log(m_error);
        refuseParked("the spooler cannot listen");
        return false;
    }
    m_stop = false;
    m_acceptThread = serverThread::start([this] { acceptLoop(); });
    if (!m_acceptThread) {
        m_listener.close();
        m_error = "cannot listen on " + address + ":" + port + ": no thread to accept connections";
        log(m_error);
        refuseParked("the spooler cannot listen");
        return false;
    }
    return true;
}

void jobServer::closeListener()
{
    m_acceptStop = true;
    m_listener.close();
    if (m_acceptThread) {
        m_acceptThread->Wait();
        m_acceptThread.reset();
    }
    m_acceptStop = false;
}

void jobServer::stop()
{
    m_stop = true;
    closeListener();
    refuseParked("the spooler stops");
    // Joined, not only counted: no thread of the server is left running in the
    // toolkit's or the library's code when the program ends.
    joinWorkers(true);
    flushNotes(true);
}

void jobServer::refuseParked(const wxString& why)
{
    for (const parkedConnection& p : m_parked) {
        platform::closeConnection(p.fd, true);
        note(p.peer, "stop", "refused a waiting connection from " + address(p.peer) + ": " + why);
    }
    m_parked.clear();
}

void jobServer::acceptLoop()
{
    while (!m_stop && !m_acceptStop) {
        std::string peer;
        const int fd = m_listener.accept(kSliceMs, peer);
        admitParked();
        flushNotes(false);
        if (fd < 0)
            continue;
        if (!m_allowed.contains(peer)) {
            platform::closeConnection(fd, true);
            note(peer, "stranger", "refused a connection from " + address(peer) + " (not in allowedclients)");
            continue;
        }
        std::shared_ptr<connection> conn;
        bool park = false;
        wxString refusal;
        {
            std::lock_guard lock(m_mutex);
            const auto served = m_perPeer.find(peer);
            const bool peerFull = served != m_perPeer.end() && served->second >= kMaxPerPeer;
            size_t parkedOfPeer = 0;
            for (const parkedConnection& p : m_parked)
                parkedOfPeer += p.peer == peer;
            const auto now = clock::now();
            if (peerFull || parkedOfPeer > 0) {
                // A burst from one machine waits its turn, in order; a
                // staller's does not.
                if (isTrickler(peer, now))
                    refusal = wxString::Format("its %d connections are busy and it lately stalled", kMaxPerPeer);
                else if (parkedOfPeer >= kMaxParkedPerPeer || m_parked.size() >= kMaxParked)
                    refusal = wxString::Format("%llu of its connections wait already",
                                               static_cast<unsigned long long>(parkedOfPeer));
                else
                    park = true;
            } else {
                conn = admit(fd, peer, now, true);
                // No room and none stalling long enough to close (peers that
                // all came back at once): it waits for a stalling one, unless
                // it is a staller's.
                if (!conn && isTrickler(peer, now))
                    refusal = "no room, and it lately stalled";
                else if (!conn && m_parked.size() >= kMaxParked)
                    refusal = wxString::Format("no room (%d connections, none stalling)", m_connections);
                else
                    park = !conn;
            }
        }
        if (park) {
            m_parked.push_back({fd, peer, clock::now()});
        } else if (conn) {
            startWorker(conn);
        } else {
            platform::closeConnection(fd, true);
            note(peer, "noroom", "refused a connection from " + address(peer) + ": " + refusal);
        }
    }
}

std::shared_ptr<jobServer::connection> jobServer::admit(int fd, const std::string& peer, clock::time_point now,
                                                        bool mayMakeRoom)
{
    if (m_connections >= kMaxConnections || m_headPending >= kMaxHeadPending)
        if (!mayMakeRoom || !makeRoom(peer, now))
            return nullptr;
    ++m_connections;
    ++m_headPending;
    ++m_perPeer[peer];
    auto conn = std::make_shared<connection>(fd, peer);
    m_open.push_back(conn);
    return conn;
}

void jobServer::admitParked()
{
    const auto now = clock::now();
    const auto limit = std::chrono::milliseconds(std::min(m_requestMs.load(), kMaxParkedMs));
    for (auto it = m_parked.begin(); it != m_parked.end();) {
        std::shared_ptr<connection> conn;
        wxString refusal;
        {
            std::lock_guard lock(m_mutex);
            const auto served = m_perPeer.find(it->peer);
            if (served == m_perPeer.end() || served->second < kMaxPerPeer)
                conn = admit(it->fd, it->peer, now, true);
            if (!conn && now - it->since >= limit) {
                // Its machine's slots stayed busy, with uploads that keep
                // coming: taken beyond its share while that leaves a share
                // for the others, else refused while its sender still waits
                // to hear.
                if (!isTrickler(it->peer, now) && m_connections + kMaxPerPeer < kMaxConnections &&
                    m_headPending < kMaxHeadPending)
                    conn = admit(it->fd, it->peer, now, false);
                else
                    refusal = wxString::Format("it waited %s for room (its machine has %d connections served)",
                                               seconds(milliseconds(now - it->since)),
                                               served == m_perPeer.end() ? 0 : served->second);
            }
        }
        if (conn) {
            startWorker(conn);
            it = m_parked.erase(it);
        } else if (!refusal.empty()) {
            platform::closeConnection(it->fd, true);
            note(it->peer, "parked", "refused a connection from " + address(it->peer) + ": " + refusal);
            it = m_parked.erase(it);
        } else {
            ++it;
        }
    }
}

void jobServer::startWorker(const std::shared_ptr<connection>& conn)
{
    joinWorkers(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<serverThread> thread = serverThread::start([this, conn, done] {
        try {
            serve(*conn);
        } catch (...) {
            platform::closeConnection(conn->fd, true);
            ended(*conn, "failed", "the server failed serving it");
        }
        {
            std::lock_guard lock(m_mutex);
            // One closed to make room was no longer counted.
            if (!conn->closedForRoom)
                uncount(*conn);
        }
        *done = true;
    });
    if (!thread) {
        // No thread to serve it (the system's limit): refused where its
        // peer sees it, never left unread.
        platform::closeConnection(conn->fd, true);
        {
            std::lock_guard lock(m_mutex);
            if (!conn->closedForRoom)
                uncount(*conn);
        }
        note(conn->peer, "nothread", "refused a connection from " + address(conn->peer) + ": no thread to serve it");
        return;
    }
    m_workers.push_back({std::move(thread), std::move(done)});
}

void jobServer::uncount(const connection& c)
{
    --m_connections;
    if (c.step == stage::head)
        --m_headPending;
    if (--m_perPeer[c.peer] <= 0)
        m_perPeer.erase(c.peer);
    m_open.remove_if([&](const std::shared_ptr<connection>& o) { return o.get() == &c; });
}

bool jobServer::isTrickler(const std::string& peer, clock::time_point now)
{
    const auto it = m_tricklers.find(peer);
    if (it == m_tricklers.end())
        return false;
    if (now - it->second < std::chrono::milliseconds(kTricklerMs))
        return true;
    m_tricklers.erase(it);
    return false;
}

void jobServer::markTrickler(const std::string& peer, clock::time_point now)
{
    if (m_tricklers.size() >= kMaxTricklers && !m_tricklers.count(peer)) {
        auto oldest = m_tricklers.begin();
        for (auto it = m_tricklers.begin(); it != m_tricklers.end(); ++it)
            if (it->second < oldest->second)
                oldest = it;
        m_tricklers.erase(oldest);
    }
    m_tricklers[peer] = now;
}

wxString jobServer::stalling(const connection& c, clock::time_point now, bool staller) const
{
    const auto waited = now - c.stepSince;
    const bool longEnough = waited >= std::chrono::milliseconds(kMakeRoomAfterMs);
    switch (c.step) {
    case stage::head:
        if (staller || longEnough)
            return "it waited " + seconds(milliseconds(waited)) + " for its request";
        break;
    case stage::body: {
        // Below the least rate since it came, the head's second included.
        const long long ms = milliseconds(now - c.accepted);
        if (ms > 0 && c.bytes * 1000 < kMinUploadRate * static_cast<uint64_t>(ms))
            return wxString::Format("its upload came too slowly (%llu bytes in %s)",
                                    static_cast<unsigned long long>(c.bytes), seconds(ms));
        break;
    }
    case stage::forward:
        // Its cutter's time, not the peer's; the thread cannot leave the
        // cutter anyway.
        break;
    case stage::answer:
        if (staller || longEnough)
            return "it did not take its answer and close for " + seconds(milliseconds(waited));
        break;
    }
    return wxString();
}

bool jobServer::makeRoom(const std::string& peer, clock::time_point now)
{
    if (isTrickler(peer, now))
        return false;
    // A slot for one more waiting for its head frees only with another such.
    const bool headOnly = m_headPending >= kMaxHeadPending;
    // Oldest first: a staller's, else one that stalls long enough.
    auto victim = m_open.end();
    wxString why;
    for (int pass = 0; pass < 2 && victim == m_open.end(); ++pass) {
        for (auto it = m_open.begin(); it != m_open.end(); ++it) {
            const connection& c = **it;
            if (headOnly && c.step != stage::head)
                continue;
            const bool staller = isTrickler(c.peer, now);
            if (pass == 0 && !staller)
                continue;
            why = stalling(c, now, staller);
            if (!why.empty()) {
                victim = it;
                break;
            }
        }
    }
    if (victim == m_open.end())
        return false;
    const std::shared_ptr<connection> c = *victim;
    // Its thread sees the flag within a slice and ends the connection; it is
    // no longer counted from now on.
    c->whyClosed = why;
    c->closedForRoom = true;
    uncount(*c);
    markTrickler(c->peer, now);
    return true;
}

bool jobServer::setStage(connection& c, stage to)
{
    std::lock_guard lock(m_mutex);
    if (c.closedForRoom)
        return false;
    if (c.step == stage::head && to != stage::head)
        --m_headPending;
    c.step = to;
    c.stepSince = clock::now();
    return true;
}

void jobServer::setBytes(connection& c, uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    c.bytes = bytes;
}

void jobServer::stalled(connection& c, const wxString& why)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stop)
            markTrickler(c.peer, clock::now());
    }
    ended(c, "stalled", why);
}

void jobServer::ended(const connection& c, const char* kind, const wxString& why)
{
    if (c.closedForRoom) {
        wxString because;
        {
            std::lock_guard lock(m_mutex);
            because = c.whyClosed;
        }
        note(c.peer, "room", "closed a connection from " + address(c.peer) + " to make room: " + because);
        return;
    }
    if (m_stop) {
        note(c.peer, "stop", "closed a connection from " + address(c.peer) + ": the spooler stops");
        return;
    }
    note(c.peer, kind, "closed a connection from " + address(c.peer) + ": " + why);
}

void jobServer::joinWorkers(bool all)
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (all || *it->done) {
            it->thread->Wait();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

using Clock = std::chrono::steady_clock;

enum class reading {
    done,   // every byte wanted came
    ended,  // the peer ended the connection in order
    late,   // it stayed silent too long, or the deadline passed
    broken, // it broke (a reset), the server stops, or it was closed to make room
};

// Reads until `want` bytes are in `into`, the stream ends, the peer stays
// silent for idleMs, the deadline passes, or the server stops or closes the
// connection.
reading readUpTo(int fd, std::string& into, size_t want, int idleMs, Clock::time_point deadline,
                 const std::atomic<bool>& stop, const std::atomic<bool>& closed)
{
    char buffer[4096];
    auto lastByte = Clock::now();
    while (into.size() < want) {
        if (stop || closed)
            return reading::broken;
        if (Clock::now() >= deadline)
            return reading::late;
        const long got = platform::receiveSome(fd, buffer, std::min(sizeof buffer, want - into.size()), kSliceMs);
        if (got == 0)
            return reading::ended;
        // A reset: what came before it is no request (read on, a reset
        // connection may look ended in order).
        if (got == -2)
            return reading::broken;
        if (got == -1) {
            if (Clock::now() - lastByte > std::chrono::milliseconds(idleMs))
                return reading::late;
            continue;
        }
        into.append(buffer, static_cast<size_t>(got));
        lastByte = Clock::now();
    }
    return reading::done;
}

// Writes all of bytes unless the deadline passes first, the peer breaks, or
// the server stops or closes the connection: a peer that does not read
// holds the server no longer than that.
bool sendUpTo(int fd, const std::string& bytes, Clock::time_point deadline, const std::atomic<bool>& stop,
              const std::atomic<bool>& closed)
{
    size_t at = 0;
    while (at < bytes.size()) {
        if (stop || closed || Clock::now() >= deadline)
            return false;
        const long sent = platform::sendSome(fd, bytes.data() + at, bytes.size() - at, kSliceMs);
        if (sent == -2)
            return false;
        if (sent > 0)
            at += static_cast<size_t>(sent);
    }
    return true;
}

} // namespace

void jobServer::answer(connection& c, const std::string& reply)
{
    const int fd = c.fd;
    const int limitMs = m_requestMs.load();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    if (!sendUpTo(fd, reply, deadline, m_stop, c.closedForRoom)) {
        platform::closeConnection(fd, true);
        if (!c.closedForRoom && !m_stop && Clock::now() >= deadline)
            stalled(c, "it did not take its answer within " + seconds(limitMs));
        else
            ended(c, "broken", "it broke before it had its answer");
        return;
    }
    // The peer may still be sending; its bytes are read and dropped until it
    // closes, so that the answer is not reset away by a peer that closes a
    // little late. Waiting for its close counts as its exchange.
    std::string ignored;
    reading end;
    do {
        ignored.clear();
        end = readUpTo(fd, ignored, 4096, m_idleMs, deadline, m_stop, c.closedForRoom);
    } while (end == reading::done);
    platform::closeConnection(fd, false);
    if (end == reading::late)
        stalled(c, "it did not close within " + seconds(limitMs) + " after its answer");
    else if (end == reading::broken && (c.closedForRoom || m_stop))
        ended(c, "broken", wxString());
}

void jobServer::serve(connection& c)
{
    const int fd = c.fd;
    const int limitMs = m_requestMs.load();
    const Clock::time_point headDeadline = c.accepted + std::chrono::milliseconds(limitMs);
    // Ends a connection whose head did not come whole: in order when it was
    // late or ended, else with a reset, so that a peer closed to make room
    // sees the refusal.
    const auto endWaiting = [&](reading why, const std::string& got) {
        platform::closeConnection(fd, why == reading::broken);
        const wxString bytes = wxString::Format("%llu bytes", static_cast<unsigned long long>(got.size()));
        if (why == reading::late)
            stalled(c, "it sent no whole request within " + seconds(limitMs) + " (" + bytes + ")");
        else if (why == reading::ended)
            ended(c, "ended", "it ended before its whole request (" + bytes + ")");
        else
            ended(c, "broken", "it broke before its whole request (" + bytes + ")");
    };
    std::string first;
    const reading code = readUpTo(fd, first, 4, m_idleMs, headDeadline, m_stop, c.closedForRoom);
    if (first.empty() || code == reading::broken) {
        // A connection that sent nothing stores nothing.
        endWaiting(code, first);
        return;
    }
    const cSpoolerProtocol::Request request = cSpoolerProtocol::classify(first.data(), first.size());
    if (request == cSpoolerProtocol::Request::list) {
        if (!setStage(c, stage::answer)) {
            endWaiting(reading::broken, first);
            return;
        }
        std::string reply;
        {
            std::lock_guard lock(m_mutex);
            reply = cSpoolerProtocol::encodeLength(static_cast<int32_t>(m_deviceList.size())) + m_deviceList;
        }
        answer(c, reply);
        return;
    }
    if (request == cSpoolerProtocol::Request::poll) {
        std::string header;
        std::string text;
        const std::string empty = cSpoolerProtocol::encodeLength(0);
        const reading length = readUpTo(fd, header, 4, m_idleMs, headDeadline, m_stop, c.closedForRoom);
        if (length != reading::done) {
            endWaiting(length, first + header);
            return;
        }
        const int32_t size = cSpoolerProtocol::decodeLength(reinterpret_cast<const unsigned char*>(header.data()));
        if (size < 0 || size > kMaxPollLength) {
            if (!setStage(c, stage::answer)) {
                endWaiting(reading::broken, first + header);
                return;
            }
            note(c.peer, "badpoll",
                 wxString::Format("a poll from %s announced %d bytes; answered empty", address(c.peer),
                                  static_cast<int>(size)));
            answer(c, empty);
            return;
        }
        const reading got = readUpTo(fd, text, static_cast<size_t>(size), m_idleMs, headDeadline, m_stop,
                                     c.closedForRoom);
        if (got != reading::done) {
            // What was asked did not come whole: the empty answer, unless
            // the connection was closed for another.
            if (got != reading::broken)
                sendUpTo(fd, empty, Clock::now() + std::chrono::milliseconds(kSliceMs), m_stop, c.closedForRoom);
            endWaiting(got, first + header + text);
            return;
        }
        if (!setStage(c, stage::forward)) {
            endWaiting(reading::broken, first + header + text);
            return;
        }
        // Here, not on the main thread: a cutter that takes no connection
        // keeps a poll waiting for many seconds.
        const cSpoolerProtocol::PollQuery query = cSpoolerProtocol::parsePollQuery(cSpoolerProtocol::decodeText(text));
        const wxString reply = m_on.poll ? m_on.poll(query.device, query.plugin, query.command) : wxString();
        setStage(c, stage::answer);
        answer(c, cSpoolerProtocol::framedText(reply));
        return;
    }
    if (first.size() < 4 && code == reading::late) {
        platform::closeConnection(fd, true);
        stalled(c, wxString::Format("it sent no request within %s (%llu bytes)", seconds(limitMs),
                                    static_cast<unsigned long long>(first.size())));
        return;
    }
    serveUpload(c, first);
}

void jobServer::serveUpload(connection& c, const std::string& first)
{
    const int fd = c.fd;
    const wxString from = " from " + address(c.peer);
    // Ends an upload that is not stored: its file goes, and the peer sees a
    // reset, so that its sender keeps the job.
    const auto drop = [&](cAtomicFile& upload) {
        upload.discard();
        platform::closeConnection(fd, true);
    };
    // Received beside the queue and renamed into it once whole and on the
    // disk (a temporary file of its own for each upload).
    cAtomicFile out(m_incoming + "upload");
    if (!out.isOk()) {
        platform::closeConnection(fd, true);
        note(c.peer, "nofile", out.getError() + "; an upload" + from + " dropped");
        return;
    }
    bool written = out.write(first.data(), first.size());
    bool ok = written;
    uint64_t total = first.size();
    bool waiting = true; // for the upload's head
    char buffer[65536];
    auto lastByte = Clock::now();
    bool ended_ = false;
    bool broken = false;
    wxString late;  // why it was dropped for stalling
    wxString wrong; // why else it was dropped
    while (ok && !m_stop) {
        if (c.closedForRoom) {
            ok = false;
            break;
        }
        const long got = platform::receiveSome(fd, buffer, sizeof buffer, kSliceMs);
        if (got == 0) {
            ended_ = true;
            break;
        }
        if (got == -2) {
            broken = true;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (got == -1 && now - lastByte > std::chrono::milliseconds(m_idleMs.load())) {
            late = wxString::Format("its upload stayed silent for %s (%llu bytes); dropped",
                                    seconds(milliseconds(now - lastByte)), static_cast<unsigned long long>(total));
            break;
        }
        if (got > 0) {
            lastByte = now;
            total += static_cast<uint64_t>(got);
            if (total > kMaxUpload) {
                wrong = "an upload" + from + " went beyond 1 GiB; dropped";
                ok = false;
                break;
            }
            ok = written = out.write(buffer, static_cast<size_t>(got));
            setBytes(c, total);
            if (waiting && total >= kUploadHead) {
                waiting = false;
                ok = ok && setStage(c, stage::body);
            }
        }
        // A peer that keeps a slot with a byte now and then.
        const auto elapsedMs = milliseconds(now - c.accepted);
        if (elapsedMs > m_requestMs && total * 1000 < kMinUploadRate * static_cast<uint64_t>(elapsedMs)) {
            late = wxString::Format("its upload came too slowly (%llu bytes in %s); dropped",
                                    static_cast<unsigned long long>(total), seconds(elapsedMs));
            ok = false;
            break;
        }
    }
    // A sender that ended its upload and then gave up on it before it was
    // read reset the connection: it keeps the job, so the upload is not
    // stored.
    if (ended_ && platform::wasReset(fd)) {
        ended_ = false;
        broken = true;
    }
    // A short upload has delivered its head with its end; one closed to make
    // room meanwhile is not stored, whatever came.
    if (ended_ && waiting)
        ok = ok && setStage(c, stage::body);
    if (!written && wrong.empty())
        wrong = out.getError() + "; an upload" + from + " dropped";
    if (!ok || !written || !ended_) {
        drop(out);
        if (!late.empty())
            stalled(c, late);
        else if (!wrong.empty())
            note(c.peer, "dropped", wrong);
        else if (broken)
            ended(c, "broken",
                  wxString::Format("its upload broke off after %llu bytes; dropped", static_cast<unsigned long long>(total)));
        else
            ended(c, "broken", wxString()); // closed to make room, or the server stops
        return;
    }
    // Checked before it is stored and acknowledged: an archive no device
    // will ever take is refused where its sender sees it, instead of lying
    // in the queue unlisted and uncut.
    if (m_on.refusal) {
        if (!out.flush()) {
            drop(out);
            note(c.peer, "dropped", out.getError() + "; an upload" + from + " dropped");
            return;
        }
        // The spooler's time, not the peer's: never closed to make room.
        if (!setStage(c, stage::forward)) {
            drop(out);
            ended(c, "broken", wxString());
            return;
        }
        // Half the request time-limit, so that the store and the end in
        // order still come well within the sender's wait for them.
        const Clock::time_point until = Clock::now() + std::chrono::milliseconds(m_requestMs.load() / 2);
        const std::optional<wxString> why = m_on.refusal(
            out.getTemporary(), until, [&] { return m_stop || c.closedForRoom || platform::wasReset(fd); });
        if (!why) {
            // Not known in time: refused where its sender sees it, never
            // acknowledged on a guess.
            const bool givenUp = platform::wasReset(fd);
            drop(out);
            if (givenUp)
                ended(c, "broken", "it gave up on its upload while the spooler's cutters were being loaded; dropped");
            else if (m_stop)
                ended(c, "broken", wxString());
            else
                note(c.peer, "undecided",
                     wxString::Format("refused an upload%s (%llu bytes): the spooler's cutters were still being "
                                      "loaded after %s",
                                      from, static_cast<unsigned long long>(total), seconds(m_requestMs.load() / 2)));
            return;
        }
        if (!why->empty()) {
            // Logged before the sender sees the refusal; only refusals for
            // the same reason are counted together.
            const std::string kind = "refused " + why->utf8_string();
            note(c.peer, kind.c_str(),
                 wxString::Format("refused an upload%s (%llu bytes): %s", from, static_cast<unsigned long long>(total),
                                  *why));
            drop(out);
            return;
        }
    }
    const wxString stored = storeUpload(out);
    if (stored.empty()) {
        drop(out);
        note(c.peer, "nostore", "cannot store an upload" + from + " in " + m_queue + " (" + out.getError() + "); dropped");
        return;
    }
    // A sender that gave up while the archive was stored (a stalled disk,
    // a spooler that was paused) keeps the job and sends it again: the
    // archive goes out of the queue before anyone is told of it.
    if (platform::wasReset(fd)) {
        bool removed = false;
        {
            wxLogNull quiet;
            removed = wxRemoveFile(stored);
        }
        platform::closeConnection(fd, true);
        if (!removed)
            log("cannot remove " + stored + ", an upload" + from + " its sender gave up on; it stays unoffered");
        ended(c, "broken",
              wxString::Format("it gave up on its upload (%llu bytes) while it was stored; dropped",
                               static_cast<unsigned long long>(total)));
        return;
    }
    // On disk before the connection ends in order: the client counts it as delivered.
    platform::closeConnection(fd, false);
    log(wxString::Format("stored an upload%s (%llu bytes) as %s", from, static_cast<unsigned long long>(total),
                         wxFileName(stored).GetFullName()));
    if (m_post && m_on.uploaded)
        m_post([uploaded = m_on.uploaded, stored] { uploaded(stored); });
}

wxString jobServer::storeUpload(cAtomicFile& upload)
{
    // "<seconds>.job", or the first free "<seconds>-N.job" (64-bit seconds).
    // Uploads are stored one at a time, and nothing else adds to the queue
    // folder, so a free name stays free until the rename.
    std::lock_guard lock(m_mutex);
    const long long seconds = static_cast<long long>(std::time(nullptr));
    for (int n = 0; n < 100000; ++n) {
        const wxString name = n == 0 ? wxString::Format("%lld.job", seconds) : wxString::Format("%lld-%d.job", seconds, n);
        const wxString target = m_queue + name;
        if (wxFileName::FileExists(target))
            continue;
        return upload.commitAs(target) ? target : wxString();
    }
    upload.discard();
    return wxString();
}

} // namespace spooler
