#pragma once
// trv::cCutStatusDialogFactory: shows the cut-status dialog that a finished
// cutting job offers instead of its end moves (when ShowFeedDialog is on).
// The dialog lets the user roll the material back or forward with the job's
// driver; the window code implements the factory, tests record.
//
// Threads: main thread only (the job shows it after its worker has ended).
// Ownership: the job borrows the factory; the dialog it shows is made,
// shown modally and destroyed inside showCutStatus.

namespace trv {

class cDriver;
class cTrelvic;

class cCutStatusDialogFactory {
public:
    virtual ~cCutStatusDialogFactory() = default;

    // Shows the dialog modally and returns when it is closed.
    // maxWidthUsed: the widest row of tiles across the roll (mm);
    // endPosition: where the material ends after the run (mm). The driver is
    // open; the dialog may send moves through it.
    virtual void showCutStatus(cDriver& driver, cTrelvic* document, double maxWidthUsed,
                               double endPosition) = 0;
};

} // namespace trv
