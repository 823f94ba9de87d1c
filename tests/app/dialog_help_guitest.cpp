// A dialog's Help button beside the dialog, driven through the X server as a
// user does: the pointer clicks Help, the help window shows, and then the
// dialog's own OK or Cancel button, or Escape, still ends the dialog.
//
// The help window used to hold the input in an event loop of its own while
// a modal dialog was open (GTK's grab, plain X or any window manager): the
// dialog took no click and no key until the help was closed.

#include "dlg/dlg_cut.h"
#include "dlg/dlg_signsize.h"
#include "dlg/dlg_tile.h"
#include "import/design_readers_impl.h"
#include "tests/app/frame_fixture.h"

#include <wx/button.h>
#include <wx/html/helpfrm.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>

namespace trv::test {
namespace {

enum class Answer { Ok, Cancel, Escape };

struct HelpRow {
    const char* name;
    int command;                             // the frame's command that opens the dialog
    std::function<bool(wxDialog*)> isDialog; // the dialog that command opens
    int helpId;
    Answer answer;
    int okId; // the dialog's OK button
};

template <typename Dialog>
bool is(wxDialog* d)
{
    return dynamic_cast<Dialog*>(d) != nullptr;
}

const HelpRow kRows[] = {
    {"SignSizeOk", ID_SIGN_SIZE, is<dialogs::dlg_signsize>, dialogs::dlg_signsize::ID_HELP, Answer::Ok, wxID_OK},
    {"SignSizeEscape", ID_SIGN_SIZE, is<dialogs::dlg_signsize>, dialogs::dlg_signsize::ID_HELP, Answer::Escape,
     wxID_OK},
    {"TilingCancel", ID_TILE_DIALOG, is<dialogs::dlg_tile>, dialogs::dlg_tile::ID_HELP, Answer::Cancel, wxID_OK},
    {"TilingOk", ID_TILE_DIALOG, is<dialogs::dlg_tile>, dialogs::dlg_tile::ID_HELP, Answer::Ok, wxID_OK},
    {"CutDialogCancel", ID_CUT_DESIGN, is<dialogs::dlg_cut>, dialogs::dlg_cut::ID_HELP_BUTTON, Answer::Cancel,
     wxID_OK},
    {"CutDialogEscape", ID_CUT_DESIGN, is<dialogs::dlg_cut>, dialogs::dlg_cut::ID_HELP_BUTTON, Answer::Escape,
     wxID_OK},
};

wxHtmlHelpFrame* shownHelpFrame()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* help = dynamic_cast<wxHtmlHelpFrame*>(w); help && help->IsShown())
            return help;
    return nullptr;
}

// The user's steps, one look at each tick of a timer: the ticks come in
// whichever event loop runs at the moment, the help window's own included.
// Every wait has a bound; a step that never comes fails the test, and the
// dialog is then ended so that the command returns.
class HelpUser : public wxTimer {
public:
    explicit HelpUser(const HelpRow& row) : row(row) { Start(20); }

    void Notify() override
    {
        if (++ticks > kMaxTicks || !gaveUpAt.empty())
            return giveUp();
        switch (step) {
        case Step::FindDialog:
            for (wxWindow* w : wxTopLevelWindows) {
                auto* d = dynamic_cast<wxDialog*>(w);
                if (d && d->IsModal() && row.isDialog(d) && d->IsShownOnScreen())
                    dialog = d;
            }
            if (dialog && pointAt(dialog->FindWindow(row.helpId)))
                step = Step::ClickHelp;
            return;
        case Step::ClickHelp:
            if (!pointerOn(dialog->FindWindow(row.helpId)))
                return;
            input.MouseClick();
            step = Step::WaitForHelp;
            return;
        case Step::WaitForHelp:
            help = shownHelpFrame();
            if (!help)
                return;
            helpShown = true;
            // The dialog's button; Escape is typed where the pointer stands.
            if (pointAt(dialog->FindWindow(row.answer == Answer::Ok ? row.okId : wxID_CANCEL)))
                step = Step::Answer;
            return;
        case Step::Answer:
            if (!pointerOn(dialog->FindWindow(row.answer == Answer::Ok ? row.okId : wxID_CANCEL)))
                return;
            helpUsable = help->IsEnabled();
            if (row.answer == Answer::Escape) {
                // The keys go to the window that has the focus: the help took
                // it as it showed, and the user gives it back to the dialog
                // (as a window manager does on a click into it).
                if (!dialog->IsActive()) {
                    if (!raised)
                        dialog->Raise();
                    raised = true;
                    return;
                }
                input.Char(WXK_ESCAPE);
            } else {
                input.MouseClick();
            }
            step = Step::WaitForEnd;
            return;
        case Step::WaitForEnd:
            return; // the command returns once the dialog has ended
        }
    }

