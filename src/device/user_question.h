#pragma once
// Questions to the user from the engine: a yes/no confirmation and a plain
// notice. The window code implements cUserQuestion with message boxes; tests
// implement it with scripted answers.
//
// Threads: an implementation of cUserQuestion that shows windows may only be
// called on the main thread. Code that may run on a worker (the cut routine,
// the driver's mark commands) reaches it through cUserQuestionRelay, which asks
// directly when it is called on the main thread and otherwise hands the
// question to the main thread and waits for the answer.

#include <wx/string.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace trv {

class cUserQuestion {
public:
    virtual ~cUserQuestion() = default;
    // A question with the buttons Yes and No; true for Yes. Closing the box
    // without choosing counts as No.
    virtual bool askYesNo(const wxString& message, const wxString& caption) = 0;
    // A request to do something and then confirm, with the buttons OK and
    // Cancel; true for OK. Closing the box counts as Cancel, and so does an
    // implementation that cannot show it (the default).
    virtual bool askOkCancel(const wxString& message, const wxString& caption) { return false; }
    // A notice with an OK button; an empty caption means the toolkit's default.
    virtual void showMessage(const wxString& message, const wxString& caption) = 0;
};

// Puts a question answered on the main thread within reach of any thread.
//
// The relay does not own the main-thread implementation; both must outlive
// every call. A worker that asks blocks until the main thread has run the
// question, so the main thread must keep its event loop turning while a worker
// runs (the cutting job waits behind a progress dialog that yields).
class cUserQuestionRelay : public cUserQuestion {
public:
    // Runs a task on the main thread later (for instance through
    // wxTheApp->CallAfter). It may be called from any thread.
    using Poster = std::function<void(std::function<void()>)>;

    // onMain: the implementation that shows the question (main thread only).
    // post: how tasks reach the main thread; empty uses the application
    // object's CallAfter (then a worker's question is answered No when there
    // is no application object to carry it).
    explicit cUserQuestionRelay(cUserQuestion& onMain, Poster post = {});

    bool askYesNo(const wxString& message, const wxString& caption) override;
    bool askOkCancel(const wxString& message, const wxString& caption) override;
    void showMessage(const wxString& message, const wxString& caption) override;

private:
    // Runs task on the main thread and returns once it has run; false when it
    // could not be handed over.
    bool runOnMain(const std::function<void()>& task);
    // Asks question of the main thread's implementation; false when it could
    // not be handed over.
    bool ask(const wxString& message, const wxString& caption,
             bool (cUserQuestion::*question)(const wxString&, const wxString&));

    cUserQuestion& m_onMain;
    Poster m_post;
};

} // namespace trv
