// The path attributes dialog: its layouts by the cutter's definition, the
// tool presets, what it shows of a path, what OK writes into the marked
// paths, and the plug-in's attributes page.

#include "dlg/dlg_setpathattributes.h"
#include "device/driver_plugin_base_list.h"
#include "tests/device/driver_test_support.h"
#include "tests/dlg/dialog_fixture.h"
#include "tests/support/fake_cutter.h"
#include "tests/support/stub_driver_plugin.h"
#include "widgets/spin_ctrl_double.h"
#include "widgets/window_values.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xml/xml.h>

#include <map>
#include <string>
#include <vector>

namespace trv::test {
namespace {

using dialogs::dlg_setpathattributes;

// A plug-in with an attributes panel holding one check box (perforation)
// and a slider; it keeps a perforation flag per set id, reads its panel
// through the control lookup as the real plug-ins do, and records its calls.
class PanelPlugin : public StubDriverPlugin {
public:
    // The id is public because the test bodies look the box up too, and one test gives a second
    // window a box with the same id to make an id lookup ambiguous.
    static constexpr int ID_PERFORATION = 7001;
    explicit PanelPlugin(const wxString& name) : StubDriverPlugin(name) {}

    // Log of the hook calls in order, compared whole by the plug-in page test. Saving a set,
    // setting the tool, asking for the perforated cut and importing XML add nothing here; the
    // tests see saving and the tool through sets and tool instead.
    std::vector<std::string> calls;
    // Keyed by the id passed to saveAttributesSetting. A missing key means "never saved" and
    // differs from a stored false, so the tests ask count() as well as the effect of the value.
    std::map<unsigned long, bool> sets;
    // Stays -1 until setTool is called, so a tool index of 0 could be told from no call at all.
    int tool = -1;
    // Points to the window between create and destroy and is null otherwise. The window is a child
    // of the parent passed in, so the pointer must not be used once that parent is gone.
    wxPanel* panel = nullptr;

    wxString getAttributesTabName() const override { return "Perforation"; }
    void setSpecialDriverParameter(wxString special) override { calls.push_back("special " + special.ToStdString()); }
    void useAttributesDialog(bool on) override { calls.push_back(on ? "dialog" : "cut"); }
    bool hasAttributesPanel() override { return true; }
    void connectEventHandler(wxEvtHandler*) override { calls.push_back("connect"); }
    wxPanel* createAttributesPanel(wxWindow* parent) override
    {
        calls.push_back("create");
        panel = new wxPanel(parent, wxID_ANY);
        new wxCheckBox(panel, ID_PERFORATION, "perforate", wxPoint(5, 5));
        return panel;
    }
    // Clears the pointer after destroying the window, so a second call adds a log entry and
    // touches no window. The check box goes with the panel, being its child.
    void destroyAttributesPanel() override
    {
        calls.push_back("destroy");
        if (panel)
            panel->Destroy();
        panel = nullptr;
    }
    void loadAttributesConfig() override { calls.push_back("config"); }
    // An id without a saved set leaves the box as it is. The count() test also comes before
    // sets[id], because operator[] would insert a false entry and make the set look saved to the
    // tests that count them.
    void loadAttributesSetting(unsigned long id) override
    {
        calls.push_back("load " + std::to_string(id));
        // A named local, so it lasts to the end of the function and covers the findControl call
        // below; an unnamed temporary would end with this statement.
        ControlSearchFirst own(panel);
        if (auto* box = dynamic_cast<wxCheckBox*>(findControl(ID_PERFORATION)); box && sets.count(id))
            box->SetValue(sets[id]);
    }
    // Writes an entry even when the box isn't found, with false as its value. A test can therefore
    // tell "saved with the wrong control" (key present, false) from "not saved" (no key).
    void saveAttributesSetting(unsigned long id) override
    {
        ControlSearchFirst own(panel);
        auto* box = dynamic_cast<wxCheckBox*>(findControl(ID_PERFORATION));
        sets[id] = box && box->GetValue();
    }
    // Checks count() first so that asking about an unknown id answers false without creating an
    // entry for it.
    bool hasPerforatedCut(unsigned long id) override { return sets.count(id) && sets[id]; }
    // Returns the same text for each id; the slider test searches for it in the bytes the cutter
    // got, and reads the id from the log.
    wxString getAttributesParameters(unsigned long id) override
    {
        calls.push_back("parameters " + std::to_string(id));
        return "PERF1;";
    }
    void setTool(int index) override { tool = index; }
    // Walks the siblings starting at the given node, so a null node does nothing. The first
    // DriverAttributes node ends the search, and the attribute ticks the box for exactly "1"; a
    // missing or different value unticks it.
    void importAttributesFromXML(wxXmlNode* node) override
    {
        for (; node; node = node->GetNext())
            if (node->GetName() == "DriverAttributes") {
                if (auto* box = dynamic_cast<wxCheckBox*>(panel->FindWindow(ID_PERFORATION)))
                    box->SetValue(node->GetAttribute("perforation") == "1");
                return;
            }
    }
};

// A test first writes the definition and the user's presets, then starts a document with
// startWithPaths, then passes run() a function that acts on the open dialog. What OK wrote is
// checked on the document after run() returns, when the dialog is already deleted.
class PathAttributesDialog : public DialogTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, and the package assigned below then replaces whatever it
        // chose. The English texts go up to 1212 because one test expects the message "E1212".
        DialogTest::SetUp();
        // Texts up to 460 are the fixture's; the pen text with its colon.
        std::string english = languageFile("English", "en_GB", "E", 1212);
        // Must match the generated entry character for character. If it isn't found, find() gives
        // npos and replace() throws, so a changed text format stops the set-up instead of silently
        // leaving "E208" in place. The tests rely on the result in entries such as "Pen 1", shown
        // without the colon.
        const std::string pen = "<t id=\"208\">E208</t>";
        english.replace(english.find(pen), pen.size(), "<t id=\"208\">Pen:</t>");
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", english)
                      .add("languages/German.xml", languageFile("German", "de_DE", "D", 460));
    }

