#pragma once
// trv::centercut: the centre cut. The operator jogs the cutter's head to a
// point on the media, and the design is cut with its centre on that point.
//
// The object drives the cutter through a driver of its own while the
// operator jogs (trv::dialogs::dlg_jog), closes that port, waits half a
// second, and then runs an ordinary cutting job (trv::cCut, every setting
// from config.xml but no weed frame, one copy and one lap) synchronously on
// the calling thread, its origin moved so that the centre of the design
// (turned by the layer's rotation) falls on the jogged point. The two ports
// are never open at once.
//
// For the length of a run the document's roll and tile sizes are 50000 mm
// each; the caller keeps the four values before run and writes them back
// afterwards. A cancelled jog sends the head back to (0, 0), closes the
// port and makes no job.
//
// Failures: a design the job would cut nothing of is refused (the user told
// why) before the jog. A port that cannot be opened or written drops the
// jog's moves (the driver's error flag); the job reports its own port
// errors.
//
// Main thread only; the document is borrowed and must outlive the object.

#include <wx/string.h>

#include <memory>

namespace trv {

class cCut;
class cDocumentDriverOwner;
class cDriver;
class cTrelvic;

class centercut {
public:
    // Reads the cutter names from config.xml and loads their definition
    // (and the user's cutter settings) into the jog driver.
    explicit centercut(cTrelvic* doc);
    ~centercut();
    centercut(const centercut&) = delete;
    centercut& operator=(const centercut&) = delete;

    // PlotterName and Manufacturer of config.xml (empty when missing).
    void loadConfig();
    // The whole centre cut: jog, then the job. Returns when the job's port
    // has closed, or at once after a cancelled jog.
    void run();

    // What the run waits between closing the jog's port and the job opening
    // its own, so that the cutter has let the first connection go (ms).
    static constexpr int kPortPause = 500;

private:
    // The job's settings beside config.xml: no weed frame, one copy, one
    // lap, the document's image scale.
    void setUpJob(cCut& cut) const;

    cTrelvic* document;
    std::unique_ptr<cDocumentDriverOwner> driverOwner;
    std::unique_ptr<cDriver> driver;
    std::unique_ptr<cCut> job;
    // Where the jog dialog starts (mm); always the origin.
    double jogStartX = 0.0;
    double jogStartY = 0.0;
    wxString plotterName;
    wxString manufacturer;
};

} // namespace trv
