// The preferences dialog: what it reads from config.xml, its pages, the
// language and unit lists, the laser offsets, the import switches, the
// colours, and what OK, the laser button and cancel write.

#include "dlg/dlg_settings.h"
#include "tests/dlg/dialog_fixture.h"
#include "widgets/spin_ctrl_double.h"

#include <wx/clrpicker.h>
#include <wx/dirdlg.h>
#include <wx/listbook.h>
#include <wx/listbox.h>
#include <wx/xml/xml.h>

#include <fstream>
#include <string>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_settings;

// The order in which a save creates the keys when config.xml does not exist yet. Two tests remove
// the file and compare the result with this list exactly, so a key the dialog starts to write, or
// a changed order, has to be entered here too. Another test uses it as a filter for the dialog's
// own keys.
const std::vector<std::string> kWriteOrder = {
    "Language",     "ConstantOpenFilePath", "ConstantSaveFilePath", "MetricsType",
    "SquareMetricsType", "ImportFlag",      "LaserXOffset",         "LaserYOffset",
    "UseZOLP",      "BackgroundColourStart", "BackgroundColourEnd"};

// Each test starts a document on a prepared config.xml, opens the dialog on it and drives the
// controls from a callback while ShowModal is running. Control state is checked inside the
// callback, while the windows exist; the return code and the saved file are checked afterwards.
class SettingsDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Two languages that load, one that is not XML and one without a
        // name: only the first two are offered.
        package.add("languages/Broken.xml", "<Language><LanguageName>Brok")
            .add("languages/Nameless.xml", languageFile("", "xx", "N", 3));
    }

    // Opens the dialog as the settings command does and answers it.
    int run(cTrelvic& doc, const std::function<void(wxDialog&)>& answer)
    {
        // The hook has to stand before ShowModal, which blocks until the dialog ends. The answer
        // therefore finishes with a click or event that closes the dialog.
        ModalAnswer hook(answer);
        dlg_settings dialog(nullptr, wxID_ANY, doc._TR(251), wxDefaultPosition, wxDefaultSize,
                            wxCAPTION | wxCLOSE_BOX, &doc);
        // Only counts the calls, so a test can tell whether saving asked for a new interface
        // without one being built.
        dialog.setRebuildInterface([this] { ++rebuilds; });
        return dialog.ShowModal();
    }

    static wxListBox* list(wxDialog& d, int id) { return dynamic_cast<wxListBox*>(d.FindWindow(id)); }
    // A missing list gives an empty vector, so the caller's comparison fails with a readable
    // message instead of a null access.
    static std::vector<wxString> entries(wxDialog& d, int id)
    {
        std::vector<wxString> out;
        if (wxListBox* l = list(d, id))
            for (unsigned i = 0; i < l->GetCount(); ++i)
                out.push_back(l->GetString(i));
        return out;
    }
    // Picks a list entry as the user does: the list's selection event follows.
    static void pick(wxDialog& d, int id, int index)
    {
        wxListBox* l = list(d, id);
        ASSERT_NE(l, nullptr) << id;
        // SetSelection changes the list without sending an event, so the dialog would not notice
        // the choice. The event built below carries the same index and the list as its source, as
        // a real click would.
        l->SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, id);
        event.SetEventObject(l);
        event.SetInt(index);
        // Command events travel from the list up to its parents, so the handler is reached whether
        // it is bound to the list or to the dialog.
        l->ProcessWindowEvent(event);
    }
    static tvUnitSpinCtrl* spin(wxDialog& d, int id) { return dynamic_cast<tvUnitSpinCtrl*>(d.FindWindow(id)); }
    static wxColourPickerCtrl* picker(wxDialog& d, int id)
    {
        return dynamic_cast<wxColourPickerCtrl*>(d.FindWindow(id));
    }
    static bool ticked(wxDialog& d, int id) { return dynamic_cast<wxCheckBox*>(d.FindWindow(id))->GetValue(); }

    // The Config children in file order.
    std::vector<std::string> configKeys() const
    {
        // Stays empty when the file is missing or does not parse, which then fails a comparison
        // with expected keys.
        std::vector<std::string> keys;
        wxXmlDocument file;
        if (!file.Load(wxString::FromUTF8(configPath().string())) || !file.GetRoot())
            return keys;
        // Siblings are visited in document order and other nodes, such as comments, are skipped,
        // so the result can be compared with kWriteOrder position by position.
        for (wxXmlNode* n = file.GetRoot()->GetChildren(); n; n = n->GetNext())
            if (n->GetType() == wxXML_ELEMENT_NODE)
                keys.push_back(n->GetName().utf8_string());
        return keys;
    }

    // Starts at 0 for every test, since GoogleTest builds a new fixture object for each one.
    int rebuilds = 0;
};

