#pragma once
// Answers the modal dialogs a command opens, as the user would: a file
// dialog with filePath (cancelled when empty); any other dialog first goes
// to answer, whose result other than wxID_NONE ends it without showing it
// (message boxes, and dialogs the test fills in by their own functions);
// otherwise it is shown for real and act runs inside its modal loop
// (cancelled when act is empty).

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <functional>
#include <vector>

namespace trv::test {

class DialogScript : public wxModalDialogHook {
public:
    DialogScript() { Register(); }
    ~DialogScript() override { Unregister(); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    wxString filePath;
    std::function<int(wxDialog&)> answer;
    std::function<void(wxDialog&)> act;

    struct Shown {
        wxString className;
        wxString title;
        wxWindow* parent;
        wxString wildcard; // file dialogs
        long style;
        wxString message; // message boxes
        wxPoint position;
    };
    std::vector<Shown> shown;

protected:
    int Enter(wxDialog* dialog) override
    {
        Shown seen{dialog->GetClassInfo()->GetClassName(), dialog->GetTitle(), dialog->GetParent(), {},
                   dialog->GetWindowStyleFlag(), {}, dialog->GetPosition()};
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            seen.wildcard = files->GetWildcard();
            shown.push_back(seen);
            if (filePath.empty())
                return wxID_CANCEL;
            files->SetPath(filePath);
            // The toolkit's file chooser takes the path in the background.
            for (int i = 0; i < 400 && files->GetPath() != filePath; ++i) {
                wxTheApp->Yield(true);
                wxMilliSleep(5);
            }
            return wxID_OK;
        }
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            seen.message = box->GetMessage();
        shown.push_back(seen);
        if (answer) {
            const int result = answer(*dialog);
            if (result != wxID_NONE)
                return result;
        }
        if (!act)
            return wxID_CANCEL;
        dialog->CallAfter([this, dialog] { act(*dialog); });
        return wxID_NONE; // shown modally; act ends it
    }
    void Exit(wxDialog*) override {}
};

} // namespace trv::test
