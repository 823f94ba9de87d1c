// The document with its main frame: start-up, the recent-file list while the
// frame is shown, shut-down after the frame has destroyed itself, pictures.

#include "app/gui.h"
#include "model/package.h"
#include "tests/app/frame_fixture.h"
#include "workarea/work_area.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

namespace trv::test {
namespace {

class Frame : public FrameTest {
protected:
    cTrelvic& makeFramedDoc()
    {
        cTrelvic& d = makeDoc();
        d.setFrameFactory(&cGui::createMainFrame);
        return d;
    }

    std::vector<wxString> recentMenu(cGui* gui) const
    {
        std::vector<wxString> labels;
        wxMenu* file = gui->GetMenuBar()->GetMenu(0);
        // Entries read "<n> <path>".
        for (int i = 0; i < 5; ++i)
            if (wxMenuItem* item = file->FindItem(ID_RECENT_FILE1 + i))
                labels.push_back(item->GetItemLabelText().AfterFirst(' '));
        return labels;
    }

    std::vector<wxString> recentKeys() const
    {
        std::vector<wxString> v;
        for (int i = 1; i <= 5; ++i)
            v.push_back(configValue(wxString::Format("RecFile%d", i)));
        return v;
    }
};

TEST_F(Frame, InitCreatesTheFrameWithoutShowingIt)
{
    writePackage();
    cTrelvic& doc = makeFramedDoc();
    ASSERT_TRUE(doc.init(true));
    cGui* gui = doc.getGui();
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->GetId(), cTrelvic::MAIN_FRAME_ID);
    EXPECT_FALSE(gui->IsShown());
    EXPECT_EQ(doc.getWorkArea(), gui->getWorkArea());
    EXPECT_EQ(gui->getInlineHelpPage(), "index.htm");
    EXPECT_EQ(doc.getToolModeA(), 1u);
    doc.shutdown();
    EXPECT_FALSE(gui->getWorkArea()->isRefreshEnabled()) << "painting stops before the drawing goes";
    gui->Destroy();
}

TEST_F(Frame, ShutdownAfterTheFrameDestroyedItselfTouchesNoWindow)
{
    writePackage();
    cTrelvic& doc = makeFramedDoc();
    ASSERT_TRUE(doc.init(true));
    cGui* gui = doc.getGui();
    gui->Show();
    gui->Close(true);
    wxTheApp->ProcessIdle(); // the toolkit deletes the frame here
    EXPECT_EQ(doc.getGui(), nullptr);
    EXPECT_EQ(doc.getWorkArea(), nullptr);
    doc.setMetricsType(2);
    doc.setFileName("/home/sign/late.eps");
    doc.addRecentFile(); // no frame: nothing to do
    doc.shutdown();
    EXPECT_EQ(configValue("MetricsType"), "2");
    EXPECT_EQ(configValue("RecFile1"), "");
}

TEST_F(Frame, RecentFilesShiftAndDeduplicateWhileTheFrameIsShown)
{
    writePackage();
    cTrelvic& doc = makeFramedDoc();
    ASSERT_TRUE(doc.init(true));
    cGui* gui = doc.getGui();

    doc.setFileName("/jobs/hidden.eps");
    doc.addRecentFile();
    EXPECT_EQ(configValue("RecFile1"), "") << "the frame is not shown yet";

    gui->Show();
    for (const char* f : {"/jobs/a.eps", "/jobs/b.svg", "/jobs/c.plt", "/jobs/d.pdf", "/jobs/e.ai"}) {
        doc.setFileName(f);
        doc.addRecentFile();
    }
    const std::vector<wxString> full{"/jobs/e.ai", "/jobs/d.pdf", "/jobs/c.plt", "/jobs/b.svg", "/jobs/a.eps"};
    EXPECT_EQ(recentKeys(), full);
    EXPECT_EQ(recentMenu(gui), full);

    // Already third: nothing moves.
    doc.setFileName("/jobs/c.plt");
    doc.addRecentFile();
    EXPECT_EQ(recentKeys(), full);

    // New: at the head, the oldest is dropped.
    doc.setFileName("/jobs/f.tvpro2");
    doc.addRecentFile();
    const std::vector<wxString> shifted{"/jobs/f.tvpro2", "/jobs/e.ai", "/jobs/d.pdf", "/jobs/c.plt", "/jobs/b.svg"};
    EXPECT_EQ(recentKeys(), shifted);
    EXPECT_EQ(recentMenu(gui), shifted);
    doc.shutdown();
}

TEST_F(Frame, RecentFilesSkipTransferFilesByExtensionOnly)
{
    writePackage();
    cTrelvic& doc = makeFramedDoc();
    ASSERT_TRUE(doc.init(true));
    doc.getGui()->Show();
    doc.setFileName("/home/sign/tvtransfer.vec");
    doc.addRecentFile();
    doc.setFileName("/home/sign/TRELSKETCH.VEC");
    doc.addRecentFile();
    EXPECT_EQ(configValue("RecFile1"), "");
    // ".vec" elsewhere in the path is no transfer file.
    doc.setFileName("/home/sign/old.vectors/logo.eps");
    doc.addRecentFile();
    EXPECT_EQ(configValue("RecFile1"), "/home/sign/old.vectors/logo.eps");
    doc.shutdown();
}

std::string pngBytes(int w, int h)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), 200, 30, 30);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

