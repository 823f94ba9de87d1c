// The sign-size dialog on a 200 x 100 mm design in a 300 x 50 mm frame: the
// keep-proportions link, the frame size, the row of the active colours, and
// what OK and cancel leave in the document.

#include "dlg/dlg_signsize.h"
#include "tests/dlg/dialog_fixture.h"

#include <cmath>
#include <string>

namespace trv::test {
namespace {

using dialogs::dlg_signsize;

// Runs the sign-size dialog modally against a document and checks the text in its fields, the
// controls it shows and what the document holds afterwards. A test builds a document, in most
// cases through signDocument, and hands run a lambda that types, clicks and reads while the dialog
// is open. The lambda has to finish with OK or cancel, because ShowModal returns to the test only
// once the dialog is ended. Dialog and test share that one document, so the scale and the stored
// choice are read from it after run returns.
class SignSizeDialog : public DialogTest {
protected:
    // The design is 2:1 and the frame 6:1, so a size or ratio taken from the wrong one shows in
    // the numbers.
    cTrelvic& signDocument(bool keepProportions)
    {
        cTrelvic& doc = startDocument();
        addRectangle(doc, 0, 0, 200, 100);
        finishDesign(doc);
        doc.setFrameRange(tvRange(tvPoint(0, 0), tvPoint(300, 50)));
        doc.setResizeProportionally(keepProportions);
        return doc;
    }

    // Opens the dialog as the sign-size command does and answers it.
    static int run(cTrelvic& doc, const std::function<void(wxDialog&)>& answer)
    {
        // The hook must exist before ShowModal and outlive it, since the answer is given inside
        // that call. The tests expect 1 after OK and 0 after cancel.
        ModalAnswer hook(answer);
        dlg_signsize dialog(nullptr, wxID_ANY, doc._TR(252), wxDefaultPosition, wxDefaultSize,
                            wxCAPTION | wxCLOSE_BOX, &doc);
        return dialog.ShowModal();
    }

    // A control that is missing counts as hidden, the same as one that exists but is not shown.
    static bool visible(wxDialog& d, int id)
    {
        wxWindow* w = d.FindWindow(id);
        return w && w->IsShown();
    }
};

TEST_F(SignSizeDialog, OpensWithTheDesignSizeAndTheDocumentsChoice)
{
    for (const bool keep : {true, false}) {
        cTrelvic& doc = signDocument(keep);
        run(doc, [&](wxDialog& d) {
            EXPECT_EQ(shown(d, dlg_signsize::ID_WIDTH), "200.00 mm");
            EXPECT_EQ(shown(d, dlg_signsize::ID_HEIGHT), "100.00 mm");
            auto* box = dynamic_cast<wxCheckBox*>(d.FindWindow(dlg_signsize::ID_KEEP_PROPORTIONS));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetValue(), keep);
            EXPECT_TRUE(visible(d, dlg_signsize::ID_WIDTH));
            EXPECT_FALSE(visible(d, dlg_signsize::ID_COLOURS_WIDTH));
            click(d, wxID_CANCEL);
        });
    }
}

// One edit and the text both fields must show after it. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits or underscores.
struct LinkRow {
    const char* name;
    bool keep;
    int field;
    const char* typed;
    const char* width;
    const char* height;
};

// The edited field keeps the text exactly as typed, without a unit added, while the partner is
// rewritten with two decimals and the unit. With the link 250,5 mm gives 250.5 / 2 = 125.25 mm, so
// a decimal comma and a typed unit are both understood. Without it the partner stays at the
// design's 200 or 100.
const LinkRow kLinks[] = {
    {"WidthKeeps", true, dlg_signsize::ID_WIDTH, "300", "300", "150.00 mm"},
    {"HeightKeeps", true, dlg_signsize::ID_HEIGHT, "50", "100.00 mm", "50"},
    {"CommaAndUnit", true, dlg_signsize::ID_WIDTH, "250,5 mm", "250,5 mm", "125.25 mm"},
    {"WidthFree", false, dlg_signsize::ID_WIDTH, "300", "300", "100.00 mm"},
    {"HeightFree", false, dlg_signsize::ID_HEIGHT, "50", "200.00 mm", "50"},
};

// WithParamInterface is mixed in instead of TestWithParam, which would bring in a second
// ::testing::Test base beside the one from DialogTest.
class SignSizeLink : public SignSizeDialog, public ::testing::WithParamInterface<LinkRow> {};

TEST_P(SignSizeLink, PartnerFollowsOnlyWithKeepProportions)
{
    const LinkRow& row = GetParam();
    cTrelvic& doc = signDocument(row.keep);
    run(doc, [&](wxDialog& d) {
        type(d, row.field, row.typed);
        EXPECT_EQ(shown(d, dlg_signsize::ID_WIDTH), row.width);
        EXPECT_EQ(shown(d, dlg_signsize::ID_HEIGHT), row.height);
        click(d, wxID_CANCEL);
    });
}

INSTANTIATE_TEST_SUITE_P(Link, SignSizeLink, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignSizeDialog, TickingTheBoxShowsTheExactFrameSizeAndLaterEditsFollowTheDesign)
{
    cTrelvic& doc = signDocument(false);
    run(doc, [&](wxDialog& d) {
        tick(d, dlg_signsize::ID_KEEP_PROPORTIONS, true);
        EXPECT_EQ(shown(d, dlg_signsize::ID_WIDTH), "300.00 mm");
        EXPECT_EQ(shown(d, dlg_signsize::ID_HEIGHT), "50.00 mm");
        // 120 / 2 = 60 by the design's ratio; the frame's 6:1 would give 20.
        type(d, dlg_signsize::ID_WIDTH, "120");
        EXPECT_EQ(shown(d, dlg_signsize::ID_HEIGHT), "60.00 mm") << "the design's 2:1, not the frame's";
        click(d, wxID_CANCEL);
    });
}

TEST_F(SignSizeDialog, FrameSizeButton)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        cTrelvic& doc = signDocument(keep);
        run(doc, [&](wxDialog& d) {
            // With the link, writing the width 300 first pulls the height to 150, then writing the
            // height 50 pulls the width to 50 * 2 = 100. Without it both frame values stand.
            click(d, dlg_signsize::ID_FRAME_SIZE);
            // With the link the height is written last and wins.
            EXPECT_EQ(shown(d, dlg_signsize::ID_WIDTH), keep ? "100.00 mm" : "300.00 mm");
            EXPECT_EQ(shown(d, dlg_signsize::ID_HEIGHT), "50.00 mm");
            click(d, wxID_CANCEL);
        });
    }
}

