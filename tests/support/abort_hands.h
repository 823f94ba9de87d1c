#pragma once
// The operator's hands on a running job's progress window, for window tests:
// finding the window, a click on its Abort button as an event, and real
// pointer moves and clicks (or Escape) through the toolkit's input
// simulator once the job waits for its cutter.

#include <gtest/gtest.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <optional>

namespace trv::test {

// The progress dialog shown now, if any.
inline wxGenericProgressDialog* shownProgressDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxGenericProgressDialog*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

// What a click on the dialog's Abort button does.
inline void pressAbort(wxGenericProgressDialog& dialog)
{
    wxWindow* button = dialog.FindWindow(wxID_CANCEL);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// The operator's own hands on the progress dialog while the job runs: every
// 20 ms `waits` is asked whether the job waits for its cutter (it is asked
// on every turn, so that it can compare with the turn before); once it does,
// the pointer goes to the dialog's Abort button and, once there, clicks it or
// types Escape. atPress runs just before the press; afterPress on every turn
// after it.
class AbortHands {
public:
    AbortHands(bool byKey, std::function<bool()> waits, std::function<void()> atPress,
               std::function<void()> afterPress = {})
    {
        m_timer.Bind(wxEVT_TIMER, [=, this](wxTimerEvent&) {
            wxGenericProgressDialog* dialog = shownProgressDialog();
            const bool waiting = waits();
            if (m_pressed) {
                if (afterPress)
                    afterPress();
                return;
            }
            if (!dialog || !waiting)
                return;
            wxWindow* button = dialog->FindWindow(wxID_CANCEL);
            if (!button)
                return;
            wxUIActionSimulator sim;
            if (!m_target) {
                const wxRect r = button->GetScreenRect();
                m_target = wxPoint(r.x + r.width / 2, r.y + r.height / 2);
                sim.MouseMove(*m_target);
                return;
            }
            if (wxGetMousePosition() != *m_target)
                return;
            atPress();
            if (byKey)
                sim.Char(WXK_ESCAPE);
            else
                sim.MouseClick();
            m_pressed = true;
        });
        m_timer.Start(20);
    }
    ~AbortHands() { m_timer.Stop(); }
    AbortHands(const AbortHands&) = delete;
    AbortHands& operator=(const AbortHands&) = delete;
    bool pressed() const { return m_pressed; }

private:
    wxTimer m_timer;
    std::optional<wxPoint> m_target;
    bool m_pressed = false;
};

} // namespace trv::test
