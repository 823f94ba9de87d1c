#include "spooler/job_server.h"

#include "device/spooler_protocol.h"
#include "model/atomic_file.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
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
// Addresses remembered as tricklers at most (the oldest are forgotten first).
constexpr size_t kMaxTricklers = 4096;

} // namespace

struct jobServer::connection {
    connection(int socket, std::string from) : fd(socket), peer(std::move(from)), accepted(clock::now()) {}
    const int fd;
    const std::string peer;
    const clock::time_point accepted;
    // Closed to make room: its thread ends it and stores nothing.
    std::atomic<bool> closedForRoom{false};
    bool waiting = true; // for its request head (guarded by m_mutex)
};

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
    // many seconds, and the window must not wait with it.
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
        return false;
    }
    m_stop = false;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void jobServer::closeListener()
{
    m_acceptStop = true;
    m_listener.close();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    m_acceptStop = false;
}

void jobServer::stop()
{
    m_stop = true;
    closeListener();
    // Joined, not only counted: no thread of the server is left running in the
    // toolkit's or the library's code when the program ends.
    joinWorkers(true);
}

void jobServer::acceptLoop()
{
    while (!m_stop && !m_acceptStop) {
        std::string peer;
        const int fd = m_listener.accept(kSliceMs, peer);
        admitParked();
        if (fd < 0)
            continue;
        if (!m_allowed.contains(peer)) {
            platform::closeConnection(fd, true);
            log("refused a connection from " + wxString::FromUTF8(peer.c_str()) + " (not in allowedclients)");
            continue;
        }
        std::shared_ptr<connection> conn;
        bool park = false;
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
                // trickler's does not.
                park = !isTrickler(peer, now) && parkedOfPeer < kMaxParkedPerPeer && m_parked.size() < kMaxParked;
            } else {
                conn = admit(fd, peer, now, true);
            }
        }
        if (park)
            m_parked.push_back({fd, peer, clock::now()});
        else if (conn)
            startWorker(conn);
        else
            platform::closeConnection(fd, true);
    }
    for (const parkedConnection& p : m_parked)
        platform::closeConnection(p.fd, true);
    m_parked.clear();
}

std::shared_ptr<jobServer::connection> jobServer::admit(int fd, const std::string& peer, clock::time_point now,
                                                        bool mayMakeRoom)
{
    if (m_connections >= kMaxConnections || static_cast<int>(m_waiting.size()) >= kMaxHeadPending)
        if (!mayMakeRoom || !makeRoom(peer, now))
            return nullptr;
    ++m_connections;
    ++m_perPeer[peer];
    auto conn = std::make_shared<connection>(fd, peer);
    m_waiting.push_back(conn);
    return conn;
}

