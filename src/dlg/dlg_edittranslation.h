#pragma once
// trv::dialogs::dlg_edittranslation: rewording the program's numbered texts
// of the current language while it runs. Apply puts the edited text into
// the document's translation list at once (every later _TR of that number
// returns it); Save applies and then writes the whole language as a file of
// the user's own, <documents folder>/<Language>.xml, made from the packaged
// file with every text in the element whose id is its number.
//
// Results of the modal run: 5100 after Save, 5101 after Cancel (texts
// applied before stay applied).
//
// Main thread only.

#include <wx/dialog.h>

namespace trv {

class cTrelvic;

namespace dialogs {

class dlg_edittranslation : public wxDialog {
public:
    // Window ids.
    static constexpr int ID_TEXT_LIST = 16102;
    static constexpr int ID_EDITOR = 16103;
    static constexpr int ID_NUMBER = 16104;
    static constexpr int ID_APPLY = 16105;
    static constexpr int ID_SAVE = 16106;
    static constexpr int ID_CANCEL = 16107;
    // Results of the modal run.
    static constexpr int RESULT_SAVED = 5100;
    static constexpr int RESULT_CANCELLED = 5101;

    // doc is not owned and outlives the dialog.
    dlg_edittranslation(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                        const wxSize& size, long style, cTrelvic* doc);

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);

    // Writes <documents folder>/<Language>.xml from the packaged language
    // file with the texts of the translation list, each in the element whose
    // "id" is its number (added where the file has none), the whole file at
    // once (beside the target, then renamed). Tells the user where the file
    // is, or why it could not be written; true when it was written. A
    // language name that could lead out of the folder is refused.
    bool saveTranslation();

    // The folder the translations are saved to: the desktop's documents
    // folder, or the home folder when the desktop names none.
    static wxString getDocumentsFolder();

private:
    void CreateControls();
    void fillTextList();
    void showText(int number);
    void apply();
    void OnCommand(wxCommandEvent& event);

    cTrelvic* document;

    wxDECLARE_CLASS(dlg_edittranslation);
    wxDECLARE_EVENT_TABLE();
};

} // namespace dialogs
} // namespace trv
