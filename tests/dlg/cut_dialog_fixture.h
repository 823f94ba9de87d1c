#pragma once
// What the cut dialog's window tests share: a document over a package of
// our own (the knife picture among its pictures), a cutter "Alpha" with a
// model "A-1", a hidden parent window, and a frame double whose view flags
// the test sets.

#include "device/com.h"
#include "device/driver_plugin_base_list.h"
#include "dlg/dlg_cut.h"
#include "document/document_canvas.h"
#include "document/document_frame.h"
#include "model/layer.h"
#include "model/path.h"
#include "model/tiles.h"
#include "tests/device/driver_test_support.h"
#include "tests/document/document_fixture.h"
#include "tests/support/stub_driver_plugin.h"
#include "widgets/unit_spin_ctrl.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/thread.h>
#include <wx/xml/xml.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace trv::test {

// Pixels that differ between two pictures of one size, outside a box; -1
// for pictures of different sizes.
inline int differingPixels(const wxImage& a, const wxImage& b, const wxRect& skip = wxRect())
{
    if (a.GetSize() != b.GetSize())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (!skip.Contains(x, y) && std::memcmp(a.GetData() + 3 * (y * a.GetWidth() + x),
                                                    b.GetData() + 3 * (y * a.GetWidth() + x), 3) != 0)
                ++differing;
    return differing;
}

// The largest difference of a colour channel between two pictures of one
// size, outside a box; 256 for pictures of different sizes.
inline int largestDifference(const wxImage& a, const wxImage& b, const wxRect& skip = wxRect())
{
    if (a.GetSize() != b.GetSize())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (skip.Contains(x, y))
                continue;
            const unsigned char* pa = a.GetData() + 3 * (y * a.GetWidth() + x);
            const unsigned char* pb = b.GetData() + 3 * (y * a.GetWidth() + x);
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(pa[c] - pb[c]));
        }
    return largest;
}

// A canvas double: records the lending of the tiles and counts the
// refits asked of it off the main thread.
class RecordingCanvas : public DocumentCanvas {
public:
    void enableRefresh(bool) override {}
    bool fitScale(bool) override
    {
        if (!wxIsMainThread())
            ++refitsOffMainThread;
        return false;
    }
    void setTilesLent(bool lent) override { lends.push_back(lent); }

    std::vector<bool> lends;
    std::atomic<int> refitsOffMainThread{0};
};

// A main frame double: a hidden window whose view flag the test sets and
// which records the refreshes asked of it. getGui is null, nobody here asks
// for it; the canvas double only when withCanvas is set.
class TestFrame : public wxFrame, public DocumentFrame {
public:
    TestFrame() : wxFrame(nullptr, wxID_ANY, wxS("test frame")) {}

    cGui* getGui() override { return nullptr; }
    wxWindow* getWindow() override { return this; }
    tvWorkArea* getWorkArea() override { return nullptr; }
    DocumentCanvas* getCanvas() override { return withCanvas ? &canvas : nullptr; }
    void refreshSizePanel() override {}
    void refreshTilePanel() override {}
    void refreshCutterPanel() override {}
    void loadInlineHelpPage(const wxString&) override {}
    void refreshLayout() override {}
    void createMenuBar() override {}
    bool isViewUpward() const override { return upward; }
    void refreshColorToolBar() override { calls.push_back("refreshColorToolBar"); }
    void rebuildObjectManager() override { calls.push_back("rebuildObjectManager"); }

    bool upward = false;
    std::vector<std::string> calls;
    bool withCanvas = false;
    RecordingCanvas canvas;
};

class CutDialogTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // Texts up to 1199 (the dialog's reach beyond the document's), and the
        // knife picture.
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 1199))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 1199))
                      .add("gfx/knife.png", readFile(sourceDir() / "resources" / "res" / "gfx" / "knife.png"));
        writePackage();
        ASSERT_TRUE(ZipBuilder()
                        .add("alpha.xml", definitionXml("Alpha", {}, {{"Tool_Up", "PU"}, {"Tool_Down", "PD"},
                                                                      {"Terminator", ";"}},
                                                        plotterXml("A-1")))
                        .write(resDir() / "drivers.pkg"));
        parent = new wxFrame(nullptr, wxID_ANY, wxS("parent"));
    }

    void TearDown() override
    {
        // Destroyed now, before the document goes: a paint that came later
        // would ask a document that is gone.
        if (parent)
            parent->Destroy();
        parent = nullptr;
        if (frame)
            frame->Destroy();
        frame = nullptr;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        DocumentTest::TearDown();
    }

    // A started document over config.xml with these keys (after the cutter
    // and tile keys); with a frame double when withFrame is set.
    cTrelvic& startDoc(const std::string& keys = {}, bool withFrame = false)
    {
        writeConfig("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config><FirstTime>0</FirstTime>"
                    "<Manufacturer>Alpha</Manufacturer><PlotterName>A-1</PlotterName>"
                    "<UseMountingFrame>0</UseMountingFrame><SegmSizeX>600</SegmSizeX><SegmSizeY>1000</SegmSizeY>"
                    "<TileOverlapX>0</TileOverlapX><TileOverlapY>0</TileOverlapY>"
                    + keys + "</Config>\n");
        cTrelvic& d = makeDoc();
        if (withFrame)
            d.setFrameFactory([this](cTrelvic&) -> DocumentFrame* {
                frame = new TestFrame;
                return frame;
            });
        EXPECT_TRUE(d.init(false));
        d.setUseMountingFrame(false);
        d.getCurrentLayer();
        doc = &d;
        return d;
    }

    // The current layer's grid: tiles along x with the given lengths, 100 mm
    // across, all switched on.
    void gridAlongX(const std::vector<double>& lengths)
    {
        cTiles* grid = doc->getCurrentLayer()->getTiles();
        double x = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            grid->getTileRanges()[i] = tvRange(tvPoint(x, 0), tvPoint(x + lengths[i], 100));
            grid->getTileStates()[i] = 0;
            x += lengths[i];
        }
        grid->setTileCount(static_cast<long>(lengths.size()));
    }

    wxFrame* parent = nullptr;
    // Owned by the toolkit; destroyed by TearDown.
    TestFrame* frame = nullptr;
    cTrelvic* doc = nullptr;
};

