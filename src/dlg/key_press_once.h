#pragma once
// trv::dialogs::KeyPressOnce: tells a new key press from a further delivery of
// one already seen, for the program-wide key filters of the dialogs.
//
// On GTK a key press that the focused window leaves unhandled goes on to
// each of its parents, and the toolkit turns every such step into a key-down
// event of its own; it drops them only as long as no other event has come in
// between. When the handler of the first delivery runs an event loop (a
// registration run yields while the head moves), the parent's delivery after
// it returns arrives as a key-down of its own, with the same time stamp and
// key: acting on it would start a second run. A filter asks here before it
// acts.
//
// Main thread only.

#include <wx/event.h>

namespace trv::dialogs {

class KeyPressOnce {
public:
    // True the first time a key press is seen, false for a further delivery
    // of it. Key events without a time stamp (made by the program itself, not
    // typed) are always new; a held key repeats with new time stamps.
    bool isNew(const wxKeyEvent& key);

private:
    long m_time = 0;
    int m_code = 0;
    wxUint32 m_rawCode = 0;
    wxUint32 m_rawFlags = 0;
    int m_modifiers = 0;
};

} // namespace trv::dialogs
