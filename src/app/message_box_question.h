#pragma once
// trv::cMessageBoxQuestion: the engine's questions to the user (the
// driver's and the cutting job's) as the program shows them: message boxes
// over the main frame, with the buttons each question names.
//
// Threads: main thread only; the program hands it to the engine through a
// cUserQuestionRelay, which brings a worker's question to the main thread.

#include "device/user_question.h"

namespace trv {

class cMessageBoxQuestion final : public cUserQuestion {
public:
    bool askYesNo(const wxString& message, const wxString& caption) override;
    bool askOkCancel(const wxString& message, const wxString& caption) override;
    void showMessage(const wxString& message, const wxString& caption) override;
};

} // namespace trv
