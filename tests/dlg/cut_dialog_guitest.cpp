// The cut dialog's jobs: what the measuring job and the preview job receive
// from the settings record, and what the preview panel holds after a run.

#include "cut/cut.h"
#include "dlg/dlg_cut.h"
#include "dlg/preview_canvas.h"
#include "model/layer.h"
#include "model/tiles.h"
#include "tests/cut/cut_shapes.h"
#include "tests/dlg/cut_dialog_fixture.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/timer.h>
#include <wx/toolbar.h>

namespace trv::test {
namespace {

using dialogs::dlg_cut;
using dialogs::dlg_preview;

// The tests call the two jobs' entry points, calculateJobLength and runPreviewJob, straight on a
// dialog that is never shown modally. Each one starts the document first, then builds the dialog,
// then reads back what the job or the panel holds.
class CutDialogJobs : public CutDialogTest {
protected:
    // Needs startDoc first, because doc is null until then. A second call replaces the dialog, so
    // references from an earlier call, to the dialog or to its jobs, must not be used afterwards.
    dlg_cut& makeDialog(bool cutByColor = false)
    {
        // The new dialog is built before reset deletes the old one, so for a moment both exist on
        // the same document.
        dialog.reset(new dlg_cut(parent, wxID_ANY, "E16", wxDefaultPosition, wxDefaultSize,
                                 wxCAPTION | wxCLOSE_BOX, doc, cutByColor));
        return *dialog;
    }

    // The dialog must go before the base class destroys parent: a wx parent deletes its children,
    // and the unique_ptr would then delete the same dialog a second time.
    void TearDown() override
    {
        dialog.reset();
        CutDialogTest::TearDown();
    }