TEST_F(SignSizeDialog, WithNotAllColoursOnlyTheirRowShowsAndOkTakesIt)
{
    cTrelvic& doc = startDocument();
    addRectangle(doc, 0, 0, 200, 100, CMYK_color(255, 0, 0, 0, true, false));
    addRectangle(doc, 0, 0, 50, 40, CMYK_color(0, 0, 255, 0, true, false));
    finishDesign(doc);
    doc.getColorList().front().setActive(false);
    doc.applyLayerRotation(false);
    // The colours' row depends on this state, so the test stops here if switching one colour off
    // did not bring it about.
    ASSERT_TRUE(doc.isPartialColors());
    // Read before the dialog runs, because OK changes the scale and this size follows it.
    const tvPoint active = doc.getUnscaledImageSize(true);
    const int result = run(doc, [&](wxDialog& d) {
        for (const int id : {dlg_signsize::ID_COLOURS_LABEL, dlg_signsize::ID_COLOURS_WIDTH,
                             dlg_signsize::ID_COLOURS_HEIGHT})
            EXPECT_TRUE(visible(d, id)) << id;
        for (const int id : {dlg_signsize::ID_DESIGN_LABEL, dlg_signsize::ID_WIDTH, dlg_signsize::ID_HEIGHT,
                             dlg_signsize::ID_FRAME_SIZE, dlg_signsize::ID_KEEP_PROPORTIONS})
            EXPECT_FALSE(visible(d, id)) << id;
        EXPECT_EQ(shown(d, dlg_signsize::ID_COLOURS_WIDTH), wxString::Format("%.2f mm", active.x));
        // The factors 2 and 3 differ, so swapped axes or one scale used for both would be noticed.
        type(d, dlg_signsize::ID_COLOURS_WIDTH, wxString::Format("%.2f", active.x * 2));
        type(d, dlg_signsize::ID_COLOURS_HEIGHT, wxString::Format("%.2f", active.y * 3));
        click(d, wxID_OK);
    });
    EXPECT_EQ(result, 1);
    const tvPoint u = doc.getUnscaledImageSize(false);
    // The scale is the typed size over the size that getUnscaledImageSize(false) gives. The field
    // received only two decimals, so the expected value is rounded the same way: round(active.x *
    // 200) / 100 is active.x * 2 to the nearest 0.01.
    EXPECT_NEAR(doc.getImageScale().x, std::round(active.x * 200) / 100 / u.x, 1e-9);
    EXPECT_NEAR(doc.getImageScale().y, std::round(active.y * 300) / 100 / u.y, 1e-9);
}

TEST_F(SignSizeDialog, OkStoresTheChoiceEvenWithTheSizeUnchangedAndCancelKeepsBoth)
{
    cTrelvic& doc = signDocument(false);
    // The box ends up ticked, unlike the document's choice, so cancel has something to discard.
    EXPECT_EQ(run(doc, [](wxDialog& d) {
                  tick(d, dlg_signsize::ID_KEEP_PROPORTIONS, true);
                  tick(d, dlg_signsize::ID_KEEP_PROPORTIONS, false);
                  tick(d, dlg_signsize::ID_KEEP_PROPORTIONS, true);
                  type(d, dlg_signsize::ID_HEIGHT, "100");
                  click(d, wxID_CANCEL);
              }),
              0);
    EXPECT_FALSE(doc.isResizeProportionally());
    EXPECT_EQ(doc.getImageScale(), tvPoint(1, 1));

    EXPECT_EQ(run(doc, [](wxDialog& d) {
                  tick(d, dlg_signsize::ID_KEEP_PROPORTIONS, true);
                  // Ticking has put the frame's 300 x 50 into the fields. Typing 200 brings the
                  // height back to 100 through the link, so the size is the design's again and the
                  // choice is the only change.
                  type(d, dlg_signsize::ID_WIDTH, "200");
                  click(d, wxID_OK);
              }),
              1);
    EXPECT_TRUE(doc.isResizeProportionally());
    EXPECT_NEAR(doc.getImageScale().x, 1.0, 1e-9);
    EXPECT_NEAR(doc.getImageScale().y, 1.0, 1e-9);
}

