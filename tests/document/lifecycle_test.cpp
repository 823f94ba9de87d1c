// The document's start-up, reset and shut-down without windows.

#include "document/selection.h"
#include "tests/document/document_fixture.h"

#include "device/driver_plugin_base_list.h"

namespace trv::test {
namespace {

using Lifecycle = DocumentTest;

// The checks follow the order of calls: what init builds, what resetToolMode changes, and what
// shutdown takes away again. The final lookup pins that _TR still answers after the texts are
// gone, with "-" in place of "E2".
TEST_F(Lifecycle, InitMakesSelectionAndTextsAndShutdownReleasesThem)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    EXPECT_EQ(doc.getImageRange().min.x, 0.0);
    ASSERT_TRUE(doc.init(true));
    ASSERT_NE(doc.getSelection(), nullptr);
    EXPECT_EQ(doc.getSelection()->getDocument(), &doc);
    EXPECT_EQ(doc.getToolModeA(), 1u);
    EXPECT_EQ(doc.getToolModeB(), 0u);
    EXPECT_EQ(doc.getGui(), nullptr) << "no frame factory: no windows";
    EXPECT_EQ(doc.getWorkArea(), nullptr);
    EXPECT_TRUE(doc.getDriverPlugins().IsEmpty()) << "the fixture installs no plug-ins";
    EXPECT_EQ(doc.getUserDataPath(), xml::getUserDir());
    EXPECT_FALSE(doc.getApplicationPath().empty());
    EXPECT_EQ(doc._TR(2), "E2");

    doc.resetToolMode();
    EXPECT_EQ(doc.getToolModeA(), 0u);

    doc.shutdown();
    EXPECT_EQ(doc.getSelection(), nullptr);
    EXPECT_TRUE(doc.getTranslations().empty());
    EXPECT_EQ(doc._TR(2), "-");
}

TEST_F(Lifecycle, ExistingDataFolderGetsImportButNotSpool)
{
    writePackage();
    // The folder has to exist before init, as that is the case under test: init adds Import to a
    // folder it finds, but leaves Spool out.
    std::filesystem::create_directories(userDir());
    cTrelvic& doc = makeDoc();
    ASSERT_TRUE(doc.init(true));
    EXPECT_TRUE(std::filesystem::is_directory(userDir() / "Import"));
    EXPECT_FALSE(std::filesystem::exists(userDir() / "Spool"));
}

TEST_F(Lifecycle, ClearDocumentResetsTheDrawingAndKeepsSettingsAndFile)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    ASSERT_TRUE(doc.init(true));
    doc.setFileName("/home/sign/job.tvpro2");
    doc.setToolModeB(0x2000);
    doc.setRenderMethod(1);
    // One bare path with combine level 1 is enough for both hasPaths and hasCombinedPaths, so the
    // two false results after the clear mean something.
    doc.getImagePaths().emplace_back();
    doc.getImagePaths().back().getCombineLevel() = 1;
    doc.getSignModules().emplace_back();
    doc.getLayers().emplace_back();
    doc.getSelection()->getRegmarks().emplace_back();
    doc.getJobInfo().customerName = "Smith Signs";
    doc.setSegmSize({123.0, 456.0});
    EXPECT_TRUE(doc.hasPaths());
    EXPECT_TRUE(doc.hasCombinedPaths());
    // Moves the process-wide counter off its start, so that the 1 read after clearDocument comes
    // from a reset and not from a counter nobody touched.
    cPath::increaseCounter();
    cPath::increaseCounter();

    doc.clearDocument();