    // A drivers.pkg with manufacturer "Testa", model "T-1" and the given
    // Config and Commands, plus definition presets.
    void writeDefinition(const Keys& config, const Keys& commands = basicCommands(),
                         const std::string& presets = {})
    {
        // The presets are put in just before the first closing Driver tag, which makes them part
        // of this cutter's definition, as opposed to the user's own in tool_presets.xml.
        std::string text = definitionXml("Testa", config, commands, plotterXml("T-1"));
        if (!presets.empty())
            text.insert(text.find("</Driver>"), "<presets>" + presets + "</presets>");
        // The other manufacturer is added first and has 8 pens, so a lookup that took the first
        // entry instead of matching the name would show in the pen tests. A failed assertion here
        // leaves this helper, not the calling test.
        ASSERT_TRUE(ZipBuilder().add("other.xml", definitionXml("Other", {{"Pens", "8"}}, {}))
                        .add("testa.xml", text)
                        .write(resDir() / "drivers.pkg"));
    }
    // The names must agree with those writeDefinition puts into drivers.pkg. Tests append further
    // configuration keys to this string.
    static std::string cutter() { return "<Manufacturer>Testa</Manufacturer><PlotterName>T-1</PlotterName>"; }

    // Three marked paths and one unmarked.
    cTrelvic& startWithPaths(const std::string& keys)
    {
        // The squares are 10 wide and start at x = 0, 20, 40 and 60, so a gap of 10 keeps
        // neighbours from touching.
        cTrelvic& doc = startDocument(keys);
        for (int i = 0; i < 4; ++i)
            addRectangle(doc, i * 20, 0, i * 20 + 10, 10);
        finishDesign(doc);
        int i = 0;
        // Marks by position in the list: indices 0 to 2 are marked and 3 is not, which the tests
        // use when they treat i == 3 as the unmarked path. The flag is or-ed in so that other
        // status bits stay.
        for (cPath& p : doc.getImagePaths())
            if (i++ < 3)
                p.getStatus() |= PathHighlighted;
        return doc;
    }

    // Opens the dialog on the first path as the callers do; applies on OK.
    int run(cTrelvic& doc, const std::function<void(wxDialog&)>& answer, wxWindow* parent = nullptr)
    {
        // Must exist before ShowModal, which blocks until the answer function has ended the
        // dialog.
        ModalAnswer hook(answer);
        auto* dialog = new dlg_setpathattributes(parent, wxID_ANY, doc._TR(290), wxDefaultPosition, wxDefaultSize,
                                                 wxCAPTION | wxCLOSE_BOX, &doc);
        // The order matters: loadFromPath fills the controls from the path given here. That path
        // is also a marked one, so its own record is among those OK may write.
        dialog->setPath(doc.getImagePaths().begin());
        dialog->loadFromPath();
        const int result = dialog->ShowModal();
        // The form is applied after ShowModal has returned but before the delete, since applying
        // reads the dialog's controls. Any other result skips it, which is what the cancel test
        // depends on.
        if (result == dlg_setpathattributes::RESULT_OK)
            dialog->applyToSelectedPaths();
        delete dialog;
        return result;
    }

    // These lookups give null both for a missing id and for a control of another type. The layout
    // test uses that to tell the pen list from the tool boxes.
    static wxSpinCtrl* spin(wxDialog& d, int id) { return dynamic_cast<wxSpinCtrl*>(d.FindWindow(id)); }
    static wxChoice* choice(wxDialog& d, int id) { return dynamic_cast<wxChoice*>(d.FindWindow(id)); }
    static tvUnitSpinCtrl* length(wxDialog& d, int id) { return dynamic_cast<tvUnitSpinCtrl*>(d.FindWindow(id)); }
    static std::vector<wxString> entries(wxDialog& d, int id)
    {
        std::vector<wxString> out;
        if (wxChoice* c = choice(d, id))
            for (unsigned i = 0; i < c->GetCount(); ++i)
                out.push_back(c->GetString(i));
        return out;
    }
    static bool ticked(wxDialog& d, int id) { return dynamic_cast<wxCheckBox*>(d.FindWindow(id))->GetValue(); }
    // Chooses a tool preset as the user does.
    static void choosePreset(wxDialog& d, int index)
    {
        wxChoice* c = choice(d, dlg_setpathattributes::ID_TOOL_PRESET);
        c->SetSelection(index);
        // wxWidgets sends no event when the selection is set from code, so the event is built by
        // hand with the index and text a real choice would carry. Without it the dialog would not
        // hear of the new preset.
        wxCommandEvent event(wxEVT_CHOICE, dlg_setpathattributes::ID_TOOL_PRESET);
        event.SetEventObject(c);
        event.SetInt(index);
        event.SetString(c->GetString(index));
        c->ProcessWindowEvent(event);
    }
    // The label that follows a field in its row ("" for none).
    static wxString rangeLabel(wxDialog& d, int id)
    {
        // Takes the last item of the sizer row that holds the field. If that item is a spacer or a
        // window other than a static text, such as the field itself, the result is "", which the
        // layout cases read as "no range shown".
        wxWindow* field = d.FindWindow(id);
        wxSizer* row = field->GetContainingSizer();
        wxSizerItem* last = row->GetItem(row->GetItemCount() - 1);
        auto* label = last->GetWindow() ? dynamic_cast<wxStaticText*>(last->GetWindow()) : nullptr;
        return label ? label->GetLabel() : wxString();
    }
    void writeToolPresets(const std::string& body)
    {
        writeFile(userDir() / "tool_presets.xml", "<?xml version=\"1.0\"?>\n<presets>" + body + "</presets>\n");
    }
};

