// The progress report: start, updates within and past the maximum, the
// user's abort seen by the caller, end twice, a restart, and the windows it
// blocks while it is shown.

#include "tests/support/test_env.h"
#include "tests/widgets/control_kinds.h"
#include "widgets/progress.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/progdlg.h>

namespace trv::test {
namespace {

wxGauge* gaugeOf(wxWindow* dialog)
{
    for (wxWindow* child : dialog->GetChildren())
        if (auto* g = dynamic_cast<wxGauge*>(child))
            return g;
    return nullptr;
}

int progressDialogs()
{
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<wxProgressDialog*>(w) && !w->IsBeingDeleted())
            ++n;
    return n;
}

void pressAbort(wxWindow* dialog)
{
    wxWindow* button = wxWindow::FindWindowById(wxID_CANCEL, dialog);
    ASSERT_NE(button, nullptr) << "no abort button";
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// How engine code drives a report: through the interface, stopping when asked.
int runSteps(ProgressSink& sink, int steps, int abortAt = -1, wxWindow** shownDialog = nullptr)
{
    sink.startWithAbort(wxS("Cutting"), wxS("Sending the job"), steps);
    int done = 0;
    for (; done < steps; ++done) {
        if (done == abortAt && shownDialog)
            pressAbort(*shownDialog);
        if (sink.updateAndCheckAbort(done))
            break;
    }
    sink.end();
    return done;
}

class Progress : public ::testing::Test {
protected:
    void TearDown() override { closeAllWindows(); }
    ControlFrame frame;
};

TEST_F(Progress, StartShowsTheDialogAndUpdatesMoveTheGauge)
{
    cProgress progress(frame.frame);
    ASSERT_TRUE(progress.start(wxS("Import"), wxS("Reading the file"), 10));
    wxProgressDialog* dialog = progress.getDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Import");
    EXPECT_EQ(wxWindow::FindWindowById(wxID_CANCEL, dialog), nullptr) << "no abort button without abort";
    wxGauge* gauge = gaugeOf(dialog);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetRange(), 10);
    progress.update(4);
    EXPECT_EQ(gauge->GetValue(), 4);
    EXPECT_TRUE(progress.end());
    EXPECT_EQ(progress.getDialog(), nullptr);
}

TEST_F(Progress, ValuesOutsideTheRangeChangeNothing)
{
    cProgress progress(frame.frame);
    progress.start(wxS("Import"), wxString(), 10);
    wxGauge* gauge = gaugeOf(progress.getDialog());
    progress.update(6);
    progress.update(11);
    progress.update(-1);
    EXPECT_EQ(gauge->GetValue(), 6);
    EXPECT_FALSE(progress.updateAndCheckAbort(1000));
    EXPECT_EQ(gauge->GetValue(), 6);
    progress.update(10);
    EXPECT_EQ(gauge->GetValue(), 10) << "the maximum shows the gauge full";
    progress.end();
}

TEST_F(Progress, TheUsersAbortReachesTheCaller)
{
    cProgress progress(frame.frame);
    wxWindow* dialog = nullptr;
    progress.startWithAbort(wxS("Cutting"), wxString(), 100);
    dialog = progress.getDialog();
    EXPECT_FALSE(progress.updateAndCheckAbort(1));
    pressAbort(dialog);
    EXPECT_TRUE(progress.updateAndCheckAbort(2));
    EXPECT_TRUE(progress.updateAndCheckAbort(3)) << "stays aborted until the end";
    progress.end();
}

TEST_F(Progress, EngineCodeStopsWhenTheUserAborts)
{
    struct Spy : ProgressSink {
        cProgress real;
        wxWindow* dialog = nullptr;
        explicit Spy(wxWindow* parent) : real(parent) {}
        bool start(const wxString& t, const wxString& m, int n) override { return real.start(t, m, n); }
        void startWithAbort(const wxString& t, const wxString& m, int n) override
        {
            real.startWithAbort(t, m, n);
            dialog = real.getDialog();
        }
        void update(int v) override { real.update(v); }
        bool updateAndCheckAbort(int v) override { return real.updateAndCheckAbort(v); }
        bool end() override { return real.end(); }
    } spy(frame.frame);
    EXPECT_EQ(runSteps(spy, 50, 20, &spy.dialog), 20);
    EXPECT_EQ(runSteps(spy, 50), 50) << "a new report starts without the old abort";
}

TEST_F(Progress, EndTwiceAndRestart)
{
    cProgress progress(frame.frame);
    EXPECT_TRUE(progress.end()) << "end before any start";
    progress.start(wxS("One"), wxString(), 5);
    EXPECT_TRUE(progress.end());
    EXPECT_TRUE(progress.end());
    EXPECT_EQ(progressDialogs(), 0);
    progress.start(wxS("Two"), wxString(), 5);
    EXPECT_EQ(progress.getDialog()->GetTitle(), "Two");
    progress.end();
}

TEST_F(Progress, StartingAgainClosesTheShownReport)
{
    cProgress progress(frame.frame);
    progress.start(wxS("One"), wxString(), 5);
    progress.startWithAbort(wxS("Two"), wxString(), 7);
    EXPECT_EQ(progressDialogs(), 1);
    EXPECT_EQ(progress.getMaximum(), 7);
    progress.end();
    EXPECT_EQ(progressDialogs(), 0);
}

TEST_F(Progress, OtherWindowsAreBlockedOnlyWhileShown)
{
    cProgress progress(frame.frame);
    progress.start(wxS("Import"), wxString(), 5);
    EXPECT_FALSE(frame.frame->IsEnabled());
    progress.end();
    EXPECT_TRUE(frame.frame->IsEnabled()) << "given back at once, not at the next idle time";
}

TEST_F(Progress, WithoutAStartedDialogNothingHappens)
{
    cProgress progress(nullptr);
    EXPECT_FALSE(progress.updateAndCheckAbort(1));
    progress.update(0);
    progress.pulse();
    EXPECT_EQ(progress.getDialog(), nullptr);
}

TEST_F(Progress, ANegativeMaximumCountsAsNothingToDo)
{
    cProgress progress(frame.frame);
    progress.start(wxS("Empty"), wxString(), -5);
    EXPECT_EQ(progress.getMaximum(), 0);
    progress.update(1);
    progress.update(0);
    progress.end();
}

TEST_F(Progress, DestroyingAShownReportClosesIt)
{
    {
        cProgress progress(frame.frame);
        progress.startWithAbort(wxS("Cutting"), wxString(), 5);
        progress.pulse();
    }
    EXPECT_EQ(progressDialogs(), 0);
    EXPECT_TRUE(frame.frame->IsEnabled());
}

// Regression: a session's SIGTERM closes the main frame while a cut runs,
// and its progress dialog goes with it; the report then deleted the dialog
// again (the program crashed instead of ending). The caller now hears an
// abort, and ending the report is safe.
TEST_F(Progress, AReportWhoseParentGoesCountsAsAborted)
{
    auto* parent = new wxFrame(nullptr, wxID_ANY, wxS("parent"));
    parent->Show();
    cProgress progress(parent);
    progress.startWithAbort(wxS("Cutting"), wxString(), 5);
    EXPECT_FALSE(progress.updateAndCheckAbort(1));
    delete parent; // what the toolkit does with a closed frame at idle time
    EXPECT_EQ(progress.getDialog(), nullptr);
    EXPECT_TRUE(progress.updateAndCheckAbort(2));
    EXPECT_TRUE(progress.end());
    EXPECT_FALSE(progress.updateAndCheckAbort(3)) << "idle again after end";
}

} // namespace
} // namespace trv::test
