/*
 * Lets the user reword the document's numbered texts in a dialog and write them out as a language
 * file. fillTextList() lists the document's own vector, showText() copies one entry into the
 * editor, and apply() writes the editor back into that vector. OnCommand() routes the list and the
 * buttons; Save runs apply() and then saveTranslation(), which merges the vector into the packaged
 * XML and stores the result in the documents folder. List rows count from 0 and texts from 1, so
 * the two are converted by one wherever they meet.
 */
#include "dlg/dlg_edittranslation.h"

#include "document/trelvic.h"
#include "model/xml.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include <unordered_map>

namespace trv::dialogs {

// Run-time class information without creation by name, which would need a default constructor that
// this class does not have.
wxIMPLEMENT_CLASS(dlg_edittranslation, wxDialog);

wxBEGIN_EVENT_TABLE(dlg_edittranslation, wxDialog)
    EVT_BUTTON(dlg_edittranslation::ID_SAVE, dlg_edittranslation::OnCommand)
    EVT_BUTTON(dlg_edittranslation::ID_CANCEL, dlg_edittranslation::OnCommand)
    EVT_BUTTON(dlg_edittranslation::ID_APPLY, dlg_edittranslation::OnCommand)
    EVT_LISTBOX(dlg_edittranslation::ID_TEXT_LIST, dlg_edittranslation::OnCommand)
wxEND_EVENT_TABLE()

namespace {
constexpr long kTextSaveFailed = 780;      // "%s" the file, "%s" the reason
constexpr long kTextBadLanguageName = 781; // "%s" the name
constexpr long kTextNoPackagedFile = 782;  // "%s" the language

// The key of config.xml naming where finished translations go; empty by
// default, and the message leaves the sentence out then.
const wxString kContactKey = wxS("TranslationContact");

// Fills the "%s" places from left to right, one per argument: "%s: %s" with {"a.xml", "denied"}
// becomes "a.xml: %s" and then "a.xml: denied". Plain replacement lets a text with fewer places
// than arguments through, where a printf-style call would be strict.
wxString withArguments(wxString text, std::initializer_list<wxString> arguments)
{
    for (const wxString& argument : arguments) {
        const size_t at = text.find(wxS("%s"));
        // No place left: the remaining arguments are dropped and the text stays as it is.
        if (at == wxString::npos)
            break;
        text.replace(at, 2, argument);
    }
    return text;
}

// The text of an element (its text and CDATA children); empty for none.
void setElementText(wxXmlNode& element, const wxString& text)
{
    // RemoveChild only detaches a node, so each one has to be deleted here. Every child goes, not
    // just the text nodes.
    while (wxXmlNode* child = element.GetChildren()) {
        element.RemoveChild(child);
        delete child;
    }
    if (!text.empty())
        element.AddChild(xml::newTextNode(text));
}
} // namespace

// The document pointer is set before Create() runs, because filling the list already reads the
// texts through it.
dlg_edittranslation::dlg_edittranslation(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& pos, const wxSize& size, long style, cTrelvic* doc)
    : document(doc)
{
    Create(parent, id, title, pos, size, style);
}

// The controls must exist before fillTextList(), which finds them by window id. When the window
// itself cannot be created, nothing is built and the result is false.
bool dlg_edittranslation::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    if (!wxDialog::Create(parent, id, title, pos, size, style))
        return false;
    CreateControls();
    fillTextList();
    Centre(wxBOTH);
    return true;
}

wxString dlg_edittranslation::getDocumentsFolder()
{
    return wxStandardPaths::Get().GetDocumentsDir();
}