    // Deletes at once instead of calling Destroy, which may put the deletion off until idle time.
    // The deleter is a plain function pointer, so it has to be given here even though the dialog
    // starts out null.
    std::unique_ptr<dlg_cut, void (*)(dlg_cut*)> dialog{nullptr, [](dlg_cut* d) { delete d; }};
};

// Two layer tiles of 300 and 200 mm and 2 mm between them: 502 mm. The
// measuring job also gets the layer rotation, the image scale, the head
// position and cut by colour for a dialog opened for it.
TEST_F(CutDialogJobs, MeasuringJobLengthAndPlacement)
{
    startDoc("<TileDistance>9</TileDistance><StackTiles>0</StackTiles>");
    doc->getImagePaths().push_back(activeSquare(10, 10, 490, 90));
    doc->setHeadPosition(tvPoint(3, 4));
    dlg_cut& d = makeDialog();
    d.getMeasuringJob()->useMatrix(false);
    gridAlongX({300, 200});
    // The record took 9 from config.xml. Changing it to 2 afterwards shows that the measurement
    // reads the record and not the file: 300 + 2 + 200 = 502, where 9 would give 509.
    EXPECT_EQ(d.getSettings().TileDistance, 9.0);
    d.getSettings().TileDistance = 2;
    EXPECT_NEAR(d.calculateJobLength(1), 502.0, 1e-9);
    cCut& job = *d.getMeasuringJob();
    EXPECT_EQ(job.getOrigin().x, 3.0);
    EXPECT_EQ(job.getOrigin().y, 4.0);
    EXPECT_FALSE(job.isCutByColor());
    // The cast turns the dialog pointer into its cCancelFlag base, the type the job holds, so that
    // the same base address is compared.
    EXPECT_EQ(job.getCutDialog(), static_cast<cCancelFlag*>(&d));
    EXPECT_FALSE(d.isError());
    EXPECT_EQ(d.getNumCopies(), 1);
    EXPECT_EQ(d.getTimer()->GetId(), dlg_cut::ID_TIMER);

    // Set after the first measurement, so the 90 degrees can only reach the new dialog's job. From
    // the next makeDialog on, d and job refer to a deleted dialog.
    doc->getCurrentLayer()->setRotation(90);
    dlg_cut& byColour = makeDialog(true);
    byColour.calculateJobLength(1);
    EXPECT_TRUE(byColour.getMeasuringJob()->isCutByColor());
    EXPECT_EQ(byColour.getMeasuringJob()->getRotationAngle(), 90.0);
}

// A cutter preset with its own TileDistance: the first measurement after the
// record names it takes the preset's value, the next one the record's.
TEST_F(CutDialogJobs, PresetValuesWinOnceAfterAChangeOfPreset)
{
    startDoc();
    writeFile(userDir() / "cutter_presets.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presets><preset name=\"Wide\">"
              "<Manufacturer>Alpha</Manufacturer><PlotterName>A-1</PlotterName>"
              "<TileDistance>7</TileDistance></preset></presets>\n");
    dlg_cut& d = makeDialog();
    // The name is changed in the record after the dialog was built, and this change is what makes
    // the next measurement read the preset. The 2 below competes with the preset's 7.
    d.getSettings().CutterPreset = "Wide";
    d.getSettings().TileDistance = 2;
    d.calculateJobLength(1);
    EXPECT_EQ(d.getMeasuringJob()->getTileDistance(), 7.0);
    d.calculateJobLength(1);
    // The name is unchanged now, so the record counts again. It still says 2, so the first
    // measurement used the preset's 7 without storing it there.
    EXPECT_EQ(d.getMeasuringJob()->getTileDistance(), 2.0);
}

// The record asks for 3 laps but the job keeps 1, so a run without a panel returns before it hands
// any settings to the job.
TEST_F(CutDialogJobs, PreviewWithoutPanelDoesNothing)
{
    startDoc();
    doc->getImagePaths().push_back(activeSquare(10, 10, 60, 60));
    dlg_cut& d = makeDialog();
    d.setPreviewPanel(nullptr);
    d.getSettings().NumLaps = 3;
    d.runPreviewJob();
    EXPECT_EQ(d.getPreviewJob()->getNumLaps(), 1);
}

// After a run the preview job holds the record as the controls left it
// (the preset first, no layer rotation) and the panel the run's points,
// shown and measured.
TEST_F(CutDialogJobs, PreviewRunPushesTheRecord)
{
    // Replaces the package SetUp wrote, whose definition has no Pens key. It comes before startDoc
    // so that the document starts with this one.
    ASSERT_TRUE(ZipBuilder()
                    .add("alpha.xml", definitionXml("Alpha", {{"Pens", "3"}}, {{"Tool_Up", "PU"}, {"Tool_Down", "PD"}},
                                                    plotterXml("A-1")))
                    .write(resDir() / "drivers.pkg"));
    // Neighbouring settings get different values, such as 2 and 3 laps or 300 and 200 mm, so that
    // swapped fields would show. The weed distance of 1.5 stays below its maximum of 5 and so is
    // not lowered.
    startDoc("<RollSizeX>5000</RollSizeX><RollSizeY>600</RollSizeY><NumLaps>2</NumLaps>"
             "<NumLapsPassMarken>3</NumLapsPassMarken><TileDistance>4.5</TileDistance><WeedFrame>1</WeedFrame>"
             "<WeedFrameDistance>1.5</WeedFrameDistance><MaxWeedFrameDistance>5</MaxWeedFrameDistance>"
             "<SortXY>1</SortXY><EndPosition>1</EndPosition><Pen>3</Pen><KnifeCompValue>0.25</KnifeCompValue>"
             "<PathOverlap>0.4</PathOverlap><UseStepByStepWidth>1</UseStepByStepWidth>"
             "<StepByStepLength>300</StepByStepLength><StepByStepWidth>200</StepByStepWidth>"
             "<OverridePouncing>1</OverridePouncing><OverridePouncing_Down>2</OverridePouncing_Down>"
             "<OverridePouncing_Up>1</OverridePouncing_Up><Rotate90>0</Rotate90>");
    doc->getImagePaths().push_back(activeSquare(10, 10, 60, 60));
    // Any angle other than 0 would do: it makes the check for rotation 0 after the run mean
    // something.
    doc->getCurrentLayer()->setRotation(30);
    dlg_cut& d = makeDialog();
    d.getPreviewJob()->useMatrix(false);
    gridAlongX({300});
    auto* panel = new dlg_preview(&d, &d, wxDefaultPosition, wxDefaultSize, 0, doc);
    // Hidden on purpose, so that IsShown after the run proves that the run itself shows the panel.
    panel->Hide();
    d.setPreviewPanel(panel);
    // SetValue, SetSelection and ToggleTool send no events in wxWidgets, so no handler of the
    // dialog runs for these changes and no preview is started before the explicit call.
    dynamic_cast<wxCheckBox*>(panel->FindWindow(dlg_preview::ID_SHOW_DIRECTIONS))->SetValue(true);
    dynamic_cast<wxCheckBox*>(panel->FindWindow(dlg_preview::ID_SHOW_OFFSET))->SetValue(true);
    dynamic_cast<wxChoice*>(panel->FindWindow(dlg_preview::ID_SPEED))->SetSelection(1);
    auto* bar = dynamic_cast<wxToolBar*>(panel->FindWindow(dlg_preview::ID_TOOLBAR));
    bar->ToggleTool(dlg_preview::ID_BLACK, true);
    d.runPreviewJob();

    const cCut& job = *d.getPreviewJob();
    EXPECT_EQ(job.getNumLaps(), 2);
    EXPECT_EQ(job.getNumLapsRegmarks(), 3);
    EXPECT_EQ(job.getTileDistance(), 4.5);
    EXPECT_TRUE(job.isWeedFrame());
    EXPECT_EQ(job.getWeedFrameDistance(), 1.5);
    EXPECT_TRUE(job.isSortXY());
    EXPECT_TRUE(job.isEndPosition());
    EXPECT_EQ(job.getPen(), 3);
    EXPECT_EQ(job.getBladeOffset(), 0.25);
    EXPECT_EQ(job.getPathOverlap(), 0.4);
    EXPECT_EQ(job.getStepByStep().x, 300.0);
    EXPECT_EQ(job.getStepByStep().y, 200.0);
    EXPECT_TRUE(job.isOverridePouncing());
    EXPECT_EQ(job.getPouncingDown(), 2.0);
    EXPECT_EQ(job.getPouncingUp(), 1.0);
    EXPECT_EQ(job.getRotationAngle(), 0.0) << "the preview job gets no layer rotation";
    EXPECT_EQ(job.getCutDialog(), static_cast<cCancelFlag*>(&d));

    EXPECT_TRUE(panel->IsShown());
    EXPECT_TRUE(panel->isShowDirections());
    EXPECT_TRUE(panel->isShowOffset());
    EXPECT_FALSE(panel->isShowPoints());
    EXPECT_EQ(panel->getAnimationSpeed(), 1);
    EXPECT_FALSE(panel->isRotate90());
    EXPECT_TRUE(panel->getBlack());
    // A closed square alone takes five points, counting the return to its start.
    EXPECT_GT(panel->getPoints().size(), 4u);
    EXPECT_GT(panel->getNumSegments(), 1);
    EXPECT_GT(panel->getImageLength(), 50.0);
    EXPECT_GT(panel->getMediaWidth(), 0.0);

    // Auto-zoom off: only the first run zoomed; with it on, every run does.
    panel->getCanvas()->setZoom(0.25);
    d.runPreviewJob();
    EXPECT_EQ(panel->getCanvas()->getZoom(), 0.25);
    bar->ToggleTool(dlg_preview::ID_AUTOZOOM, true);
    d.runPreviewJob();
    EXPECT_NE(panel->getCanvas()->getZoom(), 0.25);
}

// The blade offset display decides whether the preview is computed with
// the offset.
TEST_F(CutDialogJobs, ShowOffsetIsTheOffsetArgument)
{
    // The offset must not be 0, or both runs would give the same points.
    startDoc("<KnifeCompValue>0.5</KnifeCompValue>");
    doc->getImagePaths().push_back(activeSquare(10, 10, 60, 60));
    dlg_cut& d = makeDialog();
    d.getPreviewJob()->useMatrix(false);
    gridAlongX({300});
    auto* panel = new dlg_preview(&d, &d, wxDefaultPosition, wxDefaultSize, 0, doc);
    d.setPreviewPanel(panel);
    d.runPreviewJob();
    // A copy, because the second run refills the panel and a reference could end up comparing the
    // new points with themselves.
    const std::vector<previewPoint> without = panel->getPoints();
    dynamic_cast<wxCheckBox*>(panel->FindWindow(dlg_preview::ID_SHOW_OFFSET))->SetValue(true);
    d.runPreviewJob();
    const std::vector<previewPoint>& with = panel->getPoints();
    // Without this an empty first run would pass, since the sizes alone would differ.
    ASSERT_GT(without.size(), 4u);
    // A different number of points already counts as a difference. The loop runs only for equal
    // sizes, which keeps the index valid in both lists, and stops at the first point that moved.
    bool differs = with.size() != without.size();
    for (std::size_t i = 0; !differs && i < with.size(); ++i)
        differs = with[i].point.x != without[i].point.x || with[i].point.y != without[i].point.y;
    EXPECT_TRUE(differs);
}

} // namespace
} // namespace trv::test
