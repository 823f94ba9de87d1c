// The translation editor: the list of texts, Apply, Cancel, and the
// language file Save writes; and the about box.

#include "dlg/dlg_about.h"
#include "dlg/dlg_edittranslation.h"
#include "document/translations.h"
#include "tests/dlg/dialog_fixture.h"

#include <wx/listbox.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wfstream.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_about;
using dialogs::dlg_edittranslation;

// The fixture packs an English file of texts 0 to 500, runs the editor modally with an answer from
// the test, and reads the result back through the loader's own readTranslations. Changing the
// package takes two steps: setEnglish fills the builder, and after startDocument a test calls
// writePackage as well, so that the document keeps the old texts in memory while Save finds the
// new file.
class TranslationEditor : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Texts 0..500 of English, text 12 with "\t".
        std::string english = languageFile("English", "en_GB", "E", 500);
        // This must match what languageFile writes character for character; if find returned npos,
        // replace would throw std::out_of_range.
        const std::string twelve = "<t id=\"12\">E12</t>";
        // The escaped literal puts a backslash and a letter t into the XML, two characters and not
        // a tab. The tests below expect them back as one blank, "A B".
        english.replace(english.find(twelve), twelve.size(), "<t id=\"12\">A\\tB</t>");
        setEnglish(english);
    }

    // The package with this English file (and the fixture's German).
    void setEnglish(const std::string& english)
    {
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", english)
                      .add("languages/German.xml", languageFile("German", "de_DE", "D", 500));
    }

    int run(cTrelvic& doc, const std::function<void(wxDialog&)>& answer)
    {
        // The hook has to exist before ShowModal, which blocks until the answer has ended the
        // dialog. It is declared first, so it also outlives the dialog.
        ModalAnswer hook(answer);
        dlg_edittranslation dialog(nullptr, wxID_ANY, "Edit translation texts", wxDefaultPosition, wxDefaultSize,
                                   wxCAPTION, &doc);
        return dialog.ShowModal();
    }

    // Gives null when the window is missing or is no list box; the first test asserts this before
    // the others rely on it.
    static wxListBox* list(wxDialog& d) { return dynamic_cast<wxListBox*>(d.FindWindow(dlg_edittranslation::ID_TEXT_LIST)); }
    // Takes the zero-based row, which is one less than the number of the text: choose(d, 41)
    // brings up text 42.
    static void choose(wxDialog& d, int index)
    {
        wxListBox* l = list(d);
        // SetSelection sends no event of its own, so the selection event is built and dispatched
        // by hand. Without it the row would be marked but the editor would still show the former
        // text.
        l->SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, dlg_edittranslation::ID_TEXT_LIST);
        event.SetEventObject(l);
        event.SetInt(index);
        l->ProcessWindowEvent(event);
    }

    // The saved file: where it lies, and its texts as the loader reads them.
    std::filesystem::path savedFile() const
    {
        return std::filesystem::path(dlg_edittranslation::getDocumentsFolder().utf8_string()) / "English.xml";
    }
    // The index in the result is the number of the text, with text 0 included, so a file with
    // texts 0 to 500 gives 501 entries.
    std::vector<wxString> savedTexts() const
    {
        std::vector<wxString> texts;
        wxFileInputStream in(wxString::FromUTF8(savedFile().string()));
        EXPECT_TRUE(in.IsOk());
        EXPECT_TRUE(readTranslations(in, texts));
        return texts;
    }
};