TEST_F(PathAttributesDialog, LayoutFollowsTheDefinition)
{
    struct Case {
        const char* name;
        Keys config;
        Keys commands;
        // The number of entries expected in the pen list, where 0 means the list is there but
        // empty and disabled.
        int choicePens; // -1: tool boxes
        int forceMin, forceMax;
        const char* forceLabel;
        bool forceEnabled, speedEnabled;
    };
    // A limit is used if the pair makes sense: 50 and 400 give the range and the label "g (50 -
    // 400)". A minimum of -1, or 500 above a maximum of 100, falls back to 1 to 1000 without a
    // label. Such limits don't disable the field; the missing force command in the third case
    // does.
    const Case cases[] = {
        {"4 pens, limits", {{"Pens", "4"}, {"MinForce", "50"}, {"MaxForce", "400"}, {"MinSpeed", "2"}, {"MaxSpeed", "80"}},
         basicCommands(), 4, 50, 400, "g (50 - 400)", true, true},
        {"16 pens", {{"Pens", "16"}, {"MinForce", "-1"}}, basicCommands(), -1, 1, 1000, "", true, true},
        {"no pens, no force command", {{"Pens", "0"}}, {{"Tool_Up", "PU"}, {"Velocity", "VS"}}, 0, 1, 1000, "", false,
         true},
        {"minimum above maximum", {{"Pens", "1"}, {"MinForce", "500"}, {"MaxForce", "100"}}, basicCommands(), 1, 1, 1000,
         "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces drivers.pkg for each case before the new document is started, so no case sees
        // the definition of the one before.
        writeDefinition(c.config, c.commands);
        cTrelvic& doc = startWithPaths(cutter());
        run(doc, [&](wxDialog& d) {
            if (c.choicePens >= 0) {
                ASSERT_NE(choice(d, dlg_setpathattributes::ID_PEN), nullptr);
                EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN)->GetCount(), static_cast<unsigned>(c.choicePens));
                EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN)->IsEnabled(), c.choicePens > 0);
                EXPECT_EQ(d.FindWindow(dlg_setpathattributes::ID_TOOL_1), nullptr);
                if (c.choicePens == 4) {
                    EXPECT_EQ(entries(d, dlg_setpathattributes::ID_PEN),
                              (std::vector<wxString>{"Pen 1", "Pen 2", "Pen 3", "Pen 4"}));
                }
            } else {
                EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN), nullptr);
                // Four boxes are expected although the definition has 16 pens, because they stand
                // for the bits 1, 2, 4 and 8 of the pen number and together reach 0 to 15.
                for (int id = 5005; id <= 5008; ++id)
                    EXPECT_NE(dynamic_cast<wxCheckBox*>(d.FindWindow(id)), nullptr) << id;
            }
            wxSpinCtrl* force = spin(d, dlg_setpathattributes::ID_FORCE);
            ASSERT_NE(force, nullptr);
            EXPECT_EQ(force->GetMin(), c.forceMin);
            EXPECT_EQ(force->GetMax(), c.forceMax);
            EXPECT_EQ(rangeLabel(d, dlg_setpathattributes::ID_FORCE), c.forceLabel);
            EXPECT_EQ(force->IsEnabled(), c.forceEnabled);
            // The caption in front of the field has to be greyed together with the field.
            EXPECT_EQ(d.FindWindow(dlg_setpathattributes::ID_FORCE_LABEL)->IsEnabled(), c.forceEnabled);
            EXPECT_EQ(spin(d, dlg_setpathattributes::ID_SPEED)->IsEnabled(), c.speedEnabled);
            EXPECT_FALSE(spin(d, dlg_setpathattributes::ID_UP_SPEED)->IsEnabled()) << "no UpSpeed command";
            if (c.choicePens == 4) {
                EXPECT_EQ(rangeLabel(d, dlg_setpathattributes::ID_SPEED), "mm/s (2 - 80)");
            }
            d.EndModal(dlg_setpathattributes::RESULT_CANCEL);
        });
    }
}

