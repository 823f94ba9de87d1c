// What the main frame hears after a design was opened or imported: a
// recording frame (a plain hidden window) lists the document's calls in
// their order.

#include "document/document_canvas.h"
#include "document/document_frame.h"
#include "tests/document/document_fixture.h"

#include <wx/frame.h>

#include <string>
#include <vector>

namespace trv::test {
namespace {

class RecordingCanvas : public DocumentCanvas {
public:
    explicit RecordingCanvas(std::vector<std::string>& calls) : m_calls(calls) {}
    void enableRefresh(bool enable) override { m_calls.push_back(enable ? "enableRefresh(1)" : "enableRefresh(0)"); }

private:
    std::vector<std::string>& m_calls;
};

// getGui is null: the document only passes it on, and no call here uses it.
class RecordingFrame : public DocumentFrame {
public:
    RecordingFrame() : m_window(new wxFrame(nullptr, wxID_ANY, wxS("recording frame"))), m_canvas(calls) {}
    // The window has no parent to remove it. Destroy may put off deleting a top-level window until
    // pending events are handled, which a plain delete would not.
    ~RecordingFrame() override { m_window->Destroy(); }

    cGui* getGui() override { return nullptr; }
    wxWindow* getWindow() override { return m_window; }
    tvWorkArea* getWorkArea() override { return nullptr; }
    DocumentCanvas* getCanvas() override { return &m_canvas; }
    void refreshSizePanel() override { calls.push_back("refreshSizePanel"); }
    void refreshTilePanel() override { calls.push_back("refreshTilePanel"); }
    void refreshCutterPanel() override { calls.push_back("refreshCutterPanel"); }
    void loadInlineHelpPage(const wxString& page) override
    {
        calls.push_back("loadInlineHelpPage(" + page.utf8_string() + ")");
    }
    void refreshLayout() override { calls.push_back("refreshLayout"); }
    void createMenuBar() override { calls.push_back("createMenuBar"); }
    void rebuildObjectManager() override { calls.push_back("rebuildObjectManager"); }

    void setFreeTiles(bool on) override { calls.push_back(on ? "setFreeTiles(1)" : "setFreeTiles(0)"); }
    void enableShowWireframe(bool on) override
    {
        calls.push_back(on ? "enableShowWireframe(1)" : "enableShowWireframe(0)");
    }
    void refreshSizeFields() override { calls.push_back("refreshSizeFields"); }
    void selectCommonTools() override { calls.push_back("selectCommonTools"); }
    void refreshColorToolBar() override { calls.push_back("refreshColorToolBar"); }
    void updateTitle() override { calls.push_back("updateTitle"); }
    void resetOverlay() override { calls.push_back("resetOverlay"); }
    void sendToSketch() override { calls.push_back("sendToSketch"); }

    // Stands ahead of m_canvas, which keeps a reference to it: members are built in this order and
    // destroyed in reverse, so the list outlives the canvas.
    std::vector<std::string> calls;

private:
    wxFrame* m_window;
    RecordingCanvas m_canvas;
};

class OpenFrame : public DocumentTest {
protected:
    // A started document (ImportFlag as given) with a recording frame.
    cTrelvic* startRecorded(const std::string& importFlag)
    {
        writePackage();
        std::string config = defaultConfig();
        const std::string key = "<ImportFlag>5</ImportFlag>";
        // The key has to be in the default configuration: otherwise find gives npos and replace
        // throws std::out_of_range.
        config.replace(config.find(key), key.size(), "<ImportFlag>" + importFlag + "</ImportFlag>");
        writeConfig(config);
        cTrelvic& d = makeDoc();
        // Has to be set before init, after which the frame is expected to exist. The document gets
        // a bare pointer; the fixture keeps ownership.
        d.setFrameFactory([this](cTrelvic&) -> DocumentFrame* {
            frame = std::make_unique<RecordingFrame>();
            return frame.get();
        });
        if (!d.init(false) || !frame)
            return nullptr;
        frame->calls.clear();
        return &d;
    }

    void TearDown() override
    {
        // Ends the documents while the frame they were given is still alive; the other order would
        // leave them a dangling pointer.
        docs.clear();
        frame.reset();
        DocumentTest::TearDown();
    }

    std::unique_ptr<RecordingFrame> frame;
};

TEST_F(OpenFrame, OpeningADesignBringsTheFrameUpToDateInOrder)
{
    cTrelvic* doc = startRecorded("4"); // wireframe view on after loading
    ASSERT_NE(doc, nullptr);
    // Taken from the working directory, so the test has to run in the folder that holds
    // tests/fixtures.
    const std::filesystem::path golden = std::filesystem::current_path() / "tests/fixtures/document/golden.tvpro2";
    ASSERT_TRUE(doc->openFile(wxString::FromUTF8(golden.string()), false));

    // Refreshing goes off before the read and on again when the preparation starts.
    // refreshSizeFields is expected twice, once from each stage.
    const std::vector<std::string> expected = {
        "enableRefresh(0)",
        // The preparation after loading.
        "enableRefresh(1)", "setFreeTiles(0)", "enableShowWireframe(1)", "refreshSizeFields", "refreshSizePanel",
        "selectCommonTools", "refreshColorToolBar", "refreshTilePanel", "refreshCutterPanel", "updateTitle",
        "resetOverlay", "refreshLayout", "loadInlineHelpPage(index.htm)", "rebuildObjectManager",
        // The native reader, once the design is prepared.
        "refreshSizeFields"};
    EXPECT_EQ(frame->calls, expected);
    EXPECT_TRUE(messages.empty());
}

TEST_F(OpenFrame, ImportWithCtrlSendsTheDesignToTheDrawingProgramAndOpensNothing)
{
    cTrelvic* doc = startRecorded("0");
    ASSERT_NE(doc, nullptr);
    const wxString before = doc->getFileName();
    EXPECT_FALSE(doc->importDesign(true, false));
    // A single entry also shows that no open was begun: that would have logged enableRefresh(0),
    // as in the test above.
    EXPECT_EQ(frame->calls, std::vector<std::string>{"sendToSketch"});
    EXPECT_EQ(doc->getFileName(), before);
}

} // namespace
} // namespace trv::test