// A cut dialog opened by the test on the started document, and its controls
// by window id.
class CutWindow : public CutDialogTest {
protected:
    void TearDown() override
    {
        closeDialog();
        CutDialogTest::TearDown();
    }

    void closeDialog()
    {
        if (dialog)
            dialog->Destroy();
        dialog = nullptr;
        wxTheApp->ProcessIdle();
    }

    // A definition of the cutter Alpha with these configuration keys and
    // commands (besides PU, PD and ";"), its model A-1 with these special
    // words (the plug-in's) when given.
    void cutter(const Keys& config, Keys commands = {}, const std::string& special = {})
    {
        commands.insert(commands.begin(), {{"Tool_Up", "PU"}, {"Tool_Down", "PD"}, {"Terminator", ";"}});
        const std::string model =
            special.empty() ? plotterXml("A-1") : plotterXml("A-1", "<Config><Special>" + special + "</Special></Config>");
        ASSERT_TRUE(ZipBuilder()
                        .add("alpha.xml", definitionXml("Alpha", config, commands, model))
                        .write(resDir() / "drivers.pkg"));
    }

    dialogs::dlg_cut& open(bool cutByColor = false)
    {
        dialog = new dialogs::dlg_cut(parent, wxID_ANY, "E16", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX, doc,
                             cutByColor);
        return *dialog;
    }

    // The staged plug-in library (roland_cutter, summa_cutter) in the
    // document's plug-ins folder, where startDoc's document loads it.
    void install(const std::string& library)
    {
        const auto drivers = dir() / "prefix" / "lib" / "Trelvic2" / "drivers";
        std::filesystem::create_directories(drivers);
        std::filesystem::copy_file(stageDir() / "lib" / "Trelvic2" / "drivers" / (library + ".so"),
                                   drivers / (library + ".so"));
    }

    wxWindow* find(int id) const { return dialog->FindWindow(id); }

    template <typename W>
    W* as(int id) const
    {
        return dynamic_cast<W*>(find(id));
    }

    std::vector<wxString> entries(int id) const
    {
        std::vector<wxString> out;
        if (auto* c = as<wxChoice>(id))
            for (unsigned i = 0; i < c->GetCount(); ++i)
                out.push_back(c->GetString(i));
        return out;
    }

    dialogs::dlg_cut* dialog = nullptr;
};

// A plug-in with an attributes panel, in the test program: it records what
// the dialog tells it, and its saveAttributesConfig writes a key of its own
// into config.xml as the real ones do.
class RecordingPlugin : public StubDriverPlugin {
public:
    explicit RecordingPlugin(const wxString& name) : StubDriverPlugin(name) {}
    bool hasAttributesPanel() override { return true; }
    void loadAttributesConfig() override { calls.push_back("loadAttributesConfig"); }
    void destroyAttributesPanel() override { calls.push_back("destroyAttributesPanel"); }
    void setTool(int tool) override { calls.push_back("setTool " + std::to_string(tool)); }
    void saveAttributesSetting(unsigned long set) override
    {
        calls.push_back("saveAttributesSetting " + std::to_string(set));
    }
    void saveAttributesConfig() override
    {
        calls.push_back("saveAttributesConfig");
        std::ifstream in(configFile);
        std::stringstream text;
        text << in.rdbuf();
        std::string all = text.str();
        const auto end = all.rfind("</Config>");
        if (end != std::string::npos) {
            all.insert(end, "<PluginKey>" + std::to_string(++saves) + "</PluginKey>");
            std::ofstream(configFile, std::ios::trunc) << all;
        }
    }

