#pragma once
// What the cut dialog's window tests share: a document over a package of
// our own (the knife picture among its pictures), a cutter "Alpha" with a
// model "A-1", a hidden parent window, and a frame double whose view flags
// the test sets.

#include "document/document_frame.h"
#include "model/path.h"
#include "tests/device/driver_test_support.h"
#include "tests/document/document_fixture.h"

#include <wx/frame.h>
#include <wx/image.h>

#include <memory>
#include <string>
#include <vector>

namespace trv::test {

// A main frame double: a hidden window whose view flag the test sets and
// which records the refreshes asked of it. getGui is null, nobody here asks
// for it.
class TestFrame : public wxFrame, public DocumentFrame {
public:
    TestFrame() : wxFrame(nullptr, wxID_ANY, wxS("test frame")) {}

    cGui* getGui() override { return nullptr; }
    wxWindow* getWindow() override { return this; }
    tvWorkArea* getWorkArea() override { return nullptr; }
    DocumentCanvas* getCanvas() override { return nullptr; }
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
};

class CutDialogTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // Texts up to 999 (the dialog's reach beyond the document's), and the
        // knife picture.
        package = ZipBuilder()
                      .add("default_config.xml", defaultConfig())
                      .add("languages/English.xml", languageFile("English", "en_GB en_US", "E", 999))
                      .add("languages/German.xml", languageFile("German", "de_DE de_AT", "D", 999))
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

    wxFrame* parent = nullptr;
    // Owned by the toolkit; destroyed by TearDown.
    TestFrame* frame = nullptr;
    cTrelvic* doc = nullptr;
};

} // namespace trv::test
