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
// key, also when other keys were pressed meanwhile: acting on it would start
// a second run. A filter asks here before it acts.
//
// Each press is known by its time stamp and key. The presses seen last are
// remembered; a press older than all of them has been seen before too,
// since the display hands out presses in the order of their time stamps.
//
// Main thread only.

#include <wx/event.h>

#include <cstdint>
#include <deque>

namespace trv::dialogs {

class KeyPressOnce {
public:
    // True the first time a key press is seen, false for a further delivery
    // of it. Key events without a time stamp (made by the program itself, not
    // typed) are always new; a held key repeats with new time stamps.
    bool isNew(const wxKeyEvent& key);

    // How many presses are remembered one by one.
    static constexpr size_t remembered = 64;

private:
    struct Press {
        std::uint32_t time;
        int code;
        wxUint32 rawCode;
        wxUint32 rawFlags;
        int modifiers;
        bool operator==(const Press&) const = default;
    };
    std::deque<Press> m_seen;
    // The newest time stamp among the presses no longer remembered; one at
    // or before it is a further delivery.
    std::uint32_t m_forgottenUpTo = 0;
    bool m_forgotten = false;
};

} // namespace trv::dialogs