void jobServer::admitParked()
{
    const auto now = clock::now();
    const auto limit = std::chrono::milliseconds(m_requestMs.load());
    for (auto it = m_parked.begin(); it != m_parked.end();) {
        std::shared_ptr<connection> conn;
        bool drop = now - it->since >= limit;
        if (!drop) {
            std::lock_guard lock(m_mutex);
            drop = isTrickler(it->peer, now);
            const auto served = m_perPeer.find(it->peer);
            if (!drop && (served == m_perPeer.end() || served->second < kMaxPerPeer))
                conn = admit(it->fd, it->peer, now, false);
        }
        if (drop) {
            platform::closeConnection(it->fd, true);
            it = m_parked.erase(it);
        } else if (conn) {
            startWorker(conn);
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
    std::thread thread([this, conn, done] {
        try {
            serve(*conn);
        } catch (...) {
            platform::closeConnection(conn->fd, true);
        }
        {
            std::lock_guard lock(m_mutex);
            // One closed to make room was no longer counted.
            if (!conn->closedForRoom) {
                if (conn->waiting)
                    m_waiting.remove(conn);
                --m_connections;
                if (--m_perPeer[conn->peer] <= 0)
                    m_perPeer.erase(conn->peer);
            }
        }
        *done = true;
    });
    m_workers.push_back({std::move(thread), std::move(done)});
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

bool jobServer::makeRoom(const std::string& peer, clock::time_point now)
{
    if (isTrickler(peer, now))
        return false;
    // Oldest first: a trickler's, else one that has waited long enough.
    auto victim = m_waiting.end();
    for (auto it = m_waiting.begin(); it != m_waiting.end() && victim == m_waiting.end(); ++it)
        if (isTrickler((*it)->peer, now))
            victim = it;
    for (auto it = m_waiting.begin(); it != m_waiting.end() && victim == m_waiting.end(); ++it)
        if (now - (*it)->accepted >= std::chrono::milliseconds(kMakeRoomAfterMs))
            victim = it;
    if (victim == m_waiting.end())
        return false;
    connection& c = **victim;
    // Its thread sees the flag within a slice and ends the connection; it is
    // no longer counted from now on.
    c.closedForRoom = true;
    c.waiting = false;
    --m_connections;
    if (--m_perPeer[c.peer] <= 0)
        m_perPeer.erase(c.peer);
    markTrickler(c.peer, now);
    m_waiting.erase(victim);
    return true;
}

bool jobServer::headDelivered(connection& c)
{
    std::lock_guard lock(m_mutex);
    if (c.closedForRoom)
        return false;
    if (c.waiting) {
        c.waiting = false;
        m_waiting.remove_if([&](const std::shared_ptr<connection>& w) { return w.get() == &c; });
    }
    return true;
}

void jobServer::headLate(connection& c)
{
    std::lock_guard lock(m_mutex);
    if (c.waiting && !m_stop)
        markTrickler(c.peer, clock::now());
}

void jobServer::joinWorkers(bool all)
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (all || *it->done) {
            it->thread.join();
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

// After a reply: the peer may still be sending; its bytes are read and
// dropped until it closes, stays silent or the deadline passes, so that our
// reply is not reset away by a peer that closes a little late.
void endInOrder(int fd, int idleMs, Clock::time_point deadline, const std::atomic<bool>& stop,
                const std::atomic<bool>& closed)
{
    std::string ignored;
    while (!stop && Clock::now() < deadline) {
        ignored.clear();
        if (readUpTo(fd, ignored, 4096, idleMs, deadline, stop, closed) != reading::done && ignored.empty())
            break;
    }
    platform::closeConnection(fd, false);
}

} // namespace

void jobServer::serve(connection& c)
{
    const int fd = c.fd;
    const auto requestLimit = [this] { return Clock::now() + std::chrono::milliseconds(m_requestMs.load()); };
    const Clock::time_point headDeadline = c.accepted + std::chrono::milliseconds(m_requestMs.load());
    // Ends a connection whose head did not come whole; one closed to make
    // room is reset, so its peer sees the refusal.
    const auto endWaiting = [&](reading why) {
        if (why == reading::late)
            headLate(c);
        platform::closeConnection(fd, why == reading::broken);
    };
    std::string first;
    const reading code = readUpTo(fd, first, 4, m_idleMs, headDeadline, m_stop, c.closedForRoom);
    if (first.empty()) {
        // A connection that sent nothing stores nothing.
        endWaiting(code);
        return;
    }
    if (code == reading::broken) {
        platform::closeConnection(fd, true);
        return;
    }
    const cSpoolerProtocol::Request request = cSpoolerProtocol::classify(first.data(), first.size());
    if (request == cSpoolerProtocol::Request::list) {
        if (!headDelivered(c)) {
            platform::closeConnection(fd, true);
            return;
        }
        std::string reply;
        {
            std::lock_guard lock(m_mutex);
            reply = cSpoolerProtocol::encodeLength(static_cast<int32_t>(m_deviceList.size())) + m_deviceList;
        }
        platform::sendAll(fd, reply.data(), reply.size(), m_idleMs);
        endInOrder(fd, m_idleMs, requestLimit(), m_stop, c.closedForRoom);
        return;
    }
    if (request == cSpoolerProtocol::Request::poll) {
        std::string header;
        std::string text;
        const std::string empty = cSpoolerProtocol::encodeLength(0);
        const reading length = readUpTo(fd, header, 4, m_idleMs, headDeadline, m_stop, c.closedForRoom);
        if (length != reading::done) {
            endWaiting(length);
            return;
        }
        const int32_t size = cSpoolerProtocol::decodeLength(reinterpret_cast<const unsigned char*>(header.data()));
        if (size < 0 || size > kMaxPollLength) {
            if (headDelivered(c))
                platform::sendAll(fd, empty.data(), empty.size(), m_idleMs);
            platform::closeConnection(fd, false);
            return;
        }
        const reading request = readUpTo(fd, text, static_cast<size_t>(size), m_idleMs, headDeadline, m_stop,
                                         c.closedForRoom);
        if (request != reading::done) {
            // What was asked did not come whole: the empty answer, unless
            // the connection was closed for another.
            if (request != reading::broken)
                platform::sendAll(fd, empty.data(), empty.size(), m_idleMs);
            endWaiting(request);
            return;
        }
        if (!headDelivered(c)) {
            platform::closeConnection(fd, true);
            return;
        }
        // Here, not on the main thread: a cutter that takes no connection
        // keeps a poll waiting for many seconds.
        const cSpoolerProtocol::PollQuery query = cSpoolerProtocol::parsePollQuery(cSpoolerProtocol::decodeText(text));
        const wxString answer = m_on.poll ? m_on.poll(query.device, query.plugin, query.command) : wxString();
        const std::string reply = cSpoolerProtocol::framedText(answer);
        platform::sendAll(fd, reply.data(), reply.size(), m_idleMs);
        endInOrder(fd, m_idleMs, requestLimit(), m_stop, c.closedForRoom);
        return;
    }
    if (first.size() < 4 && code == reading::late) {
        log("a connection from " + wxString::FromUTF8(c.peer.c_str()) + " sent no request in time; closed");
        headLate(c);
        platform::closeConnection(fd, true);
        return;
    }
    serveUpload(c, first);
}

void jobServer::serveUpload(connection& c, const std::string& first)
{
    const int fd = c.fd;
    const wxString from = " from " + wxString::FromUTF8(c.peer.c_str());
    // Received beside the queue and renamed into it once whole and on the
    // disk (a temporary file of its own for each upload).
    cAtomicFile out(m_incoming + "upload");
    if (!out.isOk()) {
        log(out.getError() + "; an upload" + from + " dropped");
        platform::closeConnection(fd, true);
        return;
    }
    bool written = out.write(first.data(), first.size());
    bool ok = written;
    uint64_t total = first.size();
    bool waiting = true; // for the upload's head
    char buffer[65536];
    auto lastByte = Clock::now();
    bool ended = false;
    bool late = false;
    while (ok && !m_stop) {
        if (c.closedForRoom) {
            ok = false;
            break;
        }
        const long got = platform::receiveSome(fd, buffer, sizeof buffer, kSliceMs);
        if (got == 0) {
            ended = true;
            break;
        }
        if (got == -2)
            break;
        const Clock::time_point now = Clock::now();
        if (got == -1 && now - lastByte > std::chrono::milliseconds(m_idleMs.load())) {
            late = true;
            break;
        }
        if (got > 0) {
            lastByte = now;
            total += static_cast<uint64_t>(got);
            if (total > kMaxUpload) {
                log("an upload" + from + " went beyond 1 GiB; dropped");
                ok = false;
                break;
            }
            ok = written = out.write(buffer, static_cast<size_t>(got));
            if (waiting && total >= kUploadHead) {
                waiting = false;
                ok = ok && headDelivered(c);
            }
        }
        // A peer that keeps a slot with a byte now and then.
        const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - c.accepted).count();
        if (elapsedMs > m_requestMs && total * 1000 < kMinUploadRate * static_cast<uint64_t>(elapsedMs)) {
            log(wxString::Format("an upload%s came too slowly (%llu bytes in %lld s); dropped", from,
                                 static_cast<unsigned long long>(total), static_cast<long long>(elapsedMs / 1000)));
            ok = false;
            late = true;
            break;
        }
    }
    // A short upload has delivered its head with its end; one closed to make
    // room meanwhile is not stored, whatever came.
    if (ended && waiting)
        ok = ok && headDelivered(c);
    if (late)
        headLate(c);
    if (!written)
        log(out.getError() + "; an upload" + from + " dropped");
    if (!ok || !written || !ended) {
        out.discard();
        platform::closeConnection(fd, true);
        return;
    }
    const wxString stored = storeUpload(out);
    if (stored.empty()) {
        log("cannot store an upload" + from + " in " + m_queue + " (" + out.getError() + "); dropped");
        platform::closeConnection(fd, true);
        return;
    }
    // On disk before the connection ends in order: the client counts it as delivered.
    platform::closeConnection(fd, false);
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