    // The last step was taken and nothing had to be given up: the dialog
    // ended on the user's answer (asked once the command has returned).
    bool answered() const { return step == Step::WaitForEnd && gaveUpAt.empty(); }

    bool helpShown = false;
    bool helpUsable = false;
    std::string gaveUpAt;

private:
    enum class Step { FindDialog, ClickHelp, WaitForHelp, Answer, WaitForEnd };
    static constexpr int kMaxTicks = 1000; // a bound for a broken road, not a timing

    bool pointAt(wxWindow* target)
    {
        if (!target || !target->IsShownOnScreen())
            return false;
        const wxRect r = target->GetScreenRect();
        input.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        return true;
    }
    static bool pointerOn(wxWindow* target)
    {
        return target && target->GetScreenRect().Contains(wxGetMousePosition());
    }
    // Once a tick until the dialog has ended: the help's own loop (if it
    // runs one) first, as the dialog's end is heard only in the innermost
    // loop.
    void giveUp()
    {
        if (gaveUpAt.empty())
            gaveUpAt = std::to_string(static_cast<int>(step));
        if (help && help->IsGrabbed())
            help->RemoveGrab();
        else if (dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }

    const HelpRow& row;
    wxUIActionSimulator input;
    Step step = Step::FindDialog;
    int ticks = 0;
    bool raised = false;
    wxDialog* dialog = nullptr;
    wxHtmlHelpFrame* help = nullptr;
};

class DialogHelp : public FrameTest, public ::testing::WithParamInterface<HelpRow> {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        useStagedDrivers();
    }
};

TEST_P(DialogHelp, LeavesTheDialogAnsweringItsButtonsAndEscape)
{
    // A cutter and a tile as large as the roll, so that the cut dialog opens.
    writeConfigKeys("<Manufacturer>Generic HP-GL</Manufacturer><PlotterName>HP-GL cutter 610 mm</PlotterName>"
                    "<RollSizeX>25000</RollSizeX><RollSizeY>600</RollSizeY><SegmSizeX>25000</SegmSizeX>"
                    "<SegmSizeY>600</SegmSizeY><DeviceType>10</DeviceType>");
    cGui* gui = startFrame();
    ASSERT_NE(gui, nullptr);
    cTrelvic& doc = *gui->getDocument();
    doc.setDesignReaders(makeDesignReaders());
    ASSERT_TRUE(doc.openFile(wxString::FromUTF8(fixture("import/svg/layered_drawing.svg").string()), false));
    gui->Show();
    gui->Raise();
    wxTheApp->ProcessIdle();

    HelpUser user(GetParam());
    wxCommandEvent open(wxEVT_MENU, GetParam().command);
    gui->ProcessWindowEvent(open);
    user.Stop();

    EXPECT_TRUE(user.helpShown) << "the help window never showed";
    EXPECT_TRUE(user.answered()) << "the dialog did not answer while the help was open (given up at step "
                                 << user.gaveUpAt << ")";
    EXPECT_TRUE(user.helpUsable) << "the help window beside the dialog takes no input";
    EXPECT_NE(shownHelpFrame(), nullptr) << "the help stays open beside the frame";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogHelp, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace trv::test