    EXPECT_FALSE(doc.hasPaths());
    EXPECT_FALSE(doc.hasCombinedPaths());
    EXPECT_TRUE(doc.getSignModules().empty());
    EXPECT_TRUE(doc.getLayers().empty());
    EXPECT_TRUE(doc.getSelection()->getRegmarks().empty());
    EXPECT_EQ(doc.getRenderMethod(), 0);
    // A cleared drawing has 1 here, while a document before init has 0, so the two states are not
    // interchangeable.
    EXPECT_EQ(doc.getImageRange().min.x, 1.0);
    EXPECT_EQ(doc.getImageRange().max.y, 1.0);
    EXPECT_EQ(doc.getImageScale().x, 1.0);
    EXPECT_TRUE(doc.getJobInfo().customerName.empty());
    EXPECT_EQ(cPath::getCounter(), 1u);
    // Kept: the file name, the tool words, the configuration.
    EXPECT_EQ(doc.getFileName(), "/home/sign/job.tvpro2");
    EXPECT_EQ(doc.getToolModeB(), 0x2000u);
    EXPECT_EQ(doc.getSegmSize().x, 123.0);
    doc.shutdown();
}

TEST_F(Lifecycle, ShutdownTwiceAndDestroyWithoutShutdownAreClean)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    ASSERT_TRUE(doc.init(true));
    doc.shutdown();
    doc.shutdown();
    // This document is still initialised when docs.clear() runs, so its destructor meets live
    // state, unlike that of the first one.
    cTrelvic& other = makeDoc();
    ASSERT_TRUE(other.init(false));
    docs.clear(); // destroyed without shutdown
}

TEST_F(Lifecycle, SelectionSize)
{
    cTrelvic& doc = makeDoc();
    EXPECT_FALSE(doc.hasSelection());
    doc.setSelectionSize({0.0, 2.5});
    EXPECT_TRUE(doc.hasSelection());
    // One side other than zero makes a selection. NaN compares unequal to 0, so {NaN, 0} counts as
    // well; a check written as "greater than 0" would answer false here.
    doc.setSelectionSize({std::nan(""), 0.0});
    EXPECT_TRUE(doc.hasSelection());
}

TEST_F(Lifecycle, SketchModeMakesNothingButTextsAndWritesNoConfig)
{
    writePackage();
    cTrelvic& doc = makeDoc();
    bool frameAsked = false;
    // The factory returns null, so a null getGui() alone could not show that it was left alone.
    // The flag tells the two cases apart.
    doc.setFrameFactory([&](cTrelvic&) -> DocumentFrame* {
        frameAsked = true;
        return nullptr;
    });
    doc.openTrelvicSketch(true);
    ASSERT_TRUE(doc.init(true));
    EXPECT_TRUE(doc.isTrelvicSketch());
    EXPECT_FALSE(frameAsked);
    EXPECT_EQ(doc.getGui(), nullptr);
    EXPECT_EQ(doc.getWorkArea(), nullptr);
    EXPECT_EQ(doc.getSelection(), nullptr);
    EXPECT_TRUE(doc.getDriverPlugins().IsEmpty());
    EXPECT_EQ(doc.getToolModeA(), 0u);
    EXPECT_EQ(doc._TR(4), "E4") << "texts are loaded in Sketch mode too";
    EXPECT_EQ(doc.getSegmSize().x, 0.0) << "the configuration is not read";
    // There is no selection object in this mode, so neither clearDocument nor shutdown may depend
    // on one.
    doc.clearDocument();
    doc.shutdown();
    EXPECT_FALSE(std::filesystem::exists(configPath()));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Lifecycle, SketchModeLeavesABrokenConfigAlone)
{
    writePackage();
    // An element cut off like this cannot be parsed. Unchanged bytes after shutdown show that no
    // configuration was written over it, and the empty message list that nothing was reported
    // about it.
    writeConfig("<Config");
    cTrelvic& doc = makeDoc();
    doc.openTrelvicSketch(true);
    ASSERT_TRUE(doc.init(false));
    doc.shutdown();
    EXPECT_EQ(readFile(configPath()), "<Config");
    EXPECT_TRUE(messages.empty());
}

// The package the build stages: a first start in English.
} // namespace
} // namespace trv::test
