// The inner-objects-first feed dialog: the feed length in the display unit,
// handed over in millimetres.

#include "dlg/dlg_cutinnerfirst.h"
#include "tests/dlg/dialog_fixture.h"
#include "widgets/spin_ctrl_double.h"

namespace trv::test {
namespace {

using dialogs::dlg_cutinnerfirst;

class InnerFirstDialog : public DialogTest {};

TEST_F(InnerFirstDialog, ShowsTheLengthInTheDisplayUnitAndReadsItBackInMillimetres)
{
    // Here mm is the length handed to the dialog, while shown and increment are what the field
    // must give in the display unit.
    struct Row {
        int unit;
        double mm;
        const char* shown;
        double increment;
    };
    // Units 2, 0 and 1 are inches, millimetres and centimetres. A step is 1 mm in each: 1 / 25.4
    // inch, 1.0 mm or 0.1 cm.
    for (const Row& row : {Row{2, 25.4, "1.0000 \"", 1 / 25.4}, Row{0, 30, "30.00 mm", 1.0},
                           Row{1, 0, "0.000 cm", 0.1}}) {
        SCOPED_TRACE(row.unit);
        cTrelvic& doc = startDocument({}, row.unit);
        dlg_cutinnerfirst dialog(nullptr, wxID_ANY, doc._TR(30), wxDefaultPosition, wxDefaultSize,
                                 wxCAPTION | wxCLOSE_BOX, &doc);
        auto* field = dynamic_cast<tvSpinCtrlDouble*>(dialog.FindWindow(dlg_cutinnerfirst::ID_FEED_LENGTH));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getText(), row.unit == 2 ? "0.0000 \"" : row.unit == 1 ? "0.000 cm" : "0.00 mm")
            << "the field starts at 0 in the display unit";
        dialog.setFeedLength(row.mm);
        EXPECT_EQ(field->getText(), row.shown);
        // Compared with a tolerance, since converting to inches and back need not be exact in
        // floating point.
        EXPECT_NEAR(dialog.getFeedLength(), row.mm, 1e-9);
        EXPECT_DOUBLE_EQ(field->getIncrement(), row.increment);
        // The upper limit is 10000 mm in the display unit, so 1000 for centimetres and about 393.7
        // for inches.
        EXPECT_DOUBLE_EQ(field->getMax(), 10000 / (row.unit == 2 ? 25.4 : row.unit == 1 ? 10.0 : 1.0));
    }
}

TEST_F(InnerFirstDialog, OkAndCancelAreTheToolkitsButtons)
{
    cTrelvic& doc = startDocument();
    for (const int button : {wxID_OK, wxID_CANCEL}) {
        // The hook must be registered before ShowModal() blocks. If the click did not end the
        // dialog, the hook would end it with -1 and the comparison below would fail.
        ModalAnswer hook([&](wxDialog& d) { click(d, button); });
        dlg_cutinnerfirst dialog(nullptr, wxID_ANY, doc._TR(30), wxDefaultPosition, wxDefaultSize,
                                 wxCAPTION | wxCLOSE_BOX, &doc);
        EXPECT_EQ(dialog.ShowModal(), button);
    }
}

} // namespace
} // namespace trv::test
