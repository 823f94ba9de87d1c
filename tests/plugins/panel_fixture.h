#pragma once
// The plug-ins' panels in a small test frame with a notebook, the plug-in
// loaded from its staged library as a host loads it: only the interface is
// reachable, and the controls are found by window id as the host would.
// The frame uses none of the panels' ids (7002-7041, 5105).

#include "model/xml.h"
#include "plugins/common/driver_plugin_base.h"
#include "tests/support/test_env.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dynlib.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/window.h>
#include <wx/xml/xml.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace trv::test {

// Counts the change events a plug-in queues (and frees them).
class ChangeCounter : public wxEvtHandler {
public:
    int changes = 0;
    int others = 0;
    void QueueEvent(wxEvent* event) override
    {
        (event->GetEventType() == wxEVT_BUTTON && event->GetId() == ID_PLUGIN_CHANGED ? changes : others)++;
        delete event;
    }
};

class PanelTest : public TempDirTest {
protected:
    explicit PanelTest(std::string library) : m_library(std::move(library)) {}

    void SetUp() override
    {
        TempDirTest::SetUp();
        m_oldName = wxTheApp->GetAppName();
        wxTheApp->SetAppName("Trelvic2");
        std::filesystem::create_directories(userDir());
        writeConfigText("<MetricsType>0</MetricsType>");
        const auto file = stageDir() / "lib" / "Trelvic2" / "drivers" / (m_library + ".so");
        ASSERT_TRUE(m_dll.Load(wxString::FromUTF8(file.string()), wxDL_NOW)) << file;
        auto create = reinterpret_cast<CreatePluginFunction>(m_dll.GetSymbol(CREATE_PLUGIN_SYMBOL));
        ASSERT_NE(create, nullptr);
        plugin = create();
        ASSERT_NE(plugin, nullptr);
        frame = new wxFrame(nullptr, wxID_ANY, "panels", wxDefaultPosition, wxSize(900, 700));
        notebook = new wxNotebook(frame, wxID_ANY);
        frame->Show();
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        wxTheApp->ProcessIdle();
        if (plugin) {
            auto destroy = reinterpret_cast<DeletePluginFunction>(m_dll.GetSymbol(DELETE_PLUGIN_SYMBOL));
            destroy(plugin);
        }
        plugin = nullptr;
        m_dll.Unload();
        wxTheApp->SetAppName(m_oldName);
        TempDirTest::TearDown();
    }

    std::filesystem::path userDir() const { return std::filesystem::path(xml::getUserDir().utf8_string()); }
    std::filesystem::path configPath() const { return userDir() / "config.xml"; }
    // config.xml with these elements inside "Config".
    void writeConfigText(const std::string& inner)
    {
        writeFile(configPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>\n" + inner + "\n</Config>\n");
    }

    // The plug-in's panel on a new notebook page.
    wxPanel* attributesPage(bool pathDialog, const wxString& special)
    {
        plugin->setSpecialDriverParameter(special);
        plugin->useAttributesDialog(pathDialog);
        plugin->connectEventHandler(&counter);
        wxPanel* panel = plugin->createAttributesPanel(notebook);
        notebook->AddPage(panel, plugin->getAttributesTabName(), true);
        frame->Layout();
        return panel;
    }

    template <class T>
    static T* find(long id)
    {
        wxWindow* w = wxWindow::FindWindowById(id);
        EXPECT_NE(w, nullptr) << "no window " << id;
        return dynamic_cast<T*>(w);
    }
    static bool shown(long id)
    {
        wxWindow* w = wxWindow::FindWindowById(id);
        return w && w->IsShownOnScreen();
    }
    static bool enabled(long id)
    {
        wxWindow* w = wxWindow::FindWindowById(id);
        return w && w->IsEnabled();
    }

    // What the user does: the control changes and sends its event.
    static void choose(long id, int index)
    {
        auto* c = find<wxChoice>(id);
        c->SetSelection(index);
        wxCommandEvent e(wxEVT_CHOICE, id);
        e.SetEventObject(c);
        e.SetInt(index);
        e.SetString(c->GetString(index));
        c->GetEventHandler()->ProcessEvent(e);
    }
    static void tick(long id, bool on)
    {
        auto* c = find<wxCheckBox>(id);
        c->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, id);
        e.SetEventObject(c);
        e.SetInt(on ? 1 : 0);
        c->GetEventHandler()->ProcessEvent(e);
    }
    static void spin(long id, int value)
    {
        auto* c = find<wxSpinCtrl>(id);
        c->SetValue(value);
        wxSpinEvent e(wxEVT_SPINCTRL, id);
        e.SetEventObject(c);
        e.SetPosition(value);
        c->GetEventHandler()->ProcessEvent(e);
    }
    static wxString choiceText(long id) { return find<wxChoice>(id)->GetStringSelection(); }
    // The number a decimal spin shows (the plug-in's own class: its text).
    static double unitValue(long id)
    {
        wxString text;
        for (wxWindow* child : find<wxWindow>(id)->GetChildren())
            if (auto* t = dynamic_cast<wxTextCtrl*>(child))
                text = t->GetValue();
        double v = 0;
        text.BeforeFirst(' ').ToCDouble(&v);
        return v;
    }