TEST_F(TranslationEditor, ListsTextsOneToTheLastAndShowsTheChosenOne)
{
    cTrelvic& doc = startDocument();
    run(doc, [&](wxDialog& d) {
        // A failed ASSERT inside the lambda returns from the lambda alone; the test body goes on
        // after run.
        ASSERT_NE(list(d), nullptr);
        // The document has 501 texts but the list 500 rows, because text 0 is not offered. Row 0
        // is therefore text 1 and row 11 is text 12.
        EXPECT_EQ(list(d)->GetCount(), 500u);
        EXPECT_EQ(list(d)->GetString(0), "E1");
        EXPECT_EQ(list(d)->GetString(11), "A B");
        EXPECT_EQ(list(d)->GetSelection(), 0);
        EXPECT_EQ(shown(d, dlg_edittranslation::ID_EDITOR), "E1");
        EXPECT_EQ(shown(d, dlg_edittranslation::ID_NUMBER), "1");
        wxTextCtrl* number = text(d, dlg_edittranslation::ID_NUMBER);
        EXPECT_FALSE(number->IsEditable());
        EXPECT_FALSE(number->IsEnabled());
        choose(d, 41);
        EXPECT_EQ(shown(d, dlg_edittranslation::ID_EDITOR), "E42");
        EXPECT_EQ(shown(d, dlg_edittranslation::ID_NUMBER), "42");
        EXPECT_EQ(d.FindWindow(dlg_edittranslation::ID_APPLY)->GetLabel(), wxGetTranslation("Apply"));
        EXPECT_EQ(d.FindWindow(dlg_edittranslation::ID_SAVE)->GetLabel(), wxGetTranslation("Save"));
        EXPECT_EQ(d.FindWindow(dlg_edittranslation::ID_CANCEL)->GetLabel(), wxGetTranslation("Cancel"));
        EXPECT_EQ(d.GetDefaultItem(), d.FindWindow(dlg_edittranslation::ID_SAVE));
        click(d, dlg_edittranslation::ID_CANCEL);
    });
}

TEST_F(TranslationEditor, ApplyChangesTheRunningTextAndCancelKeepsIt)
{
    cTrelvic& doc = startDocument();
    const int result = run(doc, [&](wxDialog& d) {
        choose(d, 6);
        type(d, dlg_edittranslation::ID_EDITOR, "Seven, reworded");
        click(d, dlg_edittranslation::ID_APPLY);
        // The new wording is in the document as soon as Apply is pressed, while the dialog is
        // still open.
        EXPECT_EQ(doc._TR(7), "Seven, reworded");
        EXPECT_EQ(list(d)->GetString(6), "E7") << "the entry keeps its old wording";
        // Going to another row and back makes the editor load the text afresh. It shows the new
        // wording although the row's label is still E7, so the editor reads the document's texts
        // and not the label.
        choose(d, 0);
        choose(d, 6);
        EXPECT_EQ(shown(d, dlg_edittranslation::ID_EDITOR), "Seven, reworded");
        click(d, dlg_edittranslation::ID_CANCEL);
    });
    // Cancel takes nothing back that was applied; it just writes no file.
    EXPECT_EQ(result, dlg_edittranslation::RESULT_CANCELLED);
    EXPECT_EQ(doc._TR(7), "Seven, reworded");
    EXPECT_FALSE(std::filesystem::exists(savedFile()));
}