TEST_F(PathAttributesDialog, WithoutACutterEverythingIsPlainAndDisabled)
{
    // The second preset has an empty name and must not show up in the list checked below.
    writeToolPresets("<preset name=\"Vinyl\"/><preset name=\"\"/>");
    cTrelvic& doc = startWithPaths("");
    run(doc, [&](wxDialog& d) {
        for (int id : {dlg_setpathattributes::ID_FORCE, dlg_setpathattributes::ID_SPEED,
                       dlg_setpathattributes::ID_UP_SPEED}) {
            EXPECT_EQ(spin(d, id)->GetMin(), 1);
            EXPECT_EQ(spin(d, id)->GetMax(), 1000);
            EXPECT_FALSE(spin(d, id)->IsEnabled());
            EXPECT_EQ(rangeLabel(d, id), "");
        }
        EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN)->GetCount(), 0u);
        EXPECT_FALSE(choice(d, dlg_setpathattributes::ID_PEN)->IsEnabled());
        // Entry 0 is the language text 201, not a preset; presets start at index 1.
        EXPECT_EQ(entries(d, dlg_setpathattributes::ID_TOOL_PRESET), (std::vector<wxString>{"E201", "Vinyl"}));
        // Relies on the notebook being the first child of the dialog; a control created before it
        // would make this cast fail.
        auto* book = dynamic_cast<wxNotebook*>(d.GetChildren().GetFirst()->GetData());
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->GetPageCount(), 1u);
        EXPECT_EQ(book->GetPageText(0), "Main");
        // Without a definition, choosing a preset that is not the user's
        // changes nothing.
        spin(d, dlg_setpathattributes::ID_FORCE)->SetValue(33);
        choosePreset(d, 0);
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_FORCE)->GetValue(), 33);
        d.EndModal(dlg_setpathattributes::RESULT_CANCEL);
    });
}

TEST_F(PathAttributesDialog, PresetsListAndApply)
{
    // Both sources contain a "Vinyl" with different pressures, 999 here and 80 in the user's file,
    // so the value shown after choosing it tells which one was applied.
    writeDefinition({{"Pens", "4"}}, basicCommands(),
                    "<preset name=\"Sand\"><CutPressure>150</CutPressure><Pen>3</Pen></preset>"
                    "<preset name=\"Vinyl\"><CutPressure>999</CutPressure></preset>");
    // The values also cover the reading of text: "1,5" with a decimal comma has to give 1.5, "abc"
    // counts as 0, and "-" is a pen without a number.
    writeToolPresets("<preset name=\"Vinyl\"><CutPressure>80</CutPressure><CutSpeed>40</CutSpeed>"
                     "<CutUpSpeed>abc</CutUpSpeed><NumLaps>2</NumLaps><OverridePouncing_Down>1,5</OverridePouncing_Down>"
                     "<Pen>2</Pen></preset><preset name=\"Flock\"><Pen>-</Pen></preset>");
    cTrelvic& doc = startWithPaths(cutter());
    run(doc, [&](wxDialog& d) {
        // The user's presets come first and the definition's after them, each in file order and
        // without merging equal names. That makes index 3 the definition's Sand and index 4 its
        // Vinyl.
        EXPECT_EQ(entries(d, dlg_setpathattributes::ID_TOOL_PRESET),
                  (std::vector<wxString>{"E201", "Vinyl", "Flock", "Sand", "Vinyl"}));
        EXPECT_EQ(choice(d, dlg_setpathattributes::ID_TOOL_PRESET)->GetSelection(), 0);
        // No preset here has a value for pause, so a tick set beforehand shows whether choosing a
        // preset resets controls it shouldn't touch.
        tick(d, dlg_setpathattributes::ID_PAUSE, true);
        // The definition's Vinyl applies the user's Vinyl.
        choosePreset(d, 4);
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_FORCE)->GetValue(), 80);
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_SPEED)->GetValue(), 40);
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_UP_SPEED)->GetValue(), 1) << "\"abc\" reads 0, held at the minimum";
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_LAPS)->GetValue(), 2);
        EXPECT_DOUBLE_EQ(length(d, dlg_setpathattributes::ID_POUNCE_DOWN)->getValue(), 1.5);
        // Pens count from 1 and list entries from 0, so pen 2 is selection 1.
        EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN)->GetSelection(), 1);
        choosePreset(d, 3);
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_FORCE)->GetValue(), 150);
        // Sand names a pressure and a pen but no speed. The field goes to the start value 90
        // instead of keeping the 40 from the preset chosen before, so a preset replaces the whole
        // set of values.
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_SPEED)->GetValue(), 90);
        EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN)->GetSelection(), 2);
        // Entry 0 is neither: the start values, no pen.
        choosePreset(d, 0);
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_FORCE)->GetValue(), 60);
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_UP_SPEED)->GetValue(), 90);
        EXPECT_EQ(spin(d, dlg_setpathattributes::ID_LAPS)->GetValue(), 1);
        EXPECT_DOUBLE_EQ(length(d, dlg_setpathattributes::ID_POUNCE_DOWN)->getValue(), 0.0);
        EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN)->GetSelection(), wxNOT_FOUND);
        EXPECT_TRUE(ticked(d, dlg_setpathattributes::ID_PAUSE)) << "pause stays";
        d.EndModal(dlg_setpathattributes::RESULT_CANCEL);
    });
}

TEST_F(PathAttributesDialog, PresetsInTheToolLayoutOnlyAddTicks)
{
    // With 16 pens the dialog shows tool boxes instead of the pen list, and pen 0 in the
    // configuration leaves all of them without a tick at the start.
    writeDefinition({{"Pens", "16"}});
    writeToolPresets("<preset name=\"A\"><Pen>1</Pen></preset><preset name=\"B\"><Pen>4</Pen></preset>");
    cTrelvic& doc = startWithPaths(cutter() + "<Pen>0</Pen>");
    run(doc, [&](wxDialog& d) {
        // Preset A has pen 1 and ticks box 5005; preset B has pen 4 and ticks 5007. B does not
        // clear A's box, so OK stores 1 + 4 = 5.
        choosePreset(d, 1);
        choosePreset(d, 2);
        EXPECT_TRUE(ticked(d, 5005));
        EXPECT_FALSE(ticked(d, 5006));
        EXPECT_TRUE(ticked(d, 5007));
        EXPECT_FALSE(ticked(d, 5008));
        click(d, wxID_OK);
    });
    EXPECT_EQ(doc.getImagePaths().front().getAttributes().getPen(), 5);
}

