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

namespace trv::test {

// A main frame of flags only; getGui is null, nobody here asks for it.
class ViewFlagsFrame : public DocumentFrame {
public:
    ViewFlagsFrame() : m_window(new wxFrame(nullptr, wxID_ANY, wxS("view flags frame"))) {}
    ~ViewFlagsFrame() override { m_window->Destroy(); }

    cGui* getGui() override { return nullptr; }
    wxWindow* getWindow() override { return m_window; }
    tvWorkArea* getWorkArea() override { return nullptr; }
    DocumentCanvas* getCanvas() override { return nullptr; }
    void refreshSizePanel() override {}
    void refreshTilePanel() override {}
    void refreshCutterPanel() override {}
    void loadInlineHelpPage(const wxString&) override {}
    void refreshLayout() override {}
    void createMenuBar() override {}
    bool isViewUpward() const override { return upward; }

    bool upward = false;

private:
    wxFrame* m_window;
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
                frame = std::make_unique<ViewFlagsFrame>();
                return frame.get();
            });
        EXPECT_TRUE(d.init(false));
        d.setUseMountingFrame(false);
        d.getCurrentLayer();
        doc = &d;
        return d;
    }

    wxFrame* parent = nullptr;
    std::unique_ptr<ViewFlagsFrame> frame;
    cTrelvic* doc = nullptr;
};

} // namespace trv::test