void dlg_edittranslation::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* list = new wxListBox(this, ID_TEXT_LIST, wxDefaultPosition, wxSize(500, 300), 0, nullptr,
                               wxLB_SINGLE | wxLB_HSCROLL);
    list->SetMinSize(wxSize(500, 300));
    list->SetMaxSize(wxSize(800, -1));
    // The list alone has a proportion in this sizer, so extra height goes to it and the rows below
    // keep theirs.
    top->Add(list, 1, wxEXPAND | wxALL, 5);

    auto* editRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(editRow, 0, wxEXPAND | wxALL, 5);
    auto* number = new wxTextCtrl(this, ID_NUMBER, wxString(), wxDefaultPosition, wxSize(60, -1), wxTE_READONLY);
    // The number is for display only; apply() takes it from the list selection, not from this
    // field.
    number->Enable(false);
    editRow->Add(number, 0, wxALIGN_TOP | wxALL, 5);
    editRow->Add(new wxTextCtrl(this, ID_EDITOR, wxString(), wxDefaultPosition, wxSize(500, 200), wxTE_MULTILINE),
                 1, wxEXPAND | wxALL, 5);
    editRow->Add(new wxButton(this, ID_APPLY, wxGetTranslation(wxS("Apply"))), 0, wxALIGN_TOP | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    auto* save = new wxButton(this, ID_SAVE, wxGetTranslation(wxS("Save")));
    save->SetDefault();
    buttons->Add(save, 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_CANCEL, wxGetTranslation(wxS("Cancel"))), 0, wxALL, 5);

    top->Fit(this);
    top->SetSizeHints(this);
}

// Puts text n into row n - 1. Entry 0 of the vector is not a text and is left out: a vector of
// four entries gives rows 0 to 2 for texts 1 to 3. An empty vector gives an empty list and no
// selection.
void dlg_edittranslation::fillTextList()
{
    auto* list = dynamic_cast<wxListBox*>(FindWindow(ID_TEXT_LIST));
    if (!list)
        return;
    list->Clear();
    const std::vector<wxString>& texts = document->getTranslations();
    wxArrayString entries;
    entries.reserve(texts.size());
    for (size_t n = 1; n < texts.size(); ++n)
        entries.Add(texts[n]);
    list->Append(entries);
    if (list->IsEmpty())
        return;
    list->SetSelection(0);
    // Selecting a row from code sends no list event, so the editor has to be filled by hand.
    showText(1);
}

void dlg_edittranslation::showText(int number)
{
    const std::vector<wxString>& texts = document->getTranslations();
    auto* editor = dynamic_cast<wxTextCtrl*>(FindWindow(ID_EDITOR));
    auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(ID_NUMBER));
    // Numbers outside 1 to size - 1 are ignored, which also covers an empty vector.
    if (!editor || !field || number < 1 || static_cast<size_t>(number) >= texts.size())
        return;
    // ChangeValue, unlike SetValue, sends no text event for a change made by the program.
    editor->ChangeValue(texts[static_cast<size_t>(number)]);
    field->ChangeValue(wxString::Format("%d", number));
}

void dlg_edittranslation::apply()
{
    auto* list = dynamic_cast<wxListBox*>(FindWindow(ID_TEXT_LIST));
    auto* editor = dynamic_cast<wxTextCtrl*>(FindWindow(ID_EDITOR));
    std::vector<wxString>& texts = document->getTranslations();
    if (!list || !editor || list->GetSelection() == wxNOT_FOUND)
        return;
    // Row 0 holds text 1, so the row is raised by one to get the index into the vector.
    const size_t number = static_cast<size_t>(list->GetSelection()) + 1;
    if (number < texts.size())
        texts[number] = editor->GetValue();
}

void dlg_edittranslation::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_TEXT_LIST:
        if (auto* list = dynamic_cast<wxListBox*>(FindWindow(ID_TEXT_LIST)); list && list->GetSelection() >= 0)
            showText(list->GetSelection() + 1);
        break;
    case ID_APPLY: apply(); break;
    case ID_SAVE:
        // Takes over what is in the editor even if Apply was not pressed, so the file holds the
        // wording on screen.
        apply();
        // A save that failed has told the user why; the dialog stays open
        // with the edits, which a reload of the packaged texts would lose.
        if (saveTranslation())
            EndModal(RESULT_SAVED);
        break;
    case ID_CANCEL: EndModal(RESULT_CANCELLED); break;
    default: event.Skip(); break;
    }
}