    // Types text into a decimal spin's field, as the user does.
    static void typeUnitValue(long id, const wxString& text)
    {
        for (wxWindow* child : find<wxWindow>(id)->GetChildren())
            if (auto* t = dynamic_cast<wxTextCtrl*>(child))
                t->ChangeValue(text);
    }

    // A set stored under id as a document stores it (attributes not given
    // read as 0).
    void store(unsigned long id, const std::map<std::string, std::string>& values)
    {
        wxXmlNode node(wxXML_ELEMENT_NODE, "DriverAttributes");
        node.AddAttribute("driver", plugin->getName());
        for (const auto& [k, v] : values)
            node.AddAttribute(wxString::FromUTF8(k), wxString::FromUTF8(v));
        plugin->importAttributesFromXML(&node, id);
    }
    // The attributes of the element exported for id (0: the panel's).
    std::map<std::string, std::string> exported(unsigned long id)
    {
        std::unique_ptr<wxXmlNode> node(id ? plugin->exportAttributesAsXML(id) : plugin->exportAttributesAsXML());
        std::map<std::string, std::string> out;
        for (auto* a = node->GetAttributes(); a; a = a->GetNext())
            out[a->GetName().utf8_string()] = a->GetValue().utf8_string();
        return out;
    }

    // The frame as it shows, written as a PNG under build/tests/panels for review.
    void screenshot(const std::string& name)
    {
        // Mapped afresh, so that the X server holds what the frame shows now.
        frame->Hide();
        wxTheApp->Yield(true);
        frame->Show();
        frame->Raise();
        frame->Refresh();
        frame->Update();
        // The picture is for a reviewer, not a check: give the window
        // manager and the toolkit time to map and paint the frame.
        for (int i = 0; i < 25; ++i) {
            wxTheApp->Yield(true);
            wxMilliSleep(20);
        }
        const wxRect r = frame->GetScreenRect();
        const auto out = stageDir().parent_path() / "tests" / "panels";
        std::filesystem::create_directories(out);
        const std::string script = (sourceDir() / "scripts" / "grab_window.py").string();
        const std::string file = (out / (name + ".png")).string();
        std::vector<std::string> args = {"python3", script, std::to_string(r.x), std::to_string(r.y),
                                         std::to_string(r.width), std::to_string(r.height), file};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(wxExecute(argv.data(), wxEXEC_SYNC | wxEXEC_NOEVENTS), 0) << file;
    }

    driverPluginBase* plugin = nullptr;
    wxFrame* frame = nullptr;
    wxNotebook* notebook = nullptr;
    ChangeCounter counter;

private:
    std::string m_library;
    wxDynamicLibrary m_dll;
    wxString m_oldName;
};

} // namespace trv::test