TEST_F(Frame, BitmapResourcesComeFromTheGfxFolder)
{
    package.add("gfx/open.png", pngBytes(16, 16))
        .add("gfx/tools/knife.png", pngBytes(24, 20))
        .add("gfx/broken.png", "not a picture");
    writePackage();
    cTrelvic& doc = makeDoc();
    const wxBitmap open = doc.getBitmapResource("", "open.png");
    ASSERT_TRUE(open.IsOk());
    EXPECT_EQ(open.GetWidth(), 16);
    const wxBitmap knife = doc.getBitmapResource("tools", "knife.png");
    ASSERT_TRUE(knife.IsOk());
    EXPECT_EQ(knife.GetSize(), wxSize(24, 20));
    EXPECT_FALSE(doc.getBitmapResource("", "knife.png").IsOk());
    EXPECT_FALSE(doc.getBitmapResource("", "broken.png").IsOk());
    EXPECT_FALSE(doc.getBitmapResource("", "missing.png").IsOk());
    // The frame asks for a hundred pictures while it starts: the package's
    // directory is read once for all of them, not once for each.
    const std::size_t reads = cPackage::directoryReads();
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(doc.getBitmapResource("tools", "knife.png").IsOk());
    EXPECT_EQ(cPackage::directoryReads(), reads);
}

// The real resource package of the build: a first start picks English and
// loads the whole catalogue (the help book needs the window toolkit).
TEST_F(Frame, StagedResourcePackageStartsInEnglish)
{
    const auto staged = stageDir() / "share" / "Trelvic2" / "res.pkg";
    if (!std::filesystem::exists(staged))
        GTEST_SKIP() << staged << " is not built yet";
    setPrefix(stageDir());
    cTrelvic& doc = makeDoc();
    ASSERT_TRUE(doc.init(true));
    EXPECT_EQ(doc.getLanguage(), "English");
    EXPECT_EQ(configValue("Language"), "English");
    EXPECT_EQ(configValue("FirstTime"), "1");
    EXPECT_GT(doc.getTranslations().size(), 452u);
    EXPECT_NE(doc.getUnitName(), "-");
    EXPECT_NE(doc._TR(cTrelvic::TEXT_CONFIG_UNUSABLE), "-");
    doc.shutdown();
    EXPECT_EQ(configValue("FirstTime"), "0");
}

} // namespace
} // namespace trv::test
