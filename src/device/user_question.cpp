#include "device/user_question.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <memory>

namespace trv {

cUserQuestionRelay::cUserQuestionRelay(cUserQuestion& onMain, Poster post)
    : m_onMain(onMain), m_post(std::move(post))
{
}

bool cUserQuestionRelay::runOnMain(const std::function<void()>& task)
{
    if (wxThread::IsMain()) {
        task();
        return true;
    }
    // The waiting state is shared with the posted task, so that a task run
    // late (after a failed hand-over was reported) still finds it alive.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto pending = std::make_shared<Pending>();
    auto wrapped = [pending, task]() {
        task();
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->finished = true;
        pending->done.notify_all();
    };
    if (m_post) {
        m_post(wrapped);
    } else {
        wxAppConsole* app = wxAppConsole::GetInstance();
        if (!app)
            return false;
        app->CallAfter(wrapped);
    }
    std::unique_lock<std::mutex> lock(pending->mutex);
    pending->done.wait(lock, [&] { return pending->finished; });
    return true;
}

bool cUserQuestionRelay::askYesNo(const wxString& message, const wxString& caption)
{
    return ask(message, caption, &cUserQuestion::askYesNo);
}

bool cUserQuestionRelay::askOkCancel(const wxString& message, const wxString& caption)
{
    return ask(message, caption, &cUserQuestion::askOkCancel);
}

bool cUserQuestionRelay::ask(const wxString& message, const wxString& caption,
                             bool (cUserQuestion::*question)(const wxString&, const wxString&))
{
    // The answer lives in shared state: the task writes it on the main thread
    // and this thread reads it after the hand-over has completed.
    auto answer = std::make_shared<bool>(false);
    const wxString msg = message, cap = caption; // own copies for the other thread
    if (!runOnMain([this, answer, msg, cap, question]() { *answer = (m_onMain.*question)(msg, cap); }))
        return false;
    return *answer;
}

void cUserQuestionRelay::showMessage(const wxString& message, const wxString& caption)
{
    const wxString msg = message, cap = caption;
    runOnMain([this, msg, cap]() { m_onMain.showMessage(msg, cap); });
}

} // namespace trv