TEST_F(TranslationEditor, SaveWritesEveryTextIntoTheElementOfItsNumber)
{
    cTrelvic& doc = startDocument();
    // Markup characters, an entity, both kinds of quotes and a line break: each must come back
    // unchanged from the XML, and "&amp;" must not turn into "&".
    const std::string special = "<b>&amp; \"x\" 'y'</b>\nsecond line";
    const std::string huge(100000, 'w');
    const int result = run(doc, [&](wxDialog& d) {
        // Row 499 is text 500, the last one, where a loop ending one too early would show.
        choose(d, 499);
        type(d, dlg_edittranslation::ID_EDITOR, wxString::FromUTF8(special));
        click(d, dlg_edittranslation::ID_APPLY);
        choose(d, 4);
        type(d, dlg_edittranslation::ID_EDITOR, wxS("   "));
        click(d, dlg_edittranslation::ID_APPLY);
        // Text 3 is typed but not applied before Save. That it is found in the file below shows
        // that Save takes over what is still in the editor.
        choose(d, 2);
        type(d, dlg_edittranslation::ID_EDITOR, wxString(huge));
        click(d, dlg_edittranslation::ID_SAVE);
    });
    EXPECT_EQ(result, dlg_edittranslation::RESULT_SAVED);
    ASSERT_TRUE(std::filesystem::exists(savedFile())) << savedFile();
    const std::vector<wxString> texts = savedTexts();
    // Texts 0 to 500 make 501: text 0 is written too, although the list has no row for it.
    ASSERT_EQ(texts.size(), 501u);
    EXPECT_EQ(texts[0], "E0");
    EXPECT_EQ(texts[1], "E1");
    EXPECT_EQ(texts[3], wxString(huge));
    // Blanks only used to be dropped by the loader as indentation.
    EXPECT_EQ(texts[5], wxS("   "));
    EXPECT_EQ(texts[12], "A B") << "the packaged \\t is a blank";
    EXPECT_EQ(texts[499], "E499");
    EXPECT_EQ(texts[500], wxString::FromUTF8(special)) << "the last text is not lost";
    // The raw file is read as well, because the loader returns the texts alone and tells nothing
    // about the language name or the indentation.
    const std::string file = readFile(savedFile());
    EXPECT_NE(file.find("<LanguageName>English</LanguageName>"), std::string::npos);
    EXPECT_NE(file.find("\n  <Translation>"), std::string::npos) << "indented by 2";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], wxS("Translationfile is saved here:\n\n") + wxString::FromUTF8(savedFile().string()));
    // Looks through the target folder for a second file with English in its name, for example a
    // temporary copy that was not renamed or removed.
    for (const auto& entry : std::filesystem::directory_iterator(savedFile().parent_path()))
        EXPECT_TRUE(entry.path().filename() == "English.xml" || entry.path().filename().string().find("English") == std::string::npos)
            << "left behind: " << entry.path();
}

TEST_F(TranslationEditor, MissingElementsAreAddedAndTheContactEndsTheMessage)
{
    // Elements 1..100 only, in reverse order, and a duplicate of 5 whose
    // first copy counts.
    std::string english = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language><LanguageName>English</LanguageName>"
                          "<Translation><t id=\"0\">E0</t>";
    // Counting down makes an element's place differ from its number: text 100 comes right after
    // text 0. A Save that went by place instead of by id would mix up the texts.
    for (int i = 100; i >= 1; --i)
        english += "<t id=\"" + std::to_string(i) + "\">E" + std::to_string(i) + "</t>";
    english += "<t id=\"5\">second five</t></Translation></Language>\n";
    cTrelvic& doc = startDocument("<TranslationContact>texts@example.org</TranslationContact>");
    // Leaves texts 0 to 200 in memory, loaded from the fixture's file of 500. The package written
    // next has 0 to 100, so 101 to 200 exist in memory alone and Save must add their elements.
    doc.getTranslations().resize(201);
    // Must come after startDocument: loaded at the start, this short file would leave the document
    // without a wording such as E150 to save.
    setEnglish(english);
    writePackage();
    run(doc, [&](wxDialog& d) { click(d, dlg_edittranslation::ID_SAVE); });
    const std::vector<wxString> texts = savedTexts();
    ASSERT_EQ(texts.size(), 201u);
    EXPECT_EQ(texts[100], "E100");
    // The file has E5 first and "second five" later; the later copy must not replace the first.
    EXPECT_EQ(texts[5], "E5");
    EXPECT_EQ(texts[150], "E150") << "an element the file lacked";
    ASSERT_EQ(messages.size(), 1u);
    // The configured contact is appended after the place of the file, so the end of the message is
    // compared and not the whole.
    EXPECT_TRUE(messages[0].EndsWith("\n\nOnce you are finished with the translation, send it to texts@example.org"))
        << messages[0];
}

