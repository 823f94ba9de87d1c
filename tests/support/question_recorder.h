#pragma once
// The program's message box for the jobs' and drivers' notices, as a test
// sees it: while a QuestionRecorder lives, every notice goes into the
// test's list (cDocumentDriverOwner's default question).

#include "device/user_question.h"
#include "document/document_driver_owner.h"

#include <wx/string.h>

#include <vector>

namespace trv::test {

class QuestionRecorder : public cUserQuestion {
public:
    explicit QuestionRecorder(std::vector<wxString>& told) : told(told)
    {
        cDocumentDriverOwner::setDefaultUserQuestion(this);
    }
    ~QuestionRecorder() override { cDocumentDriverOwner::setDefaultUserQuestion(nullptr); }
    QuestionRecorder(const QuestionRecorder&) = delete;
    QuestionRecorder& operator=(const QuestionRecorder&) = delete;
    bool askYesNo(const wxString&, const wxString&) override { return false; }
    void showMessage(const wxString& message, const wxString&) override { told.push_back(message); }

private:
    std::vector<wxString>& told;
};

} // namespace trv::test