TEST_F(SettingsDialog, ReadsTheKeysWithTheirDefaults)
{
    // `keys` is the XML placed in the starting config; `unit`, `start` and `end` are what the
    // dialog should show for it.
    struct Case {
        const char* name;
        std::string keys;
        int unit;
        wxString start, end;
    };
    // The unit list has entries 0 to 2, so 3 and -1 lie just outside it on either side and both
    // fall back to 0. Unreadable colours fall back to the two greys, and the flag text "abc"
    // counts as no switch set.
    const Case cases[] = {
        {"no keys", "", 0, "rgb(220, 220, 220)", "rgb(240, 240, 240)"},
        {"unit 3", "<MetricsType>3</MetricsType>", 0, "rgb(220, 220, 220)", "rgb(240, 240, 240)"},
        {"unit -1", "<MetricsType>-1</MetricsType>", 0, "rgb(220, 220, 220)", "rgb(240, 240, 240)"},
        {"bad colour text", "<BackgroundColourStart>nonsense</BackgroundColourStart><ImportFlag>abc</ImportFlag>", 0,
         "rgb(220, 220, 220)", "rgb(240, 240, 240)"},
        {"named colours", "<BackgroundColourStart>red</BackgroundColourStart>"
                          "<BackgroundColourEnd>rgb(1, 2, 3)</BackgroundColourEnd>",
         0, "red", "rgb(1, 2, 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cTrelvic& doc = startDocument(c.keys);
        const int result = run(doc, [&](wxDialog& d) {
            ASSERT_NE(list(d, dlg_settings::ID_UNIT), nullptr);
            EXPECT_EQ(list(d, dlg_settings::ID_UNIT)->GetSelection(), c.unit);
            EXPECT_EQ(dlg_settings::colourText(picker(d, dlg_settings::ID_COLOUR_START)->GetColour()), c.start);
            EXPECT_EQ(dlg_settings::colourText(picker(d, dlg_settings::ID_COLOUR_END)->GetColour()), c.end);
            for (int id : {dlg_settings::ID_WIREFRAME, dlg_settings::ID_ROTATE, dlg_settings::ID_MIRROR,
                           dlg_settings::ID_IMPORT_FROM_OPEN_FOLDER, dlg_settings::ID_USE_ZOLP})
                EXPECT_FALSE(ticked(d, id)) << id;
            click(d, wxID_OK);
        });
        EXPECT_EQ(result, dlg_settings::RESULT_SAVED);
        // OK replaces unusable values in the file as well: a stored 3 or -1 becomes 0, and "abc"
        // becomes 0.
        EXPECT_EQ(configValue("MetricsType"), "0");
        EXPECT_EQ(configValue("ImportFlag"), "0");
        EXPECT_EQ(configValue("BackgroundColourStart"), c.start);
        // Offsets are written with six decimals, even when the file had no such key.
        EXPECT_EQ(configValue("LaserXOffset"), "0.000000");
    }
}

TEST_F(SettingsDialog, WithoutConfigEveryFieldHasItsDefaultAndOkStartsTheFile)
{
    cTrelvic& doc = startDocument();
    // Removed only after the document has started, so it is the dialog alone that meets the
    // missing file.
    std::filesystem::remove(configPath());
    run(doc, [&](wxDialog& d) {
        EXPECT_EQ(list(d, dlg_settings::ID_LANGUAGE)->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(shown(d, dlg_settings::ID_OPEN_FOLDER), "");
        click(d, wxID_OK);
    });
    // An exact match: a file begun by the dialog holds its own eleven keys and nothing else.
    EXPECT_EQ(configKeys(), kWriteOrder);
    EXPECT_EQ(configValue("BackgroundColourEnd"), "rgb(240, 240, 240)");
}

TEST_F(SettingsDialog, ThreePagesWithTheirTitlesPicturesAndControls)
{
    cTrelvic& doc = startDocument();
    run(doc, [&](wxDialog& d) {
        auto* book = dynamic_cast<wxListbook*>(d.FindWindow(dlg_settings::ID_LISTBOOK));
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(book->GetPageCount(), 3u);
        // Position i links the page with its title and its picture, so moving a page means moving
        // all three.
        const int pages[] = {dlg_settings::ID_PAGE_CUTTING, dlg_settings::ID_PAGE_LANGUAGE,
                             dlg_settings::ID_PAGE_FOLDERS};
        const char* titles[] = {"E164", "E165", "E167"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(book->GetPage(i)->GetId(), pages[i]);
            EXPECT_EQ(book->GetPageText(i), titles[i]);
            EXPECT_EQ(book->GetPageImage(i), i);
        }
        ASSERT_NE(book->GetImageList(), nullptr);
        EXPECT_EQ(book->GetImageList()->GetSize(), wxSize(48, 48));
        // Plain numbers rather than the dialog's constants, so renumbering a control shows up
        // here.
        for (int id : {3611, 3612, 3616, 3617, 3618, 3626, 3627, 3629, 3630, 3633, 3637, 3639, 3640, 3641, 3643,
                       3644, 3645, 3646, 3649, 5100, 5101})
            EXPECT_NE(d.FindWindow(id), nullptr) << id;
        EXPECT_EQ(entries(d, dlg_settings::ID_UNIT), (std::vector<wxString>{"E450", "E451", "E452"}));
        EXPECT_EQ(entries(d, dlg_settings::ID_AREA_UNIT), (std::vector<wxString>{"E92", "E93", "E94"}));
        // The default item is the button that Enter presses.
        EXPECT_EQ(d.GetDefaultItem(), d.FindWindow(wxID_OK));
        click(d, wxID_CANCEL);
    });
}

TEST_F(SettingsDialog, LanguageListHoldsEachLanguageOnceAndSelectsTheStoredOne)
{
    // The area list has three entries, so 7 matches none of them. The dialog shows no selection
    // and must still write 7 back.
    cTrelvic& doc = startDocument("<SquareMetricsType>7</SquareMetricsType>");
    run(doc, [&](wxDialog& d) {
        const std::vector<wxString> languages{"English", "German"};
        EXPECT_EQ(entries(d, dlg_settings::ID_LANGUAGE), languages);
        EXPECT_EQ(list(d, dlg_settings::ID_LANGUAGE)->GetStringSelection(), "English");
        EXPECT_EQ(list(d, dlg_settings::ID_AREA_UNIT)->GetSelection(), wxNOT_FOUND) << "7 is no entry";
        // Each unit change updates the open dialog; two in a row would reveal a language list that
        // is filled again without being emptied.
        pick(d, dlg_settings::ID_UNIT, 1);
        pick(d, dlg_settings::ID_UNIT, 2);
        EXPECT_EQ(entries(d, dlg_settings::ID_LANGUAGE), languages);
        click(d, wxID_OK);
    });
    EXPECT_EQ(configValue("SquareMetricsType"), "7") << "kept unless the user picks an entry";
    EXPECT_EQ(configValue("MetricsType"), "2");
    EXPECT_EQ(configValue("Language"), "English");
    // OK with the language unchanged must not ask for a rebuild.
    EXPECT_EQ(rebuilds, 0);
}

TEST_F(SettingsDialog, AnotherLanguageRebuildsTheInterfaceOnceBeforeClosing)
{
    cTrelvic& doc = startDocument();
    bool openWhenRebuilt = false;
    // The dialog is built here instead of through run(), because the rebuild callback needs the
    // dialog itself to ask whether it is still modal.
    ModalAnswer hook([&](wxDialog& d) {
        // Entry 1 is German, the list being English, German.
        pick(d, dlg_settings::ID_LANGUAGE, 1);
        click(d, wxID_OK);
    });
    dlg_settings dialog(nullptr, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX, &doc);
    dialog.setRebuildInterface([&] {
        ++rebuilds;
        openWhenRebuilt = dialog.IsModal();
        // The file is read from inside the callback, so this fails if the rebuild comes before the
        // save.
        EXPECT_EQ(configValue("Language"), "German") << "saved before the rebuild";
    });
    EXPECT_EQ(dialog.ShowModal(), dlg_settings::RESULT_SAVED);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(openWhenRebuilt);
}

TEST_F(SettingsDialog, AStoredLanguageTheListLacksLeavesNoSelection)
{
    cTrelvic& doc = startDocument();
    // Written after the start, so the document has loaded the usual config and only the dialog
    // reads the unknown language.
    writeConfig("<?xml version=\"1.0\"?>\n<Config><Language>Klingon</Language></Config>\n");
    run(doc, [&](wxDialog& d) {
        EXPECT_EQ(list(d, dlg_settings::ID_LANGUAGE)->GetSelection(), wxNOT_FOUND);
        click(d, wxID_OK);
    });
    // With nothing selected, OK does not keep "Klingon". This differs from the area unit, where a
    // value outside the list is preserved.
    EXPECT_EQ(configValue("Language"), "");
}

TEST_F(SettingsDialog, LaserOffsetsFollowTheChosenUnit)
{
    // One offset uses a decimal point and the other a comma; both must be read as 12.5 whatever
    // the locale's separator.
    cTrelvic& doc = startDocument("<LaserXOffset>12.5</LaserXOffset><LaserYOffset>12,5</LaserYOffset>");
    run(doc, [&](wxDialog& d) {
        tvUnitSpinCtrl* x = spin(d, dlg_settings::ID_LASER_X);
        ASSERT_NE(x, nullptr);
        // Limits and step are first those of unit 0. Unit 1 is ten times larger, so all figures
        // shrink by ten: 12.5 becomes 1.25, 50000 becomes 5000 and the step 0.1 becomes 0.01.
        EXPECT_DOUBLE_EQ(x->getMax(), 50000.0);
        EXPECT_DOUBLE_EQ(x->getMin(), -50000.0);
        EXPECT_DOUBLE_EQ(x->getIncrement(), 0.1);
        pick(d, dlg_settings::ID_UNIT, 1);
        for (int id : {dlg_settings::ID_LASER_X, dlg_settings::ID_LASER_Y}) {
            EXPECT_DOUBLE_EQ(spin(d, id)->getValue(), 1.25) << id;
            EXPECT_EQ(spin(d, id)->getSuffix(), "cm") << id;
        }
        EXPECT_DOUBLE_EQ(x->getMax(), 5000.0);
        EXPECT_DOUBLE_EQ(x->getIncrement(), 0.01);
        EXPECT_EQ(doc.getMetricsType(), 1) << "the document's unit changes at once";
        click(d, wxID_OK);
    });
    // The file keeps offsets in unit 0 whichever unit is shown: 1.25 cm is written as 12.500000.
    EXPECT_EQ(configValue("LaserXOffset"), "12.500000");
    EXPECT_EQ(configValue("LaserYOffset"), "12.500000");
    EXPECT_EQ(configValue("MetricsType"), "1");
}

TEST_F(SettingsDialog, AUnitChangeKeepsWhatWasTyped)
{
    cTrelvic& doc = startDocument();
    run(doc, [&](wxDialog& d) {
        // None of these three edits is in the file, so a unit change that reloaded the controls
        // from config.xml would lose them.
        spin(d, dlg_settings::ID_LASER_X)->setValue(20);
        type(d, dlg_settings::ID_OPEN_FOLDER, "/srv/typed");
        tick(d, dlg_settings::ID_MIRROR, true);
        pick(d, dlg_settings::ID_UNIT, 2);
        // 20 mm divided by 25.4 is 0.7874 inches at four decimals, so the typed value was
        // converted and not just given a new suffix.
        EXPECT_EQ(spin(d, dlg_settings::ID_LASER_X)->getText(), "0.7874 \"");
        EXPECT_EQ(shown(d, dlg_settings::ID_OPEN_FOLDER), "/srv/typed");
        EXPECT_TRUE(ticked(d, dlg_settings::ID_MIRROR));
        click(d, wxID_CANCEL);
    });
    // The pick had already set the document to unit 2, so cancel has to undo that as well as leave
    // the file alone.
    EXPECT_EQ(doc.getMetricsType(), 0) << "cancel puts the unit back";
    EXPECT_EQ(configValue("MetricsType"), "0");
}

TEST_F(SettingsDialog, ImportSwitchesEditTheirBitsOnly)
{
    struct Case {
        const char* stored;
        int tick; // the one box ticked, 0 for none changed
        const char* expected;
    };
    // Rotate is bit 1, mirror 2, wireframe 4 and the open folder 8. Bit 16 has no box among these
    // and must survive: 16 with wireframe ticked gives 20. 31 is all five bits together and comes
    // back unchanged when nothing is ticked.
    const Case cases[] = {
        {"0", dlg_settings::ID_WIREFRAME, "4"},
        {"0", dlg_settings::ID_ROTATE, "1"},
        {"0", dlg_settings::ID_MIRROR, "2"},
        {"0", dlg_settings::ID_IMPORT_FROM_OPEN_FOLDER, "8"},
        {"16", dlg_settings::ID_WIREFRAME, "20"},
        {"31", 0, "31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " + " + std::to_string(c.tick));
        cTrelvic& doc = startDocument(std::string("<ImportFlag>") + c.stored + "</ImportFlag>");
        run(doc, [&](wxDialog& d) {
            if (c.tick)
                tick(d, c.tick, true);
            click(d, wxID_OK);
        });
        EXPECT_EQ(configValue("ImportFlag"), c.expected);
    }
}

TEST_F(SettingsDialog, ColoursResetAndNamedColours)
{
    // Hexadecimal input is shown in the rgb form: 10, 20 and 30 hex are 16, 32 and 48.
    cTrelvic& doc = startDocument("<BackgroundColourStart>#102030</BackgroundColourStart>"
                                  "<BackgroundColourEnd>#405060</BackgroundColourEnd>");
    run(doc, [&](wxDialog& d) {
        EXPECT_EQ(dlg_settings::colourText(picker(d, dlg_settings::ID_COLOUR_START)->GetColour()),
                  "rgb(16, 32, 48)");
        click(d, dlg_settings::ID_COLOUR_RESET);
        EXPECT_EQ(configValue("BackgroundColourStart"), "#102030") << "the reset saves nothing yet";
        // Set after the reset, so the two saved values have different origins: the start colour
        // comes from the reset, the end colour from the picker. Pure red is saved by its name.
        picker(d, dlg_settings::ID_COLOUR_END)->SetColour(*wxRED);
        click(d, wxID_OK);
    });
    EXPECT_EQ(configValue("BackgroundColourStart"), "rgb(220, 220, 220)");
    EXPECT_EQ(configValue("BackgroundColourEnd"), "red");
}

TEST_F(SettingsDialog, OkWritesTheKeysInOrderAndKeepsTheRest)
{
    cTrelvic& doc = startDocument("<Port>/dev/ttyUSB0</Port><UseZOLP>1</UseZOLP>");
    const int result = run(doc, [&](wxDialog& d) {
        EXPECT_TRUE(ticked(d, dlg_settings::ID_USE_ZOLP));
        type(d, dlg_settings::ID_SAVE_FOLDER, "/srv/saved");
        click(d, wxID_OK);
    });
    EXPECT_EQ(result, dlg_settings::RESULT_SAVED);
    EXPECT_EQ(configValue("Port"), "/dev/ttyUSB0");
    // Like Port, a key the dialog does not edit; saving changes the loaded file and does not
    // rebuild it from the dialog's fields.
    EXPECT_EQ(configValue("SegmSizeX"), "2000");
    EXPECT_EQ(configValue("UseZOLP"), "1");
    EXPECT_EQ(configValue("ConstantSaveFilePath"), "/srv/saved");
    // The keys the file lacked follow in the write order.
    std::vector<std::string> written;
    // Drops the foreign keys and leaves the relative order of the dialog's own.
    for (const std::string& key : configKeys())
        if (std::find(kWriteOrder.begin(), kWriteOrder.end(), key) != kWriteOrder.end())
            written.push_back(key);
    // Language, MetricsType and UseZOLP were in the file already and keep their places. The other
    // eight are appended in kWriteOrder's sequence, which is why UseZOLP stands before the folders
    // here.
    const std::vector<std::string> expected = {"Language",  "MetricsType",  "UseZOLP",
                                               "ConstantOpenFilePath", "ConstantSaveFilePath",
                                               "SquareMetricsType", "ImportFlag", "LaserXOffset",
                                               "LaserYOffset", "BackgroundColourStart", "BackgroundColourEnd"};
    EXPECT_EQ(written, expected);
}

TEST_F(SettingsDialog, LaserButtonSavesEverythingAndEndsWithTwo)
{
    cTrelvic& doc = startDocument();
    // Without an old file, every key found afterwards must come from this save, which shows that
    // the laser button writes the same full set as OK. Only the return code differs.
    std::filesystem::remove(configPath());
    const int result = run(doc, [&](wxDialog& d) { click(d, dlg_settings::ID_LASER_BUTTON); });
    EXPECT_EQ(result, dlg_settings::RESULT_MEASURE_LASER);
    EXPECT_EQ(configKeys(), kWriteOrder);
}

TEST_F(SettingsDialog, CancelCloseAndEscapeWriteNothing)
{
    for (const char* how : {"cancel", "close box", "escape"}) {
        SCOPED_TRACE(how);
        cTrelvic& doc = startDocument();
        // The whole text is compared later, so even a rewrite with equal values but another layout
        // would be noticed.
        const std::string before = readFile(configPath());
        const int result = run(doc, [&](wxDialog& d) {
            // Both a typed text and a unit change are pending, so each way out has something it
            // could wrongly save or fail to undo.
            type(d, dlg_settings::ID_OPEN_FOLDER, "/srv/typed");
            pick(d, dlg_settings::ID_UNIT, 2);
            if (std::string(how) == "cancel") {
                click(d, wxID_CANCEL);
            } else if (std::string(how) == "close box") {
                // Sends the close event that the window's close box would send.
                d.Close();
            } else {
                // wxWidgets dialogs handle Escape through the char hook event, so it is made by
                // hand and given to the dialog directly.
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                key.SetEventObject(&d);
                d.ProcessWindowEvent(key);
            }
        });
        EXPECT_EQ(result, dlg_settings::RESULT_CANCELLED);
        EXPECT_EQ(readFile(configPath()), before);
        EXPECT_EQ(doc.getMetricsType(), 0);
    }
}

TEST_F(SettingsDialog, HelpShowsItsPageAndFolderButtonsFillTheirFields)
{
    cTrelvic& doc = startDocument();
    std::vector<wxString> topics;
    doc.setHelpSink([&](const wxString& topic) { topics.push_back(topic); });
    const std::string before = readFile(configPath());
    const std::filesystem::path chosen = dir() / "designs";
    std::filesystem::create_directories(chosen);
    wxString seen;
    run(doc, [&](wxDialog& d) {
        // The folder button opens a second modal dialog, and the same hook answers it. This branch
        // must return before the code below, which expects the settings dialog's controls.
        if (auto* folders = dynamic_cast<wxDirDialog*>(&d)) {
            folders->SetPath(wxString::FromUTF8(chosen.string()));
            // The toolkit's chooser takes the folder in the background.
            for (int i = 0; i < 400; ++i) {
                // Yield lets the chooser's pending events run. The loop leaves at i = 21, after 22
                // rounds of 5 ms, so the chooser gets about 110 ms before it is accepted.
                wxTheApp->Yield(true);
                wxMilliSleep(5);
                if (i > 20)
                    break;
            }
            // Calls wxGTK's own accept handler, which ties this test to the GTK port.
            folders->GTKOnAccept();
            return;
        }
        click(d, dlg_settings::ID_HELP);
        EXPECT_TRUE(d.IsModal()) << "help leaves the dialog open";
        click(d, dlg_settings::ID_SAVE_FOLDER_BUTTON);
        // Copied while the dialog is open, since the field is gone by the time the result is
        // compared.
        seen = shown(d, dlg_settings::ID_SAVE_FOLDER);
        click(d, wxID_CANCEL);
    });
    EXPECT_EQ(topics, std::vector<wxString>{"E381"});
    EXPECT_EQ(seen, wxString::FromUTF8(chosen.string()));
    EXPECT_EQ(readFile(configPath()), before) << "the folder button saves nothing";
}

// Regression: a config.xml that could not be written was passed over in
// silence and the dialog closed as if the preferences were kept.
TEST_F(SettingsDialog, AFailedSaveIsToldAndTheFileStaysWhole)
{
    cTrelvic& doc = startDocument();
    // Index 1102 needs at least 1103 entries. The text set there is the failure message, whose %s
    // is filled with the path of config.xml.
    doc.getTranslations().resize(1103);
    doc.getTranslations()[1102] = "save failed: %s";
    const std::string before = readFile(configPath());
    bool stayed = false;
    // Read and execute without write: the config can still be found and read, but no file can be
    // created or replaced in this folder.
    std::filesystem::permissions(userDir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        // Root ignores permission bits, so the save would succeed for it. The inner block ends
        // this object's life before the permissions are put back.
        Unprivileged user;
        if (!user.ok())
            GTEST_SKIP() << "cannot drop privileges";
        run(doc, [&](wxDialog& d) {
            type(d, dlg_settings::ID_OPEN_FOLDER, "/srv/typed");
            click(d, wxID_OK);
            // Taken after OK and before cancel: a failed save must leave the dialog open, with the
            // typed text still there to be saved again.
            stayed = d.IsModal();
            click(d, wxID_CANCEL);
        });
    }
    std::filesystem::permissions(userDir(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "save failed: " + wxString::FromUTF8(configPath().string()));
    EXPECT_EQ(readFile(configPath()), before);
}

TEST_F(SettingsDialog, AConfigThatDoesNotLoadIsToldAndNotWrittenOver)
{
    cTrelvic& doc = startDocument();
    const std::string broken = "<?xml version=\"1.0\"?>\n<Config><Language>Eng";
    run(doc, [&](wxDialog& d) {
        // The file is damaged while the dialog is open, so the fields were filled from a good
        // config and only the save meets the broken one.
        writeFile(configPath(), broken);
        click(d, dlg_settings::ID_LASER_BUTTON);
        // Still needed to end the dialog, because the laser button does not close it when the save
        // fails.
        click(d, wxID_CANCEL);
    });
    EXPECT_EQ(readFile(configPath()), broken);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(SettingsDialog, LongAndOddFolderTextsAreShownAndSavedAsTheControlsHoldThem)
{
    // 10001 characters with the slash, to show that neither the field nor the file cuts a long
    // path.
    const std::string longFolder = "/" + std::string(10000, 'f');
    cTrelvic& doc = startDocument("<ConstantOpenFilePath>" + longFolder + "</ConstantOpenFilePath>");
    wxString held;
    run(doc, [&](wxDialog& d) {
        EXPECT_EQ(shown(d, dlg_settings::ID_OPEN_FOLDER).length(), longFolder.size());
        type(d, dlg_settings::ID_SAVE_FOLDER, "/srv/a\nb");
        // How a text field treats a line break is up to the toolkit, so the test notes what the
        // control holds and expects exactly that in the file.
        held = shown(d, dlg_settings::ID_SAVE_FOLDER);
        click(d, wxID_OK);
    });
    EXPECT_EQ(configValue("ConstantOpenFilePath"), wxString(longFolder));
    EXPECT_EQ(configValue("ConstantSaveFilePath"), held);
}

} // namespace
} // namespace trv::test
