#include "cut/cutter_connect.h"

#include "device/com.h"
#include "device/driver.h"
#include "document/trelvic.h"
#include "platform/tcpclient.h"
#include "platform/termination_signals.h"
#include "widgets/worker_wait.h"

#include <wx/thread.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

namespace trv::dialogs {

namespace {
// "Connecting to the cutter at %s, port %s. Cancel stops waiting ..."
constexpr long kTextConnecting = 1214;
// "The cutter at %s, port %s has not taken all of the commands yet. ..."
constexpr long kTextDelivering = 1222;

// The text of a wait on com's cutter.
wxString waitText(cTrelvic* document, long id, const Com& com)
{
    wxString message = document ? document->_TR(id) : wxString();
    message.Replace(wxS("%s"), com.getTcpIP(), false);
    message.Replace(wxS("%s"), com.getTcpPort(), false);
    return message;
}
} // namespace

bool connectCutter(wxWindow* parent, cTrelvic* document, cDriver& driver)
{
    wxCHECK_MSG(wxIsMainThread(), true, "window code called off the main thread");
    if (driver.isOpen() || driver.isPreview() || driver.getSetupProblem() != cDriver::SetupProblem::none)
        return true;
    Com* com = driver.getCom();
    // A caller that connected before the job's own road needs no second
    // connection: the open takes the one made.
    if (!com || !com->isTCP() || com->hasPreparedConnection())
        return true;

    // The worker owns what it uses: a cancelled wait leaves it to end on
    // its own (at once: the connect looks at the cancel flag).
    struct Attempt {
        std::string host;
        std::string port;
        int limitMs = 0;
        std::unique_ptr<platform::TcpClient> client = std::make_unique<platform::TcpClient>();
    };
    auto attempt = std::make_shared<Attempt>();
    attempt->host = com->getTcpIP().utf8_string();
    attempt->port = com->getTcpPort().utf8_string();
    attempt->limitMs = com->getConnectTimeout();

    const cWorkerWait::End end =
        cWorkerWait::run(parent, waitText(document, kTextConnecting, *com), [attempt](const std::atomic<bool>& cancel) {
            attempt->client->connect(attempt->host, attempt->port, std::max(0, attempt->limitMs), &cancel);
        });
    // A quit ends the wait as Cancel does; a signal that came as the
    // connection was made is a quit all the same.
    if (end == cWorkerWait::End::cancelled || platform::terminationFlag().load())
        return false;
    // Without a worker the open connects on this thread, as it always did.
    if (end == cWorkerWait::End::finished)
        com->prepareConnection(std::move(attempt->client));
    return true;
}

cCutterWaitWindow::cCutterWaitWindow(cTrelvic* document) : m_document(document)
{
    Com::setDefaultCutterWait(this);
}

cCutterWaitWindow::~cCutterWaitWindow()
{
    Com::setDefaultCutterWait(nullptr);
}

Com::CutterWait::End cCutterWaitWindow::wait(Kind kind, const Com& com,
                                             std::function<void(const std::atomic<bool>& stop)> work)
{
    wxCHECK_MSG(wxIsMainThread(), End::notRun, "window code called off the main thread");
    // Over the dialog the operator works in, so that the wait does not
    // raise the frame above it.
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* parent = focus ? wxGetTopLevelParent(focus) : wxWindow::FindWindowById(cTrelvic::MAIN_FRAME_ID);
    const long text = kind == Kind::connecting ? kTextConnecting : kTextDelivering;
    switch (cWorkerWait::run(parent, waitText(m_document, text, com), std::move(work))) {
    case cWorkerWait::End::finished: return End::finished;
    case cWorkerWait::End::cancelled: return End::ended;
    case cWorkerWait::End::noWorker: break;
    }
    return End::notRun;
}

} // namespace trv::dialogs