    // Sets numbered by export, named by the number on import.
    wxXmlNode* exportAttributesAsXML() override
    {
        auto* sets = new wxXmlNode(wxXML_ELEMENT_NODE, DRIVER_ATTRIBUTES_ELEMENT);
        sets->AddAttribute(wxS("driver"), getName());
        sets->AddAttribute(wxS("save"), wxString::Format("%d", ++exports));
        return sets;
    }
    void importAttributesFromXML(wxXmlNode* node) override
    {
        const bool sets = node && node->GetName() == DRIVER_ATTRIBUTES_ELEMENT;
        calls.push_back("import " + (sets ? node->GetAttribute(wxS("save")).ToStdString() : std::string("-")));
    }
    wxString getAttributesParameters(unsigned long set) override { return set == 0 ? parameters : wxString(); }

    std::vector<std::string> calls;
    std::filesystem::path configFile;
    int saves = 0;
    int exports = 0;
    // The command text of set 0.
    wxString parameters;
};

// A cut dialog with the controls' values at hand and, when asked, a
// recording plug-in the cutter's definition names.
class CutTransfer : public CutWindow {
protected:
    void TearDown() override
    {
        closeDialog();
        if (plugin && doc)
            const_cast<driverPluginBaseList&>(doc->getDriverPlugins()).DeleteObject(plugin.get());
        CutWindow::TearDown();
    }

    // A plug-in "Blade" that the cutter's definition names.
    RecordingPlugin& addPlugin()
    {
        plugin = std::make_unique<RecordingPlugin>("Blade");
        plugin->configFile = configPath();
        const_cast<driverPluginBaseList&>(doc->getDriverPlugins()).Append(plugin.get());
        return *plugin;
    }

    wxString text(int id) const
    {
        if (auto* field = as<wxTextCtrl>(id))
            return field->GetValue();
        if (auto* spin = as<tvUnitSpinCtrl>(id))
            return spin->getText();
        return "?";
    }
    int intOf(int id) const { return as<wxSpinCtrl>(id)->GetValue(); }
    bool ticked(int id) const { return as<wxCheckBox>(id)->GetValue(); }
    bool enabled(int id) const { return find(id) && find(id)->IsThisEnabled(); }
    int selection(int id) const { return as<wxChoice>(id)->GetSelection(); }
    void type(int id, const wxString& value) const { as<tvUnitSpinCtrl>(id)->getTextCtrl()->ChangeValue(value); }

    void writeCutterPresets(const std::string& presets)
    {
        writeFile(userDir() / "cutter_presets.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets>" + presets + "</presets>\n");
    }

    std::string config() const { return readFile(configPath()); }

    std::unique_ptr<RecordingPlugin> plugin;
};

// Every opening of a file port while it lives writes a plot file of its
// own in folder (out1.plt, out2.plt, ...); streams() joins them, one line
// per opening.
class NumberedPlotFiles : public Com::PlotFileChooser {
public:
    explicit NumberedPlotFiles(std::filesystem::path where) : folder(std::move(where))
    {
        Com::setDefaultPlotFileChooser(this);
    }
    ~NumberedPlotFiles() override { Com::setDefaultPlotFileChooser(nullptr); }
    NumberedPlotFiles(const NumberedPlotFiles&) = delete;
    NumberedPlotFiles& operator=(const NumberedPlotFiles&) = delete;

    bool choosePlotFile(wxString& out) override
    {
        out = wxString::FromUTF8(file(++count).string());
        return true;
    }

    std::string streams() const
    {
        std::string all;
        for (int i = 1; i <= count; ++i) {
            std::ifstream in(file(i), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            all += bytes.str() + "\n";
        }
        return all;
    }

private:
    std::filesystem::path file(int i) const { return folder / ("out" + std::to_string(i) + ".plt"); }

    std::filesystem::path folder;
    int count = 0;
};

// The dialog's handlers driven by events sent to it, with the preview
// restart and the Apply button each event left behind.
class CutEvents : public CutTransfer {
protected:
    // Sends the event to the dialog; true when no handler took it (it was
    // passed on).
    bool send(wxEvent& event)
    {
        event.SetEventObject(find(event.GetId()) ? find(event.GetId()) : dialog);
        return !dialog->GetEventHandler()->ProcessEvent(event);
    }

    bool check(int id, bool on)
    {
        if (auto* box = as<wxCheckBox>(id))
            box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetInt(on ? 1 : 0);
        return send(event);
    }

    bool spinDouble(int id)
    {
        wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, id, 0);
        return send(event);
    }

    void reset()
    {
        dialog->getTimer()->Stop();
        dialog->enableApply(false);
    }

    // The preview restart the last event asked for: 0 for none.
    int restart() const { return dialog->getTimer()->IsRunning() ? dialog->getTimer()->GetInterval() : 0; }
    bool applyOn() const { return find(dialogs::dlg_cut::ID_APPLY)->IsThisEnabled(); }
};

} // namespace trv::test