TEST_F(PathAttributesDialog, ABrokenToolPresetsFileCountsAsEmptyAndStaysAsItIs)
{
    writeDefinition({{"Pens", "4"}}, basicCommands(), "<preset name=\"Sand\"/>");
    // The text breaks off inside an attribute, so it can't be parsed. The definition's presets
    // must still be listed, and pressing OK must leave these bytes as they are, which the last
    // check compares.
    writeFile(userDir() / "tool_presets.xml", "<presets><preset name=");
    cTrelvic& doc = startWithPaths(cutter());
    run(doc, [&](wxDialog& d) {
        EXPECT_EQ(entries(d, dlg_setpathattributes::ID_TOOL_PRESET), (std::vector<wxString>{"E201", "Sand"}));
        click(d, wxID_OK);
    });
    EXPECT_EQ(readFile(userDir() / "tool_presets.xml"), "<presets><preset name=");
}

TEST_F(PathAttributesDialog, ShowsThePathsRecordOrTheConfiguration)
{
    writeDefinition({{"Pens", "4"}, {"MinForce", "1"}, {"MaxForce", "500"}});
    writeToolPresets("<preset name=\"Vinyl\"/>");
    {
        SCOPED_TRACE("a record");
        cTrelvic& doc = startWithPaths(cutter());
        // Setting values through getAttributes gives the path a record of its own. This is why
        // tests that expect none ask hasAttributes.
        pathAttribute& a = doc.getImagePaths().front().getAttributes();
        a.setForce(120);
        a.setSpeed(30);
        a.setUpSpeed(70);
        a.setNumLaps(3);
        a.setPen(2);
        a.setPause(1);
        a.setToolPreset("Vinyl");
        a.setUseEngraving(1);
        a.setEngravingAfterDownTime(15);
        a.setEngravingBeforeUpTime(25);
        a.setPounceDown(2.5);
        a.setPounceUp(1.0);
        run(doc, [&](wxDialog& d) {
            EXPECT_EQ(spin(d, dlg_setpathattributes::ID_FORCE)->GetValue(), 120);
            EXPECT_EQ(spin(d, dlg_setpathattributes::ID_SPEED)->GetValue(), 30);
            EXPECT_EQ(spin(d, dlg_setpathattributes::ID_UP_SPEED)->GetValue(), 70);
            EXPECT_EQ(spin(d, dlg_setpathattributes::ID_LAPS)->GetValue(), 3);
            EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN)->GetSelection(), 1);
            EXPECT_TRUE(ticked(d, dlg_setpathattributes::ID_PAUSE));
            EXPECT_EQ(choice(d, dlg_setpathattributes::ID_TOOL_PRESET)->GetStringSelection(), "Vinyl");
            EXPECT_TRUE(ticked(d, dlg_setpathattributes::ID_USE_ENGRAVING));
            EXPECT_EQ(shown(d, dlg_setpathattributes::ID_ENGRAVING_AFTER_DOWN), "15");
            EXPECT_EQ(shown(d, dlg_setpathattributes::ID_ENGRAVING_BEFORE_UP), "25");
            EXPECT_DOUBLE_EQ(length(d, dlg_setpathattributes::ID_POUNCE_DOWN)->getValue(), 2.5);
            EXPECT_DOUBLE_EQ(length(d, dlg_setpathattributes::ID_POUNCE_UP)->getValue(), 1.0);
            d.EndModal(dlg_setpathattributes::RESULT_CANCEL);
        });
    }
    {
        SCOPED_TRACE("the configuration, in inches");
        cTrelvic& doc = startWithPaths(cutter() + "<CutPressure>210</CutPressure><CutSpeed>45</CutSpeed>"
                                                  "<OverridePouncing_Down>25.4</OverridePouncing_Down>"
                                                  "<ToolPreset>Gone</ToolPreset>");
        // Set before the dialog is opened, so its length fields are built for inches.
        doc.setMetricsType(2);
        run(doc, [&](wxDialog& d) {
            EXPECT_EQ(spin(d, dlg_setpathattributes::ID_FORCE)->GetValue(), 210);
            EXPECT_EQ(spin(d, dlg_setpathattributes::ID_LAPS)->GetValue(), 1);
            EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN)->GetSelection(), 0) << "pen 1 when missing";
            // The configured preset "Gone" is in neither source, so the list falls back to entry
            // 0.
            EXPECT_EQ(choice(d, dlg_setpathattributes::ID_TOOL_PRESET)->GetSelection(), 0);
            tvUnitSpinCtrl* pounce = length(d, dlg_setpathattributes::ID_POUNCE_DOWN);
            // The stored length is in millimetres: 25.4 / 25.4 = 1.0 inch. The limits are
            // converted the same way, so a maximum of 100 mm becomes about 3.94 and a step of 0.1
            // mm about 0.0039.
            EXPECT_DOUBLE_EQ(pounce->getValue(), 1.0);
            EXPECT_DOUBLE_EQ(pounce->getMax(), 100 / 25.4);
            EXPECT_DOUBLE_EQ(pounce->getIncrement(), 0.1 / 25.4);
            d.EndModal(dlg_setpathattributes::RESULT_CANCEL);
        });
        EXPECT_FALSE(doc.getImagePaths().front().hasAttributes()) << "loading makes no record";
    }
}

