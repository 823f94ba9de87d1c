#include "dlg/centercut.h"

#include "cut/cut.h"
#include "device/driver.h"
#include "cut/cutter_connect.h"
#include "dlg/dlg_jog.h"
#include "document/document_driver_owner.h"
#include "document/document_frame.h"
#include "document/output_rotation.h"
#include "document/trelvic.h"
#include "model/xml.h"

#include <wx/utils.h>

namespace trv {

namespace {
constexpr long kTextCentreCut = 145;
// "The cutter cannot be reached ..."
constexpr long kTextPortError = 33;
// While the run lasts, the roll and the tile are large enough for any
// design wherever its centre is put.
constexpr double kRunSize = 50000.0;
} // namespace

centercut::centercut(cTrelvic* doc) : document(doc)
{
    loadConfig();
    driverOwner = std::make_unique<cDocumentDriverOwner>(document);
    driver = std::make_unique<cDriver>(driverOwner.get());
    driver->loadDriver(manufacturer, plotterName);
}

centercut::~centercut() = default;

void centercut::loadConfig()
{
    xml store;
    store.open(document->getConfigPath());
    store.traverse(wxS("Config"));
    store.get(wxS("PlotterName"), plotterName);
    store.get(wxS("Manufacturer"), manufacturer);
}

void centercut::setUpJob(cCut& cut) const
{
    cut.setWeedFrame(false);
    cut.setNumCopies(1);
    cut.setNumLaps(1);
    cut.setImageScale(document->getImageScale());
}

void centercut::run()
{
    DocumentFrame* frame = document->getFrame();
    const wxPoint position = frame ? frame->getDialogPosition() : wxDefaultPosition;

    document->setSegmSize(tvPoint(kRunSize, kRunSize));
    document->setRollSize(tvPoint(kRunSize, kRunSize));

    // A design with nothing to cut (its colours switched off, say) is
    // refused, and the user told why, before the operator jogs the head for
    // it. Asked of the design as it stands: turning it for the question and
    // back would leave rounding in the coordinates of a run that cut nothing.
    {
        cCut probe(document);
        setUpJob(probe);
        std::int64_t moves = 0;
        if (!probe.mayStartJob(moves))
            return;
    }

    // Whether the cutter answers at all, before the operator starts jogging:
    // a cutter that cannot be reached is told once, and no jog follows.
    // Cancel of the wait for a network cutter ends the run untold.
    if (!dialogs::connectCutter(frame ? frame->getWindow() : nullptr, document, *driver))
        return;
    driver->open();
    driver->initialise();
    if (driver->isError()) {
        driver->close();
        if (!driver->isRefused()) // a refusal has been told by the driver
            document->notifyUser(document->_TR(kTextPortError));
        return;
    }

    int result = 0;
    tvPoint jogged;
    {
        dialogs::dlg_jog jog(frame ? frame->getWindow() : nullptr, wxID_ANY, wxString(), position, wxDefaultSize,
                             wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxTAB_TRAVERSAL, document, driver.get());
        jog.setPosition(jogStartX, jogStartY);
        jog.SetTitle(document->_TR(kTextCentreCut));
        jog.setImage(wxS("dlg_centercut.png"));
        result = jog.ShowModal();
        jogged = jog.getPosition();
    }

    if (result == 0) {
        driver->moveTo(0.0, 0.0);
        driver->close();
        return;
    }

    // The jog's moves have reached the cutter once the close is through;
    // one that did not take them gets no job.
    driver->close();
    if (driver->isError()) {
        document->notifyUser(document->_TR(kTextPortError));
        return;
    }
    cOutputRotation rotation(*document);
    wxMilliSleep(kPortPause);

    // The size of the design as it is cut, after the rotation.
    const tvPoint size = document->getImageSize();
    const double originX = jogged.x - size.x / 2.0;
    const double originY = jogged.y - size.y / 2.0;

    job = std::make_unique<cCut>(document);
    setUpJob(*job);
    job->setOrigin(originX, originY);
    job->cutWithProgress();
    job.reset();
    rotation.restore();
}

} // namespace trv
