#pragma once
// The operator's hands on a wait window (the toolkit's progress dialog with
// a Cancel button): every 20 ms, once the test says the wait is where it
// wants it (ready), the pointer goes to Cancel and, once there, clicks it or
// types Escape, through the display's input (XTEST). Runs inside whatever
// event loop turns while the wait lasts.

#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <optional>

namespace trv::test {

class CancelHands {
public:
    CancelHands(bool byKey, std::function<bool()> ready)
    {
        m_timer.Bind(wxEVT_TIMER, [this, byKey, ready](wxTimerEvent&) {
            wxWindow* cancel = shownCancel();
            if (m_pressed || !cancel || !ready())
                return;
            wxUIActionSimulator hands;
            if (!m_target) {
                const wxRect r = cancel->GetScreenRect();
                m_target = wxPoint(r.x + r.width / 2, r.y + r.height / 2);
                hands.MouseMove(*m_target);
                return;
            }
            if (wxGetMousePosition() != *m_target)
                return;
            if (byKey)
                hands.Char(WXK_ESCAPE);
            else
                hands.MouseClick();
            m_pressed = true;
        });
        m_timer.Start(20);
    }
    ~CancelHands() { m_timer.Stop(); }
    CancelHands(const CancelHands&) = delete;
    CancelHands& operator=(const CancelHands&) = delete;

    bool pressed() const { return m_pressed; }

    // The Cancel button of the wait window shown; null while none is.
    static wxWindow* shownCancel()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* wait = dynamic_cast<wxProgressDialog*>(w); wait && wait->IsShown())
                return wait->FindWindow(wxID_CANCEL);
        return nullptr;
    }

private:
    wxTimer m_timer;
    std::optional<wxPoint> m_target;
    bool m_pressed = false;
};

} // namespace trv::test