// Checks the name, loads the packaged file as a template, merges the texts into it and saves it
// elsewhere. Every failure before the save returns with nothing written.
bool dlg_edittranslation::saveTranslation()
{
    const wxString language = document->getLanguage();
    // The name comes from config.xml and becomes a file name: one that could
    // lead out of the documents folder is refused.
    if (!xml::isLanguageName(language)) {
        document->notifyUser(withArguments(document->_TR(kTextBadLanguageName), {language}));
        return false;
    }

    // Declared outside the block because the parsed tree is still needed after the package has
    // been closed.
    xml file;
    {
        xml package;
        package.openArchive(cTrelvic::getResourcePackagePath(), wxS("*.xml"));
        wxLogNull quiet; // told below
        // For the language "German" this reads the member "languages/German.xml". The archive
        // stays open until the parsing is done.
        const bool loaded = file.open(package.openArchiveFile(wxS("languages/") + language + wxS(".xml")));
        package.closeArchive();
        wxXmlNode* root = loaded ? file.getXMLDocument()->GetRoot() : nullptr;
        // A file that loads but has another root element counts as missing, so it never becomes
        // the template.
        if (!root || root->GetName() != wxS("Language")) {
            document->notifyUser(withArguments(document->_TR(kTextNoPackagedFile), {language}));
            return false;
        }
    }

    wxXmlNode* root = file.getXMLDocument()->GetRoot();
    wxXmlNode* translation = nullptr;
    for (wxXmlNode* n = root->GetChildren(); n && !translation; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == wxS("Translation"))
            translation = n;
    if (!translation) {
        translation = new wxXmlNode(wxXML_ELEMENT_NODE, wxS("Translation"));
        // The new node now belongs to the tree and is freed with it.
        root->AddChild(translation);
    }

    // Each text goes into the element whose id is its number, as the loader
    // reads it (the first of two with one number counts); one look-up per
    // text, so the save is linear in the number of texts.
    std::unordered_map<long, wxXmlNode*> byId;
    // Added elements take the name of the first element already there, so they match their
    // neighbours; "t" serves only when there is none.
    wxString entryName = wxS("t");
    bool named = false;
    for (wxXmlNode* n = translation->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (!named) {
            entryName = n->GetName();
            named = true;
        }
        long id = 0;
        // emplace keeps the element found first when an id repeats. Elements without a numeric id
        // are not indexed and stay in the file untouched.
        if (n->GetAttribute(wxS("id")).ToLong(&id))
            byId.emplace(id, n);
    }
    const std::vector<wxString>& texts = document->getTranslations();
    for (size_t number = 1; number < texts.size(); ++number) {
        const auto found = byId.find(static_cast<long>(number));
        wxXmlNode* element = found != byId.end() ? found->second : nullptr;
        // With texts 1 to 3 and a file that has only ids 1 and 2, an element with id "3" is
        // created and appended here.
        if (!element) {
            element = new wxXmlNode(wxXML_ELEMENT_NODE, entryName);
            element->AddAttribute(wxS("id"), wxString::Format("%zu", number));
            translation->AddChild(element);
        }
        setElementText(*element, texts[number]);
    }

    const wxString target = getDocumentsFolder() + wxFileName::GetPathSeparator() + language + wxS(".xml");
    file.save(target);
    if (!file.lastSaveSucceeded()) {
        document->notifyUser(withArguments(document->_TR(kTextSaveFailed), {target, file.getLastError()}));
        return false;
    }

    wxString message = wxS("Translationfile is saved here:\n\n") + target;
    xml config;
    wxString contact;
    if (config.open(document->getConfigPath()) && config.traverse(wxS("Config")))
        config.get(kContactKey, contact);
    // "CLEAR" counts as no contact, as does a configuration that cannot be opened, since contact
    // is still empty then.
    if (!contact.empty() && contact != wxS("CLEAR"))
        message += wxS("\n\nOnce you are finished with the translation, send it to ") + contact;
    document->notifyUser(message);
    return true;
}

} // namespace trv::dialogs
