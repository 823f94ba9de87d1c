#include "spooler/spooler_app.h"

#include "spooler/trelvic_spooler.h"

#include "platform/display_loss.h"
#include "platform/process.h"
#include "platform/termination_signals.h"

#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/socket.h>

#include <clocale>

namespace spooler {

void logToStandardError()
{
    wxLog::SetTimestamp("%Y-%m-%d %H:%M:%S");
    wxLog::SetLogLevel(wxLOG_Message);
    delete wxLog::SetActiveTarget(new wxLogStderr);
}

SpoolerApp::SpoolerApp() = default;
SpoolerApp::~SpoolerApp() = default;

bool SpoolerApp::OnInit()
{
    // A client or cutter that closes early must not end the program.
    trv::platform::ignoreBrokenPipe();
    logToStandardError();
    // The suite's resources (res.pkg with the texts the dialogs number) lie
    // under share/Trelvic2, whatever this program is called.
    SetAppName("Trelvic2");
    wxSocketBase::Initialize();
    m_locale = std::make_unique<wxLocale>();
    {
        wxLogNull quiet; // no English (UK) catalogue is no error
        m_locale->Init(wxLANGUAGE_ENGLISH_UK, wxLOCALE_LOAD_DEFAULT);
    }
    std::setlocale(LC_NUMERIC, "C");
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);

    deviceContext context;
    context.pluginsFolder = getPluginsFolder();
    auto* window = new TrelvicSpooler(nullptr, context);
    window->Show();
    SetTopWindow(window);
    // Without it the system ends the program at once, and its sockets
    // deliver to the cutters what they held.
    m_signals = std::make_unique<trv::platform::TerminationSignals>([this] {
        if (auto* spooler = dynamic_cast<TrelvicSpooler*>(GetTopWindow()); spooler && !spooler->IsBeingDeleted())
            spooler->endOnSignal();
        else
            ExitMainLoop();
    });
    // The session's end may take the display before any signal comes: the
    // toolkit then ended the program at once, and the lists never said what
    // the cutters got.
    trv::platform::onDisplayLoss([this] {
        if (auto* spooler = dynamic_cast<TrelvicSpooler*>(GetTopWindow()))
            spooler->stopOnDisplayLoss();
    });
    return true;
}

int SpoolerApp::OnExit()
{
    m_signals.reset();
    m_locale.reset();
    return wxApp::OnExit();
}

} // namespace spooler
