// The job-information dialog as the user meets it: the date filled in for
// an empty job, how each way of ending the dialog answers, and what it
// stores.

#include "dlg/dlg_jobinfo.h"
#include "tests/dlg/dialog_fixture.h"

#include <wx/datetime.h>

#include <string>

namespace trv::test {
namespace {

class JobInfoDialog : public DialogTest {
protected:
    // Opens the dialog as the job-information command does and answers it.
    int run(cTrelvic& doc, const std::function<void(wxDialog&)>& answer)
    {
        ModalAnswer hook(answer);
        dialogs::dlg_jobinfo dialog(nullptr, wxID_ANY, doc._TR(277), wxDefaultPosition, wxDefaultSize,
                                    wxCAPTION | wxCLOSE_BOX, &doc);
        return dialog.ShowModal();
    }
};

struct EndRow {
    const char* name;
    std::function<void(wxDialog&)> end;
    int result;
    bool saved;
};

const EndRow kEnds[] = {
    {"Ok", [](wxDialog& d) { DialogTest::click(d, wxID_OK); }, 0, true},
    {"PrinterButton", [](wxDialog& d) { DialogTest::click(d, dialogs::dlg_jobinfo::ID_PRINT); }, wxID_OK, true},
    {"Cancel", [](wxDialog& d) { DialogTest::click(d, wxID_CANCEL); }, 0, false},
    {"Escape",
     [](wxDialog& d) {
         wxKeyEvent escape(wxEVT_CHAR_HOOK);
         escape.m_keyCode = WXK_ESCAPE;
         escape.SetEventObject(&d);
         d.ProcessWindowEvent(escape);
     },
     0, false},
    {"CloseBox", [](wxDialog& d) { d.Close(); }, 0, false},
};

class JobInfoEnds : public JobInfoDialog, public ::testing::WithParamInterface<EndRow> {};

TEST_P(JobInfoEnds, AnswerAndStoredTexts)
{
    const EndRow& row = GetParam();
    cTrelvic& doc = startDocument();
    doc.getJobInfo().misc = "rush job";
    wxString shownDate;
    const wxString before = wxDateTime::Now().Format();
    const int result = run(doc, [&](wxDialog& d) {
        shownDate = shown(d, 2901);
        EXPECT_EQ(shown(d, 2907), "rush job");
        type(d, 2902, "Corner Bakery");
        row.end(d);
    });
    const wxString after = wxDateTime::Now().Format();
    EXPECT_EQ(result, row.result);
    EXPECT_TRUE(shownDate == before || shownDate == after)
        << "an empty date shows the current date and time: " << shownDate << " at " << before;
    const cTrelvic::JobInfo& info = doc.getJobInfo();
    EXPECT_EQ(info.customerName, row.saved ? "Corner Bakery" : "");
    // Mended: OK wrote the moment the dialog opened into the job as its
    // date; the date filled in for an empty one is only shown.
    EXPECT_EQ(info.date, wxString()) << "the date filled in is not the job's";
    EXPECT_EQ(info.misc, "rush job");
}

// A date the user typed over the one filled in is the job's.
TEST_F(JobInfoDialog, ADateTypedOverTheFilledInOneIsStored)
{
    cTrelvic& doc = startDocument();
    run(doc, [&](wxDialog& d) {
        type(d, 2901, "12.03.2027");
        click(d, wxID_OK);
    });
    EXPECT_EQ(doc.getJobInfo().date, "12.03.2027");
}

INSTANTIATE_TEST_SUITE_P(Ends, JobInfoEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobInfoDialog, ASetDateIsShownAsItIsAndAClearedOneComesBackNextTime)
{
    cTrelvic& doc = startDocument();
    doc.getJobInfo().date = "Friday noon";
    run(doc, [&](wxDialog& d) {
        EXPECT_EQ(shown(d, 2901), "Friday noon");
        type(d, 2901, "");
        click(d, wxID_OK);
    });
    EXPECT_EQ(doc.getJobInfo().date, "") << "a cleared date is stored empty";
    wxString next;
    run(doc, [&](wxDialog& d) {
        next = shown(d, 2901);
        click(d, wxID_CANCEL);
    });
    EXPECT_FALSE(next.empty()) << "the next opening shows the current date again";
}

TEST_F(JobInfoDialog, EnterActsAsOk)
{
    cTrelvic& doc = startDocument();
    run(doc, [&](wxDialog& d) {
        // Enter in a single-line field activates the dialog's default button.
        auto* ok = dynamic_cast<wxButton*>(d.FindWindow(wxID_OK));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(d.GetDefaultItem(), ok);
        click(d, wxID_OK);
    });
}

} // namespace
} // namespace trv::test
