#pragma once
// trv::ProgressSink: how long work (a cutting job, an import) reports its
// progress to the user and learns that the user wants it stopped. The
// program's windows implement it with a progress dialog (trv::cProgress in
// src/widgets); engine code and tests take any implementation and never
// need a window.
//
// Order of calls: start or startWithAbort with the number of steps, then
// update or updateAndCheckAbort with the step reached (0..maximum; other
// values are skipped) as often as wanted, then end. A sink can be started
// again after end; end without start does nothing.
//
// Threads: called on the main thread only. A worker thread never calls it:
// the main thread polls the worker and reports between its waits.

#include <wx/string.h>

namespace trv {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // Starts a report without an abort button. True when it is shown.
    virtual bool start(const wxString& title, const wxString& message, int maximum) = 0;
    // Starts a report whose user may ask to stop.
    virtual void startWithAbort(const wxString& title, const wxString& message, int maximum) = 0;
    // Shows that value steps are done.
    virtual void update(int value) = 0;
    // As update; then true when the user has asked to stop (the caller stops
    // its work and calls end).
    virtual bool updateAndCheckAbort(int value) = 0;
    // Closes the report. True (nothing to close is no failure).
    virtual bool end() = 0;
};

} // namespace trv
