// trv_spooler_runner: the spooler without its window, for tests that stop it
// the hard way (SIGKILL) and start it again on the same data folder.
//
//   trv_spooler_runner DATA_FOLDER [--plugins FOLDER] [--pass MS] [--finish MS] [--piece MS]
//                      [--save-loop JOBS]
//
// It does what the program does at start (data folder, settings, job server,
// devices, queue folder, job lists), saves the job lists whenever a job has
// finished, and serves the job server's requests on its main thread. Once
// ready it prints "ready <port>" (the job server's port, 0 when it does not
// listen) on a line of its own. SIGTERM, SIGINT or SIGHUP end it as they end
// the program (it installs the program's own handlers): each device stops its running job and drops what its port holds
// for the cutter, the lists are saved with what each cutter got, and the
// server's log lines still counted are written. Its log goes to standard
// error, with the program's time stamps. The waits of the devices default to the
// program's; --pass, --finish and --piece set the time between two passes,
// before a finished job is reported, and after each piece sent.
//
// --save-loop JOBS gives the first device JOBS finished records more (of
// files "loop-<n>.job" that are not there) and then saves the job lists over
// and over until it is stopped, every record's `created` the number of the
// save (1, 2, ...); "ready" comes once the first of these saves is on disk.
// For the test that kills the spooler in the middle of a save.
#include "spooler/spooler_core.h"

#include "platform/termination_signals.h"

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace {

bool stopRequested()
{
    return trv::platform::terminationFlag().load();
}

// The devices' thread events and the server's work, run on the main thread.
class mainQueue : public wxEvtHandler {
public:
    void QueueEvent(wxEvent* event) override
    {
        std::lock_guard lock(m_mutex);
        m_finished += event->GetId() == spooler::ID_JOB_FINISHED;
        delete event;
    }
    void post(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    // Runs what came; true when a job finished meanwhile.
    bool run()
    {
        std::deque<std::function<void()>> work;
        int finished;
        {
            std::lock_guard lock(m_mutex);
            work.swap(m_work);
            finished = m_finished;
            m_finished = 0;
        }
        for (auto& w : work)
            w();
        return finished > 0;
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    int m_finished = 0;
};

std::chrono::milliseconds millisecondsOf(const char* text)
{
    return std::chrono::milliseconds(std::strtol(text, nullptr, 10));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s DATA_FOLDER [--plugins FOLDER] [--pass MS] [--finish MS] [--piece MS] "
                     "[--save-loop JOBS]\n",
                     argv[0]);
        return 2;
    }
    wxInitializer init;
    if (!init.IsOk())
        return 1;
    wxLog::SetTimestamp("%Y-%m-%d %H:%M:%S");
    delete wxLog::SetActiveTarget(new wxLogStderr);
    std::signal(SIGPIPE, SIG_IGN);
    if (!trv::platform::installTerminationHandlers())
        return 1;

    spooler::deviceContext context;
    context.dataFolder = wxString::FromUTF8(argv[1]);
    if (!context.dataFolder.EndsWith("/"))
        context.dataFolder += "/";
    context.pluginsFolder = context.dataFolder + "no-plugins";
    context.hosts = std::make_shared<spooler::pluginHosts>();
    long saveLoop = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--plugins")
            context.pluginsFolder = wxString::FromUTF8(argv[i + 1]);
        else if (option == "--pass")
            context.timing.passInterval = millisecondsOf(argv[i + 1]);
        else if (option == "--finish")
            context.timing.beforeFinish = millisecondsOf(argv[i + 1]);
        else if (option == "--piece")
            context.timing.perPiece = millisecondsOf(argv[i + 1]);
        else if (option == "--save-loop")
            saveLoop = std::strtol(argv[i + 1], nullptr, 10);
    }
    context.timing.afterStart = std::chrono::milliseconds(0);
    context.timing.afterRead = std::chrono::milliseconds(0);

    mainQueue queue;
    {
        spooler::cSpoolerCore core(&queue, context, [](const wxString& text) {
            std::fprintf(stderr, "%s\n", text.utf8_str().data());
        });
        core.enableServer([&queue](std::function<void()> work) { queue.post(std::move(work)); });
        core.start();
        core.loadDevices();
        core.reloadQueue();
        core.deleteOldJobs(static_cast<int64_t>(std::time(nullptr)));
        const int port = core.getServer() && core.getServer()->isListening() ? core.getServer()->getPort() : 0;
        if (saveLoop > 0 && !core.getDevices().empty()) {
            spooler::device* dev = core.getDevices().front();
            for (long i = 0; i < saveLoop; ++i) {
                spooler::job record;
                record.file = core.getQueueFolder() + wxString::Format("loop-%ld.job", i);
                record.folder = "completed";
                record.status = "Done";
                dev->appendJob(record);
            }
            for (int64_t save = 1; !stopRequested(); ++save) {
                for (const spooler::job& record : dev->getJobs())
                    dev->updateJob(record.file, [save](spooler::job& r) { r.created = save; });
                core.saveJobList();
                if (save == 1) {
                    std::printf("ready %d\n", port);
                    std::fflush(stdout);
                }
            }
        } else {
            std::printf("ready %d\n", port);
            std::fflush(stdout);
        }

        while (!stopRequested()) {
            if (queue.run())
                core.saveJobList();
            // Lines of the server's threads wait for the main thread.
            wxLog::FlushActive();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        core.stopSending();
        queue.run();
        core.saveJobList();
        core.stopDevices();
    }
    context.hosts->clear();
    wxLog::FlushActive();
    return 0;
}
