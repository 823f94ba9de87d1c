// The scale-by-measurement dialog on a measured 40 x 20 mm feature of a
// 100 x 50 mm design in a 400 mm wide frame: how the fields follow each
// other as the user types, and what OK and cancel do to the design.

#include "dlg/dlg_metric.h"
#include "tests/dlg/dialog_fixture.h"

#include <string>

namespace trv::test {
namespace {

using dialogs::dlg_metric;

class MetricDialog : public DialogTest {
protected:
    cTrelvic& measuredDocument(int unit = 0, bool selectionDone = true)
    {
        cTrelvic& doc = startDocument({}, unit);
        addRectangle(doc, 0, 0, 100, 50);
        finishDesign(doc);
        doc.setFrameRange(tvRange(tvPoint(0, 0), tvPoint(400, 300)));
        doc.setSelectionSize(tvPoint(40, 20));
        doc.setToolModeA(selectionDone ? dlg_metric::kSelectionDone : 0);
        return doc;
    }

    // Opens the dialog as the measure-scale command does and answers it.
    static int run(cTrelvic& doc, const std::function<void(wxDialog&)>& answer)
    {
        ModalAnswer hook(answer);
        dlg_metric dialog(nullptr, wxID_ANY, doc._TR(253), wxDefaultPosition, wxDefaultSize,
                          wxCAPTION | wxCLOSE_BOX, &doc);
        return dialog.ShowModal();
    }
};

TEST_F(MetricDialog, OpensWithTheMeasuredSizeAndTheFramePercentage)
{
    cTrelvic& doc = measuredDocument();
    run(doc, [](wxDialog& d) {
        EXPECT_EQ(shown(d, dlg_metric::ID_MEASURED_WIDTH), "40.00 mm");
        EXPECT_EQ(shown(d, dlg_metric::ID_NEW_WIDTH), "40.00 mm");
        EXPECT_EQ(shown(d, dlg_metric::ID_MEASURED_HEIGHT), "20.00 mm");
        EXPECT_EQ(shown(d, dlg_metric::ID_NEW_HEIGHT), "20.00 mm");
        EXPECT_EQ(shown(d, dlg_metric::ID_PERCENT), "100.00 %");
        EXPECT_EQ(shown(d, dlg_metric::ID_FRAME_PERCENT), "25.00 %") << "100 x image width / frame width";
        click(d, wxID_CANCEL);
    });
}

// One row of the net effect of typing into one field.
struct TypingRow {
    const char* name;
    bool selectionDone; // tool mode A bit 0x800
    int field;
    const char* typed;
    const char* newWidth;
    const char* newHeight;
    const char* percent;
    const char* framePercent;
};

const TypingRow kTyping[] = {
    // The new width: the percentages follow, the height only with the link.
    {"WidthLinked", true, dlg_metric::ID_NEW_WIDTH, "80", "80", "40.00 mm", "200.00 %", "50.00 %"},
    {"WidthUnlinked", false, dlg_metric::ID_NEW_WIDTH, "80", "80", "20.00 mm", "200.00 %", "50.00 %"},
    {"WidthWithComma", false, dlg_metric::ID_NEW_WIDTH, "80,4", "80,4", "20.00 mm", "201.00 %", "50.25 %"},
    {"WidthWithUnit", false, dlg_metric::ID_NEW_WIDTH, "80.4 mm", "80.4 mm", "20.00 mm", "201.00 %", "50.25 %"},
    {"WidthZero", true, dlg_metric::ID_NEW_WIDTH, "0", "0", "0.00 mm", "0.00 %", "25.00 %"},
    {"WidthEmpty", false, dlg_metric::ID_NEW_WIDTH, "", "", "20.00 mm", "0.00 %", "25.00 %"},
    // The new height: the width follows only with the link, the percentages from the width.
    {"HeightLinked", true, dlg_metric::ID_NEW_HEIGHT, "40", "80.00 mm", "40", "200.00 %", "50.00 %"},
    {"HeightUnlinked", false, dlg_metric::ID_NEW_HEIGHT, "40", "40.00 mm", "40", "100.00 %", "25.00 %"},
    // The percentage of the measured width: never rewritten while typed.
    {"Percent", true, dlg_metric::ID_PERCENT, "50", "20.00 mm", "10.00 mm", "50", "12.50 %"},
    {"PercentSign", true, dlg_metric::ID_PERCENT, "50 %", "20.00 mm", "10.00 mm", "50 %", "12.50 %"},
    {"PercentComma", false, dlg_metric::ID_PERCENT, "30,4", "12.16 mm", "20.00 mm", "30,4", "7.60 %"},
    // The frame percentage: the percentage is F x (frame width / image width).
    {"FramePercent", true, dlg_metric::ID_FRAME_PERCENT, "50", "80.00 mm", "40.00 mm", "200.00 %", "50"},
    {"FramePercentUnlinked", false, dlg_metric::ID_FRAME_PERCENT, "12.5%", "20.00 mm", "20.00 mm", "50.00 %",
     "12.5%"},
};

class MetricTyping : public MetricDialog, public ::testing::WithParamInterface<TypingRow> {};

TEST_P(MetricTyping, FieldsFollowTheTypedOne)
{
    const TypingRow& row = GetParam();
    cTrelvic& doc = measuredDocument(0, row.selectionDone);
    run(doc, [&](wxDialog& d) {
        type(d, row.field, row.typed);
        EXPECT_EQ(shown(d, dlg_metric::ID_NEW_WIDTH), row.newWidth);
        EXPECT_EQ(shown(d, dlg_metric::ID_NEW_HEIGHT), row.newHeight);
        EXPECT_EQ(shown(d, dlg_metric::ID_PERCENT), row.percent);
        EXPECT_EQ(shown(d, dlg_metric::ID_FRAME_PERCENT), row.framePercent);
        EXPECT_EQ(shown(d, dlg_metric::ID_MEASURED_WIDTH), "40.00 mm");
        click(d, wxID_CANCEL);
    });
}

INSTANTIATE_TEST_SUITE_P(Typing, MetricTyping, ::testing::ValuesIn(kTyping),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MetricDialog, OkScalesByNewSizeOverTheStoredSelection)
{
    cTrelvic& doc = measuredDocument(0, false);
    // The stored selection is finer than the shown 40.00 x 20.00: the
    // factors are taken against the stored size.
    doc.setSelectionSize(tvPoint(40.004, 20));
    const int result = run(doc, [](wxDialog& d) {
        // The height first: typing it rewrites the width through the
        // percentage, typing the width leaves the width as typed.
        type(d, dlg_metric::ID_NEW_HEIGHT, "20");
        type(d, dlg_metric::ID_NEW_WIDTH, "80.008");
        click(d, wxID_OK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_NEAR(doc.getImageScale().x, 2.0, 1e-9);
    EXPECT_NEAR(doc.getImageScale().y, 1.0, 1e-9);
    EXPECT_NEAR(doc.getImageSize().x, 200.0, 1e-6);
    EXPECT_NEAR(doc.getImageSize().y, 50.0, 1e-6);
}

// A design as imported (its range 0.01 mm wider than the outline on each
// side) is scaled by the measured factor exactly: the outline doubles.
TEST_F(MetricDialog, OkScalesTheOutlineByTheFactor)
{
    cTrelvic& doc = startDocument();
    addRectangle(doc, 0, 0, 100, 50).getStatus() &= ~static_cast<std::uint64_t>(PathTightRange);
    finishDesign(doc);
    doc.setSelectionSize(tvPoint(40, 20));
    doc.setToolModeA(dlg_metric::kSelectionDone);
    EXPECT_EQ(run(doc, [](wxDialog& d) {
                  type(d, dlg_metric::ID_NEW_WIDTH, "80");
                  click(d, wxID_OK);
              }),
              1);
    EXPECT_NEAR(doc.getUnscaledImageSize(true).x, 200, 1e-9);
    EXPECT_NEAR(doc.getUnscaledImageSize(true).y, 100, 1e-9);
}

TEST_F(MetricDialog, CancelLeavesTheScale)
{
    cTrelvic& doc = measuredDocument();
    const int result = run(doc, [](wxDialog& d) {
        type(d, dlg_metric::ID_NEW_WIDTH, "80");
        click(d, wxID_CANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(doc.getImageScale(), tvPoint(1, 1));
}

// Regression: OK with a new size of 0 scaled the design by 0 on that axis
// (or, refused by the document, ended as if it had scaled).
TEST_F(MetricDialog, OkWithASizeThatReadsZeroStaysOpenOnThatField)
{
    for (const int field : {dlg_metric::ID_NEW_WIDTH, dlg_metric::ID_NEW_HEIGHT}) {
        SCOPED_TRACE(field);
        cTrelvic& doc = measuredDocument(0, false);
        bool stayed = false;
        const int result = run(doc, [&](wxDialog& d) {
            type(d, field, "");
            click(d, wxID_OK);
            stayed = d.IsModal();
            click(d, wxID_CANCEL);
        });
        EXPECT_TRUE(stayed);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(doc.getImageScale(), tvPoint(1, 1));
    }
}

// Regression: a measured width that shows as 0 made the percentages
// "inf %" and "nan %".
TEST_F(MetricDialog, DerivedFieldsNeverShowANumberThatIsNotFinite)
{
    cTrelvic& doc = measuredDocument();
    doc.setSelectionSize(tvPoint(0.001, 0.001)); // shows as 0.00 mm
    run(doc, [](wxDialog& d) {
        type(d, dlg_metric::ID_NEW_WIDTH, "80");
        type(d, dlg_metric::ID_NEW_HEIGHT, "30");
        type(d, dlg_metric::ID_FRAME_PERCENT, "30");
        for (const int id : {dlg_metric::ID_NEW_WIDTH, dlg_metric::ID_NEW_HEIGHT, dlg_metric::ID_PERCENT,
                             dlg_metric::ID_FRAME_PERCENT}) {
            const wxString text = shown(d, id).Lower();
            EXPECT_FALSE(text.Contains("inf") || text.Contains("nan")) << id << ": " << text;
        }
        click(d, wxID_CANCEL);
    });
}

struct UnitRow {
    const char* name;
    int unit;
    const char* measuredWidth;
};

const UnitRow kUnits[] = {
    {"Centimetres", 1, "4.000 cm"},
    {"Inches", 2, "1.5748 \""},
};

class MetricUnits : public MetricDialog, public ::testing::WithParamInterface<UnitRow> {};

TEST_P(MetricUnits, ShowTheUnitsDecimals)
{
    const UnitRow& row = GetParam();
    cTrelvic& doc = measuredDocument(row.unit);
    run(doc, [&](wxDialog& d) {
        EXPECT_EQ(shown(d, dlg_metric::ID_MEASURED_WIDTH), row.measuredWidth);
        EXPECT_EQ(shown(d, dlg_metric::ID_NEW_WIDTH), row.measuredWidth);
        click(d, wxID_CANCEL);
    });
}

INSTANTIATE_TEST_SUITE_P(Units, MetricUnits, ::testing::ValuesIn(kUnits),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test
