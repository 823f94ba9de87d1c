#pragma once
// trv::cCancelFlag: how whoever runs a cutting job's dry runs (the cut
// dialog's preview worker) tells the job to stop. The job asks it only in
// preview and measuring runs, between paths and laps; a true answer ends the
// run at the next check.
//
// Threads: asked on the thread of the run. The cut dialog answers from its
// preview thread's delete request (wxThread::TestDestroy, which may only be
// called from that thread); an implementation that a run on another thread
// may ask answers false there.
//
// Ownership: the job borrows it; it must outlive the job's runs.

namespace trv {

class cCancelFlag {
public:
    virtual ~cCancelFlag() = default;

    // True when the run on the calling thread is to stop now.
    virtual bool isCancelRequested() = 0;
};

} // namespace trv
