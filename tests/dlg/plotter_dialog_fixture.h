/*
 * Prepares a document and a dialog whose ports and drivers come from the test instead of the
 * machine, then drives the dialog's controls by window id. SetUp hands the fake port sources to
 * the dialog class and fills the driver package in memory; start() writes that package and starts
 * the document. A test then either inspects a dialog from make() or lets run() show it modally and
 * answer it through a callback. The port sources belong to the class, not to one dialog, so
 * TearDown has to take them back.
 */
#pragma once
// The cutter setup's test fixture: a started document without a frame, the
// fixture's drivers.pkg (Acme, Bolt, Zed), the fake port tree, recorded help
// topics, and the helpers that pick, tick and read the controls.

#include "dlg/dlg_plotter.h"

#include "tests/dlg/dialog_fixture.h"
#include "tests/dlg/plotter_ports.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trv::test {

using dialogs::dlg_plotter;
using D = dlg_plotter;

// Config and models are pasted in as ready XML without escaping, so a caller passes whole
// elements; an empty config gives an empty Config element, as for Zed.
inline std::string definition(const std::string& maker, const std::string& config, const std::string& models)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Driver><Manufacturer>" + maker + "</Manufacturer><Config>"
           + config + "</Config><Commands><Tool_Up>PU</Tool_Up><Tool_Down>PD</Tool_Down></Commands><Models>"
           + models + "</Models></Driver>\n";
}

// Keeps the order given: {"Z2", "Z1"} yields Z2 first, so a test can tell file order from sorted
// order. Each model gets the same limits.
inline std::string plotters(std::initializer_list<const char*> names)
{
    std::string s;
    for (const char* n : names)
        s += std::string("<Plotter><Name>") + n + "</Name><MaxWidth>1200</MaxWidth><MaxLength>40000</MaxLength></Plotter>";
    return s;
}

class PlotterDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        tree = std::make_unique<PortTree>(dir() / "ports");
        // The dialog class receives plain pointers into tree, which therefore has to live until
        // TearDown clears them.
        dlg_plotter::setPortListSources(&tree->sources, &tree->usb);
        drivers.add("acme.xml", definition("Acme",
                                           "<DefaultBaud>19200</DefaultBaud><RTS>0</RTS><CTS>1</CTS><DTR>1</DTR>"
                                           "<DSR>1</DSR><Rotate90>0</Rotate90><ForwardAfterCut>120</ForwardAfterCut>"
                                           "<RewindAfterForward>80</RewindAfterForward>"
                                           "<OptimizeDataStream>1</OptimizeDataStream><UseSpooler>1</UseSpooler>"
                                           "<DefaultBladeOffset>0.35</DefaultBladeOffset>"
                                           "<LaserXOffset>5</LaserXOffset><LaserYOffset>6</LaserYOffset>"
                                           "<LaserRegmarkSize>11</LaserRegmarkSize>",
                                           plotters({"Cut 60", "Cut 120"})))
            .add("bolt.xml", definition("Bolt",
                                        "<DefaultBaud>9600</DefaultBaud><ActAsPrinterDriver>1</ActAsPrinterDriver>"
                                        "<NoDialogAfterCut>1</NoDialogAfterCut>",
                                        plotters({"Cut 60", "Alpha"})))
            .add("zed.xml", definition("Zed", "", plotters({"Z2", "Z1"})));
    }
    void TearDown() override
    {
        // Cleared here because the fixture's members, tree among them, are destroyed after
        // TearDown, and the class would be left with dangling pointers.
        dlg_plotter::setPortListSources(nullptr, nullptr);
        DialogTest::TearDown();
    }

    // The package is written before the document starts, and drivers is still open until then, so
    // a test can add its own definitions first.
    cTrelvic& start(const std::string& elements = {}, int unit = 0)
    {
        EXPECT_TRUE(drivers.write(resDir() / "drivers.pkg"));
        cTrelvic& doc = startDocument(elements, unit);
        doc.setHelpSink([this](const wxString& topic) { help.push_back(topic); });
        return doc;
    }

    static std::unique_ptr<dlg_plotter> make(cTrelvic& doc)
    {
        return std::make_unique<dlg_plotter>(nullptr, wxID_ANY, doc._TR(255), wxDefaultPosition, wxDefaultSize,
                                             wxCAPTION | wxCLOSE_BOX, &doc);
    }

    // The modal run, answered by act inside its loop.
    static int run(cTrelvic& doc, const std::function<void(wxDialog&)>& act)
    {
        // Declared before the dialog, so the hook is in place for ShowModal and is destroyed after
        // the dialog.
        ModalAnswer hook(act);
        auto dialog = make(doc);
        return dialog->ShowModal();
    }

    static wxChoice* choiceOf(wxWindow& w, int id) { return dynamic_cast<wxChoice*>(w.FindWindow(id)); }
    static wxString chosen(wxWindow& w, int id)
    {
        wxChoice* c = choiceOf(w, id);
        return c && c->GetSelection() != wxNOT_FOUND ? c->GetStringSelection() : wxString("<none>");
    }
    static std::vector<std::string> entries(wxWindow& w, int id)
    {
        std::vector<std::string> out;
        if (wxChoice* c = choiceOf(w, id))
            for (const wxString& s : c->GetStrings())
                out.push_back(s.utf8_string());
        return out;
    }
    // Picks an entry as the user does: the selection, then the choice event.
    static void pick(wxWindow& w, int id, const wxString& text)
    {
        wxChoice* c = choiceOf(w, id);
        ASSERT_NE(c, nullptr) << id;
        const int index = c->FindString(text, true);
        ASSERT_NE(index, wxNOT_FOUND) << text;
        c->SetSelection(index);
        // SetSelection sends no event in wxWidgets, so the dialog's handler runs only because the
        // event is built and processed here.
        wxCommandEvent event(wxEVT_CHOICE, id);
        event.SetEventObject(c);
        event.SetInt(index);
        event.SetString(text);
        c->ProcessWindowEvent(event);
    }
    static bool ticked(wxWindow& w, int id) { return dynamic_cast<wxCheckBox*>(w.FindWindow(id))->GetValue(); }
    static bool enabled(wxWindow& w, int id) { return w.FindWindow(id)->IsEnabled(); }
    static void typePreset(wxWindow& w, const wxString& name)
    {
        dynamic_cast<wxComboBox*>(w.FindWindow(D::ID_PRESET_NAME))->SetValue(name);
    }

    std::string configText() const { return readFile(configPath()); }
    // Each key of config.xml with its expected text.
    void expectKeys(const std::vector<std::pair<const char*, const char*>>& keys) const
    {
        for (const auto& [key, value] : keys)
            EXPECT_EQ(configValue(key), wxString::FromUTF8(value)) << key;
    }

    ZipBuilder drivers;
    // Held by pointer because its root folder is known only in SetUp; its sources point at its own
    // usbList, so it must not be copied or moved.
    std::unique_ptr<PortTree> tree;
    std::vector<wxString> help;
};

} // namespace trv::test