TEST_F(PathAttributesDialog, OkWritesEveryMarkedPathAndNoOther)
{
    writeDefinition({{"Pens", "4"}});
    // Pen 99 lies outside the 4 pens on purpose: the list then has no selection, and OK is
    // expected to store pen 0 rather than 99 or the first pen.
    cTrelvic& doc = startWithPaths(cutter() + "<CutPressure>100</CutPressure><CutSpeed>50</CutSpeed>"
                                              "<CutUpSpeed>60</CutUpSpeed><Pen>99</Pen>");
    const int result = run(doc, [&](wxDialog& d) {
        EXPECT_EQ(choice(d, dlg_setpathattributes::ID_PEN)->GetSelection(), wxNOT_FOUND) << "pen 99 selects none";
        // This change matters for the checks after OK: the marked paths have no record yet, and
        // they take the whole form, force 100 and speed 50 included, because something was
        // changed.
        spin(d, dlg_setpathattributes::ID_LAPS)->SetValue(4);
        type(d, dlg_setpathattributes::ID_ENGRAVING_BEFORE_UP, "12");
        // An engraving time without a number is refused, with the reason.
        for (const char* typed : {"", "abc"}) {
            // Cleared in each round so that exactly one message per refused OK can be expected.
            messages.clear();
            type(d, dlg_setpathattributes::ID_ENGRAVING_AFTER_DOWN, typed);
            click(d, wxID_OK);
            EXPECT_TRUE(d.IsModal());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], "E1212");
        }
        messages.clear();
        // Zero is a number and therefore accepted, unlike the empty text, and it ends up in the
        // records as 0.
        type(d, dlg_setpathattributes::ID_ENGRAVING_AFTER_DOWN, "0");
        click(d, wxID_OK);
    });
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(result, dlg_setpathattributes::RESULT_OK);
    int i = 0;
    for (cPath& p : doc.getImagePaths()) {
        SCOPED_TRACE(i);
        if (i++ == 3) {
            EXPECT_FALSE(p.hasAttributes());
            continue;
        }
        ASSERT_TRUE(p.hasAttributes());
        const pathAttribute& a = p.getAttributes();
        EXPECT_EQ(a.getForce(), 100);
        EXPECT_EQ(a.getSpeed(), 50);
        EXPECT_EQ(a.getNumLaps(), 4);
        EXPECT_EQ(a.getPen(), 0);
        // The stored name is the text of entry 0, since no preset was chosen.
        EXPECT_EQ(a.getToolPreset(), "E201");
        EXPECT_EQ(a.getEngravingAfterDownTime(), 0);
        EXPECT_EQ(a.getEngravingBeforeUpTime(), 12);
        EXPECT_FALSE(p.getStatus() & PathPerforated);
    }
    // The key was not in the configuration, so an empty value shows that OK didn't add it.
    EXPECT_EQ(configValue("UseSoftwareForceSpeed"), "") << "force and speeds unchanged";
}

TEST_F(PathAttributesDialog, ChangedForceOrSpeedSetsSoftwareForceSpeed)
{
    for (int id : {dlg_setpathattributes::ID_FORCE, dlg_setpathattributes::ID_SPEED, dlg_setpathattributes::ID_UP_SPEED}) {
        SCOPED_TRACE(id);
        // All three commands are defined, so each of the three fields has a command of its own
        // when its turn comes.
        writeDefinition({{"Pens", "4"}}, {{"Force", "FS"}, {"Velocity", "VS"}, {"UpSpeed", "VU"}});
        // None of the start values equals 77, so setting that value is a real change for each
        // field. The flag starts at 0 to make the switch visible, and Port shows that the other
        // keys survive the write.
        cTrelvic& doc = startWithPaths(cutter() + "<CutPressure>100</CutPressure><CutSpeed>50</CutSpeed>"
                                                  "<CutUpSpeed>60</CutUpSpeed><UseSoftwareForceSpeed>0"
                                                  "</UseSoftwareForceSpeed><Port>keep</Port>");
        run(doc, [&](wxDialog& d) {
            spin(d, id)->SetValue(77);
            click(d, wxID_OK);
        });
        EXPECT_EQ(configValue("UseSoftwareForceSpeed"), "1");
        EXPECT_EQ(configValue("Port"), "keep");
    }
}

