// The cutter setup under Xvfb: its controls, what a manufacturer or model
// choice brings, what OK, Cancel and the presets write, and the results the
// frame receives. Driver definitions come from a fixture drivers.pkg, ports
// from a fake device tree.

#include "tests/dlg/plotter_dialog_fixture.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include "widgets/unit_spin_ctrl.h"

#include <filesystem>
#include <string>
#include <vector>

namespace trv::test {
namespace {

// The dialog is built but not run, so these checks see the state right after construction: the
// lists are filled and the stored keys are already selected in them.
TEST_F(PlotterDialog, ControlsPagesAndLists)
{
    cTrelvic& doc = start("<Manufacturer>Bolt</Manufacturer><PlotterName>alpha</PlotterName>"
                          "<PortName>/dev/ttyUSB0</PortName><DeviceType>1</DeviceType>");
    auto dialog = make(doc);
    EXPECT_EQ(dialog->GetClassInfo()->GetClassName(), wxString("dlg_plotter"));
    auto* book = dynamic_cast<wxNotebook*>(dialog->FindWindow(D::ID_NOTEBOOK));
    ASSERT_NE(book, nullptr);
    // Asserted rather than expected, because the page texts below are read by index 0 to 2 and
    // need those pages to exist.
    ASSERT_EQ(book->GetPageCount(), 3u);
    EXPECT_EQ(book->GetPageText(0), "E255");
    EXPECT_EQ(book->GetPageText(1), "E339");
    EXPECT_EQ(book->GetPageText(2), "E279");
    // FindWindow searches the whole window tree, so controls on notebook pages that are not in
    // front are found too.
    for (int id : {D::ID_FIRST_PAGE, D::ID_RTS, D::ID_CTS, D::ID_DTR, D::ID_DSR, D::ID_USE_SPOOLING,
                   D::ID_SHOW_FEED_DIALOG, D::ID_OPTIMIZE_DATA, D::ID_CALIBRATE, D::ID_OPEN_PRESET,
                   D::ID_SAVE_PRESET, D::ID_PRESET_NAME, D::ID_OK, D::ID_CANCEL, D::ID_HELP})
        EXPECT_NE(dialog->FindWindow(id), nullptr) << id;
    EXPECT_EQ(entries(*dialog, D::ID_MANUFACTURER), (std::vector<std::string>{"Acme", "Bolt", "Zed"}));
    EXPECT_EQ(chosen(*dialog, D::ID_MANUFACTURER), "Bolt");
    // The stored model, found ignoring case.
    EXPECT_EQ(entries(*dialog, D::ID_MODEL), (std::vector<std::string>{"Alpha", "Cut 60"}));
    EXPECT_EQ(chosen(*dialog, D::ID_MODEL), "Alpha");
    // The list is compared as a whole, so order counts as well as content. It holds seven entries
    // while portRecords() is expected to hold five, so a list position must not be taken for a
    // record index.
    EXPECT_EQ(entries(*dialog, D::ID_PORT),
              (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0", "usb#vid_0b4d&pid_110a#CE6000-60", "TCP/IP",
                                        "Summa-USB 2", "Trelvic Spooler", "Write to file"}));
    EXPECT_EQ(chosen(*dialog, D::ID_PORT), "/dev/ttyUSB0");
    EXPECT_EQ(entries(*dialog, D::ID_BAUD).size(), 9u);
    EXPECT_EQ(entries(*dialog, D::ID_PARITY), (std::vector<std::string>{"NON", "ODD", "EVEN"}));
    EXPECT_EQ(entries(*dialog, D::ID_HANDSHAKE),
              (std::vector<std::string>{"Hardware (RTS/CTS)", "Software (XON/XOFF)", "None"}));
    EXPECT_EQ(entries(*dialog, D::ID_ROTATE), (std::vector<std::string>{"0 deg", "90 deg"}));
    auto* spin = dynamic_cast<tvUnitSpinCtrl*>(dialog->FindWindow(D::ID_ROLL_BACK_X));
    ASSERT_NE(spin, nullptr);
    EXPECT_DOUBLE_EQ(spin->getMax(), 5000.0);
    EXPECT_DOUBLE_EQ(spin->getIncrement(), 1.0);
    // The program-wide port records: one enumeration's worth.
    EXPECT_EQ(dlg_plotter::portRecords().size(), 5u);
}

// The stored length stays in millimetres and only the field converts: 254 / 25.4 shows as 10
// inches.
TEST_F(PlotterDialog, FeedLengthsInInches)
{
    cTrelvic& doc = start("<RollBackX>254</RollBackX>", 2);
    auto dialog = make(doc);
    auto* spin = dynamic_cast<tvUnitSpinCtrl*>(dialog->FindWindow(D::ID_ROLL_BACK_Y));
    ASSERT_NE(spin, nullptr);
    // The millimetre limit of 5000 becomes 5000 / 25.4 = 196.8504, and the step stays one
    // millimetre, which is 1 / 25.4 inch.
    EXPECT_NEAR(spin->getMax(), 196.85, 0.005);
    EXPECT_NEAR(spin->getIncrement(), 1.0 / 25.4, 1e-9);
    EXPECT_NEAR(dynamic_cast<tvUnitSpinCtrl*>(dialog->FindWindow(D::ID_ROLL_BACK_X))->getValue(), 10.0, 1e-6);
}

// Acme and Bolt both have a "Cut 60", Zed has not. Bolt lists "Alpha" first, so keeping "Cut 60"
// shows a match by name and not a fallback to the first entry; with Zed nothing matches and the
// first entry, "Z1", is taken.
TEST_F(PlotterDialog, ManufacturerChoiceKeepsAModelOfTheOldName)
{
    cTrelvic& doc = start("<Manufacturer>Acme</Manufacturer><PlotterName>Cut 60</PlotterName>");
    auto dialog = make(doc);
    pick(*dialog, D::ID_MANUFACTURER, "Bolt");
    EXPECT_EQ(chosen(*dialog, D::ID_MODEL), "Cut 60");
    pick(*dialog, D::ID_MANUFACTURER, "Zed");
    EXPECT_EQ(entries(*dialog, D::ID_MODEL), (std::vector<std::string>{"Z1", "Z2"}));
    EXPECT_EQ(chosen(*dialog, D::ID_MODEL), "Z1");
}

TEST_F(PlotterDialog, ANewModelBringsItsDefaultsAndOkEndsWith2)
{
    // The stored values differ on purpose from the defaults of the model chosen later (baud 1200
    // against 19200, RTS 1 against 0, DSR 0 against 1, rotation 1 against 0), so a default that
    // was not applied would show.
    cTrelvic& doc = start("<Manufacturer>Zed</Manufacturer><PlotterName>Z1</PlotterName><Baud>1200</Baud>"
                          "<RTS>1</RTS><DSR>0</DSR><Rotate90>1</Rotate90><KnifeCompValue>0.5</KnifeCompValue>"
                          "<PortName>/dev/ttyS0</PortName><DeviceType>1</DeviceType>");
    const int result = run(doc, [](wxDialog& d) {
        // "Z1" is no Acme model, so this one choice also changes the model, to "Cut 120", and that
        // brings the defaults checked below.
        pick(d, D::ID_MANUFACTURER, "Acme");
        EXPECT_EQ(chosen(d, D::ID_MODEL), "Cut 120");
        EXPECT_EQ(chosen(d, D::ID_BAUD), "19200");
        EXPECT_FALSE(ticked(d, D::ID_RTS));
        EXPECT_TRUE(ticked(d, D::ID_CTS));
        EXPECT_TRUE(ticked(d, D::ID_DTR));
        EXPECT_TRUE(ticked(d, D::ID_DSR));
        EXPECT_EQ(chosen(d, D::ID_ROTATE), "0 deg");
        EXPECT_TRUE(ticked(d, D::ID_OPTIMIZE_DATA));
        EXPECT_TRUE(ticked(d, D::ID_USE_SPOOLING));
        EXPECT_EQ(chosen(d, D::ID_PORT), "/dev/ttyS0") << "the port stays chosen through the rebuild";
        click(d, D::ID_OK);
    });
    // The result tells the caller what happened: 0 for a cancelled dialog, 1 for OK with the model
    // unchanged, 2 for OK after a new manufacturer or model was chosen.
    EXPECT_EQ(result, 2);
    // The values are given as stored text: lengths carry six decimals, flags are 0 or 1. A change
    // of number format in the writer would fail here even if the values stayed equal.
    expectKeys({{"Manufacturer", "Acme"},
                {"PlotterName", "Cut 120"},
                {"Baud", "19200"},
                {"RTS", "0"},
                {"DSR", "1"},
                {"Rotate90", "0"},
                {"RollBackX", "120.000000"},
                {"RollBackY", "80.000000"},
                {"KnifeCompValue", "0.350000"},
                {"LaserXOffset", "5.000000"},
                {"LaserYOffset", "6.000000"},
                {"LaserRegmarkSize", "11.000000"},
                {"OptimizeData", "1"},
                {"UseSpooling", "1"},
                {"PortName", "/dev/ttyS0"},
                {"DeviceType", "1"}});
    EXPECT_EQ(configValue("Language"), "English") << "other keys stay";
}

TEST_F(PlotterDialog, OkWithoutANewModelEndsWith1AndKeepsWhatNoEntryShows)
{
    // Parity 7, Rotate90 -1 and baud 14400 are none of the entries; the
    // unplugged USB cutter is not in the list.
    cTrelvic& doc = start("<Manufacturer>Acme</Manufacturer><PlotterName>Cut 60</PlotterName>"
                          "<Baud>14400</Baud><Parity>7</Parity><Rotate90>-1</Rotate90>"
                          "<PortName>usb#vid_1111&amp;pid_2222#Gone</PortName><DeviceType>2</DeviceType>"
                          "<VendorID>4369</VendorID><ProductID>8738</ProductID><KnifeCompValue>0.5</KnifeCompValue>");
    const int result = run(doc, [](wxDialog& d) {
        EXPECT_EQ(chosen(d, D::ID_BAUD), "<none>");
        EXPECT_EQ(chosen(d, D::ID_PARITY), "<none>");
        EXPECT_EQ(chosen(d, D::ID_ROTATE), "<none>");
        EXPECT_EQ(chosen(d, D::ID_PORT), "<none>");
        // One real change, so that the test shows OK did write while the unmatched keys kept their
        // values.
        tick(d, D::ID_OPTIMIZE_DATA, true);
        click(d, D::ID_OK);
    });
    EXPECT_EQ(result, 1);
    // The port name comes back with a plain "&" because the "&amp;" in the stored XML is only its
    // escape. The knife value goes from 0.5 to 0.500000: it is written anew with the same value.
    expectKeys({{"OptimizeData", "1"},
                {"Baud", "14400"},
                {"Parity", "7"},
                {"Rotate90", "-1"},
                {"PortName", "usb#vid_1111&pid_2222#Gone"},
                {"DeviceType", "2"},
                {"VendorID", "4369"},
                {"KnifeCompValue", "0.500000"}});
}

TEST_F(PlotterDialog, NoDialogAfterCutClearsAndLocksTheFeedDialog)
{
    cTrelvic& doc = start("<Manufacturer>Acme</Manufacturer><PlotterName>Cut 60</PlotterName>"
                          "<ShowFeedDialog>1</ShowFeedDialog>");
    const int result = run(doc, [](wxDialog& d) {
        EXPECT_TRUE(ticked(d, D::ID_SHOW_FEED_DIALOG));
        EXPECT_TRUE(enabled(d, D::ID_ROLL_BACK_X));
        tick(d, D::ID_SHOW_FEED_DIALOG, false);
        EXPECT_FALSE(enabled(d, D::ID_ROLL_BACK_X));
        EXPECT_FALSE(enabled(d, D::ID_ROLL_BACK_Y));
        // Ticked again before the manufacturer changes, so that the cleared box below can only
        // come from the new model and not from the untick above.
        tick(d, D::ID_SHOW_FEED_DIALOG, true);
        EXPECT_TRUE(enabled(d, D::ID_ROLL_BACK_Y));
        pick(d, D::ID_MANUFACTURER, "Bolt");
        EXPECT_FALSE(ticked(d, D::ID_SHOW_FEED_DIALOG));
        EXPECT_FALSE(enabled(d, D::ID_SHOW_FEED_DIALOG));
        click(d, D::ID_OK);
    });
    // The model name stays "Cut 60" under Bolt, yet the result is 2: the same name under another
    // manufacturer counts as a new model.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(configValue("ShowFeedDialog"), "0");
}

TEST_F(PlotterDialog, CancelEscapeAndCloseWriteNothing)
{
    cTrelvic& doc = start("<Manufacturer>Acme</Manufacturer><PlotterName>Cut 60</PlotterName>");
    // Taken once before the three runs. Each run first picks another manufacturer, so there is an
    // unsaved choice that could leak into the file, and the whole text is compared, not single
    // keys.
    const std::string before = configText();
    const std::vector<std::function<void(wxDialog&)>> ways = {
        [](wxDialog& d) { click(d, D::ID_CANCEL); },
        [](wxDialog& d) {
            // Escape reaches a wxDialog as a char hook event, so the test sends that event
            // straight to the dialog instead of simulating a key press.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(&d);
            d.ProcessWindowEvent(escape);
        },
        [](wxDialog& d) { d.Close(); },
    };
    for (size_t i = 0; i < ways.size(); ++i) {
        const int result = run(doc, [&](wxDialog& d) {
            pick(d, D::ID_MANUFACTURER, "Zed");
            ways[i](d);
        });
        EXPECT_EQ(result, 0) << i;
        EXPECT_EQ(configText(), before) << i;
    }
}

TEST_F(PlotterDialog, HelpShowsItsPageAndStaysOpen)
{
    cTrelvic& doc = start();
    const int result = run(doc, [](wxDialog& d) {
        click(d, D::ID_HELP);
        // Still modal after the click means that help did not end the dialog; the cancel that
        // follows is what ends the run.
        EXPECT_TRUE(d.IsModal());
        click(d, D::ID_CANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(help, std::vector<wxString>{"E379"});
}

TEST_F(PlotterDialog, PresetsSaveAndOpen)
{
    cTrelvic& doc = start("<Manufacturer>Acme</Manufacturer><PlotterName>Cut 60</PlotterName><Baud>9600</Baud>"
                          "<PortName>/dev/ttyUSB0</PortName><DeviceType>1</DeviceType>");
    // Written before the dialog opens, because the list of names is checked first thing. This
    // preset must stay out of the list and yet survive the later save.
    writeFile(userDir() / "cutter_presets.xml",
              "<?xml version=\"1.0\"?>\n<presets><preset name=\"Instance 2\"><Baud>600</Baud></preset></presets>\n");
    const std::string config = configText();
    const int result = run(doc, [this, config](wxDialog& d) {
        auto* combo = dynamic_cast<wxComboBox*>(d.FindWindow(D::ID_PRESET_NAME));
        EXPECT_EQ(combo->GetCount(), 0u) << "names with Instance are not offered";
        // Empty names do nothing.
        typePreset(d, "");
        click(d, D::ID_SAVE_PRESET);
        click(d, D::ID_OPEN_PRESET);
        pick(d, D::ID_MANUFACTURER, "Bolt");
        pick(d, D::ID_BAUD, "2400");
        pick(d, D::ID_PORT, "Write to file");
        // The name holds "&" and "<", which XML must escape, so it has to come through the preset
        // file and back unchanged to be listed and opened again.
        typePreset(d, "Shop & <Co>");
        click(d, D::ID_SAVE_PRESET);
        EXPECT_EQ(configText(), config) << "a preset leaves config.xml alone";
        // Exactly one entry also shows that the save with an empty name added nothing.
        ASSERT_EQ(combo->GetCount(), 1u);
        EXPECT_EQ(combo->GetString(0), "Shop & <Co>");

        // Moves manufacturer, baud and port away from the saved values, so that opening the preset
        // has something to restore.
        pick(d, D::ID_MANUFACTURER, "Zed");
        pick(d, D::ID_BAUD, "600");
        pick(d, D::ID_PORT, "/dev/ttyS0");
        // A name no preset has changes nothing.
        typePreset(d, "Nobody");
        click(d, D::ID_OPEN_PRESET);
        EXPECT_EQ(chosen(d, D::ID_BAUD), "600");
        EXPECT_EQ(chosen(d, D::ID_MANUFACTURER), "Zed");

        typePreset(d, "Shop & <Co>");
        click(d, D::ID_OPEN_PRESET);
        EXPECT_EQ(chosen(d, D::ID_MANUFACTURER), "Bolt");
        // "Cut 60" was kept by name when Bolt was picked and so went into the preset; the switch
        // to Zed had replaced it in the dialog.
        EXPECT_EQ(chosen(d, D::ID_MODEL), "Cut 60");
        EXPECT_EQ(chosen(d, D::ID_BAUD), "2400");
        EXPECT_EQ(chosen(d, D::ID_PORT), "Write to file");
        click(d, D::ID_OK);
    });
    // The config began with Acme and ends with Bolt, but the result is 1, since no other model was
    // chosen after the preset was opened.
    EXPECT_EQ(result, 1) << "opening a preset starts the run's model choice afresh";
    EXPECT_EQ(configValue("Manufacturer"), "Bolt");
    EXPECT_EQ(configValue("Baud"), "2400");
    // The entry text is not what is stored: "Write to file" becomes the port name "File" with
    // device type 10, where the serial ports in these tests use type 1.
    EXPECT_EQ(configValue("PortName"), "File");
    EXPECT_EQ(configValue("DeviceType"), "10");
    const std::string presets = readFile(userDir() / "cutter_presets.xml");
    // Saving adds to the preset file and keeps the presets already there, also those the list does
    // not offer. Trying to open an unknown name must not create it.
    EXPECT_NE(presets.find("Instance 2"), std::string::npos);
    EXPECT_EQ(presets.find("Nobody"), std::string::npos);
}

} // namespace
} // namespace trv::test