TEST_F(TranslationEditor, SavesThatCannotBeDoneAreToldAndLeaveNoFile)
{
    // Each case has a step that makes saving impossible, run once the document is loaded, and the
    // beginning of the message expected for it.
    struct Case {
        const char* name;
        std::function<void(cTrelvic&)> prepare;
        const char* told;
    };
    // The cases fail at different points: the first at the name of the target, the next two at
    // reading the packaged file, the last at the target itself. There a folder with something in
    // it has the file's name, so no file can take its place.
    const Case cases[] = {
        {"a language name leading elsewhere", [](cTrelvic& doc) { doc.setLanguage("../English"); }, "E781"},
        {"a packaged file that is not XML",
         [this](cTrelvic&) {
             setEnglish("<Language><Trans");
             writePackage();
         },
         "E782"},
        {"a packaged file without Language",
         [this](cTrelvic&) {
             setEnglish("<Sprache><Translation/></Sprache>");
             writePackage();
         },
         "E782"},
        {"a target that is a folder",
         [this](cTrelvic&) { std::filesystem::create_directories(savedFile() / "inside"); }, "E780"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Starts from a good package again, since two of the cases replace the English file with a
        // broken one.
        setEnglish(languageFile("English", "en_GB", "E", 500));
        cTrelvic& doc = startDocument();
        // The texts 780.. lie beyond the fixture's 500.
        doc.getTranslations().resize(800);
        // The doubled percent signs come out of Format as single ones, so text 780 becomes "E780
        // %s %s" with its two places still to be filled. The check below compares just the start,
        // which tells the three messages apart.
        for (long n : {780, 781, 782})
            doc.getTranslations()[static_cast<size_t>(n)] = wxString::Format("E%ld %%s %%s", n);
        // Runs after loading, so the texts are in memory and the failure happens in Save and not
        // at the start.
        c.prepare(doc);
        // The dialog ended with Save's result, so the frame reloaded the
        // packaged texts and the edits were gone: it stays open instead.
        bool stayedOpen = false;
        const int result = run(doc, [&](wxDialog& d) {
            choose(d, 6);
            type(d, dlg_edittranslation::ID_EDITOR, "Seven, reworded");
            click(d, dlg_edittranslation::ID_SAVE);
            // Read right after the click: had Save ended the dialog, IsModal would already be
            // false here. The Cancel that follows is what ends the run.
            stayedOpen = d.IsModal();
            EXPECT_EQ(shown(d, dlg_edittranslation::ID_EDITOR), "Seven, reworded");
            click(d, dlg_edittranslation::ID_CANCEL);
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(result, dlg_edittranslation::RESULT_CANCELLED);
        // A failed Save still leaves the typed text applied in the document, and the Cancel
        // afterwards does not undo it.
        EXPECT_EQ(doc._TR(7), "Seven, reworded") << "the edit is applied";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].StartsWith(c.told)) << messages[0];
        // Asks for a regular file and not for mere existence, because in the last case a folder
        // with this name is there.
        EXPECT_FALSE(std::filesystem::is_regular_file(savedFile()));
        for (const auto& entry : std::filesystem::directory_iterator(savedFile().parent_path()))
            EXPECT_TRUE(entry.path().filename() == "English.xml" || entry.path().filename().string().find("English") == std::string::npos)
                << "left behind: " << entry.path();
        // Removes that folder with its content; for a path that does not exist remove_all does
        // nothing and reports no error.
        std::filesystem::remove_all(savedFile());
    }
}

// --- About box --------------------------------------------------------------------

// The GTK cursor type of a window's cursor (GDK_HAND2 60, GDK_LEFT_PTR 68),
// asked of the toolkit's GDK already in the process.
int cursorType(const wxWindow& w)
{
    using TypeOf = int (*)(void*);
    // RTLD_DEFAULT searches the libraries already loaded, so the test need not link to GDK. The
    // static keeps the result, and the search is done once.
    static const auto typeOf = reinterpret_cast<TypeOf>(dlsym(RTLD_DEFAULT, "gdk_cursor_get_cursor_type"));
    // -1 stands for no answer, either because the function was not found or because the window has
    // no cursor set; it equals neither of the expected types.
    if (!typeOf || !w.GetCursor().IsOk())
        return -1;
    return typeOf(w.GetCursor().GetCursor());
}

// Answers message boxes at once (recording them) and runs act in any other
// modal loop.
class MessageBoxAnswer : public wxModalDialogHook {
public:
    // The hook is active exactly as long as the object lives, and act is set before Register makes
    // calls to Enter possible.
    explicit MessageBoxAnswer(std::function<void(wxDialog&)> answer) : act(std::move(answer)) { Register(); }
    ~MessageBoxAnswer() override { Unregister(); }
    std::vector<wxString> messages;
    std::vector<wxWindow*> parents;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(box->GetMessage());
            parents.push_back(box->GetParent());
            // Any value but wxID_NONE keeps the box from being shown and becomes the result of its
            // ShowModal, so a message box cannot block the test.
            return wxID_CANCEL;
        }
        // Enter is called before the modal loop runs, so act is put off until the loop handles
        // events. Called directly, it would meet a dialog that is not modal yet and could not end
        // it.
        dialog->CallAfter([this, dialog] {
            act(*dialog);
            // Ends the loop when act did not, so that a failed test reports -1 instead of hanging.
            if (dialog->IsModal())
                dialog->EndModal(-1);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    std::function<void(wxDialog&)> act;
};

class AboutBox : public DialogTest {
protected:
    static std::string tinyPng()
    {
        // The static's initialiser runs once in the process, so the PNG handler is added a single
        // time however often a picture is made. wxImage owns the handler from then on.
        static bool png = [] {
            wxImage::AddHandler(new wxPNGHandler);
            return true;
        }();
        (void)png;
        wxImage image(40, 20);
        image.SetRGB(wxRect(0, 0, 40, 20), 200, 30, 30);
        wxMemoryOutputStream out;
        image.SaveFile(out, wxBITMAP_TYPE_PNG);
        // The string must have its full size before CopyTo, which writes into the existing buffer
        // and does not enlarge it.
        std::string bytes(out.GetSize(), '\0');
        out.CopyTo(bytes.data(), bytes.size());
        return bytes;
    }
    int run(cTrelvic& doc, const std::function<void(wxDialog&)>& answer, wxWindow* parent = nullptr)
    {
        ModalAnswer hook(answer);
        dlg_about box(parent, wxID_ANY, doc._TR(54), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX,
                      &doc);
        return box.ShowModal();
    }
    // Hands the event straight to the window's handlers, so neither a real pointer nor a visible
    // position is needed.
    static void mouse(wxWindow* w, wxEventType type)
    {
        wxMouseEvent event(type);
        event.SetId(w->GetId());
        event.SetEventObject(w);
        w->ProcessWindowEvent(event);
    }
};

TEST_F(AboutBox, ShowsLogoBuildLineNoticeAndItsButton)
{
    package.add("gfx/logo.png", tinyPng());
    cTrelvic& doc = startDocument();
    const int result = run(doc, [&](wxDialog& d) {
        auto* logo = dynamic_cast<wxStaticBitmap*>(d.FindWindow(dlg_about::ID_LOGO));
        ASSERT_NE(logo, nullptr);
        EXPECT_TRUE(logo->GetBitmap().IsOk());
        auto* build = dynamic_cast<wxStaticText*>(d.FindWindow(dlg_about::ID_BUILD_LINE));
        ASSERT_NE(build, nullptr);
        EXPECT_EQ(build->GetLabel(), "Build: 0.1.477 LINUX");
        auto* button = dynamic_cast<wxButton*>(d.FindWindow(dlg_about::ID_CLOSE));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetLabel(), "E81");
        EXPECT_EQ(d.GetDefaultItem(), button);
        click(d, dlg_about::ID_CLOSE);
    });
    EXPECT_EQ(result, 1);
}

TEST_F(AboutBox, EnterAndBothButtonCommandsEndWithOne)
{
    // The command goes to the dialog itself and not to a button, with the standard ids. Cancel
    // gives 1 as well, so callers can't tell from the result how the box was closed.
    for (int id : {wxID_OK, wxID_CANCEL}) {
        cTrelvic& doc = startDocument();
        const int result = run(doc, [&](wxDialog& d) {
            wxCommandEvent event(wxEVT_BUTTON, id);
            d.ProcessWindowEvent(event);
        });
        EXPECT_EQ(result, 1) << id;
    }
}

TEST_F(AboutBox, BuildLineShowsTheCompileStampAndTheNoticeLineNothing)
{
    cTrelvic& doc = startDocument();
    wxDialog* about = nullptr;
    // This hook is used here because it also records the parent of each message box. The about box
    // takes its deferred branch, the message box opened from there the immediate one.
    MessageBoxAnswer hook([&](wxDialog& d) {
        about = &d;
        mouse(d.FindWindow(dlg_about::ID_BUILD_LINE), wxEVT_LEFT_UP);
        // Clicks each static text except the build line. With the single message expected below, a
        // box opened by any of them would fail the test.
        for (wxWindow* child : d.GetChildren())
            if (child->GetId() != dlg_about::ID_BUILD_LINE && dynamic_cast<wxStaticText*>(child))
                mouse(child, wxEVT_LEFT_UP);
        EXPECT_TRUE(d.IsModal());
        click(d, dlg_about::ID_CLOSE);
    });
    dlg_about box(nullptr, wxID_ANY, doc._TR(54), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX, &doc);
    EXPECT_EQ(box.ShowModal(), 1);
    ASSERT_EQ(hook.messages.size(), 1u) << "the notice line shows nothing";
    // The first three characters of __DATE__ are the month. Day and year are left out, as this
    // file and the dialog's may be compiled on different days; the full text is compared with
    // compileStamp next.
    EXPECT_TRUE(hook.messages[0].StartsWith("Trelvic Workbench 2!\n\nCompiled: " + wxString(__DATE__).Left(3)))
        << hook.messages[0];
    EXPECT_EQ(hook.messages[0], dlg_about::compileStamp());
    EXPECT_EQ(hook.parents[0], about);
}

TEST_F(AboutBox, LogoLinksToTheHomePageWithTheHandCursor)
{
    struct Case {
        const char* stored;
        std::vector<wxString> opened;
    };
    const Case cases[] = {
        {"https://trelvic.example/", {"https://trelvic.example/"}},
        {"", {}},
        {"file:///etc/passwd", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        cTrelvic& doc = startDocument(std::string("<HomePageURL>") + c.stored + "</HomePageURL>");
        std::vector<wxString> opened;
        // The sink collects the addresses the document is asked to open, so the test can compare
        // them; for an empty address and for a file address the list must stay empty.
        doc.setBrowserSink([&](const wxString& url) { opened.push_back(url); });
        run(doc, [&](wxDialog& d) {
            wxWindow* logo = d.FindWindow(dlg_about::ID_LOGO);
            mouse(logo, wxEVT_ENTER_WINDOW);
            // The cursor is asked of the dialog and not of the logo: entering the logo changes it
            // for the whole box, and leaving must set the arrow again.
            EXPECT_EQ(cursorType(d), 60) << "the hand";
            mouse(logo, wxEVT_LEFT_UP);
            EXPECT_TRUE(d.IsModal()) << "the box stays open";
            mouse(logo, wxEVT_LEAVE_WINDOW);
            EXPECT_EQ(cursorType(d), 68) << "the arrow";
            click(d, dlg_about::ID_CLOSE);
        });
        EXPECT_EQ(opened, c.opened);
    }
}

} // namespace
} // namespace trv::test