// Mended: a spin control shows a "not set" 0 at the cutter's minimum, and
// OK without a change stored that minimum in every marked path (FS10 and
// VS1 in front of each path of every later cut) and switched
// UseSoftwareForceSpeed on for good; and it gave every marked path without
// attributes a record of the job's settings, which the cut then sent before
// each of them whatever the job said later.
TEST_F(PathAttributesDialog, OkWithoutAChangeChangesNothing)
{
    // The minimums are above or equal to 1 while force and speeds are left unset, so what the
    // controls show differs from the stored 0. Force, for example, is stored as 0 and shown as 10.
    writeDefinition({{"Pens", "4"}, {"MinForce", "10"}, {"MaxForce", "400"}, {"MinSpeed", "1"}, {"MaxSpeed", "80"},
                     {"MinUpSpeed", "5"}, {"MaxUpSpeed", "80"}},
                    {{"Force", "FS"}, {"Velocity", "VS"}, {"UpSpeed", "VU"}});
    struct Case {
        const char* name;
        bool pathHasRecord;
    };
    for (const Case& c : {Case{"from the configuration", false}, Case{"from the path's record", true}}) {
        SCOPED_TRACE(c.name);
        cTrelvic& doc = startWithPaths(cutter() + "<UseSoftwareForceSpeed>0</UseSoftwareForceSpeed>");
        // Gives all four paths a record, the unmarked one too, which is why the loop after OK
        // stops at index 3 without checking it.
        if (c.pathHasRecord)
            for (cPath& p : doc.getImagePaths())
                p.getAttributes().setNumLaps(2); // force and speeds stay "not set"
        const int result = run(doc, [&](wxDialog& d) {
            EXPECT_EQ(spin(d, dlg_setpathattributes::ID_FORCE)->GetValue(), 10) << "shown at the minimum";
            // OK as the user presses it: Return on the focused button.
            wxWindow* ok = d.FindWindow(wxID_OK);
            ASSERT_NE(ok, nullptr);
            typeInto(d, *ok, WXK_RETURN, [&] { return !d.IsModal(); });
        });
        EXPECT_EQ(result, dlg_setpathattributes::RESULT_OK);
        int i = 0;
        for (cPath& p : doc.getImagePaths()) {
            if (i++ == 3)
                break;
            // Checked before the values are read; without a record there is nothing further to
            // compare.
            ASSERT_EQ(p.hasAttributes(), c.pathHasRecord);
            if (!c.pathHasRecord)
                continue;
            // Has to be the stored 0, not the 10 the control showed.
            EXPECT_EQ(p.getAttributes().getForce(), 0);
            EXPECT_EQ(p.getAttributes().getSpeed(), 0);
            EXPECT_EQ(p.getAttributes().getUpSpeed(), 0);
            EXPECT_EQ(p.getAttributes().getNumLaps(), 2);
        }
        EXPECT_EQ(configValue("UseSoftwareForceSpeed"), "0");
    }
}

// Marked paths with attributes of their own keep what the user did not
// change; one without takes the whole form once something was changed.
TEST_F(PathAttributesDialog, OkWritesWhatWasChangedAndKeepsEachPathsOwnRest)
{
    writeDefinition({{"Pens", "4"}});
    cTrelvic& doc = startWithPaths(cutter() + "<CutPressure>80</CutPressure><CutSpeed>30</CutSpeed>");
    // The three marked paths cover three situations: the path shown with its own record, another
    // with different values, and a third without a record.
    auto path = doc.getImagePaths().begin();
    path->getAttributes().setForce(120); // the path shown
    path->getAttributes().setNumLaps(2);
    path->getAttributes().setPen(2);
    ++path;
    path->getAttributes().setForce(250); // another marked path, its own speed and pen
    path->getAttributes().setSpeed(12);
    path->getAttributes().setNumLaps(1);
    path->getAttributes().setPen(4);
    // One third has no finite decimal form, so a value that had passed through the text of the
    // field would come back rounded and fail the exact comparison below.
    path->getAttributes().setPounceDown(1.0 / 3.0);
    run(doc, [&](wxDialog& d) {
        spin(d, dlg_setpathattributes::ID_LAPS)->SetValue(3);
        click(d, wxID_OK);
    });
    struct Expected {
        int force, speed, laps, pen;
        double pounceDown;
    };
    // The form shows the first path's values: a path without attributes
    // takes them, the job's force and speed no longer count for it.
    const Expected expected[] = {{120, 0, 3, 2, 0.0}, {250, 12, 3, 4, 1.0 / 3.0}, {120, 0, 3, 2, 0.0}};
    int i = 0;
    for (cPath& p : doc.getImagePaths()) {
        SCOPED_TRACE(i);
        if (i == 3) {
            EXPECT_FALSE(p.hasAttributes());
            break;
        }
        ASSERT_TRUE(p.hasAttributes());
        const pathAttribute& a = p.getAttributes();
        EXPECT_EQ(a.getForce(), expected[i].force);
        EXPECT_EQ(a.getSpeed(), expected[i].speed);
        EXPECT_EQ(a.getNumLaps(), expected[i].laps);
        EXPECT_EQ(a.getPen(), expected[i].pen) << "the pen shown is the first path's";
        EXPECT_EQ(a.getPounceDown(), expected[i].pounceDown);
        ++i;
    }
}

TEST_F(PathAttributesDialog, CancelAndTheCloseBoxWriteNothing)
{
    writeDefinition({{"Pens", "4"}, {"PluginDriver", "Testa"}});
    PanelPlugin plugin("Testa");
    driverPluginBaseList plugins;
    plugins.Append(&plugin);
    for (bool closeBox : {false, true}) {
        cTrelvic& doc = startWithPaths(cutter());
        // The document is given a pointer to a list that lives in this test, so each round takes
        // it back with nullptr before the list and the plug-in go out of scope.
        doc.setDriverPlugins(&plugins);
        // The whole configuration file is compared afterwards, which would also catch a write to a
        // key this test doesn't name.
        const std::string before = readFile(configPath());
        const int result = run(doc, [&](wxDialog& d) {
            // Without a changed field, OK itself would write nothing, and the test couldn't tell
            // cancelling from applying.
            spin(d, dlg_setpathattributes::ID_FORCE)->SetValue(300);
            if (closeBox)
                d.Close();
            else
                click(d, wxID_CANCEL);
        });
        EXPECT_EQ(result, dlg_setpathattributes::RESULT_CANCEL);
        for (const cPath& p : doc.getImagePaths())
            EXPECT_FALSE(p.hasAttributes());
        EXPECT_EQ(readFile(configPath()), before);
        EXPECT_TRUE(plugin.sets.empty());
        doc.setDriverPlugins(nullptr);
    }
}