// A design as imported, its range 0.01 mm wider than its outline on each
// side: the dialog shows the outline's size and OK makes it the size typed.
// 1000 mm typed for a 20 mm rectangle used to give 999.0 mm.
TEST_F(SignSizeDialog, TheSizeTypedIsTheSizeOfTheOutline)
{
    cTrelvic& doc = startDocument();
    // The cast comes before the complement, so the mask is 64 bits wide and clears nothing but
    // this flag.
    addRectangle(doc, 0, 0, 20, 10).getStatus() &= ~static_cast<std::uint64_t>(PathTightRange);
    finishDesign(doc);
    doc.setResizeProportionally(true);
    EXPECT_EQ(run(doc, [](wxDialog& d) {
                  EXPECT_EQ(shown(d, dlg_signsize::ID_WIDTH), "20.00 mm");
                  type(d, dlg_signsize::ID_WIDTH, "1000");
                  EXPECT_EQ(shown(d, dlg_signsize::ID_HEIGHT), "500.00 mm");
                  click(d, wxID_OK);
              }),
              1);
    // The range is 20 + 2 * 0.01 = 20.02 mm wide. A scale of 1000 / 20.02 would leave the outline
    // at about 999.0 mm, far outside this tolerance.
    EXPECT_NEAR(doc.getUnscaledImageSize(true).x, 1000, 1e-9);
    EXPECT_NEAR(doc.getUnscaledImageSize(true).y, 500, 1e-9);
}

// Regression: OK with an empty field scaled the design by 0 on that axis,
// and a width of 10^20 mm stayed open without a word.
TEST_F(SignSizeDialog, OkWithASizeNoCutCanTakeIsToldAndStaysOpen)
{
    // Text that is no number is reported with the text itself, a number out of range with the
    // limit of 1e7 mm. The last row exceeds that limit by just 0.01 mm and uses a decimal comma.
    const struct {
        int field;
        const char* typed;
        bool number = true; // else told as no number
    } cases[] = {{dlg_signsize::ID_HEIGHT, "abc", false},
                 {dlg_signsize::ID_WIDTH, "0"},
                 {dlg_signsize::ID_WIDTH, "100000000000000000000"},
                 {dlg_signsize::ID_HEIGHT, "10000000,01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        cTrelvic& doc = signDocument(false);
        doc.getTranslations().resize(1300); // the texts lie beyond the fixture's
        doc.getTranslations()[783] = "E783 %s";
        doc.getTranslations()[1220] = "E1220 %s";
        // The list would otherwise carry over from the round before, and exactly one message is
        // expected in each.
        messages.clear();
        bool stayed = false;
        run(doc, [&](wxDialog& d) {
            type(d, c.field, c.typed);
            click(d, wxID_OK);
            // Noted while the dialog still exists; the cancel below then ends it so that run can
            // return.
            stayed = d.IsModal();
            EXPECT_EQ(wxWindow::FindFocus(), d.FindWindow(c.field)) << "on the refused field";
            click(d, wxID_CANCEL);
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(doc.getImageScale(), tvPoint(1, 1));
        ASSERT_EQ(messages.size(), 1u);
        // The limit is expected in the document's own unit and decimals, for example E783
        // 10000000.00 mm with millimetres and two decimals.
        EXPECT_EQ(messages[0], c.number ? wxString::Format("E783 %.*f %s", doc.getDecimals(), doc.convertToUnit(1e7),
                                                           doc.getUnitString())
                                        : wxString::Format("E1220 %s", c.typed));
    }
}

// Regression: a design without height made the link show "inf mm".
TEST_F(SignSizeDialog, FlatDesignHasNoLink)
{
    cTrelvic& doc = startDocument();
    // With a height of 0 the ratio of width to height would be 200 / 0, so the height has to stay
    // at 0.00 mm whatever width is typed.
    addRectangle(doc, 0, 0, 200, 0);
    finishDesign(doc);
    doc.setResizeProportionally(true);
    run(doc, [&](wxDialog& d) {
        type(d, dlg_signsize::ID_WIDTH, "300");
        EXPECT_EQ(shown(d, dlg_signsize::ID_HEIGHT), "0.00 mm");
        click(d, wxID_CANCEL);
    });
}

} // namespace
} // namespace trv::test