TEST_F(PathAttributesDialog, ThePluginPageAndItsSetsPerPath)
{
    writeDefinition({{"Pens", "4"}, {"PluginDriver", "Testa"}, {"Special", "perforation"}});
    // The plug-in that doesn't match PluginDriver goes first in the list, so picking by position
    // would be noticed; its log has to stay empty.
    PanelPlugin plugin("Testa"), other("Else");
    driverPluginBaseList plugins;
    plugins.Append(&other);
    plugins.Append(&plugin);
    cTrelvic& doc = startWithPaths(cutter());
    doc.setDriverPlugins(&plugins);
    const unsigned long first = doc.getImagePaths().front().getID();
    // An older window with the plug-in's and the tools' ids, as the cut
    // dialog is beneath this dialog when its colour table opens it.
    auto* beneath = new wxFrame(nullptr, wxID_ANY, "cut dialog");
    // Left without a tick while the panel's box gets one. If the plug-in read this box instead, it
    // would save false and no path would be marked as perforated.
    auto* beneathBox = new wxCheckBox(beneath, PanelPlugin::ID_PERFORATION, "perforate");
    beneathBox->SetValue(false);
    new wxCheckBox(beneath, dlg_setpathattributes::ID_PEN, "pen");
    run(doc, [&](wxDialog& d) {
        auto* book = dynamic_cast<wxNotebook*>(d.GetChildren().GetFirst()->GetData());
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(book->GetPageCount(), 2u);
        EXPECT_EQ(book->GetPageText(1), "Perforation");
        EXPECT_EQ(book->GetSelection(), 0);
        // Selection 2 is pen 3 in the records, while the plug-in is given the index 2 through
        // setTool.
        choice(d, dlg_setpathattributes::ID_PEN)->SetSelection(2);
        dynamic_cast<wxCheckBox*>(plugin.panel->FindWindow(PanelPlugin::ID_PERFORATION))->SetValue(true);
        click(d, wxID_OK);
    });
    beneath->Destroy();
    // The order is part of the check: the panel must exist before the configuration and the set
    // are loaded into it, and it is destroyed last. One load is expected, for the path shown,
    // although a set is saved for each of the three marked paths.
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"special perforation", "dialog", "connect", "create", "config",
                                                      "load " + std::to_string(first), "destroy"}));
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(plugin.tool, 2);
    int i = 0;
    for (cPath& p : doc.getImagePaths()) {
        SCOPED_TRACE(i);
        const bool marked = i++ < 3;
        EXPECT_EQ(plugin.sets.count(p.getID()), marked ? 1u : 0u) << "a set under each written path's id";
        // The status bit has to follow the set just saved, so the plug-in must be asked after the
        // save and not before it.
        EXPECT_EQ((p.getStatus() & PathPerforated) != 0, marked) << "the first set already marks the path";
        if (marked) {
            EXPECT_EQ(p.getAttributes().getPen(), 3);
        }
    }
    doc.setDriverPlugins(nullptr);
}

TEST_F(PathAttributesDialog, SliderEightSendsThePanelsParametersOnce)
{
    // Started first because its port number goes into the configuration below, which points the
    // document's connection at it.
    FakeTcpCutter fake;
    writeDefinition({{"Pens", "4"}, {"PluginDriver", "Testa"}});
    PanelPlugin plugin("Testa");
    driverPluginBaseList plugins;
    plugins.Append(&plugin);
    cTrelvic& doc = startWithPaths(cutter() + "<DeviceType>6</DeviceType><TcpIp>127.0.0.1</TcpIp><TcpPort>"
                                   + std::to_string(fake.port()) + "</TcpPort>");
    doc.setDriverPlugins(&plugins);
    run(doc, [&](wxDialog& d) {
        for (int id : {7, 8}) {
            // The event is sent at the panel, and as a command event it travels up to the parent
            // windows when the panel doesn't handle it. Id 7 is the counter-example: together with
            // the single "parameters 0" expected below, it shows that one of the two ids triggers
            // sending.
            wxCommandEvent slide(wxEVT_SLIDER, id);
            slide.SetEventObject(plugin.panel);
            plugin.panel->ProcessWindowEvent(slide);
        }
        d.EndModal(dlg_setpathattributes::RESULT_CANCEL);
    });
    // "PERF1;" has 6 characters, so waiting for that many bytes gives the data time to arrive
    // before it is searched. The search allows other bytes around it.
    EXPECT_TRUE(fake.waitForBytes(6));
    EXPECT_NE(fake.received().find("PERF1;"), std::string::npos) << fake.received();
    // The parameters are asked for under id 0 and not under the id of the path shown.
    EXPECT_EQ(std::count(plugin.calls.begin(), plugin.calls.end(), "parameters 0"), 1);
    doc.setDriverPlugins(nullptr);
}

} // namespace
} // namespace trv::test
